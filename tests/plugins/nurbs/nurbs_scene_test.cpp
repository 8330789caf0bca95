// "nurbs" objects in a scene through the real core and the plug-in loaded by file name: made from
// statements and from scene text, hit through the core's rays.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nurbs.h"
#include "nurbs_test_surfaces.h"
#include "solmere_test_paths.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/tex_area.h"
#include "vorn_test_support.h"

namespace fs = std::filesystem;
using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

using nurbs_test::kDoubles;

using nurbs_test::Surface;

// The rational quarter cylinder of radius 1 about y, from (1, 0, 0) to (0, 0, 1), 2 long.
Surface quarter_cylinder() {
    Surface s;
    s.uorder = 3;
    s.uknot = {0, 0, 0, 1, 1, 1};
    const double h = std::sqrt(0.5);
    s.Pw.clear();
    for (double y : {0.0, 2.0}) {
        const double row[12] = {1, y, 0, 1, h, y * h, h, h, 0, y, 1, 1};
        s.Pw.insert(s.Pw.end(), row, row + 12);
    }
    return s;
}

void surface_object(vornScene_api& api, const char* name, const Surface& s, const vornMatrix* m = nullptr,
                    const char* material = nullptr) {
    nurbs_test::add_surface(api, name, s, m, material);
}

vornVector unit(vornVector v) {
    v.normalize();
    return v;
}

struct Hit {
    bool hit = false;
    double t = 0;
    vornVector n;
    float u = 0, v = 0;
    bool backside = false;
};

Hit trace(vornScene* scene, vornVector origin, vornVector direction) {
    vornRay ray;
    ray.scene = scene;
    ray.origin = origin;
    direction.normalize();
    ray.direction = direction;
    ray.min_distance = 0.0;
    Hit h;
    h.hit = ray.intersect();
    if (h.hit) h.t = ray.hit_distance, h.n = ray.normal, h.u = ray.u, h.v = ray.v, h.backside = ray.backside;
    return h;
}

vornMatrix placement() {
    return nurbs_test::turned_and_moved(0.5, -1.0, 0.25);
}

// The analytic hit of a world ray on the placed quarter cylinder: distance and world normal
// facing the ray; false for a miss.
bool cylinder_hit(const vornVector& o, const vornVector& d, double& t, vornVector& n) {
    vornMatrix inv = placement();
    inv.invert();
    vornVector lo, ld;
    inv.transform_pos(o, lo);
    inv.transform_dir(d, ld);
    // x^2 + z^2 = 1 with x, z >= 0 and 0 <= y <= 2.
    const double a = ld.x * ld.x + ld.z * ld.z, b = 2 * (lo.x * ld.x + lo.z * ld.z),
                 c = lo.x * lo.x + lo.z * lo.z - 1;
    const double disc = b * b - 4 * a * c;
    if (a == 0 || disc < 0) return false;
    for (double r : {(-b - std::sqrt(disc)) / (2 * a), (-b + std::sqrt(disc)) / (2 * a)}) {
        if (r < 0) continue;
        const vornVector p = lo + ld * r;
        if (p.x < 0 || p.z < 0 || p.y < 0 || p.y > 2) continue;
        t = r;
        vornVector local(p.x, 0, p.z), w;
        placement().transform_dir(local, w);
        w.normalize();
        n = w.dot(d) > 0 ? -w : w;
        return true;
    }
    return false;
}

// Parallel rays down a 64 x 64 grid across the placed cylinder, as an orthographic camera sees it.
template <class Check>
void orthographic_grid(Check check) {
    const vornVector d = unit(vornVector(-1, 0.3, -1));
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            // A plane across the direction, 4 m wide, centred on the cylinder's middle.
            const vornVector side = unit(vornVector(1, 0, -1)), up = unit(side.cross(d));
            const vornVector o = vornVector(1.5, 0.5, 2.0) + side * (-2.0 + 4.0 * (i + 0.5) / 64) +
                                 up * (-2.0 + 4.0 * (j + 0.5) / 64);
            check(o, d);
        }
}

using nurbs_test::surface_of;

