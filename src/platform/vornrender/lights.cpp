// Emitters of a scene, the direct-light sampler and direct irradiance at receivers.

#include "vorn/lights.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core_shaders.h"
#include "scene_impl.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/ray_thread.h"

namespace vorn::core {

namespace {
bool visible_chain(const vornGroup_item* item) {
    for (; item; item = item->parent)
        if (!item->visible) return false;
    return true;
}
}  // namespace

void collect_emitters(vornScene* scene) {
    Emitters& em = scene->impl->emitters;
    em.clear();
    for (auto& rec : scene->impl->objects) {
        vornObject& o = rec->pub;
        if (o.flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED)) continue;
        if (o.item && !visible_chain(o.item)) continue;
        if (scene->impl->inactive_layers.count(o.render_layer)) continue;
        // An instance emits with its own material from its source's triangles at its own place.
        const vornObject& g = (o.flags & VORN_OBJECT_INSTANCE) && o.instance_source ? *o.instance_source : o;
        vornShader* s = o.material ? o.material->surface() : nullptr;
        if (!s) continue;
        if (vorn_shader_flags(s) & VORN_INSTALLER_LIGHT) {
            // A light shader on an object is a light; it sits where its object sits.
            if (!vorn_shader_transform(s) && !o.transform.is_identity())
                vorn_shader_set_transform(s, &o.transform);
            if (std::find(em.lights.begin(), em.lights.end(), s) == em.lights.end()) em.lights.push_back(s);
            em.objects.push_back(&o);
            continue;
        }
        const char* def = vorn_shader_definition(s);
        if (!def || std::strcmp(def, "vorn_mesh_light") != 0 || g.geometry != VORN_GEOMETRY_TRIANGLES)
            continue;
        const auto* light = static_cast<const MeshLight*>(s);
        const bool linked = light->color_linked();
        const vornColor le = linked ? vornColor(light->intensity) : light->radiance_value();
        if (light->selection_weight() <= 0.0f) continue;
        em.objects.push_back(&o);
        for (int64_t t = 0; t + 2 < g.index_count; t += 3) {
            vornVector p[3];
            for (int k = 0; k < 3; ++k) {
                const vornVectorf& v = g.vertices[g.indices[t + k]];
                o.transform.transform_pos(vornVector(v.x, v.y, v.z), p[k]);
            }
            EmitterTriangle tri;
            tri.p0 = p[0];
            tri.e1 = p[1] - p[0];
            tri.e2 = p[2] - p[0];
            tri.normal = tri.e1.cross(tri.e2);
            tri.area = 0.5 * tri.normal.normalize();
            if (tri.area <= 0.0) continue;
            tri.radiance = le;
            tri.object = &o;
            tri.primitive = static_cast<int32_t>(t / 3);
            tri.linked = linked;
            em.total += tri.area * le.max_component() * (light->two_sided ? 2.0 : 1.0);
            tri.cumulative = em.total;
            em.triangles.push_back(tri);
        }
    }
}

namespace {

// The environment's rows looked at on the workers: some seventy thousand evaluations of a sky
// would otherwise hold up every session's set-up by several milliseconds.
class EnvironmentRows : public vornRay_thread {
public:
    EnvironmentRows(vornShader* shader, std::vector<float>& weights) : shader_(shader), weights_(weights) {}
    void run(vornRay& ray, int) override {
        for (int r; (r = next_.fetch_add(1)) < EnvironmentLight::kRows;)
            EnvironmentLight::measure_row(shader_, ray, r,
                                          &weights_[static_cast<size_t>(r) * EnvironmentLight::kColumns]);
    }
    int rows_done() const { return std::min(next_.load(), EnvironmentLight::kRows); }

private:
    vornShader* shader_;
    std::vector<float>& weights_;
    std::atomic<int> next_{0};
};

}  // namespace

void build_environment_light(vornScene* scene) {
    EnvironmentLight& light = scene->impl->environment_light;
    light.clear();
    vornCamera* camera = vorn_camera_get(scene);
    if (!camera || !camera->environment) return;
    std::vector<float> weights(static_cast<size_t>(EnvironmentLight::kRows) * EnvironmentLight::kColumns,
                               0.0f);
    {
        EnvironmentRows rows(camera->environment, weights);
        if (rows.start_threads(*scene, 0)) rows.wait_for_threads();
        if (rows.rows_done() == EnvironmentLight::kRows) {
            light.build(camera->environment, std::move(weights));
            return;
        }
    }
    // No worker could start: the rows here, one after the other.
    vornRay* ray = vorn_get_primary_ray(scene, 1, VORN_RAY_DIFFUSE);
    if (!ray) return;
    light.build(camera->environment, *ray);
    vorn_release_primary_ray(scene, ray);
}

