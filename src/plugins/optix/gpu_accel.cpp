// Geometry acceleration structures: one compacted structure per uploaded record and device it
// lives on, its handle in the record's handle table. Triangle builds share growing working
// buffers across the pass; curve builds use fresh ones each.

#include <map>
#include <vector>

#include "gpu_geometry.h"
#include "optix_functions.h"
#include "solmere_optix/optix_api.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace {

// The devices a record is built for, each with its handle slot.
struct Target {
    int device;
    OptixTraversableHandle* slot;
};

std::vector<Target> targetsOf(vornGPU_handles& handles, const std::vector<int>& devices) {
    std::vector<Target> out;
    if (handles.resident) {
        if (!handles.handles.empty())
            out.push_back({handles.device, reinterpret_cast<OptixTraversableHandle*>(&handles.handles[0])});
        return out;
    }
    for (size_t i = 0; i < devices.size(); ++i)
        if (i < handles.handles.size())
            out.push_back({devices[i], reinterpret_cast<OptixTraversableHandle*>(&handles.handles[i])});
    return out;
}

OptixAccelBuildOptions compactingOptions() {
    OptixAccelBuildOptions o{};
    o.buildFlags = OPTIX_BUILD_FLAG_ALLOW_COMPACTION;
    o.operation = OPTIX_BUILD_OPERATION_BUILD;
    return o;
}

void waitStream(vornGPU_status* status, vornGPU_device_context* c) {
    if (!c) return;
    checkCuda(status, cudaEventRecord(c->completion_event(), c->stream()));
    checkCuda(status, cudaEventSynchronize(c->completion_event()));
}

CUdeviceptr devicePointer(const void* p) {
    return static_cast<CUdeviceptr>(reinterpret_cast<uintptr_t>(p));
}

uint64_t readWord(vornGPU_status* status, const vornGPU_buffer& word) {
    uint64_t value = 0;
    if (word.data) checkCuda(status, cudaMemcpy(&value, word.data, 8, cudaMemcpyDeviceToHost));
    return value;
}

}  // namespace

vornGPU_device_context* vornGPU_geometry::contextFor(int device) const {
    for (vornGPU_device_context* c : contexts)
        if (c->cuda_device() == device) return c;
    return nullptr;
}

void vornGPU_geometry::buildTriangles(vornScene* scene, bool lowMemory) {
    struct Work {
        vornGPU_buffer_ptr word, temp, output;
    };
    std::map<int, Work> work;
    {
        vornGPU_device_guard guard(status);
        for (int d : devices) {
            guard.select(d);
            Work& w = work[d];
            w.word = vornGPU_make_buffer(this, status);
            w.temp = vornGPU_make_buffer(this, status);
            w.output = vornGPU_make_buffer(this, status);
            w.word->resize(8);
        }
    }
    const size_t total = triangles.size() + curves.size();
    const OptixAccelBuildOptions options = compactingOptions();
    const unsigned geometryFlags = OPTIX_GEOMETRY_FLAG_DISABLE_ANYHIT;
    for (size_t j = 0; j < triangles.size() && !vornGPU_failed(status); ++j) {
        vornGPU_triangle& t = *triangles[j];
        if (scene) vorn_progress_set(scene, static_cast<float>(0.5 + 0.5 * double(j + 1) / double(total)));
        if (t.refCount == 0 && lowMemory) {
            release(t);
            continue;
        }
        if (!(t.flags & VORN_GPU_GEOMETRY_UPLOADED) || !t.handles) continue;
        t.flags |= VORN_GPU_GEOMETRY_BUSY;
        vornGPU_device_guard guard(status);
        for (const Target& target : targetsOf(*t.handles, devices)) {
            if (*target.slot != 0 || !t.vertices || !t.gas) continue;
            vornGPU_device_context* context = contextFor(target.device);
            if (!context || !context->optix_device_context()) continue;
            guard.select(target.device);
            Work& w = work[target.device];
            const CUdeviceptr vertices = devicePointer(t.vertices->pointer());
            OptixBuildInput input{};
            input.type = OPTIX_BUILD_INPUT_TYPE_TRIANGLES;
            OptixBuildInputTriangleArray& a = input.triangleArray;
            a.vertexBuffers = &vertices;
            a.numVertices = t.vertexCount;
            a.vertexFormat = OPTIX_VERTEX_FORMAT_FLOAT3;
            a.vertexStrideInBytes = 12;
            a.indexBuffer = devicePointer(t.indices ? t.indices->pointer() : nullptr);
            a.numIndexTriplets = t.triangleCount;
            a.indexFormat = OPTIX_INDICES_FORMAT_UNSIGNED_INT3;
            a.indexStrideInBytes = 12;
            a.flags = &geometryFlags;
            a.numSbtRecords = 1;
            OptixAccelBufferSizes sizes{};
            OptixDeviceContext oc = context->optix_device_context();
            if (!optix->accelComputeMemoryUsage(oc, &options, &input, 1, &sizes)) break;
            if (!ensureFree(target.device, sizes.tempSizeInBytes + sizes.outputSizeInBytes)) {
                checkCuda(status, cudaErrorMemoryAllocation);
                break;
            }
            if (multiDevice) synchronize();
            if (sizes.tempSizeInBytes > w.temp->size) w.temp->resize(sizes.tempSizeInBytes);
            if (sizes.outputSizeInBytes > w.output->size) w.output->resize(sizes.outputSizeInBytes);
            if (vornGPU_failed(status)) break;
            OptixAccelEmitDesc emitted{devicePointer(w.word->data), OPTIX_PROPERTY_TYPE_COMPACTED_SIZE};
            if (!optix->accelBuild(oc, context->stream(), &options, &input, 1, devicePointer(w.temp->data),
                                   w.temp->size, devicePointer(w.output->data), w.output->size, target.slot,
                                   &emitted, 1))
                break;
            const uint64_t compacted = readWord(status, *w.word);
            if (multiDevice) waitStream(status, context);
            t.gas->resize(compacted);
            if (vornGPU_failed(status)) break;
            if (!optix->accelCompact(oc, context->stream(), *target.slot, devicePointer(t.gas->pointer()),
                                     t.gas->bytes(), target.slot))
                break;
            if (multiDevice) {
                synchronize();
                waitStream(status, context);
            }
            checkCuda(status, cudaGetLastError());
        }
        if (vornGPU_failed(status)) break;
        t.flags |= VORN_GPU_GEOMETRY_BUILT;
        t.flags &= ~VORN_GPU_GEOMETRY_BUSY;
    }
    vornGPU_device_guard guard(status);
    for (auto& [device, w] : work) {
        guard.select(device);
        w.word.reset();
        w.temp.reset();
        w.output.reset();
    }
}

