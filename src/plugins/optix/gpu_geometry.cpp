#include "gpu_geometry.h"

#include "vorn/messages.h"

namespace {

// Evicts a present buffer and gives the size of the copy kept.
uint64_t evictBuffer(vornGPU_multi_buffer_ptr& b, int target) {
    if (!b) return 0;
    b->evict(target);
    return b->bytes();
}

size_t formatBits(const cudaChannelFormatDesc& f) {
    return static_cast<size_t>(f.x + f.y + f.z + f.w);
}

}  // namespace

uint64_t vornGPU_triangle::evict(int target) {
    replicated = 0;
    uint64_t total = evictBuffer(vertices, target);
    for (vornGPU_multi_buffer_ptr* b :
         {&indices, &normals, &normalIndices, &uvs, &uvIndices, &vertexVectors, &gas, &tangents})
        total += evictBuffer(*b, target);
    if (handles) handles->evict(target);
    vorn_info("Evicting vornGPU_triangle %d to device %d.\n%u MB were freed!\n", static_cast<int>(index),
              target, static_cast<unsigned>(total >> 20));
    return total;
}

uint64_t vornGPU_curve::evict(int target) {
    replicated = 0;
    uint64_t total = evictBuffer(segments, target);
    for (vornGPU_multi_buffer_ptr* b : {&points, &gas, &bounds, &vectors, &extras})
        total += evictBuffer(*b, target);
    if (handles) handles->evict(target);
    vorn_info("Evicting vornGPU_curve %d to device %d.\n%u MB were freed!\n", static_cast<int>(index), target,
              static_cast<unsigned>(total >> 20));
    return total;
}

vornGPU_geometry::vornGPU_geometry(vornGPU_status* s, vornOptix_functions* o) : status(s), optix(o) {}

vornGPU_geometry::~vornGPU_geometry() {
    clear();
}

void vornGPU_geometry::addContext(vornGPU_device_context* context) {
    contexts.push_back(context);
    devices.push_back(context->cuda_device());
}

void vornGPU_geometry::addTriangle(std::unique_ptr<vornGPU_triangle> record) {
    record->handles = std::make_unique<vornGPU_handles>();
    record->handles->create(devices);
    record->index = static_cast<uint32_t>(triangles.size());
    triangleIndex[record->id] = triangles.size();
    triangles.push_back(std::move(record));
}

void vornGPU_geometry::addCurve(std::unique_ptr<vornGPU_curve> record) {
    record->handles = std::make_unique<vornGPU_handles>();
    record->handles->create(devices);
    record->index = static_cast<uint32_t>(curves.size());
    curveIndex[record->id] = curves.size();
    curves.push_back(std::move(record));
}

vornGPU_triangle* vornGPU_geometry::findTriangle(uint32_t id) const {
    auto it = triangleIndex.find(id);
    return it == triangleIndex.end() ? nullptr : triangles[it->second].get();
}

vornGPU_curve* vornGPU_geometry::findCurve(uint32_t id) const {
    auto it = curveIndex.find(id);
    return it == curveIndex.end() ? nullptr : curves[it->second].get();
}

uint64_t vornGPU_geometry::handleFor(uint32_t id) const {
    const vornGPU_handles* handles = nullptr;
    bool replicated = true;
    if (vornGPU_triangle* t = findTriangle(id)) {
        handles = t->handles.get();
        replicated = t->replicated != 0;
    } else if (vornGPU_curve* c = findCurve(id)) {
        handles = c->handles.get();
        replicated = c->replicated != 0;
    }
    if (!handles) return 0;
    if (!replicated) return handles->handles.empty() ? 0 : handles->handles[0];
    int current = -1;
    if (cudaGetDevice(&current) != cudaSuccess) return 0;
    return handles->handleFor(current);
}

void vornGPU_geometry::release(vornGPU_triangle& t) {
    for (vornGPU_multi_buffer_ptr* b : {&t.vertices, &t.indices, &t.normals, &t.normalIndices, &t.uvs,
                                        &t.uvIndices, &t.vertexVectors, &t.gas, &t.tangents})
        b->reset();
    if (!t.handles) t.handles = std::make_unique<vornGPU_handles>();
    t.handles->create(devices);
    t.flags = 0;
    t.replicated = 1;
}

void vornGPU_geometry::release(vornGPU_curve& c) {
    for (vornGPU_multi_buffer_ptr* b : {&c.segments, &c.points, &c.vectors, &c.extras, &c.bounds, &c.gas})
        b->reset();
    if (!c.handles) c.handles = std::make_unique<vornGPU_handles>();
    c.handles->create(devices);
    c.flags = 0;
    c.replicated = 1;
}

void vornGPU_geometry::clear() {
    for (auto& t : triangles) release(*t);
    for (auto& c : curves) release(*c);
    triangles.clear();
    curves.clear();
    triangleIndex.clear();
    curveIndex.clear();
}

