#include "yarn_curves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::geo {
namespace {

constexpr vornParameter_info kYarnTable[] = {
    {VORN_TYPE_ARRAY | VORN_TYPE_COLOR, "vertices", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_COLOR, "normals", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "uvs", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "nvertices", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "flags", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "shadingid", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "vradius", ""},
    {VORN_TYPE_FLOAT, "radius", ""},
    {},
};
static_assert(vorn_parameter_storage_offset(kYarnTable, 6, 0) ==
              offsetof(vornYarn_curves_parameters, vradius));
static_assert(vorn_parameter_storage_offset(kYarnTable, 7, 0) ==
              offsetof(vornYarn_curves_parameters, radius));

int64_t count(const vornArray_storage& a) {
    return a.data ? a.count : 0;
}

class vornYarn_curves_installer : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(vornYarn_curves_parameters); }
    void* construct(vornScene*, void* memory) const override {
        std::memset(memory, 0, sizeof(vornYarn_curves_parameters));
        static_cast<vornYarn_curves_parameters*>(memory)->radius = 1.0f;
        return memory;
    }
    void* build(vornScene* scene, void* instance) const override {
        if (!instance) return nullptr;
        vornYarn_curves* object = yarn_build(scene, static_cast<vornYarn_curves_parameters*>(instance));
        if (!object) {
            // Refused: the parameters and their block go here.
            vorn_parameter_arrays_free(this, instance);
            vorn_free(instance);
        }
        return object;
    }
    const vornParameter_info* parameter_info() const override { return kYarnTable; }
    int parameter_offset() const override { return 0; }
    int availability() const override { return 0x1000; }
};

}  // namespace

const vornParameter_info* yarn_parameter_table() {
    return kYarnTable;
}

const vornInstaller* yarn_curves_installer() {
    static const vornYarn_curves_installer installer;
    return &installer;
}

vornYarn_curves* yarn_build(vornScene*, vornYarn_curves_parameters* p) {
    if (!p) return nullptr;
    // Counts of the scene are checked against each other before anything is allocated or read.
    const int64_t nv = count(p->vertices), nc = count(p->nvertices);
    if (nv == 0 || nc == 0) {
        vorn_warning("No curves specified\n");
        return nullptr;
    }
    const int64_t nn = count(p->normals), nuv = count(p->uvs), nsid = count(p->shadingid),
                  nflags = count(p->flags), nrad = count(p->vradius);
    if (nn != 0 && nn != nv) {
        vorn_warning("Number of vertices (%d) and normals (%d) should be the same", static_cast<int>(nv),
                     static_cast<int>(nn));
        return nullptr;
    }
    if (nuv != 0 && nuv != 2 * nv) {
        vorn_warning("Number of uvs (%d) should be twice the number of vertices (%d)", static_cast<int>(nuv),
                     static_cast<int>(nv));
        return nullptr;
    }
    if (nsid != 0 && nsid != nc) {
        vorn_warning("Number of shading ids (%d) should be the same as the number of curves (%d)\n",
                     static_cast<int>(nsid), static_cast<int>(nc));
        return nullptr;
    }
    if (nflags != nc) {
        vorn_warning("Number of curve flags (%d) should be the same as the number of curves (%d)\n",
                     static_cast<int>(nflags), static_cast<int>(nc));
        return nullptr;
    }
    if (nrad != 0 && nrad != nv) {
        vorn_warning("Number of vertex radii should same as number of vertices %d, got %d\n",
                     static_cast<int>(nv), static_cast<int>(nrad));
        return nullptr;
    }
    const auto* per_curve = static_cast<const int32_t*>(p->nvertices.data);
    int64_t total = 0;
    for (int64_t i = 0; i < nc; ++i) {
        if (per_curve[i] < 1) {
            vorn_warning("Number of vertices in a curve must be at least 1. Got %d.\n", per_curve[i]);
            return nullptr;
        }
        total += per_curve[i];
    }
    if (total != nv) {
        vorn_warning(
            "The total number of vertices, %d, is different than the number of provided vertices, %d.\n",
            static_cast<int>(std::min<int64_t>(total, INT32_MAX)), static_cast<int>(nv));
        return nullptr;
    }
    void* memory = vorn_malloc(sizeof(vornYarn_curves));
    if (!memory) {
        vorn_error("Out of memory for yarn curves\n");
        return nullptr;
    }
    auto* object = new (memory) vornYarn_curves();
    object->build_tables(*p);
    object->free_parm(p);
    return object;
}

vornYarn_curves::vornYarn_curves() : vornObject() {
    flags |= 0x20 | 0x80;
}

vornYarn_curves::~vornYarn_curves() = default;

