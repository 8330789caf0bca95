#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class NDockWidget;
class NTextIconTabWidget;
class NToolBar;
class QTabWidget;
class QToolBar;

// The settings file of this test run, in a temporary folder.
QString testSettingsPath();
// Shows the window and waits until it is exposed.
bool showAndWait(QWidget* window);
// A page widget with the object name, as a host puts into its tab widgets.
QWidget* makePage(const QString& name);
// The object names of the pages in tab order.
QStringList pageNames(QTabWidget* tabWidget);
// Presses, drags and releases the left button from `from` to `to`, in steps.
void dragOnWidget(QWidget* widget, QPoint from, QPoint to, int steps = 8);

class QMenu;
class QAction;
class QTabBar;
// The entry of the menu with the text; null when there is none.
QAction* entry(QMenu* menu, const QString& text);
// The texts of the menu's entries, "+" after the checked ones.
QStringList entries(QMenu* menu);
// Opens the bar's context menu and runs `act` on it while it is open; closes it afterwards
// unless an entry chosen in `act` closed it.
void withMenu(QTabBar* bar, const std::function<void(QMenu*)>& act);
// Chooses an entry as the user does, with the keyboard.
void choose(QMenu* menu, QAction* action);

// A main window laid out as the daylight program lays out its own: a ribbon tool bar, the main
// tool bar, a project dock and a library dock each holding a text-icon tab widget in dock mode
// with four pages, an ordinary dock "Props" and a tab widget "ScenePageSubTab" on a page.
class HostWindow : public QMainWindow {
public:
    HostWindow();
    ~HostWindow() override;

    QToolBar* ribbon = nullptr;
    NToolBar* mainToolBar = nullptr;
    NDockWidget* projectDock = nullptr;
    NDockWidget* libraryDock = nullptr;
    NDockWidget* propsDock = nullptr;
    NTextIconTabWidget* projectTabs = nullptr;
    NTextIconTabWidget* libraryTabs = nullptr;
    QTabWidget* sceneSubTab = nullptr;
};

#include <ostream>
// Readable names in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
