#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QResource>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <csignal>
#include <cstring>
#include <iostream>

#include "naction.h"
#include "ndockwidget.h"
#include "nmessagebox.h"
#include "nshortcuthandler.h"
#include "nstyleicon.h"
#include "ntaborder.h"
#include "ntabwidget.h"
#include "ntexticontabwidget.h"
#include "solmere_test_paths.h"
#include "workspace_support.h"
#include "workspacehandler.h"

namespace {
QString settingsPath;
}

QString testSettingsPath() {
    return settingsPath;
}

bool showAndWait(QWidget* window) {
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

QWidget* makePage(const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(name));
    layout->addStretch(1);
    return page;
}

QString rccFolder() {
    return QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets/rcc");
}

QStringList pageNames(QTabWidget* tabWidget) {
    QStringList names;
    for (int i = 0; i < tabWidget->count(); ++i) names << tabWidget->widget(i)->objectName();
    return names;
}

void dragOnWidget(QWidget* widget, QPoint from, QPoint to, int steps) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(widget, from + (to - from) * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
}

QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

QStringList entries(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text() + (action->isChecked() ? "+" : "");
    return texts;
}

// Opens the bar's context menu and, while it is open, runs `act`; the menu is closed after it
// unless `act` chose an entry that closes it.
void withMenu(QTabBar* bar, const std::function<void(QMenu*)>& act) {
    bool ran = false;
    QTimer::singleShot(0, bar, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ran = true;
        if (!menu) return;
        act(menu);
        if (menu->isVisible()) menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(bar, &event);
    EXPECT_TRUE(ran);
}

// Chooses an entry as the user does, with the keyboard.
void choose(QMenu* menu, QAction* action) {
    ASSERT_NE(action, nullptr);
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
}

HostWindow::HostWindow() {
    setObjectName(QStringLiteral("HostWindow"));
    // Small enough for the offscreen platform's default screen too.
    resize(780, 560);
    auto* centre = new QLabel(QStringLiteral("3D view"));
    centre->setAlignment(Qt::AlignCenter);
    setCentralWidget(centre);

    ribbon = new QToolBar(QStringLiteral("Ribbon"));
    ribbon->setObjectName(QStringLiteral("Ribbon"));
    for (const char* name : {"RibbonA", "RibbonB", "RibbonStudiosTggl"}) {
        QAction* action = ribbon->addAction(QString::fromLatin1(name + 6));
        action->setObjectName(QString::fromLatin1(name));
    }
    addToolBar(ribbon);
    mainToolBar = new NToolBar;
    mainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    mainToolBar->addAction(NStyleIcon(QStringLiteral(":ui/icons/objects")), QStringLiteral("Select"));
    mainToolBar->addAction(NStyleIcon(QStringLiteral(":ui/icons/camera")), QStringLiteral("View"));
    mainToolBar->setIconSizeMode(NToolBar::Small);
    addToolBar(mainToolBar);

    auto makeTabs = [](const QString& name, const QStringList& pages) {
        auto* tabs = new NTextIconTabWidget;
        tabs->setObjectName(name);
        const QStringList icons = {":ui/icons/objects", ":ui/icons/materials", ":ui/icons/sun",
                                   ":ui/icons/camera"};
        for (int i = 0; i < pages.size(); ++i)
            tabs->addTab(makePage(pages[i]), NStyleIcon(icons[i % icons.size()]),
                         chopTrailingDigits(pages[i]));
        return tabs;
    };
    projectTabs = makeTabs(QStringLiteral("ProjectTabs"), {"Objects", "Materials2", "Sky", "Cameras"});
    sceneSubTab = new QTabWidget;
    sceneSubTab->setObjectName(QStringLiteral("ScenePageSubTab"));
    for (const char* text : {"Walls", "Roofs", "Doors"})
        sceneSubTab->addTab(new QWidget, QString::fromLatin1(text));
    projectTabs->widget(0)->layout()->addWidget(sceneSubTab);
    libraryTabs = makeTabs(QStringLiteral("LibraryTabs"), {"Textures", "Lights", "Plants", "Furniture"});

    projectDock = new NDockWidget(QStringLiteral("Project"), QStringLiteral("ProjectDock"), false, this);
    projectDock->setContentsWidget(projectTabs);
    addDockWidget(Qt::LeftDockWidgetArea, projectDock);
    libraryDock = new NDockWidget(QStringLiteral("Library"), QStringLiteral("LibraryDock"), false, this);
    libraryDock->setContentsWidget(libraryTabs);
    addDockWidget(Qt::RightDockWidgetArea, libraryDock);
    propsDock = new NDockWidget(QStringLiteral("Props"), QStringLiteral("Props"), false, this);
    propsDock->setContentsWidget(new QLabel(QStringLiteral("Properties")));
    addDockWidget(Qt::RightDockWidgetArea, propsDock);
    for (NDockWidget* dock : {projectDock, libraryDock, propsDock}) dock->show();
    resizeDocks({projectDock, libraryDock}, {280, 280}, Qt::Horizontal);
    projectTabs->setDockMode(true);
    libraryTabs->setDockMode(true);
}

HostWindow::~HostWindow() = default;

namespace {

// Child run: restores a workspace at start-up and dies inside the restore's event processing.
int restoreAndDie(const QString& file) {
    auto io = std::make_shared<NSettingsXML>(file);
    io->load();
    NSettings::backend() = io;
    HostWindow window;
    window.show();
    QCoreApplication::processEvents();
    const QByteArray blob = WorkSpaceHandler::getWorkSpaceData(window.projectDock, window.libraryDock);
    QTimer::singleShot(0, [] { std::raise(SIGKILL); });
    WorkSpaceHandler::restoreWorkSpace(blob, window.projectDock, window.libraryDock, true);
    return 0;
}

// Child run: imports a shortcut text, then presses the key it gives the copy command.
int importShortcutsAndPress(const QString& file) {
    QTemporaryDir dir;
    NSettings::backend() = std::make_shared<NSettingsXML>(dir.filePath(QStringLiteral("settings.xml")));
    NShortcutHandler::prepareInstance();
    QWidget window;
    window.resize(200, 100);
    auto* target = new QWidget(&window);
    target->setFocusPolicy(Qt::StrongFocus);
    NShortcut copy(QStringLiteral("gen.aCopy"), QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                   &window);
    NShortcut paste(QStringLiteral("gen.aPaste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                    &window);
    int ran = 0;
    QObject::connect(&copy, &QShortcut::activated, [&ran] { ++ran; });
    QFile text(file);
    if (!text.open(QIODevice::ReadOnly)) return 2;
    const bool imported =
        NShortcutHandler::instance()->importShortcuts(QString::fromUtf8(text.readAll()), nullptr);
    NShortcutHandler::instance()->applyCurrentSettingsToShortcuts();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return 3;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    std::cout << (imported ? "imported" : "refused") << " ran " << ran << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef NWIDGETS_WORKSPACE_ON_X
    // With an X server the window tests run on it (the test runner's default is offscreen).
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir rccDir(QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets/rcc"));
    if (!QResource::registerResource(rccDir.filePath(QStringLiteral("workspace.rcc")))) return 4;
    if (argc == 3 && std::strcmp(argv[1], "--restore-and-die") == 0)
        return restoreAndDie(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--import-shortcuts") == 0)
        return importShortcutsAndPress(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    if (!dir.isValid()) return 3;
    settingsPath = dir.filePath(QStringLiteral("settings.xml"));
    NSettings::backend() = std::make_shared<NSettingsXML>(settingsPath);
    NMessageBox::setMode(NMessageBox::NoGui);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