struct NurbsScene : testing::Test {
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vorn_nurbs_scene_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace

TEST(NurbsSceneObjects, BilinearPatchFromStatementsIsHitOnBothSides) {
    Session s({"vorngeometry_nurbs.so"});
    ASSERT_TRUE(s.loaded);
    surface_object(s.api(), "patch", Surface{});
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL)) << s.render->last_error();
    const Hit above = trace(s.scene(), {0.5, 1.5, 5}, {0, 0, -1});
    ASSERT_TRUE(above.hit);
    EXPECT_NEAR(above.t, 5.0, 1e-6);
    EXPECT_NEAR(above.u, 0.25, 1e-5);
    EXPECT_NEAR(above.v, 0.75, 1e-5);
    EXPECT_NEAR(above.n.z, 1.0, 1e-5);
    EXPECT_FALSE(above.backside);
    const Hit below = trace(s.scene(), {0.5, 1.5, -5}, {0, 0, 1});
    ASSERT_TRUE(below.hit);
    EXPECT_NEAR(below.t, 5.0, 1e-6);
    EXPECT_NEAR(below.n.z, -1.0, 1e-5);
    EXPECT_TRUE(below.backside);
    EXPECT_FALSE(trace(s.scene(), {2.5, 1.5, 5}, {0, 0, -1}).hit);
    // Occlusion: blocked through the patch, free beside it and short of it.
    vornRay shadow;
    shadow.scene = s.scene();
    shadow.origin = {0.5, 1.5, 5};
    shadow.direction = {0, 0, -1};
    shadow.min_distance = 0.0;
    shadow.max_distance = 10.0;
    EXPECT_TRUE(shadow.occluded());
    shadow.max_distance = 4.9;
    EXPECT_FALSE(shadow.occluded());
    shadow.max_distance = 10.0;
    shadow.origin = {2.5, 1.5, 5};
    EXPECT_FALSE(shadow.occluded());
    // Several rays at once: the patch's own test takes them one by one.
    const vornVector origins[3] = {{0.5, 1.5, 5}, {0.5, 1.5, 5}, {2.5, 1.5, 5}};
    const vornVector directions[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const double far[3] = {10.0, 4.9, 10.0};
    std::uint8_t blocked[3] = {7, 7, 7};
    shadow.occluded_many(3, origins, directions, far, blocked);
    EXPECT_EQ(blocked[0], 1);
    EXPECT_EQ(blocked[1], 0);
    EXPECT_EQ(blocked[2], 0);
}

TEST(NurbsSceneObjects, RefusedSurfaceMakesNoObject) {
    Session s({"vorngeometry_nurbs.so"});
    MessageCapture capture;
    Surface bad;
    bad.uorder = 1;
    surface_object(s.api(), "bad", bad);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    EXPECT_EQ(capture.count("NURBS surface order should be greater than 1\n"), 1);
    EXPECT_FALSE(trace(s.scene(), {0.5, 1.5, 5}, {0, 0, -1}).hit);
}

TEST_F(NurbsScene, RefusedSurfaceIsWrittenAsItWasRead) {
    const fs::path file = dir_ / "refused.mzl";
    {
        Session s({"vorngeometry_nurbs.so"});
        MessageCapture quiet;
        ASSERT_TRUE(s.render->set_scene_output(1, file.c_str(), false));
        Surface bad;
        bad.uorder = 1;
        surface_object(s.api(), "bad", bad);
        s.api().end_scene();
    }
    Session s({"vorngeometry_nurbs.so"});
    MessageCapture capture;
    ASSERT_TRUE(s.render->parse(file.c_str(), 0, false, nullptr)) << s.render->last_error();
    EXPECT_EQ(capture.count("NURBS surface order should be greater than 1\n"), 1);
}

TEST(NurbsSceneObjects, HiddenSurfaceIsNotHit) {
    Session s({"vorngeometry_nurbs.so"});
    Surface patch;
    s.api().object_begin("patch", false);
    s.api().geometry_begin("nurbs");
    s.api().parameter("uorder", VORN_TYPE_INT, &patch.uorder);
    s.api().parameter("vorder", VORN_TYPE_INT, &patch.vorder);
    const vornPacked_array u{patch.uknot.data(), 4}, pw{patch.Pw.data(), 16};
    s.api().parameter("uknot", kDoubles, &u);
    s.api().parameter("vknot", kDoubles, &u);
    s.api().parameter("Pw", kDoubles, &pw);
    s.api().parameter("umax", VORN_TYPE_DOUBLE, &patch.umax);
    s.api().parameter("vmax", VORN_TYPE_DOUBLE, &patch.vmax);
    s.api().geometry_end();
    s.api().object_end();
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    EXPECT_FALSE(trace(s.scene(), {0.5, 1.5, 5}, {0, 0, -1}).hit);
}

