#include "nwindowplacement.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace {

// Gives a window that was never shown a native window on its parent's screen and its final
// size, so that centring computes with the real size.
void prepareWindowForScreen(QWidget* widget, QWidget* parent) {
    if (!parent) parent = widget->parentWidget();
    if (!parent) return;
    if (widget->isVisible() || !widget->isWindow() || widget->windowHandle()) return;

    const bool wasNative = widget->testAttribute(Qt::WA_NativeWindow);
    widget->setAttribute(Qt::WA_NativeWindow);
    QWidget* parentWindow = parent->window();
    if (parentWindow->windowHandle() && isKnownScreen(parentWindow->windowHandle()->screen()) &&
        widget->windowHandle())
        widget->windowHandle()->setScreen(parentWindow->windowHandle()->screen());
    widget->ensurePolished();
    const QSize size = widget->testAttribute(Qt::WA_Resized)
                           ? widget->size().expandedTo(widget->minimumSizeHint())
                           : widget->sizeHint();
    if (size != widget->size()) widget->resize(size);
    widget->setAttribute(Qt::WA_NativeWindow, wasNative);
}

bool isTitleBarReachable(const QRect& rect) {
    const int inset = std::min(rect.width() / 3, 100);
    const QPoint left(rect.left() + inset, rect.top() - 15);
    const QPoint right(rect.right() - inset, rect.top() - 15);
    if (!QGuiApplication::screenAt(left) && !QGuiApplication::screenAt(right)) return false;
    int widths = 0;
    int heights = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect part = rect & screen->availableGeometry();
        widths += part.width();
        heights += part.height();
    }
    return widths * 3 / 2 >= rect.width() && heights * 3 / 2 >= rect.height();
}

void moveNativeWindowTo(QWidget* widget, QScreen* screen, bool warn) {
    if (!widget || !screen) return;
    const bool wasNative = widget->testAttribute(Qt::WA_NativeWindow);
    widget->setAttribute(Qt::WA_NativeWindow);
    QWindow* handle = widget->window()->windowHandle();
    if (handle && isKnownScreen(screen))
        handle->setScreen(screen);
    else if (warn)
        qWarning() << "Failed to set widget parent";
    widget->setAttribute(Qt::WA_NativeWindow, wasNative);
}

}  // namespace

QScreen* widgetScreen(QWidget* widget) {
    QScreen* screen = nullptr;
    if (widget) {
        screen = widget->screen();
        if (!screen && widget->windowHandle()) screen = widget->windowHandle()->screen();
        if (!screen) screen = QGuiApplication::screenAt(widget->window()->geometry().center());
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) qWarning() << "widgetScreen(QWidget *wdg) returned a null pointer.";
    return screen;
}

QScreen* screenAtOrPrimary(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
    return QGuiApplication::primaryScreen();
}

QRect widgetAvailableGeometry(QWidget* widget) {
    QScreen* screen = widgetScreen(widget);
    return screen ? screen->availableGeometry() : QRect();
}

QRect widgetScreenGeometry(QWidget* widget) {
    QScreen* screen = widgetScreen(widget);
    return screen ? screen->geometry() : QRect();
}

bool isKnownScreen(QScreen* screen) {
    return screen && QGuiApplication::screens().contains(screen);
}

void centerWidgetOnScreen(QWidget* widget, QScreen* screen) {
    if (!widget) return;
    widget->raise();
    if (screen) {
        widget->setScreen(screen);
    } else {
        screen = widget->screen();
        if (!screen) screen = widgetScreen(widget);
        if (!screen) return;
    }

    const QRect area = screen->availableGeometry();
    const bool visible = widget->isVisible();
    if (!visible) {
        widget->move(area.topLeft());
        widget->ensurePolished();
    }

    QSize size = visible ? widget->size() : widget->sizeHint().expandedTo(widget->minimumSize());
    if (size.isEmpty() || size.width() < 20 || size.height() < 10)
        size = widget->size().expandedTo(QSize(100, 50));
    if (!widget->windowHandle()) {
        widget->ensurePolished();
        // A window that was never resized still has Qt's placeholder size, which means nothing.
        if (widget->testAttribute(Qt::WA_Resized)) size = size.expandedTo(widget->size());
        size = size.expandedTo(widget->sizeHint()).expandedTo(widget->minimumSize());
    }

    size = size.boundedTo(area.size());
    if (size != widget->size()) widget->resize(size);
    widget->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}

