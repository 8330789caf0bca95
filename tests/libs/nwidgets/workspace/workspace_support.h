#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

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
