#include "mapping/texture_mapping.h"

#include <cmath>
#include <cstring>

#include "mapping/vector_math.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vorn::tex {

namespace {

using namespace vec;

vornVectorf negated(const vornVectorf& v) {
    return {-v.x, -v.y, -v.z};
}

vornVectorf toWorld(const CacheData& d, const vornVectorf& v) {
    vornVectorf out;
    d.Minv.transform_dir(v, out);
    return out;
}

// The hit in mapping space: p the position, n the normal (unit, double precision; zero for a
// zero normal).
struct Local {
    vornVectorf p, n;
};
Local local(const CacheData& d, const vornRay& ray) {
    vornVector p, n;
    d.M.transform_pos(ray.hit_point, p);
    d.Minv.transform_normal(ray.normal, n);
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0.0) n = n / len;
    return {toFloat(p), toFloat(n)};
}

}  // namespace

vornVectorf matrixRow(const vornMatrix& m, int i) {
    return {static_cast<float>(m.e[4 * i]), static_cast<float>(m.e[4 * i + 1]),
            static_cast<float>(m.e[4 * i + 2])};
}

// ---- Transform2D ---------------------------------------------------------------------------

Transform2D Transform2D::rotationDegrees(float degrees) {
    const float t = degrees * kPi / 180.0f;
    Transform2D r;
    const float c = std::cos(t), s = std::sin(t);
    r.m[0] = c, r.m[1] = -s, r.m[2] = 0.0f;
    r.m[3] = s, r.m[4] = c, r.m[5] = 0.0f;
    return r;
}

Transform2D& Transform2D::rotate(float degrees) {
    const Transform2D r = rotationDegrees(degrees);
    for (int col = 0; col < 3; ++col) {
        const float x = m[col], y = m[3 + col];
        m[col] = r.m[0] * x + r.m[1] * y;
        m[3 + col] = r.m[3] * x + r.m[4] * y;
    }
    return *this;
}

Transform2D& Transform2D::scale(float a, float b) {
    m[0] *= a, m[1] *= a, m[2] *= a;
    m[3] *= b, m[4] *= b, m[5] *= b;
    return *this;
}

Transform2D& Transform2D::scaleUniform(float x) {
    for (float& v : m) v *= x;
    return *this;
}

Transform2D& Transform2D::translate(float a, float b) {
    m[2] += a;
    m[5] += b;
    return *this;
}

Transform2D Transform2D::inverse() const {
    const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
    Transform2D r;
    if (!(std::fabs(det) >= static_cast<double>(1e-10f))) return r;
    r.m[0] = static_cast<float>(m[4] / det);
    r.m[1] = static_cast<float>(-m[1] / det);
    r.m[2] = static_cast<float>(-(double(m[2]) * m[4] - double(m[5]) * m[1]) / det);
    r.m[3] = static_cast<float>(-m[3] / det);
    r.m[4] = static_cast<float>(m[0] / det);
    r.m[5] = static_cast<float>(-(double(m[5]) * m[0] - double(m[2]) * m[3]) / det);
    return r;
}

// ---- set-up --------------------------------------------------------------------------------

void MappingParameters::setupMapping(vornRay& ray, float offsetU, float offsetV,
                                     TextureMapping& mapping) const {
    double unit = 1.0;
    if (uv_projection == kMappingUvSet && (uv_flags & kUvSceneUnits) && ray.scene &&
        ray.scene->options.meter_scale > 0.0)
        unit = 1.0 / ray.scene->options.meter_scale;
    mapping.type = uv_projection;
    float fu = static_cast<float>(((uv_flags & kUvMirrorU) ? -1.0 : 1.0) * unit);
    float fv = static_cast<float>(((uv_flags & kUvMirrorV) ? -1.0 : 1.0) * unit);
    if (uv_scale_u > 0.0f) fu /= uv_scale_u;
    if (uv_scale_v > 0.0f) fv /= uv_scale_v;

    Transform2D t;
    t.scale(uv_unit_u, uv_unit_v);
    t.translate(-uv_shift_u, -uv_shift_v);
    if (uv_projection == kMappingUvSet) t.translate(-0.5f, -0.5f);
    t.rotate(uv_angle);
    t.scale(fu, fv);
    t.translate(offsetU, offsetV);
    mapping.transform = t;
    mapping.inverse = t.inverse();
    mapping.depth = uv_depth;
    mapping.shader = uv_shader;
    if (mapping.shader) vorn_call_init_shader(&ray, mapping.shader);
    mapping.flags = uv_flags;

    if (uv_projection <= kMappingSpherical) {
        mapping.setProjector(TextureMapping::createProjector(texture_space, ray.scene, transform_obj_to_uv));
    } else if (uv_projection == kMappingCamera && (uv_flags & kUvCameraProjector)) {
        mapping.setProjector(TextureMapping::createProjector(1, ray.scene, transform_obj_to_uv));
    } else {
        mapping.setProjector(nullptr);
    }

    vornObject* object = ray.hit_object;
    int32_t hasUv = 1;
    if (uv_projection == kMappingUvSet && object && object->info(&ray, kObjectQueryHasUv, &hasUv) && !hasUv) {
        if (vornError_info* errors = vorn_get_error_info(ray.scene)) {
            const vornMaterial* material = ray.hit_material ? ray.hit_material : object->material;
            errors->missing_uv(object->id, material ? material->id : -1);
        }
        vorn_warning("Object \"%s\" has no UV texture coordinates\n", object->name ? object->name : "");
    }
}

