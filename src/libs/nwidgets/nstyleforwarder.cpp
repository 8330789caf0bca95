#include "nstyleforwarder.h"

#include <QCommonStyle>
#include <QWidget>

NStyleForwarder::NStyleForwarder(QObject* parent, QStyle* baseStyle) : QStyle(), m_base(baseStyle) {
    setParent(parent);
}

NStyleForwarder::NStyleForwarder(QWidget* widget)
    : NStyleForwarder(widget, widget ? widget->style() : nullptr) {}

NStyleForwarder::~NStyleForwarder() {
    m_base.clear();
}

QStyle* NStyleForwarder::baseStyle() const {
    if (!m_base) {
        auto* fallback = new QCommonStyle();
        fallback->setParent(const_cast<NStyleForwarder*>(this));
        m_base = fallback;
    }
    return m_base.data();
}

void NStyleForwarder::polish(QWidget* widget) {
    baseStyle()->polish(widget);
}

void NStyleForwarder::unpolish(QWidget* widget) {
    baseStyle()->unpolish(widget);
}

void NStyleForwarder::polish(QApplication* application) {
    baseStyle()->polish(application);
}

void NStyleForwarder::unpolish(QApplication* application) {
    baseStyle()->unpolish(application);
}

void NStyleForwarder::polish(QPalette& palette) {
    baseStyle()->polish(palette);
}

QRect NStyleForwarder::itemTextRect(const QFontMetrics& fm, const QRect& r, int flags, bool enabled,
                                    const QString& text) const {
    return baseStyle()->itemTextRect(fm, r, flags, enabled, text);
}

QRect NStyleForwarder::itemPixmapRect(const QRect& r, int flags, const QPixmap& pixmap) const {
    return baseStyle()->itemPixmapRect(r, flags, pixmap);
}

void NStyleForwarder::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal,
                                   bool enabled, const QString& text, QPalette::ColorRole textRole) const {
    baseStyle()->drawItemText(painter, rect, flags, pal, enabled, text, textRole);
}

void NStyleForwarder::drawItemPixmap(QPainter* painter, const QRect& rect, int alignment,
                                     const QPixmap& pixmap) const {
    baseStyle()->drawItemPixmap(painter, rect, alignment, pixmap);
}

QPalette NStyleForwarder::standardPalette() const {
    return baseStyle()->standardPalette();
}

void NStyleForwarder::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                                    const QWidget* w) const {
    baseStyle()->drawPrimitive(pe, opt, p, w);
}

void NStyleForwarder::drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                                  const QWidget* w) const {
    baseStyle()->drawControl(element, opt, p, w);
}

QRect NStyleForwarder::subElementRect(SubElement subElement, const QStyleOption* option,
                                      const QWidget* widget) const {
    return baseStyle()->subElementRect(subElement, option, widget);
}

void NStyleForwarder::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                         const QWidget* widget) const {
    baseStyle()->drawComplexControl(cc, opt, p, widget);
}

QStyle::SubControl NStyleForwarder::hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt,
                                                          const QPoint& pt, const QWidget* widget) const {
    return baseStyle()->hitTestComplexControl(cc, opt, pt, widget);
}

QRect NStyleForwarder::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                      const QWidget* widget) const {
    return baseStyle()->subControlRect(cc, opt, sc, widget);
}

int NStyleForwarder::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
    return baseStyle()->pixelMetric(metric, option, widget);
}

QSize NStyleForwarder::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& contentsSize,
                                        const QWidget* w) const {
    return baseStyle()->sizeFromContents(ct, opt, contentsSize, w);
}

int NStyleForwarder::styleHint(StyleHint stylehint, const QStyleOption* opt, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    return baseStyle()->styleHint(stylehint, opt, widget, returnData);
}

QPixmap NStyleForwarder::standardPixmap(StandardPixmap standardPixmap, const QStyleOption* opt,
                                        const QWidget* widget) const {
    return baseStyle()->standardPixmap(standardPixmap, opt, widget);
}

QIcon NStyleForwarder::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                    const QWidget* widget) const {
    return baseStyle()->standardIcon(standardIcon, option, widget);
}

QPixmap NStyleForwarder::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap,
                                             const QStyleOption* opt) const {
    return baseStyle()->generatedIconPixmap(iconMode, pixmap, opt);
}

int NStyleForwarder::layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                                   Qt::Orientation orientation, const QStyleOption* option,
                                   const QWidget* widget) const {
    return baseStyle()->layoutSpacing(control1, control2, orientation, option, widget);
}
