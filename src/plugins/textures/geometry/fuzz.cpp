#include "geometry/fuzz.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "geometry/fibre_lobes.h"
#include "geometry/flakes.h"
#include "mapping/installer.h"
#include "mapping/texture_space.h"
#include "mapping/xorshift.h"
#include "utilities/texture_preview.h"
#include "vorn/bsdf.h"
#include "vorn/geometry_shader.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace vorn::tex {

extern constexpr vornParameter_info kFuzzParameters[] = {
    {VORN_TYPE_FLOAT, "length", "-unit/meter-"},
    {VORN_TYPE_FLOAT, "length_variation", ""},
    {VORN_TYPE_FLOAT, "randomness", ""},
    {VORN_TYPE_FLOAT, "radius", "-unit/meter-"},
    {VORN_TYPE_FLOAT, "density", "-unit/per_meter-"},
    {VORN_TYPE_FLOAT, "limit", ""},
    {VORN_TYPE_FLOAT, "segments", ""},
    {VORN_TYPE_INT, "geometry_mode", "-radio,Ribbon;0,Cylinder;1-"},
    {VORN_TYPE_BOOL, "flip_normals", ""},
    {VORN_TYPE_COLOR, "color", "-varying--section,Appearance-"},
    {VORN_TYPE_COLOR, "specular", "-varying--section,Appearance-"},
    {VORN_TYPE_FLOAT, "roughness", "-limits,0,1--section,Appearance-"},
    {VORN_TYPE_FLOAT, "transmission roughness", "-limits,0,1--section,Appearance-"},
    {VORN_TYPE_FLOAT, "transmission spread", "-limits,0,1--section,Appearance-"},
    {VORN_TYPE_FLOAT, "ior", "-limits,1,10--section,Appearance-"},
    {VORN_TYPE_SHADER_REF, "surface", ""},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR, "density_texture", ""},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR, "length_texture", ""},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR, "direction_texture", "-bumpshader-"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kFuzzParameters, 0, FuzzNode, length)
VORN_STATIC_ASSERT_PARAMETER(kFuzzParameters, 9, FuzzNode, color)
VORN_STATIC_ASSERT_PARAMETER(kFuzzParameters, 15, FuzzNode, surface)
VORN_STATIC_ASSERT_PARAMETER(kFuzzParameters, 18, FuzzNode, direction_texture)
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert(
    offsetof(FuzzNode, direction_texture) - offsetof(FuzzNode, length) == 104,
    "the GPU block is the node's 112 bytes of parameters");
_Pragma("GCC diagnostic pop")

    FuzzNode::FuzzNode()
    : length(0.01f),
      length_variation(0.0f),
      randomness(0.0f),
      radius(0.001f),
      density(200.0f),
      limit(10.0f),
      segments(4.0f),
      geometry_mode(0),
      flip_normals(0),
      color{0.25f, 0.25f, 0.25f},
      specular{0.25f, 0.25f, 0.25f},
      roughness(0.1f),
      transmission_roughness(0.1f),
      transmission_spread(0.1f),
      ior(1.5f),
      surface(nullptr),
      density_texture(nullptr),
      length_texture(nullptr),
      direction_texture(nullptr) {}

float fuzzSigmaSquared(float v) {
    return std::log(0.5f + std::sqrt(v * v * 0.11111112f + 0.25f));
}

