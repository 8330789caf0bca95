#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "psd.h"
#include "psd_test_support.h"
#include "small_disk.h"
#include "vorn_test_support.h"

using psd_test::be16;
using psd_test::be32;
using psd_test::be64;
using psd_test::bytes_of;
using psd_test::scratch;

namespace {

// A 4 x 2 8-bit layer buffer (blue, green, red, alpha per pixel).
unsigned char* small_layer() {
    auto* pixels = new unsigned char[4 * 2 * 4];
    for (int p = 0; p < 8; ++p) {
        pixels[4 * p] = static_cast<unsigned char>(30 + p);
        pixels[4 * p + 1] = 20;
        pixels[4 * p + 2] = 10;
        pixels[4 * p + 3] = 255;
    }
    return pixels;
}

// The offset of the layer and mask information section of a file written here.
size_t layer_section(const std::string& b) {
    size_t at = 26;
    at += 4 + be32(b, at);  // colour mode data
    at += 4 + be32(b, at);  // image resources
    return at;
}

TEST(PsdWriter, SmallDocumentRaw) {
    Psd::Document d(4, 2, 8, false);
    ASSERT_TRUE(d.addLayer8Bit(small_layer(), 4, 2, 0, 0, "ab", 255, true));
    const auto file = scratch("small.psd");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    const std::string b = bytes_of(file);
    EXPECT_EQ(b.substr(0, 6), std::string("8BPS\x00\x01", 6));
    EXPECT_EQ(be16(b, 12), 3);
    EXPECT_EQ(be32(b, 14), 2u);
    EXPECT_EQ(be32(b, 18), 4u);
    EXPECT_EQ(be32(b, 30), 28u) << "one resolution record";
    const size_t s = layer_section(b);
    const uint32_t info = be32(b, s + 4);
    EXPECT_EQ(info % 2, 0u);
    const size_t record = s + 8 + 2;
    EXPECT_EQ(be16(b, record + 16), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(static_cast<int16_t>(be16(b, record + 18 + 6 * c)), c - 1);
        EXPECT_EQ(be32(b, record + 20 + 6 * c), 10u);
    }
    // The name as a counted string, then "luni" of length 8 holding 2, 'a', 'b'.
    const size_t name = b.find(std::string("\x02"
                                           "ab\x00",
                                           4),
                               record);
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(b.substr(name + 4, 12), std::string("8BIMluni\x00\x00\x00\x08", 12));
    EXPECT_EQ(b.substr(name + 16, 8), std::string("\x00\x00\x00\x02\x00"
                                                  "a\x00"
                                                  "b",
                                                  8));
    // The merged placeholder: RLE of a 4-byte row, three channels of two rows.
    EXPECT_EQ(b.substr(b.size() - 6 * 2 - 6 * 2 - 2, 2), std::string("\x00\x01", 2));
    EXPECT_EQ(b.substr(b.size() - 2), "\xfd\xff");
}

// A colour profile goes after the resolution record as resource 1039, padded to an even size,
// and comes back with the file; the layers are read as before.
TEST(PsdWriter, ColourProfileIsAnImageResource) {
    Psd::Document d(4, 2, 8, false);
    ASSERT_TRUE(d.addLayer8Bit(small_layer(), 4, 2, 0, 0, "ab", 255, true));
    d.iccProfile().bytes = {'a', 'c', 's', 'p', 'x'};  // an odd size
    const auto file = scratch("profile.psd");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    const std::string b = bytes_of(file);
    EXPECT_EQ(be32(b, 30), 28u + 12 + 6) << "the resolution record, then the profile and its pad byte";
    const size_t icc = 34 + 28;
    EXPECT_EQ(b.substr(icc, 4), "8BIM");
    EXPECT_EQ(be16(b, icc + 4), 1039);
    EXPECT_EQ(be16(b, icc + 6), 0) << "no name";
    EXPECT_EQ(be32(b, icc + 8), 5u);
    EXPECT_EQ(b.substr(icc + 12, 6), std::string("acspx\0", 6));
    auto back = Psd::Document::load(file.string(), Psd::LoadAll);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->iccProfile().bytes, d.iccProfile().bytes);
    ASSERT_EQ(back->layers().size(), 1u);
    EXPECT_EQ(static_cast<const unsigned char*>(back->layers()[0]->pixels())[0], 30);
    // Without a profile the resources are the resolution record alone, and none is read.
    Psd::Document plain(4, 2, 8, false);
    ASSERT_TRUE(plain.save(file.string(), Psd::Raw));
    EXPECT_EQ(be32(bytes_of(file), 30), 28u);
    EXPECT_TRUE(Psd::Document::load(file.string(), Psd::LoadAll)->iccProfile().bytes.empty());
}

