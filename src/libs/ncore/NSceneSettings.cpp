#include "NSceneSettings.h"

#include <QMap>

namespace {
QMap<QString, QVariant>& store() {
    static QMap<QString, QVariant> map;
    return map;
}
}  // namespace

QVariant NSceneSettings::get(const QString& prefix, const QString& key) {
    return store().value(prefix + key);
}

void NSceneSettings::set(const QString& prefix, const QString& key, const QVariant& value) {
    store().insert(prefix + key, value);
}

void NSceneSettings::clear() {
    store() = QMap<QString, QVariant>();
}
