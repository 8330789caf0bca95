/*
 * Feeds a MeasurementCreator plain mouse calls, without a window, and checks which measurements it
 * hands over and how they are labelled. The fixture's handler moves finished measurements into a
 * list, so a test reads its outcome from that list and from whether the creator is back in its
 * idle state. A right click gives a point, a left drag a rectangle, and left clicks with Shift
 * held a polygon that ends at the first move without Shift. Labels are computed from the pixels
 * the MeasureData points to, so those pixels must live as long as the creator. The last two tests
 * relabel finished measurements against other pictures.
 */
#include "measurement_creator.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace render_output;

namespace {

constexpr int kLeft = int(Qt::LeftButton);
constexpr int kRight = int(Qt::RightButton);
constexpr int kMiddle = int(Qt::MiddleButton);

// An illuminance picture of luma 5.234 everywhere but a black 4 x 4 block at (10..13, 10..13).
class CreatorTest : public ::testing::Test {
protected:
    // Stored values are a hundredth of the lux shown: 5.234 reads as 523.4 lux.
    CreatorTest() : pixels(std::size_t(20 * 20), Rgb{5.234f, 5.234f, 5.234f}) {
        for (int y = 10; y < 14; ++y)
            for (int x = 10; x < 14; ++x) pixels[std::size_t(x + y * 20)] = {0.0f, 0.0f, 0.0f};
        creator = std::make_unique<MeasurementCreator>(
            MeasureData{&pixels, 20u, 20u, dovuvuda_metric::Illuminance{}});
        creator->setMeasurementCreatedHandler(
            [this](std::unique_ptr<Measurement>&& m) { finished.push_back(std::move(m)); });
        // Labels are compared as exact text, so the decimal point and the lack of digit grouping
        // must not depend on the machine's language. The default locale is shared by the whole
        // process, hence the reset in the destructor.
        QLocale::setDefault(QLocale::c());
    }
    ~CreatorTest() override { QLocale::setDefault(QLocale::system()); }

    // As the results window sends them: a press is followed by a move to the same point.
    void press(int button, QPoint p, bool shift = false) {
        creator->mousePress(button, p, shift);
        creator->mouseMove(p, shift);
    }
    bool idle() const {
        // Casting the address gives null for another state, where casting the reference would
        // throw.
        return dynamic_cast<const MeasurementCreatorIdleState*>(&creator->state()) != nullptr;
    }

    // Declared before the creator, which keeps a pointer to it: members are destroyed in reverse
    // order, so the pixels go last.
    std::vector<Rgb> pixels;
    std::unique_ptr<MeasurementCreator> creator;
    std::vector<std::unique_ptr<Measurement>> finished;
};

}  // namespace

TEST_F(CreatorTest, RightClickPlacesAPointLabelledWithItsValue) {
    press(kRight, QPoint(3, 4));
    creator->mouseRelease(kLeft, QPoint(3, 4), false);  // the wrong button keeps it going
    EXPECT_TRUE(finished.empty());
    creator->mouseRelease(kRight, QPoint(3, 4), false);
    ASSERT_EQ(finished.size(), 1u);
    auto* point = dynamic_cast<PointMeasurement*>(finished[0].get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->position(), QPoint(3, 4));
    EXPECT_EQ(point->label(), QString("523.4 lux"));
    EXPECT_TRUE(idle());

    press(kRight, QPoint(2, 2));
    // The point follows the pointer until release. Pixel (2, 2) would read 523.4 lux, but x = 30
    // lies outside the 20 pixel wide picture and reads 0.
    creator->mouseMove(QPoint(30, 2), false);
    creator->mouseRelease(kRight, QPoint(30, 2), false);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1]->label(), QString("0.0 lux"));
}

TEST_F(CreatorTest, LeftDragMakesARectangleAndAClickMakesNone) {
    press(kLeft, QPoint(5, 5));
    creator->mouseRelease(kLeft, QPoint(5, 5), false);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(idle());

    press(kLeft, QPoint(2, 2));
    creator->mouseMove(QPoint(6, 7), false);
    // The release point sets the final corner, not the last move. Both edges count towards the
    // area: x 2 to 6 is 5 and y 2 to 8 is 7, where the move's corner would have given 5 x 6.
    creator->mouseRelease(kLeft, QPoint(6, 8), false);
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_NE(dynamic_cast<RectangleMeasurement*>(finished[0].get()), nullptr);
    EXPECT_FLOAT_EQ(finished[0]->area(), 5.0f * 7.0f);
    EXPECT_EQ(finished[0]->label(), QString("523.4 lux average"));
}

TEST_F(CreatorTest, ShiftClicksMakeAPolygonEndedByReleasingShift) {
    press(kLeft, QPoint(1, 1), true);
    creator->mouseMove(QPoint(8, 1), true);
    press(kLeft, QPoint(8, 1), true);
    creator->mouseMove(QPoint(8, 8), true);
    press(kLeft, QPoint(8, 8), true);
    creator->mouseMove(QPoint(1, 8), true);
    EXPECT_TRUE(finished.empty());
    // While Shift is held, one more vertex trails the pointer. Releasing Shift drops it, so (1, 8)
    // is left out and the three clicked vertices remain.
    creator->mouseMove(QPoint(1, 8), false);
    ASSERT_EQ(finished.size(), 1u);
    auto* polygon = dynamic_cast<PolygonMeasurement*>(finished[0].get());
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->vertexCount(), 3u);
    EXPECT_EQ(polygon->label(), QString("523.4 lux average"));
    EXPECT_TRUE(idle());
}