TEST(PsdWriter, PsbWidths) {
    Psd::Document d(4, 2, 8, true);
    ASSERT_TRUE(d.addLayer8Bit(small_layer(), 4, 2, 0, 0, "ab", 255, true));
    const auto file = scratch("small.psb");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    const std::string b = bytes_of(file);
    EXPECT_EQ(be16(b, 4), 2);
    const size_t s = layer_section(b);
    const uint64_t info = be64(b, s + 8);
    EXPECT_EQ(be64(b, s), 8 + info + 4) << "section: layer info length field, the info, the mask info length";
    const size_t record = s + 16 + 2;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(static_cast<int16_t>(be16(b, record + 18 + 10 * c)), c - 1);
        EXPECT_EQ(be64(b, record + 20 + 10 * c), 10u);
    }

    for (int depth : {16, 32}) {
        Psd::Document deep(4, 2, depth, true);
        deep.addGroupHeader("g", Psd::key("norm"));
        const auto path = scratch("deep.psb");
        ASSERT_TRUE(deep.save(path.string(), Psd::Raw));
        const std::string bytes = bytes_of(path);
        const size_t at = bytes.find(depth == 16 ? "8BIMLr16" : "8BIMLr32");
        ASSERT_NE(at, std::string::npos) << depth;
        const size_t section = layer_section(bytes);
        // The block and its padding end with the section, a multiple of 4 from its length field.
        const uint64_t section_end = section + 8 + be64(bytes, section);
        EXPECT_EQ((section_end - (at + 8)) % 4, 0u);
        EXPECT_GE(section_end - (at + 16), be64(bytes, at + 8));
        EXPECT_EQ(be64(bytes, section + 8), 0u) << "the layer info stays empty";
    }
}

TEST(PsdWriter, SixteenBitLayerBlockIsPadded) {
    Psd::Document d(3, 1, 16, false);
    auto* pixels = new uint16_t[3 * 4]();
    ASSERT_TRUE(d.addLayer16Bit(pixels, 3, 1, 0, 0, "abc", 255, true));
    const auto file = scratch("sixteen.psd");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    const std::string b = bytes_of(file);
    const size_t s = layer_section(b);
    EXPECT_EQ(be32(b, s + 4), 0u);
    EXPECT_EQ(be32(b, s + 8), 0u) << "global mask info";
    ASSERT_EQ(b.substr(s + 12, 8), "8BIMLr16");
    const uint32_t length = be32(b, s + 20);
    const size_t padded = (4 + length + 3) / 4 * 4;
    EXPECT_EQ(be32(b, s), 4 + 4 + padded + 8) << "section length covers the padded block";
}

TEST(PsdWriter, StreamedBlocksLandInPlace) {
    Psd::Document d(640, 480, 8,
                    {{"end", 3, Psd::key("norm")}, {"rgb", 0, Psd::key("norm")}, {"g", 2, Psd::key("norm")}},
                    false);
    const auto file = scratch("streamed.psd");
    ASSERT_TRUE(d.beginSave(file.string(), Psd::Raw));
    ASSERT_EQ(d.layerDataOffsets().size(), 3u);
    const uint64_t o = d.layerDataOffsets()[1];
    // A 2 x 1 block: pixels red, green, blue, alpha.
    const unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    d.writeBlock8Bit(block, 2, 1, 10, 20, 1);
    d.writeBlock16Bit(nullptr, 2, 1, 10, 20, 1);  // another depth: nothing
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file gets its name when complete";
    ASSERT_TRUE(d.close());
    const std::string b = bytes_of(file);
    const uint64_t plane = 640 * 480 + 2;
    const uint64_t pixel = 20 * 640 + 10;
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 + pixel]), 4);
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 + pixel + 1]), 8);
    EXPECT_EQ(static_cast<unsigned char>(b[o + plane + 2 + pixel]), 1) << "red";
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 * plane + 2 + pixel]), 2) << "green";
    EXPECT_EQ(static_cast<unsigned char>(b[o + 3 * plane + 2 + pixel + 1]), 7) << "blue";
    EXPECT_EQ(static_cast<unsigned char>(b[o + 2 + pixel - 1]), 0) << "no block reached it";
}

