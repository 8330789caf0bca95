/*
 * Drives dialogs, a foldable parameter group and a self-storing table header through real widgets
 * with synthesized clicks and keys. The header tests go through the persistent settings store, so
 * one view's layout can reach the next view, and a fixture wipes the keys around each test. Modal
 * calls block until the dialog ends, so their answers are queued on a zero-delay timer beforehand
 * and run inside the nested event loop. Where visibility or mouse input matters, the widget is
 * shown and awaited first.
 */
#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "nframe.h"
#include "nlistviews.h"
#include "nmessagedialogs.h"
#include "nparametergroup.h"
#include "workspacetextdialog.h"

namespace {

TEST(ParameterGroup, FoldsOnTitleClicks) {
    NParameterGroup group(QStringLiteral("Glazing"));
    auto* detail = new QLabel(QStringLiteral("U-value"));
    group.addDetailWidget(detail);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    auto* label = qobject_cast<NFlipLabel*>(group.groupLabel());
    ASSERT_NE(label, nullptr);
    // The group itself is on screen by now, so a hidden detail can be put down to the folded state
    // in which a new group starts.
    EXPECT_FALSE(detail->isVisible());
    EXPECT_FALSE(label->isOpen());
    // The point is in the label's own coordinates: 20 pixels from its left edge and halfway down.
    // The same click is sent again below to fold the group, so the label has to stay under it in
    // both states.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(20, label->height() / 2));
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(label->isOpen());
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(20, label->height() / 2));
    EXPECT_FALSE(detail->isVisible());
    EXPECT_FALSE(label->isOpen());

    NParameterGroup early(QStringLiteral("Frame"));
    auto* inside = new QLabel(QStringLiteral("Width"));
    early.addDetailWidget(inside);
    // Opening comes before the first show here. The flag can be checked at once, but isVisible()
    // stays false until the window is up, so the check on the inner label has to wait for the
    // exposure.
    early.setOpen(true);
    EXPECT_TRUE(qobject_cast<NFlipLabel*>(early.groupLabel())->isOpen());
    early.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&early));
    EXPECT_TRUE(inside->isVisible());
}

// Wipes the stored headers before a test, so a run that was cut short cannot influence it, and
// afterwards, so nothing stays in the settings.
class HeaderView : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        // Each key is "ui." followed by the name given to the view's constructor. A test that uses
        // a new view name needs its key here, or its layout is carried into the next run.
        for (const char* name : {"ui.testHeader", "ui.otherHeader", "ui.thirdHeader"})
            NSettings().removeKey(QString::fromLatin1(name));
    }

    // Two rows and four columns. The loop in hidden() and the four-element lists in the tests
    // depend on that column count.
    QStandardItemModel model{2, 4};
    QList<bool> hidden(NPersistentHeaderView& view) const {
        QList<bool> out;
        for (int i = 0; i < 4; ++i) out << view.isSectionHidden(i);
        return out;
    }
};

TEST_F(HeaderView, ColumnRulesApplyWhenNothingIsStored) {
    NPersistentHeaderView hide(QStringLiteral("testHeader"), Qt::Horizontal,
                               NPersistentHeaderView::hideColumns({1, 3}));
    // The signal comes during setModel(), so the spy has to be attached before the model is.
    QSignalSpy notRestored(&hide, &NPersistentHeaderView::settingsNotRestored);
    hide.setModel(&model);
    EXPECT_EQ(hidden(hide), (QList<bool>{false, true, false, true}));
    EXPECT_EQ(notRestored.count(), 1);

    // The opposite rule: the listed column stays and the others go, so {0} leaves column 0 and
    // hides 1, 2 and 3.
    NPersistentHeaderView show(QStringLiteral("otherHeader"), Qt::Horizontal,
                               NPersistentHeaderView::showColumns({0}));
    show.setModel(&model);
    EXPECT_EQ(hidden(show), (QList<bool>{false, true, true, true}));
    // No model and no rule: nothing happens.
    NPersistentHeaderView empty(QStringLiteral("thirdHeader"), Qt::Horizontal, {});
    QSignalSpy emptySpy(&empty, &NPersistentHeaderView::settingsNotRestored);
    // The null model must not use up the set-up step or report a failed restore; the real model
    // that follows still gets its normal layout with all four columns visible.
    empty.setModel(nullptr);
    EXPECT_EQ(emptySpy.count(), 0);
    empty.setModel(&model);
    EXPECT_EQ(hidden(empty), (QList<bool>{false, false, false, false}));
}

