/*
 * Turns a texel of an image into a ray that looks as if it had just hit the matching point of a
 * mesh. The constructor checks that the object has a triangle mesh, build fills a lookup of its UV
 * triangles, and setup_ray then finds the triangle under a texel and computes position, normals
 * and derivatives from it. build has to succeed before setup_ray can return true. Besides the ray,
 * the bake thread data receives the lookup distance and the surface derivatives. A separate
 * function sets up a ray for an object as a whole, without mesh or lookup.
 */
#include "texel_sampler.h"

#include <cmath>
#include <limits>

#include "uv_mesh.h"
#include "vorn/bake.h"
#include "vorn/camera.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/threads.h"

namespace vorn::bake {

namespace {

// Falls back to a default vector, the origin, when there is no scene or camera.
vornVector camera_position(vornScene* scene) {
    vornCamera* c = scene ? vorn_camera_get(scene) : nullptr;
    return c ? c->position : vornVector();
}

// A fresh primary hit at P with normals Ns, Ng, arriving along -Ns from P + d Ng.
void fresh_hit(vornRay& ray, const vornVector& P, const vornVector& Ns, const vornVector& Ng, double d) {
    ray.origin = P + Ng * d;
    ray.direction = -Ns;
    ray.hit = true;
    ray.hit_distance = d;
    ray.hit_point = P;
    ray.normal = Ns;
    ray.geometric_normal = Ng;
    ray.backside = false;
    ray.flags = 0x4004C;
    ray.surface_offset = 1e-5f;
    ray.min_distance = 1e-5;
    ray.max_distance = 1e20;
    ray.type = VORN_RAY_CAMERA;
    // Path state is reset in full, so a ray reused for another texel carries over no depth, weight
    // or density from the previous one.
    ray.path_flags = 0;
    ray.first_flags = ray.second_flags = 0;
    ray.depth = ray.diffuse_depth = 0;
    ray.weight = vornColor(1.0f);
    ray.importance = 1.0f;
    ray.alpha = 1.0f;
    ray.roughness = 0.0f;
    ray.bsdf_pdf = ray.light_pdf = ray.emission_pdf = ray.reverse_pdf = 0.0f;
    ray.cosine = 0.0f;
    ray.carried[0] = ray.carried[1] = 0.0f;
    ray.hit_stamp = 0;
    ray.hit_slot = 1;
}

// A missing object or material gives null in the fields that depend on it rather than stopping the
// setup.
void hit_object(vornRay& ray, vornObject* object) {
    ray.hit_object = object;
    ray.hit_material = object ? object->material : nullptr;
    ray.hit_shader = ray.hit_material ? ray.hit_material->surface() : nullptr;
}

}  // namespace

TexelSampler::TexelSampler(UvSource* source, vornObject* object, int width, int height,
                           const UvWindow& window, float margin)
    : source_(source), object_(object), width_(width), height_(height), window_(window), margin_(margin) {
    // The larger UV side of one texel, used to turn the margin from texels into UV distance. A 512
    // x 256 image over the unit square gives 1/256, so a margin of 2 reaches about 0.0078.
    texel_uv_ = std::max(height > 0 ? window.h / height : 0.0f, width > 0 ? window.w / width : 0.0f);
    if (!object || !source) {
        // Each early return leaves usable_ false, which later makes setup_ray refuse every texel.
        vorn_critical("[bake] Missing object information.\n");
        return;
    }
    geometry_ = source->geometry();
    vornObject* g = vorn_geometry_object(geometry_);
    if (!g || !(g->flags & VORN_OBJECT_TRIMESH)) {
        vorn_critical("[bake] Baking object without triangle geometry.\n");
        return;
    }
    if (!g->info(nullptr, VORN_OBJECT_QUERY_MESH, &mesh_)) {
        vorn_critical("[bake] Error retriving trimesh.\n");
        return;
    }
    usable_ = true;
}

TexelSampler::~TexelSampler() = default;

bool TexelSampler::build(vornScene* scene) {
    // The camera is read once here, so a later camera move reaches the ray distances only after
    // another build.
    camera_ = camera_position(scene);
    const double start = vorn_get_time();
    // Half the geometric mean of the image sides: 1024 x 256 gives 512 * 0.5 = 256. The product is
    // taken in double so that large images do not overflow an int.
    const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(width_) * height_) * 0.5));
    // The old lookup is freed before the new one is allocated, so the two never take up memory
    // together.
    lookup_.reset();
    lookup_ = std::make_unique<TriangleLookup>(n, window_.ou, window_.ov, window_.ou + window_.w,
                                               window_.ov + window_.h, margin_ * texel_uv_);
    if (!lookup_->ok()) return false;
    // Without usable geometry the lookup stays empty, yet build can still return true; callers can
    // ask usable() to tell the cases apart.
    if (usable_ && source_) {
        uint32_t count = 0;
        const uint32_t* tris = source_->triangles(count);
        if (tris && source_->uv_data())
            lookup_->add_mesh(static_cast<uint32_t>(object_->id), tris, count, source_->uv_data(),
                              static_cast<uint64_t>(source_->uv_count()) * source_->uv_stride(),
                              source_->uv_stride());
    }
    vorn_vnote("Triangle lookup map built in %0.3f seconds\n", vorn_get_time() - start);
    return lookup_->ok();
}