TEST(NurbsSceneObjects, PlacedQuarterCylinderMatchesItsClosedForm) {
    Session s({"vorngeometry_nurbs.so"});
    const vornMatrix m = placement();
    surface_object(s.api(), "cylinder", quarter_cylinder(), &m);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL)) << s.render->last_error();
    int hits = 0, misses = 0;
    orthographic_grid([&](const vornVector& o, const vornVector& d) {
        double t = 0;
        vornVector n;
        const bool expected = cylinder_hit(o, d, t, n);
        const Hit h = trace(s.scene(), o, d);
        // Rays that graze the outline are not judged.
        if (expected && std::fabs(n.dot(d)) < 1e-3) return;
        ASSERT_EQ(h.hit, expected) << o.x << " " << o.y << " " << o.z;
        if (!expected) {
            ++misses;
            return;
        }
        ++hits;
        EXPECT_NEAR(h.t, t, 2e-5);
        EXPECT_NEAR(h.n.dot(n), 1.0, 1e-5);
    });
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 500);
}

TEST_F(NurbsScene, SceneTextRoundTripGivesTheSameHits) {
    const fs::path file = dir_ / "cylinder.mzl";
    std::vector<Hit> first;
    {
        Session s({"vorngeometry_nurbs.so"});
        ASSERT_TRUE(s.render->set_scene_output(1, file.c_str(), false));
        const vornMatrix m = placement();
        surface_object(s.api(), "cylinder", quarter_cylinder(), &m);
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        orthographic_grid(
            [&](const vornVector& o, const vornVector& d) { first.push_back(trace(s.scene(), o, d)); });
    }
    {
        // Written from the surface's parameter block by the installer's table.
        std::ifstream in(file);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(text.find("parameter \"uknot\" packed double 6 0 0 0 1 1 1"), std::string::npos) << text;
        EXPECT_NE(text.find("parameter \"umin\" double 0"), std::string::npos) << text;
        EXPECT_EQ(text.find("\"trim_nedges\""), std::string::npos) << text;  // empty arrays stay out
    }
    Session s({"vorngeometry_nurbs.so"});
    ASSERT_TRUE(s.render->parse(file.c_str(), 0, false, nullptr)) << s.render->last_error();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    size_t k = 0, hits = 0;
    orthographic_grid([&](const vornVector& o, const vornVector& d) {
        const Hit h = trace(s.scene(), o, d);
        const Hit& want = first[k++];
        ASSERT_EQ(h.hit, want.hit);
        hits += h.hit;
        if (h.hit) {
            EXPECT_EQ(h.t, want.t);
        }
    });
    EXPECT_GT(hits, 500u);
}

namespace {

// Mean green radiance the illumination module returns for camera rays straight down from
// (0, 0, height).
double mean_radiance_below(Session& s, double height, int samples, uint64_t seed) {
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    r->reset_samples(seed);
    double mean = 0;
    for (int k = 0; k < samples; ++k) {
        r->reset();
        r->type = VORN_RAY_CAMERA;
        r->origin = {0, 0, height};
        r->direction = {0, 0, -1};
        vornColor c;
        s.scene()->illum->compute_radiance(c, *r);
        mean += c.g / samples;
    }
    return mean;
}

// A white diffuse plane of reflectance 0.5 at z = 0, 40 m wide, as a "nurbs" patch or as the
// two-triangle quad, under an even sky of radiance L seen from above.
double rendered_plane(bool as_surface, float L) {
    Session s({"vornbsdf.so", "vorngeometry_nurbs.so"});
    EXPECT_TRUE(s.loaded);
    vorn_test::grey(s.api(), "white", 0.5f);
    if (as_surface) {
        Surface plane;
        plane.Pw = {-20, -20, 0, 1, 20, -20, 0, 1, -20, 20, 0, 1, 20, 20, 0, 1};
        surface_object(s.api(), "plane", plane, nullptr, "white");
    } else {
        vorn_test::quad(s.api(), "plane", "white", {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}});
    }
    vornShader* env = nullptr;
    s.api().shader_begin(0, "vorn_envmap");
    const vornColor sky(L);
    s.api().parameter("color", VORN_TYPE_COLOR, &sky);
    env = s.api().shader_current();
    s.api().shader_end();
    s.api().camera_begin("above");
    const vornVector pos{0, 0, 0.5}, dir{0, 0, -1}, up{0, 1, 0};
    s.api().parameter("position", VORN_TYPE_VECTOR, &pos);
    s.api().parameter("direction", VORN_TYPE_VECTOR, &dir);
    s.api().parameter("up", VORN_TYPE_VECTOR, &up);
    s.api().parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
    s.api().camera_end();
    s.api().end_scene();
    EXPECT_TRUE(s.render->setup(VORN_SETUP_ALL));
    return mean_radiance_below(s, 0.5, 8000, 91);
}

}  // namespace