namespace {

// The radiance of an emitter whose colour is linked, at the point sampled: its shader sees a hit
// there, made from the receiver's ray (its thread and scene), along the direction from `at`.
vornColor linked_radiance(const MeshLight& light, const EmitterTriangle& tri, const vornRay& from,
                          const vornVector& at, const vornVector& point, double a, double b) {
    vornRay hit = from;
    hit.reset();
    hit.origin = at;
    hit.direction = point - at;
    hit.hit_distance = hit.direction.normalize();
    hit.hit = true;
    hit.hit_point = point;
    hit.backside = tri.normal.dot(hit.direction) > 0.0;
    hit.geometric_normal = hit.normal = hit.backside ? -tri.normal : tri.normal;
    hit.u = static_cast<float>(a), hit.v = static_cast<float>(b);
    hit.primitive = tri.primitive;
    hit.hit_object = tri.object;
    hit.hit_material = tri.object->material;
    hit.hit_shader = tri.object->material ? tri.object->material->surface() : nullptr;
    hit.type = VORN_RAY_VISIBILITY;
    hit.parent = nullptr;
    hit.dPdx = hit.dPdy = vornVectorf();
    hit.flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
    return light.radiance_at(hit);
}

}  // namespace

// One area sample of the emitting meshes as seen from `at` by the receiver `from`: the emitter
// point, its radiance towards `at`, and the density in solid angle. False when nothing emits
// towards `at`.
bool sample_mesh_lights(const Emitters& em, const vornRay& from, const vornVector& at, vornRandom& rng,
                        vornVector& point, vornColor& radiance, double& pdf_solid) {
    if (em.triangles.empty() || em.total <= 0.0) return false;
    const double pick = rng.uniform_double() * em.total;
    auto it = std::lower_bound(em.triangles.begin(), em.triangles.end(), pick,
                               [](const EmitterTriangle& t, double v) { return t.cumulative < v; });
    if (it == em.triangles.end()) it = em.triangles.end() - 1;
    const EmitterTriangle& tri = *it;
    double a = rng.uniform_double(), b = rng.uniform_double();
    if (a + b > 1.0) {
        a = 1.0 - a;
        b = 1.0 - b;
    }
    point = tri.p0 + tri.e1 * a + tri.e2 * b;
    vornVector d = at - point;
    const double dist2 = d.dot(d);
    if (dist2 <= 0.0) return false;
    d = d / std::sqrt(dist2);
    double cos_l = tri.normal.dot(d);
    const auto* light = static_cast<const MeshLight*>(tri.object->material->surface());
    if (light->two_sided) cos_l = std::fabs(cos_l);
    if (cos_l <= 1e-8) return false;
    const double sides = light->two_sided ? 2.0 : 1.0;
    const double pdf_area = tri.radiance.max_component() * sides / em.total;
    pdf_solid = pdf_area * dist2 / cos_l;
    radiance = tri.linked ? linked_radiance(*light, tri, from, at, point, a, b) : tri.radiance;
    return true;
}

// Density in solid angle with which sample_mesh_lights picks the emitter point `point` of an
// emitting hit seen from `from`.
double mesh_light_pdf(const Emitters& em, const vornRay& hit_ray, const vornVector& from) {
    if (em.total <= 0.0 || !hit_ray.hit_shader) return 0.0;
    const auto* light = static_cast<const MeshLight*>(hit_ray.hit_shader);
    const double sides = light->two_sided ? 2.0 : 1.0;
    const double pdf_area = light->selection_weight() * sides / em.total;
    const vornVector d = hit_ray.hit_point - from;
    const double dist2 = d.dot(d);
    const double cos_l = std::fabs(hit_ray.geometric_normal.dot(hit_ray.direction));
    return cos_l > 1e-8 ? pdf_area * dist2 / cos_l : 0.0;
}

float selection_probability(const vornBSDF& bsdf, int index) {
    float total = 0.0f, mine = 0.0f;
    for (int i = 0; i < bsdf.count(); ++i) {
        const vornBSDF_sampler* s = bsdf.sampler(i);
        if (s->flags & VORN_BSDF_VALUE) continue;
        const float w = std::max(0.1f, s->weight);
        total += w;
        if (i == index) mine = w;
    }
    return total > 0.0f ? mine / total : 0.0f;
}

}  // namespace vorn::core

