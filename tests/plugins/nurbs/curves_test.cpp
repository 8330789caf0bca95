// Curves ("vorn_curves", "vorn_bezier_curves"): the build's checks and repairs, order-2 tables,
// cubic pieces and fitting, the order-4 hierarchy and ray test, the scene save and top views
// through the real core with the plug-in loaded by file name.

#include "curves.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "solmere_test_paths.h"
#include "vorn/geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/node.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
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

struct Curves {
    int32_t order = -1;  // -1: not given
    std::vector<int32_t> nvertices, curve_tag;
    std::vector<float> p, pr, pcol, curve_uv;
    float radius = 0.5f;
    bool radius_given = true;
    bool fit = false;
    int32_t mode = 0;
};

struct Made {
    vornObject* object = nullptr;
    vornScene* scene = nullptr;
    Made() = default;
    Made(const Made&) = delete;
    ~Made() {
        if (object) {
            if (scene) object->exit(scene);
            object->~vornObject();
            vorn_free(object);
        }
    }
    vornCurves2* two() const { return dynamic_cast<vornCurves2*>(object); }
    vornCurves4* four() const { return dynamic_cast<vornCurves4*>(object); }
};

void fill(const vornInstaller* in, void* instance, const Curves& c) {
    auto set = [&](const char* name, int32_t type, const void* data, size_t n) {
        if (n) {
            ASSERT_TRUE(vorn_geometry_set_parameter(in, instance, name, type, data, static_cast<int64_t>(n)));
        }
    };
    if (c.order >= 0) set("order", VORN_TYPE_INT, &c.order, 1);
    set("nvertices", kInts, c.nvertices.data(), c.nvertices.size());
    set("p", kPoints, c.p.data(), c.p.size() / 3);
    set("pr", kFloats, c.pr.data(), c.pr.size());
    set("pcol", kPoints, c.pcol.data(), c.pcol.size() / 3);
    set("curve_uv", kFloats, c.curve_uv.data(), c.curve_uv.size());
    set("curve_tag", kInts, c.curve_tag.data(), c.curve_tag.size());
    if (c.radius_given) set("radius", VORN_TYPE_FLOAT, &c.radius, 1);
    const int32_t fit = c.fit ? 1 : 0;
    set("fitToCubic", VORN_TYPE_BOOL, &fit, 1);
    set("mode", VORN_TYPE_INT, &c.mode, 1);
}

// The object the installer builds (null when refused), as the core makes it; order-4 objects are
// initialised in the scene when one is given.
void build(const Curves& c, Made& out, vornScene* scene = nullptr) {
    const vornInstaller* in = curves_installer();
    void* instance = vorn_malloc(in->instance_size());
    std::memset(instance, 0, in->instance_size());
    in->construct(nullptr, instance);
    fill(in, instance, c);
    void* object = in->build(nullptr, instance);
    if (object && object != instance) {
        vorn_parameter_arrays_free(in, instance);
        vorn_free(instance);
    }
    out.object = static_cast<vornObject*>(object);
    if (out.object && scene) {
        out.scene = scene;
        EXPECT_TRUE(out.object->init(scene));
    }
}

Curves line(int points, int32_t order) {
    Curves c;
    c.order = order;
    c.nvertices = {points};
    for (int i = 0; i < points; ++i) c.p.insert(c.p.end(), {0.0f, static_cast<float>(i), 0.0f});
    return c;
}

vornRay down_ray(double x, double y, double z) {
    vornRay r;
    r.origin = {x, y, z};
    r.direction = {0, 0, -1};
    r.min_distance = 0.0;
    r.max_distance = 1e20;
    return r;
}

bool hit(vornObject& o, vornRay& r) {
    bool any = false;
    for (int i = 0; i < o.primitive_count(); ++i) any = o.intersect_primitive(r, i) || any;
    if (any) o.finish_hit(r);
    return any;
}

}  // namespace

