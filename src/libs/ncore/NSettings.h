#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "NCoreGlobal.h"

class NSettingsIO;

// Accessor of one key group of the process-wide settings back end. Keys are stored as
// the group followed by a dot and the key; an empty group addresses the whole tree.
// Without a back end, reads give the default and writes are refused.
class NCORE_EXPORT NSettings {
public:
    NSettings();
    explicit NSettings(const QString& prefix);
    NSettings(const NSettings& other);
    NSettings(NSettings&& other) noexcept;
    NSettings& operator=(const NSettings& other);
    NSettings& operator=(NSettings&& other) noexcept;
    ~NSettings();

    QString prefix() const { return prefix_; }

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value, const QString& comment = QString());
    bool hasKey(const QString& key) const;
    bool removeKey(const QString& key);
    QStringList keys() const;
    // The stored value, created empty when missing; assigning to it stores a value.
    QVariant& operator[](const QString& key);

    // Writes the back end's settings file now.
    static bool save();
    static std::shared_ptr<NSettingsIO>& backend();

private:
    QString prefix_;
};
