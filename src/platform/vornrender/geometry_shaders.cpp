// The run of the geometry shaders: before the scene's acceleration structure is built, every
// object whose material has a geometry shader (material slot 6) hands that shader an interface
// over the object; what the shader makes becomes generated objects of the scene.

#include <embree3/rtcore.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scene_impl.h"
#include "vorn/geometry.h"
#include "vorn/geometry_shader.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace vorn::core {

namespace {

class GeometryShaderApi final : public vornGeometry_shader_api {
public:
    GeometryShaderApi(vornScene* scene, ObjectRecord& base, vornShader* shader)
        : scene_(scene), base_(base), shader_(shader) {
        ray_.scene = scene;
        ray_.hit_object = &base.pub;
        ray_.hit_material = base.pub.material;
        ray_.hit = true;
    }
    ~GeometryShaderApi() override {
        if (probe_) rtcReleaseScene(probe_);
        if (device_) rtcReleaseDevice(device_);
    }

    vornScene* scene() override { return scene_; }
    vornObject* source_object() override { return &base_.pub; }
    vornShader* shader() override { return shader_; }
    vornRay* ray() override { return &ray_; }
    bool intersectable() override {
        return base_.pub.geometry == VORN_GEOMETRY_TRIANGLES && base_.indices.size() >= 3;
    }

    int count_crossings(const vornVector& o, const vornVector& d, float tmin, float tmax) override {
        if (!probeScene()) return -1;
        int n = 0;
        float from = tmin;
        // Each crossing once: the next search starts just past the last one, so a ray through a
        // shared edge does not count both triangles.
        for (int guard = 0; guard < 100000; ++guard) {
            RTCIntersectContext ctx;
            rtcInitIntersectContext(&ctx);
            RTCRayHit rh;
            rh.ray.org_x = float(o.x), rh.ray.org_y = float(o.y), rh.ray.org_z = float(o.z);
            rh.ray.dir_x = float(d.x), rh.ray.dir_y = float(d.y), rh.ray.dir_z = float(d.z);
            rh.ray.tnear = from;
            rh.ray.tfar = tmax;
            rh.ray.time = 0.0f;
            rh.ray.mask = 0xFFFFFFFFu;
            rh.ray.id = 0;
            rh.ray.flags = 0;
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(probe_, &ctx, &rh);
            if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) break;
            ++n;
            from = std::nextafter(rh.ray.tfar, std::numeric_limits<float>::infinity()) + 1e-6f * extent_;
        }
        return n;
    }

    bool begin_geometry(const char* type) override {
        dropGeometry();
        if (!type || !vorn_find_geometry_installer(scene_, type)) return false;
        instance_ = vorn_geometry_construct(scene_, type, &installer_);
        type_ = type;
        return instance_ != nullptr;
    }
    bool begin_array(const char* name, int32_t type) override {
        if (!instance_ || !name) return false;
        arrayName_ = name;
        arrayType_ = type | VORN_TYPE_ARRAY;
        arrayBytes_.clear();
        arrayCount_ = 0;
        return true;
    }
    bool add_value(const void* value) override {
        const int size = vorn_type_size(arrayType_ & ~VORN_TYPE_ARRAY);
        if (!instance_ || arrayName_.empty() || !value || size <= 0) return false;
        const auto* b = static_cast<const unsigned char*>(value);
        arrayBytes_.insert(arrayBytes_.end(), b, b + size);
        ++arrayCount_;
        return true;
    }
    bool end_array() override {
        if (!instance_ || arrayName_.empty()) return false;
        const bool ok = vorn_geometry_set_parameter(installer_, instance_, arrayName_.c_str(), arrayType_,
                                                    arrayBytes_.data(), arrayCount_);
        arrayName_.clear();
        return ok;
    }
    bool set_parameter_int(const char* name, int32_t value) override {
        return instance_ &&
               vorn_geometry_set_parameter(installer_, instance_, name, VORN_TYPE_INT, &value, 1);
    }
    bool set_parameter_float(const char* name, float value) override {
        return instance_ &&
               vorn_geometry_set_parameter(installer_, instance_, name, VORN_TYPE_FLOAT, &value, 1);
    }
    bool end_geometry() override {
        if (!instance_) return false;
        void* built = vorn_geometry_build(scene_, installer_, instance_);
        instance_ = nullptr;
        if (!built) return false;
        // The plug-in object becomes the geometry of an object record of its own, as an object
        // from scene text would: the scene places, renders, shades and releases it.
        auto rec = std::make_unique<ObjectRecord>();
        rec->name = base_.name + " (generated)";
        rec->pub.scene = scene_;
        rec->pub.geometry = VORN_GEOMETRY_PLUGIN;
        rec->geometry_type = type_;
        rec->plugin_installer = installer_;
        rec->plugin = static_cast<vornObject*>(built);
        rec->pub.local_transform = base_.pub.local_transform;
        rec->pub.transform = base_.pub.transform;
        rec->pub.render_layer = base_.pub.render_layer;
        rec->pub.id = scene_->impl->next_item_id++;  // an id of its own (no item)
        ObjectRecord* raw = rec.get();
        scene_->impl->objects.push_back(std::move(rec));
        adopt(raw->pub);
        raw->publish();
        raw->publish_plugin();
        return true;
    }

