// The PSD output driver: names and parameter, sample conversion, the choice of PSD or PSB and
// of whole or streamed files, the layer plan, files read back by the library and by ImageMagick,
// and their merged image as readers of it alone see it.

#include "psd_driver.h"

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "image_files.h"
#include "output_session.h"
#include "psd.h"
#include "rt_plane.h"
#include "rt_sessions.h"
#include "solmere_test_paths.h"
#include "vorn/gamma_profile.h"
#include "vorn/image.h"

namespace {

using namespace output_test;
using vorn::out::psdDriver;

// A started session whose render options give the output type and the two pass switches.
struct PsdSession {
    // Owns the session and the render behind `scene`, so the scene pointer is for use only while
    // this struct lives.
    rt_test::Owned o;
    vornScene* scene = nullptr;
    // The defaults give the layered case: with type 6 and both switches on, passes become layers
    // in a group. If the render does not start, the constructor returns early and `scene` stays
    // null, which is why tests assert on it before they use the scene.
    explicit PsdSession(int output_type = 6, bool normals = true, bool diffuse = true) {
        // The program folder is set just for the start of the render and put back to null straight
        // after, before the early return, so a failed start leaves no folder set for later tests.
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        vornRender* render = o.start_with_bsdf();
        vorn_set_program_folder(nullptr);
        if (!render) return;
        scene = render->scene();
        // The present options are read first and written back with three fields changed, so the
        // rest keep their values.
        vornRT_render_options r;
        o.session->render_options_get(r);
        r.render_layer_output_type = output_type;
        r.render_normals = normals;
        r.diffuse_pass = diffuse;
        o.session->render_options_set(r);
        // With gamma and exposure at 1 the conversion is linear and expected bytes can be worked
        // out by hand: 0.5 becomes 128, 0.25 becomes 64.
        scene->options.gamma = 1.0f;
        scene->options.exposure = 1.0f;
        // Starts from an empty layer list, so a test's plan holds what that test adds and nothing
        // left by the start of the session.
        vorn_output_layers_clear(scene);
    }
};

TEST(PsdDriver, NamesAndParameter) {
    CoreSession s;
    for (const char* name : {"psd", "psd8", "psd16"}) {
        Driver d(s.scene(), name);
        ASSERT_TRUE(d) << name;
        const vornParameter_info* table = d.installer()->parameter_info();
        EXPECT_STREQ(table[0].name, "alpha");
        EXPECT_EQ(table[0].type, VORN_TYPE_INT);
        // An entry of type NONE ends the table, so this also shows that `alpha` is the one
        // parameter.
        EXPECT_EQ(table[1].type, VORN_TYPE_NONE);
    }
}

TEST(PsdDriver, SampleConversion) {
    const struct {
        float v;
        // The expected values fit scaling by 256 or 65536, cutting the fraction and clamping:
        // 0.999 * 65536 is 65470.46, so 65470, where scaling by 65535 with rounding would give
        // 65469. 1.0 would reach 256 and is held at 255. Negative values and NaN end at 0.
        int tone8, tone16;
    } tones[] = {{0.5f, 128, 32768}, {0.999f, 255, 65470}, {1.0f, 255, 65535},
                 {7.5f, 255, 65535}, {-0.2f, 0, 0},        {NAN, 0, 0}};
    for (const auto& t : tones) {
        EXPECT_EQ(psdDriver::tone8(t.v, 1, 1), t.tone8) << t.v;
        EXPECT_EQ(psdDriver::tone16(t.v, 1, 1), t.tone16) << t.v;
    }
    // Coverage is not converted like a tone. In 8 bits 0.5 * 255 is 127.5 and is cut to 127, while
    // the tone 0.5 is 128, so full coverage maps to 255 without clamping.
    EXPECT_EQ(psdDriver::coverage8(0.5f), 127);
    EXPECT_EQ(psdDriver::coverage16(0.5f), 32768);
    // Just below white, a gamma's power rounds to 1: the sample is full, not wrapped round to 0.
    const struct {
        // `s` multiplies the value and `e` is an exponent; the offline test below passes exposure
        // and 1 / gamma for them. In the first row 0.99999994 to the power 1 / 2.2 is closer to 1
        // than to the next lower float, so it becomes 1, and 256 times that no longer fits a byte.
        // The second row reaches the same point by 0.49999997 * 2.
        float v, s, e;
    } near_white[] = {{0.99999994f, 1.0f, 1.0f / 2.2f},
                      {0.49999997f, 2.0f, 1.0f / 2.2f},
                      {0.99999994f, 1.0f, 0.25f},
                      {0.9999999f, 1.0f, 1.0f / 2.2f}};
    for (const auto& t : near_white) {
        EXPECT_EQ(psdDriver::tone8(t.v, t.s, t.e), 255) << t.v << " " << t.s << " " << t.e;
        EXPECT_EQ(psdDriver::tone16(t.v, t.s, t.e), 65535) << t.v << " " << t.s << " " << t.e;
    }

    // Both drivers convert without an `init`, so these results rest on the depth, the alpha mode
    // and the layer passed in, with no scene's gamma involved.
    psdDriver d32(32), d8(8);
    const vornOutput_layer render_layer = layer("objects", 0, 4, 10), main = layer("rgba", 0, 4, 2);
    float out[4];
    // Mode 2 divides a render layer's colours by its alpha and makes it opaque: 0.2 / 0.5 is 0.4,
    // and 0.6 / 0.5 is 1.2, which floats may hold above 1. A pixel with as little coverage as 0.05
    // is cleared instead, so no colour is blown up by a tiny divisor.
    d32.alpha = 2;
    const float pixel[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    d32.convert(pixel, render_layer, out);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[1], 0.8f);
    EXPECT_FLOAT_EQ(out[2], 1.2f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    const float faint[4] = {0.2f, 0.4f, 0.6f, 0.05f};
    d32.convert(faint, render_layer, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    d32.convert(pixel, main, out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[3], 0.5f) << "mode 2 leaves a main layer alone";
    // Mode 1 multiplies colour by alpha before the tone conversion: 1 * 0.25 * 256 is 64. The
    // alpha itself goes through the coverage conversion, where 0.25 * 255 is 63.75 and is cut to
    // 63.
    d8.alpha = 1;
    const float white[4] = {1, 1, 1, 0.25f};
    d8.convert(white, main, out);
    EXPECT_EQ(out[0], 64);
    EXPECT_EQ(out[3], 63);
    // A single-channel layer is spread over the colour channels and made opaque. Mode 2 is still
    // set on this driver and does not alter the depth.
    const float depth[1] = {3.5f};
    d32.convert(depth, layer("depth", 0, 1, 3), out);
    EXPECT_EQ(out[0], 3.5f);
    EXPECT_EQ(out[2], 3.5f);
    EXPECT_EQ(out[3], 1.0f);
}

// NaN has no place in a file of any depth; 8-bit samples cannot be negative either. One warning
// names the file. (A negative gamma means nothing: the 8-bit values are written linear.)
TEST(PsdDriver, NotANumberIsWrittenAsZeroWithOneWarning) {
    // No output layers are added in this test; the driver still plans one layer for the four
    // channels given to `init`, which the size check below relies on.
    PsdSession s(0);
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    const int stride = s.scene->options.floats_per_pixel;
    for (int depth : {32, 8}) {
        SCOPED_TRACE(depth);
        const std::string file = dir.file(depth == 32 ? "nan32.psd" : "nan8.psd");
        // A new capture for each depth, so the message counts at the end of the loop body belong
        // to one file.
        MessageCapture log;
        s.scene->options.gamma = -2.0f;
        psdDriver d(depth);
        ASSERT_TRUE(d.init(s.scene, 2, 1, 1.0f, file.c_str(), 0, 4));
        Block b(0, 0, 2, 1, stride);
        // The first pixel has NaN in both red and alpha, so one warning per file differs from one
        // per bad sample. At 8 bits its blue of 70000 is clamped to 255 and its green of -1 to 0.
        const float first[4] = {NAN, -1.0f, 70000.0f, NAN}, second[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        std::memcpy(b.pixel(0), first, sizeof first);
        std::memcpy(b.pixel(1), second, sizeof second);
        d.output_block(b.get());
        ASSERT_EQ(d.layers().size(), 1u);
        if (depth == 32) {
            // Alpha, red, green, blue: NaN is 0, the other values stay as rendered.
            const std::vector<float>& f = d.layers()[0].floats;
            EXPECT_EQ(f[0], 0.0f);
            EXPECT_EQ(f[1], 0.0f);
            EXPECT_EQ(f[2], -1.0f);
            EXPECT_EQ(f[3], 70000.0f);
        } else {
            // Blue, green, red, alpha.
            const std::vector<uint8_t>& p = d.layers()[0].bytes;
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
            EXPECT_EQ(p[3], 0);
            EXPECT_EQ(p[6], 128) << "0.5 written linear";
        }
        d.save_image();
        d.exit(s.scene);
        // Counted after `save_image` and `exit`, so a repeated warning from either would show up
        // as a second one. A float file can store -1, which is why negative values are reported at
        // 8 bits alone.
        EXPECT_EQ(log.count_containing("Image '" + file + "'"), 1);
        EXPECT_EQ(log.count_containing("not numbers were written as 0"), 1);
        EXPECT_EQ(log.count_containing("negative values"), depth == 8 ? 1 : 0);
    }
}

TEST(PsdDriver, PsdOrPsbWholeOrStreamed) {
    CoreSession s;
    MessageCapture messages;
    // Files in a folder that does not exist: a streamed file cannot begin, a whole one is not yet
    // written, and the choice is made either way.
    const std::string nowhere = "/nonexistent-folder/x.psd";
    // The rows stand at the limits. A width of 4001 streams even when just 10 rows high, and a
    // side of 30001 exceeds what a PSD may have. At 32 bits with four channels, 11585 squared * 16
    // bytes is 2147395600, just under 2^31, while 11586 squared * 16 is 2147766336, just over it,
    // so the file becomes a PSB. The same picture at 16 bits needs half of that and remains a PSD.
    const struct {
        int depth, width, height;
        bool psb, streaming;
    } cases[] = {{8, 4000, 4000, false, false},   {8, 4001, 10, false, true},
                 {8, 30000, 30000, true, true},   {8, 30001, 10, true, true},
                 {32, 11585, 11585, false, true}, {32, 11586, 11586, true, true},
                 {16, 11586, 11586, false, true}};
    for (const auto& c : cases) {
        psdDriver d(c.depth);
        // The result is not checked here: a streamed file cannot be started in that folder, yet
        // `psb` and `streaming` must already be decided.
        d.init(s.scene(), c.width, c.height, 1.0f, nowhere.c_str(), 0, 4);
        EXPECT_EQ(d.psb(), c.psb) << c.width << " x " << c.height << " at " << c.depth;
        EXPECT_EQ(d.streaming(), c.streaming) << c.width << " x " << c.height;
        d.exit(s.scene());
    }
    psdDriver d(8);
    // PSB files end at 300000 pixels a side, so one more is refused with a single message instead
    // of being cut down.
    EXPECT_FALSE(d.init(s.scene(), 300001, 10, 1.0f, nowhere.c_str(), 0, 4));
    EXPECT_EQ(messages.count("Cannot output psb images with a resolution of 300001 x 10\n"), 1);
}

// Returns, for the planned layers in order, their index in the file. -1 marks an output layer that
// gets no place in the file. The picture is 4 x 2, small enough not to be streamed.
std::vector<int> plan(vornScene* scene, int depth) {
    MessageCapture quiet;  // the plan's file is never written
    psdDriver d(depth);
    d.init(scene, 4, 2, 1.0f, "/nonexistent-folder/x.psd", 0, 4);
    std::vector<int> indices;
    for (const auto& b : d.layers()) indices.push_back(b.psd_index);
    d.exit(scene);
    return indices;
}

TEST(PsdDriver, LayerPlans) {
    {
        PsdSession s;
        ASSERT_NE(s.scene, nullptr);
        for (const auto& l : {layer("rgba", 0, 4, 2), layer("depth", 4, 1, 3), layer("normals", 4, 3, 4),
                              layer("diffuse", 4, 3, 6)})
            vorn_output_layers_add(s.scene, l);
        // Index 1 is missing because the marker that opens the group of passes takes it: rgba is
        // 0, the marker 1, and the passes follow from 2.
        EXPECT_EQ(plan(s.scene, 32), (std::vector<int>{0, 2, 3, 4}));
        // Depth has no layer at 8 bits. It uses up no index, so normals moves up from 3 to 2.
        EXPECT_EQ(plan(s.scene, 8), (std::vector<int>{0, -1, 2, 3}));
    }
    {
        PsdSession s(6, false, true);
        vorn_output_layers_add(s.scene, layer("rgba", 0, 4, 2));
        vorn_output_layers_add(s.scene, layer("normals", 4, 3, 4));
        EXPECT_EQ(plan(s.scene, 8), (std::vector<int>{0, -1})) << "normals off: no pass, no group";
    }
    {
        PsdSession s;
        vorn_output_layers_add(s.scene, layer("rgba", 0, 4, 2));
        // Render layers are grouped like passes, hence the jump from 0 to 2. The two share offset
        // 4, which does no harm because only the plan is looked at and no pixels are sent.
        vorn_output_layers_add(s.scene, layer("chairs", 4, 4, 10));
        vorn_output_layers_add(s.scene, layer("tables", 4, 4, 10));
        EXPECT_EQ(plan(s.scene, 8), (std::vector<int>{0, 2, 3}));
    }
    {
        PsdSession s(5);
        vorn_output_layers_add(s.scene, layer("rgba", 0, 4, 2));
        vorn_output_layers_add(s.scene, layer("normals", 4, 3, 4));
        EXPECT_EQ(plan(s.scene, 8), (std::vector<int>{0, -1})) << "not a layered type";
    }
}

// Writes the main colour to floats 0 to 3 and a pass to floats 4 to 6, matching the layer offsets
// used by the tests, so a pixel must have room for seven floats.
void fill(Block& b, int w, int h) {
    for (int i = 0; i < w * h; ++i) {
        float* p = b.pixel(i);
        p[0] = 0.5f, p[1] = 0.25f, p[2] = 1.0f, p[3] = 1.0f;
        p[4] = 0.0f, p[5] = 0.5f, p[6] = 1.0f;
    }
}

TEST(PsdDriver, LayeredFileThatImageMagickReads) {
    PsdSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("rgba", 0, 4, 2));
    // Depth and normals both point at float 4. Depth is dropped at 8 bits, so the values from
    // `fill` are read as normals alone.
    vorn_output_layers_add(s.scene, layer("depth", 4, 1, 3));
    vorn_output_layers_add(s.scene, layer("normals", 4, 3, 4));
    const std::string file = dir.file("layers.psd");
    const int stride = s.scene->options.floats_per_pixel;
    ASSERT_GE(stride, 7);
    psdDriver d(8);
    ASSERT_TRUE(d.init(s.scene, 4, 2, 1.0f, file.c_str(), 0, 4));
    EXPECT_FALSE(d.streaming());
    Block b(0, 0, 4, 2, stride);
    fill(b, 4, 2);
    d.output_block(b.get());
    d.save_image();
    // A whole file is complete after `save_image`, before `exit`; its bytes are kept here because
    // the next save overwrites it.
    const auto first = file_bytes(file);
    d.save_image();
    EXPECT_EQ(file_bytes(file), first) << "a second save writes the same file";
    d.exit(s.scene);

    auto back = Psd::Document::load(file, Psd::LoadAll);
    ASSERT_NE(back, nullptr);
    // Layers are stored bottom to top: the picture, the hidden marker that bounds the group from
    // below (divider type 3), the normals, and last the entry that carries the group's name. So
    // two output layers make four entries.
    ASSERT_EQ(back->layers().size(), 4u);
    EXPECT_EQ(back->layers()[0]->name, "rgba");
    EXPECT_EQ(back->layers()[1]->divider.type, 3u);
    EXPECT_EQ(back->layers()[2]->name, "normals");
    EXPECT_EQ(back->layers()[3]->name, "Render Passes");
    const auto* main = static_cast<const unsigned char*>(back->layers()[0]->pixels());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main[0], 255) << "blue 1.0";
    EXPECT_EQ(main[1], 64) << "green 0.25";
    EXPECT_EQ(main[2], 128) << "red 0.5";

    const std::string text = dir.file("layer.txt");
    // ImageMagick's index 0 is the merged image, so [2] is the second real layer. The normals 0,
    // 0.5 and 1 must come out as 0, 128 and 255.
    ASSERT_EQ(
        std::system(("/usr/bin/convert '" + file + "[2]' -depth 8 txt:'" + text + "' 2>/dev/null").c_str()),
        0);
    const auto pixels = file_bytes(text);
    const std::string t(pixels.begin(), pixels.end());
    EXPECT_NE(t.find("(0,128,255"), std::string::npos) << t;
    ASSERT_EQ(
        std::system(
            ("/usr/bin/identify -format '%[label]\\n' '" + file + "' > '" + text + "' 2>/dev/null").c_str()),
        0);
    const auto labels = file_bytes(text);
    const std::string l(labels.begin(), labels.end());
    // Finding the two names on adjoining lines also shows that ImageMagick does not take the
    // group's marker between them for a picture.
    EXPECT_NE(l.find("rgba\nnormals"), std::string::npos) << l;
}

TEST(PsdDriver, StreamedFileFilledBlockByBlock) {
    PsdSession s(5);
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("rgb", 0, 3, 1));
    vorn_output_layers_add(s.scene, layer("rgba", 0, 4, 2));
    const std::string file = dir.file("wide.psd");
    const int stride = s.scene->options.floats_per_pixel;
    psdDriver d(8);
    ASSERT_TRUE(d.init(s.scene, 4001, 2, 1.0f, file.c_str(), 0, 4));
    ASSERT_TRUE(d.streaming());
    // One pixel in the last column of the last row, so its place in the file depends on both the
    // row length and the row number, and everything else stays as the driver initialised it.
    Block b(4000, 1, 1, 1, stride);
    fill(b, 1, 1);
    d.output_block(b.get());
    d.save_image();  // nothing in streaming mode
    // A streamed picture appears under its own name only through `exit`, so the file may not be
    // opened before that call.
    EXPECT_FALSE(std::filesystem::exists(file));
    d.exit(s.scene);
    auto back = Psd::Document::load(file, Psd::LoadAll);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->layers().size(), 2u);
    const auto* p = static_cast<const unsigned char*>(back->layers()[1]->pixels());
    ASSERT_NE(p, nullptr);
    // Byte offset of the last pixel: (1 * 4001 + 4000) * 4 is 32004. Samples are blue, green, red,
    // alpha, so red is two bytes further on.
    const size_t last = (1 * 4001 + 4000) * 4;
    EXPECT_EQ(p[last + 2], 128) << "red of the one block";
    EXPECT_EQ(p[last + 3], 255);
    EXPECT_EQ(p[0], 0) << "no block reached the first pixel";
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(back->iccProfile().bytes, vorn::out::gammaProfile(1.0f, 3))
        << "a streamed file has its profile too";
}

