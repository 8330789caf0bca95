// The image writer and the bloom filter as the core drives them: a scene file whose outputs run
// through the filter into a PNG and an EXR, and an offline rendering of the real-time interface
// written as EXR.

#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "image_convert.h"
#include "image_files.h"
#include "output_session.h"
#include "rt_plane.h"
#include "rt_sessions.h"

namespace {

using namespace output_test;
using namespace image_files;

void image_section(vornScene_api& api, int32_t w, int32_t h, int32_t samples) {
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    const int32_t block = 4;
    api.parameter("block size", VORN_TYPE_INT, &block);
}

// Renders the plane scene from a scene file into x.png and x.exr, through the bloom filter
// when asked; `done`: the host marks the rendering done before it saves (the EXR file is then
// finished in the save, else when the outputs end).
void renderScene(const TempFolder& dir, const std::string& tag, bool bloom, bool done) {
    const std::string scene_file = dir.file((tag + ".mzl").c_str());
    const std::string png = dir.file((tag + ".png").c_str()), exr = dir.file((tag + ".exr").c_str());
    {
        CoreSession writer({"vornbsdf.so"});
        ASSERT_TRUE(writer.render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, scene_file.c_str(), false));
        vorn_test::grey_plane(writer.api());
        vorn_test::sky_and_camera_above(writer.api());
        image_section(writer.api(), 12, 10, 3);
        if (bloom) {
            writer.api().output_begin("x", "vorn_bloom", "rgb");
            const float intensity = 1.0f, radius = 8.0f;
            writer.api().parameter("intensity", VORN_TYPE_FLOAT, &intensity);
            writer.api().parameter("radius", VORN_TYPE_FLOAT, &radius);
            writer.api().output_end();
        }
        writer.api().output_begin(png.c_str(), "png", "rgb");
        writer.api().output_end();
        writer.api().output_begin(exr.c_str(), "exr", "rgb");
        writer.api().output_end();
        writer.api().image_end();
        writer.api().end_scene();
    }
    CoreSession s({"vornbsdf.so"});
    ASSERT_TRUE(s.render->parse(scene_file.c_str(), 0, false, nullptr));
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.render->render());
    // The host asks for the images to be saved, as the real-time interface does after a rendering.
    vorn_rendering_done(s.scene(), done ? 1 : 0);
    EXPECT_TRUE(vorn_output_save_images(s.scene()));
    s.render->exit(VORN_EXIT_ALL);
}

class ImageEndToEndSaved : public testing::TestWithParam<bool> {};

TEST_P(ImageEndToEndSaved, BloomInFrontOfAPngAndAnExr) {
    TempFolder dir;
    MessageCapture log;
    renderScene(dir, "bloom", true, GetParam());
    renderScene(dir, "plain", false, GetParam());
    EXPECT_EQ(log.count_containing("Failed"), 0);
    const Exr bloom = readExr(dir.file("bloom.exr")), plain = readExr(dir.file("plain.exr"));
    ASSERT_TRUE(bloom.ok) << bloom.error;
    ASSERT_TRUE(plain.ok) << plain.error;
    const std::vector<float> br = bloom.parts.at(0).values("R"), pr = plain.parts.at(0).values("R");
    ASSERT_EQ(br.size(), 120u);
    ASSERT_EQ(pr.size(), 120u);
    EXPECT_NE(br, pr);
    double lit = 0.0;
    for (float v : pr) lit += v;
    EXPECT_GT(lit, 0.0);

    // The PNG behind the filter is the writer's 8-bit conversion of the filtered picture.
    const Png png = readPng(dir.file("bloom.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.channels, 3);
    const std::vector<float> bg = bloom.parts[0].values("G"), bb = bloom.parts[0].values("B");
    vorn::out::convertSettings s;
    vorn::out::convertRecord r;
    r.count = 3;
    for (int i = 0; i < 120; ++i) {
        const float p[3] = {br[i], bg[i], bb[i]};
        uint8_t want[3];
        vorn::out::convertPixel8(s, r, p, want);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(png.pixels[i * 3 + c], want[c], 1) << i << " " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(RenderingDoneOrNot, ImageEndToEndSaved, testing::Bool());

// ---- an offline rendering of the real-time interface ----

TEST(ImageEndToEnd, AnOfflineExrEqualsTheRawOutputRoundedToHalf) {
    vorn_test::MessageCapture messages;
    TempFolder dir;
    RtPlane p;
    ASSERT_TRUE(p.ready);
    const RawPicture raw = render_raw(p, dir.path.string());

    vornRT_render_options t = offline_options(dir.path.string(), "offline.exr", "exr", 2);
    t.output_format = "rgb";
    ASSERT_TRUE(p.o->session->render_options_set(t));
    ASSERT_TRUE(p.o->session->render_image(t));
    const std::string name = dir.file("offline.exr");
    for (auto& m : messages.messages()) EXPECT_EQ(m.second.find("Failed"), std::string::npos) << m.second;
    const Exr exr = readExr(name);
    ASSERT_TRUE(exr.ok) << name << ": " << exr.error;
    const int stride = raw.stride;
    ASSERT_GE(stride, 3);
    const char* names[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c) {
        const std::vector<uint16_t> bits = exr.parts.at(0).half_bits(names[c]);
        ASSERT_EQ(bits.size(), 256u);
        int differ = 0;
        for (int i = 0; i < 256; ++i) differ += bits[i] != Imath::half(raw.at(i, c)).bits();
        EXPECT_EQ(differ, 0) << names[c] << " " << float(Imath::half(Imath::half::FromBits, bits[0]))
                             << " vs " << raw.at(0, c) << ", "
                             << float(Imath::half(Imath::half::FromBits, bits[100])) << " vs "
                             << raw.at(100, c);
    }
}

// The JPEG quality of the render options is the quality of the file: the first luminance step of
// the standard tables is 16 at quality 50 and 8 at 75.
TEST(ImageEndToEnd, AnOfflineJpegHasTheQualityOfItsRenderOptions) {
    TempFolder dir;
    RtPlane p;
    ASSERT_TRUE(p.ready);
    for (const auto& [quality, step] : {std::pair<float, int>{0.5f, 16}, {0.75f, 8}}) {
        vornRT_render_options t = offline_options(dir.path.string(), "quality.jpg", "jpg", 1);
        t.render_output_type = 0;
        t.jpeg_quality = quality;
        ASSERT_TRUE(p.o->session->render_options_set(t));
        ASSERT_TRUE(p.o->session->render_image(t));
        const Jpeg jpeg = readJpeg(dir.file("quality.jpg"));
        ASSERT_TRUE(jpeg.ok) << quality;
        EXPECT_EQ(jpeg.luminance_dc_step, step) << quality;
    }
}

}  // namespace