bool MappingParameters::sizeRange(float* range) const {
    float first;
    switch (uv_projection) {
        case kMappingPlanar:
        case kMappingBox:
            first = uv_scale_u;
            break;
        case kMappingCylindrical:
            first = uv_unit_u;
            break;
        case kMappingUvSet:
            if (!(uv_flags & kUvSceneUnits)) return false;
            first = uv_scale_u;
            break;
        default:
            return false;
    }
    range[0] = std::fmin(range[0], first);
    range[1] = std::fmax(range[1], first);
    range[0] = std::fmin(range[0], uv_scale_v);
    range[1] = std::fmax(range[1], uv_scale_v);
    return true;
}

// ---- the mapping record --------------------------------------------------------------------

TextureMapping::~TextureMapping() {
    setProjector(nullptr);
}

void TextureMapping::setProjector(ObjectCache* p) {
    ObjectCache* old = projector;
    projector = p;
    ObjectCache::destroy(old);
}

void TextureMapping::exit(vornScene* scene) {
    setProjector(nullptr);
    if (shader) vorn_call_exit_shader(scene, shader);
}

void TextureMapping::applyTransform(vornTex_area& area) const {
    transform.apply(area.u, area.v);
    if (area.flags & VORN_TEX_AREA_WANT_DERIVATIVES) {
        transform.applyLinear(area.dudx, area.dvdx);
        transform.applyLinear(area.dudy, area.dvdy);
    }
    if (area.flags & VORN_TEX_AREA_WANT_VECTORS) {
        const float* i = inverse.m;
        const vornVectorf T = combine(i[0], area.T, i[3], area.B);
        const vornVectorf B = combine(i[1], area.T, i[4], area.B);
        const float L = std::fmax(dot(T, T), dot(B, B));
        if (L > 0.0f) {
            const float k = 1.0f / std::sqrt(L);
            area.T = combine(k, T, 0.0f, T);
            area.B = combine(k, B, 0.0f, B);
        } else {
            area.T = T, area.B = B;
        }
    }
}

bool TextureMapping::evaluateUvSet(vornRay& ray, vornTex_area& area) const {
    vornObject* object = ray.hit_object;
    if (!object) return false;
    const bool ok = (area.flags & VORN_TEX_AREA_WANT_DERIVATIVES) ? vorn_texture_and_deriv_eval(ray, area)
                                                                  : object->surface_info(ray, area) != 0;
    if (!ok) return false;
    float s = 1.0f;
    if (flags & kUvSceneUnits) object->info(&ray, kObjectQueryUvScale, &s);
    bool result = true;
    if (area.flags & VORN_TEX_AREA_WANT_VECTORS) result = vorn_texture_vectors_eval(ray, area);
    applyTransform(area);
    if (s > 0.0f && s != 1.0f) {
        area.u *= s, area.v *= s;
        if (area.flags & VORN_TEX_AREA_WANT_DERIVATIVES)
            area.dudx *= s, area.dudy *= s, area.dvdx *= s, area.dvdy *= s;
        if (area.flags & VORN_TEX_AREA_WANT_VECTORS) {
            const float r = 1.0f / s;
            area.dPdu = combine(r, area.dPdu, 0.0f, area.dPdu);
            area.dPdv = combine(r, area.dPdv, 0.0f, area.dPdv);
            area.T = combine(r, area.T, 0.0f, area.T);
            area.B = combine(r, area.B, 0.0f, area.B);
        }
    }
    return result;
}

