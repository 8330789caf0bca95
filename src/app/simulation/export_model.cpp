/*
 * Forwards the export's reads to the project document on each call and keeps no copies, so later
 * changes to the document show; only the location can be overridden.
 */
#include "export_model.h"

#include "scene.h"

namespace render {

const TriangleList& HouseMeshView::list(const TriangleList* l) {
    // Shared by all missing lists and alive until the program ends, so the returned reference
    // stays valid.
    static const TriangleList empty;
    return l ? *l : empty;
}

const location_settings& ExportModel::location() const {
    // The override is a borrowed pointer: its object must outlive these reads, and setting null
    // brings back the document's location.
    return location_ ? *location_ : document_.location;
}

const camera& ExportModel::project_camera() const {
    return document_.current_camera;
}

const render_settings& ExportModel::settings() const {
    return document_.render;
}

bool ExportModel::uses_imported_model() const {
    return document_.imported_flag != 0;
}

void ExportModel::bounding_box(float centre[3], float size[3]) {
    document_.bounding_box(centre, size);
}

void ExportModel::view_frame(vornVector& eye, vornVector& direction, vornVector& up, float& window_width,
                             float& window_height, float& near_distance, float& field_of_view,
                             int& projection_kind) const {
    // The four floats share one type, so swapping two here would still compile.
    document_.current_camera.view_frame(document_, eye, direction, up, window_width, window_height,
                                        near_distance, field_of_view, projection_kind);
}

}  // namespace render
