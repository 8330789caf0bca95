// Members of the renderer-API helper records that the program supplies: the owning mesh record,
// the string set's default construction and assignment, and the assignments of the triangle
// record and the sampling utility. Renderer plug-ins link the same definitions.

#include <new>

#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/rt_api.h"
#include "vorn/string_db.h"

// ---- vornRT_mesh ----

namespace {
std::shared_ptr<vornTrimesh> new_trimesh() {
    void* memory = vorn_malloc(sizeof(vornTrimesh));
    if (!memory) return nullptr;
    // vornTrimesh has nothing to destroy: its arrays are shared with the objects that filled them.
    return std::shared_ptr<vornTrimesh>(new (memory) vornTrimesh(), [](vornTrimesh* m) { vorn_free(m); });
}
}  // namespace

vornRT_mesh::vornRT_mesh() : own_mesh_(new_trimesh()) {
    mesh = own_mesh_.get();
}

vornRT_mesh::~vornRT_mesh() = default;

vornRT_mesh::vornRT_mesh(const vornRT_mesh& other) = default;

vornRT_mesh& vornRT_mesh::operator=(const vornRT_mesh& other) = default;

// ---- vornString_db ----

vornString_db::vornString_db() : vornString_db(2048) {}

vornString_db::vornString_db(const vornString_db& other) = default;

vornString_db& vornString_db::operator=(const vornString_db& other) = default;

// ---- vornSource_triangle, vornRT_utility ----

vornSource_triangle& vornSource_triangle::operator=(const vornSource_triangle& other) {
    for (int i = 0; i < 7; ++i) words[i] = other.words[i];
    return *this;
}

vornSource_triangle& vornSource_triangle::operator=(vornSource_triangle&& other) {
    return *this = static_cast<const vornSource_triangle&>(other);
}

vornRT_utility& vornRT_utility::operator=(const vornRT_utility&) {
    return *this;
}

vornRT_utility& vornRT_utility::operator=(vornRT_utility&&) {
    return *this;
}
