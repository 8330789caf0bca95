#pragma once

#include <QPixmap>
#include <QProxyStyle>

#include "nwidgets_export.h"

// The application style: a proxy over a base style with a themed right arrow, a theme-coloured
// tool-bar separator drawn at device resolution, spin-box adjustments for high-density screens
// and menu-item icon sizes. Everything else comes from the base style and the style sheet.
class NWIDGETS_EXPORT VantorStyle : public QProxyStyle {
    Q_OBJECT

public:
    VantorStyle();
    explicit VantorStyle(const QString& key);
    explicit VantorStyle(QStyle* style);
    ~VantorStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

protected:
    // The right arrow rendered last, with the theme it was rendered for.
    mutable QPixmap m_arrowCache;
    mutable bool m_cachedDarkTheme = false;
    mutable quint64 m_cachedThemeGeneration = 0;

private:
    void drawRightArrow(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawToolBarSeparator(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
};
