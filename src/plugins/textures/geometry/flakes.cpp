#include "geometry/flakes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "images/texture_bomb.h"
#include "mapping/texture_space.h"
#include "vorn/geometry_shader.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/progress.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::tex {

extern constexpr vornParameter_info kFlakesParameters[] = {
    {VORN_TYPE_INT, "flake_shape", "-radio,Square;0,Sphere;1--geometry-"},
    {VORN_TYPE_FLOAT, "size", "-limits,0,inf--unit/meter--geometry-"},
    {VORN_TYPE_FLOAT, "size_variation",
     "-limits,0,inf--range,0,1--geometry-:Fractional variation of flake size."},
    {VORN_TYPE_FLOAT, "density", "-limits,0,inf--unit/per_meter--geometry-"},
    {VORN_TYPE_FLOAT, "flake_limit", "-limits,0,inf--spin,0,2--geometry-:Millions of flakes to limit to"},
    {VORN_TYPE_INT, "seed", "-spin,1,1024--limits,0,65536--geometry-"},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR, "density_texture", "-varying--showsocket--geometry-"},
    {VORN_TYPE_BOOL, "vertex_colors", "-geometry-:Add random per-flake greyscale vertex colors"},
    {VORN_TYPE_BOOL, "flake_uv", "-geometry-:Add per-flake UVs"},
    {VORN_TYPE_BOOL, "flakes_only", "-geometry-"},
    {VORN_TYPE_SHADER_REF, "surface", "-varying-"},
    {VORN_TYPE_NONE, "", ""},
};
extern constexpr vornParameter_info kBubblesParameters[] = {
    {VORN_TYPE_INT, "_bubble_shape", ""},
    {VORN_TYPE_FLOAT, "size", "-limits,0,inf--unit/meter--geometry-"},
    {VORN_TYPE_FLOAT, "size_variation",
     "-limits,0,inf--range,0,1--geometry-:Fractional variation of flake size."},
    {VORN_TYPE_FLOAT, "density", "-limits,0,inf--unit/per_meter--geometry-"},
    {VORN_TYPE_FLOAT, "flake_limit", "-limits,0,inf--spin,0,2--geometry-:Millions of flakes to limit to"},
    {VORN_TYPE_INT, "seed", "-spin,1,1024--limits,0,65536--geometry-"},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR, "density_texture", "-varying--showsocket--geometry-"},
    {VORN_TYPE_BOOL, "_vertex_colors", "-geometry-:Add random per-flake greyscale vertex colors"},
    {VORN_TYPE_BOOL, "_flake_uv", ":Add per-flake UVs"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kFlakesParameters, 0, FlakesNode, shape)
VORN_STATIC_ASSERT_PARAMETER(kFlakesParameters, 6, FlakesNode, density_texture)
VORN_STATIC_ASSERT_PARAMETER(kFlakesParameters, 9, FlakesNode, flakes_only)
VORN_STATIC_ASSERT_PARAMETER(kFlakesParameters, 10, FlakesNode, surface)
VORN_STATIC_ASSERT_PARAMETER(kBubblesParameters, 8, FlakesNode, flake_uv)

// ---- progress ----

SceneProgressReporter::SceneProgressReporter(vornScene* scene, float scale)
    : scene_(scene), class_(scene ? vorn_progress_class_get(scene) : nullptr), scale_(scale) {
    if (class_) class_->begin();
}

SceneProgressReporter::~SceneProgressReporter() {
    if (class_) class_->end();
}

void SceneProgressReporter::set(float x) {
    vorn_progress_set(scene_, x * scale_);
}

void SceneProgressReporter::add(int n) {
    vorn_progress_add(scene_, static_cast<float>(n) * scale_);
}

bool SceneProgressReporter::cancelled() const {
    return scene_ && scene_->stop_request.load(std::memory_order_relaxed) != 0;
}

// ---- mesh builder ----

template <class T>
bool MeshBuilder::Array<T>::reserve(uint64_t n) {
    if (n <= capacity) return true;
    uint64_t want = std::max<uint64_t>(n, capacity * 2);
    void* p = vorn_realloc(data, size_t(want) * sizeof(T));
    if (!p) {
        want = n;
        p = vorn_realloc(data, size_t(want) * sizeof(T));
        if (!p) return false;
    }
    data = static_cast<T*>(p);
    capacity = want;
    return true;
}

