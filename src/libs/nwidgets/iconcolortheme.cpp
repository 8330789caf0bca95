#include "iconcolortheme.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "nwidgetsconstants.h"

class IconColorThemeImpl {
public:
    void parseAndBuildMap(const QString& text);

    QMap<QString, QString> colors;
    QMap<QString, QList<IconColorTheme::Entry>> variants;
};

namespace {

IconColorTheme::Entry makeEntry(const QString& key, const QString& color) {
    const QString k = key.toLower().trimmed();
    IconColorTheme::Entry e;
    e.color = color;
    // Later words override earlier ones: "_selected" beats the other modes, "_active" beats "_inactive".
    if (k.contains(QLatin1String("_inactive"))) e.state = QIcon::Off;
    if (k.contains(QLatin1String("_active"))) e.state = QIcon::On;
    if (k.contains(QLatin1String("_hover"))) e.mode = QIcon::Active;
    if (k.contains(QLatin1String("_normal"))) e.mode = QIcon::Normal;
    if (k.contains(QLatin1String("_disabled"))) e.mode = QIcon::Disabled;
    if (k.contains(QLatin1String("_selected"))) e.mode = QIcon::Selected;
    return e;
}

}  // namespace

void IconColorThemeImpl::parseAndBuildMap(const QString& text) {
    QString withoutComments = text;
    withoutComments.remove(nwidgets::blockCommentPattern());
    const QJsonDocument doc = QJsonDocument::fromJson(withoutComments.toUtf8());
    if (doc.isEmpty()) {
        qCritical() << "IconColorThemeImpl::parseAndBuildMap read empty document - Likely parse error.";
        qCritical() << "Data: " << text;
    }
    const QJsonArray array = doc.array();
    for (const QJsonValue& element : array) {
        const QJsonObject object = element.toObject();
        for (const QString& key : object.keys()) {
            const QString color = object.value(key).toString();
            colors[key] = color;
            variants[IconColorTheme::baseName(key)].append(makeEntry(key, color));
        }
    }
}

IconColorTheme::IconColorTheme() : d(std::make_unique<IconColorThemeImpl>()) {}

IconColorTheme::~IconColorTheme() = default;

IconColorTheme& IconColorTheme::instance() {
    static IconColorTheme theme;
    return theme;
}

void IconColorTheme::loadThemeFile(const QString& path) {
    d->colors.clear();
    d->variants.clear();
    QString text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    d->parseAndBuildMap(text);
}

void IconColorTheme::buildMap(const QString& json) {
    d->parseAndBuildMap(json);
}

bool IconColorTheme::isNull() const {
    return d->colors.isEmpty() && d->variants.isEmpty();
}

QString IconColorTheme::color(const QString& key) const {
    return d->colors.value(key);
}

QList<IconColorTheme::Entry> IconColorTheme::entries(const QString& baseName) const {
    return d->variants.value(baseName);
}

QString IconColorTheme::baseName(const QString& key) {
    QString base = key.toLower();
    for (const char* word : {"_inactive", "_active", "_hover", "_normal", "_disabled", "_selected"})
        base.remove(QLatin1String(word));
    return base;
}
