/*
 * Tests a question dialog that can remember its answer, a button box with its own minimum width,
 * and a confirmation for deleting items. The remembered answers go through the persistent settings
 * under two keys per dialog name, one telling whether to show and one holding the choice. Each
 * test uses a name of its own, so stored answers do not mix. A blocking exec() is answered by a
 * callback queued before it; where the dialog should be skipped, none is queued.
 */
#include <NSettings.h>
#include <gtest/gtest.h>
#include <nbasicwidgets.h>
#include <ndontshowagaindialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Answers the next modal dialog from inside its event loop.
void answerModal(std::function<void(NDontShowAgainDialog*)> answer) {
    // Has to be called before exec(). The zero-delay timer fires in the dialog's own event loop,
    // and the callback is copied into the lambda because this function has returned by then.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<NDontShowAgainDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

void clickWithBoxChecked(NDontShowAgainDialog* dialog, QDialogButtonBox::StandardButton which) {
    dialog->dontShowCheckBox()->setChecked(true);
    QTest::mouseClick(dialog->button(which), Qt::LeftButton);
}

// Opens the settings anew on each call, so the value comes from what was stored and not from the
// dialog under test.
QVariant stored(const QString& key) {
    return NSettings().value(key);
}

// The caller takes ownership of the returned dialog.
NDontShowAgainDialog* yesNoCancel(const QString& name) {
    return new NDontShowAgainDialog(name, QMessageBox::Question, QStringLiteral("Export"),
                                    QStringLiteral("Overwrite the file?"),
                                    QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
}

}  // namespace

TEST(DontShowAgainDialog, YesWithTheBoxCheckedIsRememberedAndSkipsTheNextCall) {
    std::unique_ptr<NDontShowAgainDialog> dialog(yesNoCancel(QStringLiteral("n")));
    EXPECT_EQ(dialog->settingsName(), QStringLiteral("NDontShowAgainDialog.n"));
    EXPECT_FALSE(dialog->dontShowCheckBox()->isChecked());
    EXPECT_EQ(dialog->dontShowCheckBox()->text(), QStringLiteral("Don't Show Again"));
    answerModal([](NDontShowAgainDialog* d) { clickWithBoxChecked(d, QDialogButtonBox::Yes); });
    EXPECT_EQ(dialog->exec(), int(QDialogButtonBox::Yes));
    EXPECT_TRUE(dialog->wasShown());
    // The first key answers whether to show the dialog, so a ticked box is stored as false.
    EXPECT_EQ(stored(QStringLiteral("NDontShowAgainDialog.n")), QVariant(false));
    // 16384 is the numeric value of the Yes button, kept under a second key so that it can be
    // returned later.
    EXPECT_EQ(stored(QStringLiteral("NDontShowAgainDialog.UserChoices.n")).toInt(), 16384);

    std::unique_ptr<NDontShowAgainDialog> again(yesNoCancel(QStringLiteral("n")));
    EXPECT_TRUE(again->dontShowCheckBox()->isChecked());
    // No answer is queued here: the stored Yes is returned without opening the dialog, which would
    // otherwise wait for input.
    EXPECT_EQ(again->exec(), 16384);
    EXPECT_FALSE(again->wasShown());

    // Force show overrides the suppression for one call.
    again->setForceShow(true);
    answerModal(
        [](NDontShowAgainDialog* d) { QTest::mouseClick(d->button(QDialogButtonBox::No), Qt::LeftButton); });
    EXPECT_EQ(again->exec(), int(QDialogButtonBox::No));
    EXPECT_TRUE(again->wasShown());
}

TEST(DontShowAgainDialog, CancelStoresNothing) {
    std::unique_ptr<NDontShowAgainDialog> dialog(yesNoCancel(QStringLiteral("cancelled")));
    answerModal([](NDontShowAgainDialog* d) { clickWithBoxChecked(d, QDialogButtonBox::Cancel); });
    // The box was ticked, but Cancel is no decision to remember, so neither key is written.
    EXPECT_EQ(dialog->exec(), int(QDialogButtonBox::Cancel));
    EXPECT_FALSE(NSettings().hasKey(QStringLiteral("NDontShowAgainDialog.cancelled")));
    EXPECT_FALSE(NSettings().hasKey(QStringLiteral("NDontShowAgainDialog.UserChoices.cancelled")));
}

TEST(DontShowAgainDialog, ClosingAYesNoDialogAnswersNo) {
    NDontShowAgainDialog dialog(QStringLiteral("closed"), QMessageBox::Question, QStringLiteral("Export"),
                                QStringLiteral("Overwrite?"), QMessageBox::Yes | QMessageBox::No);
    // The window is closed without a button. With just Yes and No on offer, that counts as No.
    answerModal([](NDontShowAgainDialog* d) { d->close(); });
    EXPECT_EQ(dialog.exec(), int(QDialogButtonBox::No));
    // The box was not ticked, so the dialog will show again, yet the answer itself is still
    // recorded.
    EXPECT_EQ(stored(QStringLiteral("NDontShowAgainDialog.closed")), QVariant(true));
    EXPECT_EQ(stored(QStringLiteral("NDontShowAgainDialog.UserChoices.closed")).toInt(),
              int(QDialogButtonBox::No));
}

TEST(DontShowAgainDialog, RememberedChoiceMissingShowsOnceMore) {
    // Suppressed but with no recorded answer: exec() would have nothing to return, so it has to
    // ask once more.
    NSettings().setValue(QStringLiteral("NDontShowAgainDialog.pending"), false);
    std::unique_ptr<NDontShowAgainDialog> dialog(yesNoCancel(QStringLiteral("pending")));
    dialog->setRememberUserChoice(true);
    answerModal([](NDontShowAgainDialog* d) { clickWithBoxChecked(d, QDialogButtonBox::No); });
    EXPECT_EQ(dialog->exec(), int(QDialogButtonBox::No));
    EXPECT_TRUE(dialog->wasShown());
    // The answer is recorded now, so the same object returns it without showing.
    EXPECT_EQ(dialog->exec(), int(QDialogButtonBox::No));
    EXPECT_FALSE(dialog->wasShown());
}

namespace {

// A button 100 pixels wide that could do with 70.
class WideButton : public QPushButton {
public:
    explicit WideButton(const QString& text) : QPushButton(text) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(100, 24); }
    QSize minimumSizeHint() const override { return QSize(70, 24); }
};

}  // namespace

