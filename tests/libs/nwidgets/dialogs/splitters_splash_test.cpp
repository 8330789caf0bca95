/*
 * Drives a splitter handle, a splitter that limits and remembers a panel's height, and a splash
 * window, and checks them through signals, settings and grabbed pixels. Synthetic mouse events go
 * in at the handles, and the heights or distances that come out are compared with numbers worked
 * out by hand. Stored heights pass between windows through the "ui" settings under a key built
 * from the panel's object name, so a test must write a value before it builds the window that
 * reads it. The splash tests hold their window in a QPointer, because a splash may delete itself
 * while the event loop runs.
 */
#include <NSettings.h>
#include <gtest/gtest.h>
#include <nsplashwindow.h>
#include <nsplitters.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QTest>
#include <QVBoxLayout>

#include "test_support.h"

namespace {

// A mouse event at a fractional position, as a tablet or a scaled screen delivers it; handed to
// the widget's own event handler, since the application's delivery rounds widget positions.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& local, Qt::MouseButtons buttons) {
    // Only the widget's origin is mapped as whole pixels; the fraction in `local` is added
    // afterwards, so all three positions of the event keep it.
    const QPointF global = QPointF(w->mapToGlobal(QPoint(0, 0))) + local;
    const QPointF scene = QPointF(w->mapTo(w->window(), QPoint(0, 0))) + local;
    // A move names no causing button, as Qt's own move events do; the held buttons travel in
    // `buttons` instead.
    QMouseEvent event(type, local, scene, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    // QWidget::event() is protected, while QObject::event() is public and virtual, so the cast
    // gives access and still reaches the widget's override.
    static_cast<QObject*>(w)->event(&event);
}

}  // namespace

