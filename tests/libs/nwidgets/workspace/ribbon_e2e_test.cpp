#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QResource>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "iconcolortheme.h"
#include "naction.h"
#include "ndockwidget.h"
#include "nshortcuthandler.h"
#include "nshortcuttree.h"
#include "ntexticontabwidget.h"
#include "ntoolbutton.h"
#include "solmere_test_paths.h"
#include "workspace_support.h"
#include "workspacehandler.h"
#include "workspacemaintaindialog.h"
#include "workspaceribbon.h"
#include "workspaceribbonprivate.h"
#include "workspacetextdialog.h"

namespace {

QString shotPath(const char* name) {
    return QDir(QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets"))
        .filePath(QString::fromLatin1(name));
}

// What the screen shows of a widget's window.
void saveScreen(QWidget* widget, const char* name) {
    QCoreApplication::processEvents();
    QTest::qWait(50);
    const QRect r = widget->frameGeometry();
    const QPixmap shot = widget->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    EXPECT_TRUE(shot.save(shotPath(name))) << name;
}

// Runs `act` on the first shown top-level widget of type T once it appears (modal dialogs).
template <class T>
void whenShown(QObject* context, const std::function<void(T*)>& act) {
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, act] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(top); t && t->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(t);
                return;
            }
    });
    poll->start();
}

