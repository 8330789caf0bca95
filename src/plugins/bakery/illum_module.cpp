// The illumination module "bake".

#include "illum_module.h"

#include <cmath>

#include "vorn/bake.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::bake {

int IllumModule::init(vornScene& scene) {
    // A primary ray is borrowed just long enough to query the emitters. Without one, init returns
    // 0 and leaves any earlier list as it was.
    vornRay* ray = vorn_get_primary_ray(&scene, 0, 1);
    if (!ray) return 0;
    // Clearing first keeps a second init from appending the same emitters again.
    emitters_.clear();
    vorn_get_emitters(*ray, emitters_, 0);
    vorn_release_primary_ray(&scene, ray);
    return 1;
}

void IllumModule::exit(vornScene&) {
    emitters_.clear();
}

// Takes one sample from each emitter and adds up the visible ones. It borrows ray.hit_shader and
// ray.flags for the sampler calls, so a skipped emitter must use continue and not return, or the
// restore after the loop is missed. With no shadow ray the result is black.
int IllumModule::compute_direct(float* out, vornRay& ray, const vornShader*) {
    constexpr float kInvPi = 0.31830987f;
    constexpr float kInv4Pi = 0.079577476f;
    vornShader* saved_shader = ray.hit_shader;
    const uint32_t saved_flags = ray.flags;
    const size_t mark = ray.scratch_level();
    // The radius is preset to 1, which keeps the division below defined if the query leaves the
    // array untouched.
    double sphere[4] = {0, 0, 0, 1};
    vorn_query(ray.scene, VORN_QUERY_BOUNDING_SPHERE, sphere);
    const double R = sphere[3];
    // Distant emitters have no falloff with distance; their value is spread over the disc of the
    // scene's bounding sphere instead. R = 10 gives 1 / (pi * 100), about 0.00318.
    const float w_distant = static_cast<float>(1.0 / (M_PI * R * R));
    float sum[3] = {0, 0, 0};
    const vornBake_thread_data* td = vorn_bake_thread_data(ray);
    // TexelSampler stores the lookup distance of the texel here; it moves the shadow ray's origin
    // off the surface along the geometric normal.
    const double margin = td ? td->margin_distance : 0.0;
    vornRay* shadow = ray.new_ray(16);
    if (shadow) {
        for (const vornEmitter_info& e : emitters_) {
            if (!e.sampler) continue;
            ray.hit_shader = e.shader;
            ray.flags = 0x10008000u;
            vornColor le;
            shadow->flags = 0;
            if (!e.sampler->sample(ray, *shadow, le)) continue;
            double inv_d = 0.0;
            if (shadow->flags & VORN_EMITTER_DISTANT) {
                // The sampled direction is reversed so that, as in the other branch, it points
                // from the surface towards the light, which the cosine test below relies on.
                shadow->direction = -shadow->direction;
                shadow->max_distance = 10.0 * R;
            } else {
                vornVector v = shadow->hit_point - ray.hit_point;
                const double d = v.length();
                if (!(d > 0.0)) continue;
                shadow->direction = v / d;
                // For d = 2 the limit becomes 2 - 0.000002 - 0.00001 = 1.999988.
                shadow->max_distance = d * (1.0 - 1e-6) - 1e-5;  // stop short of the emitter itself
                inv_d = 1.0 / d;
            }
            shadow->origin = ray.hit_point + ray.geometric_normal * margin;
            shadow->min_distance = 1e-5;
            const double cos_r = shadow->direction.dot(ray.normal);
            // Written as a negated comparison so that a NaN cosine is dropped along with lights
            // behind the surface.
            if (!(cos_r > 0.0)) continue;
            const float inv_d2 = static_cast<float>(inv_d * inv_d);
            switch (shadow->flags & VORN_EMITTER_KIND_MASK) {
                case VORN_EMITTER_POINT:
                    le = le * (inv_d2 * kInv4Pi);
                    break;
                case VORN_EMITTER_AREA: {
                    // Cosine at the emitter, positive when its normal faces the point. For ce =
                    // 0.5 and d = 2 the weight is 0.5 * 0.3183 * 0.25, about 0.04.
                    const double ce = -shadow->direction.dot(shadow->normal);
                    const bool two_sided = (shadow->flags & VORN_EMITTER_TWO_SIDED) == VORN_EMITTER_TWO_SIDED;
                    if (!(ce > 0.0) && !two_sided) continue;
                    le = le * static_cast<float>(std::fabs(ce) * kInvPi * inv_d2);
                    break;
                }
                case VORN_EMITTER_DISTANT:
                    le = le * w_distant;
                    break;
                case VORN_EMITTER_SECOND:
                    // This kind replaces or adjusts the sampled colour through a second sampler
                    // call, which needs the shadow ray's final origin and direction, so it cannot
                    // move above their setup.
                    if (!e.sampler->evaluate(ray, *shadow, le)) continue;
                    le = le * inv_d2;
                    break;
                default:
                    continue;
            }
            // The flags carried the emitter kind up to the switch; they are reset only now, before
            // the ray is traced for visibility.
            shadow->flags = 0;
            vornColor t(1.0f);
            if (!shadow->visible(t)) continue;
            const float w = static_cast<float>(cos_r) * kInvPi;
            sum[0] += t.r * le.r * w;
            sum[1] += t.g * le.g * w;
            sum[2] += t.b * le.b * w;
        }
    }
    // The caller's ray goes on to other evaluators, so its shader, flags and scratch level are put
    // back exactly as they were found.
    ray.hit_shader = saved_shader;
    ray.flags = saved_flags;
    ray.release_scratch_to(mark);
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
    return 0;
}

int IllumModule::compute_indirect(vornColor& out, vornRay& ray) {
    vorn_compute_indirect_irradiance(out, ray, 1);
    return 0;
}

}  // namespace vorn::bake
