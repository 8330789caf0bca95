/*
 * Draws the tab dividers and sizes the tool bar icons. The dividers are placed from the
 * style-sheet numbers and not from the real tab rectangles, so both have to agree. The tool bar
 * keeps one icon size mode, and the nearest-size lookup ends in setIconSizeMode, which passes the
 * size on to the bar and its buttons.
 */
#include "ntabwidget.h"

#include <QAbstractButton>
#include <QPainter>
#include <QToolButton>
#include <cstdlib>

NTabBar::NTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setProperty("textOnlyTab", true);
    setUsesScrollButtons(false);
}

void NTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    QPainter painter(this);
    QPen pen = painter.pen();
    pen.setColor(m_dividerColor);
    painter.setPen(pen);
    // A tab takes its width plus a margin on both sides: width 80 and margin 5 make a step of 90,
    // so three tabs get lines at 90 and 180, none at the outer ends.
    const int step = m_tabWidth + 2 * m_tabMargin;
    for (int i = 1; i < count(); ++i) {
        const int x = i * step;
        painter.drawLine(x, m_dividerMargin, x, height() - m_dividerMargin);
    }
}

NTabWidget::NTabWidget() : QTabWidget(nullptr) {
    setTabBar(new NTabBar(nullptr));
}

NToolBar::NToolBar(ToolBarBorderMode mode) : QToolBar(nullptr) {
    if (mode == NoBorder) setStyleSheet(QStringLiteral("QToolBar { border: 0px; }"));
}

void NToolBar::addSpacer() {
    auto* spacer = new QWidget();
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addWidget(spacer);
}

bool NToolBar::isKnownMode(IconSizeMode mode) {
    return mode == Small || mode == Medium || mode == Large;
}

QSize NToolBar::getIconSize(IconSizeMode mode) {
    switch (mode) {
        case Medium:
            return QSize(24, 24);
        case Large:
            return QSize(32, 32);
        default:
            return QSize(16, 16);
    }
}

NToolBar::IconSizeMode NToolBar::getBestIconSizeModeFromSize(const QSize& size) {
    IconSizeMode best = Medium;
    int bestDistance = 10000;
    for (IconSizeMode mode : {Small, Medium, Large}) {
        const int s = getIconSize(mode).height();
        if (s == size.height()) return mode;
        const int distance = std::abs(s - size.height());
        // Strictly smaller, so a tie keeps the earlier mode: height 20 is 4 away from both 16 and
        // 24 and gives Small.
        if (distance < bestDistance) {
            best = mode;
            bestDistance = distance;
        }
    }
    return best;
}

void NToolBar::setBestIconSizeModeFromSize(const QSize& size) {
    setIconSizeMode(getBestIconSizeModeFromSize(size));
}

void NToolBar::setIconSizeMode(IconSizeMode mode) {
    m_iconSizeMode = mode;
    const QSize size = getIconSize(mode);
    setUpdatesEnabled(false);
    setIconSize(size);
    // Buttons added as widgets do not follow the bar's own icon size.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) button->setIconSize(size);
    setUpdatesEnabled(true);
}

void NToolBar::setToolBarStyleName(const QString& name) {
    setObjectName(name);
    // Reaches only the buttons already in the bar; one added later keeps its own name.
    for (QToolButton* button : findChildren<QToolButton*>()) button->setObjectName(name);
}
