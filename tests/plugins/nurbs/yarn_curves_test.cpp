// Yarn curves: the build's checks and tables, the segment tests of tubes and ribbons through the
// object's operations, and top views of curves read from scene text through the real core.

#include "yarn_curves.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "solmere_test_paths.h"
#include "vorn/geometry.h"
#include "vorn/memory.h"
#include "vorn/node.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn/tex_area.h"
#include "vorn_test_support.h"

namespace fs = std::filesystem;
using namespace vorn::geo;
using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

constexpr int32_t kPoints = VORN_TYPE_ARRAY | VORN_TYPE_COLOR;
constexpr int32_t kFloats = VORN_TYPE_ARRAY | VORN_TYPE_FLOAT;
constexpr int32_t kInts = VORN_TYPE_ARRAY | VORN_TYPE_INT;

struct Yarn {
    std::vector<float> vertices, normals, uvs, vradius;
    std::vector<int32_t> nvertices, flags, shadingid;
    float radius = 1.0f;
};

// One straight segment from (0, 0, 0) to (10, 0, 0) of radius 0.5.
Yarn segment(int32_t flags) {
    Yarn y;
    y.vertices = {0, 0, 0, 10, 0, 0};
    y.nvertices = {2};
    y.flags = {flags};
    y.radius = 0.5f;
    return y;
}

struct Made {
    vornYarn_curves* object = nullptr;
    ~Made() {
        if (object) {
            object->~vornYarn_curves();
            vorn_free(object);
        }
    }
};

// The object the installer builds from the parameters (null when refused), as the core makes it.
void build(const Yarn& y, Made& out) {
    const vornInstaller* in = yarn_curves_installer();
    void* instance = vorn_malloc(in->instance_size());
    std::memset(instance, 0, in->instance_size());
    in->construct(nullptr, instance);
    auto set = [&](const char* name, int32_t type, const void* data, size_t n) {
        if (n) {
            ASSERT_TRUE(vorn_geometry_set_parameter(in, instance, name, type, data, static_cast<int64_t>(n)));
        }
    };
    set("vertices", kPoints, y.vertices.data(), y.vertices.size() / 3);
    set("normals", kPoints, y.normals.data(), y.normals.size() / 3);
    set("uvs", kFloats, y.uvs.data(), y.uvs.size());
    set("nvertices", kInts, y.nvertices.data(), y.nvertices.size());
    set("flags", kInts, y.flags.data(), y.flags.size());
    set("shadingid", kInts, y.shadingid.data(), y.shadingid.size());
    set("vradius", kFloats, y.vradius.data(), y.vradius.size());
    ASSERT_TRUE(vorn_geometry_set_parameter(in, instance, "radius", VORN_TYPE_FLOAT, &y.radius, 1));
    void* object = in->build(nullptr, instance);
    if (object && object != instance) {
        vorn_parameter_arrays_free(in, instance);
        vorn_free(instance);
    }
    out.object = static_cast<vornYarn_curves*>(object);
}

vornRay down_ray(double x, double y, double z) {
    vornRay r;
    r.origin = {x, y, z};
    r.direction = {0, 0, -1};
    r.min_distance = 0.0;
    r.max_distance = 1e20;
    return r;
}

// The object's closest hit over its primitives, finished.
bool hit(vornYarn_curves& o, vornRay& r) {
    bool any = false;
    for (int i = 0; i < o.primitive_count(); ++i) any = o.intersect_primitive(r, i) || any;
    if (any) o.finish_hit(r);
    return any;
}

}  // namespace

