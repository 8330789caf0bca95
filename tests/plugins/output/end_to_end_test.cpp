// The plug-in as the core loads it by itself, driven by the core: the output chain with the
// gamma filter, an offline rendering of the real-time interface into the host's raw buffer,
// and a scene file rendered into both streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "output_session.h"
#include "rgbe.h"
#include "rt_plane.h"
#include "rt_sessions.h"
#include "vorn/image.h"

namespace {

using namespace output_test;

// Opens an image section and leaves it open, so the caller adds its outputs and then calls
// image_end. At block size 4 a 2 x 1 image fits in one block, while 12 x 10 needs several.
void image_section(vornScene_api& api, int32_t w, int32_t h, int32_t samples) {
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    const int32_t block = 4;
    api.parameter("block size", VORN_TYPE_INT, &block);
}

// The float stream's pixels after its 15-byte header and one 8-byte block header.
std::vector<float> first_block_floats(const std::string& file) {
    // Only right for a file of a single block, since a second block's header would be read as
    // floats. Two rgb pixels make 23 + 24 = 47 bytes, hence 6 floats; a file too short for both
    // headers gives an empty vector.
    const std::vector<unsigned char> bytes = file_bytes(file);
    if (bytes.size() < 23) return {};
    std::vector<float> v((bytes.size() - 23) / 4);
    // Copied bytewise because offset 23 is not aligned for a float.
    std::memcpy(v.data(), bytes.data() + 23, v.size() * 4);
    return v;
}

TEST(OutputChain, AGammaDefinedInFrontChangesTheBlockBeforeTheFloatStream) {
    TempFolder dir;
    for (bool gamma_first : {true, false}) {
        SCOPED_TRACE(gamma_first);
        CoreSession s;
        const std::string file = dir.file(gamma_first ? "after.bin" : "before.bin");
        image_section(s.api(), 2, 1, 1);
        // Called either before or after the float output is defined, so the order of definition is
        // the only difference between the two runs.
        auto gamma = [&] {
            s.api().output_begin("gamma", "gamma", "rgb");
            const float g = 2.0f;
            s.api().parameter("gamma", VORN_TYPE_FLOAT, &g);
            s.api().output_end();
        };
        if (gamma_first) gamma();
        EXPECT_TRUE(s.api().output_begin(file.c_str(), "float", "rgb"));
        s.api().output_end();
        if (!gamma_first) gamma();
        s.api().image_end();
        s.api().end_scene();
        ASSERT_TRUE(vorn_output_init(s.scene(), true));
        Block b(0, 0, 2, 1, s.scene()->options.floats_per_pixel);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < b.stride; ++k) b.pixel(i)[k] = 0.25f;
        vorn_output_block(s.scene(), b.get());
        // The file is read back only after the outputs have been shut down.
        vorn_output_exit(s.scene(), true);
        const std::vector<float> written = first_block_floats(file);
        // Two pixels of three channels. Without this check an empty vector would pass the loop
        // below.
        ASSERT_EQ(written.size(), 6u);
        // Gamma 2 turns 0.25 into 0.25^(1/2) = 0.5, which is exact in a float; with the filter
        // defined last, the stream gets the untouched 0.25.
        for (float v : written) EXPECT_EQ(v, gamma_first ? 0.5f : 0.25f);
    }
}

// ---- an offline rendering of the real-time interface ----

vornRT_render_options still() {
    // Settings shared by both renderings, which must match for their pixels to be compared bit for
    // bit.
    vornRT_render_options r;
    r.render_folder = ::testing::TempDir();
    r.render_filename = "raw_vs_texture.pic";
    r.render_width = r.render_height = 16;
    r.render_samples = 2;
    r.render_direct = 1;
    return r;
}