TEST(CurvesBuild, RefusalsAndRepairsInOrder) {
    struct Case {
        Curves c;
        const char* message;  // the one message, or null for none
        int level;
        int made;  // 0 none, 2 order 2, 4 order 4
    };
    std::vector<Case> cases;
    {
        Curves c = line(4, 2);
        c.nvertices.clear();
        cases.push_back({c, "Number of vertices per curve is a required parameter\n", VORN_MSG_CRITICAL, 0});
    }
    {
        Curves c = line(4, 2);
        c.nvertices = {1, 3};
        cases.push_back(
            {c, "Number of vertices in a curve must be at least 2. Got 1.\n", VORN_MSG_CRITICAL, 0});
    }
    {
        Curves c = line(4, 2);
        c.nvertices = {2, 3};
        cases.push_back(
            {c, "The total number of vertices, 5, is different than the number of provided vertices, 4.\n",
             VORN_MSG_ERROR, 0});
    }
    {
        Curves c = line(9, 4);
        c.nvertices = {4, 5};
        cases.push_back({c, "Order 4 inconsistent with number of vertices in curves.\n", VORN_MSG_ERROR, 2});
    }
    {
        Curves c = line(4, 4);
        c.mode = 1;
        cases.push_back({c, "Only curves of order 2 supports cylinder rendering\n", VORN_MSG_WARNING, 4});
    }
    cases.push_back({line(4, 3), nullptr, 0, 2});
    cases.push_back({line(4, -1), nullptr, 0, 2});
    {
        Curves c = line(4, 2);
        c.pr = {1, 1};
        cases.push_back({c, "The number of vertex radii must be the same as the number of vertices\n",
                         VORN_MSG_WARNING, 2});
    }
    {
        Curves c = line(4, 2);
        c.curve_uv = {1};
        cases.push_back(
            {c, "The number of curve UVs must be two times the number of curves.\n", VORN_MSG_WARNING, 2});
    }
    {
        Curves c = line(4, 2);
        c.pcol = {1, 0, 0};
        cases.push_back({c, "The number of vertex colors must be the same as the number of vertices\n",
                         VORN_MSG_ERROR, 2});
    }
    {
        Curves c = line(4, 2);
        c.curve_tag = {1, 2};
        cases.push_back({c, "Expected 1 curve tags (the number of curves), got 2\n", VORN_MSG_WARNING, 2});
    }
    for (const Case& k : cases) {
        MessageCapture capture;
        Made m;
        build(k.c, m);
        const auto msgs = capture.messages();
        if (k.message) {
            ASSERT_EQ(msgs.size(), 1u) << k.message;
            EXPECT_EQ(msgs[0].second, k.message);
            EXPECT_EQ(msgs[0].first, k.level) << k.message;
        } else {
            EXPECT_TRUE(msgs.empty());
        }
        EXPECT_EQ(m.object != nullptr, k.made != 0) << (k.message ? k.message : "");
        if (k.made == 2) {
            EXPECT_NE(m.two(), nullptr);
        }
        if (k.made == 4) {
            EXPECT_NE(m.four(), nullptr);
        }
        // Ignored arrays are gone from the object.
        if (vornCurves2* o = m.two()) {
            EXPECT_FALSE(o->has_radii);
            EXPECT_FALSE(o->has_uv);
            EXPECT_TRUE(o->colors.empty());
            EXPECT_FALSE(o->has_tags);
        }
    }
}

TEST(CurvesBuild, RadiusFactorsAreRepairedOnce) {
    Curves c = line(4, 2);
    c.pr = {-1.0f, std::nanf(""), -0.0f, std::numeric_limits<float>::infinity()};
    c.radius = 2.0f;
    MessageCapture capture;
    Made m;
    build(c, m);
    ASSERT_NE(m.two(), nullptr);
    EXPECT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.count(
                  "Vertex radius parameter contains invalid values (negative numbers or NaN). Invalid values "
                  "have been changed to 0.01.\n"),
              1);
    const auto& v = m.two()->vertex_table;
    EXPECT_FLOAT_EQ(v[0].radius, 0.02f);
    EXPECT_FLOAT_EQ(v[1].radius, 0.02f);
    EXPECT_EQ(v[2].radius, 0.0f);
    EXPECT_TRUE(std::signbit(v[2].radius));
    EXPECT_TRUE(std::isinf(v[3].radius));
    // "pr" without "radius": every radius 0.
    Curves z = line(4, 2);
    z.pr = {1, 1, 1, 1};
    z.radius_given = false;
    Made n;
    build(z, n);
    for (const CurveVertex& q : n.two()->vertex_table) EXPECT_EQ(q.radius, 0.0f);
}

TEST(CurvesBuild, BothNamesShareOneInstaller) {
    Session s({"vorngeometry_nurbs.so"});
    ASSERT_TRUE(s.loaded);
    const vornInstaller* a = vorn_find_geometry_installer(s.scene(), "vorn_curves");
    const vornInstaller* b = vorn_find_geometry_installer(s.scene(), "vorn_bezier_curves");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->availability(), 0x600);
    EXPECT_EQ(a->instance_size(), 120u);
    std::vector<vornObject*> made;
    for (const char* name : {"vorn_curves", "vorn_bezier_curves"}) {
        const vornInstaller* in = nullptr;
        void* instance = vorn_geometry_construct(s.scene(), name, &in);
        ASSERT_NE(instance, nullptr);
        fill(in, instance, line(4, 2));
        made.push_back(static_cast<vornObject*>(vorn_geometry_build(s.scene(), in, instance)));
        ASSERT_NE(made.back(), nullptr);
    }
    EXPECT_EQ(made[0]->installer(), made[1]->installer());
    EXPECT_EQ(made[0]->installer(), a);
    EXPECT_EQ(made[0]->primitive_count(), made[1]->primitive_count());
    for (vornObject* o : made) {
        o->~vornObject();
        vorn_free(o);
    }
}

