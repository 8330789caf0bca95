#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "nwidgets_export.h"

class IconColorThemeImpl;

// The process-wide table of icon colours of the current colour theme, loaded from a JSON
// theme file (an array of objects mapping a key to its colour text).
class NWIDGETS_EXPORT IconColorTheme {
public:
    struct Entry {
        int mode = QIcon::Normal;
        int state = QIcon::Off;
        QString color;
    };

    static IconColorTheme& instance();

    // Replaces the whole table with the content of the file (an unreadable file empties it).
    void loadThemeFile(const QString& path);
    // Adds the content of a JSON theme text to what is loaded.
    void buildMap(const QString& json);
    bool isNull() const;

    // The colour stored under exactly this key; empty when there is none.
    QString color(const QString& key) const;
    // The entries of every key with this base name, in reading order.
    QList<Entry> entries(const QString& baseName) const;
    // The key lower-cased, with its state words removed.
    static QString baseName(const QString& key);

private:
    IconColorTheme();
    ~IconColorTheme();
    IconColorTheme(const IconColorTheme&) = delete;
    IconColorTheme& operator=(const IconColorTheme&) = delete;

    std::unique_ptr<IconColorThemeImpl> d;
};
