// The eye-path integrator of the "appm" module: specular and glossy chains with component
// splitting, emission and direct light, and indirect light at the first diffuse bounce from the
// caustic map, a smoothed final gather, or the indirect map at deeper bounces.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gather_cache.h"
#include "illum_module.h"
#include "path_vertex.h"
#include "photon_map_set.h"
#include "vorn/bsdf.h"
#include "vorn/lights.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vorn::appm {

namespace {

constexpr uint32_t kGatherOwnOrigin = 0x20000000u;
constexpr uint32_t kMeshLightOnly = 0x4000u;
constexpr uint32_t kNoAmbient = 0x400u;
constexpr uint32_t kNoGatherSlot = 0x800u;
constexpr uint32_t kMediumChild = 0x1000u;
constexpr uint32_t kGeometryTermOne = 0x2000000u;
// The path began at a measuring receiver (a sensor square, an illuminance work plane): its
// photon-map lookups make a measured value.
constexpr uint32_t kMeasuredPath = 0x4000000u;
constexpr uint32_t kLightMarks = VORN_RAYFLAG_LIGHT_SAMPLED | VORN_RAYFLAG_LIGHT_TAKEN;
constexpr int kMaxBranches = 256;
// Width of a measured lookup's disc per metre of path: 2 tan(30 degrees) / 1280.
constexpr double kMeasuredDiscAngle = 1.1547005383792515 / 1280.0;

bool finite(const vornColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}
bool positive(const vornColor& c) {
    return c.r > 0.0f || c.g > 0.0f || c.b > 0.0f;
}

SurfaceQuery surface_query(vornRay& hit) {
    SurfaceQuery q;
    q.position = hit.hit_point;
    q.geometric_normal = hit.geometric_normal;
    q.shading_normal = hit.normal;
    q.footprint = hit.compute_direct_pixel_size();
    q.path_weight = hit.weight.max_component();
    q.footprint_scale = 1.0f;
    q.path_flags = hit.path_flags;
    q.u = hit.uniform();
    return q;
}

struct Branch {
    vornBSDF_sampler* component;
    float scale;  // splitting weight of the component
    int specular_count;
    int vertex;
    bool light_taken;  // the direct sampler took light at the vertex
};

// A ray sampled from a measuring receiver carries the mark on to its gather.
void mark_measuring(const vornBSDF_sampler& component, vornRay& child) {
    if (component.flags & VORN_BSDF_MEASURING) child.flags |= VORN_RAYFLAG_MEASURING;
}

// The ray a pass-through ray continues (or the ray itself).
const vornRay* leaving_ray(const vornRay* ray) {
    while ((ray->type & VORN_RAY_PASS_THROUGH) && ray->parent) ray = ray->parent;
    return ray;
}

}  // namespace

int IllumModule::indirect_lookup(vornColor& out, vornRay& hit) const {
    out = vornColor();
    if (!indirect_map) return 0;
    const SurfaceQuery q = surface_query(hit);
    indirect_map->mark_visible(hit.hit_point, hit.geometric_normal,
                               q.footprint * indirect_map->main_store().radius_factor);
    const PhotonStore& store = indirect_map->main_store();
    Estimate e;
    if (hit.flags & kMeasuredPath) {
        // A measured value: the disc is sized by the length of the whole path, not by the last
        // segment, and takes every photon in it. A gather that ends a few millimetres away (in
        // a corner) would otherwise look up a disc so small that it comes back empty nearly
        // always and, once in a while, with one photon over a tiny area: an estimate carried by
        // rare huge values, so that a single run reads low (the more passes, the smaller the
        // disc and the lower). Photons of neighbouring chain paths lie in clusters, which a
        // k-nearest estimate would read high, so the disc's own area is the divisor.
        // The disc follows a fixed angle, not the image's pixels: an illuminance rendering's pixel
        // (a tenth of a metre in a plan view) would blur the light of the whole room into it, and
        // its value would hang on the image's size. The angle is one pixel of a 60 degree view
        // 1280 pixels wide, what a sensor point has always used.
        // The path is measured from the receiver on (a plan view's camera is far above it).
        double length = 0.0;
        for (const vornRay* r = &hit; r && (r->flags & (VORN_RAYFLAG_MEASURING | kMeasuredPath));
             r = r->parent)
            length += r->hit ? r->hit_distance : 0.0;
        const float footprint = static_cast<float>(std::max(length, 1e-3) * kMeasuredDiscAngle);
        e = store.measured_estimate(q, footprint * measured_radius_factor(pass_index));
    } else {
        e = store.radiance_estimate(q);
    }
    out = e.value;
    return e.found > 0 ? 1 : 0;
}

