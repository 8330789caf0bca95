/*
 * Lets the render export read a project document as plain views, counts and material ids. The
 * house mesh is built and copied under a lock first, and house_mesh then serves that copy; without
 * a build it serves the document's own lists. Material requests pick an entry of the document and
 * hand it to the ModelMaterialDefinitions object, which returns the shader id. Furniture and
 * imported data are read from the live document, outside that lock. The document and the
 * definitions are held by reference and must outlive this object.
 */
#include "project_geometry_source.h"

#include <algorithm>

#include "furniture_item.h"
#include "mesh/renderer_materials.h"
#include "scene.h"
#include "surface_material.h"

namespace render {

int ModelRendererMaterials::surface(vornScene_api& api, const surface_material& material) {
    return model_export::add_surface_material(api, material);
}

int ModelRendererMaterials::thin_glass(vornScene_api& api, const float transmittance[3]) {
    return model_export::add_thin_glass(api, transmittance);
}

int ModelRendererMaterials::imported(vornScene_api& api, const imported_material& material) {
    return model_export::add_imported_material(api, material, true);
}

ProjectGeometrySource::ProjectGeometrySource(scene& document, ModelMaterialDefinitions& materials,
                                             std::function<void(scene&)> build_mesh)
    : document_(document), materials_(materials), build_mesh_(std::move(build_mesh)) {}

// Call before house_mesh when the export needs its own copy. Without a builder nothing is copied
// and built_ stays false.
void ProjectGeometrySource::build_house_mesh() {
    if (!build_mesh_) return;
    // A task thread builds while the window may draw from the same lists, or rebuild them.
    std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
    build_mesh_(document_);
    // The copy is taken under the same lock as the build, so no other holder of the lock can
    // change the lists between the two steps.
    exported_ = document_.building.mesh();
    built_ = true;
}

HouseMeshView ProjectGeometrySource::house_mesh() const {
    return house_mesh_view(built_ ? exported_ : document_.building.mesh());
}

int ProjectGeometrySource::define_surface_material(vornScene_api& api, HouseSurface surface) {
    using set = surface_material_set;
    // The switch has no default, so a value outside its cases would take the floor's material. A
    // new HouseSurface needs its own case here.
    set::surface_slot slot = set::floor;
    switch (surface) {
        case HouseSurface::floor:
            slot = set::floor;
            break;
        case HouseSurface::ceiling:
            slot = set::ceiling;
            break;
        case HouseSurface::walls:
            slot = set::wall;
            break;
        case HouseSurface::roof_window_frame:
            slot = set::roof_window_frame;
            break;
        case HouseSurface::roof_window_lining:
            slot = set::roof_window_lining;
            break;
        case HouseSurface::facade_window_frame:
            slot = set::facade_window_frame;
            break;
        case HouseSurface::facade_window_lining:
            slot = set::facade_window_lining;
            break;
        case HouseSurface::custom_object:
            slot = set::custom_object;
            break;
    }
    return materials_.surface(api, document_.building.surface_materials.surfaces[slot]);
}

int ProjectGeometrySource::define_glass(vornScene_api& api, HouseGlass glass) {
    // Whatever is not roof window glass takes the facade pane's transmittance.
    const auto slot = glass == HouseGlass::roof_window ? surface_material_set::roof_window_pane
                                                       : surface_material_set::facade_pane;
    return materials_.thin_glass(api, document_.building.surface_materials.glass[slot].transmittance);
}

std::size_t ProjectGeometrySource::furniture_count() const {
    return document_.building.furniture.size();
}

// The view borrows the item and its model through raw pointers, so it is valid only while the
// document keeps that piece of furniture. An index past the end throws from at().
FurnitureView ProjectGeometrySource::furniture(std::size_t index) {
    const furniture_item& item = *document_.building.furniture.at(index);
    FurnitureView v;
    v.item = &item;
    v.position[0] = item.x;
    v.position[1] = item.y;
    v.position[2] = item.z;
    v.rotation = item.rotation;
    v.colour[0] = item.r;
    v.colour[1] = item.g;
    v.colour[2] = item.b;
    v.model = item.model.get();
    return v;
}

int ProjectGeometrySource::imported_length_unit() const {
    return document_.imported.units();
}

// Taking the smaller size keeps each index below the count valid in both lists, which the methods
// below read by the same index: 5 materials with 3 groups give 3.
std::size_t ProjectGeometrySource::imported_material_count() const {
    // Materials without a triangle group (a model whose groups lag its materials) have nothing to write.
    return std::min(document_.imported.materials().size(), document_.imported.meshes().size());
}

std::string ProjectGeometrySource::imported_material_name(std::size_t index) const {
    return document_.imported.materials().at(index).name;
}

bool ProjectGeometrySource::imported_material_is_zone(std::size_t index) const {
    return document_.imported.materials().at(index).zone != 0;
}

// Returns a reference into the document, not a copy, so the imported meshes must stay unchanged
// while the caller reads it.
const TriangleList& ProjectGeometrySource::imported_triangles(std::size_t index) const {
    return document_.imported.meshes().at(index).triangles;
}

int ProjectGeometrySource::define_imported_material(vornScene_api& api, std::size_t index) {
    return materials_.imported(api, document_.imported.materials().at(index));
}

void ProjectGeometrySource::exterior_ground_colour(float out[3]) const {
    // Points at the building's own ground colour first; an imported model overrides it only if one
    // of its materials has exactly the name tested below. The search does not stop at a match, so
    // the last one wins, and it covers materials without a triangle group too.
    const float* colour =
        document_.building.surface_materials.surfaces[surface_material_set::exterior_ground].colour;
    if (document_.imported_flag) {
        for (const imported_material& m : document_.imported.materials())
            if (m.name == "*Exterior ground") colour = m.color;
    }
    // The values are copied out, so the caller keeps no pointer into the document.
    for (int k = 0; k < 3; ++k) out[k] = colour[k];
}

}  // namespace render
