// The scene's acceleration structure: Embree 3 over world-space triangle meshes.

#include <embree3/rtcore.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "bake_services.h"
#include "scene_impl.h"
#include "vorn/messages.h"

namespace vorn::core {

class Accel {
public:
    Accel() = default;
    ~Accel() {
        if (scene_) rtcReleaseScene(scene_);
        if (device_) rtcReleaseDevice(device_);
    }

    bool build(vornScene* scene, std::string& error) {
        device_ = rtcNewDevice(nullptr);
        if (!device_) {
            error = "Embree could not start";
            return false;
        }
        scene_ = rtcNewScene(device_);
        rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_HIGH);
        for (auto& rec : scene->impl->objects) {
            vornObject& o = rec->pub;
            if (o.flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED)) continue;
            if (o.item && !visible_chain(o.item)) continue;
            if (scene->impl->inactive_layers.count(o.render_layer)) continue;
            // An instance shows its source's geometry at its own place; a baker may set an
            // object's traced geometry apart (null leaves it out).
            const vornObject* traced = traced_geometry(o);
            if (!traced) continue;
            if ((o.flags & VORN_OBJECT_INSTANCE) || traced != &o) {
                if (traced->geometry == VORN_GEOMETRY_TRIANGLES && traced->index_count >= 3)
                    add_mesh(o, *traced);
                continue;
            }
            if (o.geometry == VORN_GEOMETRY_TRIANGLES && o.index_count >= 3)
                add_mesh(o, o);
            else if (o.geometry == VORN_GEOMETRY_SPHERE && !is_light_object(o))
                add_sphere(o);
        }
        rtcCommitScene(scene_);
        const RTCError e = rtcGetDeviceError(device_);
        if (e != RTC_ERROR_NONE) {
            error = "Embree could not build the scene";
            return false;
        }
        return true;
    }

    bool intersect(vornScene* scene, vornRay& ray) const {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRayHit rh;
        rh.ray.org_x = static_cast<float>(ray.origin.x);
        rh.ray.org_y = static_cast<float>(ray.origin.y);
        rh.ray.org_z = static_cast<float>(ray.origin.z);
        rh.ray.dir_x = static_cast<float>(ray.direction.x);
        rh.ray.dir_y = static_cast<float>(ray.direction.y);
        rh.ray.dir_z = static_cast<float>(ray.direction.z);
        rh.ray.tnear = static_cast<float>(std::max(0.0, ray.min_distance));
        rh.ray.tfar = ray.max_distance >= 3e38 ? std::numeric_limits<float>::infinity()
                                               : static_cast<float>(ray.max_distance);
        rh.ray.time = 0.0f;
        rh.ray.mask = 0xFFFFFFFFu;
        rh.ray.id = 0;
        rh.ray.flags = 0;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene_, &ctx, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;

        const Mesh& m = meshes_[rh.hit.geomID];
        ray.hit = true;
        ray.hit_distance = rh.ray.tfar;
        ray.hit_point = ray.origin + ray.direction * ray.hit_distance;
        ray.u = rh.hit.u;
        ray.v = rh.hit.v;
        ray.primitive = static_cast<int32_t>(rh.hit.primID);
        ray.hit_object = m.object;
        ray.hit_material = m.object->material;
        ray.hit_slot = VORN_MATERIAL_SURFACE;
        ray.hit_shader = ray.hit_material ? ray.hit_material->surface() : nullptr;

        vornVector ng(rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z);
        ng.normalize();
        vornVector ns = ng;
        if (!m.normals.empty()) {
            const uint32_t* t = &m.indices[3 * rh.hit.primID];
            const vornVector& n0 = m.normals[t[0]];
            const vornVector& n1 = m.normals[t[1]];
            const vornVector& n2 = m.normals[t[2]];
            ns = n0 * (1.0 - ray.u - ray.v) + n1 * ray.u + n2 * ray.v;
            if (ns.normalize() == 0.0) ns = ng;
            if (ns.dot(ng) < 0.0) ns = -ns;
        }
        // Surfaces are two-sided: the normals face the side the ray came from.
        ray.backside = ng.dot(ray.direction) > 0.0;
        if (ray.backside) {
            ng = -ng;
            ns = -ns;
        }
        ray.geometric_normal = ng;
        ray.normal = ns;
        ray.surface_offset = offset_;
        ray.cosine = static_cast<float>(-ray.direction.dot(ns));
        (void)scene;
        return true;
    }

    // Whether anything lies along the ray within its bounds (any hit, not the closest).
    bool occluded(const vornRay& ray) const {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRay r;
        r.org_x = static_cast<float>(ray.origin.x);
        r.org_y = static_cast<float>(ray.origin.y);
        r.org_z = static_cast<float>(ray.origin.z);
        r.dir_x = static_cast<float>(ray.direction.x);
        r.dir_y = static_cast<float>(ray.direction.y);
        r.dir_z = static_cast<float>(ray.direction.z);
        r.tnear = static_cast<float>(std::max(0.0, ray.min_distance));
        r.tfar = ray.max_distance >= 3e38 ? std::numeric_limits<float>::infinity()
                                          : static_cast<float>(ray.max_distance);
        r.time = 0.0f;
        r.mask = 0xFFFFFFFFu;
        r.id = 0;
        r.flags = 0;
        rtcOccluded1(scene_, &ctx, &r);
        return r.tfar < 0.0f;  // Embree marks a hit by tfar = -inf
    }

