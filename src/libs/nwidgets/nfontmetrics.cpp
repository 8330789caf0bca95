#include "nfontmetrics.h"

#include <NSettings.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int notYetRead = -123;
int fontSizeCache = notYetRead;

const QString uiGroup = QStringLiteral("ui");
const QString fontSizeKey = QStringLiteral("FontSize");

}  // namespace

namespace nwidgets {
void resetFontSizeSettingCache() {
    fontSizeCache = notYetRead;
}
}  // namespace nwidgets

NFontMetrics::NFontMetrics(const QWidget* widget) : QFontMetrics(widget->font(), widget) {}

NFontMetrics::~NFontMetrics() = default;

int NFontMetrics::editorHeight() const {
    const int h = boundingRect(QStringLiteral("Wgj")).height();
    return h * 12 / 10 + 6;
}

int NFontMetrics::widthM() const {
    return boundingRect(QStringLiteral("M")).width();
}

int NFontMetrics::getHeight(HeightType type) const {
    switch (type) {
        case Text:
            return height();
        case Editor:
            return editorHeight();
    }
    return -1;
}

int NFontMetrics::getVantorFontSizeSetting() {
    if (fontSizeCache != notYetRead) return fontSizeCache;
    const double stored = NSettings(uiGroup).value(fontSizeKey, -1).toDouble();
    fontSizeCache = static_cast<int>(stored);
    return fontSizeCache;
}

void NFontMetrics::setVantorFontSizeSetting(int size) {
    fontSizeCache = size;
    NSettings(uiGroup).setValue(fontSizeKey, size, QString());
}

int NFontMetrics::getApplicationFontSize() {
    const int size = QApplication::font().pointSize();
    if (size <= 0) return 9;
    return size < 8 ? 8 : size;
}

int NFontMetrics::adjustFontSize(int size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->devicePixelRatio() >= 2.0) return size - 2;
    return size;
}

int NFontMetrics::actualVantorFontSize() {
    QWidget probe;
    probe.ensurePolished();
    return probe.font().pointSize();
}
