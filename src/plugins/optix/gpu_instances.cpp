// The scene instances: collection from the hierarchy, the acceleration-structure passes, the
// instance array and the top-level structure.

#include "gpu_instances.h"

#include <cstring>
#include <memory>

#include "gpu_geometry.h"
#include "gpu_material_table.h"
#include "optix_functions.h"
#include "vorn/geometry.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"

namespace {

constexpr uint32_t kHiddenObject = 0x0208C000;
constexpr uint32_t kHiddenMaterial = 0x8004;
constexpr uint32_t kMarkedMaterial = 0x10000;
constexpr uint32_t kSkippedGroup = 0x84800;
constexpr uint32_t kReportedGroup = 0x410000;

// A geometry record of the store for its first user.
template <class Geometry>
std::unique_ptr<Geometry> newGeometry(vornObject* base, uint32_t id) {
    auto g = std::make_unique<Geometry>();
    g->geometry = base;
    g->id = id;
    g->refCount = 1;
    g->replicated = 1;
    return g;
}

int32_t materialId(const vornObject* o) {
    return o && o->material ? o->material->id : -1;
}

uint32_t materialFlags(const vornObject* o) {
    return o && o->material ? o->material->flags : 0;
}

// The geometry-kind flags of a base geometry; a plug-in geometry that hands out curve tables is
// curves even when its core record carries no flag for it.
uint32_t geometryFlags(vornObject* base) {
    uint32_t flags = base->flags;
    if (!(flags & (VORN_OBJECT_TRIMESH | VORN_OBJECT_CURVES)) && base->geometry == VORN_GEOMETRY_PLUGIN) {
        vornCurveMesh probe;
        if (base->info(nullptr, VORN_OBJECT_QUERY_CURVE_MESH, &probe)) flags |= VORN_OBJECT_CURVES;
    }
    return flags;
}

CUdeviceptr devicePointer(const void* p) {
    return static_cast<CUdeviceptr>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

vornGPU_instances::vornGPU_instances(vornGPU_status* status, vornOptix_functions* optix,
                                     vornGPU_geometry* store)
    : status_(status), optix_(optix), store_(store) {}

vornGPU_instances::~vornGPU_instances() {
    record_buffer_.reset();
    instance_buffer_.reset();
    ias_buffer_.reset();
    if (event_) cudaEventDestroy(event_);
}

void vornGPU_instances::prepare(vornScene* scene, OptixDeviceContext context, cudaStream_t stream) {
    context_ = context;
    stream_ = stream;
    ias_buffer_.reset();
    if (event_) {
        cudaEventDestroy(event_);
        event_ = nullptr;
    }
    const unsigned flags = store_ && store_->multiDevice ? cudaEventBlockingSync : cudaEventDefault;
    checkCuda(status_, cudaEventCreateWithFlags(&event_, flags));
    marked_ids_.clear();
    error_info_ = scene ? vorn_get_error_info(scene) : nullptr;
    marked_ = 0;
    info_flag126_ = 0;
}

void vornGPU_instances::collect(vornScene* scene, vornGPU_materials* materials) {
    materials_ = materials;
    if (store_) {
        for (auto& t : store_->triangles) t->refCount = 0;
        for (auto& c : store_->curves) c->refCount = 0;
    }
    objects_.clear();
    if (!scene) return;
    vornRay* ray = vorn_get_primary_ray(scene, 0, 0);
    if (vornHierarchy* h = vorn_scene_hierarchy_get(scene); h && h->root) walk(scene, h->root, materials);
    if (ray) vorn_release_primary_ray(scene, ray);
}

void vornGPU_instances::walk(vornScene* scene, vornGroup_item* group, vornGPU_materials* materials) {
    for (vornGroup_item* child = group->first_child; child; child = child->next) {
        if (child->kind == VORN_ITEM_OBJECT || child->kind == VORN_ITEM_INSTANCE)
            take(scene, child, materials);
        else if (child->kind == VORN_ITEM_GROUP && !(child->flags & kSkippedGroup))
            walk(scene, child, materials);
    }
}

void vornGPU_instances::take(vornScene* scene, vornGroup_item* item, vornGPU_materials* materials) {
    vornObject* object = item->object;
    if (!object) return;
    vornObject* base = object->source(1);
    if (!base) return;
    const bool visible = (object->flags & kHiddenObject) == 0;
    if (!visible) return;
    const uint32_t kind = geometryFlags(base);
    const uint32_t baseId = static_cast<uint32_t>(base->id);
    if (kind & (VORN_OBJECT_TRIMESH | VORN_OBJECT_CURVES)) {
        if (materials && object->material)
            materials->add(static_cast<uint32_t>(materialId(object)), object->id);
        objects_.push_back(object);
        // Each distinct geometry once, however many objects use it.
        if (kind & VORN_OBJECT_TRIMESH) {
            if (vornGPU_triangle* t = store_->findTriangle(baseId)) {
                ++t->refCount;
                return;
            }
            auto t = newGeometry<vornGPU_triangle>(base, baseId);
            vornTrimesh mesh;
            if (base->get_trimesh(mesh)) {
                t->vertexCount = mesh.vertex_count;
                t->triangleCount = mesh.triangle_count;
            }
            store_->addTriangle(std::move(t));
        } else {
            if (vornGPU_curve* c = store_->findCurve(baseId)) {
                ++c->refCount;
                return;
            }
            store_->addCurve(newGeometry<vornGPU_curve>(base, baseId));
        }
        return;
    }
    // Another geometry kind: reported, geometry given as surfaces only when asked for.
    if (!error_info_) return;
    if (kind & VORN_OBJECT_NURBS) {
        const vornGPU_settings* settings = vorn_gpu_settings(scene);
        const bool asked = settings && settings->report_flag40_geometry;
        const bool groupAsks = item->parent && (item->parent->flags & kReportedGroup) == kReportedGroup;
        if (!asked && !groupAsks) return;
    }
    const vornInstaller* installer = base->installer();
    error_info_->unsupported_geometry(item->id, installer ? installer->get_name() : "");
}

void vornGPU_instances::upload(vornScene* scene, vornGPU_materials* materials) {
    if (!store_) return;
    if (!store_->uploadTriangles(scene)) return;
    if (!store_->uploadCurves(scene)) return;
    buildRecords(scene, materials);
}

uint32_t vornGPU_instances::visibilityMask(const vornObject* object) {
    const uint32_t material = materialFlags(object);
    uint32_t mask = ((object->flags & kHiddenObject) == 0 && (material & kHiddenMaterial) == 0) ? 1u : 0u;
    if (marked_ && mask) {
        bool hit = false;
        for (int32_t id : marked_ids_) {
            if (id == object->id) hit = true;
            for (const vornGroup_item* g = object->item ? object->item->parent : nullptr; g && !hit;
                 g = g->parent)
                if (g->id == id) hit = true;
            if (hit) break;
        }
        if (hit) mask |= 4u;
    }
    if (mask && (material & kMarkedMaterial)) {
        mask = 2u;
        marked_ = 1;
    }
    return mask;
}

void vornGPU_instances::buildInstances(vornGPU_materials* materials) {
    ias_buffer_.reset();
    instance_buffer_.reset();
    instances_.clear();
    if (objects_.empty()) {
        top_handle_ = 0;
        return;
    }
    std::vector<OptixInstance> all(objects_.size());
    for (size_t i = 0; i < objects_.size(); ++i) {
        vornObject* object = objects_[i];
        OptixInstance& inst = all[i];
        std::memset(&inst, 0, sizeof inst);
        inst.flags = OPTIX_INSTANCE_FLAG_DISABLE_TRIANGLE_FACE_CULLING | OPTIX_INSTANCE_FLAG_DISABLE_ANYHIT;
        inst.instanceId = static_cast<unsigned>(i);
        const int32_t id = materialId(object);
        const int32_t offset = materials ? materials->sbtOffsetOf(static_cast<uint32_t>(id)) : -1;
        if (offset < 0) {
            vorn_critical("Cannot find material %d\n", id);
            continue;
        }
        inst.sbtOffset = static_cast<unsigned>(offset);
        inst.visibilityMask = visibilityMask(object);
        vornObject* base = object->source(1);
        inst.traversableHandle = base ? store_->handleFor(static_cast<uint32_t>(base->id)) : 0;
        // The core keeps matrices for row vectors: the transposed rows are the instance's rows.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                inst.transform[4 * r + c] = static_cast<float>(object->transform.e[4 * c + r]);
    }
    for (const OptixInstance& inst : all)
        if (inst.traversableHandle != 0) instances_.push_back(inst);
    const uint64_t bytes = sizeof(OptixInstance) * uint64_t(instances_.size());
    if (instances_.empty()) {
        // Nothing to trace: no top-level structure.
        top_handle_ = 0;
        return;
    }
    instance_buffer_ = vornGPU_make_buffer(store_, status_);
    instance_buffer_->upload(instances_.data(), bytes);
    if (vornGPU_failed(status_)) return;
    OptixBuildInput input{};
    input.type = OPTIX_BUILD_INPUT_TYPE_INSTANCES;
    input.instanceArray.instances = devicePointer(instance_buffer_->data);
    input.instanceArray.numInstances = static_cast<unsigned>(instances_.size());
    OptixAccelBuildOptions options{};
    options.buildFlags = OPTIX_BUILD_FLAG_PREFER_FAST_TRACE;
    options.operation = OPTIX_BUILD_OPERATION_BUILD;
    OptixAccelBufferSizes sizes{};
    if (!optix_ || !optix_->accelComputeMemoryUsage(context_, &options, &input, 1, &sizes)) return;
    vornGPU_buffer_ptr temp = vornGPU_make_buffer(store_, status_);
    temp->resize(sizes.tempSizeInBytes);
    ias_buffer_ = vornGPU_make_buffer(store_, status_);
    ias_buffer_->resize(sizes.outputSizeInBytes);
    if (vornGPU_failed(status_)) return;
    OptixTraversableHandle handle = 0;
    if (!optix_->accelBuild(context_, stream_, &options, &input, 1, devicePointer(temp->data), temp->size,
                            devicePointer(ias_buffer_->data), ias_buffer_->size, &handle, nullptr, 0))
        return;
    top_handle_ = handle;
    if (event_) {
        checkCuda(status_, cudaEventRecord(event_, stream_));
        checkCuda(status_, cudaEventSynchronize(event_));
    }
}

uint64_t vornGPU_instances::build(vornScene* scene, vornGPU_materials* materials, vornGPU_scene& params) {
    if (vornGPU_failed(status_)) return 0;
    size_t freeBytes = 0, total = 0;
    checkCuda(status_, cudaMemGetInfo(&freeBytes, &total));
    const bool lowMemory = total > 0 && static_cast<float>(freeBytes) / static_cast<float>(total) < 0.25f;
    if (store_) {
        store_->buildTriangles(scene, lowMemory);
        if (vornGPU_failed(status_)) return 0;
        store_->buildCurves(scene, lowMemory);
        if (vornGPU_failed(status_)) return 0;
    }
    buildInstances(materials);
    if (vornGPU_failed(status_)) return 0;
    return publish(params);
}

uint64_t vornGPU_instances::publish(vornGPU_scene& params) const {
    params.top_handle = top_handle_;
    params.objects = record_buffer_ ? reinterpret_cast<uint64_t>(record_buffer_->data) : 0;
    params.object_count = static_cast<uint32_t>(objects_.size());
    return top_handle_;
}

uint64_t vornGPU_instances::rebuild(vornScene* scene, vornGPU_materials* materials, vornGPU_scene& params) {
    if (vornGPU_failed(status_)) return 0;
    buildRecords(scene, materials);
    buildInstances(materials);
    if (vornGPU_failed(status_)) return 0;
    return publish(params);
}

void vornGPU_instances::update_transforms(vornScene* scene, vornGPU_scene& params) {
    rebuild(scene, materials_, params);
}

void vornGPU_instances::reload_item_material(vornScene* scene, vornGroup_item* item,
                                             vornGPU_materials* materials) {
    vornObject* object = item ? item->object : nullptr;
    if (!object || !object->material || !materials) return;
    const uint32_t id = static_cast<uint32_t>(materialId(object));
    materials->add(id, object->id);
    materials->reloadMaterial(scene, id);
}

void vornGPU_instances::update_materials(vornScene* scene, vornGPU_materials* materials) {
    materialPass(scene, materials);
}

void vornGPU_instances::reset(vornScene*) {
    objects_.clear();
    records_.clear();
    instances_.clear();
    error_info_ = nullptr;
    ias_buffer_.reset();
    record_buffer_.reset();
    instance_buffer_.reset();
    if (event_) {
        cudaEventDestroy(event_);
        event_ = nullptr;
    }
    marked_ids_.clear();
    marked_ = 0;
}

int vornGPU_instances::objectIndexById(int32_t id) const {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->id == id) return static_cast<int>(i);
    return -1;
}

int vornGPU_instances::objectIndex(const void* object) const {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i] == object) return static_cast<int>(i);
    return -1;
}

int32_t vornGPU_instances::programIndex(int32_t material, const vornGPU_materials& materials,
                                        const vornOptix_programs&) const {
    if (material < 0 || materials.slotOf(static_cast<uint32_t>(material)) < 0) return -1;
    const uint64_t record = materials.recordOf(static_cast<uint32_t>(material));
    if (!record) return -1;
    vornGPU_record header{};
    if (cudaMemcpy(&header, reinterpret_cast<const void*>(record), sizeof header, cudaMemcpyDeviceToHost) !=
        cudaSuccess)
        return -1;
    return header.program;
}
