#pragma once
// Daylight models of the core.
//
// Units: shader colours are radiance in render units; the program reports luminance (cd/m2) and
// illuminance (lux) as 100 x the luminance-weighted render value. Sky plug-ins take the zenith
// luminance from here as Lz = 0.01 x vorn_get_cie_sky_zenith_luminance_ies(...) and emit
// relative luminance x Lz / pi. For that luminance to come out in cd/m2, the core's emitter
// luminance unit is pi-scaled: the function returns pi x the IES zenith luminance in cd/m2.
// Every other factor is physical (irradiance = integral of radiance x cos over the hemisphere).

#include "vorn/types.h"

// IES handbook zenith luminance for a sun altitude (radians) and cloudiness 0 (clear) .. 1
// (overcast), multiplied by pi (see above):
//   overcast:  Lz = 123 + 8600 sin(alpha)                       [cd/m2]
//   clear:     Lz = 1000 ((1.376 T - 1.81) tan(alpha) + 0.38), T = 2.45
//   between:   linear in cloudiness (0.5 = intermediate sky).
// Altitudes below 0 give the value at 0; tan is limited at 85 degrees.
VORN_API float vorn_get_cie_sky_zenith_luminance_ies(float alpha, float cloudiness);
VORN_API float vorn_get_ies_zenith_luminance_cdm2(float alpha, float cloudiness);  // without pi

// Direct normal illuminance of the sun (lux) after the IES handbook: E = Exo exp(-c m), with the
// extraterrestrial illuminance Exo = 127500 (1 + 0.034 cos(2 pi (day - 2) / 365)), relative air
// mass m = 1 / sin(altitude) and the extinction c = 0.21 (clear) to 0.80 (partly cloudy), scaled
// down to 0 towards an overcast sky (cloud cover 0.5 .. 1). turbidity scales c by T / 2.45.
// Longitudes east positive; hours in local standard time of the meridian round(longitude / 15) *
// 15 when time_zone is negative, else of time_zone hours east of Greenwich. 0 at night.
VORN_API float vorn_get_sun_illuminance_ies(float cloud_cover, float turbidity, float latitude,
                                            float longitude, int year, int month, int day, float hour,
                                            float time_zone);
