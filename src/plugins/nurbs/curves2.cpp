// "vorn_curves" / "vorn_bezier_curves": the parameter table, the build's checks and repairs, and
// the order-2 object (polylines as flat ribbons or tubes).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "curves.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/ray.h"
#include "vorn/scene_api.h"
#include "vorn/tex_area.h"

namespace vorn::geo {
namespace {

constexpr vornParameter_info kCurvesTable[] = {
    {VORN_TYPE_INT, "order", "order of Bezier curves"},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "nvertices", "Number of vertices in each curve"},
    {VORN_TYPE_ARRAY | VORN_TYPE_COLOR, "p", "Bezier curve control points"},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "pr", "radius of at curve vertex"},
    {VORN_TYPE_ARRAY | VORN_TYPE_COLOR, "pcol", "Vertex color"},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "curve_uv", "UV coordinates for curve segment"},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "curve_tag", "A user-specified curve tag"},
    {VORN_TYPE_FLOAT, "radius", "radius of curve segments"},
    {VORN_TYPE_BOOL, "fitToCubic", "Fit curves to cubic Bezier curves"},
    {VORN_TYPE_INT, "mode", "Render mode. 0 is ribbon (default) and 1 is cylinder"},
    {},
};
static_assert(vorn_parameter_storage_offset(kCurvesTable, 1, 0) ==
              offsetof(vornCurves_parameters, nvertices));
static_assert(vorn_parameter_storage_offset(kCurvesTable, 7, 0) == 104);
static_assert(vorn_parameter_storage_offset(kCurvesTable, 8, 0) ==
              offsetof(vornCurves_parameters, fitToCubic));
static_assert(vorn_parameter_storage_offset(kCurvesTable, 9, 0) == 112);

int64_t count(const vornArray_storage& a) {
    return a.data ? a.count : 0;
}

class vornCurves_installer : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(vornCurves_parameters); }
    void* construct(vornScene*, void* memory) const override {
        std::memset(memory, 0, sizeof(vornCurves_parameters));
        return memory;
    }
    void* build(vornScene* scene, void* instance) const override {
        if (!instance) return nullptr;
        vornObject* object = curves_build(scene, static_cast<vornCurves_parameters*>(instance));
        if (!object) {
            vorn_parameter_arrays_free(this, instance);
            vorn_free(instance);
        }
        return object;
    }
    const vornParameter_info* parameter_info() const override { return kCurvesTable; }
    int parameter_offset() const override { return 0; }
    int availability() const override { return 0x600; }
};

template <class T>
T* make_object() {
    void* memory = vorn_malloc(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}

}  // namespace

const vornParameter_info* curves_parameter_table() {
    return kCurvesTable;
}

const vornInstaller* curves_installer() {
    static const vornCurves_installer installer;
    return &installer;
}

vornObject* curves_build(vornScene*, vornCurves_parameters* p) {
    if (!p) return nullptr;
    const int64_t curves = count(p->nvertices);
    if (curves == 0) {
        vorn_critical("Number of vertices per curve is a required parameter\n");
        return nullptr;
    }
    const auto* nv = static_cast<const int32_t*>(p->nvertices.data);
    int64_t sum = 0;
    bool cubic = true;
    for (int64_t i = 0; i < curves; ++i) {
        if (nv[i] < 2) {
            vorn_critical("Number of vertices in a curve must be at least 2. Got %d.\n", nv[i]);
            return nullptr;
        }
        sum += nv[i];
        if (nv[i] % 3 != 1) cubic = false;
    }
    const int64_t points = count(p->p);
    if (sum > points) {
        vorn_error(
            "The total number of vertices, %d, is different than the number of provided vertices, %d.\n",
            static_cast<int>(std::min<int64_t>(sum, INT32_MAX)), static_cast<int>(points));
        return nullptr;
    }
    if (p->order == 4 && !cubic) {
        vorn_error("Order 4 inconsistent with number of vertices in curves.\n");
        p->order = 2;
    } else if (p->order == 4 && p->mode != 0) {
        vorn_warning("Only curves of order 2 supports cylinder rendering\n");
        p->mode = 0;
    } else if (p->order != 4) {
        p->order = 2;
    }
    if (count(p->pr) != 0 && count(p->pr) != points) {
        vorn_warning("The number of vertex radii must be the same as the number of vertices\n");
        p->pr.count = 0;
    } else if (count(p->pr) != 0) {
        auto* f = static_cast<float*>(p->pr.data);
        bool replaced = false;
        for (int64_t i = 0; i < p->pr.count; ++i)
            if (!(f[i] >= 0.0f)) {
                f[i] = 0.01f;
                replaced = true;
            }
        if (replaced)
            vorn_warning(
                "Vertex radius parameter contains invalid values (negative numbers or NaN). Invalid values "
                "have been "
                "changed to 0.01.\n");
    }
    if (count(p->curve_uv) != 0 && count(p->curve_uv) != 2 * curves) {
        vorn_warning("The number of curve UVs must be two times the number of curves.\n");
        p->curve_uv.count = 0;
    }
    if (count(p->pcol) != 0 && count(p->pcol) != points) {
        vorn_error("The number of vertex colors must be the same as the number of vertices\n");
        p->pcol.count = 0;
    }
    if (count(p->curve_tag) != 0 && count(p->curve_tag) != curves) {
        vorn_warning("Expected %d curve tags (the number of curves), got %d\n", static_cast<int>(curves),
                     static_cast<int>(count(p->curve_tag)));
        p->curve_tag.count = 0;
    }
    if (p->order == 4 || p->fitToCubic) {
        vornCurves4* o = make_object<vornCurves4>();
        if (!o) return nullptr;
        o->build_tables(*p);
        o->free_parm(p);
        return o;
    }
    vornCurves2* o = make_object<vornCurves2>();
    if (!o) return nullptr;
    o->build_tables(*p);
    o->free_parm(p);
    return o;
}

