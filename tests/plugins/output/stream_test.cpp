// The picture stream ("vrn1", RGBE) and the float stream ("vrnR"): exact bytes, refused
// outputs and the flush and close behaviour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "output_session.h"
#include "rgbe.h"

namespace {

using namespace output_test;
using Bytes = std::vector<unsigned char>;

// Writes one image of the blocks through the named driver; the file's bytes.
Bytes write_stream(CoreSession& s, const char* driver_name, const std::string& file, int width, int height,
                   int first, int count, std::vector<Block*> blocks) {
    // Each call makes its own driver, so streams written one after the other share no driver
    // state.
    Driver d(s.scene(), driver_name);
    EXPECT_TRUE(d);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a driver that was not made
    // is reported above and ends in an empty result here.
    if (!d) return {};
    EXPECT_TRUE(d->init(s.scene(), width, height, 1.0f, file.c_str(), first, count));
    for (Block* b : blocks) d->output_block(b->get());
    // The file is read only after exit, because until then the stream may still be buffered and
    // lacks its final name.
    d->exit(s.scene());
    return file_bytes(file);
}

TEST(PictureStream, OnePixelImageExactBytes) {
    CoreSession s;
    TempFolder dir;
    // The scene's pixel size has to match the stride of the block handed over.
    s.scene()->options.floats_per_pixel = 3;
    Block b(0, 0, 1, 1, 3);
    b.pixel(0)[0] = 1.0f, b.pixel(0)[1] = 0.5f, b.pixel(0)[2] = 0.25f;
    const Bytes got = write_stream(s, "pic", dir.file("one.pic"), 1, 1, 0, 3, {&b});
    // Eight bytes of header (magic, width, height), eight of block head (x, y, width, height),
    // then the pixel. The largest component 1.0 is 0.5 * 2^1, so it becomes 0.5 * 256 = 0x80 and
    // the exponent byte is 1 + 128 = 0x81. The other two share that scale: 64 and 32.
    const Bytes want = {'v', 'r', 'n', '1', 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0x80, 0x40, 0x20, 0x81};
    EXPECT_EQ(got, want);
}

TEST(PictureStream, PixelEncoding) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The components share the exponent of the largest one. For (-1, 2, 0) that is 2 = 0.5 * 2^2:
    // the scale is 64, 2 becomes 128, the exponent byte is 130 and the negative component is cut
    // to 0. At the top exponent byte 255 one step is 2^119, so 2^126 still gives 128 while 1.0
    // vanishes.
    const struct {
        float r, g, b;
        unsigned char want[4];
    } cases[] = {
        {1.0f, 0.5f, 0.25f, {128, 64, 32, 129}},
        {0.0f, 0.0f, 0.0f, {0, 0, 0, 0}},
        {-1.0f, 2.0f, 0.0f, {0, 128, 0, 130}},
        {1e-33f, 1e-33f, 1e-33f, {0, 0, 0, 0}},
        // A NaN counts as 0; 2^127 and more cannot be encoded: the largest value instead.
        {nan, 1.0f, nan, {0, 128, 0, 129}},
        {inf, 0.0f, 1.0f, {255, 0, 0, 255}},
        {0x1p127f, 0x1p126f, 0.0f, {255, 128, 0, 255}},
    };
    for (const auto& c : cases) {
        unsigned char got[4];
        vorn::out::encodeRgbe(c.r, c.g, c.b, got);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], c.want[k]) << c.r << " " << c.g << " " << c.b << " byte " << k;
    }
    // Within one step of the largest component.
    for (float v : {0.001f, 0.37f, 3.0f, 1234.5f}) {
        // The largest component takes at least 128 steps, so one step is at most v / 128. The
        // smaller components share its exponent and therefore have the same absolute error, not
        // one relative to their own size.
        unsigned char e[4];
        vorn::out::encodeRgbe(v, v / 3, v / 7, e);
        float d[3];
        vorn::out::decodeRgbe(e, d);
        EXPECT_NEAR(d[0], v, v / 128);
        EXPECT_NEAR(d[2], v / 7, v / 128);
    }
}

