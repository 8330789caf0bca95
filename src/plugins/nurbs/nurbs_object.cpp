#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "nurbs.h"
#include "vorn/memory.h"
#include "vorn/node.h"
#include "vorn/plugin.h"

namespace vorn::geo {
namespace {

constexpr int32_t kDoubles = VORN_TYPE_ARRAY | VORN_TYPE_DOUBLE;
constexpr int32_t kInts = VORN_TYPE_ARRAY | VORN_TYPE_INT;
constexpr int32_t kFlags = VORN_TYPE_ARRAY | VORN_TYPE_BOOL;

constexpr vornParameter_info kNurbsTable[] = {
    {VORN_TYPE_INT, "uorder", "order of uknots"},
    {kDoubles, "uknot", "uknots"},
    {VORN_TYPE_DOUBLE, "umin", ""},
    {VORN_TYPE_DOUBLE, "umax", ""},
    {VORN_TYPE_INT, "vorder", "order of vknots"},
    {kDoubles, "vknot", "vknots"},
    {VORN_TYPE_DOUBLE, "vmin", ""},
    {VORN_TYPE_DOUBLE, "vmax", ""},
    {kDoubles, "Pw", "points & weights"},
    {kInts, "trim_nedges", "# number of edges per loop. The number of loops is the length of this array"},
    {kFlags, "trim_inside", "# cull or keep inside of trim"},
    {kInts, "edge_order", ""},
    {kInts, "edge_nknots", ""},
    {kDoubles, "edge_min", ""},
    {kDoubles, "edge_max", ""},
    {kDoubles, "edge_knot", ""},
    {kDoubles, "edge_uvw", ""},
    {},
};
static_assert(vorn_parameter_storage_offset(kNurbsTable, 2, 0) == offsetof(vornNurbs_parameters, umin));
static_assert(vorn_parameter_storage_offset(kNurbsTable, 9, 0) ==
              offsetof(vornNurbs_parameters, trim_nedges));
static_assert(vorn_parameter_storage_offset(kNurbsTable, 16, 0) == offsetof(vornNurbs_parameters, edge_uvw));

constexpr vornParameter_info kOptionsTable[] = {
    {VORN_TYPE_FLOAT, "curvature_factor", "curvature factor"},
    {},
};

// The curvature factor in force, set when the options node is built.
double g_curvature_factor = 5.0;

class NurbsInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(vornNurbs); }
    void* construct(vornScene*, void* memory) const override {
        std::memset(memory, 0, sizeof(vornNurbs));
        return new (memory) vornNurbs();
    }
    void* build(vornScene*, void* instance) const override {
        auto* object = static_cast<vornNurbs*>(instance);
        if (nurbs_validate(*object)) return object;
        vorn_parameter_arrays_free(this, object);
        object->~vornNurbs();
        vorn_free(object);
        return nullptr;
    }
    const vornParameter_info* parameter_info() const override { return kNurbsTable; }
    int parameter_offset() const override {
        _Pragma("GCC diagnostic push")
            _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return static_cast<int>(
                offsetof(vornNurbs, parameters));
        _Pragma("GCC diagnostic pop")
    }
    int availability() const override { return 0x500; }
};

class GeometryDsoInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(float); }
    void* construct(vornScene*, void* memory) const override {
        *static_cast<float*>(memory) = 2.0f;
        return memory;
    }
    void* build(vornScene*, void* instance) const override {
        float* factor = static_cast<float*>(instance);
        if (*factor >= 0.0f) {
            g_curvature_factor = *factor;
        } else {  // negative or not a number
            *factor = 5.0f;
            g_curvature_factor = 5.0;
        }
        return nullptr;
    }
    const vornParameter_info* parameter_info() const override { return kOptionsTable; }
    int parameter_offset() const override { return 0; }
};

}  // namespace

const vornParameter_info* nurbs_parameter_table() {
    return kNurbsTable;
}

vornNurbs::vornNurbs() : vornObject(), parameters() {
    flags = 0xC0;
}

bool vornNurbs::info(vornRay* ray, int query, void* data) {
    if (query == VORN_NURBS_INFO_IS_SURFACE) return true;
    if (query == VORN_NURBS_INFO_PARAMETERS) {
        if (data) *static_cast<vornNurbs_parameters**>(data) = &parameters;
        return true;
    }
    return vornObject::info(ray, query, data);
}

const vornInstaller* nurbs_installer() {
    static const NurbsInstaller installer;
    return &installer;
}

const vornInstaller* geometry_dso_installer() {
    static const GeometryDsoInstaller installer;
    return &installer;
}

double curvature_factor() {
    return g_curvature_factor;
}

void register_geometry(vornScene* scene) {
    vorn_register_dso_installer(scene, geometry_dso_installer());
    vorn_register_dso_installer(scene, "vorngeometry_nurbs.so", geometry_dso_installer());
    vorn_register_geometry(scene, "nurbs", nurbs_installer());
}

}  // namespace vorn::geo
