#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "globaleventfilter.h"
#include "nhotkeys.h"
#include "test_support.h"

namespace {

// Counts the events of one type that get through to the watched object.
class Counter : public QObject {
public:
    Counter(QObject* o, QEvent::Type type) : m_type(type) { o->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == m_type) {
            ++count;
            if (auto* mouse = dynamic_cast<QMouseEvent*>(e)) lastPos = mouse->position().toPoint();
        }
        return false;
    }
    int count = 0;
    QPoint lastPos;

private:
    QEvent::Type m_type;
};

class EventFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        filter = GlobalEventFilter::instance();
        ASSERT_NE(filter, nullptr);
    }
    void TearDown() override { filter->setStyleChangeMode(false, false); }
    GlobalEventFilter* filter = nullptr;
};

TEST_F(EventFilterTest, KeyStateBeforeAndAfterKeys) {
    // Only meaningful as the first key test of the process (each test runs alone under CTest).
    const std::unique_ptr<QKeyEvent> none = KeyStateInformation::lastKeyPress();
    ASSERT_NE(none, nullptr);
    if (none->type() == QEvent::None) {
        EXPECT_EQ(none->key(), 0);
    }
    ASSERT_NE(KeyStateInformation::lastKeyRelease(), nullptr);

    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(KeyStateInformation::lastKeyPress()->key(), Qt::Key_A);
    EXPECT_EQ(KeyStateInformation::lastKeyPress()->text(), QStringLiteral("a"));

    QTest::keyPress(&window, Qt::Key_Shift);
    EXPECT_TRUE(KeyStateInformation::isKeyDown(Qt::Key_Shift));
    EXPECT_EQ(KeyStateInformation::lastKeyPress()->key(), Qt::Key_A);
    QTest::keyRelease(&window, Qt::Key_Shift);
    EXPECT_FALSE(KeyStateInformation::isKeyDown(Qt::Key_Shift));
    EXPECT_EQ(KeyStateInformation::lastKeyRelease()->key(), Qt::Key_Shift);

    QTest::keyPress(&window, Qt::Key_Meta);
    EXPECT_EQ(KeyStateInformation::lastKeyPress()->key(), Qt::Key_Meta);
    QTest::keyRelease(&window, Qt::Key_Meta);
}

TEST_F(EventFilterTest, KeysDuringStyleChangeAreNotRecorded) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    filter->setStyleChangeMode(true, false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    filter->setStyleChangeMode(false, false);
    EXPECT_FALSE(KeyStateInformation::isKeyDown(Qt::Key_F7));
    EXPECT_NE(KeyStateInformation::lastKeyPress()->key(), Qt::Key_F7);
}

TEST_F(EventFilterTest, TouchBeginAndEnd) {
    QWidget window;
    window.setAttribute(Qt::WA_AcceptTouchEvents);
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
    QTest::touchEvent(&window, device).press(0, QPoint(10, 10));
    EXPECT_TRUE(KeyStateInformation::isTrackPadTouched());
    QTest::touchEvent(&window, device).move(0, QPoint(20, 20));
    EXPECT_TRUE(KeyStateInformation::isTrackPadTouched());
    QTest::touchEvent(&window, device).release(0, QPoint(20, 20));
    EXPECT_FALSE(KeyStateInformation::isTrackPadTouched());
}

// A shortcut-override event for a key sent to the focus widget; true when the filter took it.
bool overrideTaken(QWidget* focus, int key) {
    Counter reached(focus, QEvent::ShortcutOverride);
    QKeyEvent event(QEvent::ShortcutOverride, key, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(focus, &event);
    return reached.count == 0 && event.isAccepted();
}

TEST_F(EventFilterTest, EditingKeysWinOverShortcuts) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* spin = new QSpinBox;
    auto* button = new QPushButton(QStringLiteral("b"));
    layout->addWidget(edit);
    layout->addWidget(spin);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_TRUE(overrideTaken(edit, Qt::Key_Left));
    EXPECT_TRUE(overrideTaken(edit, Qt::Key_Home));
    EXPECT_FALSE(overrideTaken(edit, Qt::Key_Up));

    spin->setFocus();
    QWidget* spinFocus = QApplication::focusWidget();
    ASSERT_EQ(spinFocus, spin);
    EXPECT_TRUE(overrideTaken(spin, Qt::Key_Up));
    EXPECT_TRUE(overrideTaken(spin, Qt::Key_Right));

    button->setFocus();
    EXPECT_FALSE(overrideTaken(button, Qt::Key_Left));
}

