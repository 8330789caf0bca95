/*
 * Covers when a progress dialog appears, hides and asks for a cancel, and how an observer wraps
 * Qt's own progress dialog for code that reports progress. Appearance depends on a show timer that
 * needs both a minimum duration and a first value, in either order; hiding and automatic closing
 * stop it. The observer turns the dialog's state into a true or false answer from progress(), and
 * copies of it share one dialog. Timed checks poll with a generous limit, and deferred deletions
 * are flushed by hand.
 */
#include <gtest/gtest.h>
#include <nbasicwidgets.h>
#include <nfontmetrics.h>
#include <nprogressdialog.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

TEST(ProgressDialog, DefaultDurationNeverShowsItself) {
    NProgressDialog dialog(QStringLiteral("Computing daylight factors"));
    dialog.setValue(10);
    dialog.setValue(50);
    QApplication::processEvents();
    // Values alone do not arm the timer: with the default duration the dialog stays hidden until
    // its owner shows it.
    EXPECT_FALSE(dialog.isShowTimerActive());
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog, ShowsAfterTheMinimumDurationFromTheFirstValue) {
    NProgressDialog dialog(QStringLiteral("Computing"));
    dialog.setMinimumDuration(500);
    // The duration alone arms nothing either; the waiting time counts from the first value, which
    // is why the clock starts just before it.
    EXPECT_FALSE(dialog.isShowTimerActive());
    QElapsedTimer clock;
    clock.start();
    dialog.setValue(1);
    EXPECT_TRUE(dialog.isShowTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 5000);
    // The bound is below 500 because Qt's coarse timers may fire up to 5 percent early.
    EXPECT_GE(clock.elapsed(), 450);

    // A duration set after a value starts the timer at once.
    NProgressDialog later(QStringLiteral("Computing"));
    later.setValue(1);
    EXPECT_FALSE(later.isShowTimerActive());
    later.setMinimumDuration(500);
    EXPECT_TRUE(later.isShowTimerActive());
    // A negative duration switches automatic showing off again and stops a timer that is already
    // running.
    later.setMinimumDuration(-1);
    EXPECT_FALSE(later.isShowTimerActive());
}

TEST(ProgressDialog, AutoCloseAtTheMaximumAndStaysClosed) {
    struct Case {
        int value;
        bool closes;
    };
    // One step below the maximum, exactly on it, and beyond it. A value that jumps over 100 has to
    // close the dialog as well.
    for (const Case& c : {Case{99, false}, Case{100, true}, Case{150, true}}) {
        NProgressDialog dialog(QStringLiteral("Computing"));
        dialog.setRange(0, 100);
        dialog.setAutoClose(true);
        // Even a duration of 0 goes through the event loop, so the dialog has to be awaited before
        // the value under test is set.
        dialog.setMinimumDuration(0);
        dialog.setValue(1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 5000);
        dialog.setValue(c.value);
        EXPECT_EQ(dialog.isVisible(), !c.closes) << c.value;
        // The show timer goes with the automatic close, so the dialog cannot come back.
        EXPECT_EQ(dialog.isShowTimerActive(), !c.closes) << c.value;
    }
}

TEST(ProgressDialog, OwnerHidingStopsTheShowTimerAndAValueArmsItAgain) {
    NProgressDialog dialog(QStringLiteral("Computing"));
    dialog.setMinimumDuration(50);
    dialog.setValue(1);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 5000);
    // If the timer survived this, the dialog would pop up again by itself. It takes a new value to
    // arm it, and the stored duration of 50 still applies then.
    dialog.hide();
    EXPECT_FALSE(dialog.isShowTimerActive());
    dialog.setValue(2);
    EXPECT_TRUE(dialog.isShowTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 5000);
    dialog.close();
    EXPECT_FALSE(dialog.isShowTimerActive());
}

