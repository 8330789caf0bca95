#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "ndockwidget.h"
#include "nstylesheets.h"
#include "ntexticontabwidget.h"
#include "solmere_test_paths.h"
#include "workspace_support.h"
#include "workspacehandler.h"
#include "workspaceribbonprivate.h"
#include "workspacetextdialog.h"

namespace {

QVariant stored(const char* key) {
    return NSettings().value(QString::fromLatin1(key));
}

void clearWorkSpaceSettings() {
    NSettings group(QStringLiteral("WorkSpaces"));
    for (const QString& key : group.keys()) group.removeKey(key);
}

class RibbonData : public ::testing::Test {
protected:
    void SetUp() override { clearWorkSpaceSettings(); }
    void TearDown() override { clearWorkSpaceSettings(); }
};

TEST_F(RibbonData, DefaultsAreAddedOnceInIdOrder) {
    NSettings().setValue(QStringLiteral("WorkSpaces.DefaultWorkspacesCount"), 10);
    {
        WorkSpaceWidgetRibbonPrivate data(nullptr);
        EXPECT_TRUE(data.ids.isEmpty());
    }
    NSettings().setValue(QStringLiteral("WorkSpaces.DefaultWorkspacesCount"), 0);
    NSettings().setValue(QStringLiteral("WorkSpaces.ids"), QStringList{QStringLiteral("wsid2")});
    NSettings().setValue(QStringLiteral("WorkSpaces.names"), QStringList{QStringLiteral("Mine")});
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    EXPECT_EQ(data.ids, (QStringList{"wsid2", "wsid1", "wsid3"}));
    EXPECT_EQ(stored("WorkSpaces.ids").toStringList(), data.ids);
    EXPECT_EQ(stored("WorkSpaces.names").toStringList().first(), QStringLiteral("Mine"));
    EXPECT_EQ(stored("WorkSpaces.DefaultWorkspacesCount").toInt(), 10);
    EXPECT_EQ(stored("WorkSpaces.wsid3").toByteArray(), QByteArray("review 10.0"));
    EXPECT_FALSE(NSettings().hasKey(QStringLiteral("WorkSpaces.wsid2")));

    EXPECT_EQ(data.indexOfId(QStringLiteral("wsid3")), 2);
    EXPECT_EQ(data.indexOfId(QStringLiteral("WSID3")), -1);
    removeWorkSpaceSetting(&data, QStringLiteral("wsid3"));
    EXPECT_FALSE(NSettings().hasKey(QStringLiteral("WorkSpaces.wsid3")));

    // Lists of different lengths are not written.
    data.names.removeLast();
    data.ids.append(QStringLiteral("wsid9"));
    data.saveIdsAndNames();
    EXPECT_EQ(stored("WorkSpaces.ids").toStringList(), (QStringList{"wsid2", "wsid1", "wsid3"}));
}

TEST_F(RibbonData, CapturedLayoutIsStoredAndRestores) {
    NSettings().setValue(QStringLiteral("WorkSpaces.DefaultWorkspacesCount"), 10);
    // Without the application style sheet an earlier test left behind.
    qApp->setStyleSheet(QString());
    HostWindow window;
    ASSERT_TRUE(showAndWait(&window));
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    data.setProjectWindow(window.projectDock);
    data.setLibraryWindow(window.libraryDock);
    data.addCurrentWorkSpace(QStringLiteral("wsid4"), QStringLiteral("Zonen"));
    const QByteArray blob = stored("WorkSpaces.wsid4").toByteArray();
    EXPECT_EQ(blob, WorkSpaceHandler::getWorkSpaceData(window.projectDock, window.libraryDock));
    EXPECT_FALSE(blob.isEmpty());
    EXPECT_EQ(stored("WorkSpaces.names").toStringList(), QStringList{QStringLiteral("Zonen")});
    EXPECT_TRUE(data.restoreWorkSpace(blob));
    // The restore's deferred steps finish before the window goes.
    QTest::qWait(100);
}

TEST_F(RibbonData, NameDialogOpensAboveTheAnchorsCorner) {
    NSettings().setValue(QStringLiteral("WorkSpaces.DefaultWorkspacesCount"), 10);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* anchor = new QPushButton(QStringLiteral("Workspace"));
    layout->addWidget(anchor);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint expected =
        window.mapToGlobal(anchor->geometry().bottomLeft()) -
        QPoint(0, QFontMetrics(anchor->font()).boundingRect(QStringLiteral("Ig")).height());
    EXPECT_EQ(workSpaceTextPosition(anchor), expected);
    QPoint shownAt;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<WorkSpaceTextDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownAt = dialog->pos();
        dialog->reject();
    });
    EXPECT_EQ(askForWorkSpaceText(QStringLiteral("Add Workspace"), QStringLiteral("Workspace Name:"),
                                  QStringLiteral("Workspace"), anchor),
              QString());
    EXPECT_EQ(shownAt, expected);
}

}  // namespace