// ---- order 2 ----------------------------------------------------------------------------------

vornCurves2::vornCurves2() : vornObject() {
    flags |= 0xA0;
}

vornCurves2::~vornCurves2() = default;

void vornCurves2::build_tables(const vornCurves_parameters& p) {
    const int64_t curves = count(p.nvertices), points = count(p.p);
    const auto* nv = static_cast<const int32_t*>(p.nvertices.data);
    const auto* pos = static_cast<const float*>(p.p.data);
    has_uv = count(p.curve_uv) == 2 * curves;
    has_radii = count(p.pr) != 0 && count(p.pr) == points;
    has_tags = count(p.curve_tag) == curves;
    tube = p.mode != 0;
    const auto* pr = has_radii ? static_cast<const float*>(p.pr.data) : nullptr;
    const auto* tag = has_tags ? static_cast<const int32_t*>(p.curve_tag.data) : nullptr;
    if (has_uv) {
        const auto* uv = static_cast<const float*>(p.curve_uv.data);
        curve_uv.assign(uv, uv + 2 * curves);
    }
    const int32_t kind = tube ? kSegmentTube : kSegmentFlatRibbon;
    int64_t curve = 0, end = nv[0];
    float s = 0.0f;
    for (int64_t j = 0; j < points; ++j) {
        CurveVertex v;
        for (int c = 0; c < 3; ++c) v.p[c] = pos[3 * j + c];
        v.radius = pr ? p.radius * pr[j] : p.radius;
        v.n[0] = 1.0f, v.n[1] = 0.0f, v.n[2] = 0.0f;
        v.s = s;
        vertex_table.push_back(v);
        if (has_uv) {
            vertex_uv.push_back(curve_uv[static_cast<size_t>(2 * curve)]);
            vertex_uv.push_back(curve_uv[static_cast<size_t>(2 * curve + 1)]);
        }
        if (j + 1 >= end) {
            const int32_t t = tag ? tag[curve] : 0;
            curve_table.push_back(
                {static_cast<int32_t>(kind + static_cast<int32_t>(static_cast<uint32_t>(t) << 8)),
                 static_cast<int32_t>(curve), s});
            curve_points.push_back(nv[curve]);
            if (tag) tags.push_back(t);
            if (++curve == curves) break;
            s = 0.0f;
            end += nv[curve];
        } else {
            const float len = (V3(pos + 3 * (j + 1)) - V3(pos + 3 * j)).length();
            if (!(len >= 1e-5f)) {
                vorn_warning("Degenerate segment\n");
            } else {
                s += len;
                segment_table.push_back({static_cast<int32_t>(j), static_cast<int32_t>(curve)});
            }
        }
    }
    if (count(p.pcol) == points) {
        const auto* col = static_cast<const float*>(p.pcol.data);
        colors.assign(col, col + 3 * vertex_table.size());
    }
    set.vertices = vertex_table.data();
    set.vertex_count = static_cast<uint32_t>(vertex_table.size());
    set.segments = segment_table.data();
    set.segment_count = static_cast<uint32_t>(segment_table.size());
    set.curves = curve_table.data();
    set.curve_count = static_cast<uint32_t>(curve_table.size());
    segment_set_box(set, box_min, box_max);
}

bool vornCurves2::intersect_primitive(vornRay& ray, int primitive) {
    if (primitive < 0 || static_cast<uint32_t>(primitive) >= set.segment_count) return false;
    const CurveVertex& v0 = set.vertices[set.segments[primitive].vertex];
    const double g = segment_origin_shift(ray, v0);
    const vornVector o = ray.origin + ray.direction * g;
    const V3 of(static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z));
    const V3 df(static_cast<float>(ray.direction.x), static_cast<float>(ray.direction.y),
                static_cast<float>(ray.direction.z));
    const float tmin = static_cast<float>(ray.min_distance - g),
                tmax = static_cast<float>(ray.max_distance - g);
    SegmentHit h;
    const bool found = tube ? intersect_tube(make_tube_view(set, primitive), of, df, tmin, tmax, h)
                            : intersect_flat_ribbon(make_flat_view(set, primitive), of, df, tmin, tmax, h);
    if (!found) return false;
    h.t = static_cast<float>(h.t + g);
    accept_segment_hit(ray, this, primitive, h);
    return true;
}