bool TexelSampler::setup_ray(vornRay& ray, int x, int y, int sample) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !usable_ || !lookup_ || !lookup_->ok()) return false;
    ray.pixel_x = x;
    ray.pixel_y = y;
    ray.sample_index = sample;
    // Preset to the texel's centre. Samples count from 1 for the caller but from 0 for the offset
    // function.
    double dx = 0.5, dy = 0.5;
    vorn_pixel_offset(ray.scene, sample - 1, dx, dy);
    // Image rows run downwards while v grows upwards, hence the flip. With height 4, row 0, dy =
    // 0.5 and a unit window, v is 1 - 0.125 = 0.875.
    const float q[2] = {static_cast<float>(window_.ou + (x + dx) / width_ * window_.w),
                        static_cast<float>(window_.ov + (1.0 - (y + dy) / height_) * window_.h)};
    LookupHit hit;
    hit.distance = std::numeric_limits<float>::infinity();
    // When find fails, the triangle it may have left in hit is still accepted if it lies within
    // the search distance; this is how texels just outside a UV island get filled. The infinite
    // start distance keeps an untouched hit from passing.
    if (!lookup_->find(q, hit) && !(hit.triangle >= 0 && hit.distance <= lookup_->search_distance()))
        return false;
    ray.u = hit.b1;
    ray.v = hit.b2;
    ray.primitive = hit.triangle;
    // Stored for later stages; compute_direct reads it as the offset of its shadow rays.
    if (vornBake_thread_data* td = vorn_bake_thread_data(ray)) td->margin_distance = hit.distance;
    surface_point(ray, hit);
    return true;
}

