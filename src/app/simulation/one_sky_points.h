#pragma once
// Light at evaluation points under one sky (the session's sky and sun), traced backwards from
// the points with no photon map: the sky each point sees directly, on stratified directions of
// its own hemisphere (finer at the edges of openings) whose visibility rays pass what lets light
// through; the sun's direct
// irradiance by its shadow ray; and the light the scene reflects onto the point, from the
// shared-path tracer of the indirect coefficients (indirect_dcm.h) whose vertices take the sun by
// the direct-light sampler and the sky by directions drawn both by the cosine and from where the
// sky's rays passed before around that spot (a guide learnt round by round), and whose paths that
// leave by a mirror or a refraction take the sky they meet. Every part is unbiased; the reflected
// part stops when each point's standard error meets the quality's target.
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
    // edges of what the point sees take 4 x 4 rays, the others one.
    int direct_cells = 64;
    // The reflected part; its error target is per point, over the three channels.
    IndirectDcmSettings reflected;
};

// The settings of a render quality f in [0, 1]; the seed moves every random stream. Points from
// zone_samples_from on are samples of zones: a higher quality gives a zone more of them (a finer
// grid), and each aims at the error of the lowest quality, so the zone's statistics come closer
// with its grid at the cost of the samples alone.
OneSkySettings one_sky_settings(double quality, std::uint64_t seed = 0,
                                std::size_t zone_samples_from = static_cast<std::size_t>(-1));

struct OneSkyStatistics {
    std::size_t paths = 0;
    int rounds = 0;
};

// Fills irradiance with one colour per point. Progress in [0, 1]: the direct part the first
// tenth, the reflected part the rest. False when the session has no scene or environment, or a
// stop was requested.
bool compute_one_sky_irradiance(const RenderSession& session, const std::vector<vornVector>& positions,
                                const std::vector<std::size_t>& normal_indices,
                                const std::vector<vornVector>& normals, const OneSkySettings& settings,
                                std::vector<vornColor>& irradiance, QObject* context,
                                const ProgressFunction& progress, OneSkyStatistics* statistics = nullptr);

}  // namespace render
