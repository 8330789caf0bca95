// Light transport on the CPU: the core's path-tracing module "pt" and the base operations of
// every illumination module that do real work (direct light, indirect irradiance by gathering).

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core_shaders.h"
#include "scene_impl.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/lights.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::core {

// Restores a thread's scratch level when it goes out of scope.
struct ScratchScope {
    // A ray without a thread context is accepted: the level is then 0 and the destructor does
    // nothing.
    explicit ScratchScope(vornRay& r) : ctx(r.context), level(ctx ? ctx->arena_used : 0) {}
    ~ScratchScope() {
        if (ctx) ctx->arena_used = level;
    }
    vornThread_context* ctx;
    size_t level;
};

// Paths are divided by this value, so it has to match the way the loops below pick a component,
// including their 0.1 floor; a mismatch would bias the image.
float selection_probability(const vornBSDF& bsdf, int index);

namespace {

bool finite(const vornColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

vornShader* environment_of(vornScene* scene) {
    vornCamera* c = vorn_camera_get(scene);
    return c ? c->environment : nullptr;
}

// Unidirectional path tracer with next-event estimation (lights, emitting meshes and the
// environment, weighted against the components' sampling by the power heuristic) and Russian
// roulette.
class PathTracer final : public vornIllum_api {
public:
    // Follows one path in a loop: L gathers light and T is the throughput from the root to the
    // current vertex. Returns 0 only without a scene; a path cut short still returns 1 with the
    // light found so far.
    int compute_radiance(vornColor& out, vornRay& root) const override {
        out = vornColor();
        vornScene* scene = root.scene;
        if (!scene || !scene->impl) return 0;
        // Child rays live in the thread's scratch memory and are used until the loop ends, so the
        // scope covers the whole path.
        ScratchScope scope(root);
        vornShader* environment = environment_of(scene);
        // The larger of the two depths limits the surface hits, at least one: trace depth 4 and
        // indirect depth 2 allow four.
        const int max_depth = std::max(
            1, std::max(static_cast<int>(scene->options.trace_depth), scene->options.indirect_depth));
        vornDirect_sampler direct;

        vornColor L, T{1.0f, 1.0f, 1.0f};
        vornRay* ray = &root;
        for (int bounce = 0;; ++bounce) {
            // Relaxed order is enough because no other data is read on the strength of this flag.
            if (scene->stop_request.load(std::memory_order_relaxed)) break;
            if (!ray->intersect()) {
                if (environment) {
                    vornColor e;
                    environment->evaluate(e, *ray);
                    L += T * e * direct.emission_weight(*ray);
                }
                break;
            }
            // A hit without a shader ends the path and adds nothing.
            if (!ray->hit_shader) break;
            vornBSDF bsdf(*ray);
            vorn_shader_bsdf(bsdf, *ray);

            // Emission, weighted against the light sample of the previous vertex.
            bool emits = false;
            vornColor emission;
            for (int i = 0; i < bsdf.count(); ++i) {
                const vornBSDF_sampler* s = bsdf.sampler(i);
                if (!(s->flags & VORN_BSDF_VALUE)) continue;
                // Only the first hit is affected. The gather rays of compute_indirect set this
                // flag to leave out emitters they meet directly, while emission after a bounce
                // still counts.
                if (bounce == 0 && (root.flags & VORN_RAYFLAG_NO_EMISSION)) continue;
                emission += s->color;
                emits = true;
            }
            if (emits) L += T * emission * direct.emission_weight(*ray);

            // The last vertex takes its light samples in full: no path goes on to meet the rest.
            const bool last = bounce + 1 >= max_depth;
            vornColor d;
            direct.surface(d, *ray, bsdf, T, !last);
            L += d;
            if (last) break;

            // Choose a component in proportion to its selection weight.
            int chosen = -1;
            float total = 0.0f;
            // The floor of 0.1 keeps faint components reachable. Weights 0.05 and 0.9 count as 0.1
            // and 0.9; a pick of 0.95 drops to 0.85, then to -0.05, and takes the second. Pure
            // value components have already been added and are never picked.
            for (int i = 0; i < bsdf.count(); ++i)
                if (!(bsdf.sampler(i)->flags & VORN_BSDF_VALUE))
                    total += std::max(0.1f, bsdf.sampler(i)->weight);
            if (total <= 0.0f) break;
            float pick = ray->uniform() * total;
            for (int i = 0; i < bsdf.count() && chosen < 0; ++i) {
                if (bsdf.sampler(i)->flags & VORN_BSDF_VALUE) continue;
                pick -= std::max(0.1f, bsdf.sampler(i)->weight);
                if (pick < 0.0f) chosen = i;
            }
            // Rounding can leave the pick at or just above zero after the last subtraction; the
            // last component that can be sampled is then taken.
            if (chosen < 0) {
                for (int i = bsdf.count() - 1; i >= 0 && chosen < 0; --i)
                    if (!(bsdf.sampler(i)->flags & VORN_BSDF_VALUE)) chosen = i;
            }
            vornBSDF_sampler* s = bsdf.sampler(chosen);
            const float p_select = selection_probability(bsdf, chosen);
            vornRay* child = ray->new_ray(0);
            if (!child) break;
            vornColor w;
            // Sampling fills in the child, including its type, so the lines that read child->type
            // must come after it.
            if (!s->sample(w, *ray, *child) || p_select <= 0.0f) break;
            T *= w * (1.0f / p_select);
            // Ends the path before a NaN or infinite throughput can spoil the light already
            // gathered, or when nothing further could contribute.
            if (!finite(T) || T.max_component() <= 0.0f) break;
            child->weight = root.weight * T;
            if (child->type & VORN_RAY_DIFFUSE) child->diffuse_depth = ray->diffuse_depth + 1;
            child->path_flags = ray->path_flags | static_cast<uint32_t>(child->type);
            child->depth = ray->depth + 1;
            child->max_distance = 1e20;
            // Written as a negated comparison so that NaN is replaced as well as zero and
            // negatives; a positive distance set by the sampler is kept.
            if (!(child->min_distance > 0.0)) child->min_distance = 1e-5;
            child->hit = false;
            // The light sample taken here covered this component: what the child meets is weighed.
            if (s->flags & VORN_BSDF_DIRECT) child->flags |= VORN_RAYFLAG_LIGHT_SAMPLED;
            // Roulette starts at the fourth hit. With a largest throughput component of 0.5 half
            // the paths survive and T doubles, so the mean is unchanged; the 0.95 cap lets even
            // bright paths end. The child's weight is set again because T has changed.
            if (bounce >= 3) {
                const float q = std::min(0.95f, T.max_component());
                if (ray->uniform() >= q) break;
                T *= 1.0f / q;
                child->weight = root.weight * T;
            }
            ray = child;
        }
        // One bad value turns this sample black instead of spreading through whatever averages it.
        if (!finite(L)) L = vornColor();
        out = L;
        return 1;
    }

    int init(vornScene& scene) override {
        scene.options.module_ready = 1;
        return 1;
    }
    const char* name() const override { return name_; }
    const char* name_ = "pt";
};

}  // namespace

std::unique_ptr<vornIllum_api> make_core_module() {
    return std::make_unique<PathTracer>();
}

// A path tracer registered under the name; the scene ends it and releases its storage.
vornIllum_api* make_named_module(vornScene* scene, const char* name) {
    void* memory = ::operator new(sizeof(PathTracer), std::nothrow);
    if (!memory) return nullptr;
    auto* module = new (memory) PathTracer;
    // Only the pointer is kept, so the name must outlive the module.
    module->name_ = name;
    scene->impl->module_storage.push_back(memory);
    vorn_add_illum_api(scene, module);
    return module;
}

}  // namespace vorn::core