bool TextureMapping::evaluateCamera(vornRay& ray, vornTex_area& area) const {
    const vornVector& P = ray.hit_point;
    if (projector) {
        const CacheData& d = projector->lookup(ray.hit_object);
        if (!(flags & kUvTwoSided)) {
            vornVector n;
            d.Minv.transform_normal(ray.normal, n);
            const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (!(len > 0.0) || n.y / len >= 0.0) return false;
        }
        double q[4];
        d.M.transform_wpos(P, q);
        if (!(std::fabs(q[3]) > 0.0)) return false;
        area.u = static_cast<float>(q[0] / q[3]);
        area.v = static_cast<float>(q[2] / q[3]);
    } else {
        // The scene camera: the hit's pixel column and row from the core's camera matrix.
        vornMatrix camera;
        if (!vorn_info(&ray, 1, &camera) || !ray.scene) return false;
        vornVector q;
        camera.transform_pos(P, q);
        const double W = ray.scene->options.width, H = ray.scene->options.height;
        if (!(std::fabs(q.z) > 0.0) || !(W > 0.0) || !(H > 0.0)) return false;
        area.u = static_cast<float>(q.x / (W * q.z));
        area.v = static_cast<float>(q.y / (H * q.z));
    }
    area.u -= 0.5f;
    area.v -= 0.5f;
    area.dPdu = area.dPdv = vornVectorf();
    return true;
}

bool TextureMapping::evaluateShader(vornRay& ray, vornTex_area& area) const {
    if (!shader) return false;
    if (!vorn_call_info_shader(&ray, shader, 8, &area)) return false;
    applyTransform(area);
    return !(area.flags & VORN_TEX_AREA_FAILED);
}

bool TextureMapping::evaluatePlanar(const vornRay& ray, vornTex_area& area) const {
    const CacheData& d = projector->lookup(ray.hit_object);
    const Local l = local(d, ray);
    if (!(flags & kUvTwoSided) && l.n.y < 0.0f) return false;
    area.u = l.p.z;
    area.v = l.p.x;
    if (depth > 0.0f && std::fabs(l.p.y) > depth) return false;
    if (area.flags) {
        area.dPdu = matrixRow(d.Minv, 2);
        area.dPdv = matrixRow(d.Minv, 0);
    }
    return true;
}

bool TextureMapping::evaluateBox(const vornRay& ray, vornTex_area& area, bool twoSided) const {
    const CacheData& d = projector->lookup(ray.hit_object);
    const Local l = local(d, ray);
    const float ax = std::fabs(l.n.x), ay = std::fabs(l.n.y), az = std::fabs(l.n.z);
    const vornVectorf X = matrixRow(d.Minv, 0), Y = matrixRow(d.Minv, 1), Z = matrixRow(d.Minv, 2);
    if (ax > ay && ax > az) {
        const bool negate = !twoSided && l.n.x > 0.0f;
        area.u = negate ? -l.p.z : l.p.z;
        area.v = l.p.y;
        area.dPdu = negate ? negated(Z) : Z;
        area.dPdv = Y;
    } else if (ay > az) {
        const bool negate = !twoSided && l.n.y > 0.0f;
        area.u = negate ? -l.p.x : l.p.x;
        area.v = l.p.z;
        area.dPdu = negate ? negated(X) : X;
        area.dPdv = Z;
    } else {
        const bool negate = !twoSided && l.n.z <= 0.0f;
        area.u = negate ? -l.p.x : l.p.x;
        area.v = l.p.y;
        area.dPdu = negate ? negated(X) : X;
        area.dPdv = Y;
    }
    return true;
}

bool TextureMapping::evaluateCylindrical(const vornRay& ray, vornTex_area& area) const {
    const CacheData& d = projector->lookup(ray.hit_object);
    const Local l = local(d, ray);
    area.u = -std::atan2(l.p.z, l.p.x);
    area.v = l.p.y;
    if (area.flags) {
        area.dPdu = toWorld(d, {-l.p.z, 0.0f, l.p.x});
        area.dPdv = toWorld(d, {0.0f, 1.0f, 0.0f});
    }
    return true;
}

bool TextureMapping::evaluateSpherical(const vornRay& ray, vornTex_area& area) const {
    const CacheData& d = projector->lookup(ray.hit_object);
    const Local l = local(d, ray);
    float r = std::sqrt(dot(l.p, l.p));
    if (!(r > 0.0f)) r = 1.0f;
    const float c = std::fmax(-1.0f, std::fmin(1.0f, l.p.y / r));
    area.u = (kPi - std::atan2(l.p.z, l.p.x)) * kInv2Pi - 0.5f;
    area.v = (1.0f - std::acos(c) * kInvPi) - 0.5f;
    if (area.flags) {
        area.dPdu = toWorld(d, {-l.p.z, 0.0f, l.p.x});
        area.dPdv = cross(toFloat(ray.normal), area.dPdu);
    }
    return true;
}

