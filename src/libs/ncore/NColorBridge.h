#pragma once

#include <QColor>

#include "NColor.h"
#include "NGammaPolicy.h"

// HSV (hue in degrees, saturation and value 0..1) to RGB, in six 60-degree sectors; a
// saturation below 1e-4 gives grey (v, v, v).
inline NColor::Float3 hsvToRgb(float h, float s, float v) {
    return NColor::fromHsv(h, s, v).toRgb();
}

// The colour as a QColor for the screen: display gamma applied when the gamma policy asks for it.
inline QColor toGammaCorrectedQColor(const NColor& color) {
    NGammaPolicy* policy = NGammaPolicy::get();
    if (policy->isGammaCorrectionEnabled()) return toQColor(policy->gammaCorrect(color));
    return toQColor(color);
}