using namespace vorn::core;

vornDirect_sampler::~vornDirect_sampler() = default;
int vornDirect_sampler::init(vornScene&) {
    return 1;
}
void vornDirect_sampler::exit(vornScene&) {}
void vornDirect_sampler::reset(vornScene&) {}
void vornDirect_sampler::new_frame(vornRay&, int) {}
int vornDirect_sampler::medium(vornColor& out, const vornColor&, vornRay&, const vornMedium*, double) {
    out = vornColor();
    return 0;
}

namespace {

// Power heuristic of a light sample of density pl against a component's density pb.
double power_heuristic(double pl, double pb) {
    const double a = pl * pl, b = pb * pb;
    return a + b > 0.0 ? a / (a + b) : 0.0;
}

// Whether emission met by `found` is one the direct sampler reaches: an emitting mesh it samples
// or the environment it samples. The density of that light sample from `from` goes to pdf.
bool light_density(const vornRay& found, const vornVector& from, bool environment, double& pdf) {
    pdf = 0.0;
    vornScene* scene = found.scene;
    if (!scene || !scene->impl) return false;
    const vornScene_impl& impl = *scene->impl;
    if (!found.hit) {
        if (!environment || !impl.environment_light.ready()) return false;
        pdf = impl.environment_light.pdf(found.direction);
        return true;
    }
    const Emitters& em = impl.emitters;
    if (em.triangles.empty() || !found.hit_object || !found.hit_shader) return false;
    if (std::find(em.objects.begin(), em.objects.end(), found.hit_object) == em.objects.end()) return false;
    const char* def = vorn_shader_definition(found.hit_shader);
    if (!def || std::strcmp(def, "vorn_mesh_light") != 0) return false;
    pdf = mesh_light_pdf(em, found, from);
    return true;
}

}  // namespace

float vornDirect_sampler::emission_weight(const vornRay& found) const {
    // The ray that left the last scattering vertex: pass-through rays continue their parents.
    const vornRay* leaving = &found;
    while ((leaving->type & VORN_RAY_PASS_THROUGH) && leaving->parent) leaving = leaving->parent;
    const uint32_t marks = leaving->flags & (VORN_RAYFLAG_LIGHT_SAMPLED | VORN_RAYFLAG_LIGHT_TAKEN);
    if (!marks) return 1.0f;
    double pl = 0.0;
    if (!light_density(found, leaving->origin, environment, pl)) return 1.0f;
    if (marks & VORN_RAYFLAG_LIGHT_TAKEN) return 0.0f;
    const double pb = leaving->bsdf_pdf;
    if (!(pb > 0.0) || !(pl > 0.0)) return 1.0f;
    return static_cast<float>(1.0 - power_heuristic(pl, pb));
}

