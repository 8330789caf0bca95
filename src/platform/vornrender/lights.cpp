// Emitters of a scene, the direct-light sampler and direct irradiance at receivers.

#include "vorn/lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core_shaders.h"
#include "scene_impl.h"
#include "vorn/bsdf.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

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
        if (!def || std::strcmp(def, "vorn_mesh_light") != 0 || o.geometry != VORN_GEOMETRY_TRIANGLES)
            continue;
        const auto* light = static_cast<const MeshLight*>(s);
        const vornColor le = light->radiance_value();
        if (le.max_component() <= 0.0f) continue;
        em.objects.push_back(&o);
        for (int64_t t = 0; t + 2 < o.index_count; t += 3) {
            vornVector p[3];
            for (int k = 0; k < 3; ++k) {
                const vornVectorf& v = o.vertices[o.indices[t + k]];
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
            em.total += tri.area * le.max_component() * (light->two_sided ? 2.0 : 1.0);
            tri.cumulative = em.total;
            em.triangles.push_back(tri);
        }
    }
}

// One area sample of the emitting meshes as seen from `at`: the emitter point, its radiance
// towards `at`, and the density in solid angle. False when nothing emits towards `at`.
bool sample_mesh_lights(const Emitters& em, const vornVector& at, vornRandom& rng, vornVector& point,
                        vornColor& radiance, double& pdf_solid) {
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
    radiance = tri.radiance;
    return true;
}

// Density in solid angle with which sample_mesh_lights picks the emitter point `point` of an
// emitting hit seen from `from`.
double mesh_light_pdf(const Emitters& em, const vornRay& hit_ray, const vornVector& from) {
    if (em.total <= 0.0 || !hit_ray.hit_shader) return 0.0;
    const auto* light = static_cast<const MeshLight*>(hit_ray.hit_shader);
    const double sides = light->two_sided ? 2.0 : 1.0;
    const double pdf_area = light->radiance_value().max_component() * sides / em.total;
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

int vornDirect_sampler::surface(vornColor& out, vornRay& ray, vornBSDF& bsdf, const vornColor& throughput,
                                bool) {
    out = vornColor();
    if (!ray.hit || !ray.scene || !ray.scene->impl) return 0;
    bool wants = false;
    for (int i = 0; i < bsdf.count(); ++i) wants |= (bsdf.sampler(i)->flags & VORN_BSDF_DIRECT) != 0;
    if (!wants) return 0;
    const Emitters& em = ray.scene->impl->emitters;
    vornColor sum;
    auto evaluate_all = [&](vornDirection_record& d, vornColor& value, float& pdf) {
        value = vornColor();
        pdf = 0.0f;
        for (int i = 0; i < bsdf.count(); ++i) {
            vornBSDF_sampler* s = bsdf.sampler(i);
            if (!(s->flags & VORN_BSDF_DIRECT)) continue;
            vornColor v;
            vornDirection_record rec = d;
            if (s->evaluate(v, rec) > 0) value += v;
            pdf += selection_probability(bsdf, i) * rec.bsdf_pdf;
        }
    };
    // Lights (suns, point lights): each adds the irradiance it sends along its shadow ray.
    for (vornShader* light : em.lights) {
        vornColor e;
        if (!light->light_sample(ray, e) || e.is_black()) continue;
        vornDirection_record d;
        d.direction = -ray.light_direction;
        d.distance = ray.light_distance;
        vornColor value;
        float pdf = 0.0f;
        evaluate_all(d, value, pdf);
        sum += e * value;
    }
    // Emitting meshes: one area sample, weighted against the components' own sampling.
    if (!em.triangles.empty() && ray.random) {
        const vornVector at = ray.hit_point + ray.geometric_normal * ray.surface_offset;
        vornVector point;
        vornColor le;
        double pdf_light = 0.0;
        if (sample_mesh_lights(em, at, *ray.random, point, le, pdf_light) && pdf_light > 0.0) {
            vornDirection_record d;
            d.direction = at - point;
            d.distance = d.direction.normalize();
            vornColor value;
            float pdf_bsdf = 0.0f;
            evaluate_all(d, value, pdf_bsdf);
            if (!value.is_black()) {
                vornColor c = le;
                if (ray.trace_shadow(point, at, c)) {
                    const double pl2 = pdf_light * pdf_light, pb2 = double(pdf_bsdf) * pdf_bsdf;
                    const double w = pl2 / (pl2 + pb2);
                    sum += c * value * static_cast<float>(w / pdf_light);
                }
            }
        }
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
                if (!sample_mesh_lights(em, at, *r.random, point, le, pdf)) continue;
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
