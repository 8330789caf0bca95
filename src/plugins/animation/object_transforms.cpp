#include "object_transforms.h"

#include <algorithm>

#include "matrix_steps.h"
#include "vorn/transform.h"

namespace vornanim {

namespace {

vornMatrix inverse(vornMatrix m) {
    if (!m.invert()) m.make_identity();
    return m;
}

// k = P^-1 x, the pivot in the item's frame.
vornVector local_point(const vornMatrix& p, const vornVector& x) {
    vornVector k;
    inverse(p).transform_pos(x, k);
    return k;
}

vornMatrix orientation_of(const vornMatrix& p) {
    vornMatrix q = p;
    q.orientation();
    return q;
}

}  // namespace

vornMatrix translation_transform(double u, const vornVector& v) {
    return translation(v * u);
}

vornMatrix axis_rotation(int axis, double u, double degrees) {
    vornMatrix r;
    const double a = u * degrees;
    if (axis == 0)
        r.rotate_deg(a, 0.0, 0.0);
    else if (axis == 1)
        r.rotate_deg(0.0, a, 0.0);
    else if (axis == 2)
        r.rotate_deg(0.0, 0.0, a);
    return r;
}

vornMatrix rotation_about_pivot(const vornMatrix& p, const vornVector& x, const vornMatrix& r,
                                bool world_space, bool helper_axis, const vornMatrix& w) {
    const vornVector k = local_point(p, x);
    const vornMatrix to = translation(k), from = translation(-k);
    if (world_space) {
        const vornMatrix q = orientation_of(p);
        return column_product(column_product(to, inverse(q), r), q, from);
    }
    if (helper_axis) {
        const vornMatrix q = orientation_of(p);
        const vornMatrix b = quat_to_matrix(MatrixDecomposition(w).rotation);
        const vornMatrix inner = column_product(b, r, inverse(b));
        return column_product(column_product(to, inverse(q), inner), q, from);
    }
    return column_product(to, r, from);
}

vornMatrix turntable_transform(double u, double degrees, const vornMatrix& p, const vornVector& x) {
    vornMatrix spin;
    spin.rotate_deg(0.0, -u * degrees, 0.0);
    return rotation_about_pivot(p, x, spin, true, false, vornMatrix());
}

int64_t clip_elapsed_ms(double u, double duration, bool reverse) {
    const double d = std::min(u, 1.0);
    return static_cast<int64_t>(duration * 1000.0 * (reverse ? 1.0 - d : d));
}

bool clip_transform(const vornMatrix* matrices, uint32_t matrix_count, const int32_t* timestamps,
                    uint32_t timestamp_count, int64_t e, bool interpolate, vornMatrix& out) {
    const uint32_t n = std::min(matrix_count, timestamp_count);
    if (n == 0 || !matrices || !timestamps) return false;
    // The first sample after e, searched over all but the last; the last when none is.
    const int32_t* found =
        std::upper_bound(timestamps, timestamps + (n - 1), e, [](int64_t v, int32_t t) { return v < t; });
    const uint32_t lo = static_cast<uint32_t>(found - timestamps);
    const uint32_t f = (lo > 0 && e < timestamps[n - 1]) ? lo - 1 : lo;
    const double span = double(timestamps[lo]) - double(timestamps[f]);
    const double w = std::abs(span) < 1.0 ? 0.0 : (double(e) - timestamps[f]) / span;
    if (interpolate) {
        const MatrixDecomposition a(matrices[f]);
        MatrixDecomposition b(matrices[lo]);
        const vornQuat& qa = a.rotation;
        vornQuat& qb = b.rotation;
        if (qa.w * qb.w + qa.x * qb.x + qa.y * qb.y + qa.z * qb.z < 0.0) qb = {-qb.w, -qb.x, -qb.y, -qb.z};
        out = MatrixDecomposition::interpolate(w, a, b).compose();
    } else {
        out = w >= 0.5 ? matrices[lo] : matrices[f];
    }
    return true;
}

}  // namespace vornanim
