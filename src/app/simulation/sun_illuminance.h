#pragma once
// Illuminance of the direct sun for the sun shader's emittance. The model is the renderer core's
// (vorn_get_sun_illuminance_ies, vorn/sky.h: the IES handbook model, longitude west positive,
// time zone in hours west); this is only the seam through which the sun set-up calls it, so that
// a test can put a recording model in its place.

namespace render {

using SunIlluminanceModel = float (*)(float cloud_cover, float turbidity, float latitude, float longitude,
                                      int year, int month, int day, float hour, float time_zone);
// Replaces the model the sun set-up calls; returns the previous one. Null restores the core's.
SunIlluminanceModel set_sun_illuminance_model(SunIlluminanceModel model);
SunIlluminanceModel sun_illuminance_model();

}  // namespace render
