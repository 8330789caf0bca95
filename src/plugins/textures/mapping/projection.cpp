#include "mapping/projection.h"

#include <cmath>
#include <new>

#include "mapping/shared.h"
#include "mapping/texture_space.h"
#include "mapping/vector_math.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vorn::tex {

namespace {

using namespace vec;

// a / b, or 0 where b is 0 (a planar tangent on a face parallel to the projection).
float ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// The bump-axis fallback from the shading normal.
void axesFromNormal(const vornVectorf& N, vornVectorf& dPdu, vornVectorf& dPdv) {
    if (std::fabs(N.x) > 1e-5f && std::fabs(N.y) > 1e-5f)
        dPdu = {N.y, -N.x, 0.0f};
    else if (std::fabs(N.x) > 1e-5f)
        dPdu = {0.0f, -1.0f, 0.0f};
    else
        dPdu = {1.0f, 0.0f, 0.0f};
    normalizeInPlace(dPdu);
    dPdv = cross(N, dPdu);
}

// The topmost group item above the object's item that still has a parent and is no model.
const vornGroup_item* topItem(const vornGroup_item* item) {
    while (item && item->parent && item->parent->parent && !(item->parent->flags & 0x20000))
        item = item->parent;
    return item;
}

}  // namespace

Projection::Projection(float base) : baseScale(base) {}

Projection::~Projection() {
    exit();
}

void Projection::init(const vornScene* scene, const ProjectionParameters& p) {
    transform = p.transform_obj_to_uv;
    mappingShader = p.uvmap;
    type = p.uvmap_projection;
    shiftU = p.uvmap_shift_u, shiftV = p.uvmap_shift_v;
    scaleU = p.uvmap_scale_u, scaleV = p.uvmap_scale_v;
    angle = p.uvmap_angle;
    depth = p.uvmap_texture_depth;
    twoSided = p.uvmap_two_sided;

    exit();
    if (void* memory = vorn_malloc(sizeof(FrameCache))) {
        frameCache = new (memory) FrameCache();
        for (auto& h : frameCache->heads) h.store(nullptr, std::memory_order_relaxed);
        frameCache->lock = vorn_lock_alloc();
        frameCache->transform = transform;
    }
    if (type < kProjectPlanarX || type > kProjectDecal) {
        vorn_warning("Unknown projection type %d. Using box projection (%d)\n", type, kProjectBox);
        type = kProjectBox;
    }
    const double L = scene && scene->options.meter_scale > 0.0 ? scene->options.meter_scale : 1.0;
    const double k = type == kProjectUv ? baseScale : baseScale / L;
    if (type == kProjectCamera && scene) {
        cameraScaleX = 1.0f / static_cast<float>(scene->options.width > 0 ? scene->options.width : 1);
        cameraScaleY = 1.0f / static_cast<float>(scene->options.height > 0 ? scene->options.height : 1);
    }
    const double su = scaleU != 0.0f ? scaleU : 1.0f, sv = scaleV != 0.0f ? scaleV : 1.0f;
    vornMatrix m;
    m.translate(type == kProjectCylindrical ? 0.0 : -shiftU, -shiftV, 0.0);
    m.translate(-0.5, -0.5, 0.0);
    m.rotate_deg(0.0, 0.0, angle);
    m.scale(k / su, k / sv, 1.0);
    m.translate(0.5, 0.5, 0.0);
    a = static_cast<float>(m.e[0]), b = static_cast<float>(m.e[4]), tx = static_cast<float>(m.e[12]);
    e = static_cast<float>(m.e[1]), f = static_cast<float>(m.e[5]), ty = static_cast<float>(m.e[13]);
    inverseDeterminant = static_cast<float>(1.0 / (m.e[5] * m.e[0] - m.e[1] * m.e[4]));
}

void Projection::exit() {
    if (!frameCache) return;
    for (auto& head : frameCache->heads) {
        ObjectFrame* frame = head.load(std::memory_order_relaxed);
        while (frame) {
            ObjectFrame* next = frame->next.load(std::memory_order_relaxed);
            frame->~ObjectFrame();
            vorn_free(frame);
            frame = next;
        }
    }
    vorn_lock_free(frameCache->lock);
    frameCache->~FrameCache();
    vorn_free(frameCache);
    frameCache = nullptr;
}

