#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include "curve_segments.h"
#include "curves.h"
#include "nurbs.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/plugin.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"
#include "yarn_curves.h"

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

// Guards the set-up of the scene's per-thread slot.
std::mutex g_tls_mutex;

// The largest block one surface's patches may take.
constexpr uint64_t kMaxBytes = uint64_t{1} << 30;
constexpr size_t kMaxSubPatches = kMaxBytes / sizeof(NurbsSubPatch);

class vornNurbs_installer : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(vornNurbs); }
    void* construct(vornScene*, void* memory) const override {
        std::memset(memory, 0, sizeof(vornNurbs));
        return new (memory) vornNurbs();
    }
    void* build(vornScene*, void* instance) const override {
        auto* object = static_cast<vornNurbs*>(instance);
        if (nurbs_validate(*object)) return object;
        object->~vornNurbs();  // releases the arrays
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

class vornGeometry_dso_installer : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(float); }
    void* construct(vornScene* scene, void* memory) const override {
        *static_cast<float*>(memory) = 2.0f;
        // The curve geometries' per-thread hit record.
        set_curve_tls_slot(vorn_tls_alloc(scene, sizeof(SegmentHit)));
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

vornNurbs::~vornNurbs() {
    free_parm(this);
}

// The byte offset of the scene's NurbsHit slot, allocated once per scene ("NurbsTls"); below 16
// when the allocation failed.
static int32_t scene_tls_slot(vornScene* scene) {
    vornRepository* entry = vorn_repository_open(scene, "NurbsTls");
    int32_t offset = 0;
    {
        std::lock_guard<std::mutex> lock(g_tls_mutex);
        auto* buffer = entry ? static_cast<int32_t*>(vorn_repository_get_pointer(entry)) : nullptr;
        if (entry && !buffer) {
            buffer = static_cast<int32_t*>(vorn_malloc(sizeof(int32_t)));
            if (buffer) {
                *buffer = vorn_tls_alloc(scene, sizeof(NurbsHit));
                if (*buffer >= 16) {
                    const int n = vorn_tls_get_count(scene);
                    for (int i = 0; i < n; ++i)
                        if (char* block = vorn_tls_get_by_index(scene, i))
                            std::memset(block + *buffer, 0, sizeof(NurbsHit));
                }
                vorn_repository_set_pointer(entry, buffer);
                vorn_memory_auto_free(scene, buffer);  // the scene frees it when it goes
            }
        }
        if (buffer) offset = *buffer;
    }
    if (entry) vorn_repository_close(entry);
    return offset;
}

bool vornNurbs::init(vornScene* scene) {
    tls_slot = scene_tls_slot(scene);
    if (tls_slot < 16) {
        tls_slot = 0;
        vorn_critical("Failed to initialize thread local storage for nurbs\n");
        return false;
    }
    vornObject::init(scene);
    scene_reach = 0.0;
    double scene_box[6];
    if (vorn_query(scene, VORN_QUERY_BOX, scene_box))
        for (double x : scene_box) scene_reach = std::max(scene_reach, std::fabs(x));
    float eye[3];
    if (vorn_query(scene, VORN_QUERY_EYE, eye))
        for (float x : eye) scene_reach = std::max(scene_reach, static_cast<double>(std::fabs(x)));
    if (flags & 0x1000) return true;
    const vornNurbs_parameters& p = parameters;
    // The Bezier nets: at most one per knot span pair, each of uorder x vorder points.
    const uint64_t spans = static_cast<uint64_t>(std::max<int64_t>(p.uknot.count - 1, 1)) *
                           static_cast<uint64_t>(std::max<int64_t>(p.vknot.count - 1, 1));
    if (spans * static_cast<uint64_t>(p.uorder) * static_cast<uint64_t>(p.vorder) * 4 * sizeof(double) >
        kMaxBytes) {
        vorn_critical("Nurbs geometry \"%s\" (id %d) needs more than 1 GiB for its patches\n",
                      name ? name : "", id);
        return false;
    }
    bezier.clear();
    bezier_points.clear();
    patches.clear();
    build_trim_loops(*this);
    double lo[2], hi[2];
    extraction_rectangle(*this, lo, hi);
    extract_bezier_patches(
        p.uorder, static_cast<const double*>(p.uknot.data), static_cast<int>(p.uknot.count), p.vorder,
        static_cast<const double*>(p.vknot.data), static_cast<int>(p.vknot.count),
        static_cast<const double*>(p.Pw.data), lo[0], hi[0], lo[1], hi[1], bezier_points, bezier);
    const double f = curvature_factor();
    for (const NurbsBezierPatch& b : bezier) {
        subdivide_patch(b, f, patches, trim.loops.empty() ? nullptr : &trim);
        if (patches.size() > kMaxSubPatches) {
            vorn_critical("Nurbs geometry \"%s\" (id %d) needs more than 1 GiB for its sub-patches\n",
                          name ? name : "", id);
            patches.clear();
            patches.shrink_to_fit();
            return false;
        }
    }
    // The object's box is now that of its sub-patches, far tighter than the control net's.
    if (patches.empty()) {
        vorn_warning("Nurbs geometry \"%s\" (id %d) has no patches left\n", name ? name : "", id);
        std::fill(std::begin(box), std::end(box), 0.0);
    } else {
        for (int c = 0; c < 3; ++c) box[c] = 1e20, box[c + 3] = -1e20;
        for (const NurbsSubPatch& sub : patches)
            for (int c = 0; c < 3; ++c) {
                box[c] = std::min(box[c], sub.box[c]);
                box[c + 3] = std::max(box[c + 3], sub.box[c + 3]);
            }
    }
    flags |= 0x1000;
    return true;
}

void vornNurbs::exit(vornScene* scene) {
    patches.clear();
    trim.loops.clear();
    trim.outside = 1;
    bezier.clear();
    bezier_points.clear();
    tls_slot = 0;
    vornObject::exit(scene);
    flags &= ~0x1000u;
}

bool vornNurbs::geometry_update(vornObject* other_object) {
    auto* other = dynamic_cast<vornNurbs*>(other_object);
    if (!other) return false;
    std::memcpy(box, other->box, sizeof box);
    std::memcpy(range, other->range, sizeof range);
    flags &= ~0x1000u;
    std::swap(parameters, other->parameters);
    return true;
}

const vornInstaller* vornNurbs::installer() {
    return nurbs_installer();
}

bool vornNurbs::check_and_correct(vornScene*) {
    return true;
}

bool vornNurbs::info(vornRay* ray, int query, void* data) {
    if (query == VORN_NURBS_INFO_IS_SURFACE) return true;
    if (query == VORN_NURBS_INFO_PARAMETERS) {
        if (data) *static_cast<vornNurbs_parameters**>(data) = &parameters;
        return true;
    }
    return vornObject::info(ray, query, data);
}

void build_trim_loops(vornNurbs& object) {
    NurbsTrimSet& set = object.trim;
    set.loops.clear();
    const vornNurbs_parameters& p = object.parameters;
    if (!object.trimming_ignored && p.trim_nedges.data && p.trim_nedges.count > 0) {
        const auto* nedges = static_cast<const int32_t*>(p.trim_nedges.data);
        const auto* inside = static_cast<const int32_t*>(p.trim_inside.data);  // flags, 4 bytes each
        const auto* order = static_cast<const int32_t*>(p.edge_order.data);
        const auto* nknots = static_cast<const int32_t*>(p.edge_nknots.data);
        const auto* emin = static_cast<const double*>(p.edge_min.data);
        const auto* emax = static_cast<const double*>(p.edge_max.data);
        const auto* knots = static_cast<const double*>(p.edge_knot.data);
        const auto* uvw = static_cast<const double*>(p.edge_uvw.data);
        set.loops.resize(static_cast<size_t>(p.trim_nedges.count));
        // The build checked the counts against each other; offsets run in 64 bits.
        int64_t edge = 0, knot = 0, point = 0;
        for (size_t i = 0; i < set.loops.size(); ++i) {
            NurbsTrimLoop& loop = set.loops[i];
            loop.keep = inside && inside[i] ? 1 : 0;
            const int n = nedges[i];
            build_trim_loop(loop, n, order + edge, nknots + edge, emin + edge, emax + edge, knots + knot,
                            uvw + 3 * point);
            for (int e = 0; e < n; ++e) {
                knot += nknots[edge + e];
                point += nknots[edge + e] - order[edge + e];
            }
            edge += n;
        }
    }
    trim_setup(set);
}

void extraction_rectangle(const vornNurbs& object, double lo[2], double hi[2]) {
    lo[0] = object.range[0], lo[1] = object.range[1], hi[0] = object.range[2], hi[1] = object.range[3];
    const NurbsTrimSet& set = object.trim;
    if (set.outside || set.loops.empty()) return;
    double box[4] = {1e20, 1e20, -1e20, -1e20};
    for (const NurbsTrimLoop& loop : set.loops) {
        box[0] = std::min(box[0], loop.box[0]);
        box[1] = std::min(box[1], loop.box[1]);
        box[2] = std::max(box[2], loop.box[2]);
        box[3] = std::max(box[3], loop.box[3]);
    }
    lo[0] = std::max(lo[0], box[0]);
    lo[1] = std::max(lo[1], box[1]);
    hi[0] = std::min(hi[0], box[2]);
    hi[1] = std::min(hi[1], box[3]);
}

const vornInstaller* nurbs_installer() {
    static const vornNurbs_installer installer;
    return &installer;
}

const vornInstaller* geometry_dso_installer() {
    static const vornGeometry_dso_installer installer;
    return &installer;
}

double curvature_factor() {
    return g_curvature_factor;
}

void register_geometry(vornScene* scene) {
    vorn_register_dso_installer(scene, geometry_dso_installer());
    vorn_register_dso_installer(scene, "vorngeometry_nurbs.so", geometry_dso_installer());
    vorn_register_geometry(scene, "nurbs", nurbs_installer());
    vorn_register_geometry(scene, "vorn_bezier_curves", curves_installer());
    vorn_register_geometry(scene, "vorn_curves", curves_installer());
    vorn_register_geometry(scene, "vorn_yarn_curves", yarn_curves_installer());
}

}  // namespace vorn::geo