TEST_F(CreatorTest, ShortPolygonsAreDiscarded) {
    // One click, then Shift released.
    press(kLeft, QPoint(1, 1), true);
    creator->mouseMove(QPoint(8, 1), true);
    creator->mouseMove(QPoint(8, 1), false);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(idle());
    // Two clicks, Shift released before the third vertex.
    press(kLeft, QPoint(1, 1), true);
    creator->mouseMove(QPoint(8, 1), true);
    // Without the trailing vertex two are left, one short of a polygon.
    press(kLeft, QPoint(8, 1), true);
    creator->mouseMove(QPoint(8, 8), true);
    creator->mouseMove(QPoint(8, 8), false);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(idle());
}

TEST_F(CreatorTest, APolygonOverBlackPixelsHasAnEmptyLabel) {
    // Corners at 10 and 14 enclose the pixel centres 10 to 13, exactly the black block. Black
    // pixels are left out of an average, so there is no sample and no text, yet the measurement is
    // still handed over.
    press(kLeft, QPoint(10, 10), true);
    creator->mouseMove(QPoint(14, 10), true);
    press(kLeft, QPoint(14, 10), true);
    creator->mouseMove(QPoint(14, 14), true);
    press(kLeft, QPoint(14, 14), true);
    creator->mouseMove(QPoint(10, 14), true);
    press(kLeft, QPoint(10, 14), true);
    creator->mouseMove(QPoint(10, 14), false);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(dynamic_cast<PolygonMeasurement&>(*finished[0]).vertexCount(), 4u);
    EXPECT_TRUE(finished[0]->label().isEmpty());
}

TEST_F(CreatorTest, MiddleButtonDiscardsTheMeasurementInProgress) {
    // The window answers a middle press with resetToIdle; the creator itself ignores that button.
    creator->mousePress(kMiddle, QPoint(1, 1), false);
    EXPECT_TRUE(idle());
    press(kLeft, QPoint(1, 1));
    creator->mouseMove(QPoint(6, 6), false);
    EXPECT_FALSE(idle());
    creator->resetToIdle();
    EXPECT_TRUE(idle());
    // A release that arrives after the reset must not bring the dropped rectangle back.
    creator->mouseRelease(kLeft, QPoint(6, 6), false);
    EXPECT_TRUE(finished.empty());
}

// Finishing must still return the creator to idle when nobody takes the result.
TEST(MeasurementCreator, WithoutAHandlerAFinishedMeasurementIsDropped) {
    std::vector<Rgb> pixels(4, Rgb{1.0f, 1.0f, 1.0f});
    MeasurementCreator creator(MeasureData{&pixels, 2u, 2u, dovuvuda_metric::Luminance{}});
    creator.mousePress(kRight, QPoint(1, 1), false);
    creator.mouseRelease(kRight, QPoint(1, 1), false);
    EXPECT_NE(dynamic_cast<const MeasurementCreatorIdleState*>(&creator.state()), nullptr);
}

// A label always reads the picture now on screen: another metric gives other values and units.
TEST_F(CreatorTest, RelabellingReadsTheMetricOnScreen) {
    press(kRight, QPoint(3, 4));
    creator->mouseRelease(kRight, QPoint(3, 4), false);
    // The point is finished first and the rectangle second; the checks below rely on that order,
    // as only the rectangle's label ends in "average".
    press(kLeft, QPoint(8, 8));
    creator->mouseMove(QPoint(16, 16), false);
    creator->mouseRelease(kLeft, QPoint(16, 16), false);
    ASSERT_EQ(finished.size(), 2u);

    struct Case {
        dovuvuda_metric::Metric metric;
        float value;
        // Each text is the stored value times 100 with the metric's unit, for example 0.369 gives
        // 36.9 %.
        const char* point;
    } const cases[] = {
        {dovuvuda_metric::TotalAnnualIlluminance{}, 121.5f, "12150.0 klux h"},
        {dovuvuda_metric::DovuvudaAutonomy(300.0), 0.369f, "36.9 %"},
        {dovuvuda_metric::DovuvudaFactor{}, 0.013f, "1.3 %"},
    };
    for (const Case& c : cases) {
        std::vector<Rgb> other(std::size_t(20 * 20), Rgb{c.value, c.value, c.value});
        const MeasureData picture{&other, 20u, 20u, c.metric};
        // Relabelling replaces the text in place, so the same two measurements pass through all
        // three metrics.
        for (const auto& m : finished) relabelMeasurement(*m, picture);
        EXPECT_EQ(finished[0]->label(), QString(c.point));
        EXPECT_EQ(finished[1]->label(), QString(c.point) + " average");
    }
}

// A rectangle over a large picture averages its millions of pixels exactly: 312 lux everywhere
// reads 312 lux, however far the running sum has grown past what a float adds 3.12 to.
TEST(MeasurementCreator, ARectangleOverALargePictureAveragesExactly) {
    QLocale::setDefault(QLocale::c());
    const std::uint32_t w = 2000, h = 1200;
    const std::vector<Rgb> pixels(std::size_t(w) * h, Rgb{3.12f, 3.12f, 3.12f});
    // The last column and row are left out, so 1999 x 1199 pixels are summed, to about 7.48
    // million. From 4,194,304 on, neighbouring floats lie 0.5 apart and each 3.12 would be added
    // as 3.0, pulling the average below 312.0.
    RectangleMeasurement whole(QString(), QPoint(0, 0), QPoint(int(w) - 1, int(h) - 1));
    relabelMeasurement(whole, MeasureData{&pixels, w, h, dovuvuda_metric::Illuminance{}});
    EXPECT_EQ(whole.label(), QStringLiteral("312.0 lux average"));
    QLocale::setDefault(QLocale::system());
}