const ObjectFrame* Projection::objectFrame(FrameCache* cache, const vornRay& ray) {
    const vornObject* object = ray.hit_object;
    const int32_t key = object ? object->id : -1;
    std::atomic<ObjectFrame*>& head = cache->heads[key & 15];
    const ObjectFrame* frame = head.load(std::memory_order_acquire);
    while (frame) {
        if (frame->key == key) return frame;
        if (!frame->hasNext.load(std::memory_order_acquire)) break;
        frame = frame->next.load(std::memory_order_acquire);
    }
    vorn_lock(cache->lock);
    ObjectFrame* last = nullptr;
    for (ObjectFrame* p = head.load(std::memory_order_relaxed); p;
         p = p->next.load(std::memory_order_relaxed)) {
        if (p->key == key) {
            vorn_unlock(cache->lock);
            return p;
        }
        last = p;
    }
    void* memory = vorn_malloc(sizeof(ObjectFrame));
    if (!memory) {
        vorn_unlock(cache->lock);
        return nullptr;
    }
    auto* fresh = new (memory) ObjectFrame();
    // The frame follows its object: world to the object's own space, then the texture's.
    const vornMatrix toObject =
        object ? invertedCopy(object->item ? object->item->transform : object->transform) : vornMatrix();
    fresh->M = toObject * cache->transform;
    fresh->Minv = invertedCopy(fresh->M);
    const double s = fresh->Minv.largest_scale_factor();
    fresh->invScale = s > 0.0 && std::isfinite(s) ? static_cast<float>(1.0 / s) : 1.0f;
    vornVector centre{0.0, 0.0, 0.0};
    if (object && object->item) {
        const vornGroup_item* top = topItem(object->item);
        vornVector world;
        top->transform.transform_pos(localCenter(top), world);
        fresh->M.transform_pos(world, centre);
    }
    fresh->centre = toFloat(centre);
    fresh->key = key;
    if (last) {
        last->next.store(fresh, std::memory_order_release);
        last->hasNext.store(true, std::memory_order_release);
    } else {
        head.store(fresh, std::memory_order_release);
    }
    cache->built.fetch_add(1, std::memory_order_relaxed);
    vorn_unlock(cache->lock);
    return fresh;
}

void Projection::rawCoordinates(float u, float v, float& x, float& y) const {
    x = ((u - tx) * f - (v - ty) * b) * inverseDeterminant;
    y = ((v - ty) * a - (u - tx) * e) * inverseDeterminant;
}

bool Projection::answerSourceUv(vornRay& ray, vornTex_area area, bool clamp, void* answer) const {
    if (!evaluate(ray, area, clamp)) return false;
    auto* record = static_cast<vornTex_source_query*>(answer);
    rawCoordinates(area.u, area.v, record->u, record->v);
    return true;
}

void Projection::transformCoordinates(vornTex_area& area) const {
    const float u = area.u, v = area.v;
    area.u = a * u + b * v + tx;
    area.v = e * u + f * v + ty;
    if (area.flags & VORN_TEX_AREA_WANT_DERIVATIVES) {
        const float ux = area.dudx, vx = area.dvdx, uy = area.dudy, vy = area.dvdy;
        area.dudx = a * ux + b * vx, area.dvdx = e * ux + f * vx;
        area.dudy = a * uy + b * vy, area.dvdy = e * uy + f * vy;
    }
    if (area.flags & VORN_TEX_AREA_WANT_VECTORS) {
        const float q = inverseDeterminant;
        const vornVectorf du = combine(f * q, area.dPdu, -e * q, area.dPdv);
        const vornVectorf dv = combine(a * q, area.dPdv, -b * q, area.dPdu);
        area.dPdu = du, area.dPdv = dv;
    }
}

