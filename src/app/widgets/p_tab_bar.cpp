/*
 * Sizes and paints a row of tabs in which a divider is a real, disabled tab listed by index in
 * m_dividers. That list decides both the width a tab gets and whether paintEvent draws a dot or a
 * text with an icon. The style draws just the tab shape; text colour and icon mode are chosen here
 * from the enabled, selected and hovered states. Code that walks the tabs by index has to reckon
 * with the dividers, as they take up indexes and count in count().
 */
#include "p_tab_bar.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QWheelEvent>

namespace {
constexpr int divider_width = 20;
}

PTabBar::PTabBar() : QTabBar(nullptr) {
    setObjectName(QStringLiteral("TextIconTabBar"));
    // Widths come from tabSizeHint, which shares out the bar itself, so Qt must not stretch the
    // tabs as well.
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setMovable(false);
    setUsesScrollButtons(false);
}

int PTabBar::add_divider() {
    const int index = addTab(QString());
    // A disabled tab cannot be made current by a click.
    setTabEnabled(index, false);
    m_dividers.append(index);
    return index;
}

bool PTabBar::is_divider(int index) const {
    return m_dividers.contains(index);
}

QSize PTabBar::minimumTabSizeHint(int index) const {
    const QSize icon = iconSize();
    const QFontMetrics metrics(font());
    const int text = metrics.horizontalAdvance(tabText(index));
    // An icon 24 wide above a text 40 wide gives 50. Dividers get their fixed width but the same
    // height formula, so the row stays even.
    const int width = is_divider(index) ? divider_width : std::max(icon.width(), text) + 10;
    return QSize(width, metrics.height() + icon.height() + 10);
}

QSize PTabBar::tabSizeHint(int index) const {
    QSize hint = minimumTabSizeHint(index);
    if (is_divider(index)) return hint;
    // The ordinary tabs share what the dividers leave of the bar's width.
    const int dividers = int(m_dividers.size());
    // Guards the division below: an empty bar (0 and 0) and one with nothing but dividers both
    // skip it.
    if (dividers != count()) {
        // A bar 460 wide with 3 dividers and 4 ordinary tabs gives each of these (460 - 60) / 4 =
        // 100.
        const int width = (this->width() - divider_width * dividers) / (count() - dividers);
        // A share smaller than the minimum is ignored, so a narrow bar does not squeeze the
        // labels.
        if (width >= hint.width()) hint.setWidth(width);
    }
    return hint;
}

int PTabBar::hovered_tab() const {
    // The -1 equals no tab index, so paintEvent then finds no hovered tab.
    if (!underMouse()) return -1;
    return tabAt(mapFromGlobal(QCursor::pos()));
}

void PTabBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), painter.background());
    const int hovered = hovered_tab();

    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);

        const QRect r = tabRect(i);
        if (is_divider(i)) {
            painter.setPen(m_divider_ellipse);
            painter.setBrush(m_divider_ellipse);
            painter.drawEllipse(QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2), 3, 3);
            // A divider is done after its dot; the text and icon steps are for ordinary tabs.
            continue;
        }

        const bool enabled = isTabEnabled(i);
        const bool selected = i == currentIndex();
        const bool hover = i == hovered;

        const QString text = tabText(i);
        if (!text.isEmpty()) {
            const QString elided = painter.fontMetrics().elidedText(text, Qt::ElideRight, r.width() - 6);
            // Later assignments win: a hovered tab takes the hover colour even when it is
            // selected, and a disabled tab ignores both. The icon mode below follows the same
            // order.
            QColor pen = m_disabled_text;
            if (enabled) {
                pen = m_enabled_text;
                if (selected) pen = m_active_text;
                if (hover) pen = m_hover_text;
            }
            painter.setPen(pen);
            // The text sits 4 pixels above the bottom edge and the icon starts 4 pixels below the
            // top, within the height that minimumTabSizeHint reserves for both.
            painter.drawText(QRect(r.left(), r.top(), r.width(), r.height() - 4),
                             Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, elided);
        }

        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) {
            QIcon::Mode mode = QIcon::Disabled;
            if (enabled) {
                mode = QIcon::Normal;
                if (selected) mode = QIcon::Selected;
                if (hover) mode = QIcon::Active;
            }
            const QPixmap pixmap = icon.pixmap(iconSize(), mode, QIcon::Off);
            // A pixmap of height 0 would make the ratio below divide by zero.
            if (pixmap.isNull() || pixmap.height() == 0) continue;
            const int h = iconSize().height();
            // Scaled to the icon height with its proportions kept: a 48 x 24 pixmap at height 20
            // becomes 40 wide.
            const int w = int(double(pixmap.width()) / double(pixmap.height()) * h);
            const int x = r.left() + int((r.width() - w) * 0.5);
            painter.drawPixmap(QRect(x, r.top() + 4, w, h), pixmap);
        }
    }
}

void PTabBar::mousePressEvent(QMouseEvent* event) {
    const int index = tabAt(event->position().toPoint());
    // Emitted before the base class handles the press, because that can change currentIndex().
    if (index != -1 && index != currentIndex()) emit previousIndex(currentIndex());
    QTabBar::mousePressEvent(event);
}

void PTabBar::wheelEvent(QWheelEvent* event) {
    // The wheel never switches tabs; it scrolls whatever holds the bar.
    event->ignore();
}

void PTabBar::tabRemoved(int index) {
    m_dividers.removeAll(index);
    QTabBar::tabRemoved(index);
}
