#pragma once
// The geometry store: device copies of the scene's triangle meshes and curve sets across
// renderings, and the device-memory budget. With several devices, a device short of memory pushes
// replicated geometry off to the device with the most free memory (eviction).

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_memory.h"

class vornObject;
class vornOptix_functions;
struct vornScene;

enum : uint32_t {
    VORN_GPU_GEOMETRY_UPLOADED = 1u << 0,
    VORN_GPU_GEOMETRY_BUILT = 1u << 1,
    VORN_GPU_GEOMETRY_BUSY = 1u << 2,  // being uploaded or built: not evictable
};

class vornGPU_triangle final {
public:
    virtual uint64_t evict(int device);  // bytes the other devices got back
    virtual uint64_t size() { return estimate; }

    vornGPU_multi_buffer_ptr vertices, indices, normals, normalIndices, uvs, uvIndices, vertexVectors, gas,
        tangents;
    vornObject* geometry = nullptr;  // the base geometry
    uint32_t index = 0;
    uint32_t id = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t refCount = 1;
    std::unique_ptr<vornGPU_handles> handles;
    uint32_t flags = 0;
    uint32_t replicated = 1;
    uint64_t estimate = 0;
};

class vornGPU_curve final {
public:
    virtual uint64_t evict(int device);
    virtual uint64_t size() { return estimate; }

    vornGPU_multi_buffer_ptr segments, points, vectors, extras, bounds, gas;
    vornObject* geometry = nullptr;  // the base geometry
    uint32_t index = 0;
    uint32_t id = 0;
    uint32_t segmentCount = 0;
    uint32_t pointCount = 0;
    uint32_t vectorCount = 0;
    uint32_t flags = 0;
    uint32_t refCount = 1;
    std::unique_ptr<vornGPU_handles> handles;
    uint8_t replicated = 1;
    uint64_t estimate = 0;
};

class vornGPU_geometry final : public vornGPU_memory {
public:
    vornGPU_geometry(vornGPU_status* status, vornOptix_functions* optix);
    ~vornGPU_geometry() override;
    vornGPU_geometry(const vornGPU_geometry&) = delete;
    vornGPU_geometry& operator=(const vornGPU_geometry&) = delete;

    bool ensureFree(int device, uint64_t bytes) override;
    bool reserve(uint64_t bytes) override;
    bool allocArray(cudaArray_t* array, const cudaChannelFormatDesc& format, size_t width) override;
    bool allocArray2D(cudaArray_t* array, const cudaChannelFormatDesc& format, size_t width,
                      size_t height) override;
    bool allocArray3D(cudaArray_t* array, const cudaChannelFormatDesc& format, cudaExtent extent) override;
    unsigned bestDevice() override;
    void synchronize() override;

    void addContext(vornGPU_device_context* context);
    void addTriangle(std::unique_ptr<vornGPU_triangle> record);
    void addCurve(std::unique_ptr<vornGPU_curve> record);
    vornGPU_triangle* findTriangle(uint32_t id) const;
    vornGPU_curve* findCurve(uint32_t id) const;
    uint64_t handleFor(uint32_t id) const;
    void clear();
    void release(vornGPU_triangle& record);
    void release(vornGPU_curve& record);
    bool evict(int device, uint64_t bytes);

    // An empty multi-buffer over the store's devices, consulting this budget.
    vornGPU_multi_buffer_ptr newBuffer();

    // Uploads (largest first) every record not yet uploaded; false when a device had no room even
    // after eviction (the status word is then 3).
    bool uploadTriangles(vornScene* scene);
    bool uploadCurves(vornScene* scene);
    // The uv tangent vectors of a triangle geometry on the current device, made on first use.
    void* tangentsFor(uint32_t id);
    // The acceleration-structure passes: triangles, then curves. Unused geometry is released when
    // lowMemory is set.
    void buildTriangles(vornScene* scene, bool lowMemory);
    void buildCurves(vornScene* scene, bool lowMemory);
    void buildCurve(size_t index);
    // The registered context of a CUDA device, or null.
    vornGPU_device_context* contextFor(int device) const;

    // Estimated device bytes of a mesh and of a curve set (64-bit throughout).
    static uint64_t meshEstimate(const struct vornTrimesh& mesh);
    static uint64_t curveEstimate(uint64_t points, uint64_t segments, uint64_t vectors);

    vornGPU_status* status = nullptr;
    vornOptix_functions* optix = nullptr;
    uint8_t multiDevice = 0;
    std::unordered_map<uint32_t, size_t> triangleIndex;
    std::vector<std::unique_ptr<vornGPU_triangle>> triangles;
    std::map<uint32_t, size_t> curveIndex;
    std::vector<std::unique_ptr<vornGPU_curve>> curves;
    std::vector<vornGPU_device_context*> contexts;
    std::vector<int> devices;
    uint8_t evicted = 0;

private:
    void waitFor(int device);
};
