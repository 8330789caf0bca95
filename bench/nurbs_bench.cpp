// Closest-hit rays on "nurbs" surfaces through the real core and the plug-in
// vorngeometry_nurbs.so, on all cores, against the same shapes as triangle meshes: (a) a flat
// bilinear patch and its two-triangle quad, (b) a bicubic dome (a 4 x 4 net, curvature factor 2)
// and its tessellation into a 64 x 64 grid (largest deviation about 2e-4 of its size). Rays start
// at random points of a sphere of radius 3 around the shape and aim at random points of its
// footprint. (c) The dome with a round hole (radius 0.3 in its parameter plane, four rational
// order-3 edges) against the dome itself: the cost of the trimming tests. (d) The dome at
// curvature factor 20 (4,900 sub-patches in place of 64), where the boxes' padding for the ray
// tracer's rounding is the largest share of each box. Each on all cores and on one thread (the
// steadier figure on a shared machine).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "solmere_test_paths.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/ray_thread.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

constexpr int32_t kDoubles = VORN_TYPE_ARRAY | VORN_TYPE_DOUBLE;

// The dome's net: x, y over [-1, 1] in thirds, the four inner points raised to 1.
std::vector<double> dome_net() {
    std::vector<double> pw;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
            pw.insert(pw.end(), {-1.0 + 2.0 * i / 3, -1.0 + 2.0 * j / 3, inner ? 1.0 : 0.0, 1.0});
        }
    return pw;
}

// The bicubic Bezier surface of the net at (s, t).
vornVectorf dome_point(const std::vector<double>& pw, double s, double t) {
    auto b = [](int i, double x) {
        const double c[4] = {1, 3, 3, 1};
        return c[i] * std::pow(x, i) * std::pow(1 - x, 3 - i);
    };
    double p[3] = {0, 0, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) p[c] += b(i, s) * b(j, t) * pw[4 * (4 * j + i) + c];
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

struct Shape {
    std::unique_ptr<vorn_test::Session> session;
    vornScene* scene() { return session->scene(); }
};

void surface(vornScene_api& api, int order, const std::vector<double>& knots, const std::vector<double>& pw,
             bool hole = false) {
    api.object_begin("surface", true);
    api.geometry_begin("nurbs");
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
    if (hole) {
        const double w = std::sqrt(0.5), cx = 0.5, cy = 0.5, r = 0.3;
        std::vector<int32_t> nedges{4}, inside{0}, orders(4, 3), nknots(4, 6);
        std::vector<double> emin(4, 0.0), emax(4, 1.0), eknots, uvw;
        for (int k = 0; k < 4; ++k) {
            const double a = k * M_PI / 2, b = a + M_PI / 2;
            eknots.insert(eknots.end(), {0, 0, 0, 1, 1, 1});
            const double mx = cx + r * (std::cos(a) + std::cos(b)), my = cy + r * (std::sin(a) + std::sin(b));
            uvw.insert(uvw.end(), {cx + r * std::cos(a), cy + r * std::sin(a), 1, w * mx, w * my, w,
                                   cx + r * std::cos(b), cy + r * std::sin(b), 1});
        }
        auto ints = [&](const char* n, const std::vector<int32_t>& v, int32_t type) {
            const vornPacked_array a{v.data(), static_cast<int64_t>(v.size())};
            api.parameter(n, VORN_TYPE_ARRAY | type, &a);
        };
        auto doubles = [&](const char* n, const std::vector<double>& v) {
            const vornPacked_array a{v.data(), static_cast<int64_t>(v.size())};
            api.parameter(n, kDoubles, &a);
        };
        ints("trim_nedges", nedges, VORN_TYPE_INT);
        ints("trim_inside", inside, VORN_TYPE_BOOL);
        ints("edge_order", orders, VORN_TYPE_INT);
        ints("edge_nknots", nknots, VORN_TYPE_INT);
        doubles("edge_min", emin);
        doubles("edge_max", emax);
        doubles("edge_knot", eknots);
        doubles("edge_uvw", uvw);
    }
    api.geometry_end();
    api.object_end();
}

void mesh(vornScene_api& api, const std::vector<vornVectorf>& v, const std::vector<int32_t>& idx) {
    api.object_begin("mesh", true);
    api.geometry_begin("triangles");
    const vornPacked_array pv{v.data(), static_cast<int64_t>(v.size())},
        pi{idx.data(), static_cast<int64_t>(idx.size())};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.object_end();
}

// kind: 0 bilinear patch, 1 its quad, 2 the dome, 3 its triangle grid, 4 the dome with a hole,
// 5 the dome at curvature factor 20.
Shape& shape(int kind) {
    static Shape shapes[6];
    Shape& s = shapes[kind];
    if (s.session) return s;
    vorn_set_verbosity(VORN_MSG_ERROR);
    s.session =
        std::make_unique<vorn_test::Session>(std::initializer_list<const char*>{"vorngeometry_nurbs.so"});
    vornScene_api& api = s.session->api();
    if (kind == 0) {
        surface(api, 2, {0, 0, 1, 1}, {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1});
    } else if (kind == 1) {
        mesh(api, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {0, 1, 2, 0, 2, 3});
    } else if (kind == 2 || kind == 4 || kind == 5) {
        surface(api, 4, {0, 0, 0, 0, 1, 1, 1, 1}, dome_net(), kind == 4);
    } else {
        const int n = 64;
        const std::vector<double> pw = dome_net();
        std::vector<vornVectorf> v;
        std::vector<int32_t> idx;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) v.push_back(dome_point(pw, double(i) / n, double(j) / n));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i, b = a + n + 1;
                idx.insert(idx.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
        mesh(api, v, idx);
    }
    api.end_scene();
    // The plug-in's curvature factor is process-wide: 20 for this shape's set-up only.
    const vornInstaller* options = vorn_find_dso_installer(s.scene(), "vorngeometry_nurbs.so");
    float factor = 20.0f;
    if (kind == 5 && options) options->build(s.scene(), &factor);
    s.session->render->setup(VORN_SETUP_ALL);
    factor = 2.0f;
    if (kind == 5 && options) options->build(s.scene(), &factor);
    return s;
}

class Tracer : public vornRay_thread {
public:
    explicit Tracer(long rays) : rays_(rays) {}
    void run(vornRay& ray, int index) override {
        ray.reset_samples(777 + index);
        long hits = 0;
        for (long i = 0; i < rays_; ++i) {
            const double z = 2.0 * ray.uniform() - 1.0, phi = 2.0 * M_PI * ray.uniform();
            const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
            ray.origin = {3 * r * std::cos(phi), 3 * r * std::sin(phi), 3 * z};
            vornVector target(2 * ray.uniform() - 1, 2 * ray.uniform() - 1, 0.3 * ray.uniform());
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

void BM_ClosestHit(benchmark::State& state) {
    Shape& s = shape(static_cast<int>(state.range(0)));
    const unsigned threads = state.range(1) > 0 ? static_cast<unsigned>(state.range(1))
                                                : std::max(1u, std::thread::hardware_concurrency());
    const long per_thread = 100000;
    long hits = 0;
    for (auto _ : state) {
        Tracer t(per_thread);
        t.start_threads(*s.scene(), threads);
        t.wait_for_threads();
        hits = t.total_hits.load();
    }
    state.counters["rays_per_second"] =
        benchmark::Counter(double(per_thread) * threads * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] = double(hits) / (double(per_thread) * threads);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ClosestHit)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->ArgNames({"bilinear_quad_dome_grid_trimmed_fine", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