    void set_shader(vornShader* shader) override { surface_ = shader; }
    void keep_base_geometry(bool keep) override { keep_ = keep; }

    bool add_mesh(vornTrimesh& mesh) override {
        auto rec = std::make_unique<ObjectRecord>();
        rec->name = base_.name + " (generated)";
        rec->pub.scene = scene_;
        rec->pub.geometry = VORN_GEOMETRY_TRIANGLES;
        rec->geometry_type = "triangles";
        rec->vertices.resize(mesh.vertex_count);
        for (uint32_t i = 0; i < mesh.vertex_count && mesh.vertices; ++i)
            rec->vertices[i] = {mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
        if (mesh.triangles)
            rec->indices.assign(mesh.triangles, mesh.triangles + 3 * size_t(mesh.triangle_count));
        if (mesh.normals && mesh.normal_count == mesh.vertex_count && !mesh.normal_triangles) {
            rec->normals.resize(mesh.vertex_count);
            for (uint32_t i = 0; i < mesh.vertex_count; ++i)
                rec->normals[i] = {mesh.normals[3 * i], mesh.normals[3 * i + 1], mesh.normals[3 * i + 2]};
        }
        if (mesh.colors) {
            rec->colors.resize(mesh.vertex_count);
            for (uint32_t i = 0; i < mesh.vertex_count; ++i)
                rec->colors[i] = {mesh.colors[3 * i], mesh.colors[3 * i + 1], mesh.colors[3 * i + 2], 1.0f};
        }
        // Texture coordinates in the object's form (one pair per vertex) only when the mesh has them
        // so; an indexed table of its own is not carried over.
        if (mesh.uvs && !mesh.uv_triangles && mesh.uv_count == mesh.vertex_count && mesh.uv_stride >= 2) {
            rec->uvs.resize(2 * size_t(mesh.vertex_count));
            for (uint32_t i = 0; i < mesh.vertex_count; ++i) {
                rec->uvs[2 * i] = mesh.uvs[mesh.uv_stride * i];
                rec->uvs[2 * i + 1] = mesh.uvs[mesh.uv_stride * i + 1];
            }
        }
        mesh.free_all();
        rec->pub.local_transform = base_.pub.local_transform;
        rec->pub.transform = base_.pub.transform;
        rec->pub.render_layer = base_.pub.render_layer;
        rec->pub.id = scene_->impl->next_item_id++;  // an id of its own (no item)
        ObjectRecord* raw = rec.get();
        scene_->impl->objects.push_back(std::move(rec));
        adopt(raw->pub);
        raw->publish();
        return true;
    }

    // After the shader: the base hidden unless it asked to keep it.
    void finish() {
        dropGeometry();
        if (!keep_ && made_ && !(base_.pub.flags & VORN_OBJECT_HIDDEN)) {
            base_.pub.flags |= VORN_OBJECT_HIDDEN;
            scene_->impl->hidden_by_geometry_shaders.push_back(&base_.pub);
        }
    }

private:
    void adopt(vornObject& o) {
        o.flags |= VORN_OBJECT_GENERATED;
        o.generated_from = base_.pub.id;
        vornMaterial* material = base_.pub.material;
        if (surface_ && material) {
            // A material of its own whose surface is the shader set, without the geometry shader.
            if (vornMaterial* m = vorn_material_clone_temporary(scene_, material)) {
                m->shaders[VORN_MATERIAL_SURFACE] = surface_;
                m->shaders[VORN_MATERIAL_GEOMETRY] = nullptr;
                material = m;
            }
        }
        o.material = material;
        if (auto* rec = static_cast<ObjectRecord*>(o.core)) rec->publish();
        scene_->impl->generated_objects.push_back(&o);
        made_ = true;
    }

    void dropGeometry() {
        // A geometry begun and never ended is released with its block.
        if (instance_) vorn_free(instance_);
        instance_ = nullptr;
    }

    bool probeScene() {
        if (probe_) return true;
        if (!intersectable()) return false;
        device_ = rtcNewDevice(nullptr);
        if (!device_) return false;
        probe_ = rtcNewScene(device_);
        RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
        const size_t nv = base_.vertices.size(), nt = base_.indices.size() / 3;
        auto* v = static_cast<float*>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), nv));
        auto* t = static_cast<uint32_t*>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), nt));
        if (!v || !t) {
            rtcReleaseGeometry(g);
            return false;
        }
        float lo = 0.0f, hi = 0.0f;
        for (size_t i = 0; i < nv; ++i) {
            const vornVectorf& p = base_.vertices[i];
            v[3 * i] = p.x, v[3 * i + 1] = p.y, v[3 * i + 2] = p.z;
            for (float c : {p.x, p.y, p.z}) lo = std::fmin(lo, c), hi = std::fmax(hi, c);
        }
        for (size_t i = 0; i < 3 * nt; ++i) t[i] = static_cast<uint32_t>(base_.indices[i]);
        extent_ = hi - lo;
        rtcCommitGeometry(g);
        rtcAttachGeometry(probe_, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(probe_);
        return rtcGetDeviceError(device_) == RTC_ERROR_NONE;
    }

    vornScene* scene_;
    ObjectRecord& base_;
    vornShader* shader_;
    vornRay ray_;
    vornShader* surface_ = nullptr;
    bool keep_ = false;
    bool made_ = false;
    RTCDevice device_ = nullptr;
    RTCScene probe_ = nullptr;
    float extent_ = 1.0f;
    const vornInstaller* installer_ = nullptr;
    void* instance_ = nullptr;
    std::string type_;
    std::string arrayName_;
    int32_t arrayType_ = 0;
    std::vector<unsigned char> arrayBytes_;
    int64_t arrayCount_ = 0;
};

