#include "dcm_sky_illuminance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "weather/sky_division.h"

namespace sensor_point_evaluation {

namespace {

constexpr int patchCount = sky_matrix::PatchCount;
constexpr int momentPatches = SkyLuminanceMatrix::momentPatches;
constexpr double groundSolidAngle = 6.283185307179586;
constexpr double pi = 3.141592653589793;

// The geometry of the patches, once: solid angle, the sine of the centre's altitude, the integral
// of the sine over the patch (its projected solid angle on a horizontal plane), and for the
// patches with moments the integral of the sine times the altitude above the centre's, the
// neighbouring bands' luminance at the patch's azimuth (two patches of each and the share of the
// second) and the altitude between them.
struct PatchGeometry {
    std::array<double, patchCount> solid{}, centre{}, projected{};
    struct Gradient {
        int below[2] = {0, 0}, above[2] = {0, 0};
        double belowShare = 0.0, aboveShare = 0.0, step = 1.0, half = 1.0;
    };
    std::array<double, momentPatches> moment{};
    std::array<Gradient, momentPatches> gradient{};

    PatchGeometry() {
        constexpr int scheme = sky_division::patches_145_dc;
        solid[0] = groundSolidAngle;
        std::array<double, patchCount> altitude{}, azimuth{}, height{};
        for (int j = 1; j < patchCount; ++j) {
            solid[j] = sky_division::patch_solid_angle(j, scheme);
            const sky_division::patch_range r = sky_division::patch_bounds(j, scheme);
            double width = static_cast<double>(r.phi_max) - r.phi_min;
            if (width <= 0.0) width += 2.0 * pi;
            const double high = std::cos(static_cast<double>(r.theta_min));
            const double low = std::cos(static_cast<double>(r.theta_max));
            projected[j] = width * (high * high - low * low) / 2.0;
            const sky_division::angles c = sky_division::patch_centre(j, scheme);
            altitude[j] = pi / 2.0 - c.theta;
            azimuth[j] = c.phi;
            centre[j] = std::sin(altitude[j]);
            const double a0 = pi / 2.0 - static_cast<double>(r.theta_max);
            const double a1 = pi / 2.0 - static_cast<double>(r.theta_min);
            height[j] = a1 - a0;
            if (j <= momentPatches) {
                // dω = cos(alt) dalt dφ over the patch.
                constexpr int steps = 256;
                double m = 0.0;
                for (int k = 0; k < steps; ++k) {
                    const double a = a0 + (k + 0.5) * (a1 - a0) / steps;
                    m += (a - altitude[j]) * std::sin(a) * std::cos(a);
                }
                moment[j - 1] = width * m * (a1 - a0) / steps;
            }
        }
        // The bands' first patches, from the horizon up (the last band is the zenith cap).
        const std::vector<sky_division::band>& bands = sky_division::bands(scheme);
        std::vector<int> first{1};
        for (const sky_division::band& b : bands) first.push_back(first.back() + b.patch_count);
        const int count = static_cast<int>(bands.size());
        // The band's luminance at an azimuth: between the two patch centres about it.
        auto at = [&](int band, double phi, int(&pair)[2], double& share) {
            const int n = bands[band].patch_count;
            pair[0] = pair[1] = first[band];
            share = 0.0;
            if (n == 1) return;
            for (int k = 0; k < n; ++k) {
                const int a = first[band] + k, b = first[band] + (k + 1) % n;
                // Centres follow each other towards lower azimuths in this scheme.
                double span = azimuth[a] - azimuth[b];
                span -= 2.0 * pi * std::floor(span / (2.0 * pi));
                double offset = azimuth[a] - phi;
                offset -= 2.0 * pi * std::floor(offset / (2.0 * pi));
                if (offset <= span) {
                    pair[0] = a;
                    pair[1] = b;
                    share = span > 0.0 ? offset / span : 0.0;
                    return;
                }
            }
        };
        for (int band = 0; band + 1 < count; ++band)
            for (int j = first[band]; j < first[band + 1] && j <= momentPatches; ++j) {
                Gradient& g = gradient[j - 1];
                const int lower = band == 0 ? band : band - 1;
                at(lower, azimuth[j], g.below, g.belowShare);
                if (band == 0) {
                    g.below[0] = g.below[1] = j;
                    g.belowShare = 0.0;
                }
                at(band + 1, azimuth[j], g.above, g.aboveShare);
                g.step = altitude[first[band + 1]] - (band == 0 ? altitude[j] : altitude[first[band - 1]]);
                g.half = 0.5 * height[j];
            }
    }
};

const PatchGeometry& geometry() {
    static const PatchGeometry g;
    return g;
}

float patchLuminance(const sky_matrix::Column& column, int j) {
    return (column[3 * j] * 0.299f + column[3 * j + 1] * 0.587f) + column[3 * j + 2] * 0.114f;
}

// One hour of the matrix as the combination reads it: the ground's luminance times its solid
// angle, each patch's luminance times its solid angle, and after them the patches' luminance
// gradients in altitude times their solid angles, all patches scaled as below.
//
// The matrix holds each patch's luminance at its centre, scaled so that the patches seen from
// their centres give an unobstructed horizontal plane the diffuse horizontal illuminance
// (luminance x solid angle x the centre's sine of altitude, summed). The coefficients integrate
// over the patches, so the matrix is read as the sky it stands for: in each patch but the zenith
// cap the luminance changes in altitude as between the bands below and above it at the patch's
// azimuth (from the lowest band's centre to the next one's in the lowest band), and this sky is
// scaled so that it gives the horizontal plane the matrix's own illuminance. Read as uniform
// patches over their plain solid angles, a uniform sky's light was 0.55 % low everywhere, and
// under the overcast sky the indirect light deep in a side-lit room, which enters mostly low over
// the horizon, 0.6 to 1.1 % high.
void rowOf(const sky_matrix::Column& column, float* row) {
    const PatchGeometry& g = geometry();
    std::array<double, patchCount> luminance{};
    for (int j = 1; j < patchCount; ++j) luminance[j] = patchLuminance(column, j);
    std::array<double, momentPatches> gradient{};
    for (int q = 0; q < momentPatches; ++q) {
        const PatchGeometry::Gradient& d = g.gradient[q];
        const double below =
            (1.0 - d.belowShare) * luminance[d.below[0]] + d.belowShare * luminance[d.below[1]];
        const double above =
            (1.0 - d.aboveShare) * luminance[d.above[0]] + d.aboveShare * luminance[d.above[1]];
        // Held so that the luminance stays positive across the patch.
        const double limit = luminance[q + 1] / d.half;
        const double slope = std::clamp((above - below) / d.step, -limit, limit);
        gradient[q] = std::isfinite(slope) ? slope : 0.0;
    }
    double centres = 0.0, integrated = 0.0;
    for (int j = 1; j < patchCount; ++j) {
        centres += luminance[j] * g.solid[j] * g.centre[j];
        integrated += luminance[j] * g.projected[j];
    }
    for (int q = 0; q < momentPatches; ++q) integrated += gradient[q] * g.moment[q];
    const double scale = integrated > 0.0 && centres > 0.0 ? centres / integrated : 1.0;
    row[0] = static_cast<float>(g.solid[0] * static_cast<double>(groundLuminance(column)));
    for (int j = 1; j < patchCount; ++j) row[j] = static_cast<float>(scale * g.solid[j] * luminance[j]);
    for (int q = 0; q < momentPatches; ++q)
        row[patchCount + q] = static_cast<float>(scale * g.solid[q + 1] * gradient[q]);
}

float hourIlluminance(const sky_matrix::Column& column, const float* d) {
    float row[SkyLuminanceMatrix::stride] = {};
    rowOf(column, row);
    double e = 0.0;
    for (int j = 0; j < patchCount; ++j) e += static_cast<double>(d[j]) * row[j];
    return static_cast<float>(e);
}

constexpr std::size_t lanes = 8;
constexpr std::size_t hourBlock = 64;
constexpr std::size_t listBlock = 4;

// The illuminance of `lists` coefficient lists (each padded to the stride) against one row, in
// eight lanes each, summed last: the compiler keeps the lanes in vector registers.
template <std::size_t lists>
void rowDots(const float* row, const float (*d)[SkyLuminanceMatrix::stride], float* out) {
    float sum[lists][lanes] = {};
    for (std::size_t j = 0; j < SkyLuminanceMatrix::stride; j += lanes)
        for (std::size_t k = 0; k < lists; ++k)
            for (std::size_t l = 0; l < lanes; ++l) sum[k][l] += d[k][j + l] * row[j + l];
    for (std::size_t k = 0; k < lists; ++k) {
        float e = 0.0f;
        for (std::size_t l = 0; l < lanes; ++l) e += sum[k][l];
        out[k] = e;
    }
}

}  // namespace

SkyLuminanceMatrix::SkyLuminanceMatrix(const std::vector<sky_matrix::Column>& skyMatrix,
                                       const weather_data& weather)
    : hours_(std::min(skyMatrix.size(), weather.diffuse_horizontal_illuminance.size())),
      values_(hours_ * stride, 0.0f) {
    for (std::size_t h = 0; h < hours_; ++h) rowOf(skyMatrix[h], values_.data() + h * stride);
}

void accumulateSkyIlluminance(const SkyLuminanceMatrix& matrix, const float* const* coefficients,
                              float* const* outputs, std::size_t count, std::size_t hours) {
    accumulateSkyIlluminance(matrix, coefficients, nullptr, outputs, count, hours);
}

void accumulateSkyIlluminance(const SkyLuminanceMatrix& matrix, const float* const* coefficients,
                              const float* const* moments, float* const* outputs, std::size_t count,
                              std::size_t hours) {
    hours = std::min(hours, matrix.hours());
    if (count == 0 || hours == 0) return;
    // The coefficients (and moments) padded with zeros like the rows.
    using Padded = float[SkyLuminanceMatrix::stride];
    std::vector<float> padded(count * SkyLuminanceMatrix::stride, 0.0f);
    for (std::size_t k = 0; k < count; ++k) {
        std::copy_n(coefficients[k], patchCount, padded.data() + k * SkyLuminanceMatrix::stride);
        if (moments && moments[k])
            std::copy_n(moments[k], momentPatches,
                        padded.data() + k * SkyLuminanceMatrix::stride + patchCount);
    }
    const auto* d = reinterpret_cast<const Padded*>(padded.data());
    // A block of rows stays in the cache while every list passes over it.
    for (std::size_t h0 = 0; h0 < hours; h0 += hourBlock) {
        const std::size_t h1 = std::min(hours, h0 + hourBlock);
        for (std::size_t k0 = 0; k0 < count; k0 += listBlock) {
            const std::size_t lists = std::min(listBlock, count - k0);
            for (std::size_t h = h0; h < h1; ++h) {
                float e[listBlock];
                switch (lists) {
                    case 1:
                        rowDots<1>(matrix.row(h), d + k0, e);
                        break;
                    case 2:
                        rowDots<2>(matrix.row(h), d + k0, e);
                        break;
                    case 3:
                        rowDots<3>(matrix.row(h), d + k0, e);
                        break;
                    default:
                        rowDots<4>(matrix.row(h), d + k0, e);
                        break;
                }
                for (std::size_t k = 0; k < lists; ++k) outputs[k0 + k][h] += e[k];
            }
        }
    }
}

float groundLuminance(const sky_matrix::Column& column) {
    return patchLuminance(column, 0);
}

std::vector<float> skyIlluminanceSeries(const std::vector<sky_matrix::Column>& skyMatrix,
                                        const weather_data& weather, const float coefficients[146]) {
    std::vector<float> series(skyMatrix.size(), 0.0f);
    accumulateSkyIlluminance(series, skyMatrix, weather, coefficients);
    return series;
}

void accumulateSkyIlluminance(std::vector<float>& output, const std::vector<sky_matrix::Column>& skyMatrix,
                              const weather_data& weather, const float coefficients[146]) {
    const size_t hours =
        std::min({skyMatrix.size(), weather.diffuse_horizontal_illuminance.size(), output.size()});
    if (hours == 0) return;
    for (size_t h = 0; h < hours; ++h) output[h] += hourIlluminance(skyMatrix[h], coefficients);
}

}  // namespace sensor_point_evaluation
