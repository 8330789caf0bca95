#include "weather/sky_division.h"

#include <algorithm>
#include <cmath>

namespace sky_division {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
// 2π as the single-precision constant the azimuth arithmetic has always used.
constexpr double two_pi_f = 6.283185005187988;
constexpr double deg = pi / 180.0;

band make_band(double start_deg, double centre_deg, double height_deg, double width_deg, int count,
               bool ascending) {
    band b{};
    b.start_azimuth = start_deg * deg;
    b.centre_zenith = centre_deg * deg;
    b.height = height_deg * deg;
    b.patch_width = width_deg * deg;
    b.patch_count = count;
    b.patch_solid_angle =
        (std::cos(b.centre_zenith - b.height / 2) - std::cos(b.centre_zenith + b.height / 2)) * b.patch_width;
    b.ascending = ascending;
    return b;
}

std::vector<band> patches_145_table(const double (&start_deg)[8], bool ascending) {
    static const struct {
        double centre, height, width;
        int count;
    } rows[8] = {{84, 12, 12, 30}, {72, 12, 12, 30}, {60, 12, 15, 24}, {48, 12, 15, 24},
                 {36, 12, 20, 18}, {24, 12, 30, 12}, {12, 12, 60, 6},  {3, 6, 360, 1}};
    std::vector<band> t;
    for (int i = 0; i < 8; ++i)
        t.push_back(
            make_band(start_deg[i], rows[i].centre, rows[i].height, rows[i].width, rows[i].count, ascending));
    return t;
}

struct tables {
    std::vector<band> scheme[4];
    int count[4] = {};

    tables() {
        scheme[0] = {make_band(0, 45, 90, 360, 1, true)};
        scheme[1] = {make_band(0, 75, 30, 360, 1, true), make_band(0, 30, 60, 360, 1, true)};
        scheme[2] = patches_145_table({0, 0, 0, 0, 0, 0, 0, 0}, true);
        // Each band's first patch is centred on +y and the numbering runs towards +x.
        scheme[3] = patches_145_table({84, 84, 82.5, 82.5, 80, 75, 60, 0}, false);
        for (int s = 0; s < 4; ++s)
            for (const band& b : scheme[s]) count[s] += b.patch_count;
    }
};

const tables& all_tables() {
    static const tables t;
    return t;
}

int table_index(int scheme) {
    return scheme == 1 || scheme == 2 || scheme == 3 ? scheme : 0;
}

double centre_azimuth(const band& b, int index) {
    const double dir = b.ascending ? 1.0 : -1.0;
    double phi = std::fmod(index * b.patch_width * dir + (b.patch_width / 2 + b.start_azimuth), two_pi_f);
    if (phi < 0.0) phi += two_pi_f;
    return phi;
}

}  // namespace

const std::vector<band>& bands(int scheme) {
    return all_tables().scheme[table_index(scheme)];
}

int patch_count(int scheme) {
    return all_tables().count[table_index(scheme)];
}

patch_location locate_patch(int patch, int scheme) {
    if (patch < 1 || patch > patch_count(scheme)) return {};
    int a = patch - 1;
    const std::vector<band>& t = bands(scheme);
    for (int i = 0; i < static_cast<int>(t.size()); ++i) {
        if (a < t[i].patch_count) return {i, a};
        a -= t[i].patch_count;
    }
    return {};
}

const band& patch_band(int patch, int scheme) {
    return bands(scheme)[locate_patch(patch, scheme).band];
}

double patch_solid_angle(int patch, int scheme) {
    if (patch == 0) return two_pi;
    return patch_band(patch, scheme).patch_solid_angle;
}

angles patch_centre(int patch, int scheme) {
    if (patch == 0) return {pi, 0.0};
    if (patch == patch_count(scheme)) return {0.0, 0.0};
    const patch_location loc = locate_patch(patch, scheme);
    const band& b = bands(scheme)[loc.band];
    return {b.centre_zenith, centre_azimuth(b, loc.index)};
}

