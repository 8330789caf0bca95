// "texture", "vorn_output_raw", "gamma" and "none".

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "output_session.h"
#include "vorn/image.h"

namespace {

using namespace output_test;

// Pixel i of a block holds 10 i + k in element k.
void fill(Block& b) {
    // The value depends on the pixel's index inside the block, not on its place in the image, so a
    // pixel copied to the wrong place shows up as a wrong number.
    for (int i = 0; i < b.width() * b.get()->height; ++i)
        for (int k = 0; k < b.stride; ++k) b.pixel(i)[k] = 10.0f * i + k;
}

// Runs once for a temporary texture and once for a lasting one. Both take blocks in the same way
// and differ only in what exit leaves in the database.
TEST(TextureDriver, FourElementsMakeAnRgbaImageOfTheDatabase) {
    vorn_memory_debug(true);
    {
        CoreSession s;
        for (bool temporary : {true, false}) {
            SCOPED_TRACE(temporary);
            Driver d(s.scene(), "texture");
            // Taken after the driver is made, so the comparison below covers what init to exit
            // allocates and not the driver itself.
            const long start = vorn_memory_live_blocks();
            d.set("temporary", int32_t{temporary});
            ASSERT_TRUE(d->init(s.scene(), 6, 4, 1.0f, "sky.hdr", 0, 4));
            // The image is found by the output's name alone. This load takes a use of its own,
            // which has to be given back below.
            vornImage* image = vorn_image_load(s.scene(), "sky.hdr", true, nullptr);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->channels, 4);
            EXPECT_EQ(image->width, 6);
            EXPECT_EQ(vorn_image_query(image, VORN_IMAGE_QUERY_KIND), VORN_IMAGE_FLOAT);
            // The block starts at column 2, row 1 and is 3 wide, so its pixel 4 is column 2 + 1,
            // row 1 + 1. With 6 pixels a row and 4 channels that is float (2 * 6 + 3) * 4 = 60.
            Block b(2, 1, 3, 2, 7);
            fill(b);
            d->output_block(b.get());
            const float* p = static_cast<const float*>(image->data);
            // Block pixel 4 (column 1 of row 1) lands at image pixel (3, 2).
            EXPECT_EQ(p[(2 * 6 + 3) * 4 + 0], 40.0f);
            EXPECT_EQ(p[(2 * 6 + 3) * 4 + 3], 43.0f);
            // Pixel (0, 0) lies outside the block, so it must still hold the zero the image starts
            // with.
            EXPECT_EQ(p[0], 0.0f);
            // Given back before exit, so that the checks below see only what the driver itself
            // keeps or releases.
            vorn_image_free(s.scene(), image, false);  // the load's use
            d->exit(s.scene());
            if (temporary) {
                // The failed load comes before the count, so it must not leave a block behind
                // either.
                EXPECT_EQ(vorn_image_load(s.scene(), "sky.hdr", true, nullptr), nullptr);
                EXPECT_EQ(vorn_memory_live_blocks(), start);
            } else {
                // The same pointer is expected: the image itself stays in the database, not a copy
                // of it.
                EXPECT_EQ(vorn_image_db_find(s.scene(), "sky.hdr"), image);
            }
        }
    }
    // Switched off only after the scope above has closed, so the session is also torn down with
    // the debugging on.
    vorn_memory_debug(false);
}

// A second texture of the same name replaces the first; the first driver then writes nowhere
// and releases nothing.
TEST(TextureDriver, ASecondOutputOfTheNameTakesItOver) {
    CoreSession s;
    Driver first(s.scene(), "texture"), second(s.scene(), "texture");
    // Only the first output is temporary, so its exit is the one that could wrongly remove the
    // image now registered under the name.
    first.set("temporary", int32_t{1});
    ASSERT_TRUE(first->init(s.scene(), 2, 2, 1.0f, "same", 0, 3));
    ASSERT_TRUE(second->init(s.scene(), 2, 2, 1.0f, "same", 0, 3));
    // Loaded after both inits, so this is the second driver's image.
    vornImage* image = vorn_image_load(s.scene(), "same", true, nullptr);
    Block b(0, 0, 1, 1, 7);
    fill(b);
    // fill leaves 0 here, which could not be told from an untouched image, hence the 5.
    b.pixel(0)[0] = 5.0f;
    first->output_block(b.get());
    first->exit(s.scene());
    EXPECT_EQ(vorn_image_load(s.scene(), "same", true, nullptr), image);
    EXPECT_EQ(static_cast<const float*>(image->data)[0], 0.0f);
    // The same block through the second driver does arrive, so the 0 above comes from the first
    // driver having lost its image and not from the block.
    second->output_block(b.get());
    EXPECT_EQ(static_cast<const float*>(image->data)[0], 5.0f);
}

