#pragma once

#include <QColor>
#include <array>

#include "NCoreGlobal.h"

class vornRT_api;

// The renderer's post-processing effects (bloom, vignetting, chromatic aberration), read from
// and written to the running renderer through its RT API (settings kinds 60 and 74).
class NCORE_EXPORT NImageEffects {
public:
    NImageEffects() = default;
    NImageEffects(const NImageEffects&) = default;
    NImageEffects(NImageEffects&&) = default;
    NImageEffects& operator=(const NImageEffects&) = default;
    NImageEffects& operator=(NImageEffects&&) = default;

    // Every member equal; a NaN member never compares equal.
    bool operator==(const NImageEffects& other) const;
    bool operator!=(const NImageEffects& other) const { return !(*this == other); }

    // Writes kind 60 and then kind 74; false (and kind 74 not sent) when kind 60 is refused.
    bool apply(vornRT_api* api) const;
    // Reads kinds 60 and 74; the members of a kind the renderer refuses keep their values.
    void load(vornRT_api* api);

    bool effectsEnabled = false;
    float bloomIntensity = 0.0f;
    float bloomRadius = 0.0f;
    float vignettingIntensity = 0.0f;
    QColor vignettingColor = QColor(0, 0, 0, 255);
    float chromaticAberrationStrength = 0.0f;
    std::array<float, 3> chromaticAberrationColor = {1.0f, 0.1f, -0.5f};
};
