#pragma once

#include <QString>
#include <string>

#include "NCoreGlobal.h"

// The two switches of a viewer bundle (logo, watermark) and their small JSON settings file.
// Writing the text to disk, and choosing its folder, is the caller's.
class NCORE_EXPORT ViewerBundleSettings {
public:
    ViewerBundleSettings() = default;

    bool useLogo() const { return m_useLogo; }
    bool useWatermark() const { return m_useWatermark; }
    void setUseLogo(bool on) { m_useLogo = on; }
    void setUseWatermark(bool on) { m_useWatermark = on; }

    // The bare file name, without folder.
    static QString settingsFilename();
    // True when both switches were read. On failure the switches keep their values, except that
    // a boolean "use_logo" is taken even when "use_watermark" then proves not to be one.
    bool load(const QString& path);
    // {"use_logo":…,"use_watermark":…}, compact.
    std::string toString() const;

private:
    bool m_useLogo = true;
    bool m_useWatermark = false;
};