TEST(NurbsRender, FlatPatchUnderAnEvenSkyShowsHalfTheSkyLikeItsQuad) {
    const float L = 1.5f;
    const double surface = rendered_plane(true, L), quad = rendered_plane(false, L);
    EXPECT_NEAR(surface, 0.5 * L, 0.01 * 0.5 * L);
    EXPECT_NEAR(surface, quad, 0.01 * quad);
}

TEST(NurbsSceneObjects, TwoSurfacesShareOneThreadSlotAndReadBackTheirParameters) {
    Session s({"vorngeometry_nurbs.so"});
    Surface a, b;
    b.umin = 0.25;
    b.vmax = 0.75;
    surface_object(s.api(), "a", a);
    surface_object(s.api(), "b", b);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornGroup_item* first = vorn_scene_hierarchy_get(s.scene())->root->first_child;
    ASSERT_TRUE(first && first->next);
    vorn::geo::vornNurbs* objects[2] = {};
    int k = 0;
    for (vornGroup_item* item : {first, first->next}) {
        ASSERT_NE(item->object, nullptr);
        vorn::geo::vornNurbs_parameters* p = nullptr;
        ASSERT_TRUE(item->object->info(nullptr, 118, &p));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->uorder, 2);
        EXPECT_EQ(p->Pw.count, 16);
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
        objects[k++] = reinterpret_cast<vorn::geo::vornNurbs*>(reinterpret_cast<char*>(p) -
                                                               offsetof(vorn::geo::vornNurbs, parameters));
        _Pragma("GCC diagnostic pop");
    }
    EXPECT_EQ(objects[1]->parameters.umin, 0.25);
    EXPECT_EQ(objects[1]->parameters.vmax, 0.75);
    EXPECT_GE(objects[0]->tls_slot, 16);
    EXPECT_EQ(objects[0]->tls_slot, objects[1]->tls_slot);
    EXPECT_EQ(objects[0]->primitive_count(), 1);
}

// A surface that leaves its ranges unset has the range [0, 0]: no patches, a warning, no hits.
TEST(NurbsSceneObjects, UnsetRangeLeavesNoPatches) {
    Session s({"vorngeometry_nurbs.so"});
    MessageCapture capture;
    Surface unset;
    unset.umax = 0;
    unset.vmax = 0;
    surface_object(s.api(), "flat", unset);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    EXPECT_EQ(capture.count_containing("has no patches left"), 1);
    EXPECT_FALSE(trace(s.scene(), {0.5, 1.5, 5}, {0, 0, -1}).hit);
    EXPECT_FALSE(trace(s.scene(), {0.0, 0.0, 5}, {0, 0, -1}).hit);
}

TEST(NurbsSceneObjects, SurfacesAreLeftOutWhenTheSceneOptionSaysSo) {
    for (const uint8_t shown : {uint8_t{1}, uint8_t{0}}) {
        Session s({"vorngeometry_nurbs.so"});
        surface_object(s.api(), "patch", Surface{});
        s.api().end_scene();
        s.scene()->options.nurbs = shown;
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        EXPECT_EQ(trace(s.scene(), {0.5, 1.5, 5}, {0, 0, -1}).hit, shown == 1);
    }
}

