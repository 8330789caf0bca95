#include <NSettings.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QTreeWidget>

#include "../test_support.h"
#include "naction.h"
#include "nhotkeys.h"
#include "nmouseshortcut.h"
#include "nshortcuttree.h"
#include "shortcut_test_support.h"

namespace {

QString stored(const QString& id) {
    return NSettings(QStringLiteral("shortcutSettings")).value(NShortcutHandler::settingsKey(id)).toString();
}

NShortcutTreeItem* rowOf(QTreeWidget& tree, const QString& id) {
    const QList<QTreeWidgetItem*> items =
        tree.findItems(QString(), Qt::MatchContains | Qt::MatchRecursive, 0);
    for (QTreeWidgetItem* item : items)
        if (auto* row = dynamic_cast<NShortcutTreeItem*>(item); row && row->id() == id) return row;
    return nullptr;
}

TEST(ShortcutTreeItem, NamesAndKeyTexts) {
    QTreeWidget tree;
    NShortcutTreeItem top(&tree, QStringLiteral("file"), QStringLiteral("&Save As..."));
    EXPECT_EQ(top.text(0), QStringLiteral("Save As"));
    top.setItemText(0, QStringLiteral("Drag && Drop"));
    EXPECT_EQ(top.text(0), QStringLiteral("Drag & Drop"));
    EXPECT_EQ(NShortcutTreeItem::publicText(QStringLiteral("!#MW#ALT#/!#")), QStringLiteral("Alt+Wheel"));
    EXPECT_EQ(NShortcutTreeItem::publicText(QStringLiteral("Ctrl+Shift+S")),
              QKeySequence(QStringLiteral("Ctrl+Shift+S"), QKeySequence::PortableText)
                  .toString(QKeySequence::NativeText));
    EXPECT_EQ(NShortcutTreeItem::convertPortableToLongName(QStringLiteral("Ctrl+Shift+A, Alt+B")),
              QStringLiteral("Shift+Ctrl+A, Alt+B"));

    // Rows: a category row is no shortcut row; a row without a kind is a click-category mouse row.
    auto* row = new NShortcutTreeItem(&top, QStringLiteral("file.x"), QStringLiteral("X"));
    int category = -1;
    EXPECT_FALSE(top.isShortcutItem());
    EXPECT_FALSE(top.isMouseShortcut(&category));
    EXPECT_TRUE(row->isMouseShortcut(&category));
    EXPECT_EQ(category, 0);
    row->setData(0, Qt::UserRole + 2, 3);
    EXPECT_FALSE(row->isMouseShortcut(&category));
    row->setData(0, Qt::UserRole + 2, 2);
    EXPECT_TRUE(row->isMouseShortcut(nullptr));
    EXPECT_TRUE(row->isMouseShortcut(&category));
    EXPECT_EQ(category, 2);
    row->setShortcut(QStringLiteral("Ctrl+K"));
    EXPECT_EQ(row->shortcutInternalText(), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(row->text(1), QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText));
}

using ShortcutTree = ShortcutTest;

TEST_F(ShortcutTree, BuildTreeFollowsTheCategoryListAndTheIds) {
    QWidget window;
    NShortcut tumble("cam#ctrl.aTumble", "Tumble", QKeySequence(Qt::Key_T), &window);
    NShortcut copy("gen.aCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &window);
    NShortcut cut("gen.aCut", "Cu&t...", QKeySequence(Qt::CTRL | Qt::Key_X), &window);
    registry->setCurrentKeyText(QStringLiteral("nowhere.aThing"), QStringLiteral("Ctrl+N"),
                                QStringLiteral("Thing"));
    QTreeWidget tree;
    NShortcutGuiHelper::buildTree(&tree);
    QStringList expectedTop;
    for (const auto& [id, name] : NShortcutHandler::globalShortcutSettings().categories)
        if (!id.contains(QLatin1Char('#'))) expectedTop << id;
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << static_cast<NShortcutTreeItem*>(tree.topLevelItem(i))->id();
    EXPECT_EQ(top, expectedTop);
    NShortcutTreeItem* ctrl = rowOf(tree, QStringLiteral("cam#ctrl"));
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(static_cast<NShortcutTreeItem*>(ctrl->parent())->id(), QStringLiteral("cam"));
    NShortcutTreeItem* row = rowOf(tree, QStringLiteral("cam#ctrl.aTumble"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parent(), ctrl);
    EXPECT_TRUE(row->isShortcutItem());
    EXPECT_FALSE(row->isMouseShortcut(nullptr));
    EXPECT_EQ(row->shortcutInternalText(), QStringLiteral("T"));
    EXPECT_EQ(row->defaultShortcutInternalText(), QStringLiteral("T"));
    NShortcutTreeItem* general = rowOf(tree, QStringLiteral("gen"));
    ASSERT_EQ(general->childCount(), 2);
    EXPECT_EQ(static_cast<NShortcutTreeItem*>(general->child(0))->id(), QStringLiteral("gen.aCopy"));
    EXPECT_EQ(general->child(1)->text(0), QStringLiteral("Cut"));
    EXPECT_EQ(rowOf(tree, QStringLiteral("nowhere.aThing")), nullptr);
}

TEST_F(ShortcutTree, AChildCategoryListedBeforeItsParentIsTopLevel) {
    auto& settings = const_cast<GlobalShortcutSettings&>(NShortcutHandler::globalShortcutSettings());
    const GlobalShortcutSettings kept = settings;
    settings.categories = {{"a#b", "B"}, {"a", "A"}, {"a#c", "C"}, {"a", "Again"}};
    QTreeWidget tree;
    NShortcutGuiHelper::buildTree(&tree);
    settings = kept;
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(static_cast<NShortcutTreeItem*>(tree.topLevelItem(0))->id(), QStringLiteral("a#b"));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("A"));
    ASSERT_EQ(tree.topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(static_cast<NShortcutTreeItem*>(tree.topLevelItem(1)->child(0))->id(), QStringLiteral("a#c"));
}

TEST_F(ShortcutTree, ApplyChangesStoresOnlyWithATree) {
    QWidget window;
    NShortcut copy("gen.aCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &window);
    NAction paste("gen.aPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), &window);
    NShortcutHandlerTestAccess::changeShortcut("gen.aCopy", "Ctrl+K", false);
    NShortcutGuiHelper::applyChanges(nullptr);
    EXPECT_EQ(copy.key(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_TRUE(NSettings(QStringLiteral("shortcutSettings")).keys().isEmpty());

    QTreeWidget tree;
    NShortcutGuiHelper::buildTree(&tree);
    rowOf(tree, QStringLiteral("gen.aCopy"))->setShortcut(QStringLiteral("Ctrl+Shift+C"));
    rowOf(tree, QStringLiteral("gen.aPaste"))->setShortcut(QStringLiteral("Alt+V"));
    // A row the application added under a category: taken with its shown name.
    auto* added = new NShortcutTreeItem(rowOf(tree, QStringLiteral("gen")), QStringLiteral("gen.zNew"),
                                        QStringLiteral("New One"));
    added->setShortcut(QStringLiteral("Ctrl+Y"));
    NShortcutGuiHelper::applyChanges(&tree);
    EXPECT_EQ(stored("gen.aCopy"), QStringLiteral("Ctrl+Shift+C"));
    EXPECT_EQ(stored("gen.aPaste"), QStringLiteral("Alt+V"));
    EXPECT_EQ(stored("gen.zNew"), QStringLiteral("Ctrl+Y"));
    EXPECT_EQ(registry->shortcutName(QStringLiteral("gen.zNew")), QStringLiteral("New One"));
    // Empty sub-category rows are no shortcuts.
    EXPECT_FALSE(registry->hasEntry(QStringLiteral("cam#view")));
    EXPECT_EQ(copy.key(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    EXPECT_EQ(paste.qAction()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
}

// The table of the two commands the export cases use, and a fresh navigation preset.
class ShortcutText : public ShortcutTest {
protected:
    void SetUp() override {
        ShortcutTest::SetUp();
        ViewCtrl::Settings::resetInstance();
        copy = std::make_unique<NShortcut>("gen.aCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &window);
        select = std::make_unique<NMouseAction>(
            "if#mouse.bSelectAdd", "Add Select Object", NMouseAction::ClickCategory,
            NMouseShortcut(NMouseShortcut::LeftClick, Qt::ControlModifier));
    }
    void TearDown() override {
        select.reset();
        copy.reset();
        ViewCtrl::Settings::resetInstance();
        ShortcutTest::TearDown();
    }
    QWidget window;
    std::unique_ptr<NShortcut> copy;
    std::unique_ptr<NMouseAction> select;
};

const char* const exported =
    "[\n"
    "    {\n"
    "        \"Id\": \"gen.aCopy\",\n"
    "        \"NHotkey\": \"Ctrl+C\",\n"
    "        \"Text\": \"Copy\",\n"
    "        \"XDefault\": \"Ctrl+C\"\n"
    "    },\n"
    "    {\n"
    "        \"Id\": \"if#mouse.bSelectAdd\",\n"
    "        \"NHotkey\": \"!#MLC#CTRL#/!#\",\n"
    "        \"Text\": \"Add Select Object\",\n"
    "        \"XDefault\": \"!#MLC#CTRL#/!#\"\n"
    "    },\n"
    "    {\n"
    "        \"CameraMoveType\": 0,\n"
    "        \"DollyEInf\": 0\n"
    "    }\n"
    "]\n";

TEST_F(ShortcutText, ExportIsTheIndentedTableAndReadsBack) {
    const QString text = registry->exportShortcuts(nullptr);
    EXPECT_EQ(text.toUtf8().size(), 351);
    EXPECT_EQ(text, QString::fromUtf8(exported));
    EXPECT_TRUE(registry->importShortcuts(text, nullptr));
    EXPECT_EQ(registry->getShortcutInfo("gen.aCopy"), QStringLiteral("Ctrl+C"));
    EXPECT_EQ(registry->getShortcutInfo("if#mouse.bSelectAdd"), QStringLiteral("!#MLC#CTRL#/!#"));
}

QString arrayText(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson());
}

QJsonObject shortcut(const char* id, const char* key) {
    return QJsonObject{{"Id", id}, {"NHotkey", key}, {"Text", "T"}, {"XDefault", ""}};
}

TEST_F(ShortcutText, ImportCountsTakenAndUnknownShortcuts) {
    {
        MessageCapture log;
        EXPECT_FALSE(registry->importShortcuts(
            arrayText({shortcut("gen.zOne", "Ctrl+1"), shortcut("gen.zTwo", "Ctrl+2"),
                       QJsonObject{{"CameraMoveType", 0}, {"DollyEInf", 0}}}),
            nullptr));
        int warnings = 0;
        for (const QString& line : log.all()) warnings += line.startsWith("Import: unknown shortcut: ");
        EXPECT_EQ(warnings, 2);
    }
    // One known shortcut is taken over, but does not make a successful import.
    EXPECT_FALSE(registry->importShortcuts(arrayText({shortcut("gen.aCopy", "Ctrl+K")}), nullptr));
    EXPECT_EQ(registry->getShortcutInfo("gen.aCopy"), QStringLiteral("Ctrl+K"));
    // A material hot key not yet in the table is made and counts.
    const QString material = QStringLiteral("matXcopy.4a6f");
    EXPECT_TRUE(registry->importShortcuts(
        arrayText({shortcut("gen.aCopy", "Ctrl+C"), shortcut("matXcopy.4a6f", "Ctrl+M")}), nullptr));
    EXPECT_TRUE(registry->hasEntry(material));
    EXPECT_EQ(registry->getShortcutInfo(material), QStringLiteral("Ctrl+M"));
    EXPECT_EQ(registry->shortcutName(material), NHotKeyMaterials::materialName(material));
    // Texts that are no array, or empty arrays, take nothing.
    EXPECT_FALSE(registry->importShortcuts(QStringLiteral("{\"Id\": 1}"), nullptr));
    EXPECT_FALSE(registry->importShortcuts(QStringLiteral("[]"), nullptr));
    EXPECT_EQ(registry->getShortcutInfo("gen.aCopy"), QStringLiteral("Ctrl+C"));
}

TEST_F(ShortcutText, ThePresetObjectSetsTheViewMode) {
    ViewCtrl::Settings::instance()->setDollyZoomInMode(ViewCtrl::DollyMode1);
    ViewCtrl::Settings expected;
    expected.setDollyZoomInMode(ViewCtrl::DollyMode1);
    expected.setViewMode(ViewCtrl::ViewMode(2));
    registry->importShortcuts(arrayText({QJsonObject{{"CameraMoveType", 2}, {"DollyEInf", -1}}}), nullptr);
    EXPECT_EQ(int(ViewCtrl::Settings::instance()->viewMode()), 2);
    EXPECT_EQ(ViewCtrl::Settings::instance()->dollyZoomInMode(), expected.dollyZoomInMode());
    registry->importShortcuts(arrayText({QJsonObject{{"CameraMoveType", 0}, {"DollyEInf", 2}}}), nullptr);
    EXPECT_EQ(ViewCtrl::Settings::instance()->dollyZoomInMode(), ViewCtrl::DollyMode2);
}

TEST_F(ShortcutText, WithATreeTheEditorChangesAndTheTableStays) {
    QTreeWidget tree;
    NShortcutGuiHelper::buildTree(&tree);
    rowOf(tree, QStringLiteral("gen.aCopy"))->setShortcut(QStringLiteral("Ctrl+Shift+C"));
    const QJsonArray array = QJsonDocument::fromJson(registry->exportShortcuts(&tree).toUtf8()).array();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].toObject().value("NHotkey").toString(), QStringLiteral("Ctrl+Shift+C"));
    EXPECT_EQ(registry->getShortcutInfo("gen.aCopy"), QStringLiteral("Ctrl+C"));

    QTreeWidget editor;
    NShortcutGuiHelper::buildTree(&editor);
    EXPECT_TRUE(registry->importShortcuts(
        arrayText({shortcut("gen.aCopy", "Alt+C"), shortcut("if#mouse.bSelectAdd", "!#MLC#SHIFT#/!#")}),
        &editor));
    EXPECT_EQ(rowOf(editor, QStringLiteral("gen.aCopy"))->shortcutInternalText(), QStringLiteral("Alt+C"));
    EXPECT_EQ(rowOf(editor, QStringLiteral("if#mouse.bSelectAdd"))->shortcutInternalText(),
              QStringLiteral("!#MLC#SHIFT#/!#"));
    EXPECT_EQ(registry->getShortcutInfo("gen.aCopy"), QStringLiteral("Ctrl+C"));
    EXPECT_EQ(registry->getShortcutInfo("if#mouse.bSelectAdd"), QStringLiteral("!#MLC#CTRL#/!#"));
}

}  // namespace
