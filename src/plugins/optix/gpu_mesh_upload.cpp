// Triangle meshes onto the devices: estimate, room on every device, then the arrays, largest mesh
// first so that the budget meets the big allocations while there is still something to evict.
// Uv tangent vectors follow on demand.

#include <queue>
#include <utility>
#include <vector>

#include "gpu_geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace {

// A separate index array that is the vertex index array itself counts as absent.
const uint32_t* separate(const uint32_t* indices, const vornTrimesh& mesh) {
    return indices && indices != mesh.triangles ? indices : nullptr;
}

bool readMesh(vornObject* geometry, vornTrimesh& mesh) {
    return geometry && geometry->get_trimesh(mesh);
}

void uploadArray(vornGPU_geometry& store, vornGPU_multi_buffer_ptr& buffer, const void* host,
                 uint64_t bytes) {
    buffer = store.newBuffer();
    buffer->upload(host, bytes);
}

}  // namespace

uint64_t vornGPU_geometry::meshEstimate(const vornTrimesh& m) {
    const uint64_t vertices = m.vertex_count, triangles = m.triangle_count;
    uint64_t bytes = 12 * (vertices + triangles);
    if (m.has_normals()) {
        bytes += 12 * uint64_t(m.normal_count);
        if (separate(m.normal_triangles, m)) bytes += 12 * triangles;
    }
    if (m.has_uv() && m.uv_stride == 2) {
        bytes += 8 * uint64_t(m.uv_count);
        if (separate(m.uv_triangles, m)) bytes += 12 * triangles;
    }
    if (m.colors) bytes += 12 * vertices;
    bytes += 12 * uint64_t(m.uv_count) * m.uv_stride;  // room for the tangent vectors
    return bytes;
}

bool vornGPU_geometry::uploadTriangles(vornScene* scene) {
    auto larger = [](vornGPU_triangle* a, vornGPU_triangle* b) { return a->size() < b->size(); };
    std::priority_queue<vornGPU_triangle*, std::vector<vornGPU_triangle*>, decltype(larger)> heap(larger);
    for (auto& t : triangles) {
        if (t->flags & VORN_GPU_GEOMETRY_UPLOADED) continue;
        vornTrimesh mesh;
        if (!readMesh(t->geometry, mesh)) {
            vorn_critical("Failed to retrieve triangle information!?\n");
            continue;
        }
        t->estimate = meshEstimate(mesh);
        heap.push(t.get());
    }
    const size_t total = triangles.size() + curves.size();
    for (size_t k = 0; !heap.empty(); ++k) {
        vornGPU_triangle* t = heap.top();
        heap.pop();
        if (scene) vorn_progress_set(scene, static_cast<float>(0.5 * double(k + 1) / double(total)));
        if (t->flags & VORN_GPU_GEOMETRY_UPLOADED) continue;
        t->flags |= VORN_GPU_GEOMETRY_UPLOADED;
        vornTrimesh mesh;
        if (!readMesh(t->geometry, mesh) || mesh.vertex_count == 0 || !mesh.vertices) {
            vorn_critical("Failed to retrieve triangle information!?\n");
            continue;
        }
        t->flags |= VORN_GPU_GEOMETRY_BUSY;
        for (int device : devices)
            if (!ensureFree(device, t->estimate)) {
                vorn_critical("Failed to evict part!?\n");
                t->flags &= ~VORN_GPU_GEOMETRY_BUSY;
                checkCuda(status, cudaErrorMemoryAllocation);
                return false;
            }
        const uint64_t vertices = mesh.vertex_count, count = mesh.triangle_count;
        uploadArray(*this, t->vertices, mesh.vertices, 12 * vertices);
        uploadArray(*this, t->indices, mesh.triangles, 12 * count);
        if (mesh.has_normals() && mesh.normals) {
            uploadArray(*this, t->normals, mesh.normals, 12 * uint64_t(mesh.normal_count));
            if (const uint32_t* n = separate(mesh.normal_triangles, mesh))
                uploadArray(*this, t->normalIndices, n, 12 * count);
        }
        if (mesh.has_uv() && mesh.uv_stride == 2 && mesh.uvs) {
            uploadArray(*this, t->uvs, mesh.uvs, 8 * uint64_t(mesh.uv_count));
            if (const uint32_t* u = separate(mesh.uv_triangles, mesh))
                uploadArray(*this, t->uvIndices, u, 12 * count);
        }
        if (mesh.colors) uploadArray(*this, t->vertexVectors, mesh.colors, 12 * vertices);
        t->gas = newBuffer();
        t->flags &= ~VORN_GPU_GEOMETRY_BUSY;
    }
    return true;
}

void* vornGPU_geometry::tangentsFor(uint32_t id) {
    vornGPU_triangle* t = findTriangle(id);
    if (!t) return nullptr;
    vornTrimesh mesh;
    if (!readMesh(t->geometry, mesh)) return nullptr;
    float* computed = nullptr;
    if (!mesh.uv_tangents) {
        if (!mesh.compute_uv_tangent_vectors() || !mesh.uv_tangents) return nullptr;
        computed = mesh.uv_tangents;
    }
    if (!t->tangents) {
        t->tangents = newBuffer();
        // An evicted record keeps everything on its resident device.
        if (t->handles && t->handles->resident) t->tangents->evict(t->handles->device);
        t->tangents->upload(mesh.uv_tangents, 12 * uint64_t(mesh.uv_stride) * mesh.uv_count);
    }
    vorn_free(computed);
    return t->tangents->pointer();
}