void TexelSampler::surface_point(vornRay& ray, const LookupHit& hit) {
    hit_object(ray, object_);
    const uint32_t t = static_cast<uint32_t>(hit.triangle);
    // Three vertex indices per triangle, and b1 and b2 weight the second and third vertex, leaving
    // 1 - b1 - b2 for the first.
    const uint32_t* idx = mesh_.triangles + 3 * t;
    auto vertex = [&](uint32_t i) {
        const float* v = mesh_.vertices + 3 * i;
        return vornVector(v[0], v[1], v[2]);
    };
    const vornVector P0 = vertex(idx[0]), P1 = vertex(idx[1]), P2 = vertex(idx[2]);
    const double b1 = hit.b1, b2 = hit.b2;
    const vornVector e1 = P1 - P0, e2 = P2 - P0;
    const vornVector p = P0 + e1 * b1 + e2 * b2;
    const vornMatrix& M = object_->transform;
    // Normals go through the inverse matrix so that they stay perpendicular under uneven scaling:
    // with x scaled by 2, the normal (1, 1, 0) has to become proportional to (0.5, 1, 0).
    vornMatrix inv = M;
    inv.invert();
    vornVector P;
    M.transform_pos(p, P);
    const vornVector n = e1.cross(e2);
    vornVector Ng;
    inv.transform_normal(n, Ng);
    Ng.normalize();
    vornVector Ns = Ng;
    if (mesh_.has_normals() && mesh_.normals) {
        // Normals may have their own index list; without one they share the vertex indices.
        const uint32_t* ni = mesh_.normal_triangles ? mesh_.normal_triangles + 3 * t : idx;
        auto normal = [&](uint32_t i) {
            const float* v = mesh_.normals + 3 * i;
            return vornVector(v[0], v[1], v[2]);
        };
        // If any index is out of range, the shading normal stays equal to the geometric one.
        if (ni[0] < mesh_.normal_count && ni[1] < mesh_.normal_count && ni[2] < mesh_.normal_count) {
            const vornVector ns = normal(ni[0]) * (1.0 - b1 - b2) + normal(ni[1]) * b1 + normal(ni[2]) * b2;
            inv.transform_normal(ns, Ns);
            // Opposing vertex normals can cancel to zero length, which leaves no direction to use.
            if (Ns.normalize() <= 0.0) Ns = Ng;
        }
    }
    // Surface derivatives from the triangle's UV points.
    const float(*q)[2] = hit.q;
    // Twice the signed area of the triangle in UV space. For UV points (0,0), (1,0), (0,1) it is
    // 1, and the formulas below reduce to dP/du = e1 and dP/dv = e2.
    const double D = (double(q[2][1]) - q[0][1]) * (double(q[1][0]) - q[0][0]) -
                     (double(q[2][0]) - q[0][0]) * (double(q[1][1]) - q[0][1]);
    vornVector dpdu, dpdv;
    // A triangle with almost no UV area would make the division blow up.
    if (std::fabs(D) > 1e-14) {
        // dP/du and dP/dv of the plane through the triangle (u grows along dpdu).
        const vornVector u = (e1 * (double(q[2][1]) - q[0][1]) - e2 * (double(q[1][1]) - q[0][1])) / D;
        const vornVector v = (e2 * (double(q[1][0]) - q[0][0]) - e1 * (double(q[2][0]) - q[0][0])) / D;
        M.transform_dir(u, dpdu);
        M.transform_dir(v, dpdv);
        dpdu.normalize();
        dpdv.normalize();
    } else {
        const double s = std::copysign(1.0, n.z), a = -1.0 / (s + n.z), b = n.x * n.y * a;
        dpdu = {1.0 + s * n.x * n.x * a, s * b, -s * n.x};
        dpdv = {b, s + n.y * n.y * a, -n.y};
    }
    // Keeps both normals in the same hemisphere. The geometric normal, set by the winding order,
    // decides the side.
    if (!(Ns.dot(Ng) >= 0.0)) Ns = -Ns;
    if (vornBake_thread_data* td = vorn_bake_thread_data(ray)) {
        td->dpdu[0] = dpdu.x, td->dpdu[1] = dpdu.y, td->dpdu[2] = dpdu.z;
        td->dpdv[0] = dpdv.x, td->dpdv[1] = dpdv.y, td->dpdv[2] = dpdv.z;
    }
    // The ray arrives along the normal, but its length is the true distance from the camera to the
    // point.
    const double d = (camera_ - P).length();
    fresh_hit(ray, P, Ns, Ng, d);
}

// Lets MaterialTranslator query a shader before any texel exists, so it reads only the object's
// material and the camera. A camera at (3, 4, 0) gives d = 5 and a ray starting at (0, 5, 0),
// pointing down.
void setupDefaultRay(vornRay& ray, vornObject* object) {
    ray.pixel_x = ray.pixel_y = 0;
    ray.sample_index = 0;
    ray.u = ray.v = 0.0f;
    ray.primitive = 0;
    hit_object(ray, object);
    if (vornBake_thread_data* td = vorn_bake_thread_data(ray)) td->margin_distance = 0.0f;
    const vornVector P, N{0.0, 1.0, 0.0};
    const double d = (camera_position(ray.scene) - P).length();
    fresh_hit(ray, P, N, N, d);
    ray.origin = {0.0, d, 0.0};
    ray.direction = {0.0, -1.0, 0.0};
}

}  // namespace vorn::bake