// Direct irradiance-weighted light at the ray's hit.
int vornIllum_api::compute_direct(float* out, vornRay& ray, const vornShader*) {
    vornColor e;
    const int r = vorn_compute_direct_irradiance(&ray, &e);
    if (out) out[0] = e.r, out[1] = e.g, out[2] = e.b;
    return r;
}

// Indirect irradiance at the ray's hit: cosine-distributed gather rays whose radiance this
// module computes; E = pi x the mean radiance.
int vornIllum_api::compute_indirect(vornColor& out, vornRay& ray) {
    // Cleared first, so the early returns leave black.
    out = vornColor();
    if (!ray.scene || !ray.hit) return 0;
    vorn::core::ScratchScope scope(ray);
    const vornOptions& o = ray.scene->options;
    const int n =
        std::clamp(static_cast<int>(std::lround(64.0f * std::max(1.0f, o.ambient_complexity))), 16, 1024);
    vornVector t1, t2;
    const vornVector nrm = ray.normal;
    vorn_frame(nrm, t1, t2);
    // The origin is lifted along the geometric normal to clear the surface, while the directions
    // are spread around the shading normal.
    const vornVector origin = ray.hit_point + ray.geometric_normal * ray.surface_offset;
    vornColor sum;
    // About four times as many sectors as rings: 64 rays make 4 rings of 16. Rounding can drop a
    // few, as 70 gives 4 rings of 17, so the mean below divides by rings * per_ring and not by n.
    const int rings = std::max(1, static_cast<int>(std::sqrt(n / 4.0)));
    const int per_ring = std::max(1, n / rings);
    const size_t level = ray.context ? ray.context->arena_used : 0;
    for (int j = 0; j < rings; ++j) {
        for (int k = 0; k < per_ring; ++k) {
            // Each gather ray reuses the scratch memory of the one before, so the need does not
            // grow with the ray count.
            if (ray.context) ray.context->arena_used = level;
            vornRay* g = ray.new_ray(VORN_RAY_DIFFUSE);
            if (!g) return 0;
            // Stratified cosine-weighted directions.
            const double u = (j + ray.uniform()) / rings;
            const double phi = 2.0 * M_PI * (k + ray.uniform()) / per_ring;
            // A point spread evenly over the unit disc and raised to the hemisphere gives cosine
            // weighting: u = 0.36 means radius 0.6 and height 0.8 along the normal.
            const double r = std::sqrt(u);
            g->origin = origin;
            g->direction =
                t1 * (r * std::cos(phi)) + t2 * (r * std::sin(phi)) + nrm * std::sqrt(std::max(0.0, 1.0 - u));
            g->direction.normalize();
            g->min_distance = 1e-5;
            g->max_distance = 1e20;
            // Not VORN_RAYFLAG_GATHER_DONE: modules read that bit as "the environment is not
            // counted on a miss", and the sky is what these rays are for.
            g->flags = 0x1000 | VORN_RAYFLAG_NO_EMISSION;
            g->diffuse_depth = ray.diffuse_depth + 1;
            // The density of that direction, cosine over pi; height 0.8 gives about 0.255.
            g->bsdf_pdf = static_cast<float>(std::sqrt(std::max(0.0, 1.0 - u)) / M_PI);
            vornColor c;
            if (compute_radiance(c, *g)) sum += c;
        }
    }
    // The cosine cancels against the density, leaving pi times the mean. Rays whose radiance
    // failed still count, as black.
    out = sum * static_cast<float>(M_PI / (rings * per_ring));
    if (!std::isfinite(out.r + out.g + out.b)) out = vornColor();
    return 1;
}