// A profile's header carries a fixed creation time, not the clock's: two files of one picture
// written a second apart are the same bytes.
TEST(GammaProfile, CreationTimeIsFixed) {
    const std::vector<uint8_t> profile = vorn::out::gammaProfile(2.2f, 3);
    ASSERT_GE(profile.size(), 36u);
    // Bytes 24 to 35 of an ICC header hold the creation date and time as six big-endian 16-bit
    // numbers.
    const std::vector<uint8_t> created(profile.begin() + 24, profile.begin() + 36);
    EXPECT_EQ(created, (std::vector<uint8_t>{0x07, 0xd0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
}

// A streamed file holds the same bytes however the rendering's blocks came: in order, out of
// order, and after an earlier pass of other values over half of them (two layers, the top one
// the merged image's picture, partly transparent).
TEST(PsdDriver, StreamedFileIsTheSameHoweverItsBlocksCame) {
    PsdSession s(5);
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("rgb", 0, 3, 1));
    vorn_output_layers_add(s.scene, layer("rgba", 0, 4, 2));
    const int stride = s.scene->options.floats_per_pixel;
    // The width is just past the streaming limit, and neither side is a multiple of the tile:
    // there are 126 columns and 3 rows of tiles, 378 in all, the last column 1 pixel wide and the
    // last row 6 high.
    constexpr int kW = 4001, kH = 70, kSide = 32;
    struct Tile {
        int x, y;
    };
    std::vector<Tile> tiles;
    for (int y = 0; y < kH; y += kSide)
        for (int x = 0; x < kW; x += kSide) tiles.push_back({x, y});
    // A Fisher-Yates shuffle with its own small generator, so a seed gives the same order on every
    // run and a failure can be repeated. The unsigned product wraps by definition. The low 8 bits
    // are shifted out because in such a generator they repeat after short cycles.
    auto shuffled = [&](uint32_t seed) {
        std::vector<Tile> t = tiles;
        for (size_t i = t.size(); i > 1; --i) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(t[i - 1], t[(seed >> 8) % i]);
        }
        return t;
    };
    auto send = [&](psdDriver& d, const Tile& t, float shift) {
        // Tiles at the right and bottom edges are cut to the picture: at x = 4000 the width is 1,
        // and at y = 64 the height is 6.
        const int w = std::min(kSide, kW - t.x), h = std::min(kSide, kH - t.y);
        Block b(t.x, t.y, w, h, stride);
        for (int i = 0; i < w * h; ++i) {
            // Values depend on the pixel's place in the picture and not on its tile or turn, so
            // runs that end with the same pass must agree byte for byte. `shift` alters red alone
            // and marks the earlier pass.
            const int x = t.x + i % w, y = t.y + i / w;
            float* v = b.pixel(i);
            v[0] = static_cast<float>((x * 7 + y * 3) % 256) / 255.0f + shift;
            v[1] = static_cast<float>((x + y * 11) % 256) / 255.0f;
            v[2] = static_cast<float>((x * 5) % 256) / 255.0f;
            v[3] = (x + y) % 5 == 0 ? 0.5f : 1.0f;
        }
        d.output_block(b.get());
    };
    std::vector<unsigned char> files[3];
    for (int run = 0; run < 3; ++run) {
        const std::string file = dir.file(("run" + std::to_string(run) + ".psd").c_str());
        psdDriver d(8);
        ASSERT_TRUE(d.init(s.scene, kW, kH, 1.0f, file.c_str(), 0, 4));
        ASSERT_TRUE(d.streaming());
        // The third run first sends 189 of the tiles with red raised by 0.25. The full pass
        // afterwards must replace these values completely; anything blended or kept from the first
        // pass would change the file.
        if (run == 2) {
            std::vector<Tile> half = shuffled(3);
            half.resize(half.size() / 2);
            for (const Tile& t : half) send(d, t, 0.25f);
        }
        for (const Tile& t : run == 0 ? tiles : shuffled(run == 1 ? 7u : 8u)) send(d, t, 0.0f);
        // Finishes the file, so its bytes are read after this call.
        d.exit(s.scene);
        files[run] = file_bytes(file);
    }
    ASSERT_FALSE(files[0].empty());
    EXPECT_TRUE(files[1] == files[0]) << "out of order";
    EXPECT_TRUE(files[2] == files[0]) << "after an earlier pass";
    auto back = Psd::Document::load(dir.file("run0.psd"), Psd::LoadAll);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->layers().size(), 2u);
    const auto* p = static_cast<const unsigned char*>(back->layers()[1]->pixels());
    const unsigned char* m = back->compositePixels();
    ASSERT_TRUE(p && m);
    // Pixel (1, 0): opaque; blue, green, red, alpha in both.
    EXPECT_EQ(p[4 + 2], 7);
    // x + y is 1 here, not a multiple of 5, so alpha is 1. Red is 7 / 255, and 7 / 255 * 256 is
    // 7.03, cut to 7.
    EXPECT_EQ(p[4 + 3], 255);
    EXPECT_EQ(m[4 + 2], 7) << "the merged image of an opaque pixel is its colour";
}

}  // namespace

