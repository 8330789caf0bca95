#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "ndockwidget.h"
#include "ntexticontabwidget.h"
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