TEST(CurvesOrder2, TablesKindsTagsAndQueries) {
    {
        Curves c;
        c.order = 2;
        c.nvertices = {3};
        c.p = {0, 0, 0, 0, 0, 0, 0, 4, 0};
        MessageCapture capture;
        Made m;
        build(c, m);
        ASSERT_NE(m.two(), nullptr);
        EXPECT_EQ(capture.count("Degenerate segment\n"), 1);
        const SegmentSet& s = m.two()->set;
        ASSERT_EQ(s.segment_count, 1u);
        EXPECT_EQ(s.segments[0].vertex, 1);
        EXPECT_FLOAT_EQ(s.vertices[0].s, 0.0f);
        EXPECT_FLOAT_EQ(s.vertices[1].s, 0.0f);
        EXPECT_FLOAT_EQ(s.vertices[2].s, 4.0f);
    }
    {
        Curves c = line(5, 2);
        c.nvertices = {2};
        Made m;
        build(c, m);
        EXPECT_EQ(m.two()->set.segment_count, 1u);
        EXPECT_EQ(m.two()->vertex_table.size(), 2u);
    }
    struct Mode {
        int32_t mode;
        int32_t kind;
    } modes[] = {{0, kSegmentFlatRibbon}, {1, kSegmentTube}, {7, kSegmentTube}};
    for (const Mode& md : modes)
        for (bool tagged : {false, true}) {
            Curves c = line(3, 2);
            c.nvertices = {2};
            c.p.insert(c.p.end(), {5, 0, 0});
            c.nvertices.push_back(2);
            c.mode = md.mode;
            if (tagged) c.curve_tag = {3, -2};
            Made m;
            build(c, m);
            ASSERT_NE(m.two(), nullptr);
            const CurveRecord* rec = m.two()->set.curves;
            EXPECT_EQ(rec[0].flags & 0xFF, md.kind);
            EXPECT_EQ(rec[0].flags >> 8, tagged ? 3 : 0);
            EXPECT_EQ(rec[1].flags >> 8, tagged ? -2 : 0);
        }
    Curves c = line(3, 2);
    c.pcol = {0, 0, 0, 1, 0.5f, 0, 1, 1, 1};
    c.curve_uv = {0.25f, 0.75f};
    Made m;
    build(c, m);
    vornCurves2& o = *m.two();
    vornRay r = down_ray(0, 0.25, 10);
    ASSERT_TRUE(hit(o, r));
    float col[3];
    ASSERT_TRUE(o.info(&r, VORN_OBJECT_QUERY_VERTEX_COLOR, col));
    EXPECT_NEAR(col[0], 0.25f, 1e-6);
    EXPECT_NEAR(col[1], 0.125f, 1e-6);
    int32_t has = 0;
    EXPECT_TRUE(o.info(nullptr, VORN_OBJECT_QUERY_HAS_UV, &has));
    EXPECT_EQ(has, 1);
    vornCurveMesh mesh;
    mesh.flags = 7;
    ASSERT_TRUE(o.info(nullptr, VORN_OBJECT_QUERY_CURVE_MESH, &mesh));
    EXPECT_EQ(mesh.segment_count, 2);
    EXPECT_EQ(mesh.vertex_count, 3);
    EXPECT_EQ(mesh.uv_count, 3);
    EXPECT_EQ(mesh.flags, 0);
    vornTex_area area;
    EXPECT_EQ(o.surface_info(r, area), 1);
    EXPECT_FLOAT_EQ(area.u, 0.25f);
    EXPECT_FLOAT_EQ(area.v, 0.75f);
}

TEST(CurvesCubic, PieceCountsFollowTheSecondDifference) {
    const float R = 0.5f;
    struct Case {
        float bend;  // largest second difference in y or z, in radii
        bool in_x;
        int pieces;
    } cases[] = {{0, false, 1}, {1, false, 3}, {10, false, 6}, {100, false, 8}, {100, true, 1}};
    for (const Case& c : cases) {
        CurveControlPoint q[4] = {{0, 0, 0, R}, {1, 0, 0, R}, {2, 0, 0, R}, {3, 0, 0, R}};
        if (c.in_x)
            q[1].x += c.bend * R;  // along the chord: only x moves
        else
            q[1].z += 0.5f * c.bend * R;
        // Second differences: |q0 - 2 q1 + q2| = bend·R on z (or x).
        EXPECT_EQ(segment_piece_count(q), c.pieces) << c.bend << " " << c.in_x;
    }
}

TEST(CurvesCubic, SegmentLimit) {
    Curves c = line(196609, 4);
    MessageCapture capture;
    Made m;
    build(c, m);
    ASSERT_NE(m.four(), nullptr);
    EXPECT_EQ(capture.count("A single curve cannot have more than 65535 segments. Got 65536.\n"), 1);
    EXPECT_EQ(m.four()->pieces.size(), 65535u);
    EXPECT_EQ(m.four()->pieces.back().segments, 65535);
}

