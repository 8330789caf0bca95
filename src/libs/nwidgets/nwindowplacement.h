#pragma once

#include <QPoint>
#include <QRect>

#include "nwidgets_export.h"

class QScreen;
class QWidget;

// Keeps top-level windows on a screen the user can reach: after monitors were removed, on
// several monitors, or when a stored window position lies off screen.

// The widget's screen, else its native window's, else the one at its window's centre, else the
// primary screen; null (with a warning) when there is no screen at all.
NWIDGETS_EXPORT QScreen* widgetScreen(QWidget* widget);
// The screen containing the global point, else the primary screen.
NWIDGETS_EXPORT QScreen* screenAtOrPrimary(const QPoint& point);
// Available (without task bars) and full geometry of widgetScreen; null rectangles without one.
NWIDGETS_EXPORT QRect widgetAvailableGeometry(QWidget* widget);
NWIDGETS_EXPORT QRect widgetScreenGeometry(QWidget* widget);
NWIDGETS_EXPORT bool isKnownScreen(QScreen* screen);

// Centres a window on a screen; a null screen means the widget's own.
NWIDGETS_EXPORT void centerWidgetOnScreen(QWidget* widget, QScreen* screen = nullptr);
// Centres a window over its parent (null: the widget's parent widget); falls back to the
// parent's screen when that would leave the available area.
NWIDGETS_EXPORT void centerWidgetOnParent(QWidget* widget, QWidget* parent = nullptr);
NWIDGETS_EXPORT void centerWidgetOnParentScreen(QWidget* widget);
// Repairs the size and position of a top-level window so that it can be reached.
NWIDGETS_EXPORT void ensureNiceWidgetPosition(QWidget* widget);
// Puts the window's native window on the screen at a global point, or on the primary screen.
NWIDGETS_EXPORT void moveWidgetToScreenAt(QWidget* widget, const QPoint& point);
NWIDGETS_EXPORT void moveWidgetToPrimaryScreen(QWidget* widget);
