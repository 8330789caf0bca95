#include "NGammaPolicy.h"

#include <QPointer>
#include <cmath>

NGammaPolicy* NGammaPolicy::get() {
    static QPointer<NGammaPolicy> instance;
    if (instance.isNull()) instance = new NGammaPolicy;
    return instance.data();
}

void NGammaPolicy::setGamma(float gamma) {
    if (gamma == gamma_) return;  // a NaN on either side counts as a change
    gamma_ = gamma;
    invGamma_ = 1.0f / gamma;
    emit gammaChanged(gamma);
}

void NGammaPolicy::setEnableGammaCorrection(bool enable) {
    if (enable == gammaCorrect_) return;
    gammaCorrect_ = enable;
    emit gammaCorrectChanged(enable);
}

void NGammaPolicy::setGammaCorrectValues(bool enable) {
    if (enable == gammaCorrectValues_) return;
    gammaCorrectValues_ = enable;
    emit gammaCorrectValuesChanged(enable);
}

NColor NGammaPolicy::gammaCorrect(const NColor& color) {
    const NColor::Float3 c = color.toRgb();
    NColor result =
        NColor::fromRgb(std::pow(c[0], invGamma_), std::pow(c[1], invGamma_), std::pow(c[2], invGamma_));
    result.setName(color.name());
    return result;
}

NColor NGammaPolicy::inverseGammaCorrect(const NColor& color) {
    NColor::Float3 c = color.toRgb();
    for (float& v : c) {
        if (v > 1.0f) v = 1.0f;
        if (!(v > 0.0f)) v = 0.0f;
        v = std::pow(v, gamma_);
    }
    NColor result = NColor::fromRgb(c[0], c[1], c[2]);
    result.setName(color.name());
    return result;
}