TEST(YarnSegments, FlatAndOrientedRibbonHits) {
    {
        Made m;
        build(segment(2), m);
        ASSERT_NE(m.object, nullptr);
        vornRay r = down_ray(5, 0.2, 10);
        ASSERT_TRUE(hit(*m.object, r));
        EXPECT_NEAR(r.hit_distance, 10.0, 1e-5);
        EXPECT_NEAR(r.u, 0.5, 1e-6);
        EXPECT_NEAR(r.v, 0.7, 1e-6);
        EXPECT_NEAR(r.normal.z, 1.0, 1e-6);
        EXPECT_NEAR(r.geometric_normal.z, 1.0, 1e-6);
        EXPECT_NEAR(r.surface_offset, 0.5, 1e-6);
        EXPECT_NEAR(r.curve_arc_length, 5.0, 1e-5);
        EXPECT_NEAR(r.curve_length, 10.0, 1e-5);
        EXPECT_NEAR(r.curve_radius, 0.5, 1e-6);
        EXPECT_NEAR(r.get_curve_tangent().x, 1.0, 1e-6);
        EXPECT_TRUE(r.flags & VORN_RAYFLAG_CURVE_HIT);
        EXPECT_EQ(r.hit_object, m.object);
        EXPECT_EQ(r.primitive, 0);
    }
    {
        Yarn y = segment(1);
        y.normals = {0, 0, 1, 0, 0, 1};
        Made m;
        build(y, m);
        ASSERT_NE(m.object, nullptr);
        vornRay r = down_ray(5, 0.2, 10);
        ASSERT_TRUE(hit(*m.object, r));
        EXPECT_NEAR(r.hit_distance, 10.0, 1e-5);
        EXPECT_NEAR(r.u, 0.5, 1e-6);
        EXPECT_NEAR(r.v, 0.3, 1e-6);
        EXPECT_NEAR(r.normal.z, 1.0, 1e-6);
        EXPECT_NEAR(r.geometric_normal.z, 1.0, 1e-6);
        EXPECT_NEAR(r.surface_offset, 1e-5, 1e-9);
    }
}

TEST(YarnSegments, TubeSideCapsAndTheirRanges) {
    Made m;
    build(segment(0), m);
    ASSERT_NE(m.object, nullptr);
    vornYarn_curves& o = *m.object;
    // From above: the top of the tube, v 0.5 where the radial direction is the projected normal
    // (the default normal (1, 0, 0) runs along the axis: the reference falls back to another axis).
    vornRay top = down_ray(5, 0, 10);
    ASSERT_TRUE(hit(o, top));
    EXPECT_NEAR(top.hit_distance, 9.5, 1e-5);
    EXPECT_NEAR(top.normal.z, 1.0, 1e-6);
    EXPECT_TRUE(std::isfinite(top.v));
    {
        Yarn y = segment(0);
        y.normals = {0, 0, 1, 0, 0, 1};
        Made n;
        build(y, n);
        vornRay r = down_ray(5, 0, 10);
        ASSERT_TRUE(hit(*n.object, r));
        EXPECT_NEAR(r.v, 0.5, 1e-6);
        EXPECT_NEAR(r.u, 0.5, 1e-6);
    }
    // Along the axis: no side, the start cap at t = 5, or with tmin there the end cap.
    vornRay axis;
    axis.origin = {-5, 0, 0};
    axis.direction = {1, 0, 0};
    axis.min_distance = 0.0;
    ASSERT_TRUE(hit(o, axis));
    EXPECT_NEAR(axis.hit_distance, 5.0, 1e-5);
    EXPECT_NEAR(axis.normal.x, -1.0, 1e-6);
    EXPECT_EQ(axis.u, 0.0f);
    vornRay past = axis;
    past.hit = false;
    past.min_distance = 5.0;
    past.max_distance = 1e20;
    ASSERT_TRUE(hit(o, past));
    EXPECT_NEAR(past.hit_distance, 15.0, 1e-5);
    // Without caps the axis ray meets nothing.
    SegmentView v = make_tube_view(o.set, 0);
    v.start_cap = v.end_cap = false;
    SegmentHit h;
    EXPECT_FALSE(intersect_tube(v, V3(-5, 0, 0), V3(1, 0, 0), 0.0f, 1e20f, h));
    // The near side root at tmin is not taken, the far one is, also when it equals tmin.
    for (double tmin : {9.5, 10.5}) {
        vornRay r = down_ray(5, 0, 10);
        r.min_distance = tmin;
        ASSERT_TRUE(hit(o, r)) << tmin;
        EXPECT_NEAR(r.hit_distance, 10.5, 1e-5) << tmin;
        EXPECT_NEAR(r.geometric_normal.z, 1.0, 1e-6);  // the inside of the bottom faces the ray
        EXPECT_TRUE(r.backside);
    }
}