namespace {

// The plane scene rendered by the core into "psd8" and "psd" outputs and a raw float stream.
TEST(PsdDriver, CoreRendersIntoPsdFiles) {
    TempFolder dir;
    const std::string scene_file = dir.file("plane.mzl");
    const std::string psd8 = dir.file("plane8.psd"), psd32 = dir.file("plane32.psd"),
                      raw = dir.file("plane.raw");
    {
        // This session describes the scene and writes it as text. It ends with its block, before a
        // second session parses the file.
        CoreSession writer({"vornbsdf.so"});
        ASSERT_TRUE(writer.render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, scene_file.c_str(), false));
        vorn_test::grey_plane(writer.api());
        vorn_test::sky_and_camera_above(writer.api());
        writer.api().image_begin();
        // With 10 rows and blocks of 4, the last row of blocks is only 2 pixels high, so the
        // drivers also receive cut blocks.
        const int32_t w = 12, h = 10, samples = 3, block = 4;
        writer.api().parameter("width", VORN_TYPE_INT, &w);
        writer.api().parameter("height", VORN_TYPE_INT, &h);
        writer.api().parameter("samples", VORN_TYPE_INT, &samples);
        writer.api().parameter("block size", VORN_TYPE_INT, &block);
        // Three outputs of one rendering: the 8-bit and the 32-bit file come from the same
        // samples, which is what allows an exact comparison further down.
        for (const auto& [file, type] :
             {std::pair<std::string, const char*>{psd8, "psd8"}, {psd32, "psd"}, {raw, "float"}}) {
            writer.api().output_begin(file.c_str(), type, "rgba");
            writer.api().output_end();
        }
        writer.api().image_end();
        writer.api().end_scene();
    }
    MessageCapture log;
    {
        CoreSession s({"vornbsdf.so"});
        ASSERT_TRUE(s.render->parse(scene_file.c_str(), 0, false, nullptr));
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        ASSERT_TRUE(s.render->render());
        // Whole files are written by this call, so it must come before the render is shut down.
        EXPECT_TRUE(vorn_output_save_images(s.scene()));
        s.render->exit(VORN_EXIT_ALL);
    }
    EXPECT_EQ(log.count_containing("psd"), 0) << "no complaint about the files";
    auto eight = Psd::Document::load(psd8, Psd::LoadAll);
    auto floats = Psd::Document::load(psd32, Psd::LoadAll);
    ASSERT_NE(eight, nullptr);
    ASSERT_NE(floats, nullptr);
    ASSERT_EQ(eight->layers().size(), 1u);
    ASSERT_EQ(floats->layers().size(), 1u);
    EXPECT_EQ(eight->width(), 12u);
    EXPECT_EQ(floats->depth(), 32);
    // The 32-bit layer holds the rendered values; the 8-bit one their tone conversion.
    const auto* f = static_cast<const float*>(floats->layers()[0]->pixels());
    const auto* b = static_cast<const unsigned char*>(eight->layers()[0]->pixels());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(b, nullptr);
    double lit = 0;
    // The orders differ: alpha, red, green, blue in the float layer, so red is at 1, and blue,
    // green, red, alpha in the byte layer, so red is at 2. The sum of the reds rules out a black
    // picture, for which the comparison would hold trivially.
    for (int p = 0; p < 12 * 10; ++p) {
        const float red = f[4 * p + 1];
        lit += red;
        EXPECT_EQ(b[4 * p + 2], psdDriver::tone8(red, 1.0f, 1.0f)) << p;
    }
    EXPECT_GT(lit, 0.0) << "the plane is lit";
}

}  // namespace

