// The sub-patches of an initialised "nurbs" surface: the box they give it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "nurbs.h"
#include "nurbs_test_surfaces.h"
#include "solmere_test_paths.h"
#include "vorn/geometry.h"
#include "vorn/memory.h"
#include "vorn/node.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

using vorn::geo::NurbsBezierPatch;
using vorn::geo::NurbsHit;
using vorn::geo::NurbsSubPatch;
using vorn::geo::vornNurbs;
using vorn_test::MessageCapture;
using namespace nurbs_test;

namespace {

// The biquadratic bump over the unit square: the middle control point raised to 2, so that
// z = 8·s(1 - s)·t(1 - t), whose largest value is 0.5 at the centre.
Surface bump() {
    Surface s;
    s.uorder = s.vorder = 3;
    s.uknot = s.vknot = {0, 0, 0, 1, 1, 1};
    s.Pw.clear();
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s.Pw.insert(s.Pw.end(), {i / 2.0, j / 2.0, i == 1 && j == 1 ? 2.0 : 0.0, 1.0});
    return s;
}

// A scene with the plug-in's geometry registered from this program; the curvature factor in
// force is set for the test and put back afterwards.
struct FactorSession : NurbsSession {
    double before = vorn::geo::curvature_factor();
    explicit FactorSession(float factor) { vorn::geo::geometry_dso_installer()->build(scene(), &factor); }
    ~FactorSession() {
        float f = static_cast<float>(before);
        vorn::geo::geometry_dso_installer()->build(scene(), &f);
    }
};

}  // namespace

// The box after init: the union of the sub-patch boxes, not the control net's (whose top is at
// 2), and never below the surface's true top of 0.5.
TEST(NurbsBounds, BoxAfterInitIsTheUnionOfTheSubPatchBoxes) {
    for (float factor : {2.0f, 5.0f}) {
        SCOPED_TRACE(factor);
        FactorSession s(factor);
        vornNurbs* o = make(s.scene(), bump());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->box[5], 2.0);  // the build's box: the control net's
        ASSERT_TRUE(o->init(s.scene()));
        double box[6] = {1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
        for (const NurbsSubPatch& p : o->patches)
            for (int c = 0; c < 3; ++c) {
                box[c] = std::min(box[c], p.box[c]);
                box[c + 3] = std::max(box[c + 3], p.box[c + 3]);
            }
        for (int c = 0; c < 6; ++c) EXPECT_EQ(o->box[c], box[c]) << c;
        double lo[3], hi[3];
        ASSERT_TRUE(o->bounds(lo, hi));
        EXPECT_GE(hi[2], 0.5);
        // The centre sub-patch of the grid: its middle control point lies 0.5·(1 + 1/(n·n))^2 high.
        const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(o->patches.size()))));
        EXPECT_NEAR(hi[2], 0.5 * std::pow(1.0 + 1.0 / (n * n), 2), 1e-12) << n << " x " << n;
        EXPECT_NEAR(lo[2], 0.0, 1e-15);
        EXPECT_NEAR(lo[0], 0.0, 1e-15);
        EXPECT_NEAR(hi[1], 1.0, 1e-15);
        if (factor == 2.0f) {
            EXPECT_NEAR(hi[2], 0.5124, 1e-4);
        }
        o->exit(s.scene());
        release(o);
    }
}

TEST(NurbsBounds, NoPatchLeftGivesAZeroBox) {
    FactorSession s(2.0f);
    MessageCapture log;
    Surface none = bump();
    none.umax = 0;  // a range of one value: no patch
    vornNurbs* o = make(s.scene(), none);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->init(s.scene()));
    EXPECT_EQ(o->primitive_count(), 0);
    EXPECT_EQ(log.count_containing("has no patches left"), 1);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(o->box[c], 0.0) << c;
    release(o);
}