TEST(YarnSegments, MitreFactorsAndBounds) {
    struct Case {
        std::vector<float> vertices;
        float grown;  // extent at the joint
        int axis;
    } cases[] = {
        {{0, 0, 0, 1, 0, 0, 2, 0, 0}, 0.5f, 1},                // straight: mitres across the axis
        {{0, 0, 0, 1, 0, 0, 1, 1, 0}, 0.5f / 0.70710678f, 1},  // 90 degrees
        {{0, 0, 0, 1, 0, 0, 0, 0.01f, 0}, 0.5f / 0.1f, 1},     // nearly back: factor 0.1
    };
    for (const Case& c : cases) {
        Yarn y;
        y.vertices = c.vertices;
        y.nvertices = {3};
        y.flags = {0};
        y.radius = 0.5f;
        Made m;
        build(y, m);
        ASSERT_NE(m.object, nullptr);
        const V3 t1 = segment_end_tangent(m.object->set, 0);
        if (c.grown == 0.5f) {
            EXPECT_NEAR(t1.x, 1.0f, 1e-7);
        }
        float lo[3], hi[3];
        ASSERT_TRUE(segment_bounds(m.object->set, 0, lo, hi));
        EXPECT_NEAR(hi[c.axis], c.grown, 1e-5) << c.grown;
        EXPECT_NEAR(hi[0], 1.0f + c.grown, 1e-5) << c.grown;
    }
    const V3 a(1, 0, 0), t = unit(V3(1, 0, 0) + V3(0, 1, 0));
    EXPECT_NEAR(a.dot(t), 0.7071068f, 1e-7);
}

TEST(YarnSegments, RayLeavingAFlatRibbonDoesNotMeetItAgain) {
    Made m;
    build(segment(2), m);
    for (const vornVector& d : {vornVector(0, 0, 1), vornVector(0, 0.6, 0.8), vornVector(0.6, 0, -0.8)}) {
        vornRay r;
        r.origin = {5, 0.2, 0};
        r.direction = d;
        r.min_distance = 0.0;
        r.max_distance = 1e20;
        EXPECT_FALSE(hit(*m.object, r)) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(YarnBuild, RefusalsGiveOneWarningInOrder) {
    struct Case {
        Yarn y;
        const char* message;
    };
    auto base = [] {
        Yarn y;
        y.vertices = {0, 0, 0, 1, 0, 0};
        y.nvertices = {2};
        y.flags = {0};
        return y;
    };
    std::vector<Case> cases;
    {
        Yarn y = base();
        y.nvertices.clear();
        cases.push_back({y, "No curves specified\n"});
    }
    {
        Yarn y = base();
        y.normals = {0, 0, 1};
        y.uvs = {0, 0, 1};  // wrong as well: the normals come first
        cases.push_back({y, "Number of vertices (2) and normals (1) should be the same"});
    }
    {
        Yarn y = base();
        y.uvs = {0, 0, 1};
        cases.push_back({y, "Number of uvs (3) should be twice the number of vertices (2)"});
    }
    {
        Yarn y = base();
        y.shadingid = {1, 2};
        cases.push_back({y, "Number of shading ids (2) should be the same as the number of curves (1)\n"});
    }
    {
        Yarn y = base();
        y.flags.clear();
        cases.push_back({y, "Number of curve flags (0) should be the same as the number of curves (1)\n"});
    }
    {
        Yarn y = base();
        y.vradius = {1};
        cases.push_back({y, "Number of vertex radii should same as number of vertices 2, got 1\n"});
    }
    {
        Yarn y = base();
        y.nvertices = {3};
        cases.push_back(
            {y, "The total number of vertices, 3, is different than the number of provided vertices, 2.\n"});
    }
    {
        Yarn y = base();
        y.nvertices = {0, 2};
        y.flags = {0, 0};
        cases.push_back({y, "Number of vertices in a curve must be at least 1. Got 0.\n"});
    }
    for (const Case& c : cases) {
        MessageCapture capture;
        Made m;
        build(c.y, m);
        EXPECT_EQ(m.object, nullptr) << c.message;
        ASSERT_EQ(capture.messages().size(), 1u) << c.message;
        EXPECT_EQ(capture.messages()[0].second, c.message);
    }
}

TEST(YarnBuild, TablesFromTheWalk) {
    Yarn y;
    // Curve 0: a zero edge then two; curve 1: one vertex; curve 2: one edge.
    y.vertices = {0, 0, 0, 0, 0, 0, 1, 0, 0, 3, 0, 0, 7, 7, 7, 0, 5, 0, 0, 6, 0};
    y.nvertices = {4, 1, 2};
    y.flags = {0x0102, 7, -254};
    y.vradius = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    y.radius = 2.0f;
    MessageCapture capture;
    Made m;
    build(y, m);
    ASSERT_NE(m.object, nullptr);
    EXPECT_EQ(capture.count("Degenerate segment\n"), 1);
    const SegmentSet& s = m.object->set;
    ASSERT_EQ(s.segment_count, 3u);
    ASSERT_EQ(s.curve_count, 3u);
    EXPECT_EQ(s.segments[0].vertex, 1);
    EXPECT_EQ(s.segments[2].vertex, 5);
    const float arc[7] = {0, 0, 1, 3, 0, 0, 1};
    for (int k = 0; k < 7; ++k) {
        EXPECT_FLOAT_EQ(s.vertices[k].s, arc[k]) << k;
        EXPECT_FLOAT_EQ(s.vertices[k].radius, 1.0f) << k;
        EXPECT_FLOAT_EQ(s.vertices[k].n[0], 1.0f);
    }
    EXPECT_FLOAT_EQ(s.curves[0].length, 3.0f);
    EXPECT_FLOAT_EQ(s.curves[1].length, 0.0f);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.curves[c].shading_id, c);
    // Kinds and tags: a flat ribbon of tag 1, a tube, a flat ribbon of tag -1.
    EXPECT_EQ(segment_kind(s.curves[0].flags), kSegmentFlatRibbon);
    EXPECT_EQ(segment_kind(s.curves[1].flags), kSegmentTube);
    EXPECT_EQ(segment_kind(s.curves[2].flags), kSegmentFlatRibbon);
    vornRay r = down_ray(2, 0.2, 10);
    ASSERT_TRUE(hit(*m.object, r));
    EXPECT_EQ(r.curve_tag, 1);
    EXPECT_NEAR(r.hit_distance, 10.0, 1e-5);
    vornRay q = down_ray(0, 5.5, 10);
    ASSERT_TRUE(hit(*m.object, q));
    EXPECT_EQ(q.curve_tag, -1);
    EXPECT_EQ(q.shading_id, 2);
}

TEST(YarnBuild, OrientedRibbonWithoutNormalsIsDegenerate) {
    MessageCapture capture;
    Made m;
    build(segment(1), m);
    ASSERT_NE(m.object, nullptr);
    EXPECT_EQ(capture.count("Segment 0 has degenerate curve data\n"), 1);
    double lo[3], hi[3];
    m.object->get_primitive_bounding_box(lo, hi, 0);
    EXPECT_EQ(capture.count("Segment 0 has degenerate curve data\n"), 2);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(lo[c], 0.0);
        EXPECT_EQ(hi[c], 0.0);
    }
    vornRay r = down_ray(5, 0, 10);
    EXPECT_FALSE(hit(*m.object, r));
}