TEST(CurvesCubic, FittingToCubicChains) {
    auto fit = [](const std::vector<CurveControlPoint>& in) {
        std::vector<CurveControlPoint> out;
        fit_to_cubic(in.data(), static_cast<int64_t>(in.size()), out);
        return out;
    };
    const auto two = fit({{0, 0, 0, 1}, {3, 0, 0, 4}});
    ASSERT_EQ(two.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(two[k].x, k, 1e-6);
        EXPECT_NEAR(two[k].r, 1 + k, 1e-6);
    }
    const auto three = fit({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 2, 0, 1}});
    ASSERT_EQ(three.size(), 4u);
    EXPECT_FLOAT_EQ(three[1].x, 1.0f);
    EXPECT_FLOAT_EQ(three[2].y, 1.0f);
    EXPECT_FLOAT_EQ(three[3].y, 2.0f);
    const std::vector<CurveControlPoint> four_in = {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 0, 1}, {3, 0, 0, 1}};
    const auto four = fit(four_in);
    ASSERT_EQ(four.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(four[k].y, four_in[k].y);
    // Seven points: the joint at control point 3 is smoothed.
    const std::vector<CurveControlPoint> seven_in = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1},
                                                     {3, 2, 0, 1}, {3, 3, 0, 1}, {3, 4, 0, 1}};
    const auto seven = fit(seven_in);
    ASSERT_EQ(seven.size(), 7u);
    const V3 J(3, 0, 0), a = J - V3(2, 0, 0), b = V3(3, 2, 0) - J;
    const float w = b.length() / (a.length() + b.length());
    const V3 T = (a + (b - a) * w) * 0.6666667f;
    EXPECT_NEAR(seven[2].x, (J - T).x, 1e-6);
    EXPECT_NEAR(seven[2].y, (J - T).y, 1e-6);
    EXPECT_NEAR(seven[4].x, (J + T).x, 1e-6);
    EXPECT_NEAR(seven[4].y, (J + T).y, 1e-6);
    EXPECT_EQ(seven[3].x, 3.0f);
    // Coincident points around a joint leave it as it is (no NaN).
    const auto same = fit(
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}});
    for (const auto& q : same) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    EXPECT_EQ(same[2].x, 1.0f);
    // With colours the extra end points take the last input point's colour.
    Curves c = line(2, 2);
    c.fit = true;
    c.pcol = {1, 0, 0, 0, 1, 0};
    Made m;
    build(c, m);
    ASSERT_NE(m.four(), nullptr);
    const auto& col = m.four()->colors;
    ASSERT_EQ(col.size(), 12u);
    EXPECT_EQ(col[0], 1.0f);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(col[3 * k + 1], 1.0f) << k;
    EXPECT_EQ(m.four()->primitive_count(), 1);
    double lo[3], hi[3], blo[3], bhi[3];
    m.four()->get_primitive_bounding_box(lo, hi, 5);
    ASSERT_TRUE(m.four()->bounds(blo, bhi));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lo[k], blo[k]);
        EXPECT_EQ(hi[k], bhi[k]);
    }
}

TEST(CurvesHierarchy, RootsLeavesAndDroppedCopies) {
    Session s({"vorngeometry_nurbs.so"});
    auto tag = [](const vornCurves4& o) { return o.hierarchy.root & 15u; };
    {
        Made m;
        build(line(4, 4), m, s.scene());
        EXPECT_EQ(tag(*m.four()), kNodeLeaf);
    }
    {
        Made m;
        build(line(10, 4), m, s.scene());  // three straight segments: three pieces
        ASSERT_EQ(m.four()->pieces.size(), 3u);
        EXPECT_EQ(tag(*m.four()), kNodeOriented);
        const auto* node = reinterpret_cast<const OrientedNode4*>(m.four()->hierarchy.root & ~uint64_t{15});
        for (int c = 0; c < 3; ++c) EXPECT_EQ(node->child[c] & 15u, kNodeLeaf);
        EXPECT_EQ(node->child[3], 0u);
    }
    for (int copies : {2, 5}) {
        Curves c;
        c.order = 4;
        for (int k = 0; k < copies; ++k) {
            c.nvertices.push_back(4);
            c.p.insert(c.p.end(), {0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0});
        }
        MessageCapture capture;
        Made m;
        build(c, m, s.scene());
        if (copies == 2) {
            EXPECT_EQ(tag(*m.four()), kNodeOriented);
            vornRay r = down_ray(0.2, 1.5, 10);
            EXPECT_TRUE(hit(*m.object, r));
        } else {
            EXPECT_EQ(capture.count("Dropping 5 curve segments due to bad data\n"), 1);
            EXPECT_EQ(m.four()->hierarchy.root, 0u);
            vornRay r = down_ray(0.2, 1.5, 10);
            EXPECT_FALSE(hit(*m.object, r));
        }
    }
    {
        Made m;
        build(line(3001, 4), m, s.scene());  // 1000 pieces along y
        EXPECT_EQ(tag(*m.four()), kNodeAligned);
        vornRay r = down_ray(0.1, 1234.5, 10);
        ASSERT_TRUE(hit(*m.object, r));
        EXPECT_NEAR(r.hit_distance, 10.0, 1e-4);
    }
}

