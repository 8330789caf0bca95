#pragma once
// What the scene export reads of the project. The settings (location, camera, render settings)
// and the model box come from the project document itself; the geometry and the materials of
// the drawn house and of an imported model come through ModelGeometrySource, which the building
// model satisfies with its model mesh, furniture, surface materials and imported geometry.

#include <cstddef>
#include <string>
#include <vector>

#include "vorn/vector.h"

class scene;
class camera;
class location_settings;
class render_settings;
class product_model;
class vornScene_api;

namespace render {

// Three consecutive points form one triangle (metres, z up).
using TriangleList = std::vector<vornVector>;

// The house's triangle lists, named as the model mesh names them (and as the export names the
// objects). A missing list reads as empty.
struct HouseMeshView {
    const TriangleList* floor = nullptr;
    const TriangleList* ceiling = nullptr;
    const TriangleList* outer_walls = nullptr;
    const TriangleList* inner_walls = nullptr;
    const TriangleList* roof = nullptr;
    const TriangleList* overhang = nullptr;
    const TriangleList* roof_window_frames = nullptr;
    const TriangleList* roof_window_linings = nullptr;
    const TriangleList* roof_windows_glass = nullptr;
    const TriangleList* roof_windows_flashing = nullptr;
    const TriangleList* roof_windows_handle = nullptr;
    const TriangleList* roof_windows_metal = nullptr;
    const TriangleList* outer_wall_windows = nullptr;
    const TriangleList* outer_wall_window_frames = nullptr;
    const TriangleList* facade_window_linings = nullptr;
    const TriangleList* facade_windows_flashing = nullptr;
    const TriangleList* facade_windows_handle = nullptr;
    const TriangleList* facade_windows_metal = nullptr;
    const TriangleList* outer_wall_door = nullptr;
    const TriangleList* door_frames = nullptr;
    const TriangleList* door_linings = nullptr;
    const TriangleList* door_flashing = nullptr;
    const TriangleList* door_handle = nullptr;
    const TriangleList* door_metal = nullptr;
    std::vector<const TriangleList*> custom_objects;

    static const TriangleList& list(const TriangleList* l);
};

// A view of a model mesh: every list by its own name, the custom objects by their triangles.
template <class Mesh>
HouseMeshView house_mesh_view(const Mesh& m) {
    HouseMeshView v;
    v.floor = &m.floor;
    v.ceiling = &m.ceiling;
    v.outer_walls = &m.outer_walls;
    v.inner_walls = &m.inner_walls;
    v.roof = &m.roof;
    v.overhang = &m.overhang;
    v.roof_window_frames = &m.roof_window_frames;
    v.roof_window_linings = &m.roof_window_linings;
    v.roof_windows_glass = &m.roof_windows_glass;
    v.roof_windows_flashing = &m.roof_windows_flashing;
    v.roof_windows_handle = &m.roof_windows_handle;
    v.roof_windows_metal = &m.roof_windows_metal;
    v.outer_wall_windows = &m.outer_wall_windows;
    v.outer_wall_window_frames = &m.outer_wall_window_frames;
    v.facade_window_linings = &m.facade_window_linings;
    v.facade_windows_flashing = &m.facade_windows_flashing;
    v.facade_windows_handle = &m.facade_windows_handle;
    v.facade_windows_metal = &m.facade_windows_metal;
    v.outer_wall_door = &m.outer_wall_door;
    v.door_frames = &m.door_frames;
    v.door_linings = &m.door_linings;
    v.door_flashing = &m.door_flashing;
    v.door_handle = &m.door_handle;
    v.door_metal = &m.door_metal;
    for (const auto& object : m.custom_objects) v.custom_objects.push_back(&object.triangles);
    return v;
}

// The house's surface materials and glass colours, as the export names their materials.
enum class HouseSurface {
    floor,
    ceiling,
    walls,
    roof_window_frame,
    roof_window_lining,
    facade_window_frame,
    facade_window_lining,
    custom_object
};
enum class HouseGlass { roof_window, facade_window };

// One furniture item of the house.
struct FurnitureView {
    const void* item = nullptr;  // identity, for the log
    float position[3] = {0, 0, 0};
    float rotation = 0.0f;  // about z, degrees
    int colour[3] = {255, 255, 255};
    product_model* model = nullptr;  // its material table grows on lookups of missing names
};

class ModelGeometrySource {
public:
    virtual ~ModelGeometrySource() = default;

    // The drawn house.
    virtual void build_house_mesh() = 0;  // rebuilt before each export
    virtual HouseMeshView house_mesh() const = 0;
    // Define the material's shader through the interface and return its id.
    virtual int define_surface_material(vornScene_api& api, HouseSurface surface) = 0;
    virtual int define_glass(vornScene_api& api, HouseGlass glass) = 0;
    virtual std::size_t furniture_count() const = 0;
    virtual FurnitureView furniture(std::size_t index) = 0;

    // The imported model: 0 metres, 1 centimetres, 2 millimetres, 3 inches, 4 feet.
    virtual int imported_length_unit() const = 0;
    virtual std::size_t imported_material_count() const = 0;
    virtual std::string imported_material_name(std::size_t index) const = 0;
    virtual bool imported_material_is_zone(std::size_t index) const = 0;
    virtual const TriangleList& imported_triangles(std::size_t index) const = 0;
    virtual int define_imported_material(vornScene_api& api, std::size_t index) = 0;

    // The exterior ground's colour (from an imported "*Exterior ground" material when there is one).
    virtual void exterior_ground_colour(float out[3]) const = 0;
};

// The project as the export sees it.
class ExportModel {
public:
    ExportModel(scene& document, ModelGeometrySource& geometry) : document_(document), geometry_(geometry) {}

    scene& document() { return document_; }
    ModelGeometrySource& geometry() { return geometry_; }
    // The project's location, or the one a render task keeps for its frames (set_location).
    const location_settings& location() const;
    void set_location(const location_settings* location) { location_ = location; }
    const camera& project_camera() const;
    const render_settings& settings() const;
    bool uses_imported_model() const;
    void bounding_box(float centre[3], float size[3]);
    // The project camera's frame (camera::view_frame).
    void view_frame(vornVector& eye, vornVector& direction, vornVector& up, float& window_width,
                    float& window_height, float& near_distance, float& field_of_view,
                    int& projection_kind) const;

private:
    scene& document_;
    ModelGeometrySource& geometry_;
    const location_settings* location_ = nullptr;
};

}  // namespace render
