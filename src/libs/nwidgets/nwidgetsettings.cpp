#include "nwidgetsettings.h"

#include <QMap>

namespace {

// GUI-thread only, like every user of the widget library's settings.
QMap<QString, QVariant>& store() {
    static QMap<QString, QVariant> values;
    return values;
}

}  // namespace

NWidgetSettings::NWidgetSettings(const QString& group)
    : m_prefix(group.isEmpty() || group.endsWith(QLatin1Char('.')) ? group : group + QLatin1Char('.')) {}

QString NWidgetSettings::fullKey(const QString& key) const {
    return m_prefix + key;
}

QVariant NWidgetSettings::value(const QString& key, const QVariant& defaultValue) const {
    const auto it = store().constFind(fullKey(key));
    return it == store().constEnd() ? defaultValue : it.value();
}

void NWidgetSettings::setValue(const QString& key, const QVariant& value, const QString& /*comment*/) {
    store().insert(fullKey(key), value);
}

bool NWidgetSettings::hasKey(const QString& key) const {
    return store().contains(fullKey(key));
}

bool NWidgetSettings::removeKey(const QString& key) {
    return store().remove(fullKey(key)) > 0;
}