namespace {

int tree_depth(CurveNodeRef ref) {
    if (!ref || (ref & 15u) == kNodeLeaf) return 0;
    const CurveNodeRef* child = (ref & 15u) == kNodeAligned
                                    ? reinterpret_cast<const AlignedNode4*>(ref & ~uint64_t{15})->child
                                    : reinterpret_cast<const OrientedNode4*>(ref & ~uint64_t{15})->child;
    int d = 0;
    for (int c = 0; c < 4; ++c) d = std::max(d, tree_depth(child[c]));
    return d + 1;
}

}  // namespace

// Pieces spaced ever wider apart split a few against the rest: a deep, unbalanced tree whose
// walk still reaches every piece.
TEST(CurvesHierarchy, UnbalancedSplitsStayWithinTheStack) {
    Session s({"vorngeometry_nurbs.so"});
    Curves c;
    c.order = 4;
    std::vector<float> xs;
    for (int k = 0; k < 800; ++k) {
        xs.push_back(20.0f * std::pow(1.1f, static_cast<float>(k)));
        c.nvertices.push_back(4);
        for (int i = 0; i < 4; ++i) c.p.insert(c.p.end(), {xs.back(), static_cast<float>(i), 0.0f});
    }
    Made m;
    build(c, m, s.scene());
    ASSERT_NE(m.four(), nullptr);
    const int depth = tree_depth(m.four()->hierarchy.root);
    EXPECT_GT(depth, 20) << depth;
    EXPECT_LE(depth, 61 + 5);  // the median levels quarter the rest
    for (int k : {0, 3, 40, 90}) {
        vornRay r = down_ray(xs[static_cast<size_t>(k)] + 0.1, 1.5, 10);
        ASSERT_TRUE(hit(*m.object, r)) << k;
        EXPECT_NEAR(r.hit_distance, 10.0, 1e-4) << k;
        EXPECT_EQ(r.primitive, k);
    }
}

TEST(CurvesHierarchy, ChordFrames) {
    const PieceFrame up = chord_frame(0, 0, 1), down = chord_frame(0, 0, -1);
    const float want_up[2][3] = {{1, 0, 0}, {0, 1, 0}}, want_down[2][3] = {{1, 0, 0}, {0, -1, 0}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(up.r[0][c], want_up[0][c]);
        EXPECT_EQ(up.r[2][c], want_up[1][c]);
        EXPECT_EQ(down.r[0][c], want_down[0][c]);
        EXPECT_EQ(down.r[2][c], want_down[1][c]);
    }
}

TEST(CurvesHierarchy, SlotSharedExitInitAndFailure) {
    Session s({"vorngeometry_nurbs.so"});
    Made a, b;
    build(line(4, 4), a, s.scene());
    build(line(7, 4), b, s.scene());
    EXPECT_GT(a.four()->slot, 0);
    EXPECT_EQ(a.four()->slot, b.four()->slot);
    vornRay& ray = *vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    auto probe = [&](vornObject& o) {
        ray.reset();
        ray.origin = {0.2, 1.5, 10};
        ray.direction = {0, 0, -1};
        ray.min_distance = 0;
        ray.max_distance = 1e20;
        return o.intersect(ray) ? ray.hit_distance : -1.0;
    };
    const double before = probe(*a.object);
    EXPECT_NEAR(before, 10.0, 1e-5);
    a.object->exit(s.scene());
    EXPECT_EQ(a.four()->slot, 0);
    EXPECT_TRUE(a.object->init(s.scene()));
    EXPECT_EQ(probe(*a.object), before);
    // A scene whose slot could not be had: every order-4 object fails its init.
    Session t({"vorngeometry_nurbs.so"});
    vornRepository* entry = vorn_repository_open(t.scene(), "vornCurves4::tls");
    ASSERT_NE(entry, nullptr);
    auto* zero = static_cast<int32_t*>(vorn_malloc(sizeof(int32_t)));
    *zero = 0;
    vorn_repository_set_pointer(entry, zero);
    vorn_memory_auto_free(t.scene(), zero);
    vorn_repository_close(entry);
    MessageCapture capture;
    Made c;
    build(line(4, 4), c);
    EXPECT_FALSE(c.object->init(t.scene()));
    EXPECT_EQ(
        capture.count("Failed to initialize thread local storage for curves order 4\n", VORN_MSG_CRITICAL),
        1);
}

