#include "NImageEffects.h"

#include <cstring>

#include "vorn/rt_api.h"

namespace {
// The effect values sit at fixed byte offsets of the settings record: kind 60 fills 40..60 with
// floats and byte 64 with the switch, kind 74 fills 40..52 with floats.
constexpr size_t firstValue = 40;
static_assert(sizeof(vornRT_settings) == 80);
static_assert(offsetof(vornRT_settings, value) == firstValue);
static_assert(offsetof(vornRT_settings, value4) == 52 && offsetof(vornRT_settings, value6) == 60);
static_assert(offsetof(vornRT_settings, value7) == 64);

void putFloat(vornRT_settings& block, size_t offset, float value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&block) + offset, &value, sizeof value);
}
float takeFloat(const vornRT_settings& block, size_t offset) {
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&block) + offset, sizeof value);
    return value;
}
}  // namespace

bool NImageEffects::operator==(const NImageEffects& other) const {
    return effectsEnabled == other.effectsEnabled && bloomIntensity == other.bloomIntensity &&
           bloomRadius == other.bloomRadius && vignettingIntensity == other.vignettingIntensity &&
           vignettingColor == other.vignettingColor &&
           chromaticAberrationStrength == other.chromaticAberrationStrength &&
           chromaticAberrationColor[0] == other.chromaticAberrationColor[0] &&
           chromaticAberrationColor[1] == other.chromaticAberrationColor[1] &&
           chromaticAberrationColor[2] == other.chromaticAberrationColor[2];
}

bool NImageEffects::apply(vornRT_api* api) const {
    if (!api) return false;
    vornRT_settings block;
    putFloat(block, firstValue, bloomRadius);
    putFloat(block, firstValue + 4, bloomIntensity);
    putFloat(block, firstValue + 8, vignettingIntensity);
    putFloat(block, firstValue + 12, float(vignettingColor.redF()));
    putFloat(block, firstValue + 16, float(vignettingColor.greenF()));
    putFloat(block, firstValue + 20, float(vignettingColor.blueF()));
    reinterpret_cast<unsigned char*>(&block)[firstValue + 24] = effectsEnabled ? 1 : 0;
    if (!api->settings_set(&block, 60)) return false;

    putFloat(block, firstValue, chromaticAberrationStrength);
    for (int i = 0; i < 3; ++i) putFloat(block, firstValue + 4 + 4 * i, chromaticAberrationColor[i]);
    return api->settings_set(&block, 74);
}

void NImageEffects::load(vornRT_api* api) {
    if (!api) return;
    vornRT_settings block;
    if (api->settings_get(&block, 60)) {
        bloomRadius = takeFloat(block, firstValue);
        bloomIntensity = takeFloat(block, firstValue + 4);
        vignettingIntensity = takeFloat(block, firstValue + 8);
        vignettingColor =
            QColor::fromRgbF(takeFloat(block, firstValue + 12), takeFloat(block, firstValue + 16),
                             takeFloat(block, firstValue + 20), 1.0f);
        effectsEnabled = reinterpret_cast<const unsigned char*>(&block)[firstValue + 24] != 0;
    }
    block = vornRT_settings();
    if (api->settings_get(&block, 74)) {
        chromaticAberrationStrength = takeFloat(block, firstValue);
        for (int i = 0; i < 3; ++i) chromaticAberrationColor[i] = takeFloat(block, firstValue + 4 + 4 * i);
    }
}