namespace {

constexpr float kHalfPi = 1.5707964f;

float gaussian(XorShift64Star& r) {
    for (;;) {
        const float u = static_cast<float>(XorShift64Star::unitDouble(r.next()));
        const float v = 1.7156f * (static_cast<float>(XorShift64Star::unitDouble(r.next())) - 0.5f);
        const float x = u - 0.449871f, y = std::fabs(v) + 0.386595f;
        const float q = x * x + y * (0.196f * y - 0.25472f * x);
        if (q <= 0.27597f) return v / u;
        if (q > 0.27846f) continue;
        if (v * v > -4.0f * u * u * std::log(u)) continue;
        return v / u;
    }
}

vornVectorf sub(const vornVectorf& a, const vornVectorf& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vornVectorf cross(const vornVectorf& a, const vornVectorf& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float len(const vornVectorf& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
vornVectorf triangleNormal(const vornVectorf* p) {
    const vornVectorf n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
    const float l = len(n);
    return l > 0.0f ? n * (1.0f / l) : vornVectorf{0.0f, 1.0f, 0.0f};
}

bool inactive(vornRay* ray, vornShader* s) {
    if (!s) return true;
    int32_t disabled = 0;
    return vorn_call_info_shader(ray, s, VORN_QUERY_DISABLED, &disabled) && disabled;
}

// A growable array of core memory; false once a growth failed or passed the bound.
template <class T>
struct Growing {
    T* data = nullptr;
    uint64_t count = 0, capacity = 0;
    bool reserve(uint64_t n) {
        if (n <= capacity) return true;
        if (n > (uint64_t(1) << 31) * 3) return false;
        void* p = vorn_realloc(data, size_t(n) * sizeof(T));
        if (!p) return false;
        data = static_cast<T*>(p);
        capacity = n;
        return true;
    }
    bool push(const T& v) {
        if (count == capacity && !reserve(std::max<uint64_t>(16, capacity * 2))) return false;
        data[count++] = v;
        return true;
    }
    ~Growing() { vorn_free(data); }
};

struct Fibres {
    Growing<float> p;         // 3 per vertex
    Growing<int32_t> counts;  // per fibre
    Growing<float> uv;        // 2 per fibre
};

struct Context {
    vornRay* ray;
    vornMatrix toWorld, toObject;
    vornShader *densityTex, *lengthTex, *directionTex;
    float Ls, sigma, maxBend, rootOffset, segmentLength;
    bool flip;
};

// One fibre from its stream; the vertices appended (0: none) and the root weights.
int growFibre(const Context& c, int32_t triangle, const vornVectorf* p, const vornVectorf* n,
              XorShift64Star& r, Growing<float>& out, float& b0, float& b1, bool& failed) {
    const float rr = std::sqrt(XorShift64Star::unit(r.next()));
    const float u0 = static_cast<float>(r.next() >> 32) * 2.3283064365386963e-10f;
    b0 = 1.0f - rr;
    b1 = (1.0f - u0) * rr;
    const vornVectorf e1 = sub(p[1], p[0]), e2 = sub(p[2], p[0]);
    const vornVectorf P = p[0] + e1 * b0 + e2 * b1;
    vornVectorf N = n[0] + sub(n[1], n[0]) * b0 + sub(n[2], n[0]) * b1;
    const float nl = len(N);
    N = nl > 0.0f ? N * (1.0f / nl) : triangleNormal(p);
    const vornVectorf Ns = c.flip ? N * -1.0f : N;
    vornVectorf d = Ns;
    float f = 1.0f;
    vornVector worldNormal{0, 0, 0};
    if (c.densityTex || c.lengthTex || c.directionTex) {
        vornRay& ray = *c.ray;
        ray.u = b0, ray.v = b1;
        ray.primitive = triangle;
        c.toWorld.transform_pos(vornVector{P.x, P.y, P.z}, ray.hit_point);
        vornVectorf wn;
        c.toObject.transform_normal(Ns, wn);
        const float wl = len(wn);
        if (wl > 0.0f) wn = wn * (1.0f / wl);
        worldNormal = {wn.x, wn.y, wn.z};
        ray.normal = ray.geometric_normal = worldNormal;
        vornVector dir = ray.hit_point - ray.origin;
        const double dl = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        if (dl > 0.0) ray.direction = dir * (1.0 / dl);
        ray.hit_distance = dl;
        ray.flags = 12;
        ray.hit = true;
    }
    if (c.densityTex) {
        vornColor k{1, 1, 1};
        vorn_call_shader(c.ray, c.densityTex, &k);
        const float m = (k.r + k.g + k.b) * 0.33333334f;
        if (m != 1.0f && XorShift64Star::unit(r.next()) > m) return 0;
    }
    if (c.lengthTex) {
        vornColor k{1, 1, 1};
        vorn_call_shader(c.ray, c.lengthTex, &k);
        const float m = (k.r + k.g + k.b) * 0.33333334f;
        f = m > 0.0f ? m : 0.0f;
    }
    if (c.directionTex) {
        for (int k = 0; k < 3; ++k) c.ray->triangle_corners[k] = p[k];
        vornVectorf B{0, 0, 0};
        vorn_call_bump_shader(B, *c.ray, c.directionTex);
        const vornVectorf V{float(double(B.x) + worldNormal.x), float(double(B.y) + worldNormal.y),
                            float(double(B.z) + worldNormal.z)};
        vornVectorf o;
        c.toWorld.transform_normal(V, o);
        const float ol = len(o);
        if (ol > 0.0f) d = o * (1.0f / ol);
    }
    const float L = std::exp(gaussian(r) * c.sigma) * c.Ls * f;
    if (!(L != 0.0f) || std::isnan(L)) return 0;
    const float segs = std::floor(L / c.segmentLength);
    const int n_ = std::max(2, segs >= 2.0f && segs < 1e6f ? static_cast<int>(segs) : 2);
    const float step = L / static_cast<float>(n_);
    const float cosKappa = std::cos(c.maxBend / std::sqrt(static_cast<float>(n_)));
    vornVectorf v = P + d * c.rootOffset;
    if (!out.push(v.x) || !out.push(v.y) || !out.push(v.z)) {
        failed = true;
        return 0;
    }
    for (int s = 0; s < n_; ++s) {
        const uint64_t x1 = r.next(), x2 = r.next();
        const float ct = 1.0f - XorShift64Star::unit(x1) * (1.0f - cosKappa);
        const float st = std::sqrt(std::min(1.0f, std::max(0.0f, 1.0f - ct * ct)));
        const float phi = static_cast<float>(x2 >> 32) * 1.4629181e-9f + 7.3145906e-10f;
        const float sg = std::copysign(1.0f, d.z), a = -1.0f / (sg + d.z), b = d.x * d.y * a;
        const vornVectorf ea{1.0f + sg * a * d.x * d.x, sg * b, -sg * d.x}, eb{b, sg + a * d.y * d.y, -d.y};
        vornVectorf nd = ea * (st * std::cos(phi)) + eb * (st * std::sin(phi)) + d * ct;
        const float l = len(nd);
        if (l > 0.0f) nd = nd * (1.0f / l);
        d = nd;
        v = v + d * step;
        if (!out.push(v.x) || !out.push(v.y) || !out.push(v.z)) {
            failed = true;
            return 0;
        }
    }
    return n_ + 1;
}

// The object's triangles in its own space: the core's mesh query, or the object's own arrays
// for an object the core did not make (the arrays are shared, not copied).
bool objectMesh(vornObject& object, vornTrimesh& mesh) {
    if (object.info(nullptr, VORN_OBJECT_QUERY_MESH, &mesh)) return mesh.vertices && mesh.triangles;
    if (object.geometry != VORN_GEOMETRY_TRIANGLES || !object.vertices || !object.indices ||
        object.index_count < 3)
        return false;
    mesh.vertices = const_cast<float*>(&object.vertices[0].x);
    mesh.triangles = reinterpret_cast<uint32_t*>(const_cast<int32_t*>(object.indices));
    mesh.vertex_count = static_cast<uint32_t>(object.vertex_count);
    mesh.triangle_count = static_cast<uint32_t>(object.index_count / 3);
    if (object.normals && object.normal_count == object.vertex_count) {
        mesh.normals = const_cast<float*>(&object.normals[0].x);
        mesh.normal_count = static_cast<uint32_t>(object.normal_count);
    }
    if (object.uvs && object.uv_count == object.vertex_count) {
        mesh.uvs = const_cast<float*>(object.uvs);
        mesh.uv_stride = 2;
        mesh.uv_count = static_cast<uint32_t>(object.uv_count);
    }
    return true;
}

}  // namespace

int FuzzNode::generate_geometry(vornGeometry_shader_api* api) {
    if (!api) return 0;
    vornObject* object = api->source_object();
    vornTrimesh mesh;
    if (!object || !objectMesh(*object, mesh)) return 0;
    vornScene* scene = api->scene();
    // Begins the scene's progress class and ends it on every way out.
    const SceneProgressReporter progressClass(scene, 1.0f);
    vorn_mode_set(scene, "Fuzz");
    vorn_progress_set(scene, 0.0f);
    const float progressStep = mesh.triangle_count ? 1.0f / static_cast<float>(mesh.triangle_count) : 1.0f;
    vornRay* ray = api->ray();
    Context c;
    c.ray = ray;
    c.toWorld = object->transform;
    c.toObject = invertedCopy(c.toWorld);
    const float S = static_cast<float>(sceneUnit(scene) * c.toObject.largest_scale_factor());
    c.densityTex = inactive(ray, density_texture) ? nullptr : density_texture;
    c.lengthTex = inactive(ray, length_texture) ? nullptr : length_texture;
    c.directionTex = inactive(ray, direction_texture) ? nullptr : direction_texture;
    c.Ls = std::fabs(length) * S;
    // A density that is not a number would never end the count below: it is refused like a
    // negative one.
    if (!(c.Ls > 0.0f) || !(length_variation >= 0.0f) || !(density >= 0.0f) || !(segments >= 0.0f)) return 0;
    const float sigma2 = fuzzSigmaSquared(length_variation);
    c.sigma = std::sqrt(sigma2);
    c.maxBend = randomness * kHalfPi;
    const float N0 = std::max(segments, 1.0f);
    c.segmentLength = c.Ls / N0;
    c.flip = (length < 0.0f) != (flip_normals != 0);
    c.rootOffset = geometry_mode == 0 ? S * radius : 0.0f;

    double area = 0.0;
    auto corner = [&](uint32_t i) {
        const float* v = mesh.vertices + 3 * size_t(i);
        return vornVectorf{v[0], v[1], v[2]};
    };
    for (uint32_t t = 0; t < mesh.triangle_count; ++t) {
        const vornVectorf p[3] = {corner(mesh.triangles[3 * t]), corner(mesh.triangles[3 * t + 1]),
                                  corner(mesh.triangles[3 * t + 2])};
        area += 0.5 * len(cross(sub(p[1], p[0]), sub(p[2], p[0])));
    }
    const float o = std::exp(sigma2 * 0.5f) * N0;
    float D = (density / S) * (density / S);
    const float Dmax = static_cast<float>(limit * 1000000.0 / (o * area));
    if (D > Dmax) {
        if (vornError_info* info = vorn_get_error_info(scene)) {
            const vornMaterial* m = ray ? ray->hit_material : nullptr;
            info->set_context(m ? m->id : -1, object->name, api->shader());
        }
        vorn_warning("User-specified density %f is larger than computed maximum %f\n", D, Dmax);
        if (Dmax > 0.0f) D = std::min(D, Dmax);
    }
    const bool hasUv = mesh.uvs && mesh.uv_stride >= 2 && mesh.uv_count > 0;
    Fibres fibres;
    const double expected = std::floor(double(D) * area);
    if (expected < double(uint64_t(1) << 31)) {
        fibres.counts.reserve(uint64_t(expected));
        if (hasUv) fibres.uv.reserve(2 * uint64_t(expected));
    }
    bool failed = false;
    for (uint32_t J = 0; J < mesh.triangle_count && !failed; ++J) {
        if (scene && scene->stop_request.load(std::memory_order_relaxed)) return 0;
        vorn_progress_set(scene, static_cast<float>(J) * progressStep);
        const uint32_t* ti = mesh.triangles + 3 * size_t(J);
        const vornVectorf p[3] = {corner(ti[0]), corner(ti[1]), corner(ti[2])};
        vornVectorf n[3];
        if (mesh.normals && mesh.normal_count > 0) {
            const uint32_t* ni = mesh.normal_triangles ? mesh.normal_triangles + 3 * size_t(J) : ti;
            for (int k = 0; k < 3; ++k) {
                const float* v = mesh.normals + 3 * size_t(ni[k]);
                n[k] = {v[0], v[1], v[2]};
            }
        } else {
            n[0] = n[1] = n[2] = triangleNormal(p);
        }
        float uv[3][2] = {};
        if (hasUv) {
            const uint32_t* ui = mesh.uv_triangles ? mesh.uv_triangles + 3 * size_t(J) : ti;
            for (int k = 0; k < 3; ++k) {
                uv[k][0] = mesh.uvs[mesh.uv_stride * size_t(ui[k])];
                uv[k][1] = mesh.uvs[mesh.uv_stride * size_t(ui[k]) + 1];
            }
        }
        const float lambda = 0.5f * len(cross(sub(p[1], p[0]), sub(p[2], p[0]))) * D;
        if (!std::isfinite(lambda)) continue;  // no fibre from a count that is not a number
        const uint64_t T = uint64_t(J) * 702395077ull;
        int64_t count = 0;
        {
            XorShift64Star r(T + 915488749ull);
            if (lambda >= 10.0f) {
                const float x = std::floor(lambda + gaussian(r) * std::sqrt(lambda));
                count = x > 0.0f ? static_cast<int64_t>(x) : 0;
            } else {
                const float limitP = std::exp(-lambda);
                float q = 1.0f;
                int64_t k = 0;
                do {
                    ++k;
                    q *= XorShift64Star::unit(r.next());
                } while (q > limitP);
                count = k - 1;
            }
        }
        for (int64_t i = 0; i < count && !failed; ++i) {
            XorShift64Star r(T + 2120969693ull + uint64_t(i) * 915488749ull);
            float b0 = 0.0f, b1 = 0.0f;
            const int k = growFibre(c, int32_t(J), p, n, r, fibres.p, b0, b1, failed);
            if (k <= 0) continue;
            failed = failed || !fibres.counts.push(k);
            if (hasUv && !failed) {
                failed =
                    !fibres.uv.push(uv[0][0] + (uv[1][0] - uv[0][0]) * b0 + (uv[2][0] - uv[0][0]) * b1) ||
                    !fibres.uv.push(uv[0][1] + (uv[1][1] - uv[0][1]) * b0 + (uv[2][1] - uv[0][1]) * b1);
            }
            if (fibres.p.count / 3 > (uint64_t(1) << 31)) failed = true;
        }
    }
    if (failed) {
        vorn_critical("Fuzz on \"%s\" needs too many fibres\n", object->name ? object->name : "");
        return 0;
    }
    api->keep_base_geometry(true);
    const unsigned long curves = static_cast<unsigned long>(fibres.counts.count);
    const unsigned long vertices = static_cast<unsigned long>(fibres.p.count / 3);
    vorn_vnote("Generated %lu curves with %lu vertices\n", curves, vertices);
    if (vertices == 0) return 1;
    if (!api->begin_geometry("vorn_curves")) return 0;
    if (api->begin_array("p", VORN_TYPE_COLOR)) {
        for (uint64_t i = 0; i < fibres.p.count; i += 3) api->add_value(fibres.p.data + i);
        api->end_array();
    }
    if (api->begin_array("nvertices", VORN_TYPE_INT)) {
        for (uint64_t i = 0; i < fibres.counts.count; ++i) api->add_value(fibres.counts.data + i);
        api->end_array();
    }
    api->set_parameter_int("mode", geometry_mode);
    api->set_parameter_float("radius", S * radius);
    if (hasUv && fibres.uv.count && api->begin_array("curve_uv", VORN_TYPE_FLOAT)) {
        for (uint64_t i = 0; i < fibres.uv.count; ++i) api->add_value(fibres.uv.data + i);
        api->end_array();
    }
    api->set_shader(surface && !inactive(ray, surface) ? surface : api->shader());
    api->end_geometry();
    return 1;
}

namespace {

bool fuzzMaterial(const vornRay& ray) {
    const vornMaterial* m = ray.hit_material;
    return m && (m->flags & VORN_MATERIAL_FLAG_4000);
}

}  // namespace

int FuzzNode::evaluate(vornColor& out, vornRay& ray) {
    out = vornColor{0.0f, 0.0f, 0.0f};
    // The curves are shaded through this node's components (bsdf).
    if (!fuzzMaterial(ray)) return 1;
    vorn_sample_shader(out, ray, vorn_shader_get(this));
    return 1;
}

int FuzzNode::sample_illumination(vornColor* out, vornRay& ray, vornRay& lightRay) {
    if (!out) return 0;
    *out = vornColor{0.0f, 0.0f, 0.0f};
    if (!fuzzMaterial(ray)) return 0;
    return vorn_sample_illum(*out, ray, lightRay, vorn_shader_get(this));
}

int FuzzNode::bump(vornVectorf& out, vornRay&) {
    out = vornVectorf{0.0f, 0.0f, 0.0f};
    return 0;
}

int FuzzNode::bsdf(vornBSDF& bsdf, vornRay& ray) {
    if (!fuzzMaterial(ray)) return 0;
    const float through = std::max(color.r, std::max(color.g, color.b));
    if (ray.scene && ray.scene->options.simplified_shading) {
        PreviewSampler* s = bsdfMake<PreviewSampler>(ray, color, ray.normal);
        return s && bsdf.add_bsdf_sampler(s) ? 1 : 0;
    }
    const float glossy = std::max(specular.r, std::max(specular.g, specular.b));
    if (!(glossy > 0.0f) && !(through > 0.0f)) return 0;
    // The ray keeps its cosine in the core's sense (towards the viewer); the lobes take the
    // geometric normal against the ray's direction.
    ray.compute_cosi();
    const float eta = ray.ior / ior;
    const vornVector T = ray.get_curve_tangent();
    constexpr float kHalfPi = 1.5707964f, kPi = 3.1415927f;
    int added = 0;
    if (glossy > 0.0f) {
        const float betaR = std::max(std::clamp(roughness * kHalfPi, 0.0f, kHalfPi), 1e-5f);
        auto* s = bsdfMake<FibreReflectionSampler>(ray, ray, T, specular, betaR, eta);
        if (s && bsdf.add_bsdf_sampler(s)) ++added;
    }
    if (through > 0.0f) {
        const float betaT = std::max(std::clamp(transmission_roughness * kHalfPi, 0.0f, kHalfPi), 1e-5f);
        const float gamma = std::max(std::clamp(transmission_spread * kPi, 0.0f, kPi), 1e-5f);
        auto* s = bsdfMake<FibreTransmissionSampler>(ray, ray, T, color, betaT, gamma, eta);
        if (s && bsdf.add_bsdf_sampler(s)) ++added;
    }
    return added;
}

int FuzzNode::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    out->parameters = &length;
    out->parameters_size = 112;
    out->kind = VORN_GPU_BLOCK_INSTANCE_NO_PROGRAM;
    return 1;
}

void registerFuzz(vornScene* scene) {
    static const TextureInstaller<FuzzNode> installer(kFuzzParameters, VORN_TYPE_COLOR, 0xA00);
    vorn_register_shader(scene, "vorn_fuzz", &installer);
}

}  // namespace vorn::tex
