#pragma once

#include <QObject>

#include "NColor.h"
#include "NCoreGlobal.h"

// The one process-wide display-gamma policy: a display gamma with its inverse and two
// switches (gamma-correct displayed colours, gamma-correct edited values). GUI thread.
class NCORE_EXPORT NGammaPolicy : public QObject {
    Q_OBJECT

public:
    // The process-wide instance, made on first use (and again after vorn::ncore::clearResources
    // once the event loop has deleted the old one). Never null.
    static NGammaPolicy* get();

    float getGamma() const { return gamma_; }
    float getInvGamma() const { return invGamma_; }
    bool isGammaCorrectionEnabled() const { return gammaCorrect_; }
    bool isGammaCorrectValuesEnabled() const { return gammaCorrectValues_; }

    void setGamma(float gamma);
    void setEnableGammaCorrection(bool enable);
    void setGammaCorrectValues(bool enable);

    // Linear to display values: each RGB component raised to the inverse gamma (no clamping).
    NColor gammaCorrect(const NColor& color);
    // Display to linear values: each RGB component clamped to 0..1 (NaN gives 0), then raised
    // to the gamma.
    NColor inverseGammaCorrect(const NColor& color);

signals:
    void gammaChanged(float gamma);
    void gammaCorrectChanged(bool enabled);
    void gammaCorrectValuesChanged(bool enabled);

private:
    NGammaPolicy() = default;

    float gamma_ = 1.0f;
    float invGamma_ = 1.0f;
    bool gammaCorrect_ = true;
    bool gammaCorrectValues_ = true;
};