int vornDirect_sampler::surface(vornColor& out, vornRay& ray, vornBSDF& bsdf, const vornColor& throughput,
                                bool weigh) {
    out = vornColor();
    if (!ray.hit || !ray.scene || !ray.scene->impl) return 0;
    bool wants = false;
    for (int i = 0; i < bsdf.count(); ++i) wants |= (bsdf.sampler(i)->flags & VORN_BSDF_DIRECT) != 0;
    if (!wants) return 0;
    const vornScene_impl& impl = *ray.scene->impl;
    const Emitters& em = impl.emitters;
    vornColor sum;
    // f x cos of the components for light arriving along d.direction, each weighted against its
    // own sampling of that direction when the light sample has density pl (0: delta light).
    auto evaluate_all = [&](const vornDirection_record& d, double pl) {
        vornColor value;
        for (int i = 0; i < bsdf.count(); ++i) {
            vornBSDF_sampler* s = bsdf.sampler(i);
            if (!(s->flags & VORN_BSDF_DIRECT)) continue;
            vornColor v;
            vornDirection_record rec = d;
            if (s->evaluate(v, rec) <= 0) continue;
            const double w = (weigh && pl > 0.0) ? power_heuristic(pl, rec.bsdf_pdf) : 1.0;
            value += v * static_cast<float>(w);
        }
        return value;
    };
    // The point light leaves from: just off the surface, on the side it arrives at.
    auto leave_point = [&ray](const vornVector& towards_light) {
        const double side = towards_light.dot(ray.geometric_normal) >= 0.0 ? 1.0 : -1.0;
        return ray.hit_point + ray.geometric_normal * (side * ray.surface_offset);
    };
    // Lights (suns, point lights): each adds the irradiance it sends along its shadow ray.
    for (vornShader* light : em.lights) {
        vornColor e;
        if (!light->light_sample(ray, e) || e.is_black()) continue;
        vornDirection_record d;
        d.direction = -ray.light_direction;
        d.distance = ray.light_distance;
        sum += e * evaluate_all(d, 0.0);
    }
    // Emitting meshes: one area sample.
    if (!em.triangles.empty() && ray.random) {
        const vornVector at = ray.hit_point + ray.geometric_normal * ray.surface_offset;
        vornVector point;
        vornColor le;
        double pdf_light = 0.0;
        if (sample_mesh_lights(em, ray, at, *ray.random, point, le, pdf_light) && pdf_light > 0.0) {
            vornDirection_record d;
            d.direction = at - point;
            d.distance = d.direction.normalize();
            const vornColor value = evaluate_all(d, pdf_light);
            if (!value.is_black()) {
                vornColor c = le;
                if (ray.trace_shadow(point, at, c)) sum += c * value * static_cast<float>(1.0 / pdf_light);
            }
        }
    }
    // The environment. Weighted, one direction drawn by brightness alone (the components'
    // sampling covers the rest). In full, half the draws follow the cosine about the shading
    // normal, so that a sky of even brightness is sampled as well as a bright spot; at a camera
    // ray's own hit, camera_environment_strata^2 draws of each kind on jittered strata, so that a
    // window's share of the sky is found in every pixel rather than by a lucky few.
    const EnvironmentLight& env = impl.environment_light;
    if (environment && env.ready() && ray.random) {
        vornRandom& rng = *ray.random;
        const bool cosine_half = !weigh;
        const bool camera_strata =
            cosine_half && (ray.type & VORN_RAY_CAMERA) && camera_environment_strata > 1;
        const bool measuring_strata =
            !camera_strata && (ray.flags & VORN_RAYFLAG_MEASURING) && measuring_environment_strata > 1;
        const int m = camera_strata      ? camera_environment_strata
                      : measuring_strata ? measuring_environment_strata
                                         : 0;
        // Each cell gets one draw of each kind in use.
        const int per_cell = cosine_half ? 2 : 1;
        const int draws = m > 0 ? per_cell * m * m : 1;
        const vornVector n = ray.normal;
        vornVector t1, t2;
        vorn_frame(n, t1, t2);
        vornColor env_sum;
        // One visibility ray for all the draws, aimed anew for each.
        vornRay probe;
        probe.scene = ray.scene;
        probe.context = ray.context;
        probe.random = ray.random;
        probe.thread_id = ray.thread_id;
        probe.thread_data = ray.thread_data;
        probe.parent = &ray;
        // On strata, the draws' numbers come first and the draws by brightness are found before
        // any shadow ray: each waits on the light's tables in memory, and those waits then overlap
        // instead of following a ray each. The numbers are drawn in the same order either way.
        constexpr int kDrawnAhead = 32;
        struct Ahead {
            double u0, u1, pdf;
            vornVector towards;
        };
        Ahead ahead[kDrawnAhead];
        const bool drawn_ahead = m > 0 && draws <= kDrawnAhead;
        // On strata, the even draws of a cell follow the cosine when both kinds are in use.
        auto stratum_by_cosine = [per_cell](int k) { return per_cell == 2 && k % 2 == 0; };
        // Draw k's two numbers, on its stratum's cell when there are strata.
        auto numbers = [&](int k, double& u0, double& u1) {
            u0 = rng.uniform_double();
            u1 = rng.uniform_double();
            if (m > 0) {
                const int cell = k / per_cell;
                u0 = (cell % m + u0) / m;
                u1 = (cell / m + u1) / m;
            }
        };
        if (drawn_ahead)
            for (int k = 0; k < draws; ++k) {
                Ahead& a = ahead[k];
                numbers(k, a.u0, a.u1);
                a.pdf = 0.0;
                if (!stratum_by_cosine(k)) a.towards = env.sample(a.u0, a.u1, a.pdf);
            }
        for (int k = 0; k < draws; ++k) {
            const bool by_cosine = m > 0 ? stratum_by_cosine(k) : cosine_half && rng.uniform_double() < 0.5;
            double u0, u1;
            if (drawn_ahead) {
                u0 = ahead[k].u0;
                u1 = ahead[k].u1;
            } else {
                numbers(k, u0, u1);
            }
            vornVector towards;
            double pdf = 0.0;
            if (drawn_ahead && !by_cosine) {
                towards = ahead[k].towards;
                pdf = ahead[k].pdf;
            } else if (by_cosine) {
                const double r = std::sqrt(u0);
                double sine, cosine;
                vorn_sincos_turns(u1, sine, cosine);
                towards = t1 * (r * cosine) + t2 * (r * sine) + n * std::sqrt(std::max(0.0, 1.0 - u0));
                towards.normalize();
            } else {
                towards = env.sample(u0, u1, pdf);
            }
            // Unweighted, the components need no density, and neither is needed for a draw that
            // does not reach the sky (most of a room's): the density is found after the shadow
            // ray, and so are the components for a cosine draw, which lies on their side of the
            // surface (a draw by brightness may not, and is tested before its ray).
            auto density = [&] {
                const double p = env.pdf(towards);
                return cosine_half ? 0.5 * p + 0.5 * std::max(0.0, towards.dot(n)) / M_PI : p;
            };
            if (weigh) {
                pdf = density();
                if (!(pdf > 0.0)) continue;
            }
            vornDirection_record d;
            d.direction = -towards;
            const bool components_first = weigh || !by_cosine;
            vornColor value;
            if (components_first) {
                value = evaluate_all(d, pdf);
                if (value.is_black()) continue;
            }
            probe.reset();
            probe.type = VORN_RAY_VISIBILITY;
            probe.depth = 0;
            probe.origin = leave_point(towards);
            probe.direction = towards;
            probe.min_distance = 1e-5;
            probe.max_distance = 1e20;
            vornColor t(1.0f);
            if (!probe.visible(t)) continue;
            if (!components_first) {
                value = evaluate_all(d, pdf);
                if (value.is_black()) continue;
            }
            if (!weigh) {
                pdf = density();
                if (!(pdf > 0.0)) continue;
            }
            probe.type = VORN_RAY_DIFFUSE;
            probe.depth = ray.depth + 1;
            vornColor L;
            env.shader()->evaluate(L, probe);
            env_sum += L * t * value * static_cast<float>(1.0 / pdf);
        }
        sum += env_sum * (1.0f / static_cast<float>(draws));
    }
    out = sum * throughput;
    return out.is_black() ? 0 : 1;
}