template <class T>
void MeshBuilder::Array<T>::free() {
    vorn_free(data);
    data = nullptr;
    count = capacity = 0;
}

void MeshBuilder::release() {
    positions_.free();
    normals_.free();
    triangles_.free();
}

bool MeshBuilder::reserve(uint64_t vertices, uint64_t normals, uint64_t triangles) {
    return positions_.reserve(positions_.count + 3 * vertices) &&
           normals_.reserve(normals_.count + 3 * normals) &&
           triangles_.reserve(triangles_.count + 3 * triangles);
}

bool MeshBuilder::append(const vornTrimesh& templ, const vornMatrix& M) {
    bool invertible = true;
    vornMatrix normalMatrix = invertedCopy(M, &invertible);
    normalMatrix.transpose();
    // In 64 bits: a 32-bit sum would wrap and let the mesh pass the index range.
    const uint64_t base = vertexCount();
    if (base + uint64_t(templ.vertex_count) > 4294967295ull) {
        vorn_critical("Too large mesh\n");
        return false;
    }
    const uint64_t nn = templ.normals ? templ.normal_count : 0;
    if (!reserve(templ.vertex_count, nn, templ.triangle_count)) {
        vorn_critical("Too large mesh\n");
        return false;
    }
    for (uint32_t i = 0; i < templ.vertex_count; ++i) {
        const float* v = templ.vertices + 3 * size_t(i);
        vornVectorf out;
        M.transform_pos(vornVectorf{v[0], v[1], v[2]}, out);
        float* d = positions_.data + positions_.count;
        d[0] = out.x, d[1] = out.y, d[2] = out.z;
        positions_.count += 3;
    }
    for (uint64_t i = 0; i < nn; ++i) {
        const float* n = templ.normals + 3 * size_t(i);
        vornVectorf out;
        normalMatrix.transform_dir(vornVectorf{n[0], n[1], n[2]}, out);
        const float len = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
        if (len > 0.0f) out = out * (1.0f / len);
        float* d = normals_.data + normals_.count;
        d[0] = out.x, d[1] = out.y, d[2] = out.z;
        normals_.count += 3;
    }
    for (uint64_t i = 0; i < 3 * uint64_t(templ.triangle_count); ++i)
        triangles_.data[triangles_.count++] = static_cast<uint32_t>(templ.triangles[i] + base);
    return true;
}

bool MeshBuilder::toTrimesh(vornTrimesh& mesh) const {
    auto copy = [](const auto& a) {
        using T = std::remove_reference_t<decltype(*a.data)>;
        if (!a.count) return static_cast<T*>(nullptr);
        auto* p = static_cast<T*>(vorn_malloc(size_t(a.count) * sizeof(T)));
        if (p) std::memcpy(p, a.data, size_t(a.count) * sizeof(T));
        return p;
    };
    mesh.vertices = copy(positions_);
    mesh.triangles = copy(triangles_);
    mesh.normals = copy(normals_);
    if ((positions_.count && !mesh.vertices) || (triangles_.count && !mesh.triangles) ||
        (normals_.count && !mesh.normals)) {
        mesh.free_all();
        return false;
    }
    mesh.vertex_count = static_cast<uint32_t>(vertexCount());
    mesh.triangle_count = static_cast<uint32_t>(triangleCount());
    mesh.normal_count = static_cast<uint32_t>(normalCount());
    return true;
}