TEST(YarnBuild, UvsInfoAndCurveMesh) {
    for (bool with_uv : {false, true}) {
        Yarn y = segment(2);
        if (with_uv) y.uvs = {0, 1, 1, 3};
        Made m;
        build(y, m);
        ASSERT_NE(m.object, nullptr);
        int32_t has = -1;
        EXPECT_EQ(m.object->info(nullptr, VORN_OBJECT_QUERY_HAS_UV, &has), with_uv);
        EXPECT_EQ(has, with_uv ? 1 : 0);
        vornCurveMesh mesh;
        mesh.uv_count = 99;
        mesh.flags = 0xFF;
        EXPECT_TRUE(m.object->info(nullptr, VORN_OBJECT_QUERY_CURVE_MESH, &mesh));
        EXPECT_EQ(mesh.vertex_count, 2);
        EXPECT_EQ(mesh.segment_count, 1);
        EXPECT_EQ(mesh.curve_count, 1);
        EXPECT_EQ(mesh.vertices, m.object->set.vertices);
        EXPECT_EQ(mesh.uv_count, with_uv ? 2 : 99);
        EXPECT_EQ(mesh.flags, 0);
        vornRay r = down_ray(2.5, 0, 10);
        ASSERT_TRUE(hit(*m.object, r));
        vornTex_area area;
        area.u = area.v = 9.0f;
        area.dudx = 3.0f;
        area.dPdu = {1, 2, 3};
        EXPECT_EQ(m.object->surface_info(r, area), 1);
        EXPECT_NEAR(area.u, with_uv ? 0.25 : 9.0, 1e-6);
        EXPECT_NEAR(area.v, with_uv ? 1.5 : 9.0, 1e-6);
        EXPECT_EQ(area.dudx, 0.0f);
        EXPECT_EQ(area.dPdu.x, 0.0f);
    }
}