TEST(EndToEnd, TheRawBufferOfAnOfflineRenderingEqualsATextureOfTheSameRendering) {
    vorn_test::MessageCapture messages;
    RtPlane p;
    ASSERT_TRUE(p.ready);
    // The host's block: a header, then pixels of up to 64 floats.
    constexpr int kMaxStride = 64;
    // Four floats of header, then room for 256 pixels at the largest stride. The -1 fill marks
    // what the rendering never wrote, which is how the stride is found below.
    std::vector<float> raw(4 + 16 * 16 * kMaxStride, -1.0f);
    vornRT_render_options r = still();
    r.render_raw = 1;
    r.render_raw_block = reinterpret_cast<vornImage_block*>(raw.data());
    ASSERT_TRUE(p.o->session->render_image(r));
    EXPECT_EQ(messages.count_containing("Unknown output driver"), 0);

    vornRT_render_options t = still();
    t.output_driver = "texture";
    t.output_format = "rgba";
    ASSERT_TRUE(p.o->session->render_image(t));
    const std::string name = p.o->s().state()->output_file_name;
    vornImage* image = vorn_image_load(p.scene(), name.c_str(), true, nullptr);
    ASSERT_NE(image, nullptr) << name;
    ASSERT_EQ(image->channels, 4);
    ASSERT_EQ(image->width, 16);
    // The raw buffer holds whole pixels of the rendering's stride (no rendered value is -1).
    size_t filled = raw.size() - 4;
    while (filled > 0 && raw[4 + filled - 1] == -1.0f) --filled;
    // 256 is the pixel count of 16 x 16. A stride of 8, for example, leaves 2048 floats filled.
    ASSERT_EQ(filled % 256, 0u);
    const int stride = static_cast<int>(filled / 256);
    ASSERT_GE(stride, 4);
    const float* tex = static_cast<const float*>(image->data);
    int differ = 0;
    double sum = 0.0;
    for (int i = 0; i < 16 * 16; ++i)
        for (int k = 0; k < 4; ++k) {
            // The two buffers have different strides: with a raw stride of 8, pixel 1 starts at
            // raw[12] but at tex[4].
            const float a = raw[4 + static_cast<size_t>(i * stride + k)], b = tex[i * 4 + k];
            differ += a != b;
            if (k == 0) sum += a;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(sum, 0.0);  // the rendering reached the buffer
}

// ---- a scene file rendered into both streams ----

struct StreamPixels {
    // A pixel written twice overwrites its value here, so only the count in seen reveals the
    // duplicate.
    std::map<int, std::vector<float>> value;  // by pixel index
    std::map<int, int> seen;
    int width = 0, height = 0;
};

// Big-endian: the bytes 1, 2 give 258.
uint16_t be16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

StreamPixels read_pic(const std::string& file) {
    StreamPixels s;
    const std::vector<unsigned char> b = file_bytes(file);
    // A wrong or short header returns zero sizes and no pixels, which the caller's width check
    // catches.
    if (b.size() < 8 || std::memcmp(b.data(), "vrn1", 4) != 0) return s;
    s.width = be16(&b[4]), s.height = be16(&b[6]);
    for (size_t at = 8; at + 8 <= b.size();) {
        const int x = be16(&b[at]), y = be16(&b[at + 2]), w = be16(&b[at + 4]), h = be16(&b[at + 6]);
        at += 8;
        // A block cut off by the end of the file yields only its whole pixels, so the missing ones
        // show up in the caller's count.
        for (int i = 0; i < w * h && at + 4 <= b.size(); ++i, at += 4) {
            float rgb[3];
            vorn::out::decodeRgbe(&b[at], rgb);
            // Block coordinates become an index into the whole image: in a 12-wide image, pixel 5
            // of a 4-wide block at (4, 8) is (8 + 1) * 12 + 4 + 1 = 113.
            const int p = (y + i / w) * s.width + x + i % w;
            s.value[p] = {rgb[0], rgb[1], rgb[2]};
            ++s.seen[p];
        }
    }
    return s;
}

StreamPixels read_float(const std::string& file) {
    StreamPixels s;
    const std::vector<unsigned char> b = file_bytes(file);
    if (b.size() < 15 || std::memcmp(b.data(), "vrnR", 4) != 0) return s;
    // The float stream stores its channel count ahead of the sizes, and each pixel takes that many
    // floats.
    const int n = be16(&b[9]);
    s.width = be16(&b[11]), s.height = be16(&b[13]);
    for (size_t at = 15; at + 8 <= b.size();) {
        const int x = be16(&b[at]), y = be16(&b[at + 2]), w = be16(&b[at + 4]), h = be16(&b[at + 6]);
        at += 8;
        for (int i = 0; i < w * h && at + 4 * n <= b.size(); ++i, at += 4 * static_cast<size_t>(n)) {
            std::vector<float> v(static_cast<size_t>(n));
            std::memcpy(v.data(), &b[at], 4 * static_cast<size_t>(n));
            const int p = (y + i / w) * s.width + x + i % w;
            s.value[p] = v;
            ++s.seen[p];
        }
    }
    return s;
}

TEST(EndToEnd, ASceneFileRendersIntoBothStreamsWithEveryPixelOnce) {
    TempFolder dir;
    const std::string scene_file = dir.file("scene.mzl"), pic = dir.file("img.pic"),
                      bin = dir.file("img.bin");
    {
        CoreSession writer({"vornbsdf.so"});
        // Set before the scene is described, so that the calls below go into the scene file.
        ASSERT_TRUE(writer.render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, scene_file.c_str(), false));
        vorn_test::grey_plane(writer.api());
        vorn_test::sky_and_camera_above(writer.api());
        image_section(writer.api(), 12, 10, 3);
        writer.api().output_begin(pic.c_str(), "pic", "rgb");
        writer.api().output_end();
        writer.api().output_begin(bin.c_str(), "float", "rgba");
        writer.api().output_end();
        writer.api().image_end();
        writer.api().end_scene();
    }
    // Clears whatever the writing session may have left under these names, so the pixels read
    // later can only come from the parsed scene. Removing an absent file is not an error.
    std::filesystem::remove(pic);
    std::filesystem::remove(bin);
    {
        CoreSession s({"vornbsdf.so"});
        ASSERT_TRUE(s.render->parse(scene_file.c_str(), 0, false, nullptr));
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        ASSERT_TRUE(s.render->render());
        s.render->exit(VORN_EXIT_ALL);
    }
    const StreamPixels p = read_pic(pic), f = read_float(bin);
    ASSERT_EQ(p.width, 12);
    ASSERT_EQ(p.height, 10);
    ASSERT_EQ(f.width, 12);
    // 12 x 10 distinct indices; together with the counts of 1 below and the lookups of 0 to 119,
    // this shows full coverage without overlap.
    ASSERT_EQ(p.seen.size(), 120u);
    ASSERT_EQ(f.seen.size(), 120u);
    for (auto& [pixel, n] : p.seen) EXPECT_EQ(n, 1) << pixel;
    for (auto& [pixel, n] : f.seen) EXPECT_EQ(n, 1) << pixel;
    double lit = 0.0;
    for (int i = 0; i < 120; ++i) {
        const std::vector<float>& want = f.value.at(i);
        const std::vector<float>& got = p.value.at(i);
        ASSERT_EQ(want.size(), 4u);
        // RGBE shares one exponent among 8-bit mantissas, and the largest channel's mantissa is at
        // least 128, so one step is at most 1/128 of that channel. For a maximum of 1.0 the step
        // is exactly 1/128.
        const float step = std::max({want[0], want[1], want[2]}) / 128.0f;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], step + 1e-30f) << i << " " << c;
        lit += want[0];
    }
    // Two entirely black images would agree with each other, so some light is required.
    EXPECT_GT(lit, 0.0);
}

}  // namespace