int IllumModule::final_gather(vornColor& out, vornRay& hit, vornRay& gather, PathVertex* vertices,
                              int vertex) const {
    const vornOptions& o = hit.scene->options;
    float offset = surface_offset;
    if (gather.type & VORN_RAY_TRANSMISSION) offset = -offset;
    if (gather.flags & kGatherOwnOrigin)
        gather.origin = gather.origin + gather.geometric_normal * offset;
    else
        gather.origin = hit.hit_point + hit.geometric_normal * offset;
    uint32_t flags = ((gather.flags & kNoAmbient) || environment_ambient) ? kNoAmbient : 0u;
    if ((!indirect_on && !caustics_on) || o.indirect_depth == 0) flags |= kMeshLightOnly;
    // The light taken at the hit for the gather's component stays marked on it.
    // A gather from a measuring surface stays marked, so the light at its hit is drawn with the
    // measuring budget.
    gather.flags =
        flags | kMediumChild | (gather.flags & (kLightMarks | VORN_RAYFLAG_MEASURING | kMeasuredPath));
    gather.max_distance = 1e20;
    gather.min_distance = 0.0;
    const int flag = trace(out, gather, vertices, vertex);
    out *= static_cast<float>(M_PI);
    if (!finite(out) || !flag) out = vornColor();
    return flag;
}

int IllumModule::diffuse_bounce(vornColor& out, vornRay& hit, vornRay& child, float importance,
                                PathVertex* vertices, int vertex) const {
    out = vornColor();
    vornScene* scene = hit.scene;
    const vornOptions& o = scene->options;
    if (environment_ambient && environment_lookup && environment_shader && !(child.flags & kNoAmbient)) {
        float answer[32] = {0};
        const vornVector n = hit.geometric_normal;
        if (child.type & VORN_RAY_TRANSMISSION) hit.geometric_normal = -n;
        vorn_call_info_shader(&hit, environment_shader, o.environment_info_alt ? 11 : 12, answer);
        hit.geometric_normal = n;
        out = vornColor(answer[0], answer[1], answer[2]);
    }
    child.diffuse_depth = hit.diffuse_depth + 1;
    if (hit.flags & (VORN_RAYFLAG_MEASURING | kMeasuredPath)) child.flags |= kMeasuredPath;
    // The gather from the hit of a measured gather draws the light at its own hit with the
    // measuring budget too: a single sky draw there, where the window is a small part of the
    // hemisphere, was the largest noise of a point deep in a room (three times the spread of
    // all else). Deeper gathers (without the photon map) keep the single draw.
    if (hit.diffuse_depth == 1 && (hit.flags & VORN_RAYFLAG_MEASURING)) child.flags |= VORN_RAYFLAG_MEASURING;
    if (hit.diffuse_depth >= 1 && child.diffuse_depth > o.indirect_depth) return 1;
    SampleBlock* sb = sample_block(hit);
    const bool use_map = sb && sb->use_indirect_map;
    if (!use_map) {
        if (caustics_on && caustic_map) {
            const SurfaceQuery q = surface_query(hit);
            caustic_map->mark_visible(hit.hit_point, hit.geometric_normal,
                                      q.footprint * caustic_map->main_store().radius_factor);
            out += caustic_map->main_store().radiance_estimate(q).value;
        }
        if (indirect_on || (!environment_ambient && hit.diffuse_depth == 0)) {
            child.importance = importance;
            // A measured value (sensor squares, illuminance work planes) takes the gather as it
            // is: the cache's smoothing holds back the rare bright paths that carry much of the
            // light deep in a room, and a measurement must converge to the truth.
            const bool measuring = (child.flags & VORN_RAYFLAG_MEASURING) != 0;
            vornColor v;
            final_gather(v, hit, child, vertices, vertex);
            if (hit.diffuse_depth == 0 && smooth_first_bounce && gather_cache && !measuring) {
                const double t = child.hit ? child.hit_distance : 1e20;
                if ((8.0 * hit.uniform() + 2.0) * t > hit.compute_direct_pixel_size()) {
                    GatherSample s;
                    s.position = hit.hit_point;
                    s.geometric_normal = hit.geometric_normal;
                    s.shading_normal = hit.normal;
                    s.direction = child.direction;
                    s.distance = t;
                    s.transmitted = (child.type & VORN_RAY_TRANSMISSION) != 0;
                    s.depth = hit.depth;
                    s.path_weight = hit.weight.max_component();
                    s.path_flags = hit.path_flags;
                    s.direct_footprint = hit.compute_direct_pixel_size();
                    s.approximate_footprint = hit.compute_approximate_pixel_size();
                    s.u = hit.uniform();
                    vorn::appm::smooth_first_bounce(*gather_cache, v, s, pass_index, frame);
                }
            }
            out += v;
        }
    } else if (indirect_on) {
        vornColor v;
        indirect_lookup(v, hit);
        out += v;
    }
    return 1;
}

