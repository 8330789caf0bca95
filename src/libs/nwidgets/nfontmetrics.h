#pragma once

#include <QFontMetrics>

#include "nwidgets_export.h"

class QWidget;

// QFontMetrics with the library's standard measures and the user-interface font-size rules.
class NWIDGETS_EXPORT NFontMetrics : public QFontMetrics {
public:
    enum HeightType {
        Text = 0,    // the font's line height
        Editor = 1,  // the height of editor widgets
    };

    NFontMetrics(const QFont& font, const QPaintDevice* device) : QFontMetrics(font, device) {}
    explicit NFontMetrics(const QWidget* widget);
    NFontMetrics(const NFontMetrics& other) : QFontMetrics(other) {}
    NFontMetrics(NFontMetrics&& other) noexcept : QFontMetrics(std::move(other)) {}
    ~NFontMetrics();

    int editorHeight() const;
    int widthM() const;
    int getHeight(HeightType type) const;

    // The point size chosen by the user ("ui"/"FontSize"), -1 when none; read once per process.
    static int getVantorFontSizeSetting();
    static void setVantorFontSizeSetting(int size);
    // The application font's point size, 9 for a pixel-sized font, at least 8.
    static int getApplicationFontSize();
    // High-density screens (ratio 2 or more) get a size 2 points smaller.
    static int adjustFontSize(int size);
    // The point size a fresh widget gets under the current application style sheet.
    static int actualVantorFontSize();
};

namespace nwidgets {
// Forgets the cached font-size setting so the next read goes to the settings again.
NWIDGETS_EXPORT void resetFontSizeSettingCache();
}  // namespace nwidgets
