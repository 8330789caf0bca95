// The sub-patches of an initialised "nurbs" surface: the box they give it, and that they close
// the surface where they meet (rays through their shared edges and corners hit it exactly once).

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

// A rational biquadratic surface of 2 x 2 Bezier patches (an interior knot in each direction)
// with uneven weights: edges shared by Bezier patches as well as by sub-patches.
Surface quilt() {
    Surface s;
    s.uorder = s.vorder = 3;
    s.Pw.clear();
    s.uknot = s.vknot = {0, 0, 0, 0.4, 1, 1, 1};
    const double z[4] = {0.0, 0.8, 0.6, 0.0}, w[4] = {1.0, 1.5, 0.7, 1.0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double weight = w[i] * w[j];
            const double p[3] = {i / 3.0, j / 3.0, z[i] * z[j] + 0.1 * i};
            s.Pw.insert(s.Pw.end(), {weight * p[0], weight * p[1], weight * p[2], weight});
        }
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

// How many sub-patches take the ray origin + t·direction at t = `at` (each asked with a fresh
// ray, as the core asks them); hits elsewhere along the ray are not counted.
int hits_at(vornNurbs& o, const double origin[3], const double direction[3], double expected) {
    int n = 0;
    for (int i = 0; i < o.primitive_count(); ++i) {
        vornRay ray;
        ray.origin = vornVector(origin[0], origin[1], origin[2]);
        ray.direction = vornVector(direction[0], direction[1], direction[2]);
        ray.min_distance = 0.0;
        ray.max_distance = 1e30;
        if (o.intersect_primitive(ray, i) && std::fabs(ray.hit_distance - expected) < 1e-6) ++n;
    }
    return n;
}

// A ray that meets the surface point it was aimed at after 3 of its direction's lengths.
struct Ray {
    double origin[3], direction[3];
    static constexpr double at = 3.0;
};

// Rays through points of every edge of every sub-patch (its corners among them, each edge cut
// into `steps` pieces), straight down and slanting: the edges shared by sub-patches and Bezier
// patches, and the surface's own edges, where another surface may join it.
std::vector<Ray> boundary_rays(const vornNurbs& o, int steps) {
    std::vector<Ray> rays;
    auto add = [&](const NurbsBezierPatch& b, double s, double t) {
        NurbsHit h;
        if (!vorn::geo::evaluate_patch(b, s, t, h, false)) return;
        const double down[3] = {0.0, 0.0, -1.0}, slant[3] = {0.3, -0.2, -1.0};
        for (const double* d : {down, slant}) {
            Ray r;
            for (int c = 0; c < 3; ++c) {
                r.direction[c] = d[c];
                r.origin[c] = h.P[c] - Ray::at * d[c];
            }
            rays.push_back(r);
        }
    };
    for (const NurbsSubPatch& sub : o.patches)
        for (int k = 0; k <= steps; ++k) {
            const double f = static_cast<double>(k) / steps;
            const double s = sub.s0 + (sub.s1 - sub.s0) * f, t = sub.t0 + (sub.t1 - sub.t0) * f;
            for (double edge : {sub.s0, sub.s1}) add(*sub.patch, edge, t);
            for (double edge : {sub.t0, sub.t1}) add(*sub.patch, s, edge);
        }
    return rays;
}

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

// Every ray through an edge or a corner of the sub-patches is taken by exactly one of them, at
// factors 2, 5 and 8, on a single Bezier patch and across Bezier patches.
TEST(NurbsWatertight, RaysThroughSharedEdgesAndCornersHitExactlyOnce) {
    for (float factor : {2.0f, 5.0f, 8.0f})
        for (int shape = 0; shape < 2; ++shape) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << (shape ? " quilt" : " bump"));
            FactorSession s(factor);
            vornNurbs* o = make(s.scene(), shape ? quilt() : bump());
            ASSERT_NE(o, nullptr);
            ASSERT_TRUE(o->init(s.scene()));
            ASSERT_GT(o->primitive_count(), 1);
            const std::vector<Ray> rays = boundary_rays(*o, 4);
            int missed = 0, twice = 0;
            for (const Ray& r : rays) {
                const int n = hits_at(*o, r.origin, r.direction, Ray::at);
                missed += n == 0;
                twice += n > 1;
            }
            EXPECT_EQ(missed, 0) << "of " << rays.size();
            EXPECT_EQ(twice, 0) << "of " << rays.size();
            o->exit(s.scene());
            release(o);
        }
}

namespace {

void normalise(double v[3]) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; ++c) v[c] /= l;
}

