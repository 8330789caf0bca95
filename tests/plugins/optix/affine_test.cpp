// Affine decomposition, quaternions, axis and translation matrices, and the vornMatrix element
// operations the GPU upload uses (row vectors: translation in e12..e14, A * B applies A first).
#include "affine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vorn_test_support.h"

namespace {

using namespace vorn::optix;

void expectNear(const vornMatrix& a, const vornMatrix& b, double tol) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.e[k], b.e[k], tol) << "element " << k;
}

vornMatrix rows(std::initializer_list<double> upper) {  // the upper 3 x 3 part, row after row
    vornMatrix m;
    auto it = upper.begin();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.e[4 * r + c] = *it++;
    return m;
}

TEST(Affine, QuaternionsOfRotations) {
    const double h = std::sqrt(0.5);
    const struct {
        const char* what;
        vornMatrix m;
        Quaternion q;
    } cases[] = {
        {"identity", vornMatrix(), {1, 0, 0, 0}},
        {"90 about z", rows({0, 1, 0, -1, 0, 0, 0, 0, 1}), {h, 0, 0, -h}},
        {"180 about x (trace -1)", rows({1, 0, 0, 0, -1, 0, 0, 0, -1}), {0, 1, 0, 0}},
        {"180 about y", rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), {0, 0, 1, 0}},
        {"180 about z", rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}), {0, 0, 0, 1}},
    };
    for (auto& c : cases) {
        const Quaternion q = quaternionFromRotation(c.m);
        EXPECT_NEAR(q.w, c.q.w, 1e-12) << c.what;
        EXPECT_NEAR(q.x, c.q.x, 1e-12) << c.what;
        EXPECT_NEAR(q.y, c.q.y, 1e-12) << c.what;
        EXPECT_NEAR(q.z, c.q.z, 1e-12) << c.what;
        vornMatrix back;
        rotationFromQuaternion(q, back);
        expectNear(back, c.m, 1e-12);
    }
    EXPECT_NEAR(quaternionFromRotation(cases[1].m).w, 0.7071068, 1e-7);
}

TEST(Affine, RotationsOfQuaternions) {
    // Every branch of the conversion and back, for rotations about tilted axes, and a quaternion
    // that is not normalised.
    for (const vornVector& angles : {vornVector(10, 20, 30), vornVector(170, 5, 0), vornVector(0, 175, 10),
                                     vornVector(3, -4, 178), vornVector(120, 120, 120)}) {
        vornMatrix R;
        R.rotate_deg(angles.x, angles.y, angles.z);
        vornMatrix back;
        Quaternion q = quaternionFromRotation(R);
        q.w *= 3, q.x *= 3, q.y *= 3, q.z *= 3;
        rotationFromQuaternion(q, back);
        expectNear(back, R, 1e-12);
    }
    vornMatrix out = rows({5, 5, 5, 5, 5, 5, 5, 5, 5});
    out.e[12] = 7;
    rotationFromQuaternion({0, 0, 0, 0}, out);
    EXPECT_EQ(out, vornMatrix());
    rotationFromQuaternion({NAN, 0, 0, 0}, out);
    for (int k : {0, 5, 10, 15}) EXPECT_EQ(out.e[k], 1.0);
}

TEST(Affine, PureTranslation) {
    vornMatrix M;
    M.translate(1, -2, 3);
    const AffineDecomposition d = decomposeAffine(M);
    expectNear(d.S, vornMatrix(), 1e-12);
    EXPECT_DOUBLE_EQ(d.q.w, 1);
    EXPECT_EQ(d.q.x, 0);
    EXPECT_EQ(d.q.y, 0);
    EXPECT_EQ(d.q.z, 0);
    EXPECT_EQ(d.t.x, 1);
    EXPECT_EQ(d.t.y, -2);
    EXPECT_EQ(d.t.z, 3);
}

TEST(Affine, RigidTransformComesBack) {
    vornMatrix M;
    M.rotate_deg(30, -45, 60);
    M.translate(4, 5, -6);
    AffineDecomposition d = decomposeAffine(M);
    vornMatrix inverse, back;
    d.removeStretch(inverse);
    expectNear(inverse, vornMatrix(), 1e-12);
    d.compose(back);
    expectNear(back, M, 1e-12);
}

