#include "object_transforms.h"

#include <gtest/gtest.h>

#include "vorn/transform.h"

namespace {

using namespace vornanim;

void expect_near(const vornVector& a, const vornVector& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expect_matrix_near(const vornMatrix& a, const vornMatrix& b, double tol = 1e-9) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.e[k], b.e[k], tol) << k;
}

vornVector pos(const vornMatrix& m, const vornVector& p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

vornMatrix translation(double x, double y, double z) {
    vornMatrix t;
    t.e[12] = x;
    t.e[13] = y;
    t.e[14] = z;
    return t;
}

TEST(ObjectTransforms, DefaultTranslationMovesOneUnitUp) {
    expect_near(pos(translation_transform(1.0, {0, 1, 0}), {2, 3, 4}), {2, 4, 4});
    expect_near(pos(translation_transform(0.5, {0, 1, 0}), {0, 0, 0}), {0, 0.5, 0});
    EXPECT_TRUE(translation_transform(0.0, {0, 1, 0}).is_identity());
}

TEST(ObjectTransforms, RotationKeepsItsPivotWhereItIs) {
    vornMatrix p;  // an item turned and moved: its transform P
    p.rotate_axis_deg(30.0, {0, 1, 0});
    p = column_product(translation(5, 0, 1), p);
    const vornVector pivot_world{6, 1, 2};
    const vornMatrix r = axis_rotation(2, 1.0, 90.0);
    for (bool world : {true, false}) {
        const vornMatrix m = rotation_about_pivot(p, pivot_world, r, world, false, vornMatrix());
        // The item's new transform is P * M; the pivot's world position stays.
        vornMatrix p_inv = p;
        ASSERT_TRUE(p_inv.invert());
        const vornVector k = pos(p_inv, pivot_world);
        expect_near(pos(column_product(p, m), k), pivot_world);
    }
    // In world space the turn is about the world z axis: a point one unit along world x from the
    // pivot ends one unit along world y from it.
    const vornMatrix m = rotation_about_pivot(p, pivot_world, r, true, false, vornMatrix());
    vornMatrix p_inv = p;
    ASSERT_TRUE(p_inv.invert());
    const vornVector local = pos(p_inv, {7, 1, 2});
    expect_near(pos(column_product(p, m), local), {6, 2, 2});
}

TEST(ObjectTransforms, UnknownAxisWritesTheIdentity) {
    vornMatrix p = translation(1, 2, 3);
    EXPECT_TRUE(axis_rotation(5, 1.0, 90.0).is_identity());
    expect_matrix_near(
        rotation_about_pivot(p, {4, 5, 6}, axis_rotation(5, 1.0, 90.0), true, false, vornMatrix()),
        vornMatrix());
}

TEST(ObjectTransforms, TurntableAboutTheWorldOrigin) {
    const vornMatrix p = translation(2, 0, 0);  // the item sits two units along x
    const vornMatrix m = turntable_transform(0.25, 360.0, p, {0, 0, 0});
    // A quarter turn by -90 degrees about y through the world origin takes the item to (0, 0, 2).
    expect_near(pos(column_product(p, m), {0, 0, 0}), {0, 0, 2});
}

TEST(ObjectTransforms, ClipSamplesAndBlends) {
    const vornMatrix frames[] = {translation(0, 0, 0), translation(1, 0, 0), translation(3, 0, 0)};
    const int32_t stamps[] = {0, 40, 80};
    vornMatrix out;
    ASSERT_TRUE(clip_transform(frames, 3, stamps, 3, 60, true, out));
    EXPECT_NEAR(out.e[12], 2.0, 1e-9);  // halfway between frames 1 and 2
    ASSERT_TRUE(clip_transform(frames, 3, stamps, 3, 100, true, out));
    EXPECT_NEAR(out.e[12], 3.0, 1e-9);  // after the clip it holds frame 2
    ASSERT_TRUE(clip_transform(frames, 3, stamps, 3, 60, false, out));
    EXPECT_EQ(out.e[12], 3.0);  // weight 0.5 takes frame 2
    ASSERT_TRUE(clip_transform(frames, 3, stamps, 3, -5, false, out));
    EXPECT_EQ(out.e[12], 0.0);
    // Counts that differ: only the shorter is used.
    ASSERT_TRUE(clip_transform(frames, 2, stamps, 3, 100, true, out));
    EXPECT_NEAR(out.e[12], 1.0, 1e-9);
    EXPECT_EQ(clip_elapsed_ms(0.75, 0.08, false), 60);
    EXPECT_EQ(clip_elapsed_ms(2.0, 0.08, true), 0);
}

TEST(ObjectTransforms, EmptyClipLeavesTheTransform) {
    const vornMatrix frames[] = {translation(1, 0, 0)};
    const int32_t stamps[] = {0};
    vornMatrix out = translation(7, 7, 7);
    EXPECT_FALSE(clip_transform(frames, 1, stamps, 0, 10, true, out));
    EXPECT_FALSE(clip_transform(nullptr, 0, stamps, 1, 10, true, out));
    EXPECT_EQ(out.e[12], 7.0);
}

TEST(ObjectTransforms, ClipBlendTakesTheShortWayRound) {
    vornMatrix a, b;
    a.rotate_axis_deg(10.0, {0, 0, 1});
    b.rotate_axis_deg(50.0, {0, 0, 1});
    const vornMatrix frames[] = {a, b};
    const int32_t stamps[] = {0, 100};
    vornMatrix out, expected;
    ASSERT_TRUE(clip_transform(frames, 2, stamps, 2, 50, true, out));
    expected.rotate_axis_deg(30.0, {0, 0, 1});
    expect_matrix_near(out, expected);
}

}  // namespace
