/*
 * Adds the geometry for a renderer session through providers that share one interface, and turns
 * evaluation points into small squares. The model and work plane providers choose between the
 * imported model and the house, then hand over to the matching writer. For sensor points,
 * make_sensor_point_geometry checks the index lists, samples each point and stores a transform per
 * square. SensorPointGeometryProvider later writes that shared list without changing it.
 */
#include "geometry_providers.h"

#include <cmath>
#include <string>

#include "export_model.h"
#include "scene_export.h"
#include "vorn/messages.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"
#include "workplane_shaders.h"

namespace render {

void SceneGeometryProvider::addGeometry(vornScene_api& api, ExportModel& model, bool link) {
    if (model.uses_imported_model())
        write_imported_model(api, model, link);
    else
        write_house(api, model, link);
}

void WorkplaneGeometryProvider::addGeometry(vornScene_api& api, ExportModel& model, bool link) {
    if (link) return;
    if (model.uses_imported_model())
        write_workplane_rectangle(api, model.project_camera(), model);
    else
        write_house_workplane(api, model.project_camera(), model);
}

SensorPointSample sensor_point_sample(const std::vector<vornVector>& positions,
                                      const std::vector<std::size_t>& normal_indices,
                                      const std::vector<vornVector>& normals, std::size_t i) {
    // Neither index is checked here, so callers must pass lists that agree, as
    // make_sensor_point_geometry ensures beforehand.
    const vornVector& p = positions[i];
    const vornVector& n = normals[normal_indices[i]];
    SensorPointSample s;
    // Input normals may have any length except zero, which would divide by zero.
    s.normal = n / std::sqrt(n.dot(n));
    const float sum = static_cast<float>(std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
    // The lift grows with the distance from the scene's origin, as float spacing does: p = (3, -4,
    // 1) gives sum 8 and e = 9e-5.
    const float e = sum * 1e-5f + 1e-5f;
    s.origin = p + s.normal * static_cast<double>(e);
    return s;
}

vornVector SensorPointGeometry::point_at(double u, double v) const {
    vornVector out;
    transform.transform_pos(vornVector(u, v, 0.0), out);
    return out;
}

std::vector<SensorPointGeometry> make_sensor_point_geometry(const std::vector<vornVector>& positions,
                                                            const std::vector<std::size_t>& normal_indices,
                                                            const std::vector<vornVector>& normals,
                                                            bool indirect_only, float side) {
    std::vector<SensorPointGeometry> squares;
    if (normal_indices.size() != positions.size()) {
        vorn_error("%zu evaluation points with %zu normal indices\n", positions.size(),
                   normal_indices.size());
        return squares;
    }
    // Every index is checked before the first square is built, so the result is either complete or
    // empty, never partial.
    for (std::size_t index : normal_indices) {
        if (index >= normals.size()) {
            vorn_error("Normal index %zu outside the %zu normals\n", index, normals.size());
            return squares;
        }
    }
    squares.reserve(positions.size());
    const double a = side;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const SensorPointSample s = sensor_point_sample(positions, normal_indices, normals, i);
        SensorPointGeometry g;
        g.indirect_only = indirect_only;
        g.inverse_area = 1.0f / (side * side);
        vornMatrix& m = g.transform;
        m.make_identity();
        m.scale(a, a, a);
        // Centres the square on zero before the rotation, so that it turns about its middle: with
        // side 0.2, corner (1, 1) lies at (0.1, 0.1, 0).
        m.translate(-a / 2, -a / 2, 0);
        vornVector b1, b2;
        orthonormal_basis(s.normal, b1, b2);
        vornMatrix r;  // rows: the images of the square's x, y and z axes
        r.e[0] = b1.x, r.e[1] = b1.y, r.e[2] = b1.z;
        r.e[4] = b2.x, r.e[5] = b2.y, r.e[6] = b2.z;
        r.e[8] = s.normal.x, r.e[9] = s.normal.y, r.e[10] = s.normal.z;
        m = m * r;
        // Must come last: the centre is still at zero after the rotation, so this puts
        // point_at(0.5, 0.5) on the sample origin.
        m.translate(s.origin);
        squares.push_back(g);
    }
    return squares;
}

void write_sensor_square(const SensorPointGeometry& square, vornScene_api& api, const char* name) {
    static const double vertices[4][3] = {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}};
    static const double normal[3] = {0, 0, 1};
    // Both triangles run counterclockwise seen from +z, which agrees with the normal above.
    static const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    api.object_begin(name, true);
    api.geometry_begin("triangles");
    api.array_begin("vertices");
    for (const auto& v : vertices) api.array_element(VORN_TYPE_VECTOR, v);
    api.array_end();
    api.array_begin("normals");
    for (int k = 0; k < 4; ++k) api.array_element(VORN_TYPE_VECTOR, normal);
    api.array_end();
    api.array_begin("triangles");
    for (const int32_t& t : triangles) api.array_element(VORN_TYPE_INT, &t);
    api.array_end();
    api.geometry_end();
    // The vertices stay those of the unit square; this is the matrix point_at uses, so sampled
    // points lie on the written square.
    api.transform(square.transform);
    api.material_use(square.indirect_only ? "workplane_indirect_only_mat" : "workplane_mat");
    api.object_end();
}

void SensorPointGeometryProvider::addGeometry(vornScene_api& api, ExportModel&, bool link) {
    if (link || !squares_) return;
    for (std::size_t i = 0; i < squares_->size(); ++i) {
        // The number is the point's index, since the list keeps point order.
        const std::string name = "spnt" + std::to_string(i);
        write_sensor_square((*squares_)[i], api, name.c_str());
    }
}

}  // namespace render