// The encoding as the picture format defines it, with the library's frexp.
void reference_rgbe(float r, float g, float b, unsigned char out[4]) {
    const float v = std::max({r, g, b});
    // Catches a pixel whose components are all negative as well, since then the maximum is below
    // the limit too.
    if (v < 1e-32f) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    int e = 0;
    const float m = std::frexp(v, &e);
    // frexp gives m from 0.5 up to but not including 1, so the largest component lands in 128 to
    // 255. For v = 3, m is 0.75 and e is 2: f is 64 and the byte 192.
    const float f = m * (256.0f / v);
    const float c[3] = {r, g, b};
    // Tested for each component, because converting a negative float to unsigned char is
    // undefined.
    for (int k = 0; k < 3; ++k) out[k] = c[k] >= 1e-32f ? static_cast<unsigned char>(c[k] * f) : 0;
    // The sum fits the byte only for v below 2^127, so callers must stay under that.
    out[3] = static_cast<unsigned char>(e + 128);
}

TEST(PictureStream, EncodingAgreesWithTheDefinitionOverTheWholeRange) {
    std::mt19937 rng(71);
    // 2^-110 lies below the cutoff of 1e-32, so tiny values are covered too. The upper end keeps
    // clear of 2^127, where the encoder saturates and the reference does not. Somewhat under a
    // quarter of the signs come out negative.
    std::uniform_real_distribution<float> exponent(-110.0f, 126.0f), sign(-0.3f, 1.0f);
    for (int i = 0; i < 200000; ++i) {
        float c[3];
        // Only the sign of the second draw is used. Drawing the exponent evenly spreads the values
        // over all magnitudes, which drawing the values themselves would not.
        for (float& v : c) v = std::copysign(std::exp2(exponent(rng)), sign(rng));
        unsigned char got[4], want[4];
        vorn::out::encodeRgbe(c[0], c[1], c[2], got);
        reference_rgbe(c[0], c[1], c[2], want);
        ASSERT_EQ(std::memcmp(got, want, 4), 0) << c[0] << " " << c[1] << " " << c[2];
    }
}

TEST(PictureStream, SizesAreWrittenHighByteFirst) {
    CoreSession s;
    TempFolder dir;
    s.scene()->options.floats_per_pixel = 3;
    // Without blocks the file is the header alone: 300 is 0x012C, so 0x01 comes before 0x2C.
    const Bytes got = write_stream(s, "pic", dir.file("wide.pic"), 300, 2, 0, 3, {});
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[4], 0x01);
    EXPECT_EQ(got[5], 0x2C);
    EXPECT_EQ(got[7], 0x02);
}

TEST(PictureStream, RefusedOutputs) {
    CoreSession s;
    TempFolder dir;
    Driver d(s.scene(), "pic");
    MessageCapture log;
    EXPECT_FALSE(d->init(s.scene(), 4, 4, 1.0f, dir.file("rgba.pic").c_str(), 0, 4));
    EXPECT_EQ(log.count("Cannot output 4 elements to the pic format (only 3)\n", VORN_MSG_WARNING), 1);
    // Width and height take two bytes each in the header, which is where the limit of 65535 comes
    // from.
    EXPECT_FALSE(d->init(s.scene(), 70000, 4, 1.0f, dir.file("huge.pic").c_str(), 0, 3));
    EXPECT_EQ(log.count("Cannot output 70000 x 4 pixels to the pic format (at most 65535 each)\n",
                        VORN_MSG_WARNING),
              1);
    // The folder does not exist, and the driver does not create it.
    const std::string nowhere = dir.file("missing/x.pic");
    EXPECT_FALSE(d->init(s.scene(), 4, 4, 1.0f, nowhere.c_str(), 0, 3));
    EXPECT_EQ(log.count("Cannot open file \"" + nowhere + "\"\n", VORN_MSG_WARNING), 1);
    // The element count and the size are checked before anything is opened, so a refused output
    // leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("rgba.pic")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("huge.pic")));
}