TEST(NurbsSceneObjects, QuarterCylinderHitThroughTheObjectsOperations) {
    Session s({"vorngeometry_nurbs.so"});
    surface_object(s.api(), "cylinder", quarter_cylinder());
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vorn::geo::vornNurbs* o = surface_of(vorn_scene_hierarchy_get(s.scene())->root->first_child);
    ASSERT_NE(o, nullptr);
    // A ray of a render thread: the hit record lies in its thread's storage.
    vornRay& ray = *vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    ray.reset();
    ASSERT_NE(ray.thread_data, nullptr);
    ray.origin = {2, 1, 2};
    ray.direction = {-1, 0, -1};  // not of unit length: t counts in it
    ray.min_distance = 0.0;
    ray.max_distance = 1e20;
    ASSERT_TRUE(o->intersect(ray));
    EXPECT_NEAR(ray.hit_distance, 1.2928932, 1e-6);
    o->finish_hit(ray);
    const vorn::geo::NurbsHit& h = *o->thread_hit(ray);
    EXPECT_NEAR(h.u, 0.5, 1e-5);
    EXPECT_NEAR(h.v, 0.5, 1e-5);
    const double pu[3] = {-1.1715729, 0, 1.1715729}, pv[3] = {0, 2, 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(h.Pu[c], pu[c], 1e-5) << c;
        EXPECT_NEAR(h.Pv[c], pv[c], 1e-5) << c;
    }
    EXPECT_TRUE(ray.backside);
    EXPECT_NEAR(ray.normal.x, 0.7071068, 1e-5);
    EXPECT_NEAR(ray.normal.y, 0.0, 1e-5);
    EXPECT_NEAR(ray.normal.z, 0.7071068, 1e-5);
    // The same distance again is no new hit.
    ray.max_distance = ray.hit_distance;
    EXPECT_FALSE(o->intersect(ray));
    vornTex_area area;
    area.dPdu = {9, 9, 9};
    EXPECT_EQ(o->surface_info(ray, area), 1);
    EXPECT_NEAR(area.u, 0.5, 1e-5);
    EXPECT_EQ(area.dPdu.x, 9.0f);  // request word 0: u and v only
}

// Through the core's acceleration structure too, no ray through the edges and corners of the
// sub-patches leaks: vertical rays onto the biquadratic bump z = 8·s(1 - s)·t(1 - t).
TEST(NurbsSceneObjects, RaysThroughSubPatchEdgesDoNotLeak) {
    Session s({"vorngeometry_nurbs.so"});
    surface_object(s.api(), "bump", nurbs_test::bump());
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vorn::geo::vornNurbs* o = surface_of(vorn_scene_hierarchy_get(s.scene())->root->first_child);
    ASSERT_NE(o, nullptr);
    ASSERT_GT(o->primitive_count(), 1);
    int rays = 0, missed = 0;
    for (const vorn::geo::NurbsSubPatch& sub : o->patches)
        for (int k = 0; k <= 4; ++k) {
            // Points of its high edges, its corner among them (x = s and y = t on this surface).
            const double f = k / 4.0;
            const double points[2][2] = {{sub.s1, sub.t0 + (sub.t1 - sub.t0) * f},
                                         {sub.s0 + (sub.s1 - sub.s0) * f, sub.t1}};
            for (const auto& p : points) {
                const double z = 8 * p[0] * (1 - p[0]) * p[1] * (1 - p[1]);
                const Hit h = trace(s.scene(), {p[0], p[1], 5}, {0, 0, -1});
                ++rays;
                if (!h.hit) {
                    ++missed;
                    continue;
                }
                EXPECT_NEAR(h.t, 5 - z, 1e-6) << p[0] << " " << p[1];
            }
        }
    EXPECT_EQ(missed, 0) << "of " << rays;
}

// Refused and accepted surfaces leave no block of the core's memory behind with their scene.
TEST(NurbsSceneObjects, SurfacesLeaveNoLiveBlocks) {
    { Session warm({"vorngeometry_nurbs.so"}); }  // the plug-in's first load keeps what it keeps
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        Session s({"vorngeometry_nurbs.so"});
        MessageCapture capture;
        Surface bad;
        bad.uorder = 1;
        surface_object(s.api(), "bad", bad);
        surface_object(s.api(), "good", quarter_cylinder());
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        EXPECT_TRUE(trace(s.scene(), {2, 1, 2}, {-1, 0, -1}).hit);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}
