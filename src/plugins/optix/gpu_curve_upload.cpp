// Curve sets onto the devices as custom primitives: the geometry's tables copied unchanged and
// one host-computed box per segment, largest set first, after the triangle meshes and under the
// same budget.

#include <limits>
#include <queue>
#include <vector>

#include "gpu_geometry.h"
#include "vorn/geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace {

// Returns false for a null geometry or one that does not answer the curve query; the mesh must not
// be read then.
bool queryCurves(vornObject* geometry, vornCurveMesh& mesh) {
    return geometry && geometry->info(nullptr, VORN_OBJECT_QUERY_CURVE_MESH, &mesh);
}

// The record keeps 32-bit counts: a larger set is refused rather than cut short.
bool countsFit(const vornCurveMesh& m, const vornGPU_curve& c) {
    // The limit is 64-bit so the test comes before any narrowing: 4294967295 passes, 4294967296 is
    // refused. Negative counts are refused too, since the casts to uint32_t in uploadCurves would
    // turn them into huge values.
    constexpr int64_t limit = std::numeric_limits<uint32_t>::max();
    if (m.vertex_count < 0 || m.segment_count < 0 || m.curve_count < 0 || m.uv_count < 0 ||
        m.vertex_count > limit || m.segment_count > limit || m.curve_count > limit || m.uv_count > limit) {
        const char* name = c.geometry && c.geometry->name ? c.geometry->name : "";
        vorn_critical("Curve geometry \"%s\" has more points, segments or vectors than the GPU can take\n",
                      name);
        return false;
    }
    return true;
}

}  // namespace

// Bytes at the strides uploadCurves copies with: 1000 points, 900 segments and 100 vectors give
// 1200 + 32000 + 7200 = 40400.
uint64_t vornGPU_geometry::curveEstimate(uint64_t points, uint64_t segments, uint64_t vectors) {
    return 12 * vectors + 32 * points + 8 * segments;
}

bool vornGPU_geometry::uploadCurves(vornScene* scene) {
    if (curves.empty()) return true;
    // A priority_queue keeps the greatest element on top, so comparing by smaller size() brings
    // out the largest set first.
    auto larger = [](vornGPU_curve* a, vornGPU_curve* b) { return a->size() < b->size(); };
    std::priority_queue<vornGPU_curve*, std::vector<vornGPU_curve*>, decltype(larger)> heap(larger);
    for (auto& c : curves) {
        if (c->flags & VORN_GPU_GEOMETRY_UPLOADED) continue;
        vornCurveMesh mesh;
        if (!queryCurves(c->geometry, mesh)) continue;
        // The counts are still unchecked here: clamping at zero keeps a negative one from becoming
        // a huge unsigned estimate, and countsFit turns that set away later.
        c->estimate = curveEstimate(uint64_t(std::max<int64_t>(mesh.vertex_count, 0)),
                                    uint64_t(std::max<int64_t>(mesh.segment_count, 0)),
                                    uint64_t(std::max<int64_t>(mesh.curve_count, 0)));
        heap.push(c.get());
    }
    const size_t total = triangles.size() + curves.size();
    // Counting continues after the triangle meshes and scales to half the progress bar: with 30
    // meshes and 10 curve sets the first set reports 0.5 * 31 / 40 = 0.3875.
    size_t counter = triangles.size();
    while (!heap.empty()) {
        vornGPU_curve* c = heap.top();
        heap.pop();
        ++counter;
        if (scene) vorn_progress_set(scene, static_cast<float>(0.5 * double(counter) / double(total)));
        // Set before the checks below, so a refused set is not tried again while the flag stands.
        c->flags |= VORN_GPU_GEOMETRY_UPLOADED;
        vornCurveMesh mesh;
        if (!queryCurves(c->geometry, mesh) || !countsFit(mesh, *c)) continue;
        c->flags |= VORN_GPU_GEOMETRY_BUSY;
        // Room is sought on every device before any buffer of this set is made; the failing exit
        // has to lower BUSY itself.
        for (int device : devices)
            if (!ensureFree(device, c->estimate)) {
                vorn_critical("Failed to evict part!?\n");
                c->flags &= ~VORN_GPU_GEOMETRY_BUSY;
                checkCuda(status, cudaErrorMemoryAllocation);
                return false;
            }
        c->segmentCount = static_cast<uint32_t>(mesh.segment_count);
        c->pointCount = static_cast<uint32_t>(mesh.vertex_count);
        c->vectorCount = static_cast<uint32_t>(mesh.curve_count);
        c->segments = newBuffer();
        c->segments->upload(mesh.segments, 8 * uint64_t(c->segmentCount));
        c->points = newBuffer();
        c->points->upload(mesh.vertices, 32 * uint64_t(c->pointCount));
        c->vectors = newBuffer();
        c->vectors->upload(mesh.curves, 12 * uint64_t(c->vectorCount));
        if (mesh.uv_count != 0) {
            c->extras = newBuffer();
            c->extras->upload(mesh.uvs, 8 * uint64_t(mesh.uv_count));
        }
        // Six floats per segment, low corner then high corner, matching the 24 bytes per box
        // uploaded below: segment 2 has its low corner at float 12 and its high corner at float
        // 15.
        std::vector<float> boxes(size_t(6) * c->segmentCount);
        for (uint32_t i = 0; i < c->segmentCount; ++i) {
            double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            c->geometry->get_primitive_bounding_box(lo, hi, static_cast<int>(i));
            for (int k = 0; k < 3; ++k) {
                boxes[6 * size_t(i) + k] = static_cast<float>(lo[k]);
                boxes[6 * size_t(i) + 3 + k] = static_cast<float>(hi[k]);
            }
        }
        c->bounds = newBuffer();
        c->bounds->upload(boxes.data(), 24 * uint64_t(c->segmentCount));
        c->gas = newBuffer();
        c->flags &= ~VORN_GPU_GEOMETRY_BUSY;
    }
    return true;
}