namespace {

// An offline rendering of the real-time interface with the layered "psd8" output type and the
// depth and normals passes: the main layer is the driver's 8-bit conversion of the raw output of
// an identical rendering.
TEST(PsdDriver, OfflineLayeredRenderingOfTheRealTimeInterface) {
    MessageCapture messages;
    TempFolder dir;
    RtPlane p;
    ASSERT_TRUE(p.ready);
    vornRender* render = p.o->s().render_object();
    // Rendered before the layered options are set, with the same plane and session, so the two
    // pictures differ in their output and not in their scene.
    const RawPicture raw = render_raw(p, dir.path.string());

    vornRT_render_options t = offline_options(dir.path.string(), "offline.psd", "psd8", 2);
    t.output_format = "rgb";
    t.render_layer_output_type = 6;
    t.render_depth = 1;
    t.render_normals = 1;
    ASSERT_TRUE(p.o->session->render_options_set(t));
    ASSERT_TRUE(p.o->session->render_image(t));
    // Read back from the scene after the rendering, so the expected bytes use the values that were
    // in force.
    const float exposure = render->scene()->options.exposure;
    const float gamma = render->scene()->options.gamma;
    const bool linear = render->scene()->options.linear_output;

    const std::string file = dir.file("offline.psd");
    auto back = Psd::Document::load(file, Psd::LoadAll);
    ASSERT_NE(back, nullptr) << file;
    std::vector<std::string> names;
    for (const auto& l : back->layers()) names.push_back(l->divider.type == 0 ? l->name : "group");
    ASSERT_GE(names.size(), 1u);
    EXPECT_TRUE(names[0] == "rgb" || names[0] == "rgba") << names[0];
    EXPECT_EQ(std::count(names.begin(), names.end(), "normals"), 1) << "the normals pass is a layer";
    EXPECT_EQ(std::count(names.begin(), names.end(), "depth"), 0) << "no depth layer at 8 bits";

    ASSERT_GE(raw.stride, 3);
    const auto* main = static_cast<const unsigned char*>(back->layers()[0]->pixels());
    ASSERT_NE(main, nullptr);
    // Linear output ignores both exposure and gamma. A gamma of 0 is taken as no gamma, which also
    // avoids dividing by zero.
    const float s = linear ? 1.0f : exposure, e = linear || gamma == 0.0f ? 1.0f : 1.0f / gamma;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const int want = psdDriver::tone8(raw.at(i, c), s, e);
            // 2 - c turns red, green, blue into the layer's blue, green, red. One step of
            // difference is allowed because the two files come from separate renderings.
            EXPECT_NEAR(main[i * 4 + (2 - c)], want, 1) << i << " " << c;
        }
}

