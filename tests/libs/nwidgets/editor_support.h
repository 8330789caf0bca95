#pragma once

#include <QtTest/qtestspontaneevent.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

// One wheel notch (or several) over the middle of a widget, sent like the window system does.
inline bool sendWheel(QWidget* widget, Qt::KeyboardModifiers modifiers, int delta = 120,
                      QPoint at = QPoint(-1, -1)) {
    const QPointF pos = at.x() < 0 ? QPointF(widget->width() / 2, widget->height() / 2) : QPointF(at);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // Only wheel events from the window system go on to the parent when ignored.
    // (sendEvent would clear the mark), so it is handed to the application directly.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
    return event.isAccepted();
}

// Replaces the text of a spin box by `text` as typed keys, then commits it with Return.
inline void typeInto(QAbstractSpinBox* box, const QString& text, bool commit = true) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    if (commit) QTest::keyClick(box, Qt::Key_Return);
}
