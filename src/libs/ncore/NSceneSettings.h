#pragma once

#include <QString>
#include <QVariant>

#include "NCoreGlobal.h"

// A process-wide in-memory store of values that belong to the scene being worked on. The
// stored key is the prefix immediately followed by the key (no separator is added). Nothing
// is written to disk; vorn::ncore::clearResources empties the store. GUI thread only.
class NCORE_EXPORT NSceneSettings {
public:
    // A handle that fixes a key prefix.
    class NCORE_EXPORT Context {
    public:
        Context(const QString& prefix) : prefix_(prefix) {}
        Context(const Context&) = default;
        Context(Context&&) = default;
        Context& operator=(const Context&) = default;
        Context& operator=(Context&&) = default;
        ~Context() = default;

        QVariant get(const QString& key) const { return NSceneSettings::get(prefix_, key); }
        void set(const QString& key, const QVariant& value) { NSceneSettings::set(prefix_, key, value); }

    private:
        QString prefix_;
    };

    // The value under prefix + key; an invalid QVariant when there is none.
    static QVariant get(const QString& prefix, const QString& key);
    static void set(const QString& prefix, const QString& key, const QVariant& value);
    static void clear();
    static Context context(const QString& prefix) { return Context(prefix); }
};