class LeaveRepair : public EventFilterTest {
protected:
    void SetUp() override {
        EventFilterTest::SetUp();
        window.setGeometry(50, 50, 200, 100);
        button = new QPushButton(QStringLiteral("Open"), &window);
        button->setGeometry(10, 10, 80, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        popup.setGeometry(400, 300, 100, 80);
    }
    // Lets the filter's 15 ms follow-up of the show run.
    static void letShowSettle() {
        bool done = false;
        QTimer::singleShot(40, [&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    }

    QWidget window;
    QPushButton* button = nullptr;
    QWidget popup;
};

TEST_F(LeaveRepair, WindowShownSoonAfterAPressSendsOneLeave) {
    Counter leaves(button, QEvent::Leave);
    QCursor::setPos(700, 550);
    QTest::mouseClick(button, Qt::LeftButton);
    popup.show();
    letShowSettle();
    leaves.count = 0;
    popup.hide();
    EXPECT_EQ(leaves.count, 1);
    EXPECT_EQ(leaves.lastPos, QPoint(-1, -1));
    popup.show();
    popup.hide();
    EXPECT_EQ(leaves.count, 1);
}

TEST_F(LeaveRepair, NothingWhileTheCursorIsOverTheButton) {
    Counter leaves(button, QEvent::Leave);
    QTest::mouseClick(button, Qt::LeftButton);
    popup.show();
    letShowSettle();
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), button);
    leaves.count = 0;
    popup.hide();
    EXPECT_EQ(leaves.count, 0);
}

TEST_F(LeaveRepair, WindowShownLateSendsNothing) {
    Counter leaves(button, QEvent::Leave);
    QCursor::setPos(700, 550);
    QElapsedTimer sincePress;
    QTest::mouseClick(button, Qt::LeftButton);
    sincePress.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sincePress.elapsed() >= 600; }));
    popup.show();
    letShowSettle();
    leaves.count = 0;
    popup.hide();
    EXPECT_EQ(leaves.count, 0);
}

// Share of the dialog's area covered by the other window.
double coverage(const QWidget& dialog, const QWidget& top) {
    const QRect overlap = dialog.geometry() & top.geometry();
    return overlap.isEmpty()
               ? 0.0
               : double(overlap.width() * overlap.height()) / (dialog.width() * dialog.height());
}

TEST_F(EventFilterTest, ModalDialogMovesFromUnderAModalStayOnTopWindow) {
    for (bool byProperty : {false, true}) {
        SCOPED_TRACE(byProperty);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget top(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        top.resize(300, 200);
        top.move(area.center() - QPoint(150, 100));
        if (byProperty)
            top.setProperty("modalDialog", true);
        else
            top.setWindowModality(Qt::ApplicationModal);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

        QDialog dialog;
        dialog.setModal(true);
        dialog.resize(200, 100);
        dialog.move(top.geometry().center() - QPoint(100, 50));
        dialog.show();
        EXPECT_TRUE(top.isVisible());
        EXPECT_LE(coverage(dialog, top), 1.0 / 3.0);
        dialog.hide();
    }
}

TEST_F(EventFilterTest, NonModalStayOnTopWindowIsHidden) {
    QWidget top(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    top.setWindowTitle(QStringLiteral("Palette"));
    top.setGeometry(100, 100, 300, 200);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    QDialog dialog;
    dialog.setModal(true);
    dialog.setGeometry(150, 150, 200, 100);
    MessageCapture capture;
    dialog.show();
    EXPECT_FALSE(top.isVisible());
    EXPECT_TRUE(
        capture.contains(QStringLiteral("* called hide() on alwaysOnTopDialog to show modal dialog")));
    EXPECT_TRUE(capture.contains(QStringLiteral("* hidden widget ")));
    EXPECT_TRUE(capture.contains(QStringLiteral(" with title:Palette")));
    // Not moved: nothing modal covered it.
    EXPECT_EQ(dialog.geometry(), QRect(150, 150, 200, 100));
}

TEST_F(EventFilterTest, ToolWindowWithTitleIsActive) {
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QWidget tool(nullptr, Qt::Tool | Qt::WindowTitleHint);
    tool.setWindowTitle(QStringLiteral("Tool"));
    tool.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&tool));
}

TEST_F(EventFilterTest, ToolTipLabelIsSizedToItsText) {
    QLabel label(QStringLiteral("abc"));
    label.setObjectName(QStringLiteral("qtooltip_label"));
    label.show();
    const QFontMetrics metrics(label.font());
    EXPECT_EQ(label.width(), metrics.horizontalAdvance(QStringLiteral("abc")) + 20);
    EXPECT_EQ(label.height(), metrics.capHeight() + 12);
    EXPECT_EQ(label.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
}

TEST_F(EventFilterTest, SpinBoxFirstPaintRefreshesItsLineEdit) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* spin = new QSpinBox(&window);
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    Counter screenChanges(edit, QEvent::Type(216));
    Counter paints(spin, QEvent::Paint);
    spin->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }));
    EXPECT_EQ(screenChanges.count, 1);
    EXPECT_EQ(spin->property("isPainted"), QVariant(true));
    spin->repaint();
    EXPECT_EQ(screenChanges.count, 1);
}

class PaintRecordingFrame : public QFocusFrame {
public:
    using QFocusFrame::QFocusFrame;
    bool painted = false;

protected:
    void paintEvent(QPaintEvent* e) override {
        painted = true;
        QFocusFrame::paintEvent(e);
    }
};

TEST_F(EventFilterTest, FocusFramesNeverPaint) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(20, 20, 100, 24);
    window.resize(200, 100);
    auto* frame = new PaintRecordingFrame(&window);
    frame->setWidget(edit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    frame->show();
    frame->repaint();
    window.grab();
    EXPECT_FALSE(frame->painted);
}

}  // namespace
