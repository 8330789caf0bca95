#pragma once

#include <QCursor>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <memory>

#include "NCoreGlobal.h"

// An application-wide override cursor for the object's lifetime. Not copyable: a copy would pop
// a cursor it never pushed.
class NCORE_EXPORT NScopedCursor {
public:
    explicit NScopedCursor(const QCursor& cursor);
    NScopedCursor(const NScopedCursor&) = delete;
    NScopedCursor& operator=(const NScopedCursor&) = delete;
    ~NScopedCursor();

private:
    QCursor m_cursor;
};

// An override cursor shown from setCursor() until the condition turns true (checked every
// 50 ms), stop() or destruction.
class NCORE_EXPORT NTimedCursor {
public:
    NTimedCursor(const QCursor& cursor, const std::function<bool()>& done);
    NTimedCursor(const NTimedCursor&) = delete;
    NTimedCursor& operator=(const NTimedCursor&) = delete;
    ~NTimedCursor();

    void setCursor();
    void stop();

private:
    QCursor m_cursor;
    QTimer m_timer;
    std::unique_ptr<NScopedCursor> m_shown;
};

// Locks a drag to the horizontal or the vertical axis once the pointer has moved the snapping
// distance (|dx| + |dy|) from the drag's origin; the axis is chosen again at every call.
class NCORE_EXPORT NAxisSnapping {
public:
    NAxisSnapping(const QPoint& origin, int snappingDistance);

    void setSnappingDistance(int distance) { m_distance = distance; }
    void resetOrigin(const QPoint& origin) { m_origin = origin; }
    QPoint adjustPosition(const QPoint& p);

private:
    void reevaluateSnappingState(const QPoint& p);

    QPoint m_origin;
    int m_distance = 0;
    int m_axis = 0;  // 0 none yet, 1 horizontal, 2 vertical
};