void vornYarn_curves::build_tables(const vornYarn_curves_parameters& p) {
    const int64_t nv = count(p.vertices), nc = count(p.nvertices);
    const auto* pos = static_cast<const float*>(p.vertices.data);
    const auto* nrm = count(p.normals) ? static_cast<const float*>(p.normals.data) : nullptr;
    const auto* uvs = count(p.uvs) ? static_cast<const float*>(p.uvs.data) : nullptr;
    const auto* nvert = static_cast<const int32_t*>(p.nvertices.data);
    const auto* fl = static_cast<const int32_t*>(p.flags.data);
    const auto* sid = count(p.shadingid) ? static_cast<const int32_t*>(p.shadingid.data) : nullptr;
    const auto* rad = count(p.vradius) ? static_cast<const float*>(p.vradius.data) : nullptr;
    has_uv = uvs != nullptr;
    vertex_table.clear();
    segment_table.clear();
    curve_table.clear();
    uv_table.clear();
    vertex_table.reserve(static_cast<size_t>(nv));
    if (has_uv) uv_table.assign(static_cast<size_t>(2 * nv), 0.0f);
    int64_t curve = 0, end = nvert[0];
    float s = 0.0f;
    for (int64_t j = 0; j < nv; ++j) {
        CurveVertex v;
        for (int c = 0; c < 3; ++c) v.p[c] = pos[3 * j + c];
        v.radius = rad ? rad[j] * p.radius : p.radius;
        if (nrm) {
            const V3 n = unit(V3(nrm + 3 * j));
            v.n[0] = n.x, v.n[1] = n.y, v.n[2] = n.z;
        } else {
            v.n[0] = 1.0f, v.n[1] = 0.0f, v.n[2] = 0.0f;
        }
        v.s = s;
        vertex_table.push_back(v);
        if (has_uv) {
            uv_table[static_cast<size_t>(2 * j)] = uvs[2 * j];
            uv_table[static_cast<size_t>(2 * j + 1)] = uvs[2 * j + 1];
        }
        if (j + 1 < end) {
            const float len = (V3(pos + 3 * (j + 1)) - V3(pos + 3 * j)).length();
            if (len >= 1e-5f) {
                segment_table.push_back({static_cast<int32_t>(j), static_cast<int32_t>(curve)});
                s += len;
            } else {
                vorn_warning("Degenerate segment\n");
            }
        } else {
            curve_table.push_back({fl[curve], sid ? sid[curve] : static_cast<int32_t>(curve), s});
            if (++curve == nc) break;
            s = 0.0f;
            end += nvert[curve];
        }
    }
    set.vertices = vertex_table.data();
    set.vertex_count = static_cast<uint32_t>(vertex_table.size());
    set.segments = segment_table.data();
    set.segment_count = static_cast<uint32_t>(segment_table.size());
    set.curves = curve_table.data();
    set.curve_count = static_cast<uint32_t>(curve_table.size());
    set.uvs = has_uv ? uv_table.data() : nullptr;
    set.uv_count = has_uv ? static_cast<uint32_t>(uv_table.size() / 2) : 0;
    segment_set_box(set, box_min, box_max);
}

bool vornYarn_curves::intersect_primitive(vornRay& ray, int primitive) {
    if (primitive < 0 || static_cast<uint32_t>(primitive) >= set.segment_count) return false;
    SegmentHit h;
    if (!intersect_segment(ray, set, primitive, h)) return false;
    accept_segment_hit(ray, this, primitive, h);
    return true;
}

bool vornYarn_curves::intersect(vornRay&) {
    return false;
}

void vornYarn_curves::finish_hit(vornRay& ray) {
    if (ray.primitive < 0 || static_cast<uint32_t>(ray.primitive) >= set.segment_count) return;
    finish_segment_hit(ray, set, ray.primitive, *curve_thread_hit(ray));
    ray.flags |= VORN_RAYFLAG_CURVE_HIT;
    ray.hit_object = this;
}

int vornYarn_curves::surface_info(vornRay& ray, vornTex_area& area) {
    if (has_uv && ray.primitive >= 0 && static_cast<uint32_t>(ray.primitive) < set.segment_count) {
        float uv[2];
        segment_uv(set, ray.primitive, ray.u, uv);
        area.u = uv[0];
        area.v = uv[1];
    }
    area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
    area.dPdu = vornVectorf{0.0f, 0.0f, 0.0f};
    area.dPdv = vornVectorf{0.0f, 0.0f, 0.0f};
    return 1;
}

void vornYarn_curves::get_primitive_bounding_box(double* min, double* max, int primitive) {
    if (!min || !max) return;
    segment_box(set, primitive, min, max);
}

bool vornYarn_curves::bounds(double* min, double* max) {
    return copy_segment_set_box(box_min, box_max, min, max);
}

bool vornYarn_curves::info(vornRay*, int query, void* data) {
    if (query == VORN_OBJECT_QUERY_HAS_UV) {
        if (data) *static_cast<int32_t*>(data) = has_uv ? 1 : 0;
        return has_uv;
    }
    if (query == VORN_OBJECT_QUERY_CURVE_MESH) {
        if (!data) return false;
        describe_curve_mesh(set, has_uv ? set.uvs : nullptr, has_uv ? set.uv_count : 0,
                            *static_cast<vornCurveMesh*>(data));
        return true;
    }
    return false;
}

int vornYarn_curves::primitive_count() {
    return static_cast<int>(set.segment_count);
}

bool vornYarn_curves::init(vornScene*) {
    flags |= 0x1000;
    return true;
}

int vornYarn_curves::save(void*) {
    return 0;
}

const vornInstaller* vornYarn_curves::installer() {
    return yarn_curves_installer();
}

}  // namespace vorn::geo