// Where the merged image section of a PSD file written here begins: its compression code.
size_t merged_section(const std::string& b) {
    const size_t s = layer_section(b);
    return s + 4 + be32(b, s);
}

// With a picture layer the merged image shows it over white (the merged image has no alpha):
// whole files from the layer's pixels (white outside the layer), RLE; streamed files raw, filled
// by the picture's blocks, white where none arrived. Readers of the merged image alone see it.
TEST(PsdWriter, ThePictureLayerIsTheMergedImageOverWhite) {
    {
        Psd::Document d(4, 2, 8, false);
        // A 3 x 2 layer at column 1: opaque, half covered, transparent; blue, green, red, alpha.
        auto* pixels = new unsigned char[3 * 2 * 4]();
        const unsigned char first[8] = {30, 20, 10, 255, 200, 0, 100, 128};
        std::memcpy(pixels, first, sizeof first);
        ASSERT_TRUE(d.addLayer8Bit(pixels, 3, 2, 1, 0, "picture", 255, true));
        d.setPictureLayer(0);
        const auto file = scratch("picture.psd");
        ASSERT_TRUE(d.save(file.string(), Psd::Raw));
        EXPECT_EQ(be16(bytes_of(file), merged_section(bytes_of(file))), Psd::Rle);
        auto back = Psd::Document::load(file.string(), Psd::LoadComposite);
        ASSERT_NE(back, nullptr);
        const unsigned char* m = back->compositePixels();
        ASSERT_NE(m, nullptr);
        auto at = [&](int x, int y) {
            return std::vector<int>(m + (y * 4 + x) * 4, m + (y * 4 + x) * 4 + 4);
        };
        EXPECT_EQ(at(0, 0), (std::vector<int>{255, 255, 255, 255})) << "outside the layer";
        EXPECT_EQ(at(1, 0), (std::vector<int>{30, 20, 10, 255}));
        EXPECT_EQ(at(2, 0), (std::vector<int>{227, 127, 177, 255})) << "c x 128/255 + 255 x 127/255";
        EXPECT_EQ(at(3, 0), (std::vector<int>{255, 255, 255, 255})) << "transparent";
    }
    {
        Psd::Document d(2, 1, 32, false);
        auto* pixels =
            new float[2 * 4]{1.0f, 2.5f, 0.5f, -1.0f, 0.25f, 0.8f, 0.4f, 0.0f};  // alpha, red, green, blue
        ASSERT_TRUE(d.addLayer32Bit(pixels, 2, 1, 0, 0, "picture", 255, true));
        d.setPictureLayer(0);
        const auto file = scratch("picture32.psd");
        ASSERT_TRUE(d.save(file.string(), Psd::Raw));
        auto back = Psd::Document::load(file.string(), Psd::LoadComposite);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->compositePixels(), nullptr);
        float m[8];
        std::memcpy(m, back->compositePixels(), sizeof m);
        EXPECT_EQ(std::vector<float>(m, m + 4), (std::vector<float>{1.0f, 2.5f, 0.5f, -1.0f}))
            << "values kept";
        EXPECT_FLOAT_EQ(m[5], 0.8f * 0.25f + 0.75f);
        EXPECT_FLOAT_EQ(m[6], 0.4f * 0.25f + 0.75f);
        EXPECT_FLOAT_EQ(m[7], 0.75f);
    }
    {
        // Rows whose PackBits encoding is at its longest (literals of two bytes between equal
        // pairs: three bytes for two) come back whole.
        constexpr int w = 600;
        Psd::Document d(w, 1, 8, false);
        auto* pixels = new unsigned char[w * 4];
        for (int x = 0; x < w; ++x) {
            const unsigned char v = x % 3 == 0 ? 10 : 20;
            pixels[4 * x + 0] = v;
            pixels[4 * x + 1] = static_cast<unsigned char>(v + 1);
            pixels[4 * x + 2] = static_cast<unsigned char>(v + 2);
            pixels[4 * x + 3] = 255;
        }
        ASSERT_TRUE(d.addLayer8Bit(pixels, w, 1, 0, 0, "picture", 255, true));
        d.setPictureLayer(0);
        const auto file = scratch("worst_rows.psd");
        ASSERT_TRUE(d.save(file.string(), Psd::Raw));
        auto back = Psd::Document::load(file.string(), Psd::LoadComposite);
        ASSERT_NE(back, nullptr);
        const unsigned char* m = back->compositePixels();
        ASSERT_NE(m, nullptr);
        int wrong = 0;
        for (int x = 0; x < w; ++x) {
            const int v = x % 3 == 0 ? 10 : 20;
            if (m[4 * x] != v || m[4 * x + 1] != v + 1 || m[4 * x + 2] != v + 2 || m[4 * x + 3] != 255)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
    {
        Psd::Document d(
            640, 480, 8,
            {{"end", 3, Psd::key("norm")}, {"rgb", 0, Psd::key("norm")}, {"g", 2, Psd::key("norm")}}, false);
        d.setPictureLayer(1);
        const auto file = scratch("streamed_picture.psd");
        ASSERT_TRUE(d.beginSave(file.string(), Psd::Raw));
        const unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 255};  // red, green, blue, alpha
        d.writeBlock8Bit(block, 2, 1, 10, 20, 1);
        d.writeBlock8Bit(block, 2, 1, 30, 20, 0);  // a group's index: not the picture
        ASSERT_TRUE(d.close());
        EXPECT_EQ(be16(bytes_of(file), merged_section(bytes_of(file))), Psd::Raw);
        auto back = Psd::Document::load(file.string(), Psd::LoadComposite);
        ASSERT_NE(back, nullptr);
        const unsigned char* m = back->compositePixels();
        ASSERT_NE(m, nullptr);
        auto at = [&](int x, int y) {
            return std::vector<int>(m + (y * 640 + x) * 4, m + (y * 640 + x) * 4 + 4);
        };
        EXPECT_EQ(at(10, 20), (std::vector<int>{251, 251, 251, 255})) << "alpha 4 of 255";
        EXPECT_EQ(at(11, 20), (std::vector<int>{7, 6, 5, 255}));
        EXPECT_EQ(at(0, 0), (std::vector<int>{255, 255, 255, 255})) << "no block reached it";
        EXPECT_EQ(at(31, 20), (std::vector<int>{255, 255, 255, 255}));
    }
}

