#include "startup_values.h"

const QString epw_location_name = QStringLiteral("EPW");

const QString import_file_filter = QStringLiteral(
    "Supported formats (*.obj *.skp *.dwg *.dxf *.ifc)"
    ";;OBJ model (*.obj)"
    ";;SketchUp model (*.skp)"
    ";;AutoCad DWG (*.dwg)"
    ";;AutoCad DXF (*.dxf)"
    ";;buildingSMART (*.ifc)");

const QString default_project_name = QStringLiteral("untitled");
const QString language_config_key = QStringLiteral("language");
const QLocale english_number_locale(QLocale::English, QLocale::AnyTerritory);
const QLocale c_number_locale(QLocale::C);
const std::string base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

Q_LOGGING_CATEGORY(epw_log_category, "pelk.epw", QtDebugMsg)

QUrl update_info_url;

QUrl make_update_info_url(const QString& host) {
    if (host.trimmed().isEmpty()) return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host.trimmed());
    url.setPath(QStringLiteral("/updates/vuo2_update"));
    return url;
}

void set_update_check_host(const QString& host) {
    update_info_url = make_update_info_url(host);
}

QString program_folder_path;
QMap<int, language_record> language_map;
QString current_style_sheet;
