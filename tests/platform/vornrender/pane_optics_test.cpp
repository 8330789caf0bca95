// The pane laws of the thin-glass shader against the published figures of an absorbing slab.

#include "pane_optics.h"

#include <gtest/gtest.h>

using namespace vorn::pane;

namespace {

// A pane of normal-incidence transmittance 0.6 and index 1.52.
TEST(PaneOptics, AbsorbingSlabOfTransmittanceSixTenths) {
    EXPECT_NEAR(absorption(0.6, 1.52), 0.42458, 5e-5);
    const struct {
        double cosine, transmittance;
    } table[] = {{1.0, 0.6000}, {0.9, 0.5881}, {0.7, 0.5557}, {0.5, 0.4986}, {0.3, 0.3780}, {0.1, 0.1242}};
    for (const auto& row : table) {
        const Optics o = optics(row.cosine, 0.6, 1.52, absorbing_slab);
        EXPECT_NEAR(o.transmittance, row.transmittance, 0.001) << row.cosine;
        // What the slab neither lets through nor reflects it absorbs.
        EXPECT_GT(o.reflectance, 0.0) << row.cosine;
        EXPECT_LT(o.transmittance + o.reflectance, 1.0) << row.cosine;
    }
    EXPECT_NEAR(hemispherical_transmittance(0.6, 1.52, absorbing_slab), 0.5199, 0.0005);
    // At grazing light nothing passes and everything is reflected.
    EXPECT_NEAR(optics(0.0, 0.6, 1.52, absorbing_slab).transmittance, 0.0, 1e-12);
    EXPECT_NEAR(optics(0.0, 0.6, 1.52, absorbing_slab).reflectance, 1.0, 1e-9);
}

// The surfaces-only law lets through more at a slant: over 40 % more near grazing light, about
// 5.5 % more from a uniform sky.
TEST(PaneOptics, SurfacesOnlyLawLetsThroughMoreAtASlant) {
    EXPECT_NEAR(optics(1.0, 0.6, 1.52, surfaces_only).transmittance, 0.6, 1e-12);
    EXPECT_GT(optics(0.1, 0.6, 1.52, surfaces_only).transmittance,
              1.4 * optics(0.1, 0.6, 1.52, absorbing_slab).transmittance);
    const double ratio = hemispherical_transmittance(0.6, 1.52, surfaces_only) /
                         hemispherical_transmittance(0.6, 1.52, absorbing_slab);
    EXPECT_NEAR(ratio, 1.055, 0.005);
}

// Clear glass, a pane above what a lossless slab lets through, an opaque pane.
TEST(PaneOptics, ClearLosslessAndOpaquePanes) {
    for (double cosine : {1.0, 0.7, 0.3}) {
        const Optics clear = optics(cosine, 0.88, 1.52, absorbing_slab);
        EXPECT_LE(clear.transmittance, 0.88 + 1e-12);
        EXPECT_LT(clear.transmittance + clear.reflectance, 1.0);
    }
    EXPECT_NEAR(optics(1.0, 0.88, 1.52, absorbing_slab).transmittance, 0.88, 1e-9);
    EXPECT_NEAR(absorption(0.88, 1.52), 0.0425, 5e-4);
    // 0.95 is more than two faces of index 1.52 let through (0.918): no absorption, scaled.
    EXPECT_EQ(absorption(0.95, 1.52), 0.0);
    EXPECT_NEAR(optics(1.0, 0.95, 1.52, absorbing_slab).transmittance, 0.95, 1e-9);
    EXPECT_LE(optics(1.0, 0.95, 1.52, absorbing_slab).reflectance, 0.05 + 1e-9);
    const Optics opaque = optics(0.8, 0.0, 1.52, absorbing_slab);
    EXPECT_EQ(opaque.transmittance, 0.0);
    EXPECT_NEAR(opaque.reflectance, fresnel(0.8, 1.52), 1e-12);
}

}  // namespace
