/*
 * Projects a polygon onto two coordinate axes and decides containment by adding up the signed
 * angles its edges span as seen from the point; contains_point takes its axes from plane_axes and
 * answers false when no plane is found.
 */
#include "geometry/polygon_with_holes.h"

#include <cmath>

namespace polygon_with_holes {

bool plane_axes(const vornVector* points, std::int32_t n, int& first, int& second) {
    if (points == nullptr || n <= 0) return false;
    vornVector normal;
    bool found = false;
    for (std::int32_t j = 0; j < n && !found; ++j) {
        const vornVector& p = points[j];
        const vornVector& q = points[(j + 1) % n];
        const vornVector& r = points[(j + 2) % n];
        normal = (q - p).cross(r - p);
        found = normal.dot(normal) > 0.0;
    }
    if (!found) return false;
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // The axis with the largest normal component is dropped, which keeps the projection from
    // collapsing; when x ties, the other branch decides, so (3, 3, 1) gives axes 0 and 2.
    if (ax > ay && ax > az) {
        first = 1;
        second = 2;
    } else {
        first = 0;
        second = ay > az ? 2 : 1;
    }
    return true;
}

bool contains_point(const vornVector& p, const vornVector* points, std::int32_t n) {
    int a = 0, b = 1;
    if (!plane_axes(points, n, a, b)) return false;
    const float pa = static_cast<float>(p[a]), pb = static_cast<float>(p[b]);
    const float two_pi = 6.2831855f;
    float sum = 0.0f;
    for (std::int32_t i = 1; i <= n; ++i) {
        const vornVector& v = points[i % n];
        const vornVector& u = points[i - 1];
        float angle = std::atan2(static_cast<float>(v[b]) - pb, static_cast<float>(v[a]) - pa) -
                      std::atan2(static_cast<float>(u[b]) - pb, static_cast<float>(u[a]) - pa);
        while (angle > M_PI) angle -= two_pi;
        while (angle < -M_PI) angle += two_pi;
        sum += angle;
    }
    // For a simple polygon the sum is near two pi in size inside and near zero outside, so pi
    // parts the cases.
    return std::fabs(sum) >= M_PI;
}

}  // namespace polygon_with_holes