TEST(ProgressDialog, CancelIsRequestedOncePerArming) {
    NProgressDialog dialog(QStringLiteral("Computing"));
    dialog.setCancelVisible(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.cancelButton()->focusPolicy(), Qt::NoFocus);
    QSignalSpy cancelled(&dialog, &NProgressDialog::cancelRequested);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    // The first click used up the request, so this one is swallowed until setCancelEnabled(true)
    // arms the button again.
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
    dialog.setCancelEnabled(true);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 2);
    // A cancel is just a request: the dialog stays up until its owner closes it.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ProgressDialog, EscapeWithoutTheButtonChangesNothing) {
    NProgressDialog dialog(QStringLiteral("Computing"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy cancelled(&dialog, &NProgressDialog::cancelRequested);
    // QDialog rejects on Escape by default, which would hide the box while the work goes on.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // With the button shown Escape asks for a cancel, and still does not close.
    dialog.setCancelVisible(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ProgressDialog, WidthAndTitle) {
    NProgressDialog dialog(QStringLiteral("Computing"));
    EXPECT_GE(dialog.minimumWidth(), 25 * NFontMetrics(&dialog).widthM());
    EXPECT_EQ(dialog.windowTitle(), QGuiApplication::applicationDisplayName());
    // The dialog is never shown here, so isVisible() would be false in both cases. isVisibleTo()
    // tells whether the bar would appear together with the dialog.
    EXPECT_FALSE(dialog.secondBar()->isVisibleTo(&dialog));
    dialog.setShowSecond(true);
    EXPECT_TRUE(dialog.secondBar()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(ProgressObserverDialog, ProgressIsTrueUntilCancelled) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // With an empty title the one passed to open() is used, and with user input processed a click
    // on Cancel can get through.
    NProgressObserverDialog observer(&owner, QString(), false, false);
    EXPECT_EQ(observer.eventFlags(), QEventLoop::ProcessEventsFlags(QEventLoop::AllEvents));
    observer.open(QStringLiteral("Exporting"));
    EXPECT_EQ(observer.dialog()->windowTitle(), QStringLiteral("Exporting"));
    EXPECT_EQ(observer.dialog()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(observer.progress(10));
    EXPECT_FALSE(observer.cancelled());
    // Cancels through Qt's dialog, as its button does. The observer learns of it at the next
    // progress() call, which returns false.
    observer.dialog()->cancel();
    EXPECT_FALSE(observer.progress(20));
    EXPECT_TRUE(observer.cancelled());
    observer.close();
}

TEST(ProgressObserverDialog, ConstructorTitleWinsAndNoCancelExcludesInput) {
    NProgressObserverDialog observer(nullptr, QStringLiteral("Baking"), true, true);
    // Without a cancel button there is nothing for the user to press, so input events are held
    // back while progress is reported.
    EXPECT_EQ(observer.eventFlags(), QEventLoop::ProcessEventsFlags(QEventLoop::ExcludeUserInputEvents));
    EXPECT_TRUE(observer.dialog()->findChildren<QPushButton*>().isEmpty());
    observer.open(QStringLiteral("Other"));
    EXPECT_EQ(observer.dialog()->windowTitle(), QStringLiteral("Baking"));
    EXPECT_TRUE(observer.progress(5));
    observer.close();
}

// Qt's progress dialog arms its own show timer when it is made: an observer made and not
// opened, or opened and closed before that fired, must not pop up an empty box seconds later.
TEST(ProgressObserverDialog, NeitherUnopenedNorClosedShowsItselfLater) {
    // Finds Qt's internal timer by type among the dialog's children, so the test need not wait for
    // it to fire.
    auto armed = [](const QProgressDialog* d) {
        for (const QTimer* t : d->findChildren<QTimer*>())
            if (t->isActive()) return true;
        return false;
    };
    NProgressObserverDialog unopened(nullptr, QStringLiteral("Exporting"), false, false);
    EXPECT_FALSE(armed(unopened.dialog()));
    EXPECT_FALSE(unopened.dialog()->isVisible());

    NProgressObserverDialog closed(nullptr, QStringLiteral("Exporting"), false, false);
    closed.open(QString());
    EXPECT_TRUE(closed.dialog()->isVisible());
    closed.close();
    // Hiding the dialog is not enough; the timer must be stopped too.
    EXPECT_FALSE(armed(closed.dialog()));
    EXPECT_FALSE(closed.dialog()->isVisible());
}

TEST(ProgressObserverDialog, CopiesShareTheDialogUntilTheLastGoes) {
    // Becomes null when the dialog is destroyed, which lets the test see its lifetime without
    // owning it.
    QPointer<QProgressDialog> dialog;
    {
        auto original = std::make_unique<NProgressObserverDialog>();
        dialog = original->dialog();
        NProgressObserverDialog copy(*original);
        EXPECT_EQ(copy.dialog(), dialog.data());
        original.reset();
        // Carries out any pending deleteLater() now. Without this a dialog wrongly released along
        // with the original would still look alive in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(dialog.isNull());
        copy.setText(QStringLiteral("Still here"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Still here"));
        EXPECT_TRUE(copy.progress(3));
    }
    // The last copy is gone, so a deletion it scheduled has to be carried out before the pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // A dialog its parent deleted leaves the observer harmless.
    auto* parent = new QWidget;
    NProgressObserverDialog orphan(parent, QString(), false, false);
    delete parent;
    EXPECT_EQ(orphan.dialog(), nullptr);
    // A vanished dialog counts as cancelled, so a loop that runs while progress() returns true
    // comes to an end.
    EXPECT_FALSE(orphan.progress(1));
    EXPECT_TRUE(orphan.cancelled());
}