TEST_F(HeaderView, DamagedStoredStateKeepsTheBaseLayout) {
    // The key exists but its bytes are no header state, which is a different case from an absent
    // key.
    NSettings().setValue(QStringLiteral("ui.testHeader"), QByteArray("not a header"));
    NPersistentHeaderView view(QStringLiteral("testHeader"), Qt::Horizontal,
                               NPersistentHeaderView::hideColumns({1}));
    QSignalSpy notRestored(&view, &NPersistentHeaderView::settingsNotRestored);
    view.setModel(&model);
    EXPECT_EQ(notRestored.count(), 1);
    // Column 1 stays visible although the rule names it: the column rule applies when nothing is
    // stored, not when the stored state cannot be read.
    EXPECT_EQ(hidden(view), (QList<bool>{false, false, false, false}));
}

TEST_F(HeaderView, MenuHidesAColumnAndTheNextViewRestoresIt) {
    // The menu takes its action texts from these header labels, so they have to be set before it
    // is built.
    for (int c = 0; c < 4; ++c) model.setHeaderData(c, Qt::Horizontal, QStringLiteral("Column %1").arg(c));
    {
        // The first table and its header live in this inner scope and are gone before the second
        // view is built, so the layout can reach that view through the settings alone.
        QTableView table;
        auto* header = new NPersistentHeaderView(QStringLiteral("testHeader"), Qt::Horizontal, {});
        table.setHorizontalHeader(header);
        table.setModel(&model);
        // The caller owns the returned menu. It is declared after the table, so it is destroyed
        // before the header it acts on.
        std::unique_ptr<QMenu> menu(header->makeColumnMenu());
        ASSERT_EQ(menu->actions().size(), 4);
        EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Column 2"));
        EXPECT_TRUE(menu->actions()[2]->isChecked());
        // A checked action stands for a visible column, so triggering it unchecks it and hides
        // section 2.
        menu->actions()[2]->trigger();
        EXPECT_TRUE(header->isSectionHidden(2));
    }
    ASSERT_TRUE(NSettings().hasKey(QStringLiteral("ui.testHeader")));
    QTableView table;
    auto* header = new NPersistentHeaderView(QStringLiteral("testHeader"), Qt::Horizontal, {});
    QSignalSpy notRestored(header, &NPersistentHeaderView::settingsNotRestored);
    table.setHorizontalHeader(header);
    table.setModel(&model);
    // A successful restore is silent, in contrast to the absent and the damaged state, which each
    // report once.
    EXPECT_EQ(notRestored.count(), 0);
    EXPECT_EQ(hidden(*header), (QList<bool>{false, false, true, false}));
}