vornGPU_multi_buffer_ptr vornGPU_geometry::newBuffer() {
    vornGPU_multi_buffer_ptr b(new vornGPU_multi_buffer);
    b->create(status, devices, this);
    return b;
}

bool vornGPU_geometry::ensureFree(int device, uint64_t bytes) {
    if (!multiDevice) return true;
    vornGPU_device_guard guard(status);
    guard.select(device);
    size_t freeBytes = 0, total = 0;
    checkCuda(status, cudaMemGetInfo(&freeBytes, &total));
    // A device whose memory cannot be read has nothing to budget against.
    if (total == 0) return false;
    if (freeBytes <= bytes || static_cast<float>(freeBytes - bytes) / static_cast<float>(total) <= 0.1f) {
        vorn_info("Trying to evict %u MB from device %d\n", static_cast<unsigned>(bytes >> 20), device);
        evict(device, bytes);
        checkCuda(status, cudaMemGetInfo(&freeBytes, &total));
        synchronize();
    }
    return freeBytes > bytes;
}

bool vornGPU_geometry::reserve(uint64_t bytes) {
    if (!multiDevice) return true;
    int current = 0;
    if (!checkCuda(status, cudaGetDevice(&current))) return false;
    return ensureFree(current, bytes);
}

bool vornGPU_geometry::allocArray(cudaArray_t* array, const cudaChannelFormatDesc& format, size_t width) {
    if (multiDevice) reserve(width * formatBits(format) / 8);
    return checkCuda(status, cudaMallocArray(array, &format, width, 0, 0));
}

bool vornGPU_geometry::allocArray2D(cudaArray_t* array, const cudaChannelFormatDesc& format, size_t width,
                                    size_t height) {
    if (multiDevice) reserve(width * formatBits(format) / 8 * height);
    return checkCuda(status, cudaMallocArray(array, &format, width, height, 0));
}

bool vornGPU_geometry::allocArray3D(cudaArray_t* array, const cudaChannelFormatDesc& format,
                                    cudaExtent extent) {
    if (multiDevice) reserve(extent.width * extent.height * extent.depth * formatBits(format) / 8);
    return checkCuda(status, cudaMalloc3DArray(array, &format, extent, 0));
}

unsigned vornGPU_geometry::bestDevice() {
    unsigned best = ~0u;
    size_t bestFree = 0;
    vornGPU_device_guard guard(status);
    for (int d : devices) {
        guard.select(d);
        size_t freeBytes = 0, total = 0;
        if (!checkCuda(status, cudaMemGetInfo(&freeBytes, &total))) continue;
        if (best == ~0u || freeBytes > bestFree) {
            best = static_cast<unsigned>(d);
            bestFree = freeBytes;
        }
    }
    if (best == ~0u && !devices.empty()) best = static_cast<unsigned>(devices[0]);
    return best;
}

void vornGPU_geometry::waitFor(int device) {
    for (vornGPU_device_context* c : contexts)
        if (c->cuda_device() == device) {
            vornGPU_device_guard guard(status);
            guard.select(device);
            checkCuda(status, cudaEventRecord(c->completion_event(), c->stream()));
            checkCuda(status, cudaEventSynchronize(c->completion_event()));
            return;
        }
}

void vornGPU_geometry::synchronize() {
    vornGPU_device_guard guard(status);
    for (vornGPU_device_context* c : contexts) {
        guard.select(c->cuda_device());
        checkCuda(status, cudaEventRecord(c->completion_event(), c->stream()));
        checkCuda(status, cudaEventSynchronize(c->completion_event()));
    }
}

bool vornGPU_geometry::evict(int device, uint64_t bytes) {
    if (!multiDevice) return false;
    vornGPU_device_guard guard(status);
    guard.select(device);
    uint64_t freed = 0;
    while (freed < bytes) {
        vornGPU_triangle* triangle = nullptr;
        vornGPU_curve* curve = nullptr;
        uint64_t best = 0;
        for (auto& t : triangles) {
            if (!t->replicated || (t->flags & VORN_GPU_GEOMETRY_BUSY) || !t->vertices) continue;
            const uint64_t s = t->size();
            if ((!triangle && !curve) || s > best) {
                triangle = t.get();
                best = s;
            }
        }
        for (auto& c : curves) {
            if (!c->replicated || (c->flags & VORN_GPU_GEOMETRY_BUSY) || !c->segments) continue;
            const uint64_t s = c->size();
            if ((!triangle && !curve) || s > best) {
                triangle = nullptr;
                curve = c.get();
                best = s;
            }
        }
        if (!triangle && !curve) break;
        const int target = static_cast<int>(bestDevice());
        freed += triangle ? triangle->evict(target) : curve->evict(target);
        evicted = 1;
        waitFor(target);
    }
    return true;
}
