#pragma once
// The building written into the renderer scene: the drawn house with its materials, windows,
// doors, roof, furniture and custom objects, or an imported model with its material table, and
// the work plane on which plan-view illuminance and daylight factor are read.

#include "export_model.h"

class vornScene_api;
class camera;

namespace render {

// A triangle object's geometry: every triangle with its own three vertices.
void write_triangle_mesh(vornScene_api& api, const TriangleList& triangles);

// The model group "obrant model".
void write_house(vornScene_api& api, ExportModel& model, bool link);
void write_imported_model(vornScene_api& api, ExportModel& model, bool link);

// Sections of the house.
void write_house_materials(vornScene_api& api, ExportModel& model);
void write_outer_walls(vornScene_api& api, const HouseMeshView& mesh);
void write_roof(vornScene_api& api, const HouseMeshView& mesh);
void write_furniture_item(vornScene_api& api, const FurnitureView& item, const char* name);

// The work plane: the house's floor, or a rectangle for an imported model (the camera's custom
// output area, else the model's footprint), at the camera's work-plane height.
void write_house_workplane(vornScene_api& api, const camera& cam, ExportModel& model);
void write_workplane_rectangle(vornScene_api& api, const camera& cam, ExportModel& model);
void write_workplane(vornScene_api& api, const camera& cam, const TriangleList& triangles);

// Units per metre of an imported model's length unit (metres for unknown units).
float meter_scale_of_unit(int unit);

}  // namespace render