int IllumModule::trace(vornColor& out, vornRay& root, PathVertex* V, int vi) const {
    out = vornColor();
    vornScene* scene = root.scene;
    if (!scene) return 0;
    const vornOptions& o = scene->options;
    const int vertex_limit = V[0].count > 0 ? V[0].count - 1 : vi + 1;
    SampleBlock* sb = sample_block(root);
    const bool camera_root = (root.type & VORN_RAY_CAMERA) != 0;
    const int Y = static_cast<int>(o.trace_depth) - root.depth;

    vornColor T(1.0f), L;
    float g = 1.0f;
    int k = 0;
    int flag = 0;
    Branch branches[kMaxBranches];
    int pending = 0;
    vornRay* ray = &root;
    int i = vi;
    float density = V[vi].density > 0.0f ? V[vi].density : 1.0f;

    for (;;) {
        while (k <= Y && positive(T) && i < vertex_limit &&
               !scene->stop_request.load(std::memory_order_relaxed)) {
            const bool hit = ray->intersect();
            ray->cosine = static_cast<float>(-ray->direction.dot(ray->normal));
            V[i].ray = ray;

            if (!hit) {
                // The environment, less what the direct sampler took of it where the path left its
                // last surface. A pass-through ray counts as the ray it continues.
                const vornRay* a = leaving_ray(ray);
                if (environment_shader && ray->type != VORN_RAY_MEDIUM && !(a->flags & kNoAmbient)) {
                    const bool counts = (a->type & 0x28) || !(ray->path_flags & 0x48) || o.caustics_by_module;
                    if (counts) {
                        vornBSDF env(*ray);
                        vorn_shader_bsdf(env, *ray, environment_shader);
                        const float w = direct_sampler ? direct_sampler->emission_weight(*ray) : 1.0f;
                        for (int c = 0; c < env.count(); ++c)
                            if (env.sampler(c)->flags & VORN_BSDF_VALUE) L += T * env.sampler(c)->color * w;
                        if (camera_root) {
                            if (k == 0)
                                g = ray->alpha;
                            else if (!(ray->path_flags & ~0x301u))
                                g = 1.0f - std::min(1.0f, T.average()) * (1.0f - ray->alpha);
                        }
                    }
                }
                flag = positive(T);
                break;
            }
            if (!ray->hit_shader) break;
            if ((root.flags & kMeshLightOnly)) {
                const char* def = vorn_shader_definition(ray->hit_shader);
                if (!def || std::strcmp(def, "vorn_mesh_light") != 0) break;
            }

            // Components first, so that a branch's child can be trimmed back without losing them.
            vornBSDF bsdf(*ray);
            vorn_shader_bsdf(bsdf, *ray);
            vornRay* child = ray->new_ray(0);
            if (!child) break;
            child->flags = 0;
            child->depth = root.depth + k + 1;
            V[i].child = child;
            ++k;

            const float maxT = T.max_component();
            V[i].throughput = T;
            V[i].roughness = ray->roughness;
            V[i].density = density;

            vornColor emission;
            // Emission here, less what the direct sampler took of it at the previous vertex; none
            // at the first hit of a core gather (it counts that as direct light elsewhere).
            const bool no_emission = ray == &root && (root.flags & VORN_RAYFLAG_NO_EMISSION);
            const float emission_weight = no_emission      ? 0.0f
                                          : direct_sampler ? direct_sampler->emission_weight(*ray)
                                                           : 1.0f;
            bool terminal = false, wants_direct = false, sampled = false;
            vornBSDF_sampler* chosen = nullptr;
            float I = 1.0f;
            vornColor weight;
            const bool single = (ray->path_flags & 0x48) || maxT <= 0.1f;
            const int first_branch = pending;
            if (single) {
                const float R = maxT * root.importance;
                float total = 0.0f;
                int non_value = 0;
                for (int c = 0; c < bsdf.count(); ++c) {
                    vornBSDF_sampler* s = bsdf.sampler(c);
                    if (s->flags & VORN_BSDF_VALUE) {
                        emission += T * s->color * emission_weight;
                        continue;
                    }
                    total += std::max(0.1f, s->weight);
                    terminal |= (s->flags & VORN_BSDF_TERMINAL) != 0;
                    wants_direct |= (s->flags & VORN_BSDF_DIRECT) != 0;
                    ++non_value;
                }
                if (non_value > 0) {
                    const float u = ray->uniform() * total;
                    float run = 0.0f;
                    for (int c = 0; c < bsdf.count(); ++c) {
                        vornBSDF_sampler* s = bsdf.sampler(c);
                        if (s->flags & VORN_BSDF_VALUE) continue;
                        run += std::max(0.1f, s->weight);
                        chosen = s;
                        if (run > u) break;
                    }
                    I = total / std::max(0.1f, chosen->weight);
                    bool take = ray->diffuse_depth == 0 || R * I > 0.1f;
                    if (!take && ray->uniform() < 0.5f) {
                        take = true;
                        I *= 2.0f;
                    }
                    if (!take) {
                        chosen = nullptr;
                        wants_direct = false;
                    } else if (chosen->sample(weight, *ray, *child)) {
                        mark_measuring(*chosen, *child);
                        sampled = true;
                    }
                }
            } else {
                const float overall = bsdf.overall_weight;
                const float s0 =
                    (overall > 1.0f && (ray->diffuse_depth > 0 || ray->depth >= 5)) ? 1.0f / overall : 1.0f;
                if (camera_root && k == 1) g = root.alpha;
                for (int c = 0; c < bsdf.count(); ++c) {
                    vornBSDF_sampler* s = bsdf.sampler(c);
                    if (s->flags & VORN_BSDF_VALUE) {
                        emission += T * s->color * emission_weight;
                        continue;
                    }
                    terminal |= (s->flags & VORN_BSDF_TERMINAL) != 0;
                    wants_direct |= (s->flags & VORN_BSDF_DIRECT) != 0;
                    const float m = (T * s->color).max_component();
                    const float q = m > 0.0f ? std::max(0.05f, 25.0f * m) : 0.0f;
                    if (!(q >= 1.0f || ray->uniform() < q)) continue;
                    const float sc = s0 / std::min(1.0f, q);
                    if (!sampled) {
                        if (s->sample(weight, *ray, *child)) {
                            mark_measuring(*s, *child);
                            sampled = true;
                            chosen = s;
                            I = sc;
                        }
                    } else if (pending < kMaxBranches) {
                        branches[pending++] = Branch{s, sc, k, i, false};
                    }
                }
            }
            if (chosen && (chosen->flags & VORN_BSDF_OWN_NORMAL)) ray->normal = chosen->normal;
            if (sampled) {
                if (child->type & VORN_RAY_GLOSSY)
                    ray->roughness += (child->type & VORN_RAY_TRANSMISSION)
                                          ? child->roughness * child->roughness
                                          : child->roughness;
                child->path_flags = static_cast<uint32_t>(child->type) | ray->path_flags;
            }

            // Forward density of the next vertex.
            double G = 1.0;
            if (ray->depth >= 1) {
                const double d = ray->hit_distance;
                G = std::fabs(ray->direction.dot(ray->geometric_normal)) / (d * d + 1e-5);
            }
            if (((ray->type & VORN_RAY_CAMERA) || (ray->flags & kGeometryTermOne)) &&
                !(ray->path_flags & 0x28))
                G = 1.0;
            else
                G *= ray->bsdf_pdf;
            const float next_density = static_cast<float>(G * density);

            // Whether deeper indirect light comes from the indirect map directly.
            if (sb)
                sb->use_indirect_map = deep_indirect && (maxT >= 0.01f ? root.diffuse_depth >= 2
                                                                       : (k > 2 || root.diffuse_depth > 0));

            // Direct light is taken in full: paths from here may end in a map lookup, a gather
            // that is not traced or a depth limit, so none is left to them.
            bool light_taken = false;
            if (!(!indirect_on && ray->diffuse_depth > 0)) {
                L += emission;
                if (wants_direct && direct_sampler) {
                    vornColor d;
                    direct_sampler->surface(d, *ray, bsdf, T, false);
                    L += d;
                    light_taken = true;
                }
            }
            if (sampled && light_taken && (chosen->flags & VORN_BSDF_DIRECT))
                child->flags |= VORN_RAYFLAG_LIGHT_TAKEN;
            for (int b = first_branch; b < pending; ++b) branches[b].light_taken = light_taken;

            if (!sampled) {
                flag = 0;
                break;
            }
            const vornColor Tn = T * weight * I;
            flag = positive(Tn);
            if (terminal) {
                if (camera_root && !(ray->path_flags & ~0x101u))
                    L += Tn;
                else if (chosen && (chosen->flags & VORN_BSDF_VALUE))
                    L += Tn;
                else {
                    float W = 1.0f;
                    const float Vd = child->emission_pdf;
                    if (child->type & 0x68) {
                        const double inv = 1.0 / (child->hit_distance * child->hit_distance + 1e-5);
                        const double w0 =
                            child->cosine * child->cosine * inv * inv * child->bsdf_pdf * child->bsdf_pdf;
                        W = static_cast<float>(w0 / (double(Vd) * Vd + w0 + 1e-30));
                    } else if ((child->type & 6) && (child->path_flags & 0x48)) {
                        W = 0.0f;
                    }
                    L += Tn * std::max(0.0f, W);
                }
                break;
            }
            if (!(child->type & VORN_RAY_DIFFUSE)) {
                child->flags |= ray->flags & kMeasuredPath;
                // A pass-through (the work plane of an illuminance rendering, crossed by a gather
                // from a wall or the ceiling) continues the ray it met, measuring mark and all:
                // without it the light at the hit beyond fell back to a single sky draw, and a
                // rendering's pixels deep in a room scattered two to three times as much as the
                // sensor points, which have no such plane to cross.
                if (child->type & VORN_RAY_PASS_THROUGH) child->flags |= ray->flags & VORN_RAYFLAG_MEASURING;
                T = Tn;
                density = next_density;
                child->max_distance = 1e20;
                child->hit = false;
                ray = child;
                ++i;
                continue;
            }
            // A diffuse bounce: indirect light arrives here, and the path ends.
            const uint32_t saved = ray->flags;
            ray->flags |= child->flags & kNoAmbient;
            vornColor r;
            const vornVector n = ray->normal;
            diffuse_bounce(r, *ray, *child, Tn.max_component() * root.importance, V, i + 1);
            ray->flags = saved;
            ray->normal = n;
            const vornColor add = Tn * r * static_cast<float>(1.0 / M_PI);
            L += add;
            if (sb && camera_root && !(ray->path_flags & ~0x101u) && !(child->flags & kNoGatherSlot))
                for (int c = 0; c < 3; ++c) sb->indirect[c] += add[c];
            break;
        }
        if (!finite(L)) L = vornColor();

        // Pending branches, last pushed first.
        bool resumed = false;
        while (pending > 0 && !resumed) {
            const Branch b = branches[--pending];
            vornRay* vray = V[b.vertex].ray;
            vornRay* child = V[b.vertex].child;
            if (!vray || !child) continue;
            child->release_scratch();
            child->flags &= ~(8u | kLightMarks);
            child->max_distance = 1e20;
            child->min_distance = 1e-5;
            child->diffuse_depth = vray->diffuse_depth;
            child->hit = false;
            vray->roughness = V[b.vertex].roughness;
            vornColor w;
            if (!b.component->sample(w, *vray, *child)) continue;
            mark_measuring(*b.component, *child);
            if (b.light_taken && (b.component->flags & VORN_BSDF_DIRECT))
                child->flags |= VORN_RAYFLAG_LIGHT_TAKEN;
            w *= b.scale;
            child->path_flags = static_cast<uint32_t>(child->type) | vray->path_flags;
            const vornColor Tb = w * V[b.vertex].throughput;
            if ((b.component->flags & VORN_BSDF_OWN_NORMAL) || (child->type & VORN_RAY_DIFFUSE)) {
                vornColor r;
                diffuse_bounce(r, *vray, *child, Tb.max_component() * root.importance, V, b.vertex + 1);
                L += Tb * r * static_cast<float>(1.0 / M_PI);
                continue;
            }
            child->flags |= vray->flags & kMeasuredPath;
            if (child->type & VORN_RAY_PASS_THROUGH) child->flags |= vray->flags & VORN_RAYFLAG_MEASURING;
            T = Tb;
            k = b.specular_count;
            ray = child;
            i = b.vertex + 1;
            density = V[b.vertex].density;
            resumed = true;
        }
        if (!resumed) break;
    }
    if (!finite(L)) L = vornColor();
    out = L;
    root.alpha = g;
    return flag;
}

}  // namespace vorn::appm
