#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "nwidgets_export.h"

class NDockWidgetFromTab;
class QDockWidget;
class QMainWindow;
class QObject;
class QTabWidget;
class QWidget;

// The user's order of tab pages, kept in two int properties of every page: "TabOrder" (its
// place among all pages, torn-out ones included) and "OrgTabOrder" (its index when the order was
// recorded). A torn-out page keeps both on its widget. A missing property reads as 0.

// "OrgTabOrder" of page i becomes i.
NWIDGETS_EXPORT void storeOriginalTabOrder(QTabWidget* tabWidget);
NWIDGETS_EXPORT void setTabOrderProperty(QObject* object, int order);
// "TabOrder" takes the value of "OrgTabOrder"; without one the "TabOrder" property is removed.
NWIDGETS_EXPORT void resetTabOrder(QObject* object);
NWIDGETS_EXPORT bool isTabOrderChanged(QTabWidget* tabWidget);
// Reorders the pages so that their "TabOrder" values ascend.
NWIDGETS_EXPORT void sortTabsByTabOrder(QTabWidget* tabWidget);
// Renumbers "TabOrder" of the pages and torn-out pages for a move of tab `from` to `to` that is
// about to happen, so that afterwards the numbers follow the positions.
NWIDGETS_EXPORT void renumberTabOrderForMove(QTabWidget* tabWidget, int from, int to);
// Object names (without trailing digits) of the pages and torn-out pages in the user's order.
NWIDGETS_EXPORT QStringList collectTabOrderNames(QTabWidget* tabWidget);
NWIDGETS_EXPORT QString chopTrailingDigits(const QString& name);

// The widget itself or its nearest ancestor of that class; null when there is none.
NWIDGETS_EXPORT QMainWindow* findMainWindow(QWidget* widget);
NWIDGETS_EXPORT QDockWidget* findParentDockWidget(QWidget* widget);
// The floating docks made from this tab widget's pages, in the main window's child order.
NWIDGETS_EXPORT QList<NDockWidgetFromTab*> dockWidgetsFromTabWidget(QTabWidget* tabWidget);
// The widget and its ancestors below the nearest main window; neither the main window nor a
// parentless top widget belongs to the set.
NWIDGETS_EXPORT QSet<QWidget*> ancestorsUpToMainWindow(QWidget* widget);
