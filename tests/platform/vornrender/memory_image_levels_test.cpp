// Images made in memory by the core's constructors: MIP levels built by the filter preparation,
// trilinear lookups on them, and release by the image's own destructor.

#include <gtest/gtest.h>

#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace {

TEST(MemoryImageLevels, FilteredModesBuildBoxFilteredHalvings) {
    vornImage* image = vorn_image_create_float(4, 2, 1);
    ASSERT_NE(image, nullptr);
    auto* p = static_cast<float*>(image->data);
    for (int i = 0; i < 8; ++i) p[i] = float(i);  // rows 0 1 2 3 / 4 5 6 7
    EXPECT_TRUE(image->initFiltering(VORN_FILTER_NONE));
    EXPECT_FALSE(image->flags & VORN_IMAGE_FLAG_MIPMAP);
    EXPECT_EQ(image->level_count(), 1);

    EXPECT_TRUE(image->initFiltering(VORN_FILTER_ANISOTROPIC));
    EXPECT_TRUE(image->flags & VORN_IMAGE_FLAG_MIPMAP);
    ASSERT_EQ(image->level_count(), 3);  // 4 x 2, 2 x 1, 1 x 1
    EXPECT_EQ(image->level_pixels(0), nullptr);
    const float* l1 = image->level_pixels(1);
    ASSERT_NE(l1, nullptr);
    EXPECT_FLOAT_EQ(l1[0], (0 + 1 + 4 + 5) / 4.0f);
    EXPECT_FLOAT_EQ(l1[4], (2 + 3 + 6 + 7) / 4.0f);
    EXPECT_FLOAT_EQ(l1[3], 1.0f);  // alpha
    EXPECT_FLOAT_EQ(image->level_pixels(2)[0], 3.5f);
    EXPECT_EQ(image->level_pixels(3), nullptr);

    // A footprint of the whole width reads the last level; a small one the image itself.
    vornTex_area area;
    area.u = 0.125f, area.v = 0.75f;
    area.dudx = 1.0f;
    vornColor_rgba c;
    ASSERT_TRUE(image->lookupTrilinear(c, area));
    EXPECT_FLOAT_EQ(c.r, 3.5f);
    area.dudx = 0.0f;
    ASSERT_TRUE(image->lookupElliptic(c, area));
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    vorn_image_free(image);
}

TEST(MemoryImageLevels, DestructorAndFreeReturnEveryBlock) {
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    for (int channels : {1, 3, 4}) {
        vornImage* image = vorn_image_create_float(5, 3, channels);
        ASSERT_TRUE(image->initFiltering(VORN_FILTER_TRILINEAR));
        image->~vornImage();
        vorn_free(image);
    }
    vornImage* bytes = vorn_image_create_rgba_byte(3, 3);
    ASSERT_TRUE(bytes->initFiltering(VORN_FILTER_MODE5));
    EXPECT_EQ(bytes->level_count(), 2);
    vorn_image_free(bytes);
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);

    // An image whose pixels are not the core's keeps them and builds no levels.
    float pixels[4] = {1, 2, 3, 4};
    vornImage borrowed;
    borrowed.width = borrowed.height = 2;
    borrowed.data = pixels;
    EXPECT_TRUE(borrowed.initFiltering(VORN_FILTER_TRILINEAR));
    EXPECT_FALSE(borrowed.flags & VORN_IMAGE_FLAG_MIPMAP);
    EXPECT_EQ(borrowed.level_count(), 1);
}

}  // namespace