// Rays that meet the surface point p (object space) after kReach: slanting down (through a
// corner), or (along an edge whose tangent is e) running down along the edge, in the plane of the
// edge and of straight down, and 1e-7 out of that plane on either side.
constexpr double kReach = 3.0;
void slanted_ray(const double p[3], std::vector<Ray>& rays) {
    double d[3] = {0.3, -0.2, -1.0};
    normalise(d);
    Ray r;
    for (int c = 0; c < 3; ++c) {
        r.direction[c] = d[c];
        r.origin[c] = p[c] - kReach * d[c];
    }
    rays.push_back(r);
}
void rays_along(const double p[3], const double e[3], std::vector<Ray>& rays) {
    double t[3] = {e[0], e[1], e[2]};
    normalise(t);
    double along[3] = {0.3 * t[0], 0.3 * t[1], 0.3 * t[2] - 1.0};
    normalise(along);
    double across[3] = {-t[1], t[0], 0.0};  // the normal of the plane of the edge and of straight down
    normalise(across);
    for (double off : {0.0, 1e-7, -1e-7}) {
        Ray r;
        for (int c = 0; c < 3; ++c) r.direction[c] = along[c] + off * across[c];
        normalise(r.direction);
        for (int c = 0; c < 3; ++c) r.origin[c] = p[c] - kReach * r.direction[c];
        rays.push_back(r);
    }
}

// The sweep's rays of a surface: through every corner of its sub-patches and along the middle of
// every edge (each once: the low corner and low edges of each, the high ones where they are the
// surface's).
std::vector<Ray> sweep_rays(const vornNurbs& o) {
    std::vector<Ray> rays;
    for (const NurbsSubPatch& sub : o.patches) {
        const NurbsBezierPatch& b = *sub.patch;
        const bool high_s = sub.s1 == 1.0, high_t = sub.t1 == 1.0;
        const double sm = 0.5 * (sub.s0 + sub.s1), tm = 0.5 * (sub.t0 + sub.t1);
        NurbsHit h;
        for (double s : {sub.s0, sub.s1})
            for (double t : {sub.t0, sub.t1})
                if ((s == sub.s0 || high_s) && (t == sub.t0 || high_t) &&
                    vorn::geo::evaluate_patch(b, s, t, h, false))
                    slanted_ray(h.P, rays);
        for (double t : {sub.t0, sub.t1})
            if ((t == sub.t0 || high_t) && vorn::geo::evaluate_patch(b, sm, t, h, false))
                rays_along(h.P, h.Pu, rays);
        for (double s : {sub.s0, sub.s1})
            if ((s == sub.s0 || high_s) && vorn::geo::evaluate_patch(b, s, tm, h, false))
                rays_along(h.P, h.Pv, rays);
    }
    return rays;
}

}  // namespace

// Through the core's own ray tracer, at curvature factors 1 to 20: rays through every corner of
// the sub-patches and along every edge, slanting, and 1e-7 out of the edge's plane, on a single
// Bezier patch, across Bezier patches and on a surface placed away from the origin, never pass
// through the surface.
TEST(NurbsWatertight, TracedRaysThroughCornersAndAlongEdgesNeverMiss) {
    for (int shape = 0; shape < 3; ++shape)
        for (int factor = 1; factor <= 20; ++factor) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << " shape " << shape);
            FactorSession s(static_cast<float>(factor));
            // The quilt also turned and moved away from the origin.
            const vornMatrix placement = nurbs_test::turned_and_moved(12.0, -7.0, 3.0);
            nurbs_test::add_surface(s.api(), "surface", shape ? quilt() : bump(),
                                    shape == 2 ? &placement : nullptr);
            s.api().end_scene();
            ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
            vornNurbs* o = nurbs_test::surface_of(vorn_scene_hierarchy_get(s.scene())->root->first_child);
            ASSERT_NE(o, nullptr);
            const std::vector<Ray> rays = sweep_rays(*o);
            int missed = 0;
            for (const Ray& r : rays) {
                vornVector origin(r.origin[0], r.origin[1], r.origin[2]),
                    direction(r.direction[0], r.direction[1], r.direction[2]);
                if (shape == 2) {
                    vornVector wo, wd;
                    placement.transform_pos(origin, wo);
                    placement.transform_dir(direction, wd);
                    origin = wo, direction = wd;
                }
                vornRay ray;
                ray.scene = s.scene();
                ray.origin = origin;
                ray.direction = direction;
                ray.min_distance = 0.0;
                missed += !ray.intersect() || ray.hit_distance > kReach + 1e-6;
            }
            EXPECT_EQ(missed, 0) << "of " << rays.size() << " rays, " << o->primitive_count()
                                 << " sub-patches";
        }
}
