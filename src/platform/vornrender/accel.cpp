// The scene's acceleration structure: Embree 3 over world-space triangle meshes, and over the
// objects of geometry plug-ins as user geometry in scenes of their own (object space), placed by
// instances with the objects' transforms. The plug-in tests its primitives with the thread's ray
// taken into object space in double precision; Embree's float ray only bounds the search.

#include <embree3/rtcore.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "bake_services.h"
#include "scene_impl.h"
#include "vorn/messages.h"

namespace vorn::core {

namespace {

// A plug-in object as Embree sees it.
struct PluginGeometry {
    vornObject* object = nullptr;
    RTCScene scene = nullptr;
    vornMatrix to_world;
    vornMatrix to_object;
    vornMatrix normal_to_world;  // inverse of to_world (its transpose maps normals)
};

// The intersect context with the thread's ray and the nearest plug-in hit so far.
struct HitContext {
    RTCIntersectContext embree;
    const vornRay* world = nullptr;
    vornRay* local = nullptr;  // the ray in the object space of the object being tested
    const PluginGeometry* best = nullptr;
    double best_t = 0.0;
    vornRay* best_local = nullptr;
    struct TransmissionQuery* transmission = nullptr;  // set by visibility queries only
};

// A visibility query as one occlusion query: every surface that lets light straight through
// (its shader's shadow() gives a colour) is passed by the filter with its transmission, the first
// other surface ends the query. Embree reports hits in no particular order and, where a BVH
// split a triangle, may report one twice; a hit on a surface already passed, or within the
// step the hit-by-hit walk takes (the shared edge of two triangles of one pane), is passed again
// without counting.
struct TransmissionQuery {
    static constexpr int capacity = 16;
    const Accel* accel = nullptr;
    vornRay* hit = nullptr;  // the query's ray, taking each hit's record for the shaders
    bool started = false;    // hit holds the query's ray (copied at the first surface to shade)
    vornColor transmission{1.0f, 1.0f, 1.0f};
    struct Passed {
        unsigned geometry, primitive;
        float distance;
    } passed[capacity];
    int count = 0;
    // A surface whose shader gives no transmission of its own, or too many layers: the query ended
    // undecided and the caller walks the hits instead.
    bool undecided = false;
};

// The object-space ray of pg for the world ray, bounded by bound.
void local_ray(const PluginGeometry& pg, const vornRay& world, double bound, vornRay& local) {
    pg.to_object.transform_pos(world.origin, local.origin);
    pg.to_object.transform_dir(world.direction, local.direction);  // not normalised: t stays world t
    local.min_distance = world.min_distance;
    local.max_distance = bound;
    local.hit = false;
    local.flags &= ~VORN_RAYFLAG_CURVE_HIT;
}

void plugin_bounds(const RTCBoundsFunctionArguments* args) {
    auto* pg = static_cast<PluginGeometry*>(args->geometryUserPtr);
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    pg->object->get_primitive_bounding_box(lo, hi, static_cast<int>(args->primID));
    // Float boxes must hold the double ones.
    args->bounds_o->lower_x = std::nextafter(static_cast<float>(lo[0]), -INFINITY);
    args->bounds_o->lower_y = std::nextafter(static_cast<float>(lo[1]), -INFINITY);
    args->bounds_o->lower_z = std::nextafter(static_cast<float>(lo[2]), -INFINITY);
    args->bounds_o->upper_x = std::nextafter(static_cast<float>(hi[0]), INFINITY);
    args->bounds_o->upper_y = std::nextafter(static_cast<float>(hi[1]), INFINITY);
    args->bounds_o->upper_z = std::nextafter(static_cast<float>(hi[2]), INFINITY);
}

// Tests one primitive; the hit distance in world units, or a negative value for none.
double plugin_test(const PluginGeometry& pg, HitContext& c, float tfar, unsigned primitive) {
    double bound = c.world->max_distance;
    if (c.best && c.best_t < bound) bound = c.best_t;
    if (std::isfinite(tfar) && static_cast<double>(tfar) < bound) bound = tfar;
    vornRay& local = *c.local;
    local_ray(pg, *c.world, bound, local);
    if (!pg.object->intersect_primitive(local, static_cast<int>(primitive))) return -1.0;
    const double t = local.hit_distance;
    if (!(t >= c.world->min_distance) || !(t <= bound)) return -1.0;
    return t;
}

void plugin_intersect(const RTCIntersectFunctionNArguments* args) {
    if (args->N != 1 || !args->valid[0]) return;
    auto* pg = static_cast<PluginGeometry*>(args->geometryUserPtr);
    auto* c = reinterpret_cast<HitContext*>(args->context);
    auto* rh = reinterpret_cast<RTCRayHit*>(args->rayhit);
    const double t = plugin_test(*pg, *c, rh->ray.tfar, args->primID);
    if (t < 0.0) return;
    c->best = pg;
    c->best_t = t;
    *c->best_local = *c->local;
    // Embree's bound rounds up so that the exact hit stays inside it.
    rh->ray.tfar = std::nextafter(static_cast<float>(t), INFINITY);
    rh->hit.geomID = args->geomID;
    rh->hit.primID = args->primID;
    rh->hit.instID[0] = args->context->instID[0];
    rh->hit.u = 0.0f;
    rh->hit.v = 0.0f;
    rh->hit.Ng_x = 0.0f, rh->hit.Ng_y = 0.0f, rh->hit.Ng_z = 1.0f;
}

void plugin_occluded(const RTCOccludedFunctionNArguments* args) {
    if (args->N != 1 || !args->valid[0]) return;
    auto* pg = static_cast<PluginGeometry*>(args->geometryUserPtr);
    auto* c = reinterpret_cast<HitContext*>(args->context);
    auto* r = reinterpret_cast<RTCRay*>(args->ray);
    if (plugin_test(*pg, *c, r->tfar, args->primID) >= 0.0) r->tfar = -INFINITY;
}

}  // namespace

// One Embree device for the process, made on first use and never released: a new device for
// every scene set its thread arena up again, reading the process's whole memory map
// (2-3 ms of every session's set-up, on the caller's thread).
namespace {
RTCDevice shared_device() {
    static const RTCDevice device = rtcNewDevice(nullptr);
    return device;
}
}  // namespace

class Accel {
public:
    Accel() = default;
    ~Accel() {
        for (auto& pg : plugins_)
            if (pg && pg->scene) rtcReleaseScene(pg->scene);
        if (scene_) rtcReleaseScene(scene_);
        if (device_) rtcReleaseDevice(device_);
    }

