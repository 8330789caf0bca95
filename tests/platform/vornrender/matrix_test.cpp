#include "vorn/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

void expect_near(const vornVector& a, const vornVector& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

vornVector pos(const vornMatrix& m, vornVector p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

TEST(Matrix, IdentityTolerance) {
    vornMatrix m;
    m.e[3] = 5;
    m.make_identity();
    EXPECT_TRUE(m.is_identity());
    m.e[12] = 1e-9;
    EXPECT_TRUE(m.is_identity());
    m.e[12] = 1e-8;
    EXPECT_FALSE(m.is_identity());
}

TEST(Matrix, DiagonalConstructor) {
    EXPECT_EQ(vornMatrix(1.0), vornMatrix{});
    const vornMatrix twice(2.0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(twice.e[k], k % 5 == 0 ? 2.0 : 0.0) << k;
    // The homogeneous diagonal too: a point keeps its place, scaled by 2 and with w = 2.
    double w[4];
    twice.transform_wpos({1, -3, 0.5}, w);
    EXPECT_EQ(w[0], 2.0);
    EXPECT_EQ(w[1], -6.0);
    EXPECT_EQ(w[2], 1.0);
    EXPECT_EQ(w[3], 2.0);
}

struct RotationCase {
    double ax, ay, az;
    vornVector in, out;
};

TEST(Matrix, RotationsAreRightHanded) {
    const RotationCase cases[] = {
        {0, 0, 90, {1, 0, 0}, {0, 1, 0}},
        {90, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {0, 90, 0, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        vornMatrix m;
        m.rotate_deg(c.ax, c.ay, c.az);
        expect_near(pos(m, c.in), c.out);
    }
}

TEST(Matrix, CompositionOrder) {
    vornMatrix a;
    a.translate(1, 0, 0);
    a.rotate_deg(0, 0, 90);
    expect_near(pos(a, {0, 0, 0}), {0, 1, 0});

    vornMatrix b;
    b.rotate_deg(0, 0, 90);
    b.translate(1, 0, 0);
    expect_near(pos(b, {0, 0, 0}), {1, 0, 0});

    vornMatrix c;
    c.translate(1, 1, 1);
    c.scale(2, 3, 4);
    expect_near(pos(c, {0, 0, 0}), {2, 3, 4});

    vornMatrix t;
    t.translate(1, 2, 3);
    expect_near(pos(t, {0, 0, 0}), {1, 2, 3});
    vornVector d;
    t.transform_dir(vornVector{1, 0, 0}, d);
    expect_near(d, {1, 0, 0});
}

TEST(Matrix, Invert) {
    vornMatrix singular;
    singular.e[4] = singular.e[5] = singular.e[6] = singular.e[7] = 0;
    const vornMatrix before = singular;
    EXPECT_FALSE(singular.invert());
    EXPECT_TRUE(singular == before);

    vornMatrix s;
    s.scale(2, 2, 2);
    ASSERT_TRUE(s.invert());
    vornMatrix half;
    half.scale(0.5, 0.5, 0.5);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(s.e[k], half.e[k], 1e-15);

    vornMatrix m;
    m.rotate_deg(10, 20, 30);
    m.scale(1, 2, 3);
    m.translate(4, -5, 6);
    vornMatrix inv = m;
    ASSERT_TRUE(inv.invert());
    vornMatrix p = m * inv;
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(p.e[k], (k % 5 == 0) ? 1.0 : 0.0, 1e-12);
}

TEST(Matrix, ScaleFactorNormalAndFloatForms) {
    vornMatrix m;
    m.scale(1, 2, 3);
    EXPECT_DOUBLE_EQ(m.largest_scale_factor(), 3.0);

    vornMatrix r;
    r.rotate_deg(0, 0, 90);
    vornVectorf n;
    r.transform_normal(vornVectorf{1, 0, 0}, n);  // transpose: the inverse rotation
    EXPECT_NEAR(n.x, 0.0f, 1e-6f);
    EXPECT_NEAR(n.y, -1.0f, 1e-6f);

    float f[16];
    for (int k = 0; k < 16; ++k) f[k] = 0.1f * k;
    vornMatrix g;
    g.from_float_array(f);
    EXPECT_EQ(g.e[7], static_cast<double>(0.7f));
}

TEST(Matrix, PrintsFourRows) {
    testing::internal::CaptureStdout();
    vornMatrix().print();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(" [ 1.000000 0.000000 0.000000 0.000000 ]\n", 0), 0u);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
}

}  // namespace

namespace {

TEST(Matrix, ArgumentsMayReferToTheMatrixItself) {
    struct Case {
        const char* name;
        void (*apply)(vornMatrix&);
        void (*expected)(vornMatrix&);
    } cases[] = {
        {"scale", [](vornMatrix& m) { m.scale(m.e[0], m.e[0], m.e[0]); },
         [](vornMatrix& m) { m.scale(2.0, 2.0, 2.0); }},
        {"rotate", [](vornMatrix& m) { m.rotate(m.e[13], m.e[13], m.e[13]); },
         [](vornMatrix& m) { m.rotate(0.5, 0.5, 0.5); }},
        {"translate", [](vornMatrix& m) { m.translate(m.e[13], m.e[13], m.e[13]); },
         [](vornMatrix& m) { m.translate(0.5, 0.5, 0.5); }},
    };
    for (const Case& c : cases) {
        vornMatrix a, b;
        a.e[0] = b.e[0] = 2.0;
        a.e[13] = b.e[13] = 0.5;
        c.apply(a);
        c.expected(b);
        for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(a.e[k], b.e[k]) << c.name << " " << k;
    }
}

}  // namespace