TEST(SplitterHandle, DraggedDistanceIsMeasuredFromThePress) {
    QWidget window;
    auto* handle = new NSplitterHandle(Qt::Horizontal, &window);
    handle->setGeometry(100, 0, 6, 40);
    window.resize(300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy started(handle, &NSplitterHandle::dragStarted);
    QSignalSpy dragged(handle, &NSplitterHandle::dragged);
    QSignalSpy ended(handle, &NSplitterHandle::dragEnded);

    // Without a press a move is nothing; a release still ends a drag.
    sendMouse(handle, QEvent::MouseMove, QPointF(30, 10), Qt::NoButton);
    EXPECT_EQ(dragged.count(), 0);
    // This release counts as the first end, which is why the release after the real drag below
    // brings the count to 2.
    sendMouse(handle, QEvent::MouseButtonRelease, QPointF(30, 10), Qt::NoButton);
    EXPECT_EQ(ended.count(), 1);

    const QPointF press(3, 10);
    sendMouse(handle, QEvent::MouseButtonPress, press, Qt::LeftButton);
    EXPECT_EQ(started.count(), 1);
    sendMouse(handle, QEvent::MouseMove, press + QPointF(25.7, 4), Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, press + QPointF(-3.2, -2), Qt::LeftButton);
    ASSERT_EQ(dragged.count(), 2);
    // Distances are cut towards zero: 25.7 gives 25, not 26, and -3.2 gives -3, not -4. The second
    // one is also taken from the press; measured from the previous move it would be about -28.
    EXPECT_EQ(dragged.at(0).at(0).toInt(), 25);
    EXPECT_EQ(dragged.at(1).at(0).toInt(), -3);
    sendMouse(handle, QEvent::MouseButtonRelease, press, Qt::NoButton);
    EXPECT_EQ(ended.count(), 2);
    // The release has forgotten the press, so a move of 10 pixels adds no third signal.
    sendMouse(handle, QEvent::MouseMove, press + QPointF(10, 0), Qt::NoButton);
    EXPECT_EQ(dragged.count(), 2);
}

TEST(SplitterHandle, HintsAndSplitCursor) {
    NSplitterHandle horizontal(Qt::Horizontal);
    NSplitterHandle vertical(Qt::Vertical);
    // The handle asks for 6 pixels across its line and 16 along it, and the orientation swaps the
    // two.
    EXPECT_EQ(horizontal.minimumSizeHint(), QSize(6, 16));
    EXPECT_EQ(vertical.minimumSizeHint(), QSize(16, 6));
    EXPECT_EQ(horizontal.sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_EQ(vertical.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);

    struct Case {
        NSplitterHandle* handle;
        Qt::CursorShape shape;
    };
    for (const Case& c : {Case{&horizontal, Qt::SplitHCursor}, Case{&vertical, Qt::SplitVCursor}}) {
        // Override cursors form one stack for the whole application. A handle that did not take
        // its cursor back on leave would fail here in the next round, or disturb a later test.
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        // sendEvent() delivers before it returns, so the cursor can be checked on the next line
        // without running the event loop.
        QApplication::sendEvent(c.handle, &enter);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.shape);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.handle, &leave);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

namespace {

// A panel above a stable splitter in a window, as a host program lays them out.
struct SplitterWindow {
    // The name becomes part of the settings key, so tests that must not share a stored height need
    // different panel names.
    explicit SplitterWindow(const QString& panelName) {
        // The panel starts without a parent; adding it to the layout below hands it to the window,
        // which then deletes it.
        panel = new QWidget;
        panel->setObjectName(panelName);
        // The splitter is the window's first child, so it goes before the panel and saves.
        splitter = new NStableSplitter(panel, Qt::Vertical, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(panel);
        layout->addWidget(splitter);
        // The stretch takes up what is left of the 600 pixels, so the panel and the splitter are
        // not spread over the window.
        layout->addStretch(1);
        window.resize(300, 600);
    }
    void show() {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Moves the pointer to a point of w, cursor and event alike.
    static void moveTo(QWidget* w, const QPoint& local) {
        // The real cursor is moved as well as the event sent, so code that asks QCursor::pos() and
        // code that reads the event find the same place.
        QCursor::setPos(w->mapToGlobal(local));
        QTest::mouseMove(w, local);
    }
    // Held by value: when the struct goes out of scope the window deletes its children, and that
    // is the moment the splitter writes the panel's height.
    QWidget window;
    QWidget* panel = nullptr;
    NStableSplitter* splitter = nullptr;
};

// Spells out the key the splitter uses: "dragPanel" gives "NStableSplitterdragPanelheight". It
// must follow any change of the splitter's own key, or the restore test would store heights nobody
// reads.
QString heightKey(const QString& panelName) {
    return QStringLiteral("NStableSplitter") + panelName + QStringLiteral("height");
}

}  // namespace

TEST(StableSplitter, HeightRangeRefusesBadLimits) {
    SplitterWindow s(QStringLiteral("rangePanel"));
    s.show();
    s.panel->setFixedHeight(400);
    // A lower limit of 0 is refused even though 300 is usable, and so is a range whose minimum
    // lies above its maximum. A refused call changes neither limit, so the height stays 400 and
    // the minimum stays 100.
    s.splitter->setHeightRange(0, 300);
    s.splitter->setHeightRange(200, 100);
    EXPECT_EQ(s.panel->height(), 400);
    EXPECT_EQ(s.splitter->minimumHeightLimit(), 100);
    // An accepted range takes effect on the panel at once: 400 lies above the new maximum and
    // comes down to 300.
    s.splitter->setHeightRange(150, 300);
    EXPECT_EQ(s.panel->height(), 300);
    EXPECT_EQ(s.splitter->maximumHeightLimit(), 300);
}

TEST(StableSplitter, DragKeepsTheLimitsAndStoresOnlyWhenAsked) {
    const QString name = QStringLiteral("dragPanel");
    const QString key = heightKey(name);
    NSettings ui(QStringLiteral("ui"));
    {
        SplitterWindow s(name);
        s.show();
        // With nothing stored under the key, the panel starts at the lower limit of 100.
        EXPECT_EQ(s.panel->height(), 100);
        EXPECT_EQ(s.splitter->settingsKey(), key);
        // QSplitter's handle 0 is hidden; handle 1, in front of the second widget, is the one a
        // user can grab.
        QSplitterHandle* handle = s.splitter->handle(1);
        const QPoint grip = handle->rect().center();
        SplitterWindow::moveTo(handle, grip);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        SplitterWindow::moveTo(handle, grip + QPoint(0, 150));
        // 100 + 150 = 250. Since the handle travels with the panel, the next offsets count from
        // its new place: 400 up from 250 would be -150 and stops at 100, then 900 down would be
        // 1000 and stops at 400.
        EXPECT_NEAR(s.panel->height(), 250, 2);
        SplitterWindow::moveTo(handle, grip + QPoint(0, -400));
        EXPECT_EQ(s.panel->height(), 100);
        SplitterWindow::moveTo(handle, grip + QPoint(0, 900));
        EXPECT_EQ(s.panel->height(), 400);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 900));
        // Neither the drag nor the release writes to the settings; only the explicit save below or
        // the splitter's destruction does.
        EXPECT_FALSE(ui.hasKey(key));
        s.splitter->saveSplitterState();
        EXPECT_EQ(ui.value(key).toInt(), 400);
        // A height changed after the save leaves the stored 400 alone until the scope ends, when
        // the destructor replaces it with 220.
        s.panel->setFixedHeight(220);
        EXPECT_EQ(ui.value(key).toInt(), 400);
    }
    EXPECT_EQ(ui.value(key).toInt(), 220);

    // A second splitter for a widget of the same name reads the same key.
    SplitterWindow again(name);
    // The window was not shown, so the height must have been restored during construction.
    EXPECT_EQ(again.panel->height(), 220);
}

TEST(StableSplitter, RestoredHeightStaysWithinTheLimits) {
    NSettings ui(QStringLiteral("ui"));
    // Both values go in before the windows are made, because the splitter reads its key in the
    // constructor. 5000 is brought down to 400 and -20 up to 100.
    ui.setValue(heightKey(QStringLiteral("hugePanel")), 5000);
    ui.setValue(heightKey(QStringLiteral("tinyPanel")), -20);
    SplitterWindow huge(QStringLiteral("hugePanel"));
    SplitterWindow tiny(QStringLiteral("tinyPanel"));
    EXPECT_EQ(huge.panel->height(), 400);
    EXPECT_EQ(tiny.panel->height(), 100);
}

namespace {

constexpr QRgb kFill = qRgb(0, 102, 255);

// The number of pixels of the progress fill along the middle of the bar.
int filledPixels(const QImage& image, const QPoint& bar) {
    // Scans 170 columns, 9 rows below the top of the bar: for a bar at (130, 320) that is x from
    // 130 to 299 at y 329. Alpha is masked out, so only the colour has to match.
    int n = 0;
    for (int x = bar.x(); x < bar.x() + 170; ++x)
        if ((image.pixel(x, bar.y() + 9) & 0xFFFFFF) == (kFill & 0xFFFFFF)) ++n;
    return n;
}

// A splash without its picture: the plain window-coloured background.
NSplashWindow* plainSplash() {
    // The splash has no parent, so the caller must delete it or let it close itself.
    return new NSplashWindow(NSplashWindow::Custom, QPoint(), nullptr, false, QPixmap());
}

}  // namespace

TEST(SplashWindow, PaintsTheProgressFillAndTheBar) {
    QPointer<NSplashWindow> splash = plainSplash();
    // There is no show() call: the constructor already shows the splash.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    EXPECT_EQ(splash->size(), QSize(841, 437));
    EXPECT_EQ(splash->progressPosition(), QPoint(130, 320));
    EXPECT_TRUE(splash->isModal());

    const QImage empty = splash->grab().toImage();
    EXPECT_EQ(empty.pixelColor(20, 20).rgb(), splash->palette().color(QPalette::Window).rgb());
    EXPECT_EQ(filledPixels(empty, QPoint(130, 320)), 0);
    EXPECT_EQ(empty.pixelColor(130 + 80, 320), QColor(Qt::lightGray));

    struct Case {
        float progress;
        int pixels;
    };
    // Progress is held between 0 and 1 and fills up to 159 pixels: 1.5 counts as 1, and 0.5 gives
    // 79.5, cut to 79. NaN needs its own case because it fails every ordering comparison and can
    // slip through a plain clamp. The falling values also show that the fill shrinks again.
    for (const Case& c : {Case{1.5f, 159}, Case{0.5f, 79}, Case{-1.0f, 0},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        splash->setProgress(c.progress);
        EXPECT_EQ(filledPixels(splash->grab().toImage(), QPoint(130, 320)), c.pixels) << c.progress;
    }
    delete splash;
}

TEST(SplashWindow, LongStatusIsElided) {
    QPointer<NSplashWindow> splash = plainSplash();
    EXPECT_EQ(splash->status(), QStringLiteral("Initializing..."));
    // 200 wide letters cannot fit in 250 pixels, so the stored status itself is shortened and ends
    // in the ellipsis character U+2026.
    static_cast<NAbstractProgressBar*>(splash)->setStatus(QString(200, QLatin1Char('W')));
    EXPECT_TRUE(splash->status().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(splash->font()).horizontalAdvance(splash->status()), 250);
    // The next status starts afresh from its own text, and a short one is kept whole.
    static_cast<NAbstractProgressBar*>(splash)->setStatus(QStringLiteral("Loading materials"));
    EXPECT_EQ(splash->status(), QStringLiteral("Loading materials"));
    const QStringList notice = splash->legalNotice().split(QLatin1Char('\n'));
    ASSERT_EQ(notice.size(), 3);
    EXPECT_TRUE(notice[1].contains(QChar(0x00A9)));
    EXPECT_TRUE(notice[1].contains(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(notice[2], QStringLiteral("Licensed under the Apache License 2.0."));
    delete splash;
}

TEST(SplashWindow, StaysAboutASecondBeforeClosing) {
    QElapsedTimer sinceMade;
    sinceMade.start();
    QPointer<NSplashWindow> splash = plainSplash();
    // The splash stays up for about 1000 ms. After at least 300 of them some 700 remain, and the
    // lower bound of 650 below leaves room for the wait to overshoot a little.
    QTRY_VERIFY_WITH_TIMEOUT(sinceMade.elapsed() >= 300, 2000);
    QElapsedTimer sinceCall;
    sinceCall.start();
    splash->close_window();
    EXPECT_TRUE(splash->isVisible());
    // The splash deletes itself, which the QPointer reports by turning null.
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 5000);
    EXPECT_GE(sinceCall.elapsed(), 650);

    QPointer<NSplashWindow> late = plainSplash();
    QElapsedTimer sinceLate;
    sinceLate.start();
    QTRY_VERIFY_WITH_TIMEOUT(sinceLate.elapsed() >= 1200, 5000);
    // Shown for more than a second: it closes at once.
    late->close_window();
    EXPECT_FALSE(late->isVisible());
    // Hiding is immediate, but the object may go only later in the event loop, so its end is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(late.isNull(), 5000);
}

TEST(SplashWindow, WindowModalDialogTakingTheFocusClosesIt) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QPointer<NSplashWindow> splash =
        new NSplashWindow(NSplashWindow::Custom, QPoint(), &owner, false, QPixmap());
    ASSERT_TRUE(splash->isVisible());
    // Declared after its parent, the dialog is destroyed first; the other way round, the owner
    // would try to delete an object on the stack.
    QDialog dialog(&owner);
    dialog.setWindowModality(Qt::WindowModal);
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    // Keyboard focus goes to a widget only in the active window, so the dialog is activated before
    // the line edit asks for it.
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 5000);
}