patch_range patch_bounds(int patch, int scheme) {
    if (patch == 0) return {1.570796251296997f, 3.141592502593994f, 0.0f, 6.283185005187988f};
    const patch_location loc = locate_patch(patch, scheme);
    const std::vector<band>& t = bands(scheme);
    const band& b = t[loc.band];
    if (loc.band == static_cast<int>(t.size()) - 1)
        return {0.0f, static_cast<float>(b.height), 0.0f, 6.283185005187988f};

    const double phi_c = centre_azimuth(b, loc.index);
    double phi_min = phi_c - b.patch_width / 2;
    if (phi_min < 0.0) phi_min += two_pi;
    phi_min = std::clamp(phi_min, 0.0, two_pi);
    double phi_max = phi_c + b.patch_width / 2;
    if (phi_max > two_pi) phi_max -= two_pi;
    phi_max = std::max(std::min(phi_max, two_pi), 0.0);
    const double theta_max =
        std::min(static_cast<double>(static_cast<float>(b.centre_zenith + b.height / 2)), 1.5707963705062866);
    const double theta_min =
        std::max(0.0, static_cast<double>(static_cast<float>(b.centre_zenith - b.height / 2)));
    return {static_cast<float>(theta_min), static_cast<float>(theta_max), static_cast<float>(phi_min),
            static_cast<float>(phi_max)};
}

std::vector<angles> patch_sample_angles(int patch, int rows, int columns, int scheme) {
    std::vector<angles> out;
    const int n = patch_count(scheme);
    const patch_range r = patch_bounds(patch, scheme);
    const double cmin = std::cos(r.theta_min);  // float overload: single precision
    const double cmax = std::cos(r.theta_max);
    if (patch == n) out.push_back(patch_centre(n, scheme));

    const double phi_min = r.phi_min;
    const double phi_max = r.phi_min > r.phi_max ? r.phi_max + two_pi_f : static_cast<double>(r.phi_max);
    const double d_phi = phi_max - phi_min;
    if (rows > 0 && columns > 0) out.reserve(out.size() + static_cast<std::size_t>(rows) * columns + 1);
    for (int i = 0; i < rows; ++i) {
        const double theta = std::acos(cmin - (static_cast<double>(i) / rows + 0.5 / rows) * (cmin - cmax));
        for (int j = 0; j < columns; ++j) {
            double phi = (static_cast<double>(j) / columns + 0.5 / columns) * d_phi + phi_min;
            if (phi > two_pi_f) phi -= two_pi;
            out.push_back({theta, phi});
        }
    }
    if (patch == 0) out.push_back({pi, 0.0});
    return out;
}

vornVector patch_grid_direction(int patch, double row, double column, int rows, int columns, int scheme) {
    const patch_range r = patch_bounds(patch, scheme);
    const double cmin = std::cos(r.theta_min);
    const double cmax = std::cos(r.theta_max);
    const double phi_min = r.phi_min;
    const double phi_max = r.phi_min > r.phi_max ? r.phi_max + two_pi_f : static_cast<double>(r.phi_max);
    const double theta = std::acos(std::clamp(cmin - row / rows * (cmin - cmax), -1.0, 1.0));
    double phi = column / columns * (phi_max - phi_min) + phi_min;
    if (phi > two_pi_f) phi -= two_pi;
    return direction(theta, phi);
}

vornVector direction(double theta, double phi) {
    vornVector d(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    d.normalize();
    return d;
}

std::vector<vornVector> patch_sample_directions(int patch, int rows, int columns, int scheme) {
    const std::vector<angles> a = patch_sample_angles(patch, rows, columns, scheme);
    std::vector<vornVector> out;
    out.reserve(a.size());
    // The grid's rows share their zenith angle and its columns their azimuth: each sine and cosine
    // is taken once a row or column (the same values direction() takes for every sample).
    const std::size_t first = patch == patch_count(scheme) ? 1 : 0;
    const std::size_t grid = rows > 0 && columns > 0 ? static_cast<std::size_t>(rows) * columns : 0;
    std::vector<double> phi(static_cast<std::size_t>(std::max(columns, 0))), cos_phi(phi.size()),
        sin_phi(phi.size());
    double theta = 0.0, sin_theta = 0.0, cos_theta = 1.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const angles& s = a[k];
        if (k < first || k >= first + grid) {
            out.push_back(direction(s.theta, s.phi));
            continue;
        }
        const std::size_t i = (k - first) / static_cast<std::size_t>(columns);
        const std::size_t j = (k - first) % static_cast<std::size_t>(columns);
        if (j == 0 || s.theta != theta) {
            theta = s.theta;
            sin_theta = std::sin(theta);
            cos_theta = std::cos(theta);
        }
        if (i == 0 || s.phi != phi[j]) {
            phi[j] = s.phi;
            cos_phi[j] = std::cos(s.phi);
            sin_phi[j] = std::sin(s.phi);
        }
        vornVector d(sin_theta * cos_phi[j], sin_theta * sin_phi[j], cos_theta);
        d.normalize();
        out.push_back(d);
    }
    return out;
}

}  // namespace sky_division