void vornGPU_geometry::buildCurves(vornScene* scene, bool lowMemory) {
    if (curves.empty()) return;
    const size_t total = triangles.size() + curves.size();
    size_t counter = triangles.size();
    for (size_t i = 0; i < curves.size() && !vornGPU_failed(status); ++i) {
        if (scene)
            vorn_progress_set(scene, static_cast<float>(0.5 + 0.5 * double(counter + 1) / double(total)));
        ++counter;
        if (curves[i]->refCount == 0 && lowMemory)
            release(*curves[i]);
        else
            buildCurve(i);
    }
}

void vornGPU_geometry::buildCurve(size_t index) {
    if (index >= curves.size()) return;
    vornGPU_curve& c = *curves[index];
    if (!(c.flags & VORN_GPU_GEOMETRY_UPLOADED) || (c.flags & VORN_GPU_GEOMETRY_BUILT) || !c.handles) return;
    c.flags |= VORN_GPU_GEOMETRY_BUSY;
    const OptixAccelBuildOptions options = compactingOptions();
    const unsigned geometryFlags = OPTIX_GEOMETRY_FLAG_NONE;
    {
        vornGPU_device_guard guard(status);
        for (const Target& target : targetsOf(*c.handles, devices)) {
            if (*target.slot != 0 || !c.segments || !c.bounds || !c.gas) continue;
            vornGPU_device_context* context = contextFor(target.device);
            if (!context || !context->optix_device_context()) continue;
            guard.select(target.device);
            OptixDeviceContext oc = context->optix_device_context();
            const CUdeviceptr boxes = devicePointer(c.bounds->pointer());
            OptixBuildInput input{};
            input.type = OPTIX_BUILD_INPUT_TYPE_CUSTOM_PRIMITIVES;
            OptixBuildInputCustomPrimitiveArray& a = input.customPrimitiveArray;
            a.aabbBuffers = &boxes;
            a.numPrimitives = c.segmentCount;
            a.strideInBytes = 0;
            a.flags = &geometryFlags;
            a.numSbtRecords = 1;
            OptixAccelBufferSizes sizes{};
            if (!optix->accelComputeMemoryUsage(oc, &options, &input, 1, &sizes)) break;
            vornGPU_buffer_ptr word = vornGPU_make_buffer(this, status);
            word->resize(8);
            if (!ensureFree(target.device, sizes.tempSizeInBytes + sizes.outputSizeInBytes)) {
                checkCuda(status, cudaErrorMemoryAllocation);
                break;
            }
            vornGPU_buffer_ptr temp = vornGPU_make_buffer(this, status);
            vornGPU_buffer_ptr output = vornGPU_make_buffer(this, status);
            if (sizes.tempSizeInBytes) temp->resize(sizes.tempSizeInBytes);
            if (sizes.outputSizeInBytes) output->resize(sizes.outputSizeInBytes);
            if (vornGPU_failed(status)) break;
            OptixAccelEmitDesc emitted{devicePointer(word->data), OPTIX_PROPERTY_TYPE_COMPACTED_SIZE};
            if (!optix->accelBuild(oc, context->stream(), &options, &input, 1, devicePointer(temp->data),
                                   temp->size, devicePointer(output->data), output->size, target.slot,
                                   &emitted, 1))
                break;
            const uint64_t compacted = readWord(status, *word);
            waitStream(status, context);
            temp.reset();
            c.gas->resize(compacted);
            if (vornGPU_failed(status)) break;
            if (!optix->accelCompact(oc, context->stream(), *target.slot, devicePointer(c.gas->pointer()),
                                     c.gas->bytes(), target.slot))
                break;
            waitStream(status, context);
            checkCuda(status, cudaGetLastError());
            output.reset();
            size_t freeBytes = 0, totalBytes = 0;
            checkCuda(status, cudaMemGetInfo(&freeBytes, &totalBytes));
            vorn_info("Build acceleration structure (%u MB) (GPU %u MB / %u MB)\n",
                      static_cast<unsigned>(compacted >> 20),
                      static_cast<unsigned>((totalBytes - freeBytes) >> 20),
                      static_cast<unsigned>(totalBytes >> 20));
        }
    }
    if (vornGPU_failed(status)) return;
    c.flags |= VORN_GPU_GEOMETRY_BUILT;
    c.flags &= ~VORN_GPU_GEOMETRY_BUSY;
}