// Shades the hit with the given shader in place of its own: emission, direct light, then one
// continuation handed to the scene's illumination module.
int vorn_sample_shader(vornColor& out, vornRay& ray, vornShader* shader) {
    out = vornColor();
    vornScene* scene = ray.scene;
    if (!shader || !scene || !ray.hit) return 0;
    vorn::core::ScratchScope scope(ray);
    vornBSDF bsdf(ray);
    vorn_shader_bsdf(bsdf, ray, shader);
    vornColor L;
    for (int i = 0; i < bsdf.count(); ++i)
        if (bsdf.sampler(i)->flags & VORN_BSDF_VALUE) L += bsdf.sampler(i)->color;
    vornDirect_sampler direct;
    vornColor d;
    direct.surface(d, ray, bsdf, vornColor(1.0f), true);
    L += d;
    // One continuation through a component chosen by its selection weight.
    float total = 0.0f;
    for (int i = 0; i < bsdf.count(); ++i)
        if (!(bsdf.sampler(i)->flags & VORN_BSDF_VALUE)) total += std::max(0.1f, bsdf.sampler(i)->weight);
    if (total > 0.0f && scene->illum) {
        float pick = ray.uniform() * total;
        int chosen = -1;
        for (int i = 0; i < bsdf.count(); ++i) {
            if (bsdf.sampler(i)->flags & VORN_BSDF_VALUE) continue;
            // Set before the subtraction, so if rounding keeps the pick from going negative the
            // last usable component stays chosen.
            chosen = i;
            pick -= std::max(0.1f, bsdf.sampler(i)->weight);
            if (pick < 0.0f) break;
        }
        vornBSDF_sampler* s = bsdf.sampler(chosen);
        const float p = vorn::core::selection_probability(bsdf, chosen);
        vornRay* child = ray.new_ray(0);
        vornColor w;
        if (child && p > 0.0f && s->sample(w, ray, *child)) {
            child->weight = ray.weight * w * (1.0f / p);
            child->depth = ray.depth + 1;
            if (child->type & VORN_RAY_DIFFUSE) child->diffuse_depth = ray.diffuse_depth + 1;
            child->path_flags = ray.path_flags | static_cast<uint32_t>(child->type);
            child->max_distance = 1e20;
            if (!(child->min_distance > 0.0)) child->min_distance = 1e-5;
            child->hit = false;
            if (s->flags & VORN_BSDF_DIRECT) child->flags |= VORN_RAYFLAG_LIGHT_SAMPLED;
            vornColor c;
            // PathTracer starts with a throughput of 1 whatever the child's weight, so the factor
            // is applied here: w = 0.4 with p = 0.5 scales the radiance by 0.8. If the module
            // fails, the light gathered above is kept.
            if (scene->illum->compute_radiance(c, *child)) L += w * c * (1.0f / p);
        }
    }
    if (!std::isfinite(L.r + L.g + L.b)) L = vornColor();
    out = L;
    return 1;
}

// Sums how the shader's directly lit components respond to light along light_ray; the light's own
// colour is not applied. Returns 0 when no component responds.
int vorn_sample_illum(vornColor& out, vornRay& ray, vornRay& light_ray, vornShader* shader) {
    out = vornColor();
    if (!shader || !ray.hit) return 0;
    vorn::core::ScratchScope scope(ray);
    vornBSDF bsdf(ray);
    vorn_shader_bsdf(bsdf, ray, shader);
    int any = 0;
    for (int i = 0; i < bsdf.count(); ++i) {
        vornBSDF_sampler* s = bsdf.sampler(i);
        if (!(s->flags & VORN_BSDF_DIRECT)) continue;
        vornDirection_record d;
        d.direction = light_ray.direction;
        // The caller must have set the light ray's max_distance to the distance of the light.
        d.distance = light_ray.max_distance;
        vornColor v;
        if (s->evaluate(v, d)) {
            out += v;
            any = 1;
        }
    }
    return any;
}