// A picture of noise, red, green, blue, alpha per pixel, as samples of the document's depth (32
// bits: floats of 0 to 1.5), and the blocks that write it into a streamed document.
struct Picture {
    uint32_t width = 0, height = 0;
    int depth = 8;
    std::vector<unsigned char> bytes;  // native samples, four per pixel

    Picture(uint32_t w, uint32_t h, int d, uint32_t seed) : width(w), height(h), depth(d) {
        const size_t samples = static_cast<size_t>(w) * h * 4;
        bytes.resize(samples * static_cast<size_t>(d / 8));
        uint32_t v = seed;
        for (size_t i = 0; i < samples; ++i) {
            v = v * 1664525u + 1013904223u;
            if (d == 8) {
                bytes[i] = static_cast<unsigned char>(v >> 24);
            } else if (d == 16) {
                const auto s = static_cast<uint16_t>(v >> 16);
                std::memcpy(&bytes[i * 2], &s, 2);
            } else {
                const float f = static_cast<float>(v >> 8) / 16777216.0f * 1.5f;
                std::memcpy(&bytes[i * 4], &f, 4);
            }
        }
    }
    // Alpha full except in the rectangle of the given pixels (none: opaque everywhere).
    void makeOpaque(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
                unsigned char* a = &bytes[((size_t{y} * width + x) * 4 + 3) * static_cast<size_t>(depth / 8)];
                const float one = 1.0f;
                if (depth == 32)
                    std::memcpy(a, &one, 4);
                else
                    std::memset(a, 0xFF, static_cast<size_t>(depth / 8));
            }
    }
    const unsigned char* sample(size_t pixel, int component) const {
        return &bytes[(pixel * 4 + static_cast<size_t>(component)) * static_cast<size_t>(depth / 8)];
    }

    // The block of w x h pixels at (x, y) into the document's layer.
    void put(Psd::Document& d, int layer, uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
        const size_t b = static_cast<size_t>(depth / 8);
        std::vector<unsigned char> block(static_cast<size_t>(w) * h * 4 * b);
        // Only what lies in the picture is copied: a block past its edges is zero there.
        const uint32_t across = x < width ? std::min(w, width - x) : 0;
        for (uint32_t j = 0; j < h && y + j < height; ++j)
            std::memcpy(&block[static_cast<size_t>(j) * w * 4 * b], sample((y + j) * size_t{width} + x, 0),
                        across * 4 * b);
        const int bx = static_cast<int>(x), by = static_cast<int>(y), bw = static_cast<int>(w),
                  bh = static_cast<int>(h);
        if (depth == 8) d.writeBlock8Bit(block.data(), bw, bh, bx, by, layer);
        if (depth == 16)
            d.writeBlock16Bit(reinterpret_cast<const uint16_t*>(block.data()), bw, bh, bx, by, layer);
        if (depth == 32)
            d.writeBlock32Bit(reinterpret_cast<const float*>(block.data()), bw, bh, bx, by, layer);
    }

    // The picture as one layer with pixels, in the layer's memory order (8 and 16 bits blue,
    // green, red, alpha; 32 bits alpha, red, green, blue).
    bool addTo(Psd::Document& d) const {
        const size_t b = static_cast<size_t>(depth / 8), pixels = static_cast<size_t>(width) * height;
        auto* buffer = new unsigned char[pixels * 4 * b];
        static constexpr int k8[4] = {2, 1, 0, 3}, k32[4] = {3, 0, 1, 2};
        for (size_t p = 0; p < pixels; ++p)
            for (int c = 0; c < 4; ++c)
                std::memcpy(buffer + (p * 4 + static_cast<size_t>(c)) * b,
                            sample(p, depth == 32 ? k32[c] : k8[c]), b);
        const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
        if (depth == 8) return d.addLayer8Bit(buffer, w, h, 0, 0, "noise", 255, true);
        if (depth == 16) return d.addLayer16Bit(buffer, w, h, 0, 0, "noise", 255, true);
        return d.addLayer32Bit(buffer, w, h, 0, 0, "noise", 255, true);
    }
};

