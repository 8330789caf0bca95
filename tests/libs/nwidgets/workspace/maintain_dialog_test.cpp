#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "nmessagebox.h"
#include "ntoolbutton.h"
#include "workspace_support.h"
#include "workspacehandler.h"
#include "workspacemaintaindialog.h"
#include "workspaceribbon.h"
#include "workspaceribbonprivate.h"

namespace {

NSettings group() {
    return NSettings(QStringLiteral("WorkSpaces"));
}

void clearWorkSpaceSettings() {
    NSettings g = group();
    for (const QString& key : g.keys()) g.removeKey(key);
}

// Stored workspaces as the ribbon leaves them after its first run.
void store(const QStringList& ids, const QStringList& names, const QString& current = QString()) {
    NSettings g = group();
    g.setValue(QStringLiteral("DefaultWorkspacesCount"), 10);
    g.setValue(QStringLiteral("isSetup"), true);
    g.setValue(QStringLiteral("ids"), ids);
    g.setValue(QStringLiteral("names"), names);
    for (const QString& id : ids) g.setValue(id, QByteArray("blob of ") + id.toUtf8());
    if (!current.isEmpty()) g.setValue(QStringLiteral("LastUsedWorkspace"), current);
}

QStringList storedList(const char* key) {
    return group().value(QString::fromLatin1(key)).toStringList();
}

// Selects the rows shown at the visual positions; the first becomes current.
void selectVisual(WorkSpaceMaintainDialog& dialog, const QList<int>& positions) {
    QTableView* view = dialog.view();
    view->clearSelection();
    bool first = true;
    for (int v : positions) {
        const QModelIndex index = dialog.model()->index(view->verticalHeader()->logicalIndex(v), 0);
        view->selectionModel()->setCurrentIndex(
            index, (first ? QItemSelectionModel::Current : QItemSelectionModel::NoUpdate) |
                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        first = false;
    }
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QStringList& ids,
                  const QStringList& names, const QList<QByteArray>& blobs) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << qint32(1) << ids << names << blobs;
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.toBase64());
    return path;
}

class MaintainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        clearWorkSpaceSettings();
        NMessageBox::getMessages(NMessageBox::Information | NMessageBox::Warning | NMessageBox::Critical);
    }
    void TearDown() override {
        WorkSpaceMaintainDialog::setFileChoosers({}, {});
        clearWorkSpaceSettings();
    }
};

TEST_F(MaintainDialog, MoveButtonsFollowTheVisualRowsAndOkWritesThatOrder) {
    store({"wsid1", "wsid2", "wsid3"}, {"One", "Two", "Three"});
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    data.currentId = QStringLiteral("wsid1");
    WorkSpaceMaintainDialog dialog(&data);
    ASSERT_TRUE(showAndWait(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage Workspaces"));
    for (NToolButton* button : {dialog.moveUpButton(), dialog.moveDownButton(), dialog.importButton(),
                                dialog.exportButton(), dialog.deleteButton()}) {
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->isVisible());
        EXPECT_GE(button->width(), 16);
    }
    EXPECT_EQ(dialog.view()->currentIndex().row(), 0);
    EXPECT_FALSE(dialog.moveUpButton()->isEnabled());
    EXPECT_TRUE(dialog.moveDownButton()->isEnabled());
    QTest::mouseClick(dialog.moveDownButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.moveDownButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.visualIds(), (QStringList{"wsid2", "wsid3", "wsid1"}));
    // The row shown last: down is off, up on; the model's own order never changes.
    EXPECT_TRUE(dialog.moveUpButton()->isEnabled());
    EXPECT_FALSE(dialog.moveDownButton()->isEnabled());
    EXPECT_EQ(dialog.model()->index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("wsid1"));
    selectVisual(dialog, {0});
    EXPECT_FALSE(dialog.moveUpButton()->isEnabled());
    EXPECT_TRUE(dialog.moveDownButton()->isEnabled());
    // Several rows selected: both off, from the first and from the last row.
    selectVisual(dialog, {0, 1});
    EXPECT_FALSE(dialog.moveUpButton()->isEnabled());
    EXPECT_FALSE(dialog.moveDownButton()->isEnabled());
    selectVisual(dialog, {2, 1});
    EXPECT_FALSE(dialog.moveUpButton()->isEnabled());
    EXPECT_FALSE(dialog.moveDownButton()->isEnabled());
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
    EXPECT_TRUE(dialog.exportButton()->isEnabled());
    dialog.view()->clearSelection();
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    EXPECT_FALSE(dialog.exportButton()->isEnabled());

    dialog.accept();
    EXPECT_EQ(data.ids, (QStringList{"wsid2", "wsid3", "wsid1"}));
    EXPECT_EQ(storedList("ids"), (QStringList{"wsid2", "wsid3", "wsid1"}));
    EXPECT_EQ(storedList("names"), (QStringList{"Two", "Three", "One"}));
    // Written to the file, not only kept in memory.
    QFile file(testSettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Three"));
}

TEST_F(MaintainDialog, DeletingTheCurrentWorkspaceEmptiesTheRibbonOnOkOnly) {
    store({"wsid1", "wsid2"}, {"One", "Two"}, "wsid2");
    NSettings(QStringLiteral("misc")).setValue(QStringLiteral("first_time"), false);
    WorkSpaceWidgetRibbon ribbon;
    ASSERT_EQ(ribbon.text(), QStringLiteral("Two"));
    for (const bool ok : {false, true}) {
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<WorkSpaceMaintainDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->view()->currentIndex().row(), 1);
            // The Delete key in the view deletes the selected rows.
            dialog->view()->setFocus();
            QTest::keyClick(dialog->view(), Qt::Key_Delete);
            EXPECT_EQ(dialog->visualNames(), QStringList{"One"});
            if (ok)
                dialog->accept();
            else
                dialog->reject();
        });
        emit ribbon.menu()->aboutToShow();
        QAction* manage = nullptr;
        for (QAction* a : ribbon.menu()->actions())
            if (a->text() == QStringLiteral("Manage...")) manage = a;
        ASSERT_NE(manage, nullptr);
        manage->trigger();
        if (!ok) {
            EXPECT_EQ(ribbon.text(), QStringLiteral("Two"));
            EXPECT_EQ(storedList("ids"), (QStringList{"wsid1", "wsid2"}));
            EXPECT_TRUE(group().hasKey(QStringLiteral("wsid2")));
        }
    }
    EXPECT_EQ(ribbon.text(), QString());
    EXPECT_TRUE(ribbon.data()->currentId.isEmpty());
    EXPECT_EQ(storedList("ids"), QStringList{"wsid1"});
    EXPECT_FALSE(group().hasKey(QStringLiteral("wsid2")));
    NSettings(QStringLiteral("misc")).removeKey(QStringLiteral("first_time"));
}

