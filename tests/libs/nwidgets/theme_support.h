#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "iconcolortheme.h"

// Loads a JSON icon colour theme from text through a file, as the style sheets do.
inline void loadIconTheme(const QString& json) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theme.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(json.toUtf8());
    file.close();
    IconColorTheme::instance().loadThemeFile(path);
}

inline void writeTextFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
}

// A 16 x 16 square of one colour, themed through `key` when it is given.
inline QByteArray squareSvg(const char* colour, const char* key = nullptr) {
    QByteArray svg = QByteArray(
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                         "viewBox=\"0 0 16 16\"><rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"") +
                     colour + "\"/>";
    if (key) svg += QByteArray("<!-- @*") + colour + ":" + key + " -->";
    return svg + "</svg>";
}

inline QString rgbName(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).name(QColor::HexRgb).toUpper();
}

// Saves what the widget shows when NWIDGETS_SHOT_DIR names a folder (for looking at it by eye).
inline void saveShot(QWidget& widget, const char* name) {
    const QByteArray dir = qgetenv("NWIDGETS_SHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}
