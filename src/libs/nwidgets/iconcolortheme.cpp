#include "iconcolortheme.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>

#include "nwidgetsconstants.h"

class IconColorThemeImpl {
public:
    void parseAndBuildMap(const QString& text);

    QMap<QString, QString> colors;
    QMap<QString, QList<IconColorTheme::Entry>> variants;
};

namespace {

std::atomic<quint64> themeGeneration{0};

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
    ++themeGeneration;
    d->colors.clear();
    d->variants.clear();
    QString text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    d->parseAndBuildMap(text);
}

void IconColorTheme::buildMap(const QString& json) {
    ++themeGeneration;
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

quint64 IconColorTheme::generation() {
    return themeGeneration.load();
}

QList<QPair<QIcon::Mode, QIcon::State>> iconFallbackOrder(QIcon::Mode mode, QIcon::State state) {
    const QIcon::State other = state == QIcon::On ? QIcon::Off : QIcon::On;
    if (mode == QIcon::Normal || mode == QIcon::Active) {
        const QIcon::Mode m2 = mode == QIcon::Normal ? QIcon::Active : QIcon::Normal;
        return {{mode, state},
                {m2, state},
                {mode, other},
                {m2, other},
                {QIcon::Disabled, state},
                {QIcon::Selected, state},
                {QIcon::Disabled, other},
                {QIcon::Selected, other}};
    }
    const QIcon::Mode m2 = mode == QIcon::Disabled ? QIcon::Selected : QIcon::Disabled;
    return {{mode, state},
            {QIcon::Normal, state},
            {QIcon::Active, state},
            {mode, other},
            {QIcon::Normal, other},
            {QIcon::Active, other},
            {m2, state},
            {m2, other}};
}

QString IconColorTheme::themeColor(const QString& key, QIcon::Mode mode, QIcon::State state) const {
    const QString base = baseName(key);
    if (key.toLower() != base) {
        const auto exact = d->colors.constFind(key);
        if (exact != d->colors.constEnd()) return exact.value();
    }
    const QList<Entry> list = d->variants.value(base);
    if (list.isEmpty()) {
        qWarning() << "IconThemeColorMap - No theme colors found for mapkey " << base << "("
                   << "orgKey: " << key << ")";
        return QString();
    }

    for (const auto& wanted : iconFallbackOrder(mode, state)) {
        // Not a structured binding: clang before 16 cannot capture one in the lambda.
        const auto found = std::find_if(list.cbegin(), list.cend(), [&](const Entry& e) {
            return e.mode == wanted.first && e.state == wanted.second;
        });
        if (found != list.cend() && !found->color.isEmpty()) return found->color;
    }
    qWarning() << "IconThemeColorMap - Used unexpected color fallback for " << base << "("
               << "orgKey: " << key << ")";
    return list.first().color;
}

namespace {

const QString startMarker = QStringLiteral("<!--");
const QString endMarker = QStringLiteral("-->");
const QString placeholder = QStringLiteral("!&replace_!");

QList<qsizetype> markerPositions(const QString& text, const QString& marker) {
    QList<qsizetype> positions;
    qsizetype from = 0;
    while ((from = text.indexOf(marker, from)) >= 0) {
        positions.append(from);
        from += marker.size();
    }
    return positions;
}

struct Replacement {
    QString text;
    QString color;
    qsizetype position = -1;
};

// Splits a tag "@text:key" / "@*text:key" into its text and key; false when it holds not
// exactly one colon.
bool parseTag(const QString& tag, const QString& prefix, QString& text, QString& key) {
    const QStringList parts = tag.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 2) return false;
    text = parts[0].trimmed();
    if (text.startsWith(prefix)) text = text.mid(prefix.size()).trimmed();
    key = parts[1].trimmed();
    return true;
}

}  // namespace

QString IconColorTheme::mapSvgToTheme(const QString& svg, QIcon::Mode mode, QIcon::State state,
                                      const QString& name) const {
    QString work = svg;
    work.remove(QStringLiteral("\r\n"));
    work.remove(QLatin1Char('\n'));

    QList<qsizetype> starts = markerPositions(work, startMarker);
    QList<qsizetype> ends = markerPositions(work, endMarker);
    if (starts.size() != ends.size()) {
        qWarning() << "Comments in svg mismatch";
        return QString();
    }
    if (starts.isEmpty()) {
        qWarning() << "Unexpected no colors to replace in svg " << name;
        return svg;
    }

    const QString globalPrefix = QStringLiteral("@*");
    QList<Replacement> globals;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (ends[i] < starts[i]) {
            qWarning() << "Mismatch in svg comments. Svg:" << name;
            return QString();
        }
        const QString tag = work.mid(starts[i] + 4, ends[i] - starts[i] - 4).trimmed();
        if (!tag.startsWith(globalPrefix)) continue;
        Replacement r;
        QString key;
        if (!parseTag(tag, globalPrefix, r.text, key)) {
            qWarning() << "Svg icon " << name << "failed parse at" << starts[i];
            return QString();
        }
        r.color = themeColor(key, mode, state);
        if (r.color.isEmpty()) qWarning() << "Icon:" << name;
        globals.append(r);
    }

    if (work.contains(placeholder)) {
        qCritical() << "IconThemeColorMap - Unexpected string for replace tag found in svg.";
    } else if (!globals.isEmpty()) {
        // Through numbered placeholders, so a colour put in is not replaced by a later tag.
        for (qsizetype i = 0; i < globals.size(); ++i)
            if (!globals[i].text.isEmpty()) work.replace(globals[i].text, placeholder + QString::number(i));
        for (qsizetype i = globals.size() - 1; i >= 0; --i)
            work.replace(placeholder + QString::number(i), globals[i].color);
    }

    // A colour or text that holds a marker can change the counts: pair only what both lists have.
    starts = markerPositions(work, startMarker);
    ends = markerPositions(work, endMarker);
    const qsizetype pairs = std::min(starts.size(), ends.size());
    QList<Replacement> locals;
    for (qsizetype i = pairs - 1; i >= 0; --i) {
        if (ends[i] < starts[i] + 4) continue;
        const QString tag = work.mid(starts[i] + 4, ends[i] - starts[i] - 4).trimmed();
        if (!tag.startsWith(QLatin1Char('@')) || tag.startsWith(globalPrefix)) continue;
        Replacement r;
        QString key;
        if (!parseTag(tag, QStringLiteral("@"), r.text, key)) {
            qWarning() << "Svg icon " << name << "failed parse at" << starts[i];
            return QString();
        }
        r.color = themeColor(key, mode, state);
        r.position = starts[i];
        locals.append(r);
    }

    for (const Replacement& r : locals) {
        if (r.text.isEmpty()) continue;
        const qsizetype limit = std::min<qsizetype>(r.position, work.size());
        const qsizetype at = work.left(limit).lastIndexOf(r.text);
        if (at >= 0) work.replace(at, r.text.size(), r.color);
    }
    return work;
}
