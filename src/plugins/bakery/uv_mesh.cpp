/*
 * Reads an object's mesh once, in the constructor, and keeps pointers to its arrays along with the
 * UV bounds; after a failed query or without UVs, the triangle and UV members stay null or zero.
 */
#include "uv_mesh.h"

#include <algorithm>
#include <limits>

namespace vorn::bake {

UvMesh::UvMesh(vornObject* object) {
    // The first UV replaces both limits; without UVs, min stays above max.
    min_[0] = min_[1] = std::numeric_limits<float>::infinity();
    max_[0] = max_[1] = -std::numeric_limits<float>::infinity();
    geometry_ = vorn_object_geometry(object, 2);
    vornObject* g = vorn_geometry_object(geometry_);
    if (!g || !g->info(nullptr, VORN_OBJECT_QUERY_MESH, &mesh_)) {
        mesh_ = vornTrimesh();
        return;
    }
    // Set before the UV check, so a mesh without UVs still reports its area.
    area_ = mesh_.get_mesh_area();
    if (!mesh_.uvs || mesh_.uv_count == 0) return;
    // Without separate UV indices, the position indices serve.
    triangles_ = mesh_.uv_triangles ? mesh_.uv_triangles : mesh_.triangles;
    triangle_count_ = mesh_.triangle_count;
    uvs_ = mesh_.uvs;
    uv_stride_ = mesh_.uv_stride;
    uv_count_ = mesh_.uv_count;
    for (uint32_t i = 0; i < uv_count_; ++i) {
        const float u = uvs_[i * uv_stride_], v = uvs_[i * uv_stride_ + 1];
        min_[0] = std::min(min_[0], u);
        min_[1] = std::min(min_[1], v);
        max_[0] = std::max(max_[0], u);
        max_[1] = std::max(max_[1], v);
    }
}

void UvMesh::uv_bounds(float min[2], float max[2]) const {
    min[0] = min_[0];
    min[1] = min_[1];
    max[0] = max_[0];
    max[1] = max_[1];
}

}  // namespace vorn::bake
