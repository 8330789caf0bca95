#include "services.h"

#include <cstdio>

namespace ifc_convert {

namespace {

// Console text: the program writes UTF-8 to whatever its error output is; its progress goes
// there too, so that nothing but what the caller asked for reaches its standard output.
std::string utf8(const std::wstring& w) {
    return ifc_sdk::to_utf8(w);
}

}  // namespace

void OdExIfcHostAppProgressMeter::start(const std::wstring& displayString) {
    if (disabled_) return;
    std::fprintf(stderr, "%s------- Started %s\n", utf8(prefix_).c_str(), utf8(displayString).c_str());
}

void OdExIfcHostAppProgressMeter::stop() {
    if (disabled_) return;
    std::fprintf(stderr, "%s------- Stopped\n", utf8(prefix_).c_str());
}

void OdExIfcHostAppProgressMeter::setLimit(int max) {
    limit_ = max;
    count_ = 0;
    last_printed_ = 0;
    if (disabled_) return;
    std::fprintf(stderr, "%sMeter Limit: %d\n", utf8(prefix_).c_str(), max);
}

void OdExIfcHostAppProgressMeter::step() {
    ++count_;
    if (disabled_ || limit_ == 0) return;
    const double p = static_cast<double>(count_) / limit_ * 100.0;
    const double q = static_cast<double>(last_printed_) / limit_ * 100.0;
    if (p - q > 0.7) {
        std::fprintf(stderr, "%sProgress: %2.2lf%%\n", utf8(prefix_).c_str(), p);
        last_printed_ = count_;
    }
}

bool MyServices::bitmapDeviceAvailable() {
    return ifc_sdk::initModule("WinBitmap.txv");
}

}  // namespace ifc_convert