// Undoes the last run: its generated objects are deleted, the bases it hid shown again.
void undo_last_run(vornScene_impl& impl, const vornMaterial* only) {
    auto keepOther = [&](vornObject* o) {
        const vornObject* base = vorn_object_from_id(impl.scene, o->generated_from);
        return only && (!base || base->material != only);
    };
    std::vector<vornObject*> generated;
    for (vornObject* o : impl.generated_objects) {
        if (keepOther(o)) {
            generated.push_back(o);
            continue;
        }
        o->flags |= VORN_OBJECT_DELETED | VORN_OBJECT_HIDDEN;
    }
    impl.generated_objects.swap(generated);
    std::vector<vornObject*> hidden;
    for (vornObject* o : impl.hidden_by_geometry_shaders) {
        if (only && o->material != only) {
            hidden.push_back(o);
            continue;
        }
        o->flags &= ~VORN_OBJECT_HIDDEN;
    }
    impl.hidden_by_geometry_shaders.swap(hidden);
}

}  // namespace

// Runs the geometry shaders of the objects of `only` (every material when null); the number run.
int run_geometry_shaders(vornScene* scene, const vornMaterial* only) {
    if (!scene || !scene->impl) return 0;
    vornScene_impl& impl = *scene->impl;
    undo_last_run(impl, only);
    std::vector<ObjectRecord*> bases;
    for (auto& rec : impl.objects) {
        const vornObject& o = rec->pub;
        if (o.flags & (VORN_OBJECT_DELETED | VORN_OBJECT_GENERATED | VORN_OBJECT_INSTANCE)) continue;
        if (!o.material || !o.material->geometry()) continue;
        if (only && o.material != only) continue;
        bases.push_back(rec.get());
    }
    int run = 0;
    for (ObjectRecord* base : bases) {
        vornShader* shader = base->pub.material->geometry();
        GeometryShaderApi api(scene, *base, shader);
        vorn_call_init_shader(api.ray(), shader);
        shader->generate_geometry(&api);
        api.finish();
        ++run;
    }
    if (run) impl.geometry_changed = true;
    return run;
}

}  // namespace vorn::core
