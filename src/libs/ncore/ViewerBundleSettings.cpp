#include "ViewerBundleSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>

QString ViewerBundleSettings::settingsFilename() {
    return QStringLiteral("tarvell_vantor_viewer_settings_file.settings");
}

bool ViewerBundleSettings::load(const QString& path) {
    std::ifstream in(path.toUtf8().toStdString());
    if (!in.is_open()) return false;
    try {
        nlohmann::json value;
        in >> value;  // reads one value; text after it is left unread
        if (!value.contains("use_logo") || !value.contains("use_watermark")) return false;
        m_useLogo = value.at("use_logo").get<bool>();
        m_useWatermark = value.at("use_watermark").get<bool>();
    } catch (...) {
        return false;
    }
    return true;
}

std::string ViewerBundleSettings::toString() const {
    nlohmann::ordered_json object;
    object["use_logo"] = m_useLogo;
    object["use_watermark"] = m_useWatermark;
    return object.dump(-1, ' ', false);
}