void centerWidgetOnParent(QWidget* widget, QWidget* parent) {
    if (!widget) return;
    if (!parent) parent = widget->parentWidget();
    if (!parent) {
        centerWidgetOnScreen(widget, nullptr);
        return;
    }
    prepareWindowForScreen(widget, parent);
    QScreen* screen = widgetScreen(parent->window());
    if (!screen) return;
    const QRect area = screen->availableGeometry();

    const QSize diff = parent->size() - widget->size();
    const QPoint offset(int(std::lround(diff.width() / 2.0)), int(std::lround(diff.height() / 2.0)));
    const QPoint origin =
        parent->isWindow() ? parent->geometry().topLeft() : parent->mapToGlobal(QPoint(0, 0));
    const QRect target(origin + offset, widget->size());
    if (area.contains(target))
        widget->move(target.topLeft());
    else
        centerWidgetOnParentScreen(widget);
}

void centerWidgetOnParentScreen(QWidget* widget) {
    if (!widget) return;
    prepareWindowForScreen(widget, nullptr);
    QWidget* parent = widget->parentWidget();
    if (!parent) {
        qDebug() << "No parent to center on for widget:" << widget;
        return;
    }
    QScreen* screen = parent->window()->screen();
    if (!screen) {
        qDebug() << QStringLiteral("No screen to center on at pos (%1, %2)?")
                        .arg(parent->pos().x())
                        .arg(parent->pos().y());
        return;
    }
    widget->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, widget->size(), screen->availableGeometry()));
}

void ensureNiceWidgetPosition(QWidget* widget) {
    if (!widget || !widget->isWindow() || widget->isFullScreen() || widget->isMaximized()) return;

    QStyleOptionTitleBar option;
    option.state = QStyle::State(1);
    option.titleBarFlags = Qt::Window;
    const int titleHeight = widget->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, widget);

    const QRect geometry = widget->geometry();
    QScreen* screen = widgetScreen(widget);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect visible = area & geometry;

    const QSize limited(std::min(widget->width(), area.width()),
                        std::min(widget->height(), area.height() - (titleHeight + 4)));
    if (limited != widget->size()) widget->resize(limited);

    const qint64 visibleArea = qint64(visible.width()) * visible.height();
    const qint64 geometryArea = qint64(geometry.width()) * geometry.height();
    if (2 * visibleArea >= geometryArea && geometry.top() >= area.top() + 4) return;

    qWarning() << "ensureNiceWidgetPosition will center on screen due overlap outside area";
    QString rect;
    QDebug(&rect).nospace() << geometry;
    qWarning().noquote() << QStringLiteral("(wdg info: %1 %2)").arg(rect, widget->window()->windowTitle());

    if (widget->windowState() != Qt::WindowNoState) return;
    if (QWidget* parent = widget->parentWidget()) {
        QWindow* parentHandle = parent->window()->windowHandle();
        QScreen* parentScreen = parentHandle ? parentHandle->screen() : nullptr;
        QScreen* ownScreen = widget->windowHandle() ? widget->windowHandle()->screen() : nullptr;
        if (parentScreen != ownScreen && ownScreen)
            centerWidgetOnScreen(widget, nullptr);
        else
            centerWidgetOnParent(widget, parent);
    } else if (!isTitleBarReachable(widget->geometry())) {
        centerWidgetOnScreen(widget, nullptr);
    }
}

void moveWidgetToScreenAt(QWidget* widget, const QPoint& point) {
    moveNativeWindowTo(widget, QGuiApplication::screenAt(point), true);
}

void moveWidgetToPrimaryScreen(QWidget* widget) {
    moveNativeWindowTo(widget, QGuiApplication::primaryScreen(), false);
}