TEST(DialogButtonBox, MinimumWidthLeavesRoomForTheButtons) {
    QWidget window;
    auto* box = new NDialogButtonBox(&window);
    box->addButton(new WideButton(QStringLiteral("Render")), QDialogButtonBox::AcceptRole);
    box->addButton(new WideButton(QStringLiteral("Close")), QDialogButtonBox::RejectRole);
    // Margins of zero and a fixed spacing leave the button widths and one gap of 10 as the sole
    // parts of the sums below.
    box->setContentsMargins(0, 0, 0, 0);
    box->layout()->setContentsMargins(0, 0, 0, 0);
    box->layout()->setSpacing(10);
    box->setGeometry(0, 0, 400, 30);
    window.resize(400, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The qualified call bypasses the override and gives the layout's own minimum: 70 + 10 + 70 =
    // 150.
    const QSize natural = box->QWidget::minimumSizeHint();
    ASSERT_EQ(natural.width(), 150);
    for (QAbstractButton* b : box->buttons()) ASSERT_EQ(b->width(), 100);
    // The override asks for 30 more than the layout's 150, though still less than the 210 that two
    // buttons of 100 and the gap take up. The height is left alone.
    EXPECT_EQ(box->minimumSizeHint(), QSize(180, natural.height()));
    EXPECT_GE(box->sizeHint().width(), 180);
}

TEST(DeleteItemsDialog, ListsTheItemsWithDeleteAndADefaultCancel) {
    NDeleteItemsDialog dialog(nullptr, {QStringLiteral("Glass"), QStringLiteral("Concrete")},
                              QStringLiteral("Delete these materials?"), QStringLiteral("Delete Materials"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete Materials"));
    auto* list = dialog.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Glass"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Concrete"));
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), QStringLiteral("Delete these materials?"));
    auto* box = dialog.findChild<QDialogButtonBox*>();
    auto* remove = dialog.findChild<NPushButton*>();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    // The accept role is what makes a click on this custom button end the dialog as accepted.
    EXPECT_EQ(box->buttonRole(remove), QDialogButtonBox::AcceptRole);
    // Cancel is the default, so pressing Enter by reflex does not delete anything.
    EXPECT_TRUE(box->button(QDialogButtonBox::Cancel)->isDefault());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
