#include "vantorstyle.h"

#include <NGlobalIconCache.h>

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "iconcolortheme.h"
#include "nstyleicon.h"

VantorStyle::VantorStyle() : QProxyStyle(static_cast<QStyle*>(nullptr)) {}

VantorStyle::VantorStyle(const QString& key) : QProxyStyle(key) {}

VantorStyle::VantorStyle(QStyle* style) : QProxyStyle(style) {}

VantorStyle::~VantorStyle() = default;

void VantorStyle::drawRightArrow(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    const int r = int(std::lround(widget->devicePixelRatioF()));
    const int h = QFontMetrics(widget->font(), widget).boundingRect(QChar(QLatin1Char('i'))).height();
    const QRect& o = option->rect;
    const QRect target(o.right() - h, o.top() - (h - o.height()) / 2, h, h);

    const bool dark = NGlobalIconCache::darkTheme();
    const quint64 generation = IconColorTheme::generation();
    // The theme generation is part of the key: a theme whose colours changed without changing
    // the dark/light answer must not keep the old arrow.
    if (m_arrowCache.size() != QSize(target.width() * r, target.height() * r) || dark != m_cachedDarkTheme ||
        m_arrowCache.devicePixelRatio() != r || generation != m_cachedThemeGeneration) {
        const QIcon icon(new StyleSvgIconEngine(QStringLiteral(":ui/widgetIcons/arrow_right.nsvg")));
        const QWidget* top = widget->window();
        if (top && top->windowHandle())
            m_arrowCache = icon.pixmap(target.size(), top->windowHandle()->devicePixelRatio(), QIcon::Normal,
                                       QIcon::Off);
        else
            m_arrowCache = icon.pixmap(target.size(), QIcon::Normal, QIcon::Off);
        m_arrowCache.setDevicePixelRatio(r);
        m_cachedDarkTheme = dark;
        m_cachedThemeGeneration = generation;
    }
    painter->drawPixmap(target, m_arrowCache);
}

void VantorStyle::drawToolBarSeparator(const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    const qreal d = widget->devicePixelRatioF();
    QPixmap pm(int(std::lround(option->rect.width() * d)), int(std::lround(option->rect.height() * d)));
    pm.fill(widget->palette().brush(QPalette::Window).color());
    {
        QPainter p(&pm);
        QPen pen = p.pen();
        pen.setWidth(int(d));
        pen.setColor(NGlobalIconCache::darkTheme() ? QColor(0, 0, 0) : QColor(224, 224, 224));
        p.setPen(pen);
        const int w = pm.width();
        const int h = pm.height();
        if (w < h)
            p.drawLine(w / 2, 0, w / 2, h);
        else
            p.drawLine(0, h / 2, w, h / 2);
    }
    pm.setDevicePixelRatio(d);
    painter->drawPixmap(option->rect, pm);
}

void VantorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (option && widget) {
        if (element == PE_IndicatorArrowRight) {
            drawRightArrow(option, painter, widget);
            return;
        }
        if (element == PE_IndicatorToolBarSeparator) {
            drawToolBarSeparator(option, painter, widget);
            return;
        }
        if ((element == PE_IndicatorSpinUp || element == PE_IndicatorSpinDown) &&
            widget->devicePixelRatioF() > 1) {
            // Widened in place: the caller's option carries the larger rectangle on.
            const_cast<QStyleOption*>(option)->rect.adjust(-2, 0, 2, 0);
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRect VantorStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl subControl, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control == CC_SpinBox && subControl == SC_SpinBoxDown && widget && widget->devicePixelRatioF() > 1) {
        if (2 * rect.height() + 1 < widget->height()) rect.translate(0, 1);
    }
    return rect;
}

int VantorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_ToolBarIconSize:
            return std::max(16, pixelMetric(PM_SmallIconSize, nullptr, nullptr));
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return pixelMetric(PM_SmallIconSize, nullptr, nullptr);
        case PM_SmallIconSize:
            if (widget && option && option->type == QStyleOption::SO_MenuItem) {
                const auto* item = static_cast<const QStyleOptionMenuItem*>(option);
                // Scalable icons report no sizes: keep them from making rows taller than a text line.
                if (!item->icon.isNull() && item->icon.availableSizes(QIcon::Normal, QIcon::Off).isEmpty())
                    return std::min(QProxyStyle::pixelMetric(metric, option, widget),
                                    QFontMetrics(widget->font(), widget).height());
            }
            break;
        default:
            break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize VantorStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const {
    if (type == CT_MenuItem && option) {
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
            // Every row of a menu with any icon is measured as having one, so the texts line up.
            for (const QAction* action : menu->actions()) {
                if (!action->icon().isNull()) {
                    if (option->type == QStyleOption::SO_MenuItem)
                        const_cast<QStyleOptionMenuItem*>(static_cast<const QStyleOptionMenuItem*>(option))
                            ->icon = action->icon();
                    break;
                }
            }
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int VantorStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    if (hint == SH_EtchDisabledText || hint == SH_ItemView_ShowDecorationSelected) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
