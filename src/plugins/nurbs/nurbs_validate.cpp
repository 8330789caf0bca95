#include <algorithm>
#include <cmath>

#include "nurbs.h"
#include "vorn/messages.h"

namespace vorn::geo {
namespace {

const double* doubles(const vornArray_storage& a) {
    return static_cast<const double*>(a.data);
}
const int32_t* ints(const vornArray_storage& a) {
    return static_cast<const int32_t*>(a.data);
}
int len(const vornArray_storage& a) {
    return a.data ? static_cast<int>(a.count) : 0;
}
bool all_finite(const vornArray_storage& a) {
    for (int i = 0; i < len(a); ++i)
        if (!std::isfinite(doubles(a)[i])) return false;
    return true;
}

}  // namespace

bool knot_vector_valid(const double* t, int64_t n, int k) {
    if (!t || k < 1 || n < 2 * static_cast<int64_t>(k)) return false;
    if (t[k] == t[k - 1]) return false;
    int run = 1;
    for (int64_t i = 2; i <= n - 2; ++i) {
        if (t[i] < t[i - 1]) return false;
        // A comparison with a NaN counts as a repeat.
        if (!(t[i] != t[i - 1])) {
            if (++run > k) return false;
        } else {
            run = 1;
        }
    }
    return true;
}

bool trim_validate(vornNurbs& object) {
    vornNurbs_parameters& p = object.parameters;
    if (!all_finite(p.edge_min) || !all_finite(p.edge_max) || !all_finite(p.edge_knot) ||
        !all_finite(p.edge_uvw)) {
        vorn_warning("Nurbs trimming curves contain non-finite values\n");
        return false;
    }
    bool failed = false;
    if (len(p.trim_nedges) != len(p.trim_inside)) {
        vorn_warning("'trim_nedges' and 'trim_inside' should have the same number of elements\n");
        failed = true;
    }
    int64_t edges = 0;  // 64 bits: a sum of scene counts
    for (int i = 0; i < len(p.trim_nedges); ++i) {
        const int n = ints(p.trim_nedges)[i];
        if (n <= 0) {
            vorn_warning("'trim_nedges' should have only positive elements. Got %d\n", n);
            failed = true;
        } else if (n == 1 && edges < len(p.edge_order) && ints(p.edge_order)[edges] == 2) {
            vorn_warning("Trimming curve of order 2 should have at least 2 edges\n");
            failed = true;
        }
        edges += n;
    }
    const char* kLength = "'%s' should have length %d, got %d\n";
    const struct {
        const char* name;
        const vornArray_storage* array;
    } per_edge[] = {
        {"edge_order", &p.edge_order}, {"edge_nknots", &p.edge_nknots}, {"edge_min", &p.edge_min}};
    for (const auto& e : per_edge)
        if (len(*e.array) != edges) {
            vorn_critical(kLength, e.name, static_cast<int>(edges), len(*e.array));
            failed = true;
        }
    if (len(p.edge_max) != edges) {
        vorn_critical(kLength, "edge_max", static_cast<int>(edges), len(p.edge_max));
        vorn_warning("Invalid trimming curve specification\n");
        return false;
    }
    if (failed) {
        vorn_warning("Invalid trimming curve specification\n");
        return false;
    }
    int64_t offset = 0;
    int64_t points = 0;
    double* emin = static_cast<double*>(p.edge_min.data);
    double* emax = static_cast<double*>(p.edge_max.data);
    for (int e = 0; e < edges; ++e) {
        const int order = ints(p.edge_order)[e];
        const int nknots = ints(p.edge_nknots)[e];
        if (order < 2 || order > 12) {
            vorn_warning("edge_order should be between 2 and 12, got %d\n", order);
            failed = true;
        }
        if (nknots < 2 * order) {
            vorn_warning("Number of knots on trimming edge %d should be at least %d, got %d\n", e, 2 * order,
                         nknots);
            return false;
        }
        // Counts that run past the knot array are the length failure below, not a read beyond it.
        if (offset + nknots > len(p.edge_knot)) {
            vorn_critical(kLength, "edge_knot", static_cast<int>(offset + nknots), len(p.edge_knot));
            return false;
        }
        if (emin[e] >= emax[e]) {
            vorn_warning(
                "Invalid trimming interval. edge_min should be smaller than edge_max. Got %f >= %f\n",
                emin[e], emax[e]);
            failed = true;
        }
        const double* t = doubles(p.edge_knot) + offset;
        if (!knot_vector_valid(t, nknots, order)) {
            vorn_warning("Trimming edge knot vector is invalid.\n");
            failed = true;
        }
        const double low = t[order - 1], high = t[nknots - order];
        if (low > emin[e]) {
            vorn_warning("edge_min of %0.3f outside of knot vector range [%0.3f, %0.3f)\n", emin[e], low,
                         high);
            emin[e] = low;
        }
        if (high < emax[e]) {
            vorn_warning("edge_max of %0.3f outside of knot vector range [%0.3f, %0.3f)\n", emax[e], low,
                         high);
            emax[e] = high;
        }
        offset += nknots;
        points += nknots - order;
    }
    bool lengths = true;
    if (offset != len(p.edge_knot)) {
        vorn_critical(kLength, "edge_knot", static_cast<int>(offset), len(p.edge_knot));
        lengths = false;
    }
    if (3 * points != len(p.edge_uvw)) {
        vorn_critical(kLength, "edge_uvw", static_cast<int>(3 * points), len(p.edge_uvw));
        lengths = false;
    }
    return !failed && lengths;
}

void clamp_parameter_range(vornNurbs& object, const double lo[2], const double hi[2]) {
    const vornNurbs_parameters& p = object.parameters;
    const vornArray_storage* knots[2] = {&p.uknot, &p.vknot};
    const int orders[2] = {p.uorder, p.vorder};
    const char* names[2] = {"u", "v"};
    for (int d = 0; d < 2; ++d) {
        const double* t = doubles(*knots[d]);
        const int n = len(*knots[d]), k = orders[d];
        const double low = t[k - 1], high = t[n - k];
        const double a = std::max(lo[d], low), b = std::min(high, hi[d]);
        if (lo[d] < a - 0.01)
            vorn_warning("Specified minimum %s-value %0.3f outside knot vector range [%0.3f, %0.3f)\n",
                         names[d], lo[d], a, b);
        if (hi[d] > b + 0.01)
            vorn_warning("Specified maximum %s-value %0.3f outside knot vector range [%0.3f, %0.3f)\n",
                         names[d], hi[d], a, b);
        object.range[d] = a;
        object.range[d + 2] = b;
    }
}

bool control_box(vornNurbs& object) {
    const vornNurbs_parameters& p = object.parameters;
    double* b = object.box;
    b[0] = b[1] = b[2] = 1e20;
    b[3] = b[4] = b[5] = -1e20;
    const int64_t count = static_cast<int64_t>(len(p.uknot) - p.uorder) * (len(p.vknot) - p.vorder);
    for (int64_t i = 0; i < count; ++i) {
        const double* q = doubles(p.Pw) + 4 * i;
        for (int c = 0; c < 3; ++c) {
            const double x = q[3] != 0.0 ? q[c] / q[3] : q[c];
            b[c] = std::min(b[c], x);
            b[c + 3] = std::max(b[c + 3], x);
        }
    }
    return true;
}

bool nurbs_validate(vornNurbs& object) {
    vornNurbs_parameters& p = object.parameters;
    const int nu = len(p.uknot), nv = len(p.vknot), ku = p.uorder, kv = p.vorder;
    if (!std::isfinite(p.umin) || !std::isfinite(p.umax) || !std::isfinite(p.vmin) ||
        !std::isfinite(p.vmax) || !all_finite(p.uknot) || !all_finite(p.vknot) || !all_finite(p.Pw)) {
        vorn_critical("NURBS surface has non-finite parameters\n");
        return false;
    }
    if (ku <= 1 || kv <= 1) {
        vorn_critical("NURBS surface order should be greater than 1\n");
        return false;
    }
    if (ku > 64 || kv > 64) {
        vorn_critical("NURBS surface order should be at most 64\n");
        return false;
    }
    if (nu < 2 * ku || nv < 2 * kv) {
        vorn_critical("NURBS surface should have at least twice the order knots in both u and v\n");
        return false;
    }
    if (!knot_vector_valid(doubles(p.uknot), nu, ku)) {
        vorn_critical("NURBS surface u-knot vector is invalid\n");
        return false;
    }
    if (!knot_vector_valid(doubles(p.vknot), nv, kv)) {
        vorn_critical("NURBS surface v-knot vector is invalid\n");
        return false;
    }
    const double* u = doubles(p.uknot);
    const double* v = doubles(p.vknot);
    if (std::min(u[nu - ku], p.umax) < std::max(p.umin, u[ku - 1])) {
        vorn_critical("NURBS u-range is invalid\n");
        return false;
    }
    if (std::min(v[nv - kv], p.vmax) < std::max(p.vmin, v[kv - 1])) {
        vorn_critical("NURBS v-range is invalid\n");
        return false;
    }
    if (len(p.Pw) == 0) {
        vorn_critical("Must specify control mesh Pw.\n");
        return false;
    }
    if (len(p.Pw) % 4 != 0) {
        vorn_critical("Pw must be a multiple of 4 long\n");
        return false;
    }
    const int64_t need = static_cast<int64_t>(nu - ku) * (nv - kv);
    if (len(p.Pw) / 4 < need) {
        vorn_critical("Expected at least %d control points. Got %d\n", static_cast<int>(need), len(p.Pw) / 4);
        return false;
    }
    if (!trim_validate(object)) {
        vorn_warning("Error in trimming curve specification, ignoring trimming curves\n");
        object.trimming_ignored = 1;
    }
    const double lo[2] = {p.umin, p.vmin}, hi[2] = {p.umax, p.vmax};
    clamp_parameter_range(object, lo, hi);
    return control_box(object);
}

}  // namespace vorn::geo
