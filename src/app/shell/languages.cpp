#include "languages.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include "config.h"

namespace {
const QString settings_key = QStringLiteral("language");
}

const QList<language_record>& language_table() {
    static const QList<language_record> table = {
        {int(QLocale::English), QStringLiteral("English"), QStringLiteral("en")},
        {int(QLocale::German), QStringLiteral("Deutsch"), QStringLiteral("de")},
        {int(QLocale::French), QStringLiteral("Fran\u00e7ais"), QStringLiteral("fr")},
        {int(QLocale::Italian), QStringLiteral("Italiano"), QStringLiteral("it")},
        {int(QLocale::Spanish), QStringLiteral("Espa\u00f1ol"), QStringLiteral("es")},
    };
    return table;
}

void register_languages() {
    for (const language_record& language : language_table()) language_map.insert(language.id, language);
}

std::optional<language_record> find_language(int id) {
    for (const language_record& language : language_table())
        if (language.id == id) return language;
    return std::nullopt;
}

language_record current_language() {
    QString code;
    if (config::instance()->try_get_string(language_config_key, code))
        for (const language_record& language : language_table())
            if (language.code == code) return language;
    bool ok = false;
    const int id = QSettings().value(settings_key).toInt(&ok);
    if (ok)
        if (const auto language = find_language(id)) return *language;
    return language_table().front();
}

bool set_interface_language(int id, bool force) {
    const auto language = find_language(id);
    if (!language) return false;
    if (!force && current_language().id == id) return false;
    config::instance()->set_string(language_config_key, language->code);
    QSettings().setValue(settings_key, id);
    return true;
}

void load_translations(QCoreApplication* app) {
    const language_record language = current_language();
    if (language.code == QStringLiteral("en")) return;
    // The program's own texts are built in; Qt's come from its installation.
    const QString own = QStringLiteral(":/%1.qm").arg(language.code);
    if (QFile::exists(own)) {
        auto* translator = new QTranslator(app);
        if (translator->load(own)) app->installTranslator(translator);
    }
    auto* qt = new QTranslator(app);
    if (qt->load(QStringLiteral("qtbase_") + language.code,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app->installTranslator(qt);
}