TEST_F(MaintainDialog, RestoredDefaultsComeBackWithTheirLayouts) {
    const QList<DefaultWorkSpaceInfo> defaults = WorkSpaceHandler::getDefaultWorkSpaces();
    ASSERT_GE(defaults.size(), 2);
    QStringList ids, names;
    for (const DefaultWorkSpaceInfo& info : defaults) ids << info.id, names << info.name;
    store(ids, names);
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    WorkSpaceMaintainDialog dialog(&data);
    selectVisual(dialog, {1});
    dialog.deleteButton()->click();
    EXPECT_FALSE(dialog.visualIds().contains(defaults[1].id));
    QPushButton* restore = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Restore Default Workspaces")) restore = b;
    ASSERT_NE(restore, nullptr);
    restore->click();
    EXPECT_EQ(dialog.visualIds().last(), defaults[1].id);
    EXPECT_EQ(dialog.visualIds().size(), defaults.size());
    dialog.accept();
    EXPECT_EQ(group().value(defaults[1].id).toByteArray(), defaults[1].data);
    EXPECT_EQ(storedList("ids").last(), defaults[1].id);
}

TEST_F(MaintainDialog, RenamesNeedAVisibleCharacterAndStopAtTwenty) {
    store({"wsid1"}, {"One"});
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    WorkSpaceMaintainDialog dialog(&data);
    ASSERT_TRUE(showAndWait(&dialog));
    const QModelIndex index = dialog.model()->index(0, 0);
    const auto rename = [&](const QString& typed) {
        dialog.view()->edit(index);
        auto* editor = dialog.view()->findChild<QLineEdit*>();
        EXPECT_NE(editor, nullptr);
        if (!editor) return;
        editor->selectAll();
        editor->del();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    rename(QStringLiteral("A name far longer than twenty"));
    EXPECT_EQ(index.data().toString(), QStringLiteral("A name far longer th"));
    rename(QStringLiteral("   "));
    EXPECT_EQ(index.data().toString(), QStringLiteral("A name far longer th"));
}

TEST_F(MaintainDialog, TheContextMenuOffersRenameAndDeletesOneRow) {
    store({"wsid1", "wsid2"}, {"One", "Two"});
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    WorkSpaceMaintainDialog dialog(&data);
    ASSERT_TRUE(showAndWait(&dialog));
    const auto choose = [&](int row, const QString& entry) {
        QStringList texts;
        auto* poll = new QTimer(&dialog);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            poll->stop();
            poll->deleteLater();
            for (QAction* a : menu->actions()) {
                texts << a->text();
                if (a->text() == entry) menu->setActiveAction(a);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll->start();
        emit dialog.view()->customContextMenuRequested(
            dialog.view()->visualRect(dialog.model()->index(row, 0)).center());
        EXPECT_EQ(texts, (QStringList{"Rename", "Delete"}));
    };
    // Rename opens the name editor of the row (its limits are checked above).
    choose(0, QStringLiteral("Rename"));
    QTest::qWait(20);
    auto* editor = dialog.view()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 20);
    EXPECT_EQ(editor->text(), QStringLiteral("One"));
    dialog.view()->closePersistentEditor(dialog.model()->index(0, 0));
    choose(1, QStringLiteral("Delete"));
    EXPECT_EQ(dialog.visualIds(), QStringList{"wsid1"});
    // Over no row there is no menu.
    emit dialog.view()->customContextMenuRequested(QPoint(5, dialog.view()->viewport()->height() - 5));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    dialog.accept();
    EXPECT_EQ(storedList("names"), QStringList{"One"});
    EXPECT_FALSE(group().hasKey(QStringLiteral("wsid2")));
}

TEST_F(MaintainDialog, ExportWritesTheSelectedRowsByteForByte) {
    store({"wsid7"}, {"Zonen"});
    group().setValue(QStringLiteral("wsid7"), QByteArray("ABC"));
    QTemporaryDir dir;
    QString asked;
    QString chosen = dir.filePath(QStringLiteral("zonen.nsw"));
    WorkSpaceMaintainDialog::setFileChoosers(
        [&](QWidget*, const QString& caption, const QString& folder, const QString& filter) {
            asked = caption + "|" + folder + "|" + filter;
            return chosen;
        },
        {});
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    WorkSpaceMaintainDialog dialog(&data);
    selectVisual(dialog, {0});
    dialog.exportButton()->click();
    EXPECT_EQ(asked, QStringLiteral("Export Workspaces||*.nsw"));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("AAAAAQAAAAEAAAAQAEUAeABwAHcAcwBpAGQANwAAAAEAAAAKAFoAbwBuAGUAbgAAAAEAAAADQUJD"));
    EXPECT_EQ(NMessageBox::getMessages(NMessageBox::Information),
              QList<QString>{"The export succeeded without errors."});
    EXPECT_EQ(group().value(QStringLiteral("LastUsedWSFolder")).toString(), QDir(dir.path()).absolutePath());

    // A file that cannot be written: the message, and nothing else is touched.
    chosen = dir.filePath(QStringLiteral("missing/zonen.nsw"));
    dialog.exportButton()->click();
    EXPECT_EQ(NMessageBox::getMessages(NMessageBox::Warning),
              QList<QString>{QStringLiteral("Failed to write the file %1").arg(chosen)});
    EXPECT_TRUE(asked.contains(QDir(dir.path()).absolutePath()));
}

