#include "uniform_sky_model.h"

#include <cmath>

namespace vorn::dovuvuda {
namespace {
constexpr double kPi = 3.141592653589793;
}

UniformSkyLevels uniform_sky_levels(int scheme, int patch, bool use_custom_ground,
                                    float custom_ground_illuminance, float custom_ground_source_emittance) {
    UniformSkyLevels s;
    s.scheme = scheme >= 4 ? 2 : scheme;
    s.bounds = sky_patch_bounds(patch == -1 ? 0 : patch, s.scheme);

    if (patch == 0 && use_custom_ground) {
        s.luminance = static_cast<float>(custom_ground_illuminance / kPi);
        s.illuminance = custom_ground_illuminance;
        s.radiance_scale =
            custom_ground_source_emittance > 0.0f ? s.illuminance / custom_ground_source_emittance : 0.0f;
        return s;
    }
    const double l = kUniformSkyLuminance;
    s.luminance = kUniformSkyLuminance;
    if (patch == -1) {
        s.illuminance = static_cast<float>(kPi * l);
        s.radiance_scale = static_cast<float>(s.illuminance / (1.2 * 2 * kPi * l));
    } else if (patch == 0) {
        s.illuminance = static_cast<float>(kPi * l);
        s.radiance_scale = static_cast<float>(s.illuminance / (2 * kPi * l));
    } else {
        const double omega = sky_patch_solid_angle(patch, s.scheme);
        s.illuminance = static_cast<float>(omega * l *
                                           (std::cos(static_cast<double>(s.bounds.theta_min)) +
                                            std::cos(static_cast<double>(s.bounds.theta_max))) /
                                           2.0);
        s.radiance_scale = static_cast<float>(s.illuminance / (omega * l));
    }
    return s;
}

}  // namespace vorn::dovuvuda