bool TextureMapping::evaluate(vornRay& ray, vornTex_area& area) const {
    if (ray.type & VORN_RAY_VISIBILITY) {
        area.flags &= ~VORN_TEX_AREA_WANT_DERIVATIVES;
        area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
    }
    if (type == kMappingUvSet) return evaluateUvSet(ray, area);
    if (type == kMappingShader) return evaluateShader(ray, area);
    if (type < 0 || type > kMappingCamera || type == kMappingUvSet) return false;
    if (type <= kMappingSpherical && !projector) {
        // Its projector could not be made: no placement to read.
        area.flags |= VORN_TEX_AREA_FAILED;
        return false;
    }
    const bool wantDerivatives = (area.flags & VORN_TEX_AREA_WANT_DERIVATIVES) != 0;
    const bool wantVectors = (area.flags & VORN_TEX_AREA_WANT_VECTORS) != 0;
    if (wantDerivatives && type <= kMappingSpherical) ray.compute_ray_differentials();

    bool ok = false;
    switch (type) {
        case kMappingPlanar:
            ok = evaluatePlanar(ray, area);
            break;
        case kMappingBox:
            ok = evaluateBox(ray, area, (flags & kUvTwoSided) != 0);
            break;
        case kMappingCylindrical:
            ok = evaluateCylindrical(ray, area);
            break;
        case kMappingSpherical:
            ok = evaluateSpherical(ray, area);
            break;
        default:
            ok = evaluateCamera(ray, area);
            break;
    }
    if (!ok) {
        area.flags |= VORN_TEX_AREA_FAILED;
        return false;
    }
    transformUv(area.u, area.v);
    if (wantDerivatives || wantVectors) {
        const float* i = inverse.m;
        const vornVectorf du = combine(i[0], area.dPdu, i[3], area.dPdv);
        const vornVectorf dv = combine(i[1], area.dPdu, i[4], area.dPdv);
        area.dPdu = du, area.dPdv = dv;
    }
    fillDerivatives(ray, area, wantDerivatives, wantVectors);
    return true;
}

void fillDerivatives(const vornRay& ray, vornTex_area& area, bool wantDerivatives, bool wantVectors) {
    if (wantDerivatives) {
        const float m = dot(area.dPdu, area.dPdu), o = dot(area.dPdv, area.dPdv),
                    r = dot(area.dPdu, area.dPdv);
        const float det = m * o - r * r;
        if (!(std::fabs(det) >= 1e-5f) || (ray.flags & VORN_RAYFLAG_NO_DIFFERENTIALS)) {
            area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
        } else {
            const float k = 1.0f / det;
            const vornVectorf gu = combine(k * o, area.dPdu, -k * r, area.dPdv);
            const vornVectorf gv = combine(k * m, area.dPdv, -k * r, area.dPdu);
            area.dudx = dot(gu, ray.dPdx);
            area.dudy = dot(gu, ray.dPdy);
            area.dvdx = dot(gv, ray.dPdx);
            area.dvdy = dot(gv, ray.dPdy);
        }
    }
    if (wantVectors) {
        const vornVectorf N = toFloat(ray.normal);
        vornVectorf T = cross(area.dPdv, N), B = cross(N, area.dPdu);
        if (!(dot(T, area.dPdu) >= 0.0f)) T = negated(T), B = negated(B);
        const float L = std::fmax(dot(T, T), dot(B, B));
        if (L > 1e-5f) {
            const float k = 1.0f / std::sqrt(L);
            T = combine(k, T, 0.0f, T), B = combine(k, B, 0.0f, B);
        }
        area.T = T, area.B = B;
    }
}

bool TextureMapping::sourceUv(vornRay& ray, float& u, float& v) const {
    vornTex_area area;
    area.flags = 0;
    area.bias = 0.0f;
    if (!evaluate(ray, area)) return false;
    inverse.apply(area.u, area.v);
    if (type == kMappingUvSet) area.u -= 0.5f, area.v -= 0.5f;
    u = area.u, v = area.v;
    return true;
}

unsigned char* MappingParameters::newGpuBlock(size_t size) const {
    if (size < kGpuBlockHead) return nullptr;
    auto* b = static_cast<unsigned char*>(vorn_malloc(size));
    if (!b) return nullptr;
    std::memset(b, 0, size);
    std::memcpy(b, &texture_space, 48);
    vornMatrix t = transform_obj_to_uv;
    t.transpose();
    t.copy_to_array(reinterpret_cast<float*>(b + 48));
    std::memcpy(b + 112, reinterpret_cast<const unsigned char*>(&transform_obj_to_uv) + 64, 64);
    std::memcpy(b + 176, &uv_shader, 8);
    return b;
}

}  // namespace vorn::tex
