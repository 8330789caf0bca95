/*
 * Checks the matrix, quaternion and sine helpers by comparing their results with values worked out
 * by hand or with a second way of computing them. Matrices are 16 doubles holding the three axes
 * in e[0..2], e[4..6] and e[8..10] and the translation in e[12..14], with a default matrix being
 * the identity. The decomposition tests build a matrix from known factors, split it into
 * translation, rotation and stretch, and compose it again. The interpolation test then blends two
 * such splits part by part. The tests share no state and can run in any order.
 */
#include "vorn/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The tolerance is absolute and holds for each element, so it suits matrices whose entries are
// around 1.
void expect_matrix_near(const vornMatrix& a, const vornMatrix& b, double tol) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.e[k], b.e[k], tol) << "element " << k;
}

// Transforms a point, so the translation takes part.
vornVector pos(const vornMatrix& m, vornVector p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

// Relies on the default constructor giving the identity; only the three translation elements are
// set.
vornMatrix translation(double x, double y, double z) {
    vornMatrix t;
    t.e[12] = x;
    t.e[13] = y;
    t.e[14] = z;
    return t;
}

TEST(Transform, ColumnProductAppliesTheRightFactorFirst) {
    // T(k) * R * T(-k): a rotation about a pivot keeps the pivot where it is.
    vornMatrix r;
    r.rotate_axis_deg(90.0, {0, 0, 1});
    // Read from the right: the pivot moves to the origin, the turn acts there, and the last factor
    // moves it back. Swapping the outer factors would turn about (-1, -2, 0) instead.
    const vornMatrix about = column_product(translation(1, 2, 0), r, translation(-1, -2, 0));
    const vornVector pivot = pos(about, {1, 2, 0});
    EXPECT_NEAR(pivot.x, 1.0, 1e-12);
    EXPECT_NEAR(pivot.y, 2.0, 1e-12);
    // (2, 2, 0) is one unit along x from the pivot; a quarter turn about z puts it one unit along y.
    const vornVector p = pos(about, {2, 2, 0});
    EXPECT_NEAR(p.x, 1.0, 1e-12);
    EXPECT_NEAR(p.y, 3.0, 1e-12);
}

TEST(Transform, RotateAxisTurnsCounterClockwiseAndIgnoresDegenerateInput) {
    vornMatrix m;
    m.rotate_axis_deg(90.0, {0, 0, 2});  // the axis need not be of unit length
    const vornVector p = pos(m, {1, 0, 0});
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);

    // The rotation acts after the matrix: a translation first, then the turn moves it as well.
    vornMatrix t = translation(1, 0, 0);
    t.rotate_axis_deg(90.0, {0, 0, 1});
    const vornVector o = pos(t, {0, 0, 0});
    EXPECT_NEAR(o.x, 0.0, 1e-12);
    EXPECT_NEAR(o.y, 1.0, 1e-12);

    vornMatrix a = translation(3, 4, 5);
    // This entry makes the matrix more than a plain shift, so that rebuilding or normalising it in
    // one of the calls below would be noticed.
    a.e[1] = 0.25;
    const vornMatrix before = a;
    // A zero angle, a NaN angle and a zero axis each leave every element exactly as it was, which
    // is why the comparison has no tolerance.
    a.rotate_axis(0.0, {0, 0, 0});
    EXPECT_EQ(a, before);
    a.rotate_axis(std::nan(""), {0, 1, 0});
    EXPECT_EQ(a, before);
    a.rotate_axis(1.0, {0, 0, 0});  // no axis: nothing to turn about, and no NaN
    EXPECT_EQ(a, before);
}

TEST(Transform, OrientationNormalisesRowsAndKeepsAZeroRow) {
    vornMatrix m;
    m.rotate_axis_deg(30.0, {1, 1, 0});
    vornMatrix scaled = m;
    scaled.scale(3.0);
    // The expected matrix has no translation, so orientation must clear this 7 as well as divide
    // out the scale of 3.
    scaled.e[12] = 7.0;
    scaled.orientation();
    expect_matrix_near(scaled, m, 1e-12);

    vornMatrix z;
    z.e[1] = 0.0;
    z.e[5] = 0.0;
    // A row runs across the axes, here e[1], e[5] and e[9]. Dividing it by its length would be 0 /
    // 0, so it has to stay zero.
    z.e[9] = 0.0;  // the second row is zero
    z.e[0] = 2.0;
    z.orientation();
    EXPECT_EQ(z.e[0], 1.0);
    EXPECT_EQ(z.e[1], 0.0);
    EXPECT_EQ(z.e[5], 0.0);
    EXPECT_EQ(z.e[9], 0.0);
    for (double v : z.e) EXPECT_FALSE(std::isnan(v));
}