TEST(CurvesCubicRay, StraightCubicHitAndFinish) {
    Session s({"vorngeometry_nurbs.so"});
    Made m;
    build(line(4, 4), m, s.scene());
    vornCurves4& o = *m.four();
    vornRay r = down_ray(0.2, 1.5, 10);
    ASSERT_TRUE(o.intersect(r));
    const Curves4ThreadData& rec = *o.thread_record(r);
    EXPECT_FLOAT_EQ(rec.A[1], -1.0f);
    EXPECT_FLOAT_EQ(rec.B[0], 1.0f);
    EXPECT_NEAR(r.hit_distance, 10.0, 1e-5);
    EXPECT_NEAR(r.hit_point.x, 0.2, 1e-6);
    EXPECT_NEAR(r.hit_point.y, 1.5, 1e-6);
    EXPECT_NEAR(r.hit_point.z, 0.0, 1e-5);
    o.finish_hit(r);
    EXPECT_NEAR(rec.ts, 0.5f, 1e-6);
    EXPECT_NEAR(rec.tc, 0.5f, 1e-6);
    EXPECT_NEAR(r.u, 0.5f, 1e-6);
    EXPECT_NEAR(r.v, 0.5f, 1e-6);
    EXPECT_NEAR(r.get_curve_tangent().y, 1.0, 1e-6);
    EXPECT_NEAR(r.normal.z, 1.0, 1e-6);
    EXPECT_NEAR(r.surface_offset, 1.0f, 1e-6);
    EXPECT_EQ(r.curve_tag, 0);
    EXPECT_TRUE(r.flags & VORN_RAYFLAG_CURVE_HIT);
    vornCurveMesh mesh;
    EXPECT_FALSE(o.info(nullptr, VORN_OBJECT_QUERY_CURVE_MESH, &mesh));
    // Beyond the end control point along the curve: cut flat, no hit even within the radius.
    vornRay end = down_ray(0.0, 3.2, 10);
    EXPECT_FALSE(o.intersect(end));
    // Starting on the curve: no second hit within the largest radius.
    vornRay leave = down_ray(0.2, 1.5, 0.0);
    leave.direction = {0, 0.6, -0.8};
    EXPECT_FALSE(o.intersect(leave));
    // A direction with a component below 1e-5 still finds the curve.
    vornRay slant = down_ray(0.2, 1.5, 10);
    slant.direction = {1e-7, 0, -1};
    EXPECT_TRUE(o.intersect(slant));
}

TEST(CurvesCubicRay, SurfaceInfoByRequest) {
    Session s({"vorngeometry_nurbs.so"});
    Curves c = line(4, 4);
    c.curve_uv = {0.3f, 0.9f};
    Made m;
    build(c, m, s.scene());
    vornRay r = down_ray(0.2, 0.75, 10);
    ASSERT_TRUE(hit(*m.object, r));
    vornTex_area area;
    EXPECT_EQ(m.object->surface_info(r, area), 1);
    EXPECT_FLOAT_EQ(area.u, 0.3f);
    EXPECT_FLOAT_EQ(area.v, 0.9f);
    area.reserved[0] = 1;
    m.object->surface_info(r, area);
    EXPECT_NEAR(area.u, 0.25f, 1e-6);
    EXPECT_EQ(area.v, 0.0f);
}

namespace {

void curves_object(vornScene_api& api, const char* type, const Curves& c) {
    api.object_begin("curves", true);
    api.geometry_begin(type);
    if (c.order >= 0) api.parameter("order", VORN_TYPE_INT, &c.order);
    const vornPacked_array p{c.p.data(), static_cast<int64_t>(c.p.size() / 3)};
    const vornPacked_array n{c.nvertices.data(), static_cast<int64_t>(c.nvertices.size())};
    api.parameter("p", kPoints, &p);
    api.parameter("nvertices", kInts, &n);
    if (!c.pr.empty()) {
        const vornPacked_array pr{c.pr.data(), static_cast<int64_t>(c.pr.size())};
        api.parameter("pr", kFloats, &pr);
    }
    if (!c.curve_uv.empty()) {
        const vornPacked_array uv{c.curve_uv.data(), static_cast<int64_t>(c.curve_uv.size())};
        api.parameter("curve_uv", kFloats, &uv);
    }
    api.parameter("radius", VORN_TYPE_FLOAT, &c.radius);
    api.parameter("mode", VORN_TYPE_INT, &c.mode);
    const int32_t fit = c.fit;
    api.parameter("fitToCubic", VORN_TYPE_BOOL, &fit);
    api.geometry_end();
    api.object_end();
}

struct CurvesScene : testing::Test {
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vorn_curves_scene_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::unique_ptr<Session> read(const fs::path& file) {
        auto s = std::make_unique<Session>(std::initializer_list<const char*>{"vorngeometry_nurbs.so"});
        EXPECT_TRUE(s->render->parse(file.c_str(), 0, false, nullptr)) << s->render->last_error();
        EXPECT_TRUE(s->render->setup(VORN_SETUP_ALL));
        return s;
    }
    std::unique_ptr<Session> from_text(const Curves& c, const char* type = "vorn_curves") {
        const fs::path file = dir_ / "curves.mzl";
        {
            Session s({"vorngeometry_nurbs.so"});
            EXPECT_TRUE(s.render->set_scene_output(1, file.c_str(), false));
            curves_object(s.api(), type, c);
            s.api().end_scene();
        }
        return read(file);
    }
    // The object saved through its save slot into a scene written by the core.
    std::unique_ptr<Session> saved(vornObject& o) {
        const fs::path file = dir_ / "saved.mzl";
        {
            Session s({"vorngeometry_nurbs.so"});
            EXPECT_TRUE(s.render->set_scene_output(1, file.c_str(), false));
            s.api().object_begin("saved", true);
            EXPECT_EQ(o.save(&s.api()), 1);
            s.api().object_end();
            s.api().end_scene();
        }
        std::ifstream in(file);
        text = std::string(std::istreambuf_iterator<char>(in), {});
        return read(file);
    }
    // The core's record of the scene's first object (it answers info through the plug-in's).
    vornObject* object_of(Session& s) {
        vornGroup_item* item = vorn_scene_hierarchy_get(s.scene())->root->first_child;
        return item ? item->object : nullptr;
    }
    fs::path dir_;
    std::string text;
};

double down(vornScene* scene, double x, double y) {
    vornRay r = down_ray(x, y, 10);
    r.scene = scene;
    return r.intersect() ? r.hit_distance : -1.0;
}

}  // namespace

