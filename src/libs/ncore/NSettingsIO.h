#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NCoreGlobal.h"

// The settings back end: typed values under dotted keys ("ui.stylesheet"), with
// optional comments. Every member locks, so any thread may read and write. The base
// keeps the values in memory only; derived back ends give them a file.
class NCORE_EXPORT NSettingsIO : public QObject {
    Q_OBJECT

public:
    explicit NSettingsIO(QObject* parent = nullptr);
    ~NSettingsIO() override;

    virtual QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // Stores the value when the key is new or the value differs; only then are the
    // settings marked changed. A non-empty comment is kept with the key.
    virtual void setValue(const QString& key, const QVariant& value, const QString& comment = QString());
    virtual bool hasKey(const QString& key) const;
    virtual bool removeKey(const QString& key);
    // The keys that start with prefix, without the prefix.
    virtual QStringList keys(const QString& prefix = QString()) const;
    QString comment(const QString& key) const;

    // The stored value, created empty when missing. Marks the settings changed, since
    // the caller may assign through the reference.
    QVariant& valueRef(const QString& key);

    // Keys, or whole trees of keys below a prefix, that are kept in memory but never
    // written to the settings file.
    void excludeKey(const QString& key);
    void excludeTree(const QString& prefix);
    bool isExcluded(const QString& key) const;

    virtual QString path();
    virtual bool load();
    virtual bool save();
    QString errorString() const;

    bool dirty() const;

signals:
    void settingsFileSaved();

protected:
    // A snapshot of what goes into the settings file: values and comments of every
    // key that is not excluded.
    void snapshot(QMap<QString, QVariant>& values, QMap<QString, QString>& comments) const;
    void replaceAll(QMap<QString, QVariant> values, QMap<QString, QString> comments);
    void setDirty(bool dirty);
    void setErrorString(const QString& error);

    mutable QMutex mutex_;

private:
    QSet<QString> excludedKeys_;
    QStringList excludedTrees_;
    QMap<QString, QString> comments_;
    QMap<QString, QVariant> values_;
    QString error_;
    bool dirty_ = false;
};