TEST(Transform, ScaleTranslationAndSetAxes) {
    vornMatrix m = translation(1, -2, 3);
    // A marker in an element that neither scale_translation nor set_axes owns; it is read back at
    // the end.
    m.e[3] = 9.0;
    m.scale_translation(2.0);
    EXPECT_EQ(m.e[12], 2.0);
    EXPECT_EQ(m.e[13], -4.0);
    EXPECT_EQ(m.e[14], 6.0);
    // Each argument fills one axis: the first goes to e[0..2], the second to e[4..6] and the third
    // to e[8..10].
    m.set_axes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(m.e[1], 1.0);
    EXPECT_EQ(m.e[4], -1.0);
    EXPECT_EQ(m.e[10], 1.0);
    EXPECT_EQ(m.e[3], 9.0);  // outside the three columns nothing changes
    EXPECT_EQ(m.e[12], 2.0);
}

TEST(Transform, SlerpHalfwayAndNearlyParallel) {
    // From no turn to a half turn about z. Halfway lies the quarter turn, whose w and z are both
    // cos(45 degrees).
    const vornQuat h = quat_slerp(0.5, {1, 0, 0, 0}, {0, 0, 0, 1});
    EXPECT_NEAR(h.w, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(h.x, 0.0, 1e-12);
    EXPECT_NEAR(h.y, 0.0, 1e-12);
    EXPECT_NEAR(h.z, std::sqrt(0.5), 1e-12);

    const vornQuat a{1, 0, 0, 0};
    const vornQuat b{0.9999, 0.01, 0, 0};  // dot 0.9999
    const vornQuat n = quat_slerp(0.25, a, b);
    // Close quaternions are blended linearly and then normalised, since dividing by the sine of a
    // tiny angle loses precision. Here w is 0.999975 and x 0.0025 before normalising.
    const double lw = 1 + (0.9999 - 1) * 0.25, lx = 0.0025;
    const double len = std::sqrt(lw * lw + lx * lx);
    EXPECT_NEAR(n.w, lw / len, 1e-15);
    EXPECT_NEAR(n.x, lx / len, 1e-15);

    const vornQuat s = quat_slerp(0.0, a, b);
    EXPECT_EQ(s.w, a.w);
    const vornQuat e = quat_slerp(1.0, a, b);
    // At the ends the inputs come back unchanged. b is slightly shorter than 1, so normalising it
    // would already alter x.
    EXPECT_EQ(e.x, b.x);
    const vornQuat nan = quat_slerp(std::nan(""), a, b);
    EXPECT_EQ(nan.w, a.w);
}

TEST(Transform, DecomposeAndComposeRoundTrip) {
    vornMatrix s;
    s.scale(2.0, 0.5, 3.0);
    vornMatrix r;
    r.rotate_axis_deg(40.0, {1, 2, 3});
    // The scale acts first and along the axes, so the stretch comes out diagonal and its entries
    // match the three factors in order.
    const vornMatrix m = column_product(translation(1, -2, 5), r, s);
    const MatrixDecomposition d(m);
    expect_matrix_near(d.compose(), m, 1e-9);
    expect_matrix_near(quat_to_matrix(d.rotation), r, 1e-9);
    EXPECT_NEAR(d.scale().x, 2.0, 1e-9);
    EXPECT_NEAR(d.scale().y, 0.5, 1e-9);
    EXPECT_NEAR(d.scale().z, 3.0, 1e-9);
    EXPECT_NEAR(d.translation.z, 5.0, 1e-15);
}

TEST(Transform, DecomposeMirrorKeepsAProperRotation) {
    vornMatrix m;
    m.rotate_axis_deg(120.0, {0, 1, 0});
    m.scale(1.0, 1.0, -2.0);  // a mirror
    const MatrixDecomposition d(m);
    expect_matrix_near(d.compose(), m, 1e-9);
    // A quaternion can only hold a rotation of determinant 1. The mirror must therefore sit in the
    // stretch, and composing the two still gives the mirrored matrix.
    EXPECT_NEAR(quat_to_matrix(d.rotation).det4x4(), 1.0, 1e-9);
}

TEST(Transform, QuaternionOfEveryBranchGivesTheMatrixBack) {
    // Half turns take the three branches with a non-positive trace.
    const vornVector axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.2, -0.5, 0.1}};
    const double angles[] = {180.0, 179.0, 30.0, -95.0};
    for (const vornVector& axis : axes)
        for (double angle : angles) {
            vornMatrix r;
            r.rotate_axis_deg(angle, axis);
            // The matrices are compared, not the quaternions, because q and -q stand for the same
            // rotation and either may come back.
            expect_matrix_near(quat_to_matrix(matrix_to_quat(r)), r, 1e-9);
        }
    // A zero quaternion has no direction to normalise; the identity is returned instead of NaN.
    EXPECT_TRUE(quat_to_matrix({0, 0, 0, 0}).is_identity());
}

