#pragma once
// Luminous efficacy of daylight after the Perez et al. (1990) models. Sky-clearness bins are
// numbered 0 to 7 here (the published tables number them 1 to 8).

namespace render {

// Sky clearness from diffuse horizontal and direct normal irradiance and the sun's zenith angle.
float perez_clearness(float zenithRadians, float diffuseHorizontal, float directNormal);

// Bin of a sky clearness: the first whose upper bound lies above it; infinity and NaN give 7.
int perez_clearness_bin(float clearness);

// Atmospheric precipitable water in cm from the dew point in degrees Celsius.
float perez_precipitable_water(float dewPoint);

// Efficacies in lm/W from the bin, precipitable water (cm), zenith angle and sky brightness.
// Both are at least 0.
float perez_direct_efficacy(int bin, float precipitableWater, float zenithRadians, float brightness);
float perez_diffuse_efficacy(int bin, float precipitableWater, float zenithRadians, float brightness);

// Direct normal illuminance in lux from irradiances in W/m2 and the dew point.
float perez_direct_normal_illuminance(float zenithRadians, float diffuseHorizontal, float directNormal,
                                      float dewPoint);

}  // namespace render