namespace {

void yarn_object(vornScene_api& api, const Yarn& y) {
    api.object_begin("yarn", true);
    api.geometry_begin("vorn_yarn_curves");
    const vornPacked_array v{y.vertices.data(), static_cast<int64_t>(y.vertices.size() / 3)};
    const vornPacked_array n{y.nvertices.data(), static_cast<int64_t>(y.nvertices.size())};
    const vornPacked_array f{y.flags.data(), static_cast<int64_t>(y.flags.size())};
    api.parameter("vertices", kPoints, &v);
    api.parameter("nvertices", kInts, &n);
    api.parameter("flags", kInts, &f);
    api.parameter("radius", VORN_TYPE_FLOAT, &y.radius);
    api.geometry_end();
    api.object_end();
}

struct YarnScene : testing::Test {
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vorn_yarn_scene_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::unique_ptr<Session> from_text(const Yarn& y) {
        const fs::path file = dir_ / "yarn.mzl";
        {
            Session s({"vorngeometry_nurbs.so"});
            EXPECT_TRUE(s.render->set_scene_output(1, file.c_str(), false));
            yarn_object(s.api(), y);
            s.api().end_scene();
        }
        auto s = std::make_unique<Session>(std::initializer_list<const char*>{"vorngeometry_nurbs.so"});
        EXPECT_TRUE(s->render->parse(file.c_str(), 0, false, nullptr)) << s->render->last_error();
        EXPECT_TRUE(s->render->setup(VORN_SETUP_ALL));
        return s;
    }
    fs::path dir_;
};

Yarn along_y(int32_t flags) {
    Yarn y;
    y.vertices = {0, 0, 0, 0, 10, 0};
    y.nvertices = {2};
    y.flags = {flags};
    y.radius = 0.5f;
    return y;
}

}  // namespace

TEST_F(YarnScene, TubeTopViewFromSceneText) {
    auto s = from_text(along_y(0));
    const double pixel = 2.0 / 64;
    int hits = 0;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const double x = -1.0 + (i + 0.5) * pixel, y = 0.25 + (j + 0.5) * 9.5 / 64;
            vornRay r = down_ray(x, y, 10);
            r.scene = s->scene();
            const bool got = r.intersect();
            if (std::fabs(x) < 0.5 - 0.5 * pixel) {
                ASSERT_TRUE(got) << x << " " << y;
                ++hits;
                const double z = std::sqrt(0.25 - x * x);
                EXPECT_NEAR(r.hit_distance, 10.0 - z, 1e-4) << x;
                EXPECT_NEAR(r.normal.x, x / 0.5, 1e-4) << x;
                EXPECT_NEAR(r.normal.z, z / 0.5, 1e-4) << x;
                EXPECT_TRUE(r.flags & VORN_RAYFLAG_CURVE_HIT);
                EXPECT_NEAR(r.get_curve_tangent().y, 1.0, 1e-6);
            } else if (std::fabs(x) > 0.5) {
                EXPECT_FALSE(got) << x;
            }
        }
    EXPECT_GT(hits, 1500);
}

TEST_F(YarnScene, FlatRibbonTopViewFromSceneText) {
    auto s = from_text(along_y(2));
    const double pixel = 2.0 / 64;
    int hits = 0;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const double x = -1.0 + (i + 0.5) * pixel, y = 0.25 + (j + 0.5) * 9.5 / 64;
            vornRay r = down_ray(x, y, 10);
            r.scene = s->scene();
            const bool got = r.intersect();
            ASSERT_EQ(got, std::fabs(x) < 0.5) << x;
            if (got) {
                ++hits;
                EXPECT_NEAR(r.hit_distance, 10.0, 1e-4);
                EXPECT_NEAR(r.normal.z, 1.0, 1e-6);
            }
        }
    EXPECT_GT(hits, 1500);
}

// A definition the scene never finishes leaves its parameter block (not an object) with the core,
// which releases it with the scene.
TEST(YarnBuild, UnfinishedDefinitionIsReleasedWithTheScene) {
    { Session warm({"vorngeometry_nurbs.so"}); }
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    for (const char* type : {"vorn_yarn_curves", "vorn_curves"}) {
        Session s({"vorngeometry_nurbs.so"});
        MessageCapture capture;
        Yarn y = along_y(0);
        s.api().object_begin("open", true);
        s.api().geometry_begin(type);
        const vornPacked_array v{y.vertices.data(), 2};
        s.api().parameter(std::string(type) == "vorn_curves" ? "p" : "vertices", kPoints, &v);
        s.api().end_scene();
        EXPECT_GE(capture.count_containing("blocks open"), 1) << type;
    }
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}