struct Tile {
    uint32_t x, y, w, h;
};

// Where two files first differ (their common length when one is a prefix of the other); -1:
// nowhere.
int64_t first_difference(const std::string& a, const std::string& b) {
    if (a == b) return -1;
    const auto at = std::mismatch(
        a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin());
    return at.first - a.begin();
}

// The tiles of a grid of w x h blocks over the picture, row by row (edge blocks cut).
std::vector<Tile> grid(uint32_t width, uint32_t height, uint32_t w, uint32_t h) {
    std::vector<Tile> tiles;
    for (uint32_t y = 0; y < height; y += h)
        for (uint32_t x = 0; x < width; x += w)
            tiles.push_back({x, y, std::min(w, width - x), std::min(h, height - y)});
    return tiles;
}

std::vector<Tile> shuffled(std::vector<Tile> tiles, uint32_t seed) {
    uint32_t v = seed;
    for (size_t i = tiles.size(); i > 1; --i) {
        v = v * 1664525u + 1013904223u;
        std::swap(tiles[i - 1], tiles[(v >> 8) % i]);
    }
    return tiles;
}

// How the blocks arrive: an earlier pass of other pixels (none: empty), then the picture.
struct Arrival {
    const char* name;
    std::function<std::vector<Tile>(uint32_t, uint32_t)> earlier, final;
};

const std::vector<Arrival>& arrivals() {
    static const std::vector<Arrival> list = {
        {"in order", {}, [](uint32_t w, uint32_t h) { return grid(w, h, 32, 32); }},
        {"out of order", {}, [](uint32_t w, uint32_t h) { return shuffled(grid(w, h, 32, 32), 9); }},
        {"repeated", [](uint32_t w, uint32_t h) { return shuffled(grid(w, h, 32, 32), 3); },
         [](uint32_t w, uint32_t h) { return shuffled(grid(w, h, 32, 32), 4); }},
        {"half a pass, then other block sizes",
         [](uint32_t w, uint32_t h) {
             std::vector<Tile> t = shuffled(grid(w, h, 16, 48), 5);
             t.resize(t.size() / 2);
             return t;
         },
         [](uint32_t w, uint32_t h) {
             std::vector<Tile> t = grid(w, h, 24, 40);
             std::reverse(t.begin(), t.end());
             return t;
         }},
    };
    return list;
}

// Limits of the gathered rows: the default ones, and bands of at most 1600 pixels (segments of
// 33 to 50 columns for these blocks) of which at most three are open.
struct Limits {
    const char* name;
    uint64_t pixels, open;  // 0: the defaults
};
constexpr Limits kLimits[] = {{"default limits", 0, 0}, {"small limits", 1600, 3}};

