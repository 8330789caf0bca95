#pragma once
// The geometry of a renderer session comes from a list of providers that the scene writer calls
// in order: the building model, the work plane, or one small sensor square per evaluation point,
// which makes the points visible to the photon-mapping module.

#include <cstddef>
#include <memory>
#include <vector>

#include "vorn/matrix.h"
#include "vorn/vector.h"

class vornScene_api;

namespace render {

class ExportModel;

class GeometryProvider {
public:
    virtual ~GeometryProvider() = default;
    // link: the scene goes to a live-link client (no work plane or sensor squares then).
    virtual void addGeometry(vornScene_api& api, ExportModel& model, bool link) = 0;
};

// The house, or the imported model when the project holds one.
class SceneGeometryProvider : public GeometryProvider {
public:
    void addGeometry(vornScene_api& api, ExportModel& model, bool link) override;
};

// The work plane: the house's floor, or a rectangle for an imported model.
class WorkplaneGeometryProvider : public GeometryProvider {
public:
    void addGeometry(vornScene_api& api, ExportModel& model, bool link) override;
};

// An evaluation point as the simulations sample it: the unit normal, and an origin lifted off
// the surface by e = s * 1e-5 + 1e-5 (single precision, s = |x| + |y| + |z|).
struct SensorPointSample {
    vornVector origin;
    vornVector normal;
};
SensorPointSample sensor_point_sample(const std::vector<vornVector>& positions,
                                      const std::vector<std::size_t>& normal_indices,
                                      const std::vector<vornVector>& normals, std::size_t i);

// The square of one point: the unit square scaled to the side, centred on the sample origin and
// lying across the point's normal.
struct SensorPointGeometry {
    bool indirect_only = false;
    vornMatrix transform;
    float inverse_area = 0.0f;  // 1 / side^2

    vornVector point_at(double u, double v) const;
};

// One square per point in point order; empty (with an error) when the lists disagree.
std::vector<SensorPointGeometry> make_sensor_point_geometry(const std::vector<vornVector>& positions,
                                                            const std::vector<std::size_t>& normal_indices,
                                                            const std::vector<vornVector>& normals,
                                                            bool indirect_only, float side);

void write_sensor_square(const SensorPointGeometry& square, vornScene_api& api, const char* name);

// The squares "spnt0", "spnt1", ... of a shared geometry list.
class SensorPointGeometryProvider : public GeometryProvider {
public:
    explicit SensorPointGeometryProvider(std::shared_ptr<const std::vector<SensorPointGeometry>> squares)
        : squares_(std::move(squares)) {}
    void addGeometry(vornScene_api& api, ExportModel& model, bool link) override;

private:
    std::shared_ptr<const std::vector<SensorPointGeometry>> squares_;
};

}  // namespace render
