// Closest-hit rays on curve geometry through the real core and the plug-in
// vorngeometry_nurbs.so, on all cores: 2,000 yarn curves of 5 segments each (10,000 segments,
// radius 0.01, hair-like strands standing in a 2 x 2 x 1 box) as (a) tubes, against the same
// tubes tessellated with 16 sides per segment, (b) flat ribbons facing the ray and (c) ribbons
// oriented by their vertex normals, against a mesh of one quad per segment; the same strands as
// "vorn_curves" of order 2, (d) tubes and (e) flat ribbons; (f) 1,000 cubic curves of 10
// segments each ("vorn_curves" of order 4) against a ribbon mesh of 8 quads per segment, and the
// build time of the cubic curves' hierarchy. Rays start at random points of a sphere of radius 3
// around the box and aim at random points inside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "curves.h"
#include "solmere_test_paths.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/ray_thread.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

constexpr int kCurves = 2000;
constexpr int kSegments = 5;
constexpr float kRadius = 0.01f;

struct Strands {
    std::vector<vornVectorf> points;   // kSegments + 1 per curve
    std::vector<vornVectorf> normals;  // across the strand, in the xy plane
};

const Strands& strands() {
    static const Strands s = [] {
        Strands out;
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int c = 0; c < kCurves; ++c) {
            float x = unit(rng), y = unit(rng);
            for (int k = 0; k <= kSegments; ++k) {
                out.points.push_back({x, y, static_cast<float>(k) / kSegments});
                const float a = 3.0f * unit(rng);
                out.normals.push_back({std::cos(a), std::sin(a), 0.0f});
                x += 0.05f * unit(rng);
                y += 0.05f * unit(rng);
            }
        }
        return out;
    }();
    return s;
}

void yarn(vornScene_api& api, int32_t kind) {
    const Strands& s = strands();
    std::vector<int32_t> nvertices(kCurves, kSegments + 1), flags(kCurves, kind);
    api.object_begin("yarn", true);
    api.geometry_begin("vorn_yarn_curves");
    const vornPacked_array v{s.points.data(), static_cast<int64_t>(s.points.size())};
    const vornPacked_array n{s.normals.data(), static_cast<int64_t>(s.normals.size())};
    const vornPacked_array nv{nvertices.data(), kCurves}, f{flags.data(), kCurves};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &v);
    if (kind == 1) api.parameter("normals", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &n);
    api.parameter("nvertices", VORN_TYPE_ARRAY | VORN_TYPE_INT, &nv);
    api.parameter("flags", VORN_TYPE_ARRAY | VORN_TYPE_INT, &f);
    api.parameter("radius", VORN_TYPE_FLOAT, &kRadius);
    api.geometry_end();
    api.object_end();
}

void curves2(vornScene_api& api, int32_t mode) {
    const Strands& s = strands();
    std::vector<int32_t> nvertices(kCurves, kSegments + 1);
    api.object_begin("curves", true);
    api.geometry_begin("vorn_curves");
    const int32_t order = 2;
    const vornPacked_array v{s.points.data(), static_cast<int64_t>(s.points.size())};
    const vornPacked_array nv{nvertices.data(), kCurves};
    api.parameter("order", VORN_TYPE_INT, &order);
    api.parameter("p", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &v);
    api.parameter("nvertices", VORN_TYPE_ARRAY | VORN_TYPE_INT, &nv);
    api.parameter("radius", VORN_TYPE_FLOAT, &kRadius);
    api.parameter("mode", VORN_TYPE_INT, &mode);
    api.geometry_end();
    api.object_end();
}

// 1,000 cubic chains of 10 segments (31 control points) standing in the box.
constexpr int kCubics = 1000;
constexpr int kCubicSegments = 10;

const std::vector<vornVectorf>& cubic_points() {
    static const std::vector<vornVectorf> pts = [] {
        std::vector<vornVectorf> out;
        std::mt19937 rng(777);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int c = 0; c < kCubics; ++c) {
            float x = unit(rng), y = unit(rng), dx = 0.0f, dy = 0.0f;
            for (int k = 0; k <= 3 * kCubicSegments; ++k) {
                out.push_back({x, y, static_cast<float>(k) / (3 * kCubicSegments)});
                dx = 0.8f * dx + 0.01f * unit(rng);
                dy = 0.8f * dy + 0.01f * unit(rng);
                x += dx;
                y += dy;
            }
        }
        return out;
    }();
    return pts;
}