private:
    struct Mesh {
        vornObject* object = nullptr;
        std::vector<uint32_t> indices;
        std::vector<vornVector> normals;
    };

    static bool visible_chain(const vornGroup_item* item) {
        for (; item; item = item->parent)
            if (!item->visible) return false;
        return true;
    }

    static bool is_light_object(const vornObject& o) {
        return o.material && o.material->surface() &&
               (vorn_shader_flags(o.material->surface()) & VORN_INSTALLER_LIGHT);
    }

    void add_geometry(vornObject& o, const std::vector<vornVector>& world,
                      const std::vector<uint32_t>& indices, std::vector<vornVector> normals) {
        RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                              3 * sizeof(float), world.size()));
        auto* t = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), indices.size() / 3));
        if (!v || !t) {
            rtcReleaseGeometry(g);
            vorn_error("Out of memory for the geometry of \"%s\"\n", o.name ? o.name : "");
            return;
        }
        for (size_t i = 0; i < world.size(); ++i) {
            v[3 * i] = static_cast<float>(world[i].x);
            v[3 * i + 1] = static_cast<float>(world[i].y);
            v[3 * i + 2] = static_cast<float>(world[i].z);
            extent_ = std::max(extent_, std::max(std::fabs(world[i].x),
                                                 std::max(std::fabs(world[i].y), std::fabs(world[i].z))));
        }
        std::memcpy(t, indices.data(), indices.size() * sizeof(uint32_t));
        rtcCommitGeometry(g);
        const unsigned id = rtcAttachGeometry(scene_, g);
        rtcReleaseGeometry(g);
        if (meshes_.size() <= id) meshes_.resize(id + 1);
        meshes_[id].object = &o;
        meshes_[id].indices = indices;
        meshes_[id].normals = std::move(normals);
        // Offsets of secondary rays follow float precision at the scene's size.
        offset_ = static_cast<float>(std::max(1e-5, extent_ * 4e-7));
    }

    // The triangles of g placed with o's transform, hit as o.
    void add_mesh(vornObject& o, const vornObject& g) {
        std::vector<vornVector> world(static_cast<size_t>(g.vertex_count));
        for (int64_t i = 0; i < g.vertex_count; ++i) {
            const vornVectorf& p = g.vertices[i];
            o.transform.transform_pos(vornVector(p.x, p.y, p.z), world[static_cast<size_t>(i)]);
        }
        std::vector<uint32_t> idx(static_cast<size_t>(g.index_count / 3 * 3));
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint32_t>(g.indices[i]);
        std::vector<vornVector> normals;
        if (g.normals && g.normal_count == g.vertex_count) {
            // Normals transform with the inverse transpose.
            vornMatrix inv = o.transform;
            if (!inv.invert()) inv.make_identity();
            normals.resize(world.size());
            for (size_t i = 0; i < world.size(); ++i) {
                const vornVectorf& n = g.normals[i];
                vornVectorf w;
                inv.transform_normal(n, w);
                normals[i] = {w.x, w.y, w.z};
                normals[i].normalize();
            }
        }
        add_geometry(o, world, idx, std::move(normals));
    }

    void add_sphere(vornObject& o) {
        // A sphere that is not a light becomes a tessellated mesh.
        constexpr int kRings = 24, kSegments = 48;
        std::vector<vornVector> world;
        std::vector<uint32_t> idx;
        for (int r = 0; r <= kRings; ++r) {
            const double th = M_PI * r / kRings;
            for (int s = 0; s <= kSegments; ++s) {
                const double ph = 2.0 * M_PI * s / kSegments;
                vornVector p = o.sphere_center + vornVector(std::sin(th) * std::cos(ph),
                                                            std::sin(th) * std::sin(ph), std::cos(th)) *
                                                     o.sphere_radius;
                vornVector w;
                o.transform.transform_pos(p, w);
                world.push_back(w);
            }
        }
        for (int r = 0; r < kRings; ++r)
            for (int s = 0; s < kSegments; ++s) {
                const uint32_t a = static_cast<uint32_t>(r * (kSegments + 1) + s), b = a + kSegments + 1;
                idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        add_geometry(o, world, idx, {});
    }

    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
    std::vector<Mesh> meshes_;
    double extent_ = 0.0;
    float offset_ = 1e-5f;
};

