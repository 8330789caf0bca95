#pragma once
// The benchmarks' daylit room: 6 x 4 x 3 m, floor 0.3, ceiling 0.8, walls 0.6, a glazed opening
// (transmittance 0.8) from x 1 to 5 and z 0.9 to 2.2 in its south wall, and a grid of points over
// the floor at work-plane height.

#include <cmath>
#include <string>
#include <vector>

#include "export_model.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace bench_room {

using render::TriangleList;

// A vertical quad from (x0, y0) to (x1, y1) between two heights.
inline void wall(TriangleList& out, double x0, double y0, double x1, double y1, double z0, double z1) {
    const TriangleList t{{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z0}, {x1, y1, z1}, {x0, y0, z1}};
    out.insert(out.end(), t.begin(), t.end());
}

inline void horizontal(TriangleList& out, double x0, double y0, double x1, double y1, double z) {
    const TriangleList t{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x0, y1, z}};
    out.insert(out.end(), t.begin(), t.end());
}

class Room : public render::ModelGeometrySource {
public:
    static constexpr double W = 6, D = 4, H = 3;

    Room() {
        horizontal(floor_, 0, 0, W, D, 0);
        horizontal(ceiling_, 0, 0, W, D, H);
        wall(walls_, W, 0, W, D, 0, H);
        wall(walls_, W, D, 0, D, 0, H);
        wall(walls_, 0, D, 0, 0, 0, H);
        // South wall with an opening from x 1 to 5 and z 0.9 to 2.2.
        wall(walls_, 0, 0, 1, 0, 0, H);
        wall(walls_, 5, 0, W, 0, 0, H);
        wall(walls_, 1, 0, 5, 0, 0, 0.9);
        wall(walls_, 1, 0, 5, 0, 2.2, H);
        wall(glass_, 1, 0, 5, 0, 0.9, 2.2);
    }

    void build_house_mesh() override {}
    render::HouseMeshView house_mesh() const override {
        render::HouseMeshView v;
        v.floor = &floor_;
        v.ceiling = &ceiling_;
        v.outer_walls = &walls_;
        v.outer_wall_windows = &glass_;
        return v;
    }
    int define_surface_material(vornScene_api& api, render::HouseSurface surface) override {
        const float grey = surface == render::HouseSurface::floor     ? 0.3f
                           : surface == render::HouseSurface::ceiling ? 0.8f
                                                                      : 0.6f;
        const float c[3] = {grey, grey, grey};
        const int id = api.shader_new("vorn_plastic");
        api.parameter("diffuse", VORN_TYPE_COLOR, c);
        api.shader_end();
        return id;
    }
    int define_glass(vornScene_api& api, render::HouseGlass) override {
        const float c[3] = {0.8f, 0.8f, 0.8f};
        const int id = api.shader_new("vorn_thin_glass");
        api.parameter("transmittance", VORN_TYPE_COLOR, c);
        api.shader_end();
        return id;
    }
    std::size_t furniture_count() const override { return 0; }
    render::FurnitureView furniture(std::size_t) override { return {}; }
    int imported_length_unit() const override { return 0; }
    std::size_t imported_material_count() const override { return 0; }
    std::string imported_material_name(std::size_t) const override { return {}; }
    bool imported_material_is_zone(std::size_t) const override { return false; }
    const TriangleList& imported_triangles(std::size_t) const override { return none_; }
    int define_imported_material(vornScene_api&, std::size_t) override { return 0; }
    void exterior_ground_colour(float out[3]) const override { out[0] = out[1] = out[2] = 0.2f; }

private:
    TriangleList floor_, ceiling_, walls_, glass_, none_;
};

// n x n points over the floor at 0.8 m, facing up.
inline void grid(int n, std::vector<vornVector>& positions, std::vector<std::size_t>& indices) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            positions.emplace_back(0.3 + (Room::W - 0.6) * (i + 0.5) / n,
                                   0.2 + (Room::D - 0.4) * (j + 0.5) / n, 0.8);
            indices.push_back(0);
        }
}

}  // namespace bench_room
