#pragma once
// The kit's process-wide state (the host's services, the registered and initialised modules, the
// assert handler) and the progress meter its long passes step.

#include <algorithm>
#include <string>
#include <vector>

#include "ifc_sdk/ifc_sdk.h"

namespace ifc_sdk::detail {

struct Runtime {
    HostServices* services = nullptr;
    std::vector<std::string> registered;
    std::vector<std::string> initialised;
    AssertHandler assert_handler = nullptr;
};

Runtime& runtime();

// Steps a meter along a fraction in hundredths.
class FractionMeter {
public:
    explicit FractionMeter(const wchar_t* text)
        : meter_(runtime().services ? runtime().services->progressMeter() : nullptr) {
        if (!meter_) return;
        meter_->start(text);
        meter_->setLimit(100);
    }
    ~FractionMeter() {
        if (meter_) meter_->stop();
    }
    FractionMeter(const FractionMeter&) = delete;
    FractionMeter& operator=(const FractionMeter&) = delete;
    void to(double fraction) {
        if (!meter_) return;
        const int target = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        while (done_ < target) {
            meter_->step();
            ++done_;
        }
    }

private:
    ProgressMeter* meter_;
    int done_ = 0;
};

}  // namespace ifc_sdk::detail
