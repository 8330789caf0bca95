#pragma once

#include <QLocale>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QUrl>
#include <string>

// Process-wide values that several parts of the program share. Constants never change;
// holders start empty and are filled by their owners.

// The name of the entry that stands for an imported weather file's own site among the cities.
extern const QString epw_location_name;
// The import dialog's filters, the combined one first, joined with ";;".
extern const QString import_file_filter;
// The name of a new, never saved project.
extern const QString default_project_name;
// The configuration key of the chosen interface language.
extern const QString language_config_key;
extern const QLocale english_number_locale;
// The second try of the lenient number parsers, after the user's locale.
extern const QLocale c_number_locale;
// The standard Base64 alphabet used to encode converter arguments.
extern const std::string base64_alphabet;

// Debug messages of the weather-file reader ("pelk.epw", enabled from debug level up).
Q_DECLARE_LOGGING_CATEGORY(epw_log_category)

// The update-check address. Empty while no update host is configured, which keeps the
// update check off; see set_update_check_host.
extern QUrl update_info_url;
// The address of the update information on `host`; an empty host gives an empty address.
QUrl make_update_info_url(const QString& host);
void set_update_check_host(const QString& host);

// The folder of the program file, set by the application object when it starts.
extern QString program_folder_path;

// One interface language of the translation module.
struct language_record {
    int id = 0;
    QString display_name;
    QString code;  // stem of the translation files (":/<code>.qm", ":/qt_<code>.qm")
};

// The available interface languages by identifier; filled by the translation module.
extern QMap<int, language_record> language_map;

// The style sheet applied last by the style-sheet loader; empty until it applies one.
extern QString current_style_sheet;