namespace {
class HybridSampler final : public vornDirect_sampler {};
}  // namespace

vornDirect_sampler* vorn_get_direct_hybrid_sampler() {
    return new HybridSampler;
}

int vorn_compute_direct_irradiance(vornRay* receiver, vornColor* out) {
    vornColor e;
    int any = 0;
    if (receiver && receiver->scene && receiver->scene->impl) {
        vornRay& r = *receiver;
        const Emitters& em = r.scene->impl->emitters;
        for (vornShader* light : em.lights) {
            vornColor c;
            if (!light->light_sample(r, c) || c.is_black()) continue;
            const double cosine = r.normal.dot(r.light_direction);
            if (cosine <= 0.0) continue;
            e += c * static_cast<float>(cosine);
            any = 1;
        }
        if (!em.triangles.empty() && r.random) {
            constexpr int kSamples = 64;
            const vornVector at = r.hit_point + r.normal * r.surface_offset;
            vornColor mesh;
            for (int k = 0; k < kSamples; ++k) {
                vornVector point;
                vornColor le;
                double pdf = 0.0;
                if (!sample_mesh_lights(em, r, at, *r.random, point, le, pdf)) continue;
                vornVector d = point - at;
                d.normalize();
                const double cosine = r.normal.dot(d);
                if (cosine <= 0.0 || !r.trace_shadow(point, at, le)) continue;
                mesh += le * static_cast<float>(cosine / pdf);
            }
            if (!mesh.is_black()) any = 1;
            e += mesh * (1.0f / kSamples);
        }
    }
    if (out) *out = e;
    return any;
}

int vorn_get_emissive_object_count(vornScene* scene) {
    return scene && scene->impl ? static_cast<int>(scene->impl->emitters.objects.size()) : 0;
}

vornObject* const* vorn_get_emissive_objects(vornScene* scene) {
    if (!scene || !scene->impl || scene->impl->emitters.objects.empty()) return nullptr;
    return scene->impl->emitters.objects.data();
}

vornMedium* vorn_find_object_medium(vornObject*) {
    return nullptr;
}