    bool build(vornScene* scene, std::string& error) {
        device_ = shared_device();
        if (!device_) {
            error = "Embree could not start";
            return false;
        }
        rtcRetainDevice(device_);
        // The device outlives the scenes: an error an earlier build on this thread left
        // unread is not this build's.
        (void)rtcGetDeviceError(device_);
        scene_ = rtcNewScene(device_);
        rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_HIGH);
        // Visibility queries pass transmitting surfaces by a filter of their own context.
        filters_ = rtcGetDeviceProperty(device_, RTC_DEVICE_PROPERTY_FILTER_FUNCTION_SUPPORTED) != 0;
        if (filters_) rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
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
            if (o.geometry == VORN_GEOMETRY_PLUGIN && rec->plugin) {
                // The scene's option "nurbs" 0 leaves out surface geometry.
                if (!scene->options.nurbs && (rec->plugin->flags & VORN_OBJECT_NURBS)) continue;
                rec->publish_plugin();
                if (!rec->plugin_ready) rec->plugin_ready = rec->plugin->init(scene);
                if (rec->plugin_ready) add_plugin(*rec->plugin);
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
        HitContext ctx;
        rtcInitIntersectContext(&ctx.embree);
        ctx.world = &ray;
        if (!plugins_.empty()) {
            // The object-space copies of the ray, kept per thread.
            static thread_local vornRay local, best;
            local = ray;
            ctx.local = &local;
            ctx.best_local = &best;
        }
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
        rtcIntersect1(scene_, &ctx.embree, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
        if (rh.hit.instID[0] != RTC_INVALID_GEOMETRY_ID && rh.hit.instID[0] < plugin_of_.size() &&
            plugin_of_[rh.hit.instID[0]] && ctx.best)
            return finish_plugin_hit(*ctx.best, ctx.best_t, *ctx.best_local, ray);

        mesh_hit(ray, rh.hit.geomID, rh.hit.primID, rh.hit.u, rh.hit.v,
                 vornVector(rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z), rh.ray.tfar);
        (void)scene;
        return true;
    }

    // Which meshes block every visibility ray by their shader's own word (VORN_QUERY_OPAQUE),
    // asked once a set-up, after the shaders' init and links: the filter then ends a query at such
    // a mesh without reaching its object, material and shader, three reads from cold memory for
    // nearly every blocked ray of a building. A structure built since (before its set-up) asks at
    // every hit, as before.
    void note_opacity() {
        opaque_.assign(meshes_.size(), 0);
        for (size_t i = 0; i < meshes_.size(); ++i) {
            const vornObject* o = meshes_[i].object;
            if (!o) continue;
            vornShader* shader = o->material ? o->material->surface() : nullptr;
            opaque_[i] = !shader || shader->supports(VORN_QUERY_OPAQUE) ? 1 : 0;
        }
    }

    // Visibility through what lets light pass in one occlusion query (TransmissionQuery): 1 when
    // light passes (transmission multiplied in), 0 when blocked, -1 when this query cannot tell
    // (plug-in geometry, a surface whose shader gives no transmission of its own, many layers) and
    // the caller walks the hits. transmission is left alone unless the answer is 1.
    int visible(const vornRay& ray, vornColor& transmission) const {
        if (!filters_ || !plugins_.empty()) return -1;
        static thread_local vornRay hit;
        TransmissionQuery q;
        q.accel = this;
        q.hit = &hit;
        HitContext ctx;
        rtcInitIntersectContext(&ctx.embree);
        ctx.embree.filter = transmission_filter;
        ctx.world = &ray;
        ctx.transmission = &q;
        RTCRay r = embree_ray(ray);
        rtcOccluded1(scene_, &ctx.embree, &r);
        if (q.undecided) return -1;
        if (r.tfar < 0.0f) return 0;
        transmission *= q.transmission;
        return 1;
    }

    // Whether anything lies along the ray within its bounds (any hit, not the closest).
    bool occluded(const vornRay& ray) const {
        HitContext ctx;
        rtcInitIntersectContext(&ctx.embree);
        ctx.world = &ray;
        if (!plugins_.empty()) {
            static thread_local vornRay local;
            local = ray;
            ctx.local = &local;
        }
        RTCRay r = embree_ray(ray);
        rtcOccluded1(scene_, &ctx.embree, &r);
        return r.tfar < 0.0f;  // Embree marks a hit by tfar = -inf
    }

    // occluded() for many rays in one stream: each ray's tfar becomes negative where it is
    // blocked. False, and nothing traced, where plug-in geometry lies in the scene (its callback
    // takes one ray at a time). Traced as incoherent rays: Embree's packets for coherent ones
    // cost more a ray even where many points look towards one hit (at the example house's sensor
    // points 410 cycles a ray against 250, its points and zone samples together 530 against 390).
    bool occluded_stream(RTCRay* rays, std::size_t count) const {
        if (!plugins_.empty()) return false;
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        rtcOccluded1M(scene_, &ctx, rays, static_cast<unsigned>(count), sizeof(RTCRay));
        return true;
    }

    static RTCRay embree_ray(const vornRay& ray) {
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
        return r;
    }

private:
    // The hit record of triangle `primitive` of mesh `geometry` at distance t.
    void mesh_hit(vornRay& ray, unsigned geometry, unsigned primitive, float u, float v, vornVector ng,
                  float t) const {
        const Mesh& m = meshes_[geometry];
        ray.flags &= ~VORN_RAYFLAG_CURVE_HIT;
        ray.hit = true;
        ray.hit_distance = t;
        ray.hit_point = ray.origin + ray.direction * ray.hit_distance;
        ray.u = u;
        ray.v = v;
        ray.primitive = static_cast<int32_t>(primitive);
        ray.hit_object = m.object;
        ray.hit_material = m.object->material;
        ray.hit_slot = VORN_MATERIAL_SURFACE;
        ray.hit_shader = ray.hit_material ? ray.hit_material->surface() : nullptr;

        ng.normalize();
        vornVector ns = ng;
        if (!m.normals.empty()) {
            const uint32_t* i = &m.indices[3 * primitive];
            const vornVector& n0 = m.normals[i[0]];
            const vornVector& n1 = m.normals[i[1]];
            const vornVector& n2 = m.normals[i[2]];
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
    }

    // Each hit of a visibility query: a transmitting surface is passed (the hit rejected, so that
    // Embree looks on) with its transmission multiplied in; anything else ends the query.
    static void transmission_filter(const RTCFilterFunctionNArguments* args) {
        auto* c = reinterpret_cast<HitContext*>(args->context);
        TransmissionQuery* q = c->transmission;
        if (!q || args->N != 1 || !args->valid[0]) return;
        const float t = RTCRayN_tfar(args->ray, 1, 0);
        const unsigned geometry = RTCHitN_geomID(args->hit, 1, 0);
        const unsigned primitive = RTCHitN_primID(args->hit, 1, 0);
        for (int i = 0; i < q->count; ++i) {
            const TransmissionQuery::Passed& p = q->passed[i];
            const float step = std::max(1e-5f, p.distance * 1e-6f);
            if ((p.geometry == geometry && p.primitive == primitive) || std::fabs(t - p.distance) <= step) {
                args->valid[0] = 0;
                return;
            }
        }
        const Accel& accel = *q->accel;
        if (geometry < accel.opaque_.size() && accel.opaque_[geometry]) return;  // blocks
        if (geometry >= accel.meshes_.size() || !accel.meshes_[geometry].object) {
            q->undecided = true;
            return;
        }
        const vornMaterial* material = accel.meshes_[geometry].object->material;
        vornShader* shader = material ? material->surface() : nullptr;
        if (!shader || shader->supports(VORN_QUERY_OPAQUE)) return;  // blocks
        vornRay& hit = *q->hit;
        if (!q->started) {
            hit = *c->world;
            hit.type = VORN_RAY_VISIBILITY;
            hit.parent = const_cast<vornRay*>(c->world);
            q->started = true;
        }
        accel.mesh_hit(hit, geometry, primitive, RTCHitN_u(args->hit, 1, 0), RTCHitN_v(args->hit, 1, 0),
                       vornVector(RTCHitN_Ng_x(args->hit, 1, 0), RTCHitN_Ng_y(args->hit, 1, 0),
                                  RTCHitN_Ng_z(args->hit, 1, 0)),
                       t);
        if (!hit.hit_shader) return;  // nothing to shade: blocks, as a surface without components
        vornColor passes;
        if (!hit.hit_shader->shadow(passes, hit)) {
            q->undecided = true;
            return;
        }
        if (!(passes.max_component() > 0.0f)) return;  // opaque
        if (q->count == TransmissionQuery::capacity) {
            q->undecided = true;
            return;
        }
        q->passed[q->count++] = {geometry, primitive, t};
        q->transmission *= passes;
        args->valid[0] = 0;
    }

    // The hit of a plug-in object completed by the object (on this thread) and taken to world
    // space; the normals face against the ray.
    bool finish_plugin_hit(const PluginGeometry& pg, double t, vornRay& local, vornRay& ray) const {
        local.hit = true;
        local.hit_distance = t;
        local.hit_object = pg.object;
        pg.object->finish_hit(local);
        ray.hit = true;
        ray.hit_distance = t;
        ray.hit_point = ray.origin + ray.direction * t;
        ray.u = local.u;
        ray.v = local.v;
        ray.primitive = local.primitive;
        vornObject* shown = pg.object->core ? &static_cast<ObjectRecord*>(pg.object->core)->pub : pg.object;
        ray.hit_object = shown;
        ray.hit_material = shown->material;
        ray.hit_slot = VORN_MATERIAL_SURFACE;
        ray.hit_shader = ray.hit_material ? ray.hit_material->surface() : nullptr;
        vornVector ng, ns;
        pg.normal_to_world.transform_normal(local.geometric_normal, ng);
        pg.normal_to_world.transform_normal(local.normal, ns);
        if (ng.normalize() == 0.0) ng = -ray.direction;
        if (ns.normalize() == 0.0) ns = ng;
        if (ng.dot(ray.direction) > 0.0) ng = -ng;
        if (ns.dot(ng) < 0.0) ns = -ns;
        ray.backside = local.backside;
        ray.geometric_normal = ng;
        ray.normal = ns;
        ray.surface_offset = std::max(offset_, static_cast<float>(std::fabs(t) * 1e-6));
        ray.cosine = static_cast<float>(-ray.direction.dot(ns));
        ray.flags &= ~VORN_RAYFLAG_CURVE_HIT;
        if (local.flags & VORN_RAYFLAG_CURVE_HIT) {
            // Curves keep their own offset (a share of their radius) and describe the hit further.
            ray.flags |= VORN_RAYFLAG_CURVE_HIT;
            ray.surface_offset = local.surface_offset;
            vornVector tangent;
            pg.to_world.transform_dir(local.curve_tangent, tangent);
            tangent.normalize();
            ray.curve_tangent = tangent;
            ray.shading_id = local.shading_id;
            ray.curve_tag = local.curve_tag;
            ray.curve_arc_length = local.curve_arc_length;
            ray.curve_length = local.curve_length;
            ray.curve_radius = local.curve_radius;
        }
        return true;
    }

    void add_plugin(vornObject& o) {
        const int n = o.primitive_count();
        if (n <= 0) return;
        auto pg = std::make_unique<PluginGeometry>();
        pg->object = &o;
        pg->to_world = o.transform;
        pg->to_object = o.transform;
        if (!pg->to_object.invert()) {
            vorn_warning("Object \"%s\" has a singular transform and is left out\n", o.name ? o.name : "");
            return;
        }
        pg->normal_to_world = pg->to_object;
        pg->scene = rtcNewScene(device_);
        rtcSetSceneBuildQuality(pg->scene, RTC_BUILD_QUALITY_HIGH);
        RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_USER);
        rtcSetGeometryUserPrimitiveCount(g, static_cast<unsigned>(n));
        rtcSetGeometryUserData(g, pg.get());
        rtcSetGeometryBoundsFunction(g, plugin_bounds, nullptr);
        rtcSetGeometryIntersectFunction(g, plugin_intersect);
        rtcSetGeometryOccludedFunction(g, plugin_occluded);
        rtcCommitGeometry(g);
        rtcAttachGeometry(pg->scene, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(pg->scene);
        RTCGeometry inst = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(inst, pg->scene);
        float xfm[16];
        // Points are row vectors: the row-major matrix is the column-major one of column vectors.
        for (int k = 0; k < 16; ++k) xfm[k] = static_cast<float>(o.transform.e[k]);
        rtcSetGeometryTransform(inst, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, xfm);
        rtcCommitGeometry(inst);
        const unsigned id = rtcAttachGeometry(scene_, inst);
        rtcReleaseGeometry(inst);
        if (plugin_of_.size() <= id) plugin_of_.resize(id + 1, nullptr);
        plugin_of_[id] = pg.get();
        if (meshes_.size() <= id) meshes_.resize(id + 1);
        double lo[3], hi[3];
        if (o.bounds(lo, hi))
            for (int k = 0; k < 3; ++k)
                extent_ = std::max(extent_, std::max(std::fabs(lo[k]), std::fabs(hi[k])));
        plugins_.push_back(std::move(pg));
    }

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
    std::vector<std::uint8_t> opaque_;  // by mesh, from note_opacity (empty before it)
    std::vector<std::unique_ptr<PluginGeometry>> plugins_;
    std::vector<const PluginGeometry*> plugin_of_;  // by geometry id of the top scene
    double extent_ = 0.0;
    float offset_ = 1e-5f;
    bool filters_ = false;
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

void note_accel_opacity(vornScene* scene) {
    if (scene && scene->impl && scene->impl->accel) scene->impl->accel->note_opacity();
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

void accel_occluded_many(vornScene* scene, const vornRay& like, std::size_t count, const vornVector* origins,
                         const vornVector* directions, const double* far_distances, std::uint8_t* blocked) {
    vornRay ray = like;
    auto aimed = [&](std::size_t i) -> const vornRay& {
        ray.origin = origins[i];
        ray.direction = directions[i];
        ray.max_distance = far_distances[i];
        return ray;
    };
    const bool streamed =
        scene->impl && scene->impl->pushed_layers.empty() && scene->impl->accel && count > 1;
    if (streamed) {
        static thread_local std::vector<RTCRay> rays;
        rays.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            blocked[i] = 0;
            if (ray_is_valid(aimed(i))) {
                rays[i] = Accel::embree_ray(ray);
                continue;
            }
            // Blocked, as accel_occluded says; Embree leaves a ray whose near bound lies past its
            // far one alone.
            report_invalid_ray(scene, ray);
            rays[i] = RTCRay{};
            rays[i].tnear = 1.0f;
            rays[i].tfar = 0.0f;
            blocked[i] = 1;
        }
        if (scene->impl->accel->occluded_stream(rays.data(), count)) {
            for (std::size_t i = 0; i < count; ++i)
                if (rays[i].tfar < 0.0f) blocked[i] = 1;
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i) blocked[i] = accel_occluded(scene, aimed(i)) ? 1 : 0;
}

int accel_visible(vornScene* scene, const vornRay& ray, vornColor& transmission) {
    // Refused as a miss, as by the hit-by-hit walk (whose closest-hit queries refuse it).
    if (!ray_is_valid(ray)) {
        report_invalid_ray(scene, ray);
        return 1;
    }
    if (scene->impl && !scene->impl->pushed_layers.empty()) return -1;
    if (!scene->impl || !scene->impl->accel) return 1;
    return scene->impl->accel->visible(ray, transmission);
}

}  // namespace vorn::core
