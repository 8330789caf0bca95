#pragma once
// The converter's host services for the IFC kit and their console progress meter.

#include <memory>
#include <string>

#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

class OdExIfcHostAppProgressMeter : public ifc_sdk::ProgressMeter {
public:
    void start(const std::wstring& displayString) override;
    void stop() override;
    void setLimit(int max) override;
    void step() override;

    void setPrefix(const std::wstring& prefix) { prefix_ = prefix; }
    void setDisabled(bool disabled) { disabled_ = disabled; }
    int limit() const { return limit_; }
    int count() const { return count_; }

private:
    std::wstring prefix_;
    bool disabled_ = false;
    int limit_ = 0;
    int count_ = 0;
    int last_printed_ = 0;
};

class MyServices : public ifc_sdk::HostServices {
public:
    // Files are opened by the name given, never searched for.
    std::string findFile(const std::string& name) override { return name; }
    ifc_sdk::ProgressMeter* progressMeter() override { return &meter_; }
    std::string product() override { return {}; }
    std::string company() override { return {}; }
    std::string version() override { return {}; }
    // No fonts are needed for geometry.
    bool ttfFontsAvailable() const { return false; }
    // The kit's bitmap device module; absent here, so there is no bitmap device.
    bool bitmapDeviceAvailable();

    // An empty file object of the kit.
    std::unique_ptr<ifc_sdk::File> createDatabase(int) { return std::make_unique<ifc_sdk::File>(); }

    OdExIfcHostAppProgressMeter& meter() { return meter_; }

private:
    OdExIfcHostAppProgressMeter meter_;
};

}  // namespace ifc_convert