QAction* menuEntry(WorkSpaceWidgetRibbon* ribbon, const QString& text) {
    emit ribbon->menu()->aboutToShow();
    for (QAction* a : ribbon->menu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

void tearOut(QTabBar* bar, int index, QPoint to) {
    const QPoint start = bar->tabRect(index).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    for (int dy : {12, 30, 50, 70}) QTest::mouseMove(bar, start + QPoint(0, dy));
    const QPoint from = start + QPoint(0, 70);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(bar, from + (to - from) * i / 6);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
}

bool near(const QRect& a, const QRect& b) {
    return qAbs(a.x() - b.x()) <= 2 && qAbs(a.y() - b.y()) <= 2 && qAbs(a.width() - b.width()) <= 2 &&
           qAbs(a.height() - b.height()) <= 2;
}

WorkSpaceWidgetRibbon* addRibbon(HostWindow& w) {
    auto* ribbon = new WorkSpaceWidgetRibbon(&w);
    ribbon->setMinimumWidth(160);
    w.ribbon->addWidget(ribbon);
    ribbon->setProjectWindow(w.projectDock);
    ribbon->setLibraryWindow(w.libraryDock);
    return ribbon;
}

void clearGroup(const char* name) {
    NSettings g{QString::fromLatin1(name)};
    for (const QString& key : g.keys()) g.removeKey(key);
}

TEST(RibbonEndToEnd, AWorkspaceTravelsByFileAndShortcutsByText) {
    // A look left on by earlier cases makes Qt fall over when windows come and go.
    qApp->setStyleSheet(QString());
    // The host's icon colours, so the pictures show the dialog's buttons.
    QResource::registerResource(QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets/rcc/styles.rcc"));
    IconColorTheme::instance().loadThemeFile(QStringLiteral(":/res/icon_themes/light_theme.json"));
    clearGroup("WorkSpaces");
    NSettings(QStringLiteral("misc")).setValue(QStringLiteral("first_time"), false);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zonen.nsw"));
    WorkSpaceMaintainDialog::setFileChoosers(
        [&](QWidget*, const QString&, const QString&, const QString&) { return file; },
        [&](QWidget*, const QString&, const QString&, const QString&) { return QStringList{file}; });

    QString id;
    QByteArray blob;
    QRect tornGeometry;
    {
        HostWindow w;
        w.move(10, 10);
        WorkSpaceWidgetRibbon* ribbon = addRibbon(w);
        ASSERT_TRUE(showAndWait(&w));
        QTabBar* bar = w.projectTabs->tabBar();
        tearOut(bar, 2, bar->tabRect(2).center() + QPoint(300, 150));  // "Sky"
        const QList<NDockWidgetFromTab*> torn = w.findChildren<NDockWidgetFromTab*>();
        ASSERT_EQ(torn.size(), 1);
        torn.first()->resize(300, 260);
        QTest::qWait(100);
        tornGeometry = torn.first()->geometry();

        whenShown<WorkSpaceTextDialog>(&w, [](WorkSpaceTextDialog* dialog) {
            dialog->lineEdit()->selectAll();
            QTest::keyClicks(dialog->lineEdit(), QStringLiteral("Zonen"));
            QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
        });
        menuEntry(ribbon, QStringLiteral("Add..."))->trigger();
        ASSERT_EQ(ribbon->text(), QStringLiteral("Zonen"));
        id = ribbon->data()->currentId;
        blob = NSettings(QStringLiteral("WorkSpaces")).value(id).toByteArray();
        EXPECT_EQ(blob, WorkSpaceHandler::getWorkSpaceData(w.projectDock, w.libraryDock));

        // The ribbon's menu as the user sees it.
        emit ribbon->menu()->aboutToShow();
        ribbon->menu()->popup(ribbon->mapToGlobal(ribbon->rect().bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ribbon->menu()));
        QStringList texts;
        for (QAction* a : ribbon->menu()->actions())
            if (!a->isSeparator()) texts << a->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Zonen...")));
        saveScreen(ribbon->menu(), "ribbon_menu.png");
        ribbon->menu()->close();

        // "Manage..." exports the row.
        whenShown<WorkSpaceMaintainDialog>(&w, [&](WorkSpaceMaintainDialog* dialog) {
            const int row = dialog->visualIds().indexOf(id);
            EXPECT_GE(row, 0);
            dialog->view()->selectRow(dialog->view()->verticalHeader()->logicalIndex(row));
            dialog->exportButton()->click();
            saveScreen(dialog, "workspace_manage_dialog.png");
            dialog->reject();
        });
        menuEntry(ribbon, QStringLiteral("Manage..."))->trigger();
    }
    ASSERT_FALSE(id.isEmpty());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_FALSE(text.contains('\n'));
        QByteArray bytes = QByteArray::fromBase64(text);
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        stream.setVersion(QDataStream::Qt_5_6);
        qint32 version = 0;
        QStringList ids, names;
        QList<QByteArray> blobs;
        stream >> version >> ids >> names >> blobs;
        EXPECT_EQ(version, 1);
        EXPECT_EQ(ids, QStringList{QStringLiteral("Exp") + id});
        EXPECT_EQ(names, QStringList{QStringLiteral("Zonen")});
        ASSERT_EQ(blobs.size(), 1);
        EXPECT_EQ(blobs[0], blob);
    }

    // Another installation: a fresh settings file imports the file and restores from it.
    auto kept = NSettings::backend();
    NSettings::backend() = std::make_shared<NSettingsXML>(dir.filePath(QStringLiteral("other.xml")));
    NSettings(QStringLiteral("misc")).setValue(QStringLiteral("first_time"), false);
    {
        HostWindow w;
        w.move(10, 10);
        WorkSpaceWidgetRibbon* ribbon = addRibbon(w);
        ASSERT_TRUE(showAndWait(&w));
        EXPECT_TRUE(w.findChildren<NDockWidgetFromTab*>().isEmpty());
        whenShown<WorkSpaceMaintainDialog>(&w, [](WorkSpaceMaintainDialog* dialog) {
            dialog->importButton()->click();
            EXPECT_TRUE(dialog->visualNames().contains(QStringLiteral("Zonen")));
            dialog->accept();
        });
        menuEntry(ribbon, QStringLiteral("Manage..."))->trigger();
        QAction* zonen = menuEntry(ribbon, QStringLiteral("Zonen"));
        ASSERT_NE(zonen, nullptr);
        emit ribbon->menu()->triggered(zonen);
        QTest::qWait(100);
        const QList<NDockWidgetFromTab*> torn = w.findChildren<NDockWidgetFromTab*>();
        ASSERT_EQ(torn.size(), 1);
        EXPECT_EQ(torn.first()->contentsWidget()->objectName(), QStringLiteral("Sky"));
        EXPECT_TRUE(near(torn.first()->geometry(), tornGeometry));
    }
    NSettings::backend() = kept;
    IconColorTheme::instance().loadThemeFile(QString());
    WorkSpaceMaintainDialog::setFileChoosers({}, {});
    clearGroup("WorkSpaces");
    NSettings(QStringLiteral("misc")).removeKey(QStringLiteral("first_time"));
}

TEST(RibbonEndToEnd, EditedShortcutsAreStoredAndRunInAnotherProcess) {
    qApp->setStyleSheet(QString());
    NShortcutHandler::prepareInstance();
    NShortcutHandler* registry = NShortcutHandler::instance();
    registry->resetAllOnlyCallThisFromAutoTests();
    clearGroup("shortcutSettings");
    QTemporaryDir dir;
    {
        QWidget host;
        NShortcut copy("gen.aCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &host);
        NShortcut paste("gen.aPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), &host);
        QDialog editor;
        editor.setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
        editor.resize(520, 360);
        auto* tree = new QTreeWidget(&editor);
        tree->setColumnCount(4);
        tree->setHeaderLabels({"Command", "Shortcut", "", "Default"});
        auto* layout = new QVBoxLayout(&editor);
        layout->addWidget(tree);
        NShortcutGuiHelper::buildTree(tree);
        NShortcutTreeItem* row = nullptr;
        for (QTreeWidgetItem* item : tree->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive, 0))
            if (auto* r = dynamic_cast<NShortcutTreeItem*>(item); r && r->id() == QStringLiteral("gen.aCopy"))
                row = r;
        ASSERT_NE(row, nullptr);
        row->setShortcut(QStringLiteral("Ctrl+Shift+C"));
        tree->expandAll();
        tree->resizeColumnToContents(0);
        tree->scrollToItem(row);
        tree->setCurrentItem(row);
        ASSERT_TRUE(showAndWait(&editor));
        saveScreen(&editor, "shortcut_editor_tree.png");
        NShortcutGuiHelper::applyChanges(tree);
        EXPECT_EQ(copy.key(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        NSettingsXML written(testSettingsPath());
        ASSERT_TRUE(written.load());
        EXPECT_EQ(written.value(QStringLiteral("shortcutSettings.genQQQaCopy")).toString(),
                  QStringLiteral("Ctrl+Shift+C"));

        const QString exported = dir.filePath(QStringLiteral("keys.json"));
        QFile out(exported);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(registry->exportShortcuts(nullptr).toUtf8());
        out.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--import-shortcuts"), exported});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_TRUE(said.contains(QStringLiteral("imported ran 1")))
            << said.toStdString() << child.readAllStandardError().toStdString();
    }
    registry->resetAllOnlyCallThisFromAutoTests();
    clearGroup("shortcutSettings");
}

}  // namespace