void curves4(vornScene_api& api) {
    const std::vector<vornVectorf>& pts = cubic_points();
    std::vector<int32_t> nvertices(kCubics, 3 * kCubicSegments + 1);
    api.object_begin("cubics", true);
    api.geometry_begin("vorn_curves");
    const int32_t order = 4;
    const vornPacked_array v{pts.data(), static_cast<int64_t>(pts.size())};
    const vornPacked_array nv{nvertices.data(), kCubics};
    api.parameter("order", VORN_TYPE_INT, &order);
    api.parameter("p", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &v);
    api.parameter("nvertices", VORN_TYPE_ARRAY | VORN_TYPE_INT, &nv);
    api.parameter("radius", VORN_TYPE_FLOAT, &kRadius);
    api.geometry_end();
    api.object_end();
}

vornVectorf sub(vornVectorf a, vornVectorf b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vornVectorf cross(vornVectorf a, vornVectorf b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
vornVectorf scaled(vornVectorf a, float s) {
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x * s / l, a.y * s / l, a.z * s / l};
}

// tubes: 16-sided open cylinders per segment; else one quad per segment across its normal.
void mesh(vornScene_api& api, bool tubes) {
    const Strands& s = strands();
    std::vector<vornVectorf> v;
    std::vector<int32_t> idx;
    for (int c = 0; c < kCurves; ++c)
        for (int k = 0; k < kSegments; ++k) {
            const int i = c * (kSegments + 1) + k;
            const vornVectorf p0 = s.points[i], p1 = s.points[i + 1];
            const vornVectorf axis = sub(p1, p0);
            const vornVectorf e1 = scaled(cross(axis, {1, 0, 0}), kRadius);
            const vornVectorf e2 = scaled(cross(axis, e1), kRadius);
            const int base = static_cast<int>(v.size());
            if (tubes) {
                for (int q = 0; q < 16; ++q) {
                    const float a = 2.0f * static_cast<float>(M_PI) * q / 16;
                    const float ca = std::cos(a), sa = std::sin(a);
                    const vornVectorf r{e1.x * ca + e2.x * sa, e1.y * ca + e2.y * sa, e1.z * ca + e2.z * sa};
                    v.push_back({p0.x + r.x, p0.y + r.y, p0.z + r.z});
                    v.push_back({p1.x + r.x, p1.y + r.y, p1.z + r.z});
                }
                for (int q = 0; q < 16; ++q) {
                    const int a = base + 2 * q, b = base + 2 * ((q + 1) % 16);
                    idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
                }
            } else {
                const vornVectorf w = scaled(cross(axis, s.normals[i]), kRadius);
                v.push_back({p0.x - w.x, p0.y - w.y, p0.z - w.z});
                v.push_back({p1.x - w.x, p1.y - w.y, p1.z - w.z});
                v.push_back({p1.x + w.x, p1.y + w.y, p1.z + w.z});
                v.push_back({p0.x + w.x, p0.y + w.y, p0.z + w.z});
                idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
        }
    api.object_begin("mesh", true);
    api.geometry_begin("triangles");
    const vornPacked_array pv{v.data(), static_cast<int64_t>(v.size())},
        pi{idx.data(), static_cast<int64_t>(idx.size())};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.object_end();
}

// The cubic chains as ribbons of 8 quads per segment across the x axis.
void cubic_mesh(vornScene_api& api) {
    const std::vector<vornVectorf>& pts = cubic_points();
    std::vector<vornVectorf> v;
    std::vector<int32_t> idx;
    auto at = [](const vornVectorf* q, float t) {
        const float a = (1 - t) * (1 - t) * (1 - t), b = 3 * t * (1 - t) * (1 - t), c = 3 * t * t * (1 - t),
                    d = t * t * t;
        return vornVectorf{a * q[0].x + b * q[1].x + c * q[2].x + d * q[3].x,
                           a * q[0].y + b * q[1].y + c * q[2].y + d * q[3].y,
                           a * q[0].z + b * q[1].z + c * q[2].z + d * q[3].z};
    };
    for (int c = 0; c < kCubics; ++c)
        for (int s = 0; s < kCubicSegments; ++s) {
            const vornVectorf* q = &pts[static_cast<size_t>(c * (3 * kCubicSegments + 1) + 3 * s)];
            const int base = static_cast<int>(v.size());
            for (int k = 0; k <= 8; ++k) {
                const vornVectorf p = at(q, k / 8.0f);
                v.push_back({p.x - kRadius, p.y, p.z});
                v.push_back({p.x + kRadius, p.y, p.z});
            }
            for (int k = 0; k < 8; ++k) {
                const int a = base + 2 * k;
                idx.insert(idx.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
            }
        }
    api.object_begin("mesh", true);
    api.geometry_begin("triangles");
    const vornPacked_array pv{v.data(), static_cast<int64_t>(v.size())},
        pi{idx.data(), static_cast<int64_t>(idx.size())};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.object_end();
}

// kind: 0 tubes, 1 their tessellation, 2 flat ribbons, 3 oriented ribbons, 4 the ribbon mesh,
// 5 order-2 tubes, 6 order-2 flat ribbons, 7 cubic curves, 8 their ribbon mesh.
vornScene* scene(int kind) {
    static std::unique_ptr<vorn_test::Session> sessions[9];
    auto& s = sessions[kind];
    if (s) return s->scene();
    vorn_set_verbosity(VORN_MSG_ERROR);
    s = std::make_unique<vorn_test::Session>(std::initializer_list<const char*>{"vorngeometry_nurbs.so"});
    vornScene_api& api = s->api();
    switch (kind) {
        case 0:
            yarn(api, 0);
            break;
        case 1:
            mesh(api, true);
            break;
        case 2:
            yarn(api, 2);
            break;
        case 3:
            yarn(api, 1);
            break;
        case 4:
            mesh(api, false);
            break;
        case 5:
            curves2(api, 1);
            break;
        case 6:
            curves2(api, 0);
            break;
        case 7:
            curves4(api);
            break;
        default:
            cubic_mesh(api);
    }
    api.end_scene();
    s->render->setup(VORN_SETUP_ALL);
    return s->scene();
}

class Tracer : public vornRay_thread {
public:
    explicit Tracer(long rays) : rays_(rays) {}
    void run(vornRay& ray, int index) override {
        ray.reset_samples(4242 + index);
        long hits = 0;
        for (long i = 0; i < rays_; ++i) {
            const double z = 2.0 * ray.uniform() - 1.0, phi = 2.0 * M_PI * ray.uniform();
            const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
            ray.origin = {3 * r * std::cos(phi), 3 * r * std::sin(phi), 0.5 + 3 * z};
            vornVector target(2 * ray.uniform() - 1, 2 * ray.uniform() - 1, ray.uniform());
            vornVector d = target - ray.origin;
            d.normalize();
            ray.direction = d;
            ray.min_distance = 1e-5;
            ray.max_distance = 1e20;
            hits += ray.intersect();
        }
        total_hits += hits;
    }
    std::atomic<long> total_hits{0};

private:
    long rays_;
};

void BM_CurveClosestHit(benchmark::State& state) {
    vornScene* s = scene(static_cast<int>(state.range(0)));
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const long per_thread = 100000;
    long hits = 0;
    for (auto _ : state) {
        Tracer t(per_thread);
        t.start_threads(*s, threads);
        t.wait_for_threads();
        hits = t.total_hits.load();
    }
    state.counters["rays_per_second"] =
        benchmark::Counter(double(per_thread) * threads * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] = double(hits) / (double(per_thread) * threads);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_CurveClosestHit)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->ArgName("yarn_tube_tubemesh_flat_oriented_ribbonmesh_curves_tube_flat_cubic_cubicmesh")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The hierarchy of the 1,000 cubic curves (10,000 segments), built by init.
void BM_CubicHierarchyBuild(benchmark::State& state) {
    using namespace vorn::geo;
    vorn_set_verbosity(VORN_MSG_ERROR);
    vorn_test::Session session({"vorngeometry_nurbs.so"});
    const std::vector<vornVectorf>& pts = cubic_points();
    vornCurves_parameters p{};
    std::vector<int32_t> nvertices(kCubics, 3 * kCubicSegments + 1);
    p.order = 4;
    p.nvertices = {nvertices.data(), kCubics};
    p.p = {const_cast<vornVectorf*>(pts.data()), static_cast<int64_t>(pts.size())};
    p.radius = kRadius;
    vornCurves4 object;
    object.build_tables(p);
    size_t pieces = object.pieces.size();
    for (auto _ : state) {
        object.init(session.scene());
        object.exit(session.scene());
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_CubicHierarchyBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