#include "nmessagebox.h"
#include "workspaceribbon.h"

namespace {

QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QAction* entryNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST_F(RibbonData, FirstRunMergesTheDefaultsOnce) {
    {
        WorkSpaceWidgetRibbon ribbon;
        EXPECT_EQ(ribbon.data()->ids, (QStringList{"wsid1", "wsid2", "wsid3"}));
        EXPECT_EQ(ribbon.data()->currentId, QStringLiteral("wsid1"));
        EXPECT_EQ(ribbon.text(), ribbon.data()->names.first());
        EXPECT_EQ(stored("WorkSpaces.DefaultWorkspacesCount").toInt(), 10);
        EXPECT_TRUE(stored("WorkSpaces.isSetup").toBool());
        // The user deletes a default.
        ribbon.data()->ids.removeAt(1);
        ribbon.data()->names.removeAt(1);
        ribbon.data()->saveIdsAndNames();
        // Choosing writes nothing; the destructor stores the current one.
        EXPECT_FALSE(NSettings().hasKey(QStringLiteral("WorkSpaces.LastUsedWorkspace")));
    }
    EXPECT_EQ(stored("WorkSpaces.LastUsedWorkspace").toString(), QStringLiteral("wsid1"));
    WorkSpaceWidgetRibbon again;
    EXPECT_EQ(again.data()->ids, (QStringList{"wsid1", "wsid3"}));
    EXPECT_EQ(again.data()->currentId, QStringLiteral("wsid1"));
}

TEST_F(RibbonData, MenuAddAndChoose) {
    NSettings().setValue(QStringLiteral("WorkSpaces.DefaultWorkspacesCount"), 10);
    NSettings().setValue(QStringLiteral("WorkSpaces.isSetup"), true);
    NSettings().setValue(QStringLiteral("WorkSpaces.ids"), QStringList{"wsid1", "wsid3"});
    NSettings().setValue(QStringLiteral("WorkSpaces.names"), QStringList{"Workspace", "Workspace 1"});
    NSettings().setValue(QStringLiteral("WorkSpaces.wsid3"), QByteArray("not a layout"));
    NSettings(QStringLiteral("misc")).setValue(QStringLiteral("first_time"), false);
    HostWindow window;
    ASSERT_TRUE(showAndWait(&window));
    auto* ribbon = new WorkSpaceWidgetRibbon(&window);
    ribbon->setProjectWindow(window.projectDock);
    ribbon->setLibraryWindow(window.libraryDock);
    EXPECT_TRUE(ribbon->data()->currentId.isEmpty());
    emit ribbon->menu()->aboutToShow();
    EXPECT_EQ(menuTexts(ribbon->menu()).mid(0, 6),
              (QStringList{"Workspace", "Workspace 1", "-", "Add...", "Apply Changes...", "Manage..."}));
    EXPECT_FALSE(entryNamed(ribbon->menu(), QStringLiteral("Apply Changes..."))->isEnabled());

    QString proposed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<WorkSpaceTextDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->lineEdit()->text();
        dialog->lineEdit()->selectAll();
        QTest::keyClicks(dialog->lineEdit(), QStringLiteral("Zonen"));
        dialog->accept();
    });
    entryNamed(ribbon->menu(), QStringLiteral("Add..."))->trigger();
    EXPECT_EQ(proposed, QStringLiteral("Workspace 2"));
    EXPECT_EQ(ribbon->data()->ids, (QStringList{"wsid1", "wsid3", "wsid2"}));
    EXPECT_EQ(ribbon->text(), QStringLiteral("Zonen"));
    EXPECT_EQ(ribbon->data()->currentId, QStringLiteral("wsid2"));
    EXPECT_EQ(stored("WorkSpaces.wsid2").toByteArray(),
              WorkSpaceHandler::getWorkSpaceData(window.projectDock, window.libraryDock));

    emit ribbon->menu()->aboutToShow();
    EXPECT_TRUE(entryNamed(ribbon->menu(), QStringLiteral("Zonen...")) != nullptr);
    EXPECT_TRUE(entryNamed(ribbon->menu(), QStringLiteral("Apply Changes..."))->isEnabled());
    // Another workspace restores at once; in the log-and-collect mode the current one too.
    ribbon->menu()->triggered(entryNamed(ribbon->menu(), QStringLiteral("Workspace")));
    EXPECT_EQ(ribbon->data()->currentId, QStringLiteral("wsid1"));
    EXPECT_EQ(ribbon->text(), QStringLiteral("Workspace"));
    {
        NScopedMessageBoxMode collect(NMessageBox::NoGui);
        emit ribbon->menu()->aboutToShow();
        emit ribbon->menu()->triggered(entryNamed(ribbon->menu(), QStringLiteral("Zonen")));
        emit ribbon->menu()->aboutToShow();
        emit ribbon->menu()->triggered(entryNamed(ribbon->menu(), QStringLiteral("Zonen...")));
        EXPECT_EQ(ribbon->data()->currentId, QStringLiteral("wsid2"));
    }
    EXPECT_FALSE(NSettings().hasKey(QStringLiteral("WorkSpaces.LastUsedWorkspace")));
    delete ribbon;
    EXPECT_EQ(stored("WorkSpaces.LastUsedWorkspace").toString(), QStringLiteral("wsid2"));
    NSettings(QStringLiteral("misc")).removeKey(QStringLiteral("first_time"));
    QTest::qWait(100);
}

