/*
 * Exercises Document::load on files written by ImageMagick, on copies with damaged bytes, and on
 * files this library saved, and in the last test lets ImageMagick read the library's files. Load
 * fails in two ways that callers must tell apart: it returns null when the file is missing or is
 * not a PSD, and throws a PSDException with a reason when a PSD cannot be read. The damaging tests
 * find their bytes by walking the length-prefixed sections that follow the 26-byte header.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "psd.h"
#include "psd_test_support.h"

using psd_test::convert;
using psd_test::scratch;

namespace {

// EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in void
// functions. A failed convert is therefore recorded, and the test runs on with a path that may
// hold no file.
std::string make(const std::string& name, const std::string& options) {
    const std::string path = scratch(name).string();
    EXPECT_EQ(convert("-size 4x2 'xc:rgb(10,20,30)' " + options + " '" + path + "'"), 0) << options;
    return path;
}

TEST(PsdReader, ImageMagickFiles) {
    // The extension alone makes ImageMagick write the third file as PSB.
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"raw.psd", "-depth 8"}, {"rle.psd", "-depth 8 -compress RLE"}, {"large.psb", "-depth 8"}}) {
        const std::string path = make(name, options);
        auto composite = Psd::Document::load(path, Psd::LoadComposite);
        ASSERT_NE(composite, nullptr) << name;
        ASSERT_NE(composite->compositePixels(), nullptr);
        const unsigned char* p = composite->compositePixels();
        // Pixels come back as blue, green, red, alpha, so rgb(10,20,30) starts with 30. The source
        // has no alpha, and 255 is filled in.
        EXPECT_EQ(p[0], 30) << name;
        EXPECT_EQ(p[1], 20);
        EXPECT_EQ(p[2], 10);
        EXPECT_EQ(p[3], 255);
        EXPECT_EQ(composite->psb(), name.ends_with(".psb"));
        // LoadComposite still lists the layers, but without their pixels.
        for (const auto& layer : composite->layers()) EXPECT_EQ(layer->pixels(), nullptr);

        auto all = Psd::Document::load(path, Psd::LoadAll);
        ASSERT_NE(all, nullptr);
        ASSERT_EQ(all->layers().size(), 1u) << name;
        const auto* pixels = static_cast<const unsigned char*>(all->layers()[0]->pixels());
        ASSERT_NE(pixels, nullptr);
        // Index 7 is the last pixel of the 4 x 2 picture, so a plane that was cut short would show
        // here.
        EXPECT_EQ(pixels[7 * 4], 30);
        EXPECT_EQ(pixels[7 * 4 + 2], 10);
        EXPECT_EQ(pixels[7 * 4 + 3], 255) << "no alpha channel: opaque";
    }
}

TEST(PsdReader, RefusedFiles) {
    // Each refusal has its own message and code: an unsupported depth gives 1, an unsupported
    // colour mode 0.
    const struct {
        const char* name;
        const char* options;
        const char* message;
        int code;
    } cases[] = {
        {"sixteen.psd", "-depth 16", "Bits per channel must be 8 or 32.", 1},
        {"cmyk.psd", "-depth 8 -colorspace CMYK", "Only support for loading RGB", 0},
    };
    for (const auto& c : cases) {
        const std::string path = make(c.name, c.options);
        try {
            Psd::Document::load(path, Psd::LoadComposite);
            ADD_FAILURE() << c.name;
        } catch (const Psd::PSDException& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.code(), c.code);
        }
    }
    const auto text = scratch("text.psd");
    // The temporary stream closes at the end of the statement, so the text is on disk before load
    // opens the file.
    std::ofstream(text) << "not a picture";
    EXPECT_EQ(Psd::Document::load(text.string(), Psd::LoadAll), nullptr);
    EXPECT_EQ(Psd::Document::load(scratch("none.psd").string(), Psd::LoadAll), nullptr);
}

TEST(PsdReader, DamagedSizesFailBeforeAllocating) {
    const std::string path = make("damaged.psd", "-depth 8");
    std::string bytes = psd_test::bytes_of(path);
    const auto write = [&](const std::string& b) {
        const auto out = scratch("damaged_copy.psd");
        std::ofstream(out, std::ios::binary) << b;
        return out.string();
    };
    std::string huge = bytes;
    // The height is the big-endian 32-bit number at offset 14, so setting its top byte turns 2
    // into 0x7f000002.
    huge[14] = '\x7f';  // height 2 billion
    EXPECT_THROW(Psd::Document::load(write(huge), Psd::LoadComposite), Psd::PSDException);
    std::string resources = bytes;
    // An RGB file has no colour mode data: its length field at 26 holds 0, and the length of the
    // image resources follows at 30.
    resources[30] = '\x7f';  // image resources claim 2 GB
    EXPECT_THROW(Psd::Document::load(write(resources), Psd::LoadComposite), Psd::PSDException);
}

// A merged image that the file does not hold whole, or that the reader cannot decode, fails the
// load with the reason, which the image loader reports with the file's name.
TEST(PsdReader, DamagedMergedImagesFailWithTheirReason) {
    const std::string path = make("merged.psd", "-depth 8 -compress RLE");
    const std::string bytes = psd_test::bytes_of(path);
    // Each of the three sections is a 4-byte length and that many bytes, so every step lands on
    // the next length field and the last on the merged image's compression code. This holds for
    // PSD only; a PSB file has an 8-byte length for the layer section.
    size_t merged = 26;
    merged += 4 + psd_test::be32(bytes, merged);  // colour mode data
    merged += 4 + psd_test::be32(bytes, merged);  // image resources
    merged += 4 + psd_test::be32(bytes, merged);  // layer and mask information
    ASSERT_LT(merged + 2, bytes.size());
    std::string unknown = bytes, five = bytes;
    // The compression code is a big-endian 16-bit number, so its low byte is the second one. The
    // channel count at 12 is patched the same way at 13.
    unknown[merged + 1] = 7;
    five[13] = 5;  // channels
    // The cuts fall at three places: in the pixel data at the end, inside the table of row counts
    // (6 bytes in, where 3 channels of 2 rows need 12), and just before the compression code. The
    // last has a message of its own, since no merged image has begun.
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {bytes.substr(0, bytes.size() - 10), "The merged image runs past the end of the file"},
        {bytes.substr(0, merged + 2 + 6), "The merged image runs past the end of the file"},
        {bytes.substr(0, merged), "The file ends before its merged image"},
        {unknown, "The merged image's compression is none of 0 to 3"},
        {five, "Only merged images of 3 or 4 channels are read"},
    };
    const auto file = scratch("merged_copy.psd");
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            Psd::Document::load(file.string(), Psd::LoadComposite);
            ADD_FAILURE() << c.reason;
        } catch (const Psd::PSDException& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
    }
}

// A layer or a merged image that claims more pixels than the file's bytes can decode to is
// refused before anything is allocated for it (a 580-byte file once claimed 5.6 GB).
TEST(PsdReader, ClaimsBeyondWhatTheFileCanHoldAreRefused) {
    const auto file = scratch("claims.psd");
    {
        Psd::Document d(4, 2, 8, false);
        // The trailing () zeroes the pixels, so the file's bytes are the same on every run.
        ASSERT_TRUE(d.addLayer8Bit(new unsigned char[4 * 2 * 4](), 4, 2, 0, 0, "l", 255, true));
        ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    }
    const std::string bytes = psd_test::bytes_of(file);
    const auto put32 = [](std::string& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    const auto write = [&](const std::string& b) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << b;
        return file.string();
    };
    const size_t resources = 26 + 4 + psd_test::be32(bytes, 26);
    // Past the image resources come the section length (4), the layer info length (4) and the
    // layer count (2), then the first layer record. It opens with top, left, bottom and right, 4
    // bytes each, which puts bottom at 8 and right at 12.
    const size_t record = resources + 4 + psd_test::be32(bytes, resources) + 4 + 4 + 2;
    std::string layer = bytes;
    put32(layer, record + 8, 300000);   // bottom
    put32(layer, record + 12, 300000);  // right
    try {
        Psd::Document::load(write(layer), Psd::LoadAll);
        ADD_FAILURE() << "a 300000 x 300000 layer of 8 bytes was read";
    } catch (const Psd::PSDException& e) {
        EXPECT_STREQ(e.what(), "A layer claims more pixels than the file can hold");
    }
    // The same file loads when only the merged image is wanted: the layer's claim matters only
    // when its channels are to be decoded.
    EXPECT_NE(Psd::Document::load(write(layer), Psd::LoadComposite), nullptr) << "layer pixels are not read";

    // 100 rows of 3 channels with 2-byte counts need 600 bytes. With the table in place, it is the
    // pixel claim that gets refused. PackBits yields at most 128 bytes from 2, so 300000 x 100 x 3
    // = 90,000,000 samples need at least 1,406,250 bytes.
    std::string merged = bytes + std::string(600, '\0');  // room for the row counts claimed
    put32(merged, 14, 100);                               // height
    put32(merged, 18, 300000);                            // width
    try {
        Psd::Document::load(write(merged), Psd::LoadComposite);
        ADD_FAILURE() << "a 300000 x 100 merged image of a few hundred bytes was read";
    } catch (const Psd::PSDException& e) {
        EXPECT_STREQ(e.what(), "The merged image claims more pixels than the file can hold");
    }
}

// Two 8-bit layers, saved and read back.
TEST(PsdReader, RoundTrips) {
    for (int depth : {8, 32}) {
        for (bool psb : {false, true}) {
            Psd::Document d(6, 4, depth, psb);
            const int bytes = depth / 8;
            auto* a = new unsigned char[6 * 4 * 4 * bytes];
            auto* b = new unsigned char[2 * 3 * 4 * bytes];
            // The product wraps at 256, so neighbouring bytes differ and swapped channels or
            // shifted rows would show.
            for (int i = 0; i < 6 * 4 * 4 * bytes; ++i) a[i] = static_cast<unsigned char>(i * 7);
            for (int i = 0; i < 2 * 3 * 4 * bytes; ++i) b[i] = static_cast<unsigned char>(255 - i);
            if (depth == 32) {
                // Plain float values, so that every byte pattern stays a number.
                auto* fa = reinterpret_cast<float*>(a);
                auto* fb = reinterpret_cast<float*>(b);
                for (int i = 0; i < 6 * 4 * 4; ++i) fa[i] = 0.125f * static_cast<float>(i);
                // Negative values, and values above 1 in the other layer, must survive unclamped.
                // The first one is -0.0, which only a comparison of bytes tells from 0.
                for (int i = 0; i < 2 * 3 * 4; ++i) fb[i] = -0.5f * static_cast<float>(i);
                ASSERT_TRUE(d.addLayer32Bit(a, 6, 4, 0, 0, "base", 255, true));
                // Width 2 and height 3 at left 3, top 1 give right 5 and bottom 4, the figures
                // checked below. The name has a non-ASCII letter, so it must pass through the
                // Unicode name unharmed.
                ASSERT_TRUE(d.addLayer32Bit(b, 2, 3, 3, 1, "top ü", 128, true));
            } else {
                ASSERT_TRUE(d.addLayer8Bit(a, 6, 4, 0, 0, "base", 255, true));
                ASSERT_TRUE(d.addLayer8Bit(b, 2, 3, 3, 1, "top ü", 128, true));
            }
            const auto file = scratch(psb ? "trip.psb" : "trip.psd");
            ASSERT_TRUE(d.save(file.string(), Psd::Rle));
            auto back = Psd::Document::load(file.string(), Psd::LoadAll);
            ASSERT_NE(back, nullptr) << depth << " " << psb;
            ASSERT_EQ(back->layers().size(), 2u) << depth << " " << psb;
            // Layers keep the order in which they were added, so index 1 is the second.
            const auto& top = *back->layers()[1];
            EXPECT_EQ(top.name, "top ü");
            EXPECT_EQ(top.left, 3);
            EXPECT_EQ(top.top, 1);
            EXPECT_EQ(top.right, 5);
            EXPECT_EQ(top.bottom, 4);
            EXPECT_EQ(top.opacity, 128);
            ASSERT_NE(top.pixels(), nullptr);
            // The buffers passed in are compared directly, so load must return the memory order
            // that the add calls take: blue, green, red, alpha at 8 bits and alpha, red, green,
            // blue at 32.
            EXPECT_EQ(std::memcmp(top.pixels(), b, 2 * 3 * 4 * bytes), 0) << depth << " " << psb;
            EXPECT_EQ(std::memcmp(back->layers()[0]->pixels(), a, 6 * 4 * 4 * bytes), 0);
        }
    }
}

TEST(PsdReader, LoadModes) {
    Psd::Document d(2, 2, 8, false);
    for (const char* name : {"one", "two"}) {
        auto* p = new unsigned char[16];
        // Fills the layer with the first letter of its name.
        std::memset(p, name[0], 16);
        d.addLayer8Bit(p, 2, 2, 0, 0, name, 255, true);
    }
    const auto file = scratch("modes.psd");
    ASSERT_TRUE(d.save(file.string(), Psd::Raw));
    // The last argument is the index of the layer to read. The other layer stays in the list
    // without pixels, so indices do not shift, and the merged image is not loaded.
    auto single = Psd::Document::load(file.string(), Psd::LoadSingleLayer, 1);
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->layers().size(), 2u);
    EXPECT_EQ(single->layers()[0]->pixels(), nullptr);
    EXPECT_NE(single->layers()[1]->pixels(), nullptr);
    EXPECT_EQ(single->compositePixels(), nullptr);
    auto records = Psd::Document::load(file.string(), Psd::LoadLayerRecords);
    ASSERT_NE(records, nullptr);
    for (const auto& layer : records->layers()) EXPECT_EQ(layer->pixels(), nullptr);
    EXPECT_EQ(records->compositePixels(), nullptr);
}

// At every depth, in PSD and PSB files: ImageMagick finds the layer block of 16 and 32-bit files
// only under the signature "8BIM" (in PSB files with its 8-byte length).
TEST(PsdReader, ImageMagickReadsTheLayers) {
    for (int depth : {8, 16, 32})
        for (bool psb : {false, true}) {
            Psd::Document d(4, 2, depth, psb);
            const float rgb[3] = {50, 100, 200};
            if (depth == 8) {
                auto* p = new unsigned char[32];
                for (int i = 0; i < 8; ++i) {
                    const unsigned char bgra[4] = {200, 100, 50, 255};
                    std::memcpy(p + 4 * i, bgra, 4);
                }
                d.addLayer8Bit(p, 4, 2, 0, 0, "rgb", 255, true);
            } else if (depth == 16) {
                auto* p = new uint16_t[32];
                for (int i = 0; i < 8; ++i) {
                    // 257 stretches 8 bits to 16 exactly: 255 x 257 = 65535. ImageMagick's
                    // reduction to 8 bits then returns 50, 100 and 200.
                    const uint16_t bgra[4] = {200 * 257, 100 * 257, 50 * 257, 65535};
                    std::memcpy(p + 4 * i, bgra, sizeof bgra);
                }
                d.addLayer16Bit(p, 4, 2, 0, 0, "rgb", 255, true);
            } else {
                auto* p = new float[32];
                for (int i = 0; i < 8; ++i) {
                    const float argb[4] = {1.0f, rgb[0] / 255, rgb[1] / 255, rgb[2] / 255};
                    std::memcpy(p + 4 * i, argb, sizeof argb);
                }
                d.addLayer32Bit(p, 4, 2, 0, 0, "rgb", 255, true);
            }
            const auto file = scratch(psb ? "for_imagemagick.psb" : "for_imagemagick.psd");
            ASSERT_TRUE(d.save(file.string(), Psd::Raw));
            // ImageMagick numbers the merged image 0 and the first layer 1. Without a picture
            // layer the merged image is plain white, so finding this colour proves that the layer
            // itself was read.
            const std::string pixel = psd_test::pixel_text(file.string() + "[1]", 1, 1);
            // The closing bracket is left out because an alpha value may follow the three colours.
            EXPECT_NE(pixel.find("(50,100,200"), std::string::npos) << depth << " " << psb << ": " << pixel;
            // The library reads its own files back with their layers.
            if (depth == 16) continue;  // the reader takes 8 and 32-bit files only
            auto back = Psd::Document::load(file.string(), Psd::LoadAll);
            ASSERT_NE(back, nullptr) << depth << " " << psb;
            EXPECT_EQ(back->layers().size(), 1u) << depth << " " << psb;
            if (depth != 32 || !psb) continue;
            // Older files have the block under "8B64": they keep their layers.
            std::string bytes = psd_test::bytes_of(file);
            const size_t at = bytes.find("8BIMLr32");
            ASSERT_NE(at, std::string::npos);
            // The new signature is also 4 bytes long, so no length or offset in the file changes.
            bytes.replace(at, 4, "8B64");
            const auto older = scratch("older.psb");
            std::ofstream(older, std::ios::binary) << bytes;
            auto old_back = Psd::Document::load(older.string(), Psd::LoadAll);
            ASSERT_NE(old_back, nullptr);
            EXPECT_EQ(old_back->layers().size(), 1u);
        }
}

}  // namespace