// A zero 3x3 part has no rotation to extract. The identity stands in for both factors while the
// translation of 4 is still taken over, so composing the result does not give the input back.
TEST(Transform, SingularTransformKeepsIdentityRotationAndStretch) {
    vornMatrix m(0.0);
    m.e[15] = 1.0;
    m.e[12] = 4.0;
    const MatrixDecomposition d(m);
    EXPECT_TRUE(d.stretch.is_identity());
    EXPECT_EQ(d.rotation.w, 1.0);
    EXPECT_EQ(d.translation.x, 4.0);
}

TEST(Transform, InterpolateClampsItsWeight) {
    vornMatrix r;
    r.rotate_axis_deg(60.0, {0, 0, 1});
    vornMatrix s;
    s.scale(2.0);
    const MatrixDecomposition a(translation(1, 0, 0));
    const MatrixDecomposition b(column_product(translation(0, 3, 0), r, s));
    // Weights above 1 count as 1; those below 0, and NaN, count as 0. There is no extrapolation
    // past either end.
    expect_matrix_near(MatrixDecomposition::interpolate(1.5, a, b).compose(), b.compose(), 1e-12);
    expect_matrix_near(MatrixDecomposition::interpolate(-1.0, a, b).compose(), a.compose(), 1e-12);
    expect_matrix_near(MatrixDecomposition::interpolate(std::nan(""), a, b).compose(), a.compose(), 1e-12);

    // Each part is blended by itself: the translation to (0.5, 1.5, 0), the scale from 1 and 2 to
    // 1.5, the angle from 0 and 60 to 30 degrees.
    const MatrixDecomposition h = MatrixDecomposition::interpolate(0.5, a, b);
    EXPECT_NEAR(h.translation.x, 0.5, 1e-12);
    EXPECT_NEAR(h.translation.y, 1.5, 1e-12);
    EXPECT_NEAR(h.scale().x, 1.5, 1e-9);
    vornMatrix half;
    half.rotate_axis_deg(30.0, {0, 0, 1});
    expect_matrix_near(quat_to_matrix(h.rotation), half, 1e-9);
}

}  // namespace

namespace {

// The sine and cosine of a number of turns against the long-double library's, over the whole
// circle, negative turns and several turns round, and exactly at the quarter turns.
TEST(Turns, SineAndCosineWithinAFewUnitsInTheLastPlace) {
    constexpr long double two_pi = 6.283185307179586476925286766559L;
    double worst = 0.0;
    for (int k = -20000; k <= 60000; ++k) {
        // Covers -2 to 6 turns in steps of a ten-thousandth. The small extra term moves most
        // samples off the regular grid.
        const double t = k * 1.0e-4 + 1.0e-9 * (k % 7);
        double s = 0.0, c = 0.0;
        vorn_sincos_turns(t, s, c);
        // The product is formed in long double, so that where this type is wider than double the
        // reference adds hardly any rounding error of its own.
        const long double angle = two_pi * static_cast<long double>(t);
        worst = std::max({worst, std::fabs(s - static_cast<double>(std::sin(angle))),
                          std::fabs(c - static_cast<double>(std::cos(angle)))});
    }
    EXPECT_LT(worst, 1e-15);
    struct Quarter {
        double t, s, c;
    };
    // Compared exactly: going through radians in double would leave about 1e-16 instead of 0 at
    // these points.
    for (const Quarter q : {Quarter{0.0, 0.0, 1.0}, Quarter{0.25, 1.0, 0.0}, Quarter{0.5, 0.0, -1.0},
                            Quarter{0.75, -1.0, 0.0}, Quarter{1.0, 0.0, 1.0}, Quarter{-0.25, -1.0, 0.0}}) {
        // Neither function can reach 2, so an output left unwritten is noticed.
        double s = 2.0, c = 2.0;
        vorn_sincos_turns(q.t, s, c);
        EXPECT_EQ(s, q.s) << q.t;
        EXPECT_EQ(c, q.c) << q.t;
    }
}

}  // namespace