std::string streamed(const Picture& p, const Arrival& a, const Limits& limits, bool picture,
                     const std::string& name, const Picture* earlier = nullptr) {
    Psd::Document d(p.width, p.height, p.depth, {{"noise", 0, Psd::key("norm")}}, false);
    if (picture) d.setPictureLayer(0);
    if (limits.pixels > 0) {
        const uint64_t band = limits.pixels * (picture ? 7 : 4) * static_cast<uint64_t>(p.depth / 8);
        d.setBandLimits(band, limits.open * band);
    }
    const auto file = scratch(name);
    if (!d.beginSave(file.string(), Psd::Raw)) return {};
    if (a.earlier) {
        const Picture noise(p.width, p.height, p.depth, 99);
        const Picture& other = earlier ? *earlier : noise;
        for (const Tile& t : a.earlier(p.width, p.height)) other.put(d, 0, t.x, t.y, t.w, t.h);
    }
    for (const Tile& t : a.final(p.width, p.height)) p.put(d, 0, t.x, t.y, t.w, t.h);
    if (!d.close()) return {};
    const std::string b = bytes_of(file);
    std::filesystem::remove(file);
    return b;
}

// A streamed document holds the bytes of the same picture written whole, whatever the order of
// its blocks, their sizes and repeats, at every depth, with all its rows gathered or only a few
// segments at a time.
TEST(PsdWriter, StreamedBlocksMakeTheBytesOfTheWholeFile) {
    for (const int depth : {8, 16, 32}) {
        const Picture p(200, 150, depth, 1);
        Psd::Document whole(p.width, p.height, depth, false);
        ASSERT_TRUE(p.addTo(whole));
        const auto file = scratch("whole_noise.psd");
        ASSERT_TRUE(whole.save(file.string(), Psd::Raw));
        const std::string expected = bytes_of(file);
        for (const Arrival& a : arrivals())
            for (const Limits& limits : kLimits) {
                SCOPED_TRACE(std::to_string(depth) + " bits, " + a.name + ", " + limits.name);
                const std::string b = streamed(p, a, limits, false, "streamed_noise.psd");
                EXPECT_EQ(b.size(), expected.size());
                EXPECT_EQ(first_difference(b, expected), -1);
            }
    }
}

// With the picture's merged image: the layer and the merged image the same however the blocks
// came, the merged image the one of the picture written whole (read back: the whole file's is
// RLE). Pictures of noise, opaque ones (whose merged image is their colour), opaque ones but for
// a rectangle, after an earlier pass of noise or of opaque pixels.
TEST(PsdWriter, StreamedMergedImageIsTheSameHoweverTheBlocksCame) {
    enum Alpha { Noise, Opaque, OpaqueButARectangle };
    for (const int depth : {8, 16, 32})
        for (const Alpha alpha : {Noise, Opaque, OpaqueButARectangle}) {
            Picture p(200, 150, depth, 2);
            if (alpha == Opaque) p.makeOpaque(0, 0, 0, 0);
            if (alpha == OpaqueButARectangle) p.makeOpaque(70, 50, 90, 75);
            Picture opaqueEarlier(200, 150, depth, 98);
            opaqueEarlier.makeOpaque(0, 0, 0, 0);
            const std::string reference = streamed(p, arrivals()[0], kLimits[0], true, "merged_in_order.psd");
            ASSERT_FALSE(reference.empty());
            for (const Arrival& a : arrivals())
                for (const Limits& limits : kLimits)
                    for (const Picture* earlier : {static_cast<const Picture*>(nullptr),
                                                   static_cast<const Picture*>(&opaqueEarlier)}) {
                        if (!a.earlier && earlier) continue;
                        SCOPED_TRACE(std::to_string(depth) + " bits, alpha " + std::to_string(alpha) + ", " +
                                     a.name + ", " + limits.name + (earlier ? ", opaque earlier" : ""));
                        EXPECT_EQ(
                            first_difference(streamed(p, a, limits, true, "merged.psd", earlier), reference),
                            -1);
                    }
            Psd::Document whole(p.width, p.height, depth, false);
            ASSERT_TRUE(p.addTo(whole));
            whole.setPictureLayer(0);
            const auto file = scratch("merged_whole.psd");
            ASSERT_TRUE(whole.save(file.string(), Psd::Raw));
            const std::string expected = bytes_of(file);
            EXPECT_EQ(first_difference(reference.substr(0, merged_section(reference)),
                                       expected.substr(0, merged_section(expected))),
                      -1)
                << "the layers";
            if (depth == 16) continue;  // the reader takes 8 and 32-bit files
            const auto streamedFile = scratch("merged_streamed.psd");
            std::ofstream(streamedFile, std::ios::binary) << reference;
            auto a = Psd::Document::load(file.string(), Psd::LoadComposite);
            auto b = Psd::Document::load(streamedFile.string(), Psd::LoadComposite);
            ASSERT_TRUE(a && b);
            ASSERT_TRUE(a->compositePixels() && b->compositePixels());
            EXPECT_EQ(
                std::memcmp(a->compositePixels(), b->compositePixels(), size_t{200} * 150 * 4 * (depth / 8)),
                0);
        }
}

