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
    // The identifiers are the places in the list, as the preferences list them.
    static const QList<language_record> table = {
        {0, QStringLiteral("English"), QStringLiteral("en")},
        {1, QStringLiteral("German"), QStringLiteral("de")},
        {2, QStringLiteral("French"), QStringLiteral("fr")},
        {3, QStringLiteral("Italian"), QStringLiteral("it")},
        {4, QStringLiteral("Spanish"), QStringLiteral("es")},
        {5, QStringLiteral("Czech"), QStringLiteral("cz")},
        {6, QStringLiteral("Polish"), QStringLiteral("pl")},
        {7, QStringLiteral("Russian"), QStringLiteral("ru")},
        {8, QStringLiteral("Chinese"), QStringLiteral("cn")},
        {9, QStringLiteral("Japanese"), QStringLiteral("ja")},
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
    // Qt's own texts: the built-in copy, else the one of the Qt installation.
    auto* qt = new QTranslator(app);
    const QString built_in = QStringLiteral(":/qt_%1.qm").arg(language.code);
    if ((QFile::exists(built_in) && qt->load(built_in)) ||
        qt->load(QStringLiteral("qtbase_") + language.code,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app->installTranslator(qt);
    else
        delete qt;
}