// One and three elements give an image with as many channels. Two elements are refused with a
// warning, and the name stays unknown to the database.
TEST(TextureDriver, ElementCounts) {
    CoreSession s;
    MessageCapture log;
    {
        Driver d(s.scene(), "texture");
        EXPECT_FALSE(d->init(s.scene(), 4, 4, 1.0f, "two", 0, 2));
        EXPECT_EQ(log.count("Cannot create texture with 2 elements\n", VORN_MSG_WARNING), 1);
        EXPECT_EQ(vorn_image_load(s.scene(), "two", true, nullptr), nullptr);
    }
    for (int count : {1, 3}) {
        Driver d(s.scene(), "texture");
        const std::string name = "t" + std::to_string(count);
        // With first element 4 and a count of 3 the driver reads elements 4 to 6, the last ones of
        // a seven-float pixel.
        ASSERT_TRUE(d->init(s.scene(), 4, 4, 1.0f, name.c_str(), 4, count));
        vornImage* image = vorn_image_load(s.scene(), name.c_str(), true, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->channels, count);
        Block b(0, 0, 1, 1, 7);
        fill(b);
        d->output_block(b.get());
        EXPECT_EQ(static_cast<const float*>(image->data)[0], 4.0f);  // from the first element on
    }
    // An image the core cannot make.
    Driver d(s.scene(), "texture");
    // A width of 0 must make init return false.
    EXPECT_FALSE(d->init(s.scene(), 0, 4, 1.0f, "empty", 0, 3));
}

TEST(RawDriver, ARegionBufferTakesBlocksInsideAndRefusesOthers) {
    CoreSession s;
    const int stride = s.scene()->options.floats_per_pixel;
    int32_t* region = s.scene()->options.region;
    // The region holds its first column and row, then the column and row just past its end: 110 -
    // 10 = 100 wide and 70 - 20 = 50 high, the size that the buffer and the message use.
    region[0] = 10, region[1] = 20, region[2] = 110, region[3] = 70;
    std::vector<float> buffer(100 * 50 * static_cast<size_t>(stride), -1.0f);
    Driver d(s.scene(), "vorn_output_raw");
    d.set("buffer", buffer.data());
    ASSERT_TRUE(d->init(s.scene(), 200, 100, 1.0f, "raw", 0, 4));
    // The second block spans columns 0 to 15 and so overlaps the region from column 10 on, but it
    // begins left of it and is refused whole.
    Block first(10, 20, 16, 16, stride), outside(0, 20, 16, 16, stride), later(30, 40, 2, 1, stride);
    fill(first);
    fill(later);
    MessageCapture log;
    d->output_block(first.get());
    d->output_block(outside.get());
    d->output_block(later.get());
    // The refusal is a critical message, yet the driver goes on and takes the block that follows.
    EXPECT_EQ(log.count("Raw output: block (0,20) (16x16) is outside valid region (10,20) (100x50)\n",
                        VORN_MSG_CRITICAL),
              1);
    // Whole pixels, rows of the region's width.
    EXPECT_EQ(buffer[0], 0.0f);
    // The last float of the pixel is there although init was given only 4 elements: the count does
    // not limit what is copied.
    EXPECT_EQ(buffer[static_cast<size_t>(stride) - 1], static_cast<float>(stride - 1));
    // Row 1, column 2 of a block 16 wide is its pixel 18, so the value is 180.
    EXPECT_EQ(buffer[static_cast<size_t>(1 * 100 + 2) * stride], 10.0f * (16 + 2));
    // The block at (30, 40) lies 20 columns and 20 rows into the region, and its pixel 1 is one
    // column further.
    EXPECT_EQ(buffer[static_cast<size_t>(20 * 100 + 21) * stride + 1], 11.0f);  // later's pixel 1
    EXPECT_EQ(buffer[static_cast<size_t>(16 * 100) * stride], -1.0f);           // nothing of the refused one
}

TEST(RawDriver, WithoutARegionEveryBlockLandsAtItsOwnPlace) {
    CoreSession s;
    const int stride = s.scene()->options.floats_per_pixel;
    std::vector<float> buffer(8 * 4 * static_cast<size_t>(stride), -1.0f);
    Driver d(s.scene(), "vorn_output_raw");
    d.set("buffer", buffer.data());
    ASSERT_TRUE(d->init(s.scene(), 8, 4, 1.0f, "raw", 0, 4));
    for (int y = 0; y < 4; y += 2)
        for (int x = 0; x < 8; x += 4) {
            Block b(x, y, 4, 2, stride);
            // Element 0 holds the pixel's index in the whole image. In the block at (4, 2), i = 5
            // is row 1, column 1, which gives (2 + 1) * 8 + 4 + 1 = 29.
            for (int i = 0; i < 8; ++i) b.pixel(i)[0] = static_cast<float>((y + i / 4) * 8 + x + i % 4);
            d->output_block(b.get());
        }
    for (int p = 0; p < 32; ++p) EXPECT_EQ(buffer[static_cast<size_t>(p) * stride], static_cast<float>(p));
}