TEST_F(CurvesScene, TubeAndCubicRibbonTopViews) {
    Curves tube = line(2, 2);
    tube.p = {0, 0, 0, 0, 10, 0};
    tube.mode = 1;
    Curves cubic = line(4, 4);
    for (int k = 0; k < 4; ++k) cubic.p[3 * k + 1] = 10.0f * k / 3;
    for (int kind = 0; kind < 2; ++kind) {
        auto s = from_text(kind ? cubic : tube, kind ? "vorn_bezier_curves" : "vorn_curves");
        const double pixel = 2.0 / 64;
        int hits = 0;
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i) {
                const double x = -1.0 + (i + 0.5) * pixel, y = 0.25 + (j + 0.5) * 9.5 / 64;
                const double t = down(s->scene(), x, y);
                if (std::fabs(x) >= 0.5) {
                    EXPECT_LT(t, 0.0) << x;
                    continue;
                }
                ++hits;
                EXPECT_NEAR(t, kind ? 10.0 : 10.0 - std::sqrt(0.25 - x * x), 1e-4) << kind << " " << x;
            }
        EXPECT_GT(hits, 1500);
    }
}

TEST_F(CurvesScene, BentTubeHasNoGapAndNoOverlapAtItsJoint) {
    Curves c;
    c.order = 2;
    c.nvertices = {3};
    c.p = {0, 0, 0, 4, 0, 0, 4, 4, 0};
    c.mode = 1;
    auto s = from_text(c);
    const double pixel = 6.0 / 64;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const double x = -1.0 + (i + 0.5) * pixel, y = -1.0 + (j + 0.5) * pixel;
            // Inside either half, each cut at the mitre line x - 4 = -y... (the line through the
            // joint at 45 degrees).
            const bool first = std::fabs(y) < 0.5 && x >= 0 && (x - 4) <= -y;
            const bool second = std::fabs(x - 4) < 0.5 && y <= 4 && (x - 4) >= -y;
            const double r = first ? std::fabs(y) : std::fabs(x - 4);
            const double t = down(s->scene(), x, y);
            if (first || second) {
                if (std::fabs(r - 0.5) < 0.5 * pixel) continue;
                EXPECT_NEAR(t, 10.0 - std::sqrt(0.25 - r * r), 1e-4) << x << " " << y;
            } else {
                const bool near_edge =
                    std::fabs(std::fabs(y) - 0.5) < pixel || std::fabs(std::fabs(x - 4) - 0.5) < pixel;
                if (!near_edge) {
                    EXPECT_LT(t, 0.0) << x << " " << y;
                }
            }
        }
}