bool makeIcosahedron(vornTrimesh& mesh) {
    const float p = 1.618034f;
    const float v[12][3] = {{-1, p, 0},  {1, p, 0},  {-1, -p, 0}, {1, -p, 0}, {0, -1, p},  {0, 1, p},
                            {0, -1, -p}, {0, 1, -p}, {p, 0, -1},  {p, 0, 1},  {-p, 0, -1}, {-p, 0, 1}};
    static const uint32_t t[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                      {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                      {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                      {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    mesh.vertices = static_cast<float*>(vorn_malloc(sizeof v));
    mesh.normals = static_cast<float*>(vorn_malloc(sizeof v));
    mesh.triangles = static_cast<uint32_t*>(vorn_malloc(sizeof t));
    if (!mesh.vertices || !mesh.normals || !mesh.triangles) {
        mesh.free_all();
        return false;
    }
    for (int i = 0; i < 12; ++i) {
        const float len = std::sqrt(v[i][0] * v[i][0] + v[i][1] * v[i][1] + v[i][2] * v[i][2]);
        for (int c = 0; c < 3; ++c) mesh.normals[3 * i + c] = mesh.vertices[3 * i + c] = v[i][c] / len;
    }
    std::memcpy(mesh.triangles, t, sizeof t);
    mesh.vertex_count = mesh.normal_count = 12;
    mesh.triangle_count = 20;
    return true;
}

vornMatrix frameMatrix(const vornVectorf& T, const vornVectorf& B, const vornVectorf& N) {
    vornMatrix m;
    // Row vectors: v maps to v.x row0 + v.y row1 + v.z row2.
    m.e[0] = T.x, m.e[1] = T.y, m.e[2] = T.z;
    m.e[4] = B.x, m.e[5] = B.y, m.e[6] = B.z;
    m.e[8] = N.x, m.e[9] = N.y, m.e[10] = N.z;
    return m;
}

uint64_t candidateLimit(float flakeLimit) {
    const float l = std::min(std::max(flakeLimit, 0.0f), 100.0f);
    return static_cast<uint64_t>(std::ceil(l * 1000000.0f));
}

float sizeSpread(float variation) {
    if (!(variation > 0.0f)) return 0.0f;
    return std::sqrt(std::log(std::sqrt(variation * variation * 0.11111112f + 0.25f) + 0.5f));
}

// ---- the node ----

FlakesNode::FlakesNode(int shapeDefault, float sizeDefault, float variationDefault, float densityDefault,
                       int32_t onlyDefault)
    : shape(shapeDefault),
      size(sizeDefault),
      size_variation(variationDefault),
      density(densityDefault),
      flake_limit(0.05f),
      seed(1),
      density_texture(nullptr),
      vertex_colors(0),
      flake_uv(0),
      flakes_only(onlyDefault),
      surface(nullptr) {}

int FlakesNode::init(vornRay& ray) {
    if (density_texture) vorn_call_init_shader(&ray, density_texture);
    if (seed <= 0) seed = 1;
    return 1;
}

void FlakesNode::exit(vornRay* ray) {
    if (density_texture) vorn_call_exit_shader(ray ? ray->scene : nullptr, density_texture);
}

int FlakesNode::evaluate(vornColor& out, vornRay&) {
    out = vornColor{0.0f, 0.0f, 0.0f};
    return 0;
}

int FlakesNode::bump(vornVectorf& out, vornRay&) {
    out = vornVectorf{0.0f, 0.0f, 0.0f};
    return 0;
}

namespace {

// Leva's ratio-of-uniforms standard normal from the chain.
float standardNormal(XorShift64Star& r) {
    for (;;) {
        const float u = static_cast<float>(XorShift64Star::unitDouble(r.next()));
        const float v = 1.7156f * (static_cast<float>(XorShift64Star::unitDouble(r.next())) - 0.5f);
        const float x = u - 0.449871f, y = std::fabs(v) + 0.386595f;
        const float q = x * x + y * (0.19600f * y - 0.25472f * x);
        if (q <= 0.27597f) return v / u;
        if (q > 0.27846f) continue;
        if (!(v * v > -4.0f * std::log(u) * u * u)) return v / u;
    }
}

vornVectorf operator*(float s, const vornVectorf& v) {
    return {s * v.x, s * v.y, s * v.z};
}

}  // namespace

bool FlakesNode::scatter(vornGeometry_shader_api& api, std::vector<Flake>& kept,
                         SceneProgressReporter& progress) {
    vornScene* scene = api.scene();
    vornRay* ray = api.ray();
    vornObject* object = api.source_object();
    const vornMatrix toWorld = object ? object->transform : vornMatrix();
    const vornMatrix toObject = invertedCopy(toWorld);
    const double k = sceneUnit(scene) * toObject.largest_scale_factor();

    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    vornVector blo, bhi;
    if (object && objectBounds(object, blo, bhi)) {
        lo[0] = blo.x, lo[1] = blo.y, lo[2] = blo.z;
        hi[0] = bhi.x, hi[1] = bhi.y, hi[2] = bhi.z;
    }
    const float flakeSize = static_cast<float>(size * k);
    const float sigma = sizeSpread(size_variation);
    const uint64_t limit = candidateLimit(flake_limit);
    const float d = static_cast<float>(density / k);
    vornShader* texture = density_texture;
    if (texture) {
        int32_t disabled = 0;
        if (vorn_call_info_shader(ray, texture, VORN_QUERY_DISABLED, &disabled) && disabled)
            texture = nullptr;
    }
    uint64_t count = 0;
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    if (d > 0.0f && dx > 0.0 && dy > 0.0 && dz > 0.0) {
        const double c = std::min(double(limit), double(d) * d * d * dx * dy * dz);
        if (c > 0.0) count = static_cast<uint64_t>(c);
    }
    {
        char number[32];
        std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(count));
        MessageLine(vorn_vnote) << "Trying to generate " << number << " flakes";
    }
    kept.reserve(size_t(count / 4));
    progress.setScale(count ? 1.0f / static_cast<float>(count) : 1.0f);
    vorn_mode_set(scene, "Scattering flakes");
    vorn_progress_set(scene, 0.0f);

    XorShift64Star r(static_cast<uint64_t>(static_cast<int64_t>(seed)) * 702395077ull + 915488749ull);
    const float flo[3] = {float(lo[0]), float(lo[1]), float(lo[2])};
    const float fhi[3] = {float(hi[0]), float(hi[1]), float(hi[2])};
    auto inside = [&](const vornVectorf& o, const vornVectorf& dir) {
        const int n =
            api.count_crossings(vornVector{o.x, o.y, o.z}, vornVector{dir.x, dir.y, dir.z}, 1e-5f, 1e20f);
        return n > 0 && (n & 1);
    };
    const bool sphere = shape == 1;
    const float inv = count ? 1.0f / static_cast<float>(count) : 1.0f;
    for (uint64_t i = 0; i < count; ++i) {
        Flake f;
        float* p = &f.P.x;
        for (int c = 0; c < 3; ++c) p[c] = flo[c] + (fhi[c] - flo[c]) * XorShift64Star::unit(r.next());
        f.size = flakeSize;
        if (sigma > 0.0f) {
            float z = standardNormal(r);
            z = !(z >= -3.0f) ? -3.0f : (z > 3.0f ? 3.0f : z);
            f.size *= std::exp(sigma * z);
        }
        const float cz = 2.0f * (static_cast<float>(r.next() >> 32) * 2.3283064365386963e-10f) - 1.0f;
        const float phi = static_cast<float>(r.next() >> 32) * 1.4629181e-9f + 7.3145906e-10f;
        const float rr = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
        f.N = {std::cos(phi) * rr, std::sin(phi) * rr, cz};
        const float s = std::copysign(1.0f, f.N.z), a = -1.0f / (s + f.N.z), b = f.N.x * f.N.y * a;
        f.T = {1.0f + s * f.N.x * f.N.x * a, s * b, -s * f.N.x};
        f.B = {b, s + f.N.y * f.N.y * a, -f.N.y};
        f.random = r.next();

        bool keep = true;
        if (texture) {
            vornVector world;
            toWorld.transform_pos(vornVector{f.P.x, f.P.y, f.P.z}, world);
            ray->hit_point = world;
            vornVectorf n;
            toObject.transform_normal(f.N, n);
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len > 0.0f) n = n * (1.0f / len);
            ray->normal = ray->geometric_normal = vornVector{n.x, n.y, n.z};
            vornColor colour{1.0f, 1.0f, 1.0f};
            vorn_call_shader(ray, texture, &colour);
            const double w = XorShift64Star::unitDouble(r.next());
            keep = static_cast<float>((colour.r + colour.g + colour.b) * 0.33333334f) > w;
        }
        if (keep) {
            const float e = sphere ? 1.05f * f.size : 2.0f * f.size;
            const vornVectorf axes[3] = {f.N, f.T, f.B};
            for (int ax = 0; ax < 3 && keep; ++ax) {
                const vornVectorf& A = axes[ax];
                const vornVectorf minusA{-A.x, -A.y, -A.z};
                // The flake's own plane point probes along ±N from P; a sphere probes from its surface.
                const vornVectorf plus = (ax == 0 && !sphere) ? f.P : f.P + e * A;
                const vornVectorf minus = (ax == 0 && !sphere) ? f.P : f.P - e * A;
                keep = inside(plus, A) && inside(minus, minusA);
            }
        }
        if (keep) kept.push_back(f);
        vorn_progress_set(scene, static_cast<float>(i) * inv);
    }
    return true;
}

bool FlakesNode::buildSquares(const std::vector<Flake>& flakes, vornTrimesh& mesh, vornScene* scene,
                              SceneProgressReporter& progress) const {
    const size_t n = flakes.size();
    if (n == 0) return false;
    progress.setScale(1.0f / static_cast<float>(n));
    mesh.vertices = static_cast<float*>(vorn_malloc(12 * n * sizeof(float)));
    mesh.normals = static_cast<float*>(vorn_malloc(12 * n * sizeof(float)));
    mesh.triangles = static_cast<uint32_t*>(vorn_malloc(6 * n * sizeof(uint32_t)));
    bool ok = mesh.vertices && mesh.normals && mesh.triangles;
    if (vertex_colors) ok = ok && (mesh.colors = static_cast<float*>(vorn_malloc(12 * n * sizeof(float))));
    if (flake_uv) {
        mesh.uvs = static_cast<float*>(vorn_malloc(8 * sizeof(float)));
        mesh.uv_triangles = static_cast<uint32_t*>(vorn_malloc(6 * n * sizeof(uint32_t)));
        ok = ok && mesh.uvs && mesh.uv_triangles;
    }
    if (!ok) {
        mesh.free_all();
        vorn_critical("Too large mesh\n");
        return false;
    }
    mesh.vertex_count = mesh.normal_count = static_cast<uint32_t>(4 * n);
    mesh.triangle_count = static_cast<uint32_t>(2 * n);
    if (flake_uv) {
        const float table[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        std::memcpy(mesh.uvs, table, sizeof table);
        mesh.uv_stride = 2;
        mesh.uv_count = 4;
    }
    for (size_t k = 0; k < n; ++k) {
        const Flake& f = flakes[k];
        const vornVectorf sT = f.size * f.T, sB = f.size * f.B;
        const vornVectorf corners[4] = {f.P - sT - sB, f.P + sT - sB, f.P - sT + sB, f.P + sT + sB};
        for (int c = 0; c < 4; ++c) {
            float* v = mesh.vertices + 3 * (4 * k + c);
            float* nn = mesh.normals + 3 * (4 * k + c);
            v[0] = corners[c].x, v[1] = corners[c].y, v[2] = corners[c].z;
            nn[0] = f.N.x, nn[1] = f.N.y, nn[2] = f.N.z;
        }
        const uint32_t b = static_cast<uint32_t>(4 * k);
        const uint32_t t[6] = {b, b + 1, b + 2, b + 1, b + 2, b + 3};
        std::memcpy(mesh.triangles + 6 * k, t, sizeof t);
        if (flake_uv) {
            const uint32_t u[6] = {0, 1, 2, 1, 2, 3};
            std::memcpy(mesh.uv_triangles + 6 * k, u, sizeof u);
        }
        if (vertex_colors) {
            XorShift64Star r(f.random);
            const float g = XorShift64Star::unit(r.next());
            for (int c = 0; c < 12; ++c) mesh.colors[12 * k + c] = g;
        }
        vorn_progress_set(scene, static_cast<float>(k + 1) * progress.scale());
    }
    return true;
}

bool FlakesNode::buildSpheres(vornScene* scene, const std::vector<Flake>& flakes, MeshBuilder& builder,
                              SceneProgressReporter& progress) const {
    const size_t n = flakes.size();
    if (n == 0) return false;
    progress.setScale(1.0f / static_cast<float>(n));
    vornTrimesh templ;
    if (!makeIcosahedron(templ)) return false;
    templ.split(scene, 0.5, 500);
    // split drops the normals: on the unit sphere each vertex is its own normal.
    if (!templ.normals || templ.normal_count != templ.vertex_count) {
        vorn_free(templ.normals);
        templ.normals = static_cast<float*>(vorn_malloc(3 * size_t(templ.vertex_count) * sizeof(float)));
        templ.normal_count = templ.normals ? templ.vertex_count : 0;
    }
    for (uint32_t i = 0; i < templ.vertex_count; ++i) {
        float* v = templ.vertices + 3 * size_t(i);
        const float s = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        v[0] *= s, v[1] *= s, v[2] *= s;
        if (templ.normals) std::memcpy(templ.normals + 3 * size_t(i), v, 3 * sizeof(float));
    }
    builder.reserve(uint64_t(templ.vertex_count) * n, uint64_t(templ.normal_count) * n,
                    uint64_t(templ.triangle_count) * n);
    for (size_t k = 0; k < n; ++k) {
        const Flake& f = flakes[k];
        vornMatrix M = frameMatrix(f.T, f.B, f.N);
        M.scale(static_cast<double>(f.size));
        M.translate(vornVector{f.P.x, f.P.y, f.P.z});
        builder.append(templ, M);
        vorn_progress_set(scene, static_cast<float>(k + 1) * progress.scale());
    }
    templ.free_all();
    return true;
}

int FlakesNode::generate_geometry(vornGeometry_shader_api* api) {
    // NaN fails every comparison: only values that are >= 0 pass.
    if (!(size >= 0.0f) || !(size_variation >= 0.0f) || !(density >= 0.0f) || !(flake_limit >= 0.0f)) {
        vorn_critical("Invalid parameters for flakes.\n");
        return 0;
    }
    if (!api) return 0;
    vornRay* ray = api->ray();
    if (!api->intersectable()) return 0;
    vornObject* object = api->source_object();
    vornScene* scene = api->scene();
    // A probe along any axis tells whether the object can be traced.
    if (!ray || !object || api->count_crossings(vornVector{0, 0, 0}, vornVector{0, 0, 1}, 1e-5f, 1e20f) < 0) {
        const vornObject* o = ray && ray->hit_object ? ray->hit_object : object;
        const vornMaterial* m = ray && ray->hit_material ? ray->hit_material : (o ? o->material : nullptr);
        vorn_critical("Failed generating flakes on \"%s\" [%d] with material \"%s\" [%d]\n",
                      o && o->name ? o->name : "", o ? o->id : -1, m && m->name ? m->name : "",
                      m ? m->id : -1);
        return 0;
    }
    SceneProgressReporter progress(scene, 1.0f);
    std::vector<Flake> kept;
    scatter(*api, kept, progress);
    {
        char number[32];
        std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(kept.size()));
        MessageLine(vorn_vnote) << number << " flakes generated";
    }
    vorn_mode_set(scene, "Building mesh");
    vorn_progress_set(scene, 0.0f);
    vornTrimesh mesh;
    if (shape != 0) {
        MeshBuilder builder;
        if (buildSpheres(scene, kept, builder, progress)) builder.toTrimesh(mesh);
    } else {
        buildSquares(kept, mesh, scene, progress);
    }
    api->keep_base_geometry((flakes_only & 0xff) == 0);
    api->set_shader(surface);
    api->add_mesh(mesh);
    MessageLine(vorn_vnote) << "Flakes done";
    return 1;
}

namespace {

class FlakesInstaller : public vornInstaller {
public:
    FlakesInstaller(bool bubbles) : bubbles_(bubbles) {}
    int return_type() const override { return VORN_TYPE_COLOR; }
    int availability() const override { return 0x900; }
    size_t instance_size() const override { return sizeof(FlakesNode); }
    void* construct(vornScene*, void* memory) const override {
        return bubbles_ ? new (memory) FlakesNode(1, 0.001f, 1.0f, 100.0f, 0)
                        : new (memory) FlakesNode(0, 0.005f, 0.0f, 50.0f, 1);
    }
    const vornParameter_info* parameter_info() const override {
        return bubbles_ ? kBubblesParameters : kFlakesParameters;
    }
    unsigned flags() const override { return 512; }

private:
    bool bubbles_;
};

}  // namespace

void registerFlakes(vornScene* scene) {
    static const FlakesInstaller flakes(false), bubbles(true);
    vorn_register_shader(scene, "vorn_flakes", &flakes);
    vorn_register_shader(scene, "vorn_bubbles", &bubbles);
}

}  // namespace vorn::tex