// Where no block came the streamed merged image is white, at 8 and 32 bits, also after its band
// went to the file before it was complete.
TEST(PsdWriter, StreamedMergedImageIsWhiteWhereNoBlockCame) {
    for (const int depth : {8, 32})
        for (const Limits& limits : kLimits) {
            SCOPED_TRACE(std::to_string(depth) + " bits, " + limits.name);
            Picture p(64, 32, depth, 4);
            p.makeOpaque(0, 0, 0, 0);
            const Arrival some{"two blocks", {}, [](uint32_t, uint32_t) {
                                   return std::vector<Tile>{{8, 8, 16, 16}, {40, 0, 8, 32}};
                               }};
            const std::string b = streamed(p, some, limits, true, "white.psd");
            const auto file = scratch("white_back.psd");
            std::ofstream(file, std::ios::binary) << b;
            auto back = Psd::Document::load(file.string(), Psd::LoadComposite);
            ASSERT_TRUE(back && back->compositePixels());
            const size_t bytes = static_cast<size_t>(depth / 8);
            int wrong = 0;
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    const bool reached = (x >= 8 && x < 24 && y >= 8 && y < 24) || (x >= 40 && x < 48);
                    // Read back: blue, green, red, alpha (8 bits); alpha, red, green, blue (32).
                    const unsigned char* m = back->compositePixels() + (size_t{y} * 64 + x) * 4 * bytes;
                    for (int c = 0; c < 3; ++c) {
                        const unsigned char* got =
                            m + static_cast<size_t>(depth == 8 ? 2 - c : 1 + c) * bytes;
                        if (depth == 8) {
                            const int want = reached ? *p.sample(size_t{y} * 64 + x, c) : 255;
                            wrong += *got != want;
                        } else {
                            float want = 1.0f, value = 0.0f;
                            if (reached) std::memcpy(&want, p.sample(size_t{y} * 64 + x, c), 4);
                            std::memcpy(&value, got, 4);
                            wrong += value != want;
                        }
                    }
                }
            EXPECT_EQ(wrong, 0);
        }
}

// Blocks for a group's index (no planes) or past the picture change nothing.
TEST(PsdWriter, BlocksWithoutAPlaneAreIgnored) {
    const Picture p(64, 32, 8, 3);
    std::string files[2];
    for (int i = 0; i < 2; ++i) {
        Psd::Document d(64, 32, 8, {{"g", 3, Psd::key("norm")}, {"noise", 0, Psd::key("norm")}}, false);
        d.setPictureLayer(1);
        const auto file = scratch("groups.psd");
        ASSERT_TRUE(d.beginSave(file.string(), Psd::Raw));
        if (i == 1) {
            p.put(d, 0, 0, 0, 32, 32);  // the group
            p.put(d, 2, 0, 0, 32, 32);  // no such layer
        }
        p.put(d, 1, 0, 0, 64, 32);
        if (i == 1) p.put(d, 1, 40, 0, 32, 32);  // past the right edge
        ASSERT_TRUE(d.close());
        files[i] = bytes_of(file);
    }
    EXPECT_EQ(first_difference(files[0], files[1]), -1);
}

// A compression the writer does not know is refused before anything is written: the older file
// stays. A folder that does not exist fails the save and creates nothing.
TEST(PsdWriter, FailuresLeaveNoHalfFile) {
    Psd::Document d(4, 2, 8, false);
    const auto file = scratch("five.psd");
    ASSERT_TRUE(small_disk::put(file.string(), "older"));
    vorn_test::MessageCapture log;
    EXPECT_FALSE(d.save(file.string(), 5));
    EXPECT_FALSE(d.beginSave(file.string(), -1));
    EXPECT_EQ(bytes_of(file), "older");
    EXPECT_EQ(log.count("Cannot write psd file \"" + file.string() + "\": compression 5 is none of 0 to 3\n"),
              1);
    EXPECT_EQ(log.count_containing("compression -1 is none of 0 to 3"), 1);
    for (const std::string& name : small_disk::entries(file.parent_path().string()))
        EXPECT_NE(name.rfind("five.psd.", 0), 0u) << name << " left beside the file";
    EXPECT_FALSE(d.save((scratch("") / "missing" / "x.psd").string(), Psd::Raw));
    EXPECT_FALSE(std::filesystem::exists(scratch("") / "missing"));
    std::filesystem::remove(file);
}