// Two blocks of seven-element pixels read from element 4 on.
struct TwoBlocks {
    // Side by side the two blocks cover a 5 x 2 image: columns 0 to 2 and columns 3 to 4.
    Block a{0, 0, 3, 2, 7}, b{3, 0, 2, 2, 7};
    TwoBlocks() {
        for (Block* blk : {&a, &b})
            for (int i = 0; i < blk->width() * blk->get()->height; ++i)
                for (int k = 0; k < 7; ++k) blk->pixel(i)[k] = 0.1f * (i + 1) + k;
    }
};

TEST(PictureStream, FpicWritesTheSameBytes) {
    CoreSession s;
    TempFolder dir;
    TwoBlocks t;
    const Bytes pic = write_stream(s, "pic", dir.file("a.pic"), 5, 2, 4, 3, {&t.a, &t.b});
    const Bytes fpic = write_stream(s, "fpic", dir.file("a.fpic"), 5, 2, 4, 3, {&t.a, &t.b});
    // The 8-byte header, then for each block 8 bytes of head and 4 bytes a pixel: 8 + 32 + 24 =
    // 64.
    EXPECT_EQ(pic.size(), 8u + (8 + 4 * 6) + (8 + 4 * 4));
    EXPECT_EQ(pic, fpic);
}

// The stream is written into a temporary beside its file, which takes the file's name at the
// end of the output. "flush" given in the output's parameters: a reader of the temporary sees
// each block's rows at once; not given, the stream keeps them buffered.
TEST(PictureStream, FlushGivenAsOneFlushesEveryRow) {
    TempFolder dir;
    for (bool flush : {true, false}) {
        SCOPED_TRACE(flush);
        CoreSession s;
        const std::string name = flush ? "flushed.pic" : "buffered.pic";
        const std::string file = dir.file(name.c_str());
        s.api().image_begin();
        const int32_t w = 4, h = 3, one = 1;
        s.api().parameter("width", VORN_TYPE_INT, &w);
        s.api().parameter("height", VORN_TYPE_INT, &h);
        s.api().output_begin(file.c_str(), "pic", "rgb");
        // Given between output_begin and output_end, so it belongs to this output and not to the
        // image.
        if (flush) s.api().parameter("flush", VORN_TYPE_BOOL, &one);
        s.api().output_end();
        s.api().image_end();
        s.api().end_scene();
        ASSERT_TRUE(vorn_output_init(s.scene(), true));
        Block b(0, 0, 4, 3, s.scene()->options.floats_per_pixel);
        vorn_output_block(s.scene(), b.get());
        std::string temporary;
        // The end of the temporary's name is not known here, so the folder is searched for a name
        // that starts with the file's name and ".partial-".
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            if (e.path().filename().string().rfind(name + ".partial-", 0) == 0) temporary = e.path().string();
        ASSERT_FALSE(temporary.empty()) << "the stream's temporary beside its file";
        // Header, block head and three rows of four 4-byte pixels make 64 bytes. Unflushed, they
        // all fit in the stream's buffer, so not even the header is in the file yet.
        EXPECT_EQ(file_bytes(temporary).size(), flush ? 8u + 8 + 3 * 16 : 0u);
        EXPECT_FALSE(std::filesystem::exists(file)) << "the file gets its name when complete";
        vorn_output_exit(s.scene(), true);
        EXPECT_EQ(file_bytes(file).size(), 8u + 8 + 3 * 16);
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
}

TEST(FloatStream, HeaderOfAOnePixelImage) {
    CoreSession s;
    TempFolder dir;
    s.scene()->options.floats_per_pixel = 3;
    Block b(0, 0, 1, 1, 3);
    b.pixel(0)[0] = 1.0f;
    const Bytes got = write_stream(s, "float", dir.file("one.bin"), 1, 1, 0, 3, {&b});
    const Bytes head = {'v', 'r', 'n', 'R', 1, 0, 0, 0, 0, 0, 3, 0, 1, 0, 1};
    // 15 bytes of header, 8 of block head and three 4-byte floats. The header ends with width and
    // height, high byte first, while the floats are little-endian.
    ASSERT_EQ(got.size(), 15u + 8 + 12);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 15), head);
    const Bytes block_head = {0, 0, 0, 0, 0, 1, 0, 1};
    EXPECT_EQ(Bytes(got.begin() + 15, got.begin() + 23), block_head);
    const Bytes one = {0x00, 0x00, 0x80, 0x3F};  // 1.0f, little-endian
    EXPECT_EQ(Bytes(got.begin() + 23, got.begin() + 27), one);
}