bool Projection::evaluate(vornRay& ray, vornTex_area& area, bool clamp) const {
    auto bumpAxes = [this](vornTex_area& r) {
        const vornVectorf T = combine(a, r.T, b, r.B), B = combine(e, r.T, f, r.B);
        r.T = T, r.B = B;
    };
    if (mappingShader) {
        vorn_call_shader_result(&area, VORN_TYPE_TEXTURE_MAPPING, ray, mappingShader);
        const float u = area.u, v = area.v;
        area.u = a * u + b * v + tx;
        area.v = e * u + f * v + ty;
        bumpAxes(area);
        return !(area.flags & VORN_TEX_AREA_FAILED);
    }
    if (ray.flags & VORN_RAYFLAG_NO_DIFFERENTIALS) {
        area.flags &= ~VORN_TEX_AREA_WANT_DERIVATIVES;
        area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
        area.spare = 0.0;
    }
    const bool wantDerivatives = (area.flags & VORN_TEX_AREA_WANT_DERIVATIVES) != 0;
    const bool wantVectors = (area.flags & VORN_TEX_AREA_WANT_VECTORS) != 0;
    const vornVectorf N = toFloat(ray.normal);

    if (type == kProjectUv) {
        bool ok = false;
        if (wantDerivatives)
            ok = vorn_texture_and_deriv_eval(ray, area);
        else if (ray.hit_object)
            ok = ray.hit_object->surface_info(ray, area) != 0;
        if (!ok) {
            area.flags |= VORN_TEX_AREA_FAILED;
            return false;
        }
        if (wantVectors) {
            if (vorn_texture_vectors_eval(ray, area))
                area.T = combine(-1.0f, area.T, 0.0f, area.T);
            else
                axesFromNormal(N, area.dPdu, area.dPdv);
        }
        transformCoordinates(area);
        bumpAxes(area);
        if (clamp) clampDerivatives(area);
        normalizeInPlace(area.T);
        normalizeInPlace(area.B);
        return true;
    }

    if (!frameCache) {
        area.flags |= VORN_TEX_AREA_FAILED;
        return false;
    }
    const ObjectFrame* F = objectFrame(frameCache, ray);
    if (!F) {
        area.flags |= VORN_TEX_AREA_FAILED;
        return false;
    }
    if (wantDerivatives) ray.compute_ray_differentials();
    const vornVectorf P = toFloat(ray.hit_point);
    vornVectorf p8;
    F->M.transform_pos(P, p8);
    const vornVectorf p{p8.x - F->centre.x, p8.y - F->centre.y, p8.z - F->centre.z};
    vornVectorf n;
    F->Minv.transform_normal(N, n);
    normalizeInPlace(n);
    const vornVectorf dx = scaled(ray.dPdx, F->invScale), dy = scaled(ray.dPdy, F->invScale);
    bool flip = false;

    switch (type) {
        case kProjectPlanarX:
        case kProjectPlanarY:
        case kProjectPlanarZ: {
            const int i = type == kProjectPlanarX ? 1 : 0;
            const int j = type == kProjectPlanarZ ? 1 : 2;
            area.u = p[i], area.v = p[j];
            area.dudx = dx[i], area.dudy = dy[i], area.dvdx = dx[j], area.dvdy = dy[j];
            if (wantVectors) {
                if (type == kProjectPlanarX)
                    area.dPdu = {-ratio(n.y, n.x), 1, 0}, area.dPdv = {-ratio(n.z, n.x), 0, 1};
                else if (type == kProjectPlanarY)
                    area.dPdu = {1, -ratio(n.x, n.y), 0}, area.dPdv = {0, -ratio(n.z, n.y), 1};
                else
                    area.dPdu = {1, 0, -ratio(n.x, n.z)}, area.dPdv = {0, 1, -ratio(n.y, n.z)};
            }
            break;
        }
        case kProjectBox: {
            const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
            int ui, vi;
            float sign = 1.0f;
            if (ax > ay && ax > az) {
                ui = 2, vi = 1;
                if (twoSided)
                    flip = !(n.x < 0.0f);
                else if (n.x > 0.0f)
                    sign = -1.0f;
            } else if (ay > az) {
                ui = 0, vi = 2;
                if (twoSided)
                    flip = !(n.y < 0.0f);
                else if (n.y > 0.0f)
                    sign = -1.0f;
            } else {
                ui = 0, vi = 1;
                if (twoSided)
                    flip = !(n.z > 0.0f);
                else if (n.z <= 0.0f)
                    sign = -1.0f;
            }
            area.u = sign * p[ui], area.v = p[vi];
            area.dudx = sign * dx[ui], area.dudy = sign * dy[ui];
            area.dvdx = dx[vi], area.dvdy = dy[vi];
            area.dPdu = vornVectorf(), area.dPdv = vornVectorf();
            area.dPdu[ui] = sign;
            area.dPdv[vi] = 1.0f;
            break;
        }
        case kProjectSpherical: {
            float r = std::sqrt(dot(p, p));
            if (!(r > 0.0f)) r = 1.0f;
            const float c = std::fmax(-1.0f, std::fmin(1.0f, p.y / r));
            area.u = (kPi - std::atan2(p.z, p.x)) * kInv2Pi;
            area.v = 1.0f - std::acos(c) * kInvPi;
            if (wantDerivatives) area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
            if (wantVectors) {
                const vornVectorf t0{-p.z, 0.0f, p.x};
                area.dPdu = combine(1.0f, t0, -dot(t0, n), n);
                area.dPdv = cross(n, area.dPdu);
            }
            break;
        }
        case kProjectCylindrical: {
            area.u = std::fmod((kPi - std::atan2(p.z, p.x)) * kInv2Pi - shiftU, 1.0f);
            area.v = p.y;
            if (wantDerivatives) area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
            if (wantVectors) {
                const float rr = std::sqrt(p.x * p.x + p.z * p.z);
                const vornVectorf t0 = rr > 0.0f ? vornVectorf{-p.z / rr, 0.0f, p.x / rr} : vornVectorf();
                area.dPdu = combine(1.0f, t0, -dot(t0, n), n);
                area.dPdv = combine(1.0f, {0.0f, 1.0f, 0.0f}, -n.y, n);
            }
            break;
        }
        case kProjectCamera: {
            vornMatrix camera;
            vornVector Q{0.0, 0.0, 0.0};
            if (vorn_info(&ray, VORN_INFO_CAMERA_MATRIX, &camera)) camera.transform_dir(ray.direction, Q);
            if (Q.z == 0.0) {
                area.u = area.v = 0.0f;
            } else {
                // The pixel's column and row (from the top) to the image's place, v upwards.
                area.u = static_cast<float>(Q.x / Q.z) * cameraScaleX;
                area.v = 1.0f - static_cast<float>(Q.y / Q.z) * cameraScaleY;
            }
            if (wantDerivatives) area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
            if (wantVectors) axesFromNormal(N, area.dPdu, area.dPdv);
            break;
        }
        default: {  // decal
            if (!twoSided && n.x < 0.0f) {
                area.flags |= VORN_TEX_AREA_FAILED;
                return false;
            }
            if (std::fabs(p8.x) > depth) {
                area.flags |= VORN_TEX_AREA_FAILED;
                return false;
            }
            vornVectorf dx8, dy8;
            F->M.transform_dir(ray.dPdx, dx8);
            F->M.transform_dir(ray.dPdy, dy8);
            area.u = p8.y, area.v = p8.z;
            area.dudx = dx8.y, area.dudy = dy8.y, area.dvdx = dx8.z, area.dvdy = dy8.z;
            if (wantVectors) area.dPdu = {-ratio(n.y, n.x), 1, 0}, area.dPdv = {-ratio(n.z, n.x), 0, 1};
            break;
        }
    }

    transformCoordinates(area);
    if (wantVectors) {
        vornVectorf du, dv;
        if (type == kProjectCamera) {
            du = area.dPdu, dv = area.dPdv;  // already in world space
        } else {
            F->Minv.transform_dir(area.dPdu, du);
            F->Minv.transform_dir(area.dPdv, dv);
        }
        area.dPdu = du, area.dPdv = dv;
        area.T = cross(N, dv);
        area.B = cross(du, N);
        normalizeInPlace(area.T);
        normalizeInPlace(area.B);
        if (flip) area.T = scaled(area.T, -1.0f), area.B = scaled(area.B, -1.0f);
    }
    if (clamp) clampDerivatives(area);
    return true;
}

}  // namespace vorn::tex
