// The thumb wheel: defaults, drags with limits, ratio and wrap-around, the mouse wheel and keys.

#include <gtest/gtest.h>
#include <qtthumbwheel.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

TEST(ThumbWheel, Defaults) {
    QtThumbWheel plain(nullptr);
    EXPECT_EQ(plain.orientation(), Qt::Horizontal);
    EXPECT_EQ(plain.cogCount(), 17);
    EXPECT_TRUE(plain.limitedDrag());
    EXPECT_FALSE(plain.wrapsAround());
    EXPECT_EQ(plain.transmissionRatio(), 1.0);
    EXPECT_EQ(plain.sizeHint(), QSize(150, 20));
    EXPECT_TRUE(plain.objectName().isEmpty());
    plain.setCogCount(0);
    plain.setCogCount(-3);
    EXPECT_EQ(plain.cogCount(), 17);
    EXPECT_EQ(plain.property("cogCount").toInt(), 17);

    QtThumbWheel full(0, 100, 10, 5, Qt::Vertical);
    EXPECT_EQ(full.objectName(), QStringLiteral("QtThumbWheel"));
    EXPECT_EQ(full.sizeHint(), QSize(20, 150));
    EXPECT_EQ(full.value(), 5);
    EXPECT_EQ(full.singleStep(), 1);
    EXPECT_EQ(full.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

namespace {

// Drags from the contents' left end to `to` (pixels from it).
void drag(QtThumbWheel& wheel, int to) {
    const QRect r = wheel.contentsRect();
    const QPoint from(r.left(), r.center().y());
    QTest::mousePress(&wheel, Qt::LeftButton, {}, from);
    QTest::mouseMove(&wheel, from + QPoint(to / 2, 0));
    QTest::mouseMove(&wheel, from + QPoint(to, 0));
    QTest::mouseRelease(&wheel, Qt::LeftButton, {}, from + QPoint(to, 0));
}

}  // namespace

TEST(ThumbWheel, DragsAcrossTheFrontHalf) {
    struct Case {
        double ratio;
        bool wraps, limited;
        int start, expected;
    };
    // Across the whole front half: half the range at ratio 1, a quarter at ratio 2; from 80 a
    // drag that would reach 130 wraps to 30 or stops at 100.
    for (const Case& c : {Case{1.0, false, true, 0, 50}, Case{2.0, false, true, 0, 25},
                          Case{1.0, true, true, 80, 30}, Case{1.0, false, true, 80, 100}}) {
        QtThumbWheel wheel(0, 100, 10, c.start, Qt::Horizontal);
        wheel.resize(200, 20);
        wheel.setTransmissionRatio(c.ratio);
        wheel.setWrapsAround(c.wraps);
        drag(wheel, wheel.contentsRect().width() - 1);
        EXPECT_EQ(wheel.value(), c.expected) << c.ratio << " " << c.wraps << " " << c.start;
    }
    // Without limited drag the value goes on past the end.
    QtThumbWheel free(0, 1000, 10, 0, Qt::Horizontal);
    free.resize(200, 20);
    free.setLimitedDrag(false);
    drag(free, free.contentsRect().width() - 1);
    const int atEnd = free.value();
    QtThumbWheel further(0, 1000, 10, 0, Qt::Horizontal);
    further.resize(200, 20);
    further.setLimitedDrag(false);
    drag(further, further.contentsRect().width() + 60);
    EXPECT_GT(further.value(), atEnd);

    // A wheel of one pixel maps nothing: the value stays.
    QtThumbWheel thin(0, 100, 10, 40, Qt::Horizontal);
    thin.resize(1, 20);
    drag(thin, 5);
    EXPECT_EQ(thin.value(), 40);
}

TEST(ThumbWheel, MouseWheelAndKeys) {
    QtThumbWheel wheel(0, 100, 10, 50, Qt::Horizontal);
    auto notch = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&wheel, &e);
    };
    notch(Qt::NoModifier);
    EXPECT_EQ(wheel.value(), 48);
    notch(Qt::ControlModifier);
    EXPECT_EQ(wheel.value(), 48);

    QSignalSpy released(&wheel, &QAbstractSlider::sliderReleased);
    QTest::keyClick(&wheel, Qt::Key_Up);
    EXPECT_EQ(wheel.value(), 48);
    EXPECT_EQ(released.size(), 0);
    QTest::keyClick(&wheel, Qt::Key_PageUp);
    EXPECT_EQ(wheel.value(), 38);
    EXPECT_EQ(released.size(), 1);
    QTest::keyClick(&wheel, Qt::Key_Right);
    EXPECT_EQ(wheel.value(), 39);
    QTest::keyClick(&wheel, Qt::Key_End);
    EXPECT_EQ(wheel.value(), 100);
}