// A 256 x 256 8-bit document of noise, written whole or streamed block by block.
constexpr uint32_t kSide = 256;

bool save_whole(const std::string& file) {
    Psd::Document d(kSide, kSide, 8, false);
    auto* pixels = new unsigned char[kSide * kSide * 4];
    uint32_t v = 12345;
    for (uint32_t i = 0; i < kSide * kSide * 4; ++i)
        pixels[i] = static_cast<unsigned char>((v = v * 1664525u + 1013904223u) >> 24);
    if (!d.addLayer8Bit(pixels, kSide, kSide, 0, 0, "noise", 255, true)) return false;
    return d.save(file, Psd::Raw);
}

bool save_streamed(const std::string& file) {
    Psd::Document d(kSide, kSide, 8, {{"noise", 0, Psd::key("norm")}}, false);
    if (!d.beginSave(file, Psd::Raw)) return false;
    std::vector<unsigned char> block(32 * 32 * 4);
    uint32_t v = 777;
    for (uint32_t y = 0; y < kSide; y += 32)
        for (uint32_t x = 0; x < kSide; x += 32) {
            for (unsigned char& b : block)
                b = static_cast<unsigned char>((v = v * 1664525u + 1013904223u) >> 24);
            d.writeBlock8Bit(block.data(), 32, 32, static_cast<int>(x), static_cast<int>(y), 0);
        }
    return d.close();
}

const std::string kOld = std::string(3000, 'p') + "an older document that must survive\n";

void expect_failed_save(const std::string& folder, uint64_t free, const char* reason,
                        const std::function<void()>& fill, const std::function<void()>& unfill) {
    for (const auto& [name, save] :
         {std::pair{"whole.psd", &save_whole}, std::pair{"streamed.psd", &save_streamed}}) {
        SCOPED_TRACE(std::string(name) + " with " + std::to_string(free) + " bytes free");
        const std::string file = folder + "/" + name;
        ASSERT_TRUE(small_disk::put(file, kOld));
        const std::vector<std::string> before = small_disk::entries(folder);
        vorn_test::MessageCapture log;
        fill();
        const bool saved = save(file);
        unfill();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(small_disk::bytes_of(file) == kOld) << "the older file was harmed";
        EXPECT_EQ(small_disk::entries(folder), before);
        EXPECT_EQ(log.count_containing("'" + file + "'"), 1);
        EXPECT_EQ(log.count_containing(reason), 1);
        ::unlink(file.c_str());
    }
}

const uint64_t kFree[] = {0, 4096, 100 * 1024};

TEST(PsdWriter, AFullTmpfsFailsTheSaveAndKeepsTheOlderFile) {
    small_disk::tmpfs disk;
    SOLMERE_NEED_SMALL_TMPFS(disk);
    for (const uint64_t free : kFree)
        expect_failed_save(
            disk.path(), free, "No space left on device", [&] { ASSERT_TRUE(disk.leave_free(free)); },
            [&] { disk.empty_filler(); });
}

TEST(PsdWriter, AFileSizeLimitFailsTheSaveAndKeepsTheOlderFile) {
    small_disk::folder dir;
    for (const uint64_t free : kFree) {
        std::unique_ptr<small_disk::file_size_limit> limit;
        expect_failed_save(
            dir.path(), free, "File too large",
            [&] { limit = std::make_unique<small_disk::file_size_limit>(free); }, [&] { limit.reset(); });
    }
}

// The temporaries are those of every file the core writes: a killed writer's is removed by the
// next good save of its document; files take the mode the umask gives.
TEST(PsdWriter, AGoodSaveRemovesStaleTemporariesAndTakesTheUmasksMode) {
    small_disk::folder dir;
    const std::string file = dir.file("doc.psd");
    ASSERT_TRUE(small_disk::put(dir.file("doc.psd.partial-Killed"), "left by a killed writer"));
    const mode_t old_mask = ::umask(027);
    EXPECT_TRUE(save_whole(file));
    ::umask(old_mask);
    EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"doc.psd"});
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const std::unique_ptr<Psd::Document> back = Psd::Document::load(file, Psd::LoadAll);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layers().size(), 1u);
}

}  // namespace
