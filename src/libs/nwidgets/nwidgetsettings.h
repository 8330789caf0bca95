#pragma once

#include <QString>
#include <QVariant>

#include "nwidgets_export.h"

// Access to the process-wide settings groups the widget library uses ("ui", "WorkSpaces").
// A key reaches the store as the group name, a dot and the key. The store is kept in memory
// here; saving the settings file is the owner's business.
class NWIDGETS_EXPORT NWidgetSettings {
public:
    explicit NWidgetSettings(const QString& group);

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value, const QString& comment = QString());
    bool hasKey(const QString& key) const;
    bool removeKey(const QString& key);

    // The full key under which the store keeps `key`.
    QString fullKey(const QString& key) const;

private:
    QString m_prefix;
};