// The passes of a layered 32-bit file hold their own values with or without alpha: the plane
// under the camera 1 m above it is at 1 m and more, and its normal is vertical.
TEST(PsdDriver, PassLayersHoldTheirPassesWithOrWithoutAlpha) {
    for (const char* format : {"rgb", "rgba"}) {
        SCOPED_TRACE(format);
        TempFolder dir;
        RtPlane p;
        ASSERT_TRUE(p.ready);
        vornRT_render_options t = offline_options(dir.path.string(), "passes.psd", "psd", 1);
        t.output_format = format;
        t.render_output_alpha = std::strcmp(format, "rgba") == 0 ? 1 : 0;
        t.render_layer_output_type = 7;
        t.render_depth = 1;
        t.render_normals = 1;
        ASSERT_TRUE(p.o->session->render_options_set(t));
        ASSERT_TRUE(p.o->session->render_image(t));
        auto back = Psd::Document::load(dir.file("passes.psd"), Psd::LoadAll);
        ASSERT_NE(back, nullptr);
        const float* depth = nullptr;
        const float* normals = nullptr;
        // Layers are looked up by name, so the group's marker and the order of the passes do not
        // matter. The pointers lead into `back`, which has to outlive them; a missing layer leaves
        // null for the asserts.
        for (const auto& l : back->layers()) {
            if (l->name == "depth") depth = static_cast<const float*>(l->pixels());
            if (l->name == "normals") normals = static_cast<const float*>(l->pixels());
        }
        ASSERT_NE(depth, nullptr);
        ASSERT_NE(normals, nullptr);
        float farthest = 0.0f;
        for (int i = 0; i < 256; ++i) {
            // Alpha, red, green, blue.
            EXPECT_GE(depth[4 * i + 1], 0.999f) << i;
            EXPECT_LT(depth[4 * i + 1], 2.0f) << i;
            farthest = std::max(farthest, depth[4 * i + 1]);
            // The third component is the vertical one. Its size alone is checked, so a normal
            // pointing up or down passes.
            EXPECT_NEAR(std::fabs(normals[4 * i + 3]), 1.0f, 1e-3f) << i;
            EXPECT_NEAR(normals[4 * i + 1], 0.0f, 1e-3f) << i;
        }
        EXPECT_GT(farthest, 1.01f) << "the corners are farther than the centre";

        // The same pass as a file of its own.
        t.output_driver = "png";
        t.render_filename = "passes.png";
        // Type 5 puts the pass in a file of its own instead of a layer. The picture is named
        // passes.png, while the depth goes to passes_depth.exr, which keeps the distances as
        // floats.
        t.render_layer_output_type = 5;
        t.render_normals = 0;
        ASSERT_TRUE(p.o->session->render_options_set(t));
        ASSERT_TRUE(p.o->session->render_image(t));
        const image_files::Exr exr = image_files::readExr(dir.file("passes_depth.exr"));
        ASSERT_TRUE(exr.ok) << exr.error;
        ASSERT_EQ(exr.parts.size(), 1u);
        const std::vector<float> d = exr.parts[0].values(exr.parts[0].channels[0]);
        ASSERT_EQ(d.size(), 256u);
        // `depth` still points at the first rendering's layer, so this compares two renderings:
        // one value per pixel in the EXR against the red of four in the PSD.
        for (int i = 0; i < 256; ++i) EXPECT_NEAR(d[i], depth[4 * i + 1], 1e-3f) << i;
    }
}

}  // namespace