void AccelDeleter::operator()(Accel* accel) const {
    delete accel;
}

bool build_accel(vornScene* scene, std::string& error) {
    std::unique_ptr<Accel, AccelDeleter> accel(new Accel);
    if (!accel->build(scene, error)) return false;
    scene->impl->accel = std::move(accel);
    return true;
}

namespace {

// Embree takes the ray in float: a value beyond float's range would become infinite there.
bool fits_float(double value) {
    return std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());  // false for NaN
}

// The first invalid ray of a scene is reported; the others are refused quietly.
void report_invalid_ray(vornScene* scene, const vornRay& ray) {
    if (scene->impl && scene->impl->invalid_rays.fetch_add(1, std::memory_order_relaxed) == 0)
        vorn_error(
            "Refused a ray without a finite origin and direction: origin (%g, %g, %g), "
            "direction (%g, %g, %g)\n",
            ray.origin.x, ray.origin.y, ray.origin.z, ray.direction.x, ray.direction.y, ray.direction.z);
}

}  // namespace

bool ray_is_valid(const vornRay& ray) {
    const vornVector& o = ray.origin;
    const vornVector& d = ray.direction;
    if (!fits_float(o.x) || !fits_float(o.y) || !fits_float(o.z)) return false;
    if (!fits_float(d.x) || !fits_float(d.y) || !fits_float(d.z)) return false;
    // The direction must keep a length once in float (a component below float's range is 0).
    if (static_cast<float>(d.x) == 0.0f && static_cast<float>(d.y) == 0.0f && static_cast<float>(d.z) == 0.0f)
        return false;
    // A NaN bound compares false both ways; an inverted span has nothing to find.
    return fits_float(ray.min_distance) && !std::isnan(ray.max_distance) &&
           ray.max_distance >= ray.min_distance;
}

bool accel_intersect(vornScene* scene, vornRay& ray) {
    // Embree's behaviour on such a ray is undefined (a debug build aborts): the ray is refused as
    // a miss.
    if (!ray_is_valid(ray)) {
        report_invalid_ray(scene, ray);
        return false;
    }
    if (scene->impl && !scene->impl->pushed_layers.empty())
        return layer_intersect(*scene->impl->pushed_layers.back(), ray);
    if (!scene->impl || !scene->impl->accel) return false;
    return scene->impl->accel->intersect(scene, ray);
}

bool accel_occluded(vornScene* scene, const vornRay& ray) {
    // Refused as blocked: a shadow or visibility test along an undefined path lets nothing through.
    if (!ray_is_valid(ray)) {
        report_invalid_ray(scene, ray);
        return true;
    }
    if (scene->impl && !scene->impl->pushed_layers.empty()) {
        vornRay probe = ray;
        return layer_intersect(*scene->impl->pushed_layers.back(), probe);
    }
    if (!scene->impl || !scene->impl->accel) return false;
    return scene->impl->accel->occluded(ray);
}

}  // namespace vorn::core