TEST_F(MaintainDialog, ImportGivesFreshIdsAndNamesAndReachesTheSettingsOnOk) {
    store({"wsid0", "wsid1"}, {"Living", "Plan9"});
    QTemporaryDir dir;
    const QString two = writeFile(dir, "two.nsw", {"Expwsid4", "Expwsid5"}, {"Living", "Plan9"}, {"L", "P"});
    const QString unnamed = writeFile(dir, "unnamed.nsw", {"Expx"}, {""}, {"U"});
    const QString uneven = writeFile(dir, "uneven.nsw", {"a", "b"}, {"A"}, {"x", "y"});
    QFile damaged(dir.filePath(QStringLiteral("damaged.nsw")));
    damaged.open(QIODevice::WriteOnly);
    damaged.write("AAAA!!notbase64");
    damaged.close();
    const QString missing = dir.filePath(QStringLiteral("missing.nsw"));
    WorkSpaceMaintainDialog::setFileChoosers(
        {}, [&](QWidget*, const QString&, const QString&, const QString&) {
            return QStringList{missing, two, uneven, damaged.fileName(), unnamed};
        });
    WorkSpaceWidgetRibbonPrivate data(nullptr);
    WorkSpaceMaintainDialog dialog(&data);
    dialog.importButton()->click();
    EXPECT_EQ(dialog.visualIds(), (QStringList{"wsid0", "wsid1", "wsid2", "wsid3", "wsid4"}));
    EXPECT_EQ(dialog.visualNames(), (QStringList{"Living", "Plan9", "Living1", "Plan10", "Imported"}));
    // Warnings first, then the critical ones.
    EXPECT_EQ(
        NMessageBox::getMessages(NMessageBox::Warning | NMessageBox::Critical),
        (QList<QString>{
            QStringLiteral("The file %1 could not be opened").arg(QDir::toNativeSeparators(missing)),
            QStringLiteral("Could not import workspaces from file %1").arg(QDir::toNativeSeparators(uneven)),
            QStringLiteral("Could not import workspaces from file %1")
                .arg(QDir::toNativeSeparators(damaged.fileName()))}));
    // The rows of this import are selected; nothing is stored before OK.
    EXPECT_EQ(dialog.view()->selectionModel()->selectedRows().size(), 3);
    EXPECT_FALSE(group().hasKey(QStringLiteral("wsid2")));
    EXPECT_EQ(storedList("ids"), (QStringList{"wsid0", "wsid1"}));
    dialog.accept();
    EXPECT_EQ(group().value(QStringLiteral("wsid3")).toByteArray(), QByteArray("P"));
    EXPECT_EQ(storedList("names"), (QStringList{"Living", "Plan9", "Living1", "Plan10", "Imported"}));
}

}  // namespace
