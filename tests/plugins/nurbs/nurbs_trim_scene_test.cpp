// Trimmed "nurbs" surfaces through the real core and the plug-in loaded by file name: sub-patches
// dropped and marked by a hole, and holes seen by rays of scenes read from scene text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nurbs.h"
#include "nurbs_test_surfaces.h"
#include "solmere_test_paths.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace fs = std::filesystem;
using vorn_test::Session;

namespace {

constexpr int32_t kDoubles = VORN_TYPE_ARRAY | VORN_TYPE_DOUBLE;
constexpr int32_t kInts = VORN_TYPE_ARRAY | VORN_TYPE_INT;
constexpr int32_t kFlags = VORN_TYPE_ARRAY | VORN_TYPE_BOOL;

struct Trim {
    std::vector<int32_t> nedges, inside, order, nknots;
    std::vector<double> emin, emax, knots, uvw;

    void square(double lo, double hi) {
        const double p[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
        nedges.push_back(4);
        for (int i = 0; i < 4; ++i) {
            const double* a = p[i];
            const double* b = p[(i + 1) % 4];
            order.push_back(2);
            nknots.push_back(4);
            emin.push_back(0);
            emax.push_back(1);
            knots.insert(knots.end(), {0, 0, 1, 1});
            uvw.insert(uvw.end(), {a[0], a[1], 1, b[0], b[1], 1});
        }
    }
    void circle(double cx, double cy, double r) {
        const double w = std::sqrt(0.5);
        nedges.push_back(4);
        for (int k = 0; k < 4; ++k) {
            const double a = k * M_PI / 2, b = a + M_PI / 2;
            order.push_back(3);
            nknots.push_back(6);
            emin.push_back(0);
            emax.push_back(1);
            knots.insert(knots.end(), {0, 0, 0, 1, 1, 1});
            const double mx = cx + r * (std::cos(a) + std::cos(b)), my = cy + r * (std::sin(a) + std::sin(b));
            uvw.insert(uvw.end(), {cx + r * std::cos(a), cy + r * std::sin(a), 1, w * mx, w * my, w,
                                   cx + r * std::cos(b), cy + r * std::sin(b), 1});
        }
    }
};

// The 2 x 2 patch at z = 0 over u, v in [0, 1] (x = 2u, y = 2v), with `spans` equal knot spans
// in each direction.
void patch_object(vornScene_api& api, const Trim& trim, bool keep_inside, int spans = 1) {
    api.object_begin("patch", true);
    api.geometry_begin("nurbs");
    const int order = 2;
    std::vector<double> knots{0};
    for (int i = 0; i <= spans; ++i) knots.push_back(double(i) / spans);
    knots.push_back(1);
    std::vector<double> pw;
    for (int j = 0; j <= spans; ++j)
        for (int i = 0; i <= spans; ++i) pw.insert(pw.end(), {2.0 * i / spans, 2.0 * j / spans, 0, 1});
    const double lo = 0, hi = 1;
    api.parameter("uorder", VORN_TYPE_INT, &order);
    api.parameter("vorder", VORN_TYPE_INT, &order);
    for (const char* n : {"umin", "vmin"}) api.parameter(n, VORN_TYPE_DOUBLE, &lo);
    for (const char* n : {"umax", "vmax"}) api.parameter(n, VORN_TYPE_DOUBLE, &hi);
    const vornPacked_array k{knots.data(), static_cast<int64_t>(knots.size())};
    const vornPacked_array p{pw.data(), static_cast<int64_t>(pw.size())};
    api.parameter("uknot", kDoubles, &k);
    api.parameter("vknot", kDoubles, &k);
    api.parameter("Pw", kDoubles, &p);
    std::vector<int32_t> inside(trim.nedges.size(), keep_inside ? 1 : 0);
    auto ints = [&](const char* name, const std::vector<int32_t>& v, int32_t type) {
        const vornPacked_array a{v.data(), static_cast<int64_t>(v.size())};
        api.parameter(name, type, &a);
    };
    auto doubles = [&](const char* name, const std::vector<double>& v) {
        const vornPacked_array a{v.data(), static_cast<int64_t>(v.size())};
        api.parameter(name, kDoubles, &a);
    };
    ints("trim_nedges", trim.nedges, kInts);
    ints("trim_inside", inside, kFlags);
    ints("edge_order", trim.order, kInts);
    ints("edge_nknots", trim.nknots, kInts);
    doubles("edge_min", trim.emin);
    doubles("edge_max", trim.emax);
    doubles("edge_knot", trim.knots);
    doubles("edge_uvw", trim.uvw);
    api.geometry_end();
    api.object_end();
}

void floor_quad(vornScene_api& api) {
    api.object_begin("floor", true);
    api.geometry_begin("triangles");
    const vornVectorf v[4] = {{-5, -5, -1}, {5, -5, -1}, {5, 5, -1}, {-5, 5, -1}};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const vornPacked_array pv{v, 4}, pi{idx, 6};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.object_end();
}

// Distance of the closest hit straight down from (x, y, 5); negative for none.
double down(vornScene* scene, double x, double y) {
    vornRay ray;
    ray.scene = scene;
    ray.origin = {x, y, 5};
    ray.direction = {0, 0, -1};
    ray.min_distance = 0.0;
    return ray.intersect() ? ray.hit_distance : -1.0;
}

using nurbs_test::surface_of;

struct TrimScene : testing::Test {
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vorn_trim_scene_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes the patch (and the floor) as scene text and reads it into a fresh session.
    std::unique_ptr<Session> from_text(const Trim& trim, bool keep_inside) {
        const fs::path file = dir_ / "trimmed.mzl";
        {
            Session s({"vorngeometry_nurbs.so"});
            EXPECT_TRUE(s.render->set_scene_output(1, file.c_str(), false));
            patch_object(s.api(), trim, keep_inside);
            floor_quad(s.api());
            s.api().end_scene();
        }
        auto s = std::make_unique<Session>(std::initializer_list<const char*>{"vorngeometry_nurbs.so"});
        EXPECT_TRUE(s->render->parse(file.c_str(), 0, false, nullptr)) << s->render->last_error();
        EXPECT_TRUE(s->render->setup(VORN_SETUP_ALL));
        return s;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(TrimScene, SquareHoleFromSceneTextLetsRaysThroughToTheFloor) {
    Trim t;
    t.square(0.25, 0.75);
    struct Case {
        bool keep;
        double centre, corner;
    } cases[] = {{false, 6.0, 5.0}, {true, 5.0, 6.0}};
    for (const Case& c : cases) {
        auto s = from_text(t, c.keep);
        EXPECT_NEAR(down(s->scene(), 1.0, 1.0), c.centre, 1e-6) << c.keep;
        EXPECT_NEAR(down(s->scene(), 0.2, 0.2), c.corner, 1e-6) << c.keep;
    }
}

TEST_F(TrimScene, RoundHoleTopViewMatchesTheDisk) {
    Trim t;
    t.circle(0.5, 0.5, 0.3);  // x, y: centre (1, 1), radius 0.6
    auto s = from_text(t, false);
    int floor = 0, patch = 0;
    const double pixel = 2.0 / 64;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const double x = (i + 0.5) * pixel, y = (j + 0.5) * pixel;
            const double d = std::hypot(x - 1.0, y - 1.0);
            if (std::fabs(d - 0.6) < 0.5 * pixel) continue;
            const double want = d < 0.6 ? 6.0 : 5.0;
            EXPECT_NEAR(down(s->scene(), x, y), want, 1e-6) << x << " " << y;
            (d < 0.6 ? floor : patch)++;
        }
    EXPECT_GT(floor, 1000);
    EXPECT_GT(patch, 2000);
}

TEST(TrimPatches, SubPatchesInsideAHoleGoAndThoseOnItsEdgeAreMarked) {
    Session s({"vorngeometry_nurbs.so"});
    Trim t;
    t.circle(0.5, 0.5, 0.3);
    patch_object(s.api(), t, false, 8);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vorn::geo::vornNurbs* o = surface_of(vorn_scene_hierarchy_get(s.scene())->root->first_child);
    ASSERT_NE(o, nullptr);
    int inside = 0, crossing = 0, outside = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            // The farthest and nearest points of the cell from the centre.
            const double u0 = i / 8.0, u1 = (i + 1) / 8.0, v0 = j / 8.0, v1 = (j + 1) / 8.0;
            const double fu = std::max(std::fabs(u0 - 0.5), std::fabs(u1 - 0.5));
            const double fv = std::max(std::fabs(v0 - 0.5), std::fabs(v1 - 0.5));
            const double nu =
                (u0 <= 0.5 && 0.5 <= u1) ? 0 : std::min(std::fabs(u0 - 0.5), std::fabs(u1 - 0.5));
            const double nv =
                (v0 <= 0.5 && 0.5 <= v1) ? 0 : std::min(std::fabs(v0 - 0.5), std::fabs(v1 - 0.5));
            const bool in = std::hypot(fu, fv)<0.3, out = std::hypot(nu, nv)> 0.3;
            inside += in;
            outside += out;
            crossing += !in && !out;
        }
    ASSERT_GT(inside, 0);
    EXPECT_EQ(o->primitive_count(), 64 - inside);
    int marked = 0;
    for (const auto& p : o->patches) marked += p.kept == 0;
    EXPECT_EQ(marked, crossing);
    EXPECT_EQ(static_cast<int>(o->patches.size()) - marked, outside);
}

TEST(TrimPatches, KeptSingleLoopShrinksTheExtractionRectangle) {
    Session s({"vorngeometry_nurbs.so"});
    Trim t;
    t.circle(0.5, 0.5, 0.2);
    patch_object(s.api(), t, true, 8);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vorn::geo::vornNurbs* o = surface_of(vorn_scene_hierarchy_get(s.scene())->root->first_child);
    ASSERT_NE(o, nullptr);
    double lo[2], hi[2];
    vorn::geo::extraction_rectangle(*o, lo, hi);
    // The box of the arcs' control points.
    EXPECT_NEAR(lo[0], 0.3, 1e-12);
    EXPECT_NEAR(lo[1], 0.3, 1e-12);
    EXPECT_NEAR(hi[0], 0.7, 1e-12);
    EXPECT_NEAR(hi[1], 0.7, 1e-12);
    for (const auto& b : o->bezier) {
        EXPECT_GE(b.u_lo, 0.3 - 1e-12);
        EXPECT_LE(b.u_hi, 0.7 + 1e-12);
    }
    EXPECT_NEAR(down(s.scene(), 1.0, 1.0), 5.0, 1e-6);
    EXPECT_LT(down(s.scene(), 0.5, 0.5), 0.0);
}
