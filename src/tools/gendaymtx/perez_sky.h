#pragma once
// Perez, Seals and Michalsky (1993) all-weather model of the relative sky luminance.

namespace gendaymtx {

struct PerezParameters {
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0;
};

// Parameters for a clearness bin (0..7), the sun's zenith angle in radians and the sky brightness.
PerezParameters perez_parameters(int bin, double sunZenithRadians, double brightness);

// Relative luminance of a sky element with the given cosine of its zenith angle and angular
// distance from the sun (radians). It can come out negative for extreme parameters.
double perez_relative_luminance(const PerezParameters& parameters, double cosZenith, double sunAngleRadians);

}  // namespace gendaymtx
