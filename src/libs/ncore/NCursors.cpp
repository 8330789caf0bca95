#include "NCursors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <cstdlib>

NScopedCursor::NScopedCursor(const QCursor& cursor) : m_cursor(cursor) {
    QGuiApplication::setOverrideCursor(m_cursor);
}

NScopedCursor::~NScopedCursor() {
    if (!QCoreApplication::instance()) return;
    const QCursor* top = QGuiApplication::overrideCursor();
    if (top && !(*top == m_cursor))
        qDebug() << "Warning: Restored cursor is not the same as pushed\nPushed: " << m_cursor
                 << "\nPopped: " << *top;
    QGuiApplication::restoreOverrideCursor();
}

NTimedCursor::NTimedCursor(const QCursor& cursor, const std::function<bool()>& done) : m_cursor(cursor) {
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, [this, done] {
        if (!done()) return;
        m_shown.reset();
        m_timer.stop();
    });
}

NTimedCursor::~NTimedCursor() {
    m_shown.reset();
}

void NTimedCursor::setCursor() {
    if (!m_shown) m_shown = std::make_unique<NScopedCursor>(m_cursor);
    m_timer.start();
}

void NTimedCursor::stop() {
    m_shown.reset();
    m_timer.stop();
}

NAxisSnapping::NAxisSnapping(const QPoint& origin, int snappingDistance)
    : m_origin(origin), m_distance(snappingDistance) {}

void NAxisSnapping::reevaluateSnappingState(const QPoint& p) {
    const int dx = std::abs(p.x() - m_origin.x());
    const int dy = std::abs(p.y() - m_origin.y());
    if (dx + dy >= m_distance) m_axis = dy < dx ? 1 : 2;
}

QPoint NAxisSnapping::adjustPosition(const QPoint& p) {
    reevaluateSnappingState(p);
    if (m_axis == 1) return {p.x(), m_origin.y()};
    if (m_axis == 2) return {m_origin.x(), p.y()};
    return m_origin;
}