namespace {

// The first pixel of layer `index` of a PSD file after ImageMagick has turned it from the file's
// colours into sRGB (-profile), in 8 bits; -1 when ImageMagick fails.
int imagemagick_srgb(const std::string& file, int index, const std::string& srgb, const std::string& text) {
    const std::string command = "/usr/bin/convert '" + file + "[" + std::to_string(index) + "]' -profile '" +
                                srgb + "' -depth 8 txt:'" + text + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return -1;
    const auto bytes = file_bytes(text);
    const std::string t(bytes.begin(), bytes.end());
    // The text format lists a pixel as its position and then its samples in brackets. The searched
    // text is 6 characters long, so `atoi` starts at the first sample and stops at the comma. Only
    // that sample is returned, enough for a grey.
    const size_t at = t.find("0,0: (");
    return at == std::string::npos ? -1 : std::atoi(t.c_str() + at + 6);
}

}  // namespace

// Every PSD file carries the ICC profile of its samples: 8 and 16-bit ones the gamma they were
// written with (the display gamma, 1 for linear output), 32-bit ones linear. OpenImageIO reads
// the profile, ImageMagick turns a linear 18 % grey into sRGB's 117 through it (taken as sRGB it
// would stay 46), and the library's reader reads the files with their profile as before.
TEST(PsdDriver, FilesCarryTheProfileOfTheirSamples) {
    PsdSession s(5);
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    const std::string srgb = dir.file("srgb.icc");
    {
        const std::vector<uint8_t> bytes = image_files::lcmsSrgb();
        // The stream is a temporary, closed at the end of this statement, so the profile is fully
        // on disk before ImageMagick opens it by path.
        std::ofstream(srgb, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const int stride = s.scene->options.floats_per_pixel;
    for (int depth : {8, 16, 32})
        for (float gamma : {1.0f, 2.2f}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, gamma " << gamma);
            s.scene->options.gamma = gamma;
            // Gamma times ten, cut to a whole number, keeps the six names apart: grey8_10.psd and
            // grey8_22.psd, for example.
            const std::string name =
                "grey" + std::to_string(depth) + "_" + std::to_string(static_cast<int>(gamma * 10)) + ".psd";
            const std::string file = dir.file(name.c_str());
            psdDriver d(depth);
            ASSERT_TRUE(d.init(s.scene, 4, 2, 1.0f, file.c_str(), 0, 3));
            Block b(0, 0, 4, 2, stride);
            for (int i = 0; i < 8; ++i) std::fill(b.pixel(i), b.pixel(i) + 3, 0.18f);
            d.output_block(b.get());
            d.save_image();
            d.exit(s.scene);

            std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(file);
            ASSERT_TRUE(in);
            const OIIO::ParamValue* icc = in->spec().find_attribute("ICCProfile");
            ASSERT_NE(icc, nullptr);
            const auto* bytes = static_cast<const uint8_t*>(icc->data());
            // The attribute is an array of bytes whose type gives its length. It is copied before
            // the reader is closed, because the data belongs to the reader.
            const std::vector<uint8_t> profile(bytes, bytes + icc->type().size());
            in->close();
            const image_files::Profile p = image_files::readProfile(profile);
            ASSERT_TRUE(p.ok);
            EXPECT_FALSE(p.grey);
            const float file_gamma = depth == 32 ? 1.0f : gamma;
            EXPECT_NEAR(p.gamma, file_gamma, 2e-3);
            EXPECT_EQ(p.description, file_gamma == 1.0f ? "Linear RGB" : "RGB, gamma 2.2");
            // Index 1 is the first layer, after the merged image. The answer is the same for both
            // gammas, since the profile undoes whichever one the samples were written with.
            EXPECT_NEAR(imagemagick_srgb(file, 1, srgb, dir.file("pixel.txt")), 117, 1);

            if (depth == 16) continue;  // the library reads 8 and 32-bit files
            auto back = Psd::Document::load(file, Psd::LoadAll);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->iccProfile().bytes, profile);
            ASSERT_EQ(back->layers().size(), 1u);
            const void* pixels = back->layers()[0]->pixels();
            ASSERT_NE(pixels, nullptr);
            if (depth == 8) {
                // Blue, green, red, alpha: the file value decodes through the profile to 0.18.
                const auto* q = static_cast<const unsigned char*>(pixels);
                // At gamma 1 the sample is 0.18 * 256, cut to 46, and 46 / 255 is 0.180. At gamma
                // 2.2 it is 117, and 117 / 255 to the power 2.2 is again 0.180.
                EXPECT_NEAR(p.linear_of[q[2]], 0.18, 0.01);
            } else {
                // Exact even when the scene's gamma is 2.2: float samples are stored without it.
                EXPECT_EQ(static_cast<const float*>(pixels)[1], 0.18f);  // alpha, red, green, blue
            }
        }
}

namespace {

// The rendering's picture as readers of the merged image alone see it, red, green and blue in
// 0..1 at (x, y), top row 0, with each reader's own idea of the samples (OpenImageIO and
// ImageMagick read them as stored; the core's loader gives 8-bit samples over 255).
using Rgb = std::array<double, 3>;

std::vector<Rgb> openimageio_merged(const std::string& file, int width, int height) {
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(file);
    // The merged image must have exactly three channels, with no alpha. A failure returns an empty
    // list, which the caller's size check reports under the reader's name.
    if (!in || in->spec().nchannels != 3 || in->spec().width != width) return {};
    std::vector<float> values(static_cast<size_t>(width) * height * 3);
    if (!in->read_image(0, 0, 0, 3, OIIO::TypeDesc::FLOAT, values.data())) return {};
    std::vector<Rgb> out;
    for (size_t i = 0; i < values.size(); i += 3) out.push_back({values[i], values[i + 1], values[i + 2]});
    return out;
}

std::vector<Rgb> core_texture(vornScene* scene, const std::string& file, int width, int height) {
    vornImage* image = vorn_image_load(scene, file.c_str(), false, nullptr);
    if (!image) return {};
    std::vector<Rgb> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Starts outside 0..1, so a pixel that the loader did not fill cannot pass for a
            // colour.
            float rgb[3] = {-1, -1, -1};
            // The core's images count rows from the bottom, so the row is flipped to make the list
            // start at the top like the other readers'.
            image->pixel(x, height - 1 - y, rgb);
            out.push_back({rgb[0], rgb[1], rgb[2]});
        }
    vorn_image_free(scene, image, true);
    return out;
}

// ImageMagick's "convert file.psd[0]": the merged image, one pixel, 16 bits.
Rgb imagemagick_merged(const std::string& file, int x, int y, const std::string& text) {
    const std::string command = "/usr/bin/convert '" + file + "[0]' -crop 1x1+" + std::to_string(x) + "+" +
                                std::to_string(y) + " -depth 16 txt:'" + text + "' 2>/dev/null";
    Rgb rgb{-1, -1, -1};
    if (std::system(command.c_str()) != 0) return rgb;
    const auto bytes = file_bytes(text);
    const std::string t(bytes.begin(), bytes.end());
    const size_t at = t.find(": (");
    int r, g, b;
    // All three samples must be read, or the result stays at -1 and fails the comparison. The
    // offset of 3 skips the colon, the space and the bracket.
    if (at != std::string::npos && std::sscanf(t.c_str() + at + 3, "%d,%d,%d", &r, &g, &b) == 3)
        rgb = {r / 65535.0, g / 65535.0, b / 65535.0};
    return rgb;
}

// The merged image of the driver's files is the rendering over white, not a white placeholder and
// not the passes above it: whole and streamed, at every depth, for OpenImageIO (which reads only
// the merged image of 16 and 32-bit files), ImageMagick and the core's texture loader.
TEST(PsdDriver, TheMergedImageIsThePictureOverWhite) {
    PsdSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("rgba", 0, 4, 2));
    vorn_output_layers_add(s.scene, layer("normals", 4, 3, 4));
    const int stride = s.scene->options.floats_per_pixel;
    ASSERT_GE(stride, 7);
    // Opaque, half covered, transparent, opaque black; the normals pass covers them all.
    const float picture[4][4] = {{0.5f, 0.25f, 1.0f, 1.0f},
                                 {0.2f, 0.4f, 0.6f, 0.5f},
                                 {0.9f, 0.1f, 0.3f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 1.0f}};
    // Over white, a sample is colour * alpha + (1 - alpha): 0.2 * 0.5 + 0.5 is 0.6. The
    // transparent pixel is plain white whatever its colour, and the passes' 0.5 shows nowhere.
    const Rgb seen[4] = {{0.5, 0.25, 1.0}, {0.6, 0.7, 0.8}, {1, 1, 1}, {0, 0, 0}};
    for (int depth : {8, 16, 32})
        for (int width : {4, 4001}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, " << width << " wide");
            const std::string file =
                dir.file(("merged" + std::to_string(depth) + "_" + std::to_string(width) + ".psd").c_str());
            psdDriver d(depth);
            ASSERT_TRUE(d.init(s.scene, width, 2, 1.0f, file.c_str(), 0, 4));
            EXPECT_EQ(d.streaming(), width > 4000);
            // The block covers the four leftmost columns of both rows. In the wide file the rest
            // receives nothing and must stay transparent.
            Block b(0, 0, 4, 2, stride);
            for (int i = 0; i < 8; ++i) {
                std::memcpy(b.pixel(i), picture[i % 4], sizeof picture[0]);
                std::fill(b.pixel(i) + 4, b.pixel(i) + 7, 0.5f);
            }
            d.output_block(b.get());
            // Writes the file at width 4 and does nothing at width 4001, where `exit` completes
            // it. Calling both serves either mode.
            d.save_image();
            d.exit(s.scene);

            // At 8 bits both the colour and the coverage are cut, 0.5 to 127 of 255, so more than
            // one step of error can add up. Float files have just rounding error.
            const double tolerance = depth == 8 ? 1.5 / 255 : (depth == 16 ? 2e-4 : 1e-6);
            std::vector<std::pair<std::string, std::vector<Rgb>>> readers;
            readers.emplace_back("OpenImageIO", openimageio_merged(file, width, 2));
            if (depth != 16) readers.emplace_back("texture", core_texture(s.scene, file, width, 2));
            for (const auto& [reader, pixels] : readers) {
                ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * 2) << reader;
                for (int i = 0; i < 8; ++i)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(pixels[(i / 4) * width + i % 4][c], seen[i % 4][c], tolerance)
                            << reader << " pixel " << i << " channel " << c;
                if (width > 4) {
                    EXPECT_EQ(pixels.back(), (Rgb{1, 1, 1})) << reader << ": no block reached it";
                }
            }
            // Pixel (1, 1) is the half-covered one in the second row: it would show both a wrong
            // row length and a missing blend with white.
            const Rgb magick = imagemagick_merged(file, 1, 1, dir.file("pixel.txt"));
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(magick[c], seen[1][c], 1.5 / 255) << "ImageMagick " << c;
        }
}

}  // namespace
