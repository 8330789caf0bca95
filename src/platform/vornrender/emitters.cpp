// Emitter records with their samplers (vorn/emitters.h).

#include "vorn/emitters.h"

#include <cmath>
#include <cstring>

#include "core_shaders.h"
#include "scene_impl.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

// Turns the scene's light shaders and emitting triangles into emitter records, each with a sampler
// that draws a point or direction on its emitter. A sampler fills the shadow ray and sets le to
// the light's strength already multiplied by the measure it was drawn from, and returns 0 when
// there is nothing to add. The samplers keep plain pointers to the shaders, so those must outlive
// the records.
vornEmitter_sampler::~vornEmitter_sampler() = default;
int vornEmitter_sampler::evaluate(vornRay&, vornRay&, vornColor&) {
    return 0;
}

namespace vorn::core {
namespace {

constexpr double kPi = 3.14159265358979323846;

class PointEmitter final : public vornEmitter_sampler {
public:
    explicit PointEmitter(PointLight* light) : light_(light) {}
    int sample(vornRay&, vornRay& shadow, vornColor& le) override {
        shadow.hit_point = light_->world_position_;
        shadow.flags = VORN_EMITTER_POINT;
        // Intensity times the full sphere of directions: an intensity of 1 / (4 pi) gives le =
        // color.
        le = light_->color * static_cast<float>(4.0 * kPi * light_->radiant_intensity());
        return le.is_black() ? 0 : 1;
    }

private:
    PointLight* light_;
};

// Any other light shader sends parallel light: its irradiance at the receiver along the
// direction it reports.
class DistantEmitter final : public vornEmitter_sampler {
public:
    explicit DistantEmitter(vornShader* light) : light_(light) {}
    int sample(vornRay& ray, vornRay& shadow, vornColor& le) override {
        // light_sample writes its direction into the ray, so it works on a copy and the caller's
        // ray stays as it was.
        vornRay probe = ray;
        vornColor e;
        if (!light_->light_sample(probe, e) || e.is_black()) return 0;
        // The radius starts at 1, so le stays finite and nonzero if the query leaves the array
        // untouched.
        double sphere[4] = {0, 0, 0, 1};
        vorn_query(ray.scene, VORN_QUERY_BOUNDING_SPHERE, sphere);
        shadow.direction = -probe.light_direction;
        shadow.flags = VORN_EMITTER_DISTANT;
        // Irradiance times the disc the bounding sphere shows to parallel light: radius 2 gives a
        // factor of 4 pi.
        le = e * static_cast<float>(kPi * sphere[3] * sphere[3]);
        return 1;
    }

private:
    vornShader* light_;
};

// An emitting mesh, sampled evenly by area.
class AreaEmitter final : public vornEmitter_sampler {
public:
    AreaEmitter(const MeshLight* light, vornColor radiance) : light_(light), radiance_(radiance) {}
    void add(const EmitterTriangle& t) {
        area_ += t.area;
        tris_.push_back(t);
        // Running sums stay parallel to tris_; areas 1 and 3 store 1 and 4.
        cumulative_.push_back(area_);
    }
    int sample(vornRay& ray, vornRay& shadow, vornColor& le) override {
        if (tris_.empty() || area_ <= 0.0) return 0;
        const double pick = ray.uniform() * area_;
        // With sums 1 and 4, a draw of 0.5 gives pick 2 and lands in the second triangle. Stopping
        // at the last index keeps rounding from running past the end.
        size_t k = 0;
        while (k + 1 < tris_.size() && cumulative_[k] < pick) ++k;
        const EmitterTriangle& t = tris_[k];
        double a = ray.uniform(), b = ray.uniform();
        // Folds the far half of the parallelogram back onto the triangle, keeping the draw even:
        // (0.7, 0.6) becomes (0.3, 0.4).
        if (a + b > 1.0) {
            a = 1.0 - a;
            b = 1.0 - b;
        }
        shadow.hit_point = t.p0 + t.e1 * a + t.e2 * b;
        shadow.normal = t.normal;
        shadow.geometric_normal = t.normal;
        shadow.flags = VORN_EMITTER_AREA | (light_->two_sided ? VORN_EMITTER_TWO_SIDED : 0u);
        le = radiance_ * static_cast<float>(kPi * area_);
        return le.is_black() ? 0 : 1;
    }

private:
    const MeshLight* light_;
    vornColor radiance_;
    double area_ = 0.0;
    std::vector<EmitterTriangle> tris_;
    std::vector<double> cumulative_;
};

}  // namespace
}  // namespace vorn::core

int vorn_get_emitters(vornRay& ray, std::vector<vornEmitter_info>& out, int) {
    using namespace vorn::core;
    if (!ray.scene || !ray.scene->impl) return 0;
    const Emitters& em = ray.scene->impl->emitters;
    const size_t before = out.size();
    for (vornShader* light : em.lights) {
        vornEmitter_info info;
        info.shader = light;
        const char* def = vorn_shader_definition(light);
        // The definition name alone justifies the downcast below; a light without a definition is
        // treated as distant.
        if (def && std::strcmp(def, "vorn_point_light") == 0) {
            info.kind = VORN_EMITTER_POINT;
            info.sampler = std::make_shared<PointEmitter>(static_cast<PointLight*>(light));
        } else {
            info.kind = VORN_EMITTER_DISTANT;
            info.sampler = std::make_shared<DistantEmitter>(light);
        }
        out.push_back(std::move(info));
    }
    // One record per emitting object, its triangles in the order the scene listed them.
    std::vector<std::pair<vornObject*, std::shared_ptr<AreaEmitter>>> meshes;
    for (const EmitterTriangle& t : em.triangles) {
        if (!t.object || !t.object->material) continue;
        // Only the latest record is compared, so an object's triangles must be adjacent: the order
        // A, B, A yields three records.
        if (meshes.empty() || meshes.back().first != t.object) {
            const auto* light = static_cast<const MeshLight*>(t.object->material->surface());
            // The first triangle's radiance stands for the whole record.
            meshes.emplace_back(t.object, std::make_shared<AreaEmitter>(light, t.radiance));
        }
        meshes.back().second->add(t);
    }
    for (auto& [object, sampler] : meshes) {
        vornEmitter_info info;
        info.shader = object->material->surface();
        info.object = object;
        info.kind = VORN_EMITTER_AREA;
        info.sampler = sampler;
        out.push_back(std::move(info));
    }
    // Records are appended, so entries the caller already had are not counted.
    return static_cast<int>(out.size() - before);
}
