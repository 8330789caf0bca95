/*
 * Provides small building blocks for tool boxes and windows: styled widgets, unit names, window
 * placement and a watcher for visibility. The pieces are independent of each other and share no
 * state.
 */
#include "small_widgets.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QFrame* make_separator_line(bool horizontal) {
    // Created without a parent, so the caller has to put it in a layout or delete it.
    auto* line = new QFrame();
    line->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    if (horizontal)
        line->setMaximumHeight(5);
    else
        line->setMaximumWidth(5);
    return line;
}

SpinBox::SpinBox(QWidget* parent) : QSpinBox(parent) {
    setFixedWidth(120);
}

TabStyleButton::TabStyleButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setObjectName(QStringLiteral("TabStyleButton"));
}

QString unit_symbol(int index) {
    switch (index) {
        case 0:
            return QStringLiteral("m");
        case 1:
            return QStringLiteral("cm");
        case 2:
            return QStringLiteral("mm");
        case 3:
            return QStringLiteral("in");
        case 4:
            return QStringLiteral("ft");
        default:
            return QStringLiteral("u");
    }
}

void center_on_screen(QWidget* widget, QScreen* screen) {
    if (!widget) return;
    widget->raise();
    // The given screen comes first, then the widget's own, then the primary one; with none of them
    // the widget is raised but not moved.
    if (!screen) screen = widget->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame (title bar and borders) has to fit too.
    const QSize frame_extra = widget->frameGeometry().size() - widget->geometry().size();
    // With an area of 1920 x 1040 and a frame adding 16 x 39, the content may take 1904 x 1001.
    // The lower limit of 1 x 1 keeps the size valid if the frame alone exceeds the area.
    const QSize room = (area.size() - frame_extra).expandedTo(QSize(1, 1));
    // boundedTo only shrinks; a widget that already fits keeps its size.
    widget->resize(widget->size().boundedTo(room));
    // Read again after the resize, as the centre depends on the new size. move() places the top
    // left corner of the frame, so the frame is what gets centred.
    QRect frame = widget->frameGeometry();
    frame.moveCenter(area.center());
    widget->move(frame.topLeft());
}

namespace utils::qt {

VisibilityObserver::VisibilityObserver(QObject* parent) : QObject(parent) {}

// The base class returns false, so the event still reaches the watched widget. The filter runs
// first, which means the signal arrives before the widget's own show or hide handler.
bool VisibilityObserver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show)
        emit visibilityChanged(watched, true);
    else if (event->type() == QEvent::Hide)
        emit visibilityChanged(watched, false);
    return QObject::eventFilter(watched, event);
}

}  // namespace utils::qt