bool vornCurves2::intersect(vornRay&) {
    return false;
}

void vornCurves2::finish_hit(vornRay& ray) {
    if (ray.primitive < 0 || static_cast<uint32_t>(ray.primitive) >= set.segment_count) return;
    const SegmentHit& h = *curve_thread_hit(ray);
    if (tube)
        finish_tube_hit(ray, set, ray.primitive, h);
    else
        finish_flat_hit(ray, set, ray.primitive, h);
    ray.flags |= VORN_RAYFLAG_CURVE_HIT;
    ray.hit_object = this;
}

int vornCurves2::surface_info(vornRay& ray, vornTex_area& area) {
    if (!has_uv || ray.primitive < 0 || static_cast<uint32_t>(ray.primitive) >= set.segment_count) return 0;
    const int32_t c = set.segments[ray.primitive].curve;
    area.u = curve_uv[static_cast<size_t>(2 * c)];
    area.v = curve_uv[static_cast<size_t>(2 * c + 1)];
    area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
    area.dPdu = vornVectorf{0.0f, 0.0f, 0.0f};
    area.dPdv = vornVectorf{0.0f, 0.0f, 0.0f};
    area.T = vornVectorf{0.0f, 0.0f, 0.0f};
    area.B = vornVectorf{0.0f, 0.0f, 0.0f};
    return 1;
}

void vornCurves2::get_primitive_bounding_box(double* min, double* max, int primitive) {
    if (!min || !max) return;
    segment_box(set, primitive, min, max);
}

bool vornCurves2::bounds(double* min, double* max) {
    return copy_segment_set_box(box_min, box_max, min, max);
}

bool vornCurves2::info(vornRay* ray, int query, void* data) {
    if (query == VORN_OBJECT_QUERY_VERTEX_COLOR) {
        if (colors.empty() || !ray || !data || ray->primitive < 0 ||
            static_cast<uint32_t>(ray->primitive) >= set.segment_count)
            return false;
        const size_t v = static_cast<size_t>(set.segments[ray->primitive].vertex);
        const float u = ray->u;
        auto* out = static_cast<float*>(data);
        for (int c = 0; c < 3; ++c)
            out[c] = colors[3 * v + c] + (colors[3 * (v + 1) + c] - colors[3 * v + c]) * u;
        return true;
    }
    if (query == VORN_OBJECT_QUERY_HAS_UV) {
        if (data) *static_cast<int32_t*>(data) = has_uv ? 1 : 0;
        return has_uv;
    }
    if (query == VORN_OBJECT_QUERY_CURVE_MESH) {
        if (!data) return false;
        describe_curve_mesh(set, has_uv ? vertex_uv.data() : nullptr,
                            has_uv ? static_cast<int64_t>(vertex_uv.size() / 2) : 0,
                            *static_cast<vornCurveMesh*>(data));
        return true;
    }
    return false;
}

int vornCurves2::primitive_count() {
    return static_cast<int>(set.segment_count);
}

bool vornCurves2::init(vornScene*) {
    flags |= 0x1000;
    return true;
}

int vornCurves2::save(void* writer) {
    auto* api = static_cast<vornScene_api*>(writer);
    if (!api || vertex_table.empty()) return 0;
    api->geometry_begin("vorn_curves");
    const int32_t order = 2;
    api->parameter("order", VORN_TYPE_INT, &order);
    api->array_begin("p");
    for (const CurveVertex& v : vertex_table) api->array_element(VORN_TYPE_COLOR, v.p);
    api->array_end();
    // Each curve's input point count, dropped edges included: reading it back drops them again.
    const vornPacked_array nv{curve_points.data(), static_cast<int64_t>(curve_points.size())};
    api->parameter("nvertices", VORN_TYPE_ARRAY | VORN_TYPE_INT, &nv);
    if (has_radii) {
        api->array_begin("pr");
        for (const CurveVertex& v : vertex_table) api->array_element(VORN_TYPE_FLOAT, &v.radius);
        api->array_end();
        const float one = 1.0f;
        api->parameter("radius", VORN_TYPE_FLOAT, &one);
    } else {
        api->parameter("radius", VORN_TYPE_FLOAT, &vertex_table[0].radius);
    }
    if (!colors.empty()) {
        const vornPacked_array col{colors.data(), static_cast<int64_t>(colors.size() / 3)};
        api->parameter("pcol", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &col);
    }
    if (has_uv) {
        const vornPacked_array uv{curve_uv.data(), static_cast<int64_t>(curve_uv.size())};
        api->parameter("curve_uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &uv);
    }
    if (has_tags) {
        api->array_begin("curve_tag");
        for (int32_t t : tags) api->array_element(VORN_TYPE_INT, &t);
        api->array_end();
    }
    const int32_t mode = tube ? 1 : 0, fit = 0;
    api->parameter("mode", VORN_TYPE_INT, &mode);
    api->parameter("fitToCubic", VORN_TYPE_BOOL, &fit);
    api->geometry_end();
    return 1;
}

const vornInstaller* vornCurves2::installer() {
    return curves_installer();
}

}  // namespace vorn::geo
