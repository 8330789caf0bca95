/*
 * Turns angles into lists of unit directions: one for each sky patch above the ground, and one of
 * rings whose point count follows from the angle between rings.
 */
#include "direction_sets.h"

#include <cmath>

#include "weather/sky_division.h"

namespace sky_division {

std::vector<vornVector> patch_centres(int scheme) {
    int patches = 2;
    if (scheme == 1)
        patches = 3;
    else if (scheme == 2 || scheme == 3)
        patches = 146;
    const int division = (scheme >= 1 && scheme <= 3) ? scheme : 0;
    std::vector<vornVector> centres;
    centres.reserve(static_cast<std::size_t>(patches - 1));
    for (int p = 1; p < patches; ++p) {
        const angles a = patch_centre(p, division);
        vornVector d(std::cos(a.phi) * std::sin(a.theta), std::sin(a.phi) * std::sin(a.theta),
                     std::cos(a.theta));
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0) d = d * (1.0 / length);
        centres.push_back(d);
    }
    return centres;
}

}  // namespace sky_division

std::vector<vornVector> hemisphere_ring_directions(int n) {
    constexpr double pi = 3.14159265358979323846;
    std::vector<vornVector> directions{vornVector(0.0, 0.0, 1.0)};
    if (n < 1) return directions;
    const double step = (pi / 2.0) / n;
    for (int i = 1; i <= n; ++i) {
        const double d = std::sin(i * step);
        const double z = std::cos(i * step);
        // Solves cos(step) = 1 - d*d*(1 - cos(a)) for the azimuth gap a that puts neighbours step
        // apart on a ring of radius d.
        int k = static_cast<int>(std::lround(2.0 * pi / std::acos(1.0 - (1.0 - std::cos(step)) / (d * d))));
        if (k < 1) k = 1;
        double a = 2.0 * pi / k;
        // Rounding down can leave the gap too wide. With n = 2 the first ring gets 5.49, rounded
        // to 5; neighbours then lie 49.1 degrees apart against a step of 45, so it takes 6.
        if (std::acos(1.0 - d * d * (1.0 - std::cos(a))) > step + 2.5e-4) {
            ++k;
            a = 2.0 * pi / k;
        }
        for (int m = 0; m < k; ++m) directions.emplace_back(std::cos(m * a) * d, std::sin(m * a) * d, z);
    }
    return directions;
}