TEST(FloatStream, OneElementOfFourIsWrittenBitForBit) {
    CoreSession s;
    TempFolder dir;
    s.scene()->options.floats_per_pixel = 4;
    Block b(2, 1, 3, 2, 4);
    std::vector<uint32_t> want;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 4; ++k) b.pixel(i)[k] = 100.0f * i + k;
        // NaN payloads, infinities and negative zero go out as they are.
        const uint32_t bits[] = {0x7fc12345u, 0x7f800000u, 0x80000000u,
                                 0x3e800000u, 0xff800001u, 0x00000001u};
        // The bits are copied as bytes, since passing a signalling NaN such as 0xff800001 through
        // float arithmetic could change it.
        std::memcpy(&b.pixel(i)[3], &bits[i], 4);
        want.push_back(bits[i]);
    }
    // Only element 3 is sent. The block covers 6 of the 64 pixels, and the stream holds just
    // those.
    const Bytes got = write_stream(s, "float", dir.file("depth.bin"), 8, 8, 3, 1, {&b});
    ASSERT_EQ(got.size(), 15u + 8 + 6 * 4);
    EXPECT_EQ(got[10], 1);  // elements per pixel of the stream
    for (int i = 0; i < 6; ++i) {
        uint32_t v = 0;
        // The values start at byte 23, after 15 bytes of header and 8 of block head, and are put
        // together from the low byte up.
        for (int k = 0; k < 4; ++k) v |= uint32_t{got[23 + 4 * i + k]} << (8 * k);
        EXPECT_EQ(v, want[i]) << i;
    }
}

TEST(FloatStream, RawAndRgbWriteTheSameBytesAsFloat) {
    CoreSession s;
    TempFolder dir;
    TwoBlocks t;
    const Bytes f = write_stream(s, "float", dir.file("a.float"), 5, 2, 0, 4, {&t.a, &t.b});
    // Four floats a pixel make 16 bytes: 15 + 104 + 72 = 191 in all.
    EXPECT_EQ(f.size(), 15u + (8 + 16 * 6) + (8 + 16 * 4));
    EXPECT_EQ(write_stream(s, "raw", dir.file("a.raw"), 5, 2, 0, 4, {&t.a, &t.b}), f);
    EXPECT_EQ(write_stream(s, "rgb", dir.file("a.rgb"), 5, 2, 0, 4, {&t.a, &t.b}), f);
    // The whole pixel goes out as the block holds it.
    const Bytes all = write_stream(s, "float", dir.file("all.float"), 5, 2, 0, 7, {&t.a});
    ASSERT_EQ(all.size(), 15u + 8 + 28 * 6);
    // Seven floats are 28 bytes, so the six pixels can be compared as one piece of memory.
    EXPECT_EQ(std::memcmp(all.data() + 23, t.a.pixel(0), 28 * 6), 0);
}

TEST(FloatStream, ASecondExitClosesNothing) {
    CoreSession s;
    TempFolder dir;
    MessageCapture log;
    Driver d(s.scene(), "float");
    ASSERT_TRUE(d->init(s.scene(), 2, 2, 1.0f, dir.file("twice.bin").c_str(), 0, 3));
    d->exit(s.scene());
    // The first exit has already closed the stream, so this one must neither report a failed close
    // nor change the file.
    d->exit(s.scene());
    EXPECT_EQ(file_bytes(dir.file("twice.bin")).size(), 15u);
    EXPECT_EQ(log.count_containing("close"), 0);
    // One more than a two-byte size can hold, tried on the driver that has just been closed.
    EXPECT_FALSE(d->init(s.scene(), 2, 65536, 1.0f, dir.file("tall.bin").c_str(), 0, 3));
    EXPECT_EQ(log.count("Cannot output 2 x 65536 pixels to the float format (at most 65535 each)\n"), 1);
}

}  // namespace