TEST_F(CurvesScene, SavedOrder2TubeReadsBackTheSame) {
    Curves c;
    c.order = 2;
    c.nvertices = {4, 2};
    c.p = {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 6, 0, 2, 0, 0, 2, 5, 0};  // a dropped edge in the first
    c.pr = {1, 1, 0.5f, 2, 1, 1};
    c.radius = 0.25f;
    c.mode = 7;
    Made m;
    {
        MessageCapture quiet;
        build(c, m);
    }
    ASSERT_NE(m.two(), nullptr);
    auto s = saved(*m.object);
    EXPECT_NE(text.find("\"vorn_curves\""), std::string::npos);
    EXPECT_NE(text.find("\"fitToCubic\""), std::string::npos);
    EXPECT_NE(text.find("\"mode\" int 1"), std::string::npos) << text;  // mode 7 is a tube
    EXPECT_NE(text.find("\"radius\" float 1"), std::string::npos) << text;
    vornObject* back = object_of(*s);
    ASSERT_NE(back, nullptr);
    vornCurveMesh a, b;
    ASSERT_TRUE(m.object->info(nullptr, VORN_OBJECT_QUERY_CURVE_MESH, &a));
    ASSERT_TRUE(back->info(nullptr, VORN_OBJECT_QUERY_CURVE_MESH, &b));
    ASSERT_EQ(a.vertex_count, b.vertex_count);
    ASSERT_EQ(a.segment_count, b.segment_count);
    for (int64_t k = 0; k < a.vertex_count; ++k)
        EXPECT_EQ(static_cast<const CurveVertex*>(a.vertices)[k].radius,
                  static_cast<const CurveVertex*>(b.vertices)[k].radius);
    for (int64_t k = 0; k < a.segment_count; ++k) {
        EXPECT_EQ(static_cast<const CurveSegment*>(a.segments)[k].vertex,
                  static_cast<const CurveSegment*>(b.segments)[k].vertex);
        EXPECT_EQ(static_cast<const CurveSegment*>(a.segments)[k].curve,
                  static_cast<const CurveSegment*>(b.segments)[k].curve);
    }
    for (double y = 0.2; y < 6; y += 0.37) {
        vornRay r = down_ray(0.05, y, 10);
        const bool h = hit(*m.object, r);
        const double t = down(s->scene(), 0.05, y);
        ASSERT_EQ(h, t > 0) << y;
        if (h) {
            EXPECT_NEAR(r.hit_distance, t, 1e-6) << y;
        }
    }
}

TEST_F(CurvesScene, SceneWriterSavesCurvesThroughTheirOwnSave) {
    Curves c = line(4, 2);
    c.mode = 7;  // a tube, written by the object as mode 1
    c.radius = 0.25f;
    auto s = from_text(c);
    std::ifstream in(dir_ / "curves.mzl");
    const std::string written(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(written.find("\"mode\" int 1"), std::string::npos) << written;
    EXPECT_EQ(written.find("\"mode\" int 7"), std::string::npos) << written;
    EXPECT_NE(object_of(*s), nullptr);
}

TEST_F(CurvesScene, FittedObjectIsSavedAsItsCubics) {
    Session own({"vorngeometry_nurbs.so"});
    Curves c = line(5, 2);
    c.p = {0, 0, 0, 0, 1, 0, 0.5f, 2, 0, 0, 3, 0, 0, 4, 0};
    c.fit = true;
    c.pr = {1, 2, 3, 4, 5};
    c.radius = 0.1f;
    Made m;
    build(c, m, own.scene());
    ASSERT_NE(m.four(), nullptr);
    ASSERT_EQ(m.four()->points.size(), 7u);  // 1 + 3 x 2 segments
    auto s = saved(*m.object);
    EXPECT_EQ(text.find("\"mode\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"fitToCubic\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"order\" int 4"), std::string::npos) << text;
    int hits = 0;
    for (double y = 0.1; y < 4; y += 0.13) {
        vornRay r = down_ray(0.02, y, 10);
        const bool h = hit(*m.object, r);
        const double t = down(s->scene(), 0.02, y);
        ASSERT_EQ(h, t > 0) << y;
        if (h) {
            EXPECT_NEAR(r.hit_distance, t, 1e-5) << y;
        }
        hits += h;
    }
    EXPECT_GT(hits, 10);
    vornCurves2 empty;
    EXPECT_EQ(empty.save(&s->api()), 0);
}

TEST_F(CurvesScene, CurvesMadeFromCodeRenderAsFromText) {
    Curves c = line(3, 2);
    c.p = {0, 0, 0, 0, 4, 0, 1, 8, 0};
    c.mode = 1;
    c.curve_uv = {0.5f, 0.5f};
    auto text_scene = from_text(c);
    Session code({"vorngeometry_nurbs.so"});
    curves_object(code.api(), "vorn_curves", c);
    code.api().end_scene();
    ASSERT_TRUE(code.render->setup(VORN_SETUP_ALL));
    int hits = 0;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            const double x = -1.0 + 3.0 * (i + 0.5) / 40, y = 9.0 * (j + 0.5) / 40;
            const double a = down(text_scene->scene(), x, y), b = down(code.scene(), x, y);
            EXPECT_EQ(a, b);
            hits += a > 0;
        }
    EXPECT_GT(hits, 100);
}

// Curves of both orders, refused ones among them, leave no block of the core's memory behind.
TEST(CurvesBuild, ObjectsLeaveNoLiveBlocks) {
    { Session warm({"vorngeometry_nurbs.so"}); }
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        Session s({"vorngeometry_nurbs.so"});
        MessageCapture capture;
        Curves bad = line(4, 2);
        bad.nvertices = {9};
        curves_object(s.api(), "vorn_curves", bad);
        Curves tube = line(4, 2);
        tube.mode = 1;
        curves_object(s.api(), "vorn_curves", tube);
        curves_object(s.api(), "vorn_bezier_curves", line(7, 4));
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        EXPECT_GT(down(s.scene(), 0.1, 1.5), 0.0);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}
