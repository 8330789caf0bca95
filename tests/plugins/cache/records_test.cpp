// The AxF material records: defaults, image preparation and release.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "axf_records.h"
#include "vorn/image.h"
#include "vorn/memory.h"

namespace {

using namespace vorn;

// Counts the core's live blocks from construction on.
struct LiveBlocks {
    // The live count when construction ends; now() subtracts it, so blocks that earlier tests or
    // the framework still hold don't disturb the sums.
    long start;
    LiveBlocks() {
        vorn_memory_debug(true);
        // Read after the debug mode is switched on, so that the baseline and the later readings in
        // now() are taken in the same mode.
        start = vorn_memory_live_blocks();
    }
    ~LiveBlocks() { vorn_memory_debug(false); }
    long now() const { return vorn_memory_live_blocks() - start; }
};

// An image whose preparation answers as told and records the mode it was asked for.
struct PreparedImage : vornImage {
    // Two separate answers: prepares is what initFiltering returns, ready decides whether the
    // MIPMAP flag appears. An image can thus claim success and still lack its MIP levels.
    bool prepares = true, ready = true;
    // Stays -1 until initFiltering is called, so an image that was skipped shows up in the
    // comparison of modes.
    int mode = -1;
    int* destroyed = nullptr;
    bool initFiltering(int m) override {
        mode = m;
        if (ready) flags |= VORN_IMAGE_FLAG_MIPMAP;
        return prepares;
    }
    ~PreparedImage() override {
        if (destroyed) ++*destroyed;
    }
    static PreparedImage* make(bool prepares, bool ready, int* destroyed = nullptr) {
        // Placed in memory from vorn_malloc because free_images releases it through the core; this
        // also makes each image count as one live block.
        auto* image = new (vorn_malloc(sizeof(PreparedImage))) PreparedImage();
        image->prepares = prepares;
        image->ready = ready;
        image->destroyed = destroyed;
        return image;
    }
};

TEST(AxfRecords, DefaultCoating) {
    const axfCoating c;
    EXPECT_EQ(c.ior, 1.5f);
    EXPECT_EQ(c.transmission, axfTransmissionModel::RefractiveDirac);
    // Pins the number as well as the name, so that reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(c.transmission), 2);
    EXPECT_EQ(c.specularRoughness, 0.0f);
    EXPECT_EQ(c.transmissionRoughness, 0.0f);
    EXPECT_TRUE(c.transmissionColor == vornColor(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(c.internalReflection, 0.0f);
    EXPECT_FALSE(c.solidAngleCompression);
    for (vornImage* image : {c.normalTexture, c.transmissionColorTexture, c.iorTexture,
                             c.specularRoughnessTexture, c.transmissionRoughnessTexture})
        EXPECT_EQ(image, nullptr);
    axfVolumetric v;
    EXPECT_EQ(v.ior, 1.0f);
}

TEST(AxfRecords, InitTexturesModes) {
    const struct {
        int mode;
        bool prepares[3], ready[3];
        bool result;
        int modes[3];
    } cases[] = {
        // Unfiltered: true whatever the ready flags say.
        {1, {true, true, true}, {false, false, false}, true, {1, 1, 1}},
        // The second of three fails: false, and the third is prepared unfiltered.
        {3, {true, false, true}, {true, true, true}, false, {3, 3, 1}},
        // All prepare but one does not report itself ready.
        {2, {true, true, true}, {true, false, true}, false, {2, 2, 2}},
        {4, {true, true, true}, {true, true, true}, true, {4, 4, 4}},
    };
    // In the second case image 1 returns false, so the result is false and image 2 is asked for
    // mode 1 instead of 3. In the third, image 1 returns true without its flag: the result is
    // false too, but image 2 is still asked for mode 2.
    for (const auto& c : cases) {
        axfSvbrdf s;
        PreparedImage* images[3];
        for (int i = 0; i < 3; ++i) images[i] = PreparedImage::make(c.prepares[i], c.ready[i]);
        s.diffuseColor = images[0];
        s.specularLobe = images[1];
        s.transmissionColor = images[2];
        EXPECT_EQ(s.init_textures(c.mode), c.result) << c.mode;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(images[i]->mode, c.modes[i]) << c.mode << " image " << i;

        // The coating borrows the images of s for a second pass; they are released once, through
        // s, at the end of the round.
        axfCoating coating;
        coating.normalTexture = images[0];
        coating.iorTexture = images[1];
        coating.transmissionRoughnessTexture = images[2];
        // Clears the flag the first pass set, so that readiness has to come from the coating's own
        // calls.
        for (auto* image : images) image->flags = 0;
        EXPECT_EQ(coating.init_textures(c.mode), c.result) << c.mode;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(images[i]->mode, c.modes[i]);
        s.free_images(nullptr);
    }
    // With no image present nothing can fail, so even a filtered mode answers true.
    axfSvbrdf empty;
    EXPECT_TRUE(empty.init_textures(3));
    EXPECT_TRUE(axfCoating().init_textures(5));
}

TEST(AxfRecords, FreeImagesReleasesExactlyThePresentImages) {
    LiveBlocks blocks;
    {
        int destroyed = 0;
        axfSvbrdf s;
        s.diffuseColor = PreparedImage::make(true, true, &destroyed);
        s.normal = PreparedImage::make(true, true, &destroyed);
        EXPECT_EQ(blocks.now(), 2);
        s.free_images(nullptr);
        // The counter proves that the destructors ran, the block count below that the memory went
        // back.
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(blocks.now(), 0);
    }
    // Core images return their pixels too.
    axfCoating c;
    c.normalTexture = vorn_image_create_rgb_float(4, 4);
    c.iorTexture = vorn_image_create_float(2, 2);
    ASSERT_TRUE(c.init_textures(2));  // builds MIP levels
    c.free_images(nullptr);
    EXPECT_EQ(blocks.now(), 0);
}

TEST(AxfRecords, ReleasingACarPaint) {
    LiveBlocks blocks;
    {
        VornPtr<axfCarPaint2> paint = vornNew<axfCarPaint2>();
        ASSERT_TRUE(paint);
        paint->lobes.push_back({0.9f, 0.5f, 0.2f});
        paint->lobes.push_back({0.8f, 0.3f, 0.1f});
        paint->colorTable = vornNew<axfColorTable>(4, 2);
        EXPECT_EQ(blocks.now(), 4);  // record, lobes, table, its colours
    }
    EXPECT_EQ(blocks.now(), 0);
    {
        VornPtr<axfCarPaint2> paint = vornNew<axfCarPaint2>();
        paint->colorTable = vornNew<axfColorTable>(1, 1);
        // The release at the end of this scope must also reach the flakes, with their slice table
        // and whatever init() allocated.
        paint->flakes = vornNew<axfFlakes>(2, 2, 2);
        const int32_t lut[] = {0, 2};
        paint->flakes->setSliceLut(2, 1, lut, 2);
        ASSERT_TRUE(paint->flakes->init());
    }
    EXPECT_EQ(blocks.now(), 0);
}

}  // namespace