TEST(RawDriver, NoBufferOrNoRegionFailsInit) {
    CoreSession s;
    MessageCapture log;
    {
        Driver d(s.scene(), "vorn_output_raw");
        EXPECT_FALSE(d->init(s.scene(), 8, 8, 1.0f, "raw", 0, 4));
        EXPECT_EQ(log.count("Need to initialize buffer in raw output driver\n", VORN_MSG_CRITICAL), 1);
    }
    float buffer[64];
    int32_t* region = s.scene()->options.region;
    // The first region has no width, as both its columns are 5. The second runs from row 6 to row
    // 2. The remaining end is -1 in both.
    for (auto r : {std::array<int, 4>{5, 0, 5, -1}, std::array<int, 4>{0, 6, -1, 2}}) {
        for (int k = 0; k < 4; ++k) region[k] = r[k];
        Driver d(s.scene(), "vorn_output_raw");
        d.set("buffer", &buffer[0]);
        EXPECT_FALSE(d->init(s.scene(), 8, 8, 1.0f, "raw", 0, 4));
    }
    EXPECT_EQ(log.count_containing("Raw output: region"), 2);
}

// The square root of 0.25 is exactly 0.5, so the results can be compared without a tolerance. The
// count of 3 given to init is no limit: with first element 0 all seven elements change, with 4
// only elements 4 to 6.
TEST(GammaFilter, RaisesEveryElementFromTheFirstToOneOverGamma) {
    CoreSession s;
    for (int first : {0, 4}) {
        Driver d(s.scene(), "gamma");
        d.set("gamma", 2.0f);
        ASSERT_TRUE(d->init(s.scene(), 4, 4, 1.0f, "g", first, 3));
        Block b(0, 0, 2, 1, 7);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 7; ++k) b.pixel(i)[k] = 0.25f;
        // The filter has no output of its own. It changes the floats of the block in place.
        d->output_block(b.get());
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 7; ++k)
                EXPECT_EQ(b.pixel(i)[k], k >= first ? 0.5f : 0.25f) << first << " " << k;
    }
}

TEST(GammaFilter, OneAndUnusableValuesLeaveBlocksUnchanged) {
    CoreSession s;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float gamma : {1.0f, 0.0f, -2.0f, nan, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(gamma);
        MessageCapture log;
        Driver d(s.scene(), "gamma");
        d.set("gamma", gamma);
        EXPECT_TRUE(d->init(s.scene(), 4, 4, 1.0f, "g", 0, 3));
        // An unusable gamma does not fail init. It is reported once, and the filter then passes
        // blocks through.
        EXPECT_EQ(log.count_containing("Gamma"), gamma == 1.0f ? 0 : 1);
        Block b(0, 0, 1, 1, 7);
        fill(b);
        b.pixel(0)[0] = 0.3f;
        d->output_block(b.get());
        EXPECT_EQ(b.pixel(0)[0], 0.3f);
        EXPECT_EQ(b.pixel(0)[6], 6.0f);
    }
    // The default is 1.
    Driver d(s.scene(), "gamma");
    ASSERT_TRUE(d->init(s.scene(), 4, 4, 1.0f, "g", 0, 3));
    Block b(0, 0, 1, 1, 7);
    b.pixel(0)[1] = 0.3f;
    d->output_block(b.get());
    EXPECT_EQ(b.pixel(0)[1], 0.3f);
}

TEST(NoneDriver, NeverFailsAndWritesNothing) {
    CoreSession s;
    TempFolder dir;
    Driver d(s.scene(), "none");
    const std::string file = dir.file("none.out");
    EXPECT_TRUE(d->init(s.scene(), 4, 4, 1.0f, file.c_str(), 0, 5));
    Block b(0, 0, 2, 2, 7);
    fill(b);
    // A copy of the floats, since a driver can change a block in place as the gamma filter does.
    const std::vector<float> before = b.storage;
    d->output_block(b.get());
    const float pixel[7] = {};
    const vornImage_constant_block flat{0, 0, 4, 4, pixel};
    d->output_constant_block(&flat);
    d->save_image();
    vornOutput_event event{0, 0};
    // False means that no stop is asked for.
    EXPECT_FALSE(d->poll_event(&event));
    d->exit(s.scene());
    EXPECT_EQ(b.storage, before);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
