#pragma once
// Illuminance of the direct sun on a surface facing it, for the sun shader's emittance.
//
// The model is the IES handbook's: the extraterrestrial illuminance 127.5 klx, corrected for the
// earth's orbit, attenuated with the atmospheric extinction coefficient c over the air mass
// m = 1 / sin(altitude): E = E0 exp(-c m), with c = 0.21 for a clear sky (cloud cover 0) and
// 0.80 for a partly cloudy sky (cloud cover 0.5), interpolated linearly between them; from 0.5 to
// an overcast sky (cloud cover 1) the partly cloudy value fades linearly to nothing.

namespace render {

// cloud_cover 0..1; turbidity is accepted for the renderer's call form and not used by this
// model; latitude north positive and longitude west positive in degrees; hour is local decimal
// time; time_zone is the zone's offset in hours, west positive (-1 for UTC+1). Lux; 0 when the
// sun is below the horizon.
double sun_illuminance_ies(double cloud_cover, double turbidity, double latitude, double longitude, int year,
                           int month, int day, double hour, double time_zone);

// The model the sun set-up calls (sun_illuminance_ies unless replaced, e.g. by a test that
// checks the arguments). Returns the previous one; null restores the default.
using SunIlluminanceModel = double (*)(double cloud_cover, double turbidity, double latitude,
                                       double longitude, int year, int month, int day, double hour,
                                       double time_zone);
SunIlluminanceModel set_sun_illuminance_model(SunIlluminanceModel model);
SunIlluminanceModel sun_illuminance_model();

}  // namespace render
