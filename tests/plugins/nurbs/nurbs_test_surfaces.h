#pragma once
// "nurbs" surfaces made through the core's geometry calls with the geometry of this program
// (not of the loaded plug-in), as the tests of its build and of its sub-patches use them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nurbs.h"
#include "vorn/geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/matrix.h"
#include "vorn/memory.h"
#include "vorn/node.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace nurbs_test {

constexpr int32_t kDoubles = VORN_TYPE_ARRAY | VORN_TYPE_DOUBLE;
constexpr int32_t kInts = VORN_TYPE_ARRAY | VORN_TYPE_INT;
constexpr int32_t kFlags = VORN_TYPE_ARRAY | VORN_TYPE_BOOL;

// A surface description as a scene gives it; the defaults are the flat bilinear 2 x 2 patch.
struct Surface {
    int uorder = 2, vorder = 2;
    std::vector<double> uknot{0, 0, 1, 1}, vknot{0, 0, 1, 1};
    double umin = 0, umax = 1, vmin = 0, vmax = 1;
    std::vector<double> Pw{0, 0, 0, 1, 2, 0, 0, 1, 0, 2, 0, 1, 2, 2, 0, 1};
    std::vector<int32_t> trim_nedges, trim_inside, edge_order, edge_nknots;
    std::vector<double> edge_min, edge_max, edge_knot, edge_uvw;
};

// The biquadratic bump over the unit square: the middle control point raised to 2, so that
// z = 8·s(1 - s)·t(1 - t), whose largest value is 0.5 at the centre.
inline Surface bump() {
    Surface s;
    s.uorder = s.vorder = 3;
    s.uknot = s.vknot = {0, 0, 0, 1, 1, 1};
    s.Pw.clear();
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s.Pw.insert(s.Pw.end(), {i / 2.0, j / 2.0, i == 1 && j == 1 ? 2.0 : 0.0, 1.0});
    return s;
}

inline void set(const vornInstaller* in, void* o, const char* name, const std::vector<double>& v) {
    ASSERT_TRUE(vorn_geometry_set_parameter(in, o, name, kDoubles, v.data(), static_cast<int64_t>(v.size())));
}
inline void set(const vornInstaller* in, void* o, const char* name, const std::vector<int32_t>& v,
                int32_t type) {
    ASSERT_TRUE(vorn_geometry_set_parameter(in, o, name, type, v.data(), static_cast<int64_t>(v.size())));
}

// Creates the surface through the core's geometry calls; null when the build refused it.
inline vorn::geo::vornNurbs* make(vornScene* scene, const Surface& s) {
    const vornInstaller* in = nullptr;
    void* o = vorn_geometry_construct(scene, "nurbs", &in);
    if (!o) return nullptr;
    vorn_geometry_set_parameter(in, o, "uorder", VORN_TYPE_INT, &s.uorder, 1);
    vorn_geometry_set_parameter(in, o, "vorder", VORN_TYPE_INT, &s.vorder, 1);
    vorn_geometry_set_parameter(in, o, "umin", VORN_TYPE_DOUBLE, &s.umin, 1);
    vorn_geometry_set_parameter(in, o, "umax", VORN_TYPE_DOUBLE, &s.umax, 1);
    vorn_geometry_set_parameter(in, o, "vmin", VORN_TYPE_DOUBLE, &s.vmin, 1);
    vorn_geometry_set_parameter(in, o, "vmax", VORN_TYPE_DOUBLE, &s.vmax, 1);
    set(in, o, "uknot", s.uknot);
    set(in, o, "vknot", s.vknot);
    set(in, o, "Pw", s.Pw);
    set(in, o, "trim_nedges", s.trim_nedges, kInts);
    set(in, o, "trim_inside", s.trim_inside, kFlags);
    set(in, o, "edge_order", s.edge_order, kInts);
    set(in, o, "edge_nknots", s.edge_nknots, kInts);
    set(in, o, "edge_min", s.edge_min);
    set(in, o, "edge_max", s.edge_max);
    set(in, o, "edge_knot", s.edge_knot);
    set(in, o, "edge_uvw", s.edge_uvw);
    return static_cast<vorn::geo::vornNurbs*>(vorn_geometry_build(scene, in, o));
}

inline void release(vorn::geo::vornNurbs* object) {
    vorn_parameter_arrays_free(vorn::geo::nurbs_installer(), object);
    object->~vornNurbs();
    vorn_free(object);
}

// The surface as an object of the scene, through the scene's statements (untrimmed).
inline void add_surface(vornScene_api& api, const char* name, const Surface& s, const vornMatrix* m = nullptr,
                        const char* material = nullptr) {
    api.object_begin(name, true);
    if (m) api.transform(*m);
    api.geometry_begin("nurbs");
    api.parameter("uorder", VORN_TYPE_INT, &s.uorder);
    api.parameter("vorder", VORN_TYPE_INT, &s.vorder);
    api.parameter("umin", VORN_TYPE_DOUBLE, &s.umin);
    api.parameter("umax", VORN_TYPE_DOUBLE, &s.umax);
    api.parameter("vmin", VORN_TYPE_DOUBLE, &s.vmin);
    api.parameter("vmax", VORN_TYPE_DOUBLE, &s.vmax);
    const vornPacked_array u{s.uknot.data(), static_cast<int64_t>(s.uknot.size())};
    const vornPacked_array v{s.vknot.data(), static_cast<int64_t>(s.vknot.size())};
    const vornPacked_array pw{s.Pw.data(), static_cast<int64_t>(s.Pw.size())};
    api.parameter("uknot", kDoubles, &u);
    api.parameter("vknot", kDoubles, &v);
    api.parameter("Pw", kDoubles, &pw);
    api.geometry_end();
    if (material) api.material_use(material);
    api.object_end();
}

// Rotation about z by 30 degrees, then a translation by (x, y, z) (points are row vectors).
inline vornMatrix turned_and_moved(double x, double y, double z) {
    vornMatrix m;
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    m.e[0] = c, m.e[1] = s, m.e[4] = -s, m.e[5] = c;
    m.e[12] = x, m.e[13] = y, m.e[14] = z;
    return m;
}

// The plug-in's object behind a scene item, found through its parameter block (info 118).
inline vorn::geo::vornNurbs* surface_of(vornGroup_item* item) {
    vorn::geo::vornNurbs_parameters* p = nullptr;
    if (!item || !item->object || !item->object->info(nullptr, 118, &p) || !p) return nullptr;
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
    return reinterpret_cast<vorn::geo::vornNurbs*>(reinterpret_cast<char*>(p) -
                                                   offsetof(vorn::geo::vornNurbs, parameters));
    _Pragma("GCC diagnostic pop");
}

// A session whose scene knows this program's "nurbs" geometry.
struct NurbsSession : vorn_test::Session {
    NurbsSession() { vorn::geo::register_geometry(scene()); }
};

}  // namespace nurbs_test
