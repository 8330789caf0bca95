#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "nwidgets_export.h"

class IconColorThemeImpl;

// The (mode, state) pairs tried for a request of an icon in that mode and state, nearest first:
// the theme's colours and the icon engines fall back in the same order.
NWIDGETS_EXPORT QList<QPair<QIcon::Mode, QIcon::State>> iconFallbackOrder(QIcon::Mode mode,
                                                                          QIcon::State state);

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

    // The colour of `key` for a mode and state: the exact key when it carries a state word,
    // else the best entry of its base name (nearest mode and state first). Empty, with a
    // warning, when the base name has no entries.
    QString themeColor(const QString& key, QIcon::Mode mode, QIcon::State state) const;

    // The SVG text with the colours of its annotation comments ("<!-- @*text:key -->" for every
    // occurrence, "<!-- @text:key -->" for the nearest one before the comment) replaced by the
    // theme's colours for the mode and state. Empty after an annotation error; unchanged when
    // the text has no comments. `name` appears in messages only.
    QString mapSvgToTheme(const QString& svg, QIcon::Mode mode, QIcon::State state,
                          const QString& name) const;

    // Counts every change of the table, so that pixmaps rendered from it can tell they are stale.
    static quint64 generation();

private:
    IconColorTheme();
    ~IconColorTheme();
    IconColorTheme(const IconColorTheme&) = delete;
    IconColorTheme& operator=(const IconColorTheme&) = delete;

    std::unique_ptr<IconColorThemeImpl> d;
};
