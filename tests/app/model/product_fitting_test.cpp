#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "product_model.h"

namespace {

// A window 0.8 m wide and h high (1.2 m): its lining box from the outer face (depth 0) to 0.1 m
// inside, with the four inner lining corners as the low and high pairs, and two frame points.
product_model window_model(float z_shift = 0.0f, float h = 1.2f) {
    product_model m;
    const float corners[8][3] = {{0, 0, 0},     {0.8f, 0, 0},     {0.8f, 0, h},     {0, 0, h},
                                 {0, -0.1f, 0}, {0.8f, -0.1f, 0}, {0.8f, -0.1f, h}, {0, -0.1f, h}};
    for (const auto& c : corners) m.vertices.emplace_back(c[0], c[1], c[2] + z_shift);
    m.vertices.emplace_back(0.5f, 0.05f, 0.6f + z_shift);  // 8: right of 0.3
    m.vertices.emplace_back(0.1f, 0.05f, 0.6f + z_shift);  // 9: left of 0.3
    product_part lining;
    lining.material = "win_lining";
    for (const auto& f : {std::array<int, 3>{1, 2, 6}, {1, 6, 5}, {3, 4, 8}, {3, 8, 7}}) {
        product_face face;
        for (int k = 0; k < 3; ++k) face.vertex[k] = f[k];
        lining.faces.push_back(face);
    }
    m.groups.push_back({"window", {lining}});
    m.lining_count = 4;
    const std::int32_t inner[4] = {4, 5, 7, 6}, outer[4] = {0, 1, 3, 2};
    std::copy(inner, inner + 4, m.lining_vertices);
    std::copy(outer, outer + 4, m.lining_partners);
    m.low_pair = 0;
    m.high_pair = 2;
    m.mid_pair = 0;
    return m;
}

TEST(ProductFitting, WidthStretchesAtThePlanesOrScales) {
    product_model m = window_model();
    m.stretch_x = {0.3f};
    vornVector offset;
    m.fit_facade(offset, 1.2f, 1.2f, 0.25f, 0, 0, false);
    EXPECT_NEAR(m.lining_size.x, 0.8f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[8].x, 0.9f, 1e-6);  // right of the plane: moved by 0.4
    EXPECT_NEAR(m.fitted_vertices[9].x, 0.1f, 1e-6);  // left of it: kept
    EXPECT_NEAR(m.fitted_vertices[1].x, 1.2f, 1e-6);
    EXPECT_EQ(offset, vornVector(0, 0, -0.25f));

    m.stretch_x.clear();
    m.fit_facade(offset, 1.2f, 1.2f, 0.25f, 0, 0, false);
    for (std::size_t i = 0; i < m.vertices.size(); ++i)
        EXPECT_NEAR(m.fitted_vertices[i].x, m.vertices[i].x * 1.5f, 1e-6) << i;
    // Fitted axes: height is the model's z, depth its y; inner lining corners end at -depth.
    EXPECT_NEAR(m.fitted_vertices[8].y, 0.6f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[8].z, 0.05f, 1e-6);
    for (int i : {4, 5, 6, 7}) EXPECT_EQ(m.fitted_vertices[i].z, -0.25f) << i;
    EXPECT_EQ(m.fitted_vertices[0].z, 0.0f);
}

TEST(ProductFitting, FacadeRotationAndSplitHeight) {
    product_model m = window_model();
    vornVector offset;
    m.fit_facade(offset, 0.8f, 1.2f, 0.2f, -10, 0, false);  // no flag, negative angle: no turn
    EXPECT_NEAR(m.fitted_vertices[8].y, 0.6f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[8].z, 0.05f, 1e-6);

    m.fit_facade(offset, 0.8f, 1.2f, 0.2f, -10, 0, true);  // with the flag: points above 0 turn
    const double a = -10 * M_PI / 180;
    EXPECT_NEAR(m.fitted_vertices[8].y, std::sin(a) * 0.05 + std::cos(a) * 0.6, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[8].z, std::cos(a) * 0.05 - std::sin(a) * 0.6, 1e-6);
    EXPECT_EQ(m.fitted_vertices[0].y, 0.0f);

    // Split height 0.9 of 2.0 with planes at 0.5 and 1.5 on a 1.2 m lining: +0.3 above the first
    // plane, a further +0.5 above the second.
    product_model s = window_model();
    s.stretch_z = {0.5f, 1.5f};
    s.vertices.emplace_back(0.4f, 0.05f, 1.6f);
    s.fit_facade(offset, 0.8f, 2.0f, 0.2f, 0, 0.9f, false);
    EXPECT_NEAR(s.fitted_vertices[0].y, 0.0f, 1e-6);
    EXPECT_NEAR(s.fitted_vertices[8].y, 0.9f, 1e-6);
    EXPECT_NEAR(s.fitted_vertices[2].y, 1.5f, 1e-6);
    EXPECT_NEAR(s.fitted_vertices[10].y, 2.4f, 1e-6);
    // Without a split height each plane takes an even share: (2.0 - 1.2) / 2.
    s.fit_facade(offset, 0.8f, 2.0f, 0.2f, 0, 0, false);
    EXPECT_NEAR(s.fitted_vertices[8].y, 1.0f, 1e-6);
    EXPECT_NEAR(s.fitted_vertices[10].y, 2.4f, 1e-6);
}

TEST(ProductFitting, RoofFitPivotsAboutHeightZero) {
    // Lining from -0.2 to 0.8, split at 0.4 of 1.4: heights below 0 doubled, above 0 x 1.25.
    product_model m = window_model(-0.2f, 1.0f);
    vornVector offset;
    m.fit_roof(offset, 0.8f, 1.4f, 0.3f, 0, 0.4f, 0.15f);
    EXPECT_NEAR(m.fitted_vertices[0].y, -0.4f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[8].y, 0.5f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[2].y, 1.0f, 1e-6);  // the lining's top ends at height - split
    EXPECT_EQ(offset, vornVector(0, -0.4f, -0.3f));
    // A four-vertex lining ends wholly at the pair depth.
    for (int i : {4, 5, 6, 7}) EXPECT_NEAR(m.fitted_vertices[i].z, -0.15f, 1e-6) << i;
}

TEST(ProductFitting, LiningAdjustments) {
    product_model m = window_model();
    vornVector offset;
    m.fit_facade(offset, 0.8f, 1.2f, 0.3f, 0, 0, false);
    const product_model fitted = m;
    // Each pair is measured from its first vertex's partner on the outer face (depth 0).
    EXPECT_NEAR(m.splay_lining(45), 0.3f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[7].y, 1.5f, 1e-6);  // high pair up, apart along x
    EXPECT_NEAR(m.fitted_vertices[7].x, -0.3f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[6].x, 1.1f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[4].y, -0.3f, 1e-6);  // low pair down
    EXPECT_NEAR(m.fitted_vertices[5].x, 1.1f, 1e-6);

    m = fitted;
    EXPECT_NEAR(m.splay_low_pair(45), 0.3f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[5].y, -0.3f, 1e-6);
    EXPECT_EQ(m.fitted_vertices[5].x, fitted.fitted_vertices[5].x);
    EXPECT_NEAR(m.splay_high_pair(45), 0.3f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[6].y, 1.5f, 1e-6);

    m = fitted;
    EXPECT_NEAR(m.tilt_high_pair(45, 0.1f), 0.1f, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[6].y, 1.2 + 0.1 * std::cos(M_PI / 4), 1e-6);
    EXPECT_NEAR(m.fitted_vertices[6].z, -0.3 - 0.1 * std::cos(M_PI / 4), 1e-6);
    EXPECT_EQ(m.tilt_high_pair(0, 0.1f), 0.0f);  // a level tilt changes nothing

    m = fitted;
    m.tilt_mid_pair(30, 0.2f, 0.1f);  // k = 0.2 - sin30 * 0.1 = 0.15
    EXPECT_NEAR(m.fitted_vertices[4].y, std::tan(M_PI / 6) * 0.15, 1e-6);
    EXPECT_NEAR(m.fitted_vertices[4].z, -0.45f, 1e-6);

    // No partner: the pair stays; without a usable lining nothing moves.
    m = fitted;
    m.lining_partners[0] = -1;
    EXPECT_EQ(m.splay_lining(45), 0.0f);
    EXPECT_NEAR(m.fitted_vertices[7].y, 1.5f, 1e-6);  // the high pair still moved
    EXPECT_EQ(m.fitted_vertices[4].y, fitted.fitted_vertices[4].y);
    m = fitted;
    m.lining_count = 0;
    EXPECT_EQ(m.splay_lining(45), 0.0f);
    EXPECT_EQ(m.tilt_high_pair(45, 0.1f), 0.0f);
    EXPECT_EQ(m.fitted_vertices[7].y, fitted.fitted_vertices[7].y);
}

}  // namespace