TEST(Affine, StretchIsTakenOutOfTheTranslation) {
    // L = S0 Q0 with S0 symmetric positive definite: the polar factors are S0 and Q0.
    vornMatrix S0 = rows({2, 0.5, 0, 0.5, 3, 0, 0, 0, 4});
    vornMatrix Q0;
    Q0.rotate_deg(0, 0, 40);
    vornMatrix M = S0 * Q0;
    M.translate(2, 3, 4);
    AffineDecomposition d = decomposeAffine(M);
    expectNear(d.S, S0, 1e-9);
    vornMatrix R;
    expectNear(rotationFromQuaternion(d.q, R), Q0, 1e-9);
    vornMatrix whole;
    expectNear(d.compose(whole), M, 1e-9);

    vornMatrix inverse;
    d.removeStretch(inverse);
    vornMatrix expectedInverse = S0;
    ASSERT_TRUE(expectedInverse.invert());
    expectNear(inverse, expectedInverse, 1e-9);
    vornVector t;
    expectedInverse.transform_dir(vornVector(2, 3, 4), t);
    EXPECT_NEAR(d.t.x, t.x, 1e-9);
    EXPECT_NEAR(d.t.y, t.y, 1e-9);
    EXPECT_NEAR(d.t.z, t.z, 1e-9);
    vornMatrix rigid, expected = Q0;
    expected.translate(t);
    expectNear(d.compose(rigid), expected, 1e-9);
}

TEST(Affine, MirrorStaysInTheStretch) {
    vornMatrix M;
    M.rotate_deg(20, 30, 40);
    M = rows({1, 0, 0, 0, -1, 0, 0, 0, 2}) * M;
    AffineDecomposition d = decomposeAffine(M);
    vornMatrix R;
    rotationFromQuaternion(d.q, R);
    EXPECT_NEAR(R.det4x4(), 1.0, 1e-12);
    EXPECT_LT(d.S.det4x4(), 0.0);
    vornMatrix back;
    expectNear(d.compose(back), M, 1e-9);
}

TEST(Affine, SingularTransformGivesIdentityFactorsSilently) {
    vornMatrix M = rows({1, 0, 0, 0, 1, 0, 0, 0, 0});
    M.translate(1, 2, 3);
    vorn_test::MessageCapture capture;
    const AffineDecomposition d = decomposeAffine(M);
    EXPECT_EQ(d.S, vornMatrix());
    EXPECT_EQ(d.q.w, 1);
    EXPECT_EQ(d.t.z, 3);
    EXPECT_EQ(capture.messages().size(), 0u);
}

TEST(Affine, AxesAndTranslationMatrices) {
    const vornVector a(1, 2, 3), b(-1, 0.5, 4), c(0, -2, 1), p(0.25, -3, 2);
    const vornMatrix m = axesMatrix(a, b, c);
    vornVector q;
    m.transform_pos(p, q);
    auto dot = [](const vornVector& u, const vornVector& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    EXPECT_DOUBLE_EQ(q.x, dot(p, a));
    EXPECT_DOUBLE_EQ(q.y, dot(p, b));
    EXPECT_DOUBLE_EQ(q.z, dot(p, c));
    for (int k : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.e[k], 0.0) << k;
    EXPECT_EQ(m.e[15], 1.0);
    const vornMatrix t = translationMatrix(vornVector(7, 8, 9));
    t.transform_pos(p, q);
    EXPECT_DOUBLE_EQ(q.x, 7.25);
    EXPECT_DOUBLE_EQ(q.y, 5);
    EXPECT_DOUBLE_EQ(q.z, 11);
}

TEST(Affine, MatrixElementOperations) {
    vornMatrix m, other;
    for (int k = 0; k < 16; ++k) m.e[k] = k + 1, other.e[k] = 100.0 * k;
    vornMatrix sum = m;
    sum += other;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(sum.e[k], k + 1 + 100.0 * k);
    vornMatrix t = m;
    t.transpose();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(t.e[4 * i + j], m.e[4 * j + i]);
    float f[16];
    t.copy_to_array(f);
    const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(f[k], expected[k]) << k;
}

}  // namespace
