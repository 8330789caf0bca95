#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include "ncombobox.h"

namespace {

void fill(QComboBox& box) {
    box.addItems(
        {QStringLiteral("North"), QStringLiteral("East"), QStringLiteral("South"), QStringLiteral("West")});
}

void turnWheel(QWidget* widget, Qt::KeyboardModifiers modifiers) {
    const QPointF pos(widget->width() / 2, widget->height() / 2);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST(ComboBox, PopupIsAFramelessTranslucentWindow) {
    NComboBox box;
    QWidget* popup = box.view()->window();
    EXPECT_EQ(int(popup->windowFlags()), 0x40000809);
    EXPECT_TRUE(popup->testAttribute(Qt::WA_TranslucentBackground));
}

TEST(ComboBox, HintIsWidenedByTheScrollBar) {
    NComboBox box;
    QComboBox plain;
    fill(box);
    fill(plain);
    EXPECT_EQ(box.sizeHint(),
              plain.sizeHint() + QSize(box.style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0));
}

TEST(ComboBox, AboutToPopupComesBeforeThePopup) {
    NComboBox box;
    fill(box);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    bool popupVisibleAtSignal = true;
    QObject::connect(&box, &NComboBox::aboutToPopup, [&] { popupVisibleAtSignal = box.view()->isVisible(); });
    QSignalSpy spy(&box, &NComboBox::aboutToPopup);
    box.showPopup();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(popupVisibleAtSignal);
    EXPECT_TRUE(box.view()->isVisible());
    box.hidePopup();
}

TEST(ComboBox, WheelStepsOnlyWithControl) {
    NComboBox box;
    QComboBox plain;
    fill(box);
    fill(plain);
    box.show();
    plain.show();
    turnWheel(&box, Qt::NoModifier);
    EXPECT_EQ(box.currentIndex(), 0);
    turnWheel(&box, Qt::ControlModifier);
    turnWheel(&plain, Qt::NoModifier);
    EXPECT_EQ(box.currentIndex(), plain.currentIndex());
    EXPECT_EQ(box.currentIndex(), 1);
}

TEST(DateEdit, WheelStepsOnlyWithControl) {
    const QDate start(2024, 3, 10);
    NDateEdit edit(start);
    QDateEdit plain(start);
    edit.show();
    plain.show();
    turnWheel(&edit, Qt::NoModifier);
    EXPECT_EQ(edit.date(), start);
    turnWheel(&edit, Qt::ControlModifier);
    turnWheel(&plain, Qt::NoModifier);
    EXPECT_NE(edit.date(), start);
    EXPECT_EQ(edit.date(), plain.date());
}

class ComboLineEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        box = new NComboBox(&window);
        fill(*box);
        box->setGeometry(20, 20, 200, 28);
        edit = new NComboLineEdit(box);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPoint onText() const { return QPoint(20, edit->height() / 2); }

    QWidget window;
    NComboBox* box = nullptr;
    NComboLineEdit* edit = nullptr;
};

TEST_F(ComboLineEditTest, IsAReadOnlyUnfocusableEditor) {
    EXPECT_EQ(box->lineEdit(), edit);
    EXPECT_EQ(edit->parentWidget(), box);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(box->findChild<ClickFilter*>(), nullptr);
}

TEST_F(ComboLineEditTest, ClickOnTheTextOpensAndASecondClickCloses) {
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, onText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
    // The popup is a mouse grabber: the second press goes through it, as a real click would.
    QWidget* popup = box->view()->window();
    const QPoint global = edit->mapToGlobal(onText());
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(global));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->view()->isVisible());
}

TEST_F(ComboLineEditTest, DoubleClickAndDragSelectNoText) {
    QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, onText());
    box->hidePopup();
    EXPECT_FALSE(edit->hasSelectedText());
    QTest::mousePress(edit, Qt::RightButton, Qt::NoModifier, QPoint(2, 5));
    QTest::mouseMove(edit, QPoint(80, 5));
    QTest::mouseRelease(edit, Qt::RightButton, Qt::NoModifier, QPoint(80, 5));
    EXPECT_FALSE(edit->hasSelectedText());
}

class CursorStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(100, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { QTest::keyRelease(window.windowHandle(), Qt::Key_Shift, Qt::NoModifier); }

    static Qt::CursorShape overrideShape() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::BitmapCursor;
    }
    QWidget window;
};

TEST_F(CursorStateTest, ShiftCursorFollowsTheKey) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    NCursorState state(QCursor(Qt::CrossCursor), Qt::ShiftModifier, 20);
    QTest::keyPress(window.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return overrideShape() == Qt::CrossCursor; }));
    QTest::keyRelease(window.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return QGuiApplication::overrideCursor() == nullptr; }));
}

TEST_F(CursorStateTest, NoModifierCursorOnlyWhileNothingIsHeld) {
    {
        NCursorState state(QCursor(Qt::IBeamCursor), Qt::KeyboardModifier(0), 20);
        EXPECT_TRUE(QTest::qWaitFor([] { return overrideShape() == Qt::IBeamCursor; }));
        QTest::keyPress(window.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([] { return QGuiApplication::overrideCursor() == nullptr; }));
        QTest::keyRelease(window.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
        EXPECT_TRUE(QTest::qWaitFor([] { return overrideShape() == Qt::IBeamCursor; }));
    }
    // The destructor takes its cursor back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