TEST_F(RibbonData, ReChoosingTheCurrentWorkspaceAsksBeforeReverting) {
    NSettings().setValue(QStringLiteral("WorkSpaces.DefaultWorkspacesCount"), 10);
    NSettings().setValue(QStringLiteral("WorkSpaces.isSetup"), true);
    NSettings().setValue(QStringLiteral("WorkSpaces.ids"), QStringList{"wsid1"});
    NSettings().setValue(QStringLiteral("WorkSpaces.names"), QStringList{"Plan"});
    NSettings().setValue(QStringLiteral("WorkSpaces.LastUsedWorkspace"), QStringLiteral("wsid1"));
    WorkSpaceWidgetRibbon ribbon;
    ASSERT_EQ(ribbon.data()->currentId, QStringLiteral("wsid1"));
    NScopedMessageBoxMode keep(NMessageBox::NoGui);
    for (const bool revert : {false, true}) {
        // The question needs the shown mode; the restore's own complaint about the test's
        // dummy layout is only collected.
        NMessageBox::setMode(NMessageBox::Gui);
        ribbon.setText(QStringLiteral("changed"));
        QString title, text, revertLabel;
        // The box is looked for until it shows (a window manager may activate it late).
        auto* poll = new QTimer(&ribbon);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QMessageBox* box = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible()) box = b;
            if (!box) return;
            poll->stop();
            poll->deleteLater();
            title = box->windowTitle();
            text = box->text();
            revertLabel = box->button(QMessageBox::Discard)->text();
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            box->button(revert ? QMessageBox::Discard : QMessageBox::Cancel)->click();
            NMessageBox::setMode(NMessageBox::NoGui);
        });
        poll->start();
        emit ribbon.menu()->aboutToShow();
        emit ribbon.menu()->triggered(entryNamed(ribbon.menu(), QStringLiteral("Plan...")));
        EXPECT_EQ(title, QStringLiteral("Revert Workspace Changes"));
        EXPECT_EQ(text, QStringLiteral("Do you want to revert to the saved Workspace 'Plan'?"));
        EXPECT_EQ(revertLabel, QStringLiteral("Revert"));
        EXPECT_EQ(ribbon.text(), revert ? QStringLiteral("Plan") : QStringLiteral("changed"));
    }
}

TEST_F(RibbonData, TheLightThemeEntryStoresAndAppliesTheTheme) {
    // The host's style sheets.
    ASSERT_TRUE(QResource::registerResource(
        QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets/rcc/styles.rcc")));
    qApp->setStyleSheet(QString());
    {
        WorkSpaceWidgetRibbon ribbon;
        QSignalSpy changed(&ribbon, &WorkSpaceWidgetRibbon::changedTheme);
        emit ribbon.menu()->aboutToShow();
        QAction* light = entryNamed(ribbon.menu(), QStringLiteral("Light Theme"));
        ASSERT_NE(light, nullptr);
        EXPECT_TRUE(light->isCheckable());
        EXPECT_FALSE(light->isChecked());
        emit ribbon.menu()->triggered(light);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.first().first().toString(), QStringLiteral("Light"));
        EXPECT_EQ(NSettings().value(QStringLiteral("ui.colortheme")).toString(), QStringLiteral("Light"));
        EXPECT_FALSE(qApp->styleSheet().isEmpty());
        EXPECT_EQ(qApp->styleSheet(), NStyleSheets::parseFullStyleSheet(QStringLiteral("Light"), QString()));
        emit ribbon.menu()->aboutToShow();
        EXPECT_TRUE(entryNamed(ribbon.menu(), QStringLiteral("Light Theme"))->isChecked());
        EXPECT_FALSE(entryNamed(ribbon.menu(), QStringLiteral("Dark Theme"))->isChecked());
    }
    // Later tests start from Qt's own look.
    NStyleSheets::updateColorThemeSettings(QStringLiteral("Dark"));
    qApp->setStyleSheet(QString());
}

}  // namespace
