#pragma once
// Daylight models of the core.
//
// Units: shader colours are radiance in render units; the program reports luminance (cd/m2) and
// illuminance (lux) as 100 x the luminance-weighted render value. Sky plug-ins take the zenith
// luminance from here as Lz = 0.01 x vorn_get_cie_sky_zenith_luminance_ies(...) and emit
// relative luminance x Lz / pi. For that luminance to come out in cd/m2, the core's emitter
// luminance unit is pi-scaled: the function returns pi x the IES zenith luminance in cd/m2.
// Every other factor is physical (irradiance = integral of radiance x cos over the hemisphere).

#include <cstdint>

#include "vorn/types.h"

// IES handbook zenith luminance for a sun altitude (radians) and cloudiness 0 (clear) .. 1
// (overcast), multiplied by pi (see above):
//   overcast:  Lz = 123 + 8600 sin(alpha)                       [cd/m2]
//   clear:     Lz = 1000 ((1.376 T - 1.81) tan(alpha) + 0.38), T = 2.45
//   between:   linear in cloudiness (0.5 = intermediate sky).
// Altitudes below 0 give the value at 0; tan is limited at 85 degrees.
VORN_API float vorn_get_cie_sky_zenith_luminance_ies(float alpha, float cloudiness);
VORN_API float vorn_get_ies_zenith_luminance_cdm2(float alpha, float cloudiness);  // without pi

// Direct normal illuminance of the sun (lux), the IES handbook model: E = Exo exp(-c m), with
// the extraterrestrial illuminance Exo = 127500 (1 + 0.034 cos(2 pi (J - 2) / 365)) for the day
// of the year J, the relative air mass m = 1 / sin(altitude) and the atmospheric extinction
// coefficient c = 0.21 for a clear sky (cloud cover 0) and 0.80 for a partly cloudy sky (0.5),
// linear in between; from 0.5 to an overcast sky (1) the partly cloudy value fades linearly to 0.
// turbidity is accepted for the call form; the model's extinction coefficients already fix it.
//
// The sun's altitude is the low-precision solar position of the Astronomical Almanac
// (Michalsky 1988), the same the program gives the sun's direction, so that a sun's illuminance
// belongs to the position it is drawn at.
//
// Conventions as the daylight engine keeps its locations: latitude north positive, longitude
// WEST positive (degrees); hour is local standard time of a zone time_zone hours WEST of
// Greenwich, so -1 is UTC+1. 0 below the horizon and for dates that do not exist.
VORN_API float vorn_get_sun_illuminance_ies(float cloud_cover, float turbidity, float latitude,
                                            float longitude, int year, int month, int day, float hour,
                                            float time_zone);

// ---- the scene's sky ----
// The settings of the scene's sky, fields 1 to 13 in this order. For the daylight plug-in's CIE
// sky ("cie2003_sky") they are its parameters latitude, longitude, year, month, day, hour,
// sky_type, illuminance, sun_illuminance and ground_albedo (red, green, blue); field 13 says the
// settings changed: the sky takes them (and initialises again) before its next use.
struct vornSky_settings {
    float latitude = 0.0f;         // 1
    float longitude = 0.0f;        // 2
    int32_t year = 2007;           // 3
    int32_t month = 1;             // 4
    int32_t day = 1;               // 5
    float hour = 12.0f;            // 6
    int32_t sky_type = 0;          // 7
    float illuminance = 1.0f;      // 8
    float sun_illuminance = 0.0f;  // 9
    float ground_albedo[3] = {};   // 10 - 12
    int32_t changed = 0;           // 13
};
static_assert(sizeof(vornSky_settings) == 13 * 4, "vornSky_settings is 13 words");

// The scene's sky: its environment shader (the camera's "reflection map") when that shader is a
// sky, one that answers radiance(direction) (vornShader slot 16). Slot 0 is an operation: the
// core owns and destroys the object.
class VORN_API vornSky {
public:
    // 0: the sky's radiance at every pixel centre of a latitude-longitude image of width x height
    // (interleaved RGB, rows from the top; column x at longitude ((x + 0.5) / W - 0.5) 2 pi, row y
    // at latitude (0.5 - (y + 0.5) / H) pi, direction (cos lat cos lon, cos lat sin lon, sin lat)
    // in the sky's own frame, z up). Answers the number of pixels written.
    virtual int render(vornScene* scene, float* rgb, int width, int height) = 0;
    // 1: fixes the sun's direction: the direction the sunlight travels in a y-up world, turned
    // into the sky's z-up frame (the sun is then at (-x, z, -y)).
    virtual void set_sun_direction(double x, double y, double z) = 0;
    // 2: lets the sky compute its sun from its date and place again.
    virtual void update_sun() = 0;

    vornSky_settings settings;

protected:
    ~vornSky() = default;
};

// The scene's sky, or null when its environment is no sky.
VORN_API vornSky* vorn_get_sky(vornScene* scene);
