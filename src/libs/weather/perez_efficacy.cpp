#include "perez_efficacy.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr float clearness_bounds[7] = {1.065f, 1.23f, 1.5f, 1.95f, 2.8f, 4.5f, 6.2f};

// Constant, factor of W, factor of exp(5.73 Z - 5), factor of the sky brightness.
constexpr float direct_coefficients[8][4] = {
    {57.20f, -4.55f, -2.98f, 117.12f}, {98.99f, -3.46f, -1.21f, 12.38f},  {109.83f, -4.90f, -1.71f, -8.81f},
    {110.34f, -5.84f, -1.99f, -4.56f}, {106.36f, -3.97f, -1.75f, -6.16f}, {107.19f, -1.25f, -1.51f, -26.73f},
    {105.75f, 0.77f, -1.26f, -34.44f}, {101.18f, 1.58f, -1.10f, -8.29f},
};

// Constant, factor of W, factor of cos Z, factor of ln of the sky brightness.
constexpr float diffuse_coefficients[8][4] = {
    {97.24f, -0.46f, 12.0f, -8.91f},   {107.22f, 1.15f, 0.59f, -3.95f},    {104.97f, 2.96f, -5.53f, -8.77f},
    {102.39f, 5.59f, -13.95f, -13.9f}, {100.71f, 5.94f, -22.75f, -23.74f}, {106.42f, 3.83f, -36.15f, -28.83f},
    {141.88f, 1.9f, -53.24f, -14.03f}, {152.23f, 0.35f, -45.27f, -7.98f},
};

int clamp_bin(int bin) {
    return std::clamp(bin, 0, 7);
}

}  // namespace

float perez_clearness(float zenithRadians, float diffuseHorizontal, float directNormal) {
    const float k = 1.041f * zenithRadians * zenithRadians * zenithRadians;
    return ((diffuseHorizontal + directNormal) / diffuseHorizontal + k) / (1.0f + k);
}

int perez_clearness_bin(float clearness) {
    for (int bin = 0; bin < 7; ++bin) {
        if (clearness < clearness_bounds[bin]) return bin;
    }
    return 7;
}

float perez_precipitable_water(float dewPoint) {
    return std::exp(0.07f * dewPoint - 0.075f);
}

float perez_direct_efficacy(int bin, float precipitableWater, float zenithRadians, float brightness) {
    const float* c = direct_coefficients[clamp_bin(bin)];
    const float k =
        c[0] + c[1] * precipitableWater + c[2] * std::exp(5.73f * zenithRadians - 5.0f) + c[3] * brightness;
    return std::max(k, 0.0f);
}

float perez_diffuse_efficacy(int bin, float precipitableWater, float zenithRadians, float brightness) {
    const float* c = diffuse_coefficients[clamp_bin(bin)];
    // The logarithm needs a positive brightness; a vanishing one only comes with a dark sky.
    const float k = c[0] + c[1] * precipitableWater + c[2] * std::cos(zenithRadians) +
                    c[3] * std::log(std::max(brightness, 1e-6f));
    return std::max(k, 0.0f);
}

float perez_direct_normal_illuminance(float zenithRadians, float diffuseHorizontal, float directNormal,
                                      float dewPoint) {
    const float clearness = perez_clearness(zenithRadians, diffuseHorizontal, directNormal);
    const int bin = perez_clearness_bin(clearness);
    const float zenith_degrees = zenithRadians * 180.0f / 3.14159265f;
    const float air_mass =
        1.0f / (std::cos(zenithRadians) + 0.15f * std::pow(90.0f - zenith_degrees + 3.885f, -1.253f));
    const float brightness = diffuseHorizontal * air_mass / 1367.0f;
    const float water = perez_precipitable_water(dewPoint);
    const float* c = direct_coefficients[bin];
    const float efficacy =
        c[0] + c[1] * water + c[2] * std::exp(5.73f * zenithRadians - 5.0f) + c[3] * brightness;
    const float illuminance = directNormal * efficacy;
    return illuminance < 0.0f ? 0.0f : illuminance;
}

}  // namespace render
