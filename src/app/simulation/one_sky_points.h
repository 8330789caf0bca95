#pragma once
// Light at evaluation points under one sky (the session's sky and sun), traced backwards from
// the points with no photon map: the sky each point sees directly, on stratified directions of
// its own hemisphere (finer at the edges of openings) whose visibility rays pass what lets light
// through; the sun's direct
// irradiance by its shadow ray; and the light the scene reflects onto the point, from the
// shared-path tracer of the indirect coefficients (indirect_dcm.h) whose vertices take the sun by
// the direct-light sampler and the sky by directions drawn both by the cosine and from where the
// sky's rays passed before around that spot (a guide learnt round by round), and whose paths that
// leave by a mirror or a refraction take the sky they meet. Every part is unbiased and comes with
// its standard error; a sensor point's paths go on until the error of its whole value meets the
// quality's target (see one_sky_settings).
//
// Units: irradiance per channel in render units, as the program's illuminance (100 x the
// luminance-weighted colour is lux) and daylight factors (the ratio to the sky's diffuse
// horizontal irradiance) read it.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "indirect_dcm.h"
#include "sensor_point_simulation.h"
#include "vorn/color.h"
#include "vorn/vector.h"

namespace render {

struct RenderSession;

struct OneSkySettings {
    // Cells per side of each point's cosine-weighted map of the directly seen sky; cells at the
    // edges of what the point sees take direct_split x direct_split rays, the others one. Sensor
    // points take pairs of maps until the variance of their mean is at most direct_share of the
    // target (see below) or they have direct_most_pairs; zone samples one map of their own size.
    int direct_cells = 96;
    int direct_split = 6;
    double direct_share = 0.35;
    int direct_most_pairs = 64;
    int zone_direct_cells = 64;
    int zone_direct_split = 4;
    // The reflected part. Sensor points aim at a standard error of their whole value (direct and
    // reflected parts, luminance-weighted) of error_target times the larger of the value and
    // error_floor (irradiance, luminance-weighted; the caller's); zone samples at the reflected
    // part's own error.
    IndirectDcmSettings reflected;
    double error_floor = 0.0;
    // The share of the reflected part's cosine draws of the sky into directions where a cell's
    // guide has not seen it that are traced (the others weigh them up).
    double kept_unseen = 1.0;
    // The most pairs of the sky's draws at a vertex of the reflected part's paths (a path's
    // vertex takes this many times its throughput's share of the point's light, at least one).
    int sky_pairs = 2;
};

// The settings of a render quality f in [0, 1] (the window's quality over 100); the seed moves
// every random stream. A sensor point aims at a standard error of its whole value of 0.32 % of it
// at the lowest quality and 0.25 % at the highest (of the floor where the value is below it).
// Points from zone_samples_from on are samples of zones: a higher quality gives a zone more of them
// (a finer grid), and each aims at the error of the lowest quality, so the zone's statistics come
// closer with its grid at the cost of the samples alone.
OneSkySettings one_sky_settings(double quality, std::uint64_t seed = 0,
                                std::size_t zone_samples_from = static_cast<std::size_t>(-1));

struct OneSkyStatistics {
    std::size_t paths = 0;
    int rounds = 0;
    // Each point's direct part (irradiance per channel); the rest of its value is reflected.
    std::vector<vornColor> direct;
    // Each point's reflected part, the standard errors of its direct and reflected parts (per
    // channel), and the chunks of paths its reflected part took.
    std::vector<vornColor> reflected, direct_errors, reflected_errors;
    std::vector<int> chunks;
};

// Fills irradiance with one colour per point, and standard_errors (when given) with each point's
// standard error per channel. Progress in [0, 1]: the direct part the first tenth, the reflected
// part the rest. False when the session has no scene or environment, or a stop was requested.
bool compute_one_sky_irradiance(const RenderSession& session, const std::vector<vornVector>& positions,
                                const std::vector<std::size_t>& normal_indices,
                                const std::vector<vornVector>& normals, const OneSkySettings& settings,
                                std::vector<vornColor>& irradiance, QObject* context,
                                const ProgressFunction& progress, OneSkyStatistics* statistics = nullptr,
                                std::vector<vornColor>* standard_errors = nullptr);

}  // namespace render