TEST(MessageDialog, BoxButtonsAndIcon) {
    NMessageDialog plain(nullptr, QStringLiteral("Export"), QStringLiteral("Done."), false,
                         QDialogButtonBox::Ok | QDialogButtonBox::Cancel, false);
    EXPECT_EQ(plain.parent(), nullptr);
    // Without the check box the answer is true, so callers cannot take it as a sign that the user
    // ticked something.
    EXPECT_TRUE(plain.dontShowAgain());
    plain.setButtonName(QDialogButtonBox::Yes, QStringLiteral("Sure"));
    // Naming a button that is not in the box is ignored; it neither adds Yes nor disturbs the two
    // existing buttons.
    EXPECT_EQ(plain.buttonBox()->button(QDialogButtonBox::Yes), nullptr);
    EXPECT_EQ(plain.buttonBox()->buttons().size(), 2);
    plain.setButtonName(QDialogButtonBox::Ok, QStringLiteral("Export"));
    EXPECT_EQ(plain.buttonBox()->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Export"));
    QLayout* firstRow = plain.layout()->itemAt(0)->layout();
    ASSERT_NE(firstRow, nullptr);
    // The first row holds just the text label here; the second dialog, built with both flags on,
    // has two items in it.
    ASSERT_EQ(firstRow->count(), 1);
    EXPECT_EQ(firstRow->itemAt(0)->widget(), plain.textLabel());

    QWidget owner;
    NMessageDialog boxed(&owner, QStringLiteral("Export"), QStringLiteral("Overwrite?"), true,
                         QDialogButtonBox::Ok, true);
    // The parent stays null even when an owner is passed, so the owner will not delete the dialog;
    // whoever creates it has to.
    EXPECT_EQ(boxed.parent(), nullptr);
    EXPECT_EQ(boxed.layout()->itemAt(0)->layout()->count(), 2);
    ASSERT_NE(boxed.checkBox(), nullptr);
    EXPECT_EQ(boxed.checkBox()->text(), QStringLiteral("Don't Show Again"));
    EXPECT_FALSE(boxed.dontShowAgain());
    boxed.checkBox()->setChecked(true);
    EXPECT_TRUE(boxed.dontShowAgain());
    EXPECT_GE(boxed.minimumWidth(), 300);
}

TEST(PasswordDialog, OkOnlyWhileBothEntriesMatch) {
    NPasswordDialog dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* ok = dialog.okButton();
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("Secret"));
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.confirmationEdit(), QStringLiteral("secret"));
    EXPECT_FALSE(ok->isEnabled());  // letter case counts
    dialog.confirmationEdit()->clear();
    QTest::keyClicks(dialog.confirmationEdit(), QStringLiteral("Secret"));
    EXPECT_TRUE(ok->isEnabled());
    // Leaves "Secre" against "Secret". Both fields are shortened in turn, because a change in
    // either one has to renew the comparison.
    QTest::keyClick(dialog.passwordEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("t"));
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(dialog.confirmationEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());
    // Both emptied by editing.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(dialog.passwordEdit()),
                            static_cast<QLineEdit*>(dialog.confirmationEdit())}) {
        // Selecting and deleting by key goes through the same path as a user's edit. Two empty
        // entries are equal, yet OK must stay disabled for them.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
    }
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("Zone 5"));
    QTest::keyClicks(dialog.confirmationEdit(), QStringLiteral("Zone 5"));
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.password(), QStringLiteral("Zone 5"));
}

TEST(WorkSpaceTextDialog, TwentyCharactersAndOkOnlyWithAName) {
    QString typedBack;
    QPoint shownAt;
    // Has to be queued before getText(), which does not return until the dialog ends. Capturing by
    // reference works because the locals outlive that call.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<WorkSpaceTextDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Read while the dialog is up, since it cannot be asked once getText() has returned.
        shownAt = dialog->pos();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Workspace"));
        EXPECT_TRUE(dialog->okButton()->isEnabled());
        dialog->lineEdit()->selectAll();
        QTest::keyClick(dialog->lineEdit(), Qt::Key_Delete);
        EXPECT_FALSE(dialog->okButton()->isEnabled());
        // Return must not get round the disabled button: with an empty name the dialog stays open.
        QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClicks(dialog->lineEdit(), QStringLiteral("Daylight study of the north wing"));
        // The typed text has 32 characters; the edit drops those after the twentieth, which leaves
        // "Daylight study of th".
        EXPECT_EQ(dialog->lineEdit()->text().size(), 20);
        typedBack = dialog->lineEdit()->text();
        QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
    });
    const QString name =
        WorkSpaceTextDialog::getText(QStringLiteral("Add Workspace"), QStringLiteral("Workspace Name:"),
                                     QStringLiteral("Workspace 2"), QPoint(120, 140));
    EXPECT_EQ(name, QStringLiteral("Daylight study of th"));
    EXPECT_EQ(name, typedBack);
    EXPECT_EQ(shownAt, QPoint(120, 140));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<WorkSpaceTextDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    // Rejecting gives an empty string, not the suggested "Workspace 2", so callers can tell a
    // cancel from an accepted suggestion.
    EXPECT_EQ(WorkSpaceTextDialog::getText(QStringLiteral("Add Workspace"), QStringLiteral("Workspace Name:"),
                                           QStringLiteral("Workspace 2"), QPoint(120, 140)),
              QString());
}

}  // namespace
