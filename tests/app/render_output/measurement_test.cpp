#include "measurement.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>

#include "measurement_creator.h"

using namespace render_output;

namespace {

// A w x h picture whose pixel (x, y) has the luma 1 + x + 10 y, with the given pixels black.
struct Picture {
    Picture(int w, int h, std::vector<QPoint> black = {}) : pixels(std::size_t(w * h)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float v = 1.0f + float(x) + 10.0f * float(y);
                pixels[std::size_t(x + y * w)] = {v, v, v};
            }
        for (const QPoint& p : black) pixels[std::size_t(p.x() + p.y() * w)] = {0.0f, 0.0f, 0.0f};
        data = MeasureData{&pixels, std::uint32_t(w), std::uint32_t(h), dovuvuda_metric::Illuminance{}};
    }
    float at(int x, int y) const { return measurementSample(pixels[std::size_t(x + y * int(data.width))]); }
    std::vector<Rgb> pixels;
    MeasureData data;
};

PolygonMeasurement makePolygon(const std::vector<QPoint>& points) {
    PolygonMeasurement m(QString(), points.front());
    for (std::size_t i = 1; i < points.size(); ++i) m.addVertex(points[i]);
    return m;
}

}  // namespace

TEST(Measurement, PointReadsItsPixelAndZeroOutsideThePicture) {
    const Picture pic(8, 6, {QPoint(2, 2)});
    EXPECT_EQ(PointMeasurement("", QPoint(3, 1)).values(pic.data), std::vector<float>{pic.at(3, 1)});
    // Black pixels stay in a point's samples.
    EXPECT_EQ(PointMeasurement("", QPoint(2, 2)).values(pic.data), std::vector<float>{0.0f});
    for (const QPoint p : {QPoint(-1, 0), QPoint(8, 0), QPoint(0, 6), QPoint(0, -3)}) {
        const std::vector<float> v = PointMeasurement("", p).values(pic.data);
        EXPECT_EQ(v, std::vector<float>{0.0f});
        EXPECT_EQ(measurementValueText(v.front(), pic.data.metric), QString("0.0 lux"));
    }
}

TEST(Measurement, RectangleLeavesOutItsLastColumnAndRowAndBlackPixels) {
    const Picture pic(8, 6, {QPoint(2, 1)});
    // Corners in either order; pixels read column by column.
    const RectangleMeasurement r("", QPoint(3, 3), QPoint(1, 0));
    EXPECT_EQ(r.values(pic.data),
              (std::vector<float>{pic.at(1, 0), pic.at(1, 1), pic.at(1, 2), pic.at(2, 0), pic.at(2, 2)}));
    EXPECT_FLOAT_EQ(r.area(), 12.0f);
    // Reaching outside the picture reads only what lies inside.
    EXPECT_EQ(RectangleMeasurement("", QPoint(6, 4), QPoint(20, 20)).values(pic.data),
              (std::vector<float>{pic.at(6, 4), pic.at(6, 5), pic.at(7, 4), pic.at(7, 5)}));
}

TEST(Measurement, ThinRectanglesHaveNoSamplesButAnArea) {
    const Picture pic(8, 6);
    struct Case {
        QPoint a, b;
        float area;
    };
    for (const Case& c : {Case{QPoint(2, 2), QPoint(2, 2), 1.0f}, Case{QPoint(2, 1), QPoint(2, 5), 5.0f},
                          Case{QPoint(1, 3), QPoint(6, 3), 6.0f}}) {
        const RectangleMeasurement r("", c.a, c.b);
        EXPECT_TRUE(r.values(pic.data).empty());
        EXPECT_FLOAT_EQ(r.area(), c.area);
    }
}

TEST(Measurement, ContainsAndArea) {
    const PointMeasurement p("", QPoint(3, 4));
    EXPECT_TRUE(p.contains(QPoint(3, 4)));
    EXPECT_FALSE(p.contains(QPoint(3, 5)));
    EXPECT_EQ(p.area(), 0.0f);

    const RectangleMeasurement r("", QPoint(5, 5), QPoint(2, 3));
    EXPECT_TRUE(r.contains(QPoint(2, 3)));
    EXPECT_TRUE(r.contains(QPoint(5, 5)));  // edges included
    EXPECT_FALSE(r.contains(QPoint(6, 5)));

    const PolygonMeasurement square =
        makePolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)});
    EXPECT_FLOAT_EQ(square.area(), 100.0f);
    EXPECT_TRUE(square.contains(QPoint(5, 5)));
    EXPECT_FALSE(square.contains(QPoint(12, 5)));
    EXPECT_EQ(makePolygon({QPoint(0, 0), QPoint(10, 0)}).area(), 0.0f);
}

TEST(Measurement, PolygonScansPixelCentresRowByRowRightToLeft) {
    const Picture pic(8, 7, {QPoint(2, 2)});
    const PolygonMeasurement square = makePolygon({QPoint(1, 1), QPoint(5, 1), QPoint(5, 5), QPoint(1, 5)});
    std::vector<float> expected;
    for (int y = 1; y <= 4; ++y)
        for (int x = 4; x >= 1; --x)
            if (!(x == 2 && y == 2)) expected.push_back(pic.at(x, y));  // the black pixel is left out
    EXPECT_EQ(square.values(pic.data), expected);
}

TEST(Measurement, PolygonsWithoutSamples) {
    const Picture pic(16, 16);
    // Rows whose scan line meets the outline an odd number of times: here the outline reaches past
    // the picture's right edge, where the scan lines end.
    EXPECT_TRUE(makePolygon({QPoint(8, 2), QPoint(30, 8), QPoint(8, 14)}).values(pic.data).empty());
    EXPECT_FALSE(makePolygon({QPoint(2, 2), QPoint(14, 8), QPoint(2, 14)}).values(pic.data).empty());
    // Two vertices, three collinear ones.
    EXPECT_TRUE(makePolygon({QPoint(1, 1), QPoint(9, 6)}).values(pic.data).empty());
    EXPECT_TRUE(makePolygon({QPoint(1, 1), QPoint(5, 5), QPoint(9, 9)}).values(pic.data).empty());
    // All black.
    const Picture dark(16, 16, {QPoint(1, 1), QPoint(2, 1), QPoint(1, 2), QPoint(2, 2)});
    EXPECT_TRUE(
        makePolygon({QPoint(1, 1), QPoint(3, 1), QPoint(3, 3), QPoint(1, 3)}).values(dark.data).empty());
    // A triangle whose corners lie off the scan lines does have samples.
    EXPECT_FALSE(makePolygon({QPoint(1, 1), QPoint(12, 3), QPoint(4, 12)}).values(pic.data).empty());
}

TEST(Measurement, PolygonEditingTracksSelfCrossing) {
    PolygonMeasurement m("", QPoint(0, 0));
    EXPECT_FALSE(m.addVertex(QPoint(0, 0)));  // on top of the first vertex
    m.moveLastVertex(QPoint(10, 0));
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(m.vertexCount(), 2u);
    EXPECT_TRUE(m.addVertex(QPoint(0, 10)));
    // (10, 10) closes a bow tie: the edge back to the first vertex crosses (10, 0)-(0, 10).
    EXPECT_FALSE(m.addVertex(QPoint(10, 10)));
    EXPECT_FALSE(m.isValid());
    m.moveLastVertex(QPoint(-5, 5));
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(m.vertexCount(), 4u);
    m.dropLastVertex();
    EXPECT_EQ(m.vertexCount(), 3u);
    EXPECT_TRUE(m.isValid());
}

TEST(Measurement, InvalidPolygonIsDrawnInRed) {
    auto redPixels = [](const PolygonMeasurement& m) {
        QImage image(140, 140, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            m.draw(painter, MeasurementDrawParams{5, 5, 10.0f, 10.0f, 12, 5});
        }
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 0 && c.red() > 150 && c.green() < 60 && c.blue() < 60) ++count;
            }
        return count;
    };
    PolygonMeasurement bowTie = makePolygon({QPoint(0, 0), QPoint(10, 0), QPoint(0, 10)});
    EXPECT_EQ(redPixels(bowTie), 0);
    bowTie.addVertex(QPoint(10, 10));
    ASSERT_FALSE(bowTie.isValid());
    EXPECT_GT(redPixels(bowTie), 50);
}

TEST(Measurement, DrawingMarksThePictureWhereTheMeasurementLies) {
    // A point at picture pixel (4, 3) shown twice as large, 10 pixels in; room for its label.
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PointMeasurement("1.0 lux", QPoint(4, 3))
            .draw(painter, MeasurementDrawParams{10, 10, 2.0f, 2.0f, 12, 5});
        RectangleMeasurement("", QPoint(10, 10), QPoint(20, 20))
            .draw(painter, MeasurementDrawParams{0, 0, 2.0f, 2.0f, 12, 5});
    }
    EXPECT_EQ(image.pixelColor(21, 16), QColor(255, 255, 255, 200));  // the light cross through (18, 16)
    EXPECT_EQ(image.pixelColor(17, 15).alpha(), 255);                 // the dark cross, one up-left
    EXPECT_EQ(image.pixelColor(30, 20), QColor(255, 255, 255, 200));  // rectangle corner (10, 10) x 2
}

// A label over the brightest yellow of a map: white text on a dark plate, readable.
TEST(Measurement, LabelsStandOutOnYellow) {
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 0));
    {
        QPainter painter(&image);
        PointMeasurement("36.9 %", QPoint(10, 10))
            .draw(painter, MeasurementDrawParams{0, 0, 4.0f, 4.0f, 12, 5});
    }
    int dark = 0, white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90) ++dark;
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
        }
    EXPECT_GT(dark, 100) << "the plate";
    EXPECT_GT(white, 20) << "the text";
}

namespace {

// A w x h picture of noise around 1 (fixed seed) with a plan scale, some pixels black (off the plane).
struct NoisyPicture {
    NoisyPicture(int w, int h, float metresPerPixel) : pixels(std::size_t(w * h)) {
        std::uint32_t state = 12345u;
        for (Rgb& p : pixels) {
            state = state * 1664525u + 1013904223u;
            const float v = 0.2f + 1.6f * float(state >> 8) / float(1u << 24);
            p = {v, v, v};
        }
        for (int x = 0; x < w; x += 7) pixels[std::size_t(x + (h / 2) * w)] = {0.0f, 0.0f, 0.0f};
        data = MeasureData{&pixels, std::uint32_t(w), std::uint32_t(h), dovuvuda_metric::DovuvudaFactor{},
                           metresPerPixel};
    }
    // Mean of the pixels above zero in the inclusive rectangle, clipped to the picture.
    float mean(const QRect& r) const {
        double sum = 0.0;
        int n = 0;
        for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), int(data.height) - 1); ++y)
            for (int x = std::max(r.left(), 0); x <= std::min(r.right(), int(data.width) - 1); ++x) {
                const float s = measurementSample(pixels[std::size_t(x) + std::size_t(y) * data.width]);
                if (s > 0.0f) {
                    sum += s;
                    ++n;
                }
            }
        return n ? float(sum / n) : 0.0f;
    }
    std::vector<Rgb> pixels;
    MeasureData data;
};

}  // namespace

TEST(Measurement, PointOnAPlanPictureReadsTheMeanOfItsFootprint) {
    struct Case {
        float metresPerPixel;
        QPoint point;
        int half;  // of the footprint square, in pixels
    };
    // 0.2 m at 1 cm per pixel: 10 pixels either side; at 4 cm, 2 (2.5 rounded down); black pixels
    // and pixels outside the picture are left out as an area mean leaves them out.
    const Case cases[] = {{0.01f, QPoint(30, 20), 10},
                          {0.04f, QPoint(30, 20), 2},
                          {0.01f, QPoint(3, 2), 10},
                          {0.01f, QPoint(59, 39), 10},
                          {0.04f, QPoint(7, 20), 2}};
    for (const Case& c : cases) {
        const NoisyPicture pic(60, 40, c.metresPerPixel);
        const PointMeasurement point("", c.point);
        const QRect footprint(c.point - QPoint(c.half, c.half), c.point + QPoint(c.half, c.half));
        EXPECT_EQ(point.footprintRect(pic.data), footprint);
        const std::vector<float> v = point.values(pic.data);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NEAR(v.front(), pic.mean(footprint), 1e-5f) << c.metresPerPixel << " " << c.point.x();
        // The rectangle tool drawn over the same pixels gives the same mean (it leaves out its
        // last column and row, hence the corner one further).
        const std::vector<float> r =
            RectangleMeasurement("", footprint.topLeft(), footprint.bottomRight() + QPoint(1, 1))
                .values(pic.data);
        ASSERT_FALSE(r.empty());
        double sum = 0.0;
        for (float s : r) sum += s;
        EXPECT_NEAR(v.front(), float(sum / double(r.size())), 1e-5f);
    }
    // A scale far too small for the picture reads at most the whole picture.
    const NoisyPicture tiny(60, 40, 1e-30f);
    EXPECT_EQ(PointMeasurement("", QPoint(30, 20)).footprintRect(tiny.data),
              QRect(QPoint(-30, -40), QPoint(90, 80)));
    EXPECT_NEAR(PointMeasurement("", QPoint(30, 20)).values(tiny.data).front(),
                tiny.mean(QRect(0, 0, 60, 40)), 1e-5f);
    // Over 21 x 21 pixels of noise spread 0.2..1.8 the reading lies near the picture's mean 1,
    // where a single pixel may lie anywhere in the spread.
    const NoisyPicture fine(60, 40, 0.01f);
    EXPECT_NEAR(PointMeasurement("", QPoint(30, 20)).values(fine.data).front(), 1.0f, 0.1f);
}

TEST(Measurement, PointWithoutAPlanScaleReadsItsOwnPixel) {
    // No scale (a perspective view), or a footprint smaller than a pixel.
    for (const float scale : {0.0f, -1.0f, 0.21f, 1.0f}) {
        const NoisyPicture pic(60, 40, scale);
        const PointMeasurement point("", QPoint(14, 20));  // a black pixel: still read
        EXPECT_EQ(point.footprintRect(pic.data), QRect(14, 20, 1, 1));
        EXPECT_EQ(point.values(pic.data), std::vector<float>{0.0f}) << scale;
        EXPECT_EQ(PointMeasurement("", QPoint(5, 6)).values(pic.data),
                  std::vector<float>{measurementSample(pic.pixels[5 + 6 * 60])});
    }
}

TEST(Measurement, PointLabelNamesItsFootprint) {
    const NoisyPicture scaled(60, 40, 0.01f), unscaled(60, 40, 0.0f);
    PointMeasurement point("", QPoint(30, 10));
    relabelMeasurement(point, scaled.data);
    EXPECT_EQ(point.label(), measurementValueText(point.values(scaled.data).front(), scaled.data.metric) +
                                 QStringLiteral(" (%1 m)").arg(QLocale().toString(0.2, 'f', 1)));
    relabelMeasurement(point, unscaled.data);
    EXPECT_EQ(point.label(), measurementValueText(point.values(unscaled.data).front(), unscaled.data.metric));
}

// On a perspective picture a point reads the mean over a 2 degree square, and says so.
TEST(Measurement, PointOnAPerspectiveReadsTheMeanOverItsAngle) {
    NoisyPicture pic(60, 40, 0.0f);
    pic.data.radiansPerPixel = float(2.0 * 3.14159265358979 / 180.0 / 21.0);  // 21 pixels span 2 degrees
    PointMeasurement point("", QPoint(30, 20));
    EXPECT_EQ(point.footprintRect(pic.data), QRect(QPoint(20, 10), QPoint(40, 30)));
    EXPECT_NEAR(point.values(pic.data).front(), pic.mean(QRect(QPoint(20, 10), QPoint(40, 30))), 1e-5f);
    relabelMeasurement(point, pic.data);
    EXPECT_TRUE(point.label().endsWith(QStringLiteral(" (2\u00b0)"))) << point.label().toStdString();
    EXPECT_EQ(pointFootprintText(pic.data), QStringLiteral("2\u00b0"));
    // A plan scale goes first; wide pixels read their own.
    pic.data.metresPerPixel = 0.01f;
    EXPECT_EQ(pointFootprintText(pic.data), QStringLiteral("%1 m").arg(QLocale().toString(0.2, 'f', 1)));
    pic.data.metresPerPixel = 0.0f;
    pic.data.radiansPerPixel = 0.1f;
    EXPECT_EQ(point.footprintRect(pic.data), QRect(30, 20, 1, 1));
    EXPECT_TRUE(pointFootprintText(pic.data).isEmpty());
}

// A label near the picture's right or top edge moves inward instead of being cut off.
TEST(Measurement, LabelsAtTheEdgeStayInsideThePicture) {
    for (const QPoint at : {QPoint(195, 50), QPoint(100, 2), QPoint(198, 1)}) {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(QColor(255, 255, 0));
        {
            QPainter painter(&image);
            PointMeasurement("1,234.5 cd/m2 (2\u00b0)", at)
                .draw(painter, MeasurementDrawParams{0, 0, 1.0f, 1.0f, 12, 5});
        }
        int left = image.width(), right = -1, top = image.height();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {  // the text
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                }
            }
        ASSERT_GE(right, 0) << at.x();
        // The whole text is there: about 6 pixels a character, none of it past the edge.
        EXPECT_GT(right - left, 70) << at.x();
        EXPECT_LT(right, image.width() - 1) << at.x();
        EXPECT_GT(top, 0) << at.y();
    }
}

// A zone's picture says which pixels hold its values: a point reads those (a value of 0 among
// them), and a point off the zone reads nothing rather than a value of 0.
TEST(Measurement, APointOnAZonePictureReadsOnlyTheZone) {
    Picture pic(8, 6);
    std::vector<bool> mask(48, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) mask[std::size_t(x + y * 8)] = true;
    pic.pixels[std::size_t(1 + 2 * 8)] = {0.0f, 0.0f, 0.0f};
    pic.data.mask = &mask;
    EXPECT_EQ(PointMeasurement("", QPoint(1, 2)).values(pic.data), std::vector<float>{0.0f});
    EXPECT_EQ(PointMeasurement("", QPoint(3, 1)).values(pic.data), std::vector<float>{pic.at(3, 1)});
    PointMeasurement off("", QPoint(6, 1));
    EXPECT_TRUE(off.values(pic.data).empty());
    relabelMeasurement(off, pic.data);
    EXPECT_TRUE(off.label().isEmpty()) << off.label().toStdString();
    // With a footprint it reads the zone's pixels in it, and nothing wholly off the zone.
    pic.data.metresPerPixel = 0.1f;  // one pixel either side
    EXPECT_EQ(PointMeasurement("", QPoint(4, 1)).values(pic.data),
              std::vector<float>{(pic.at(3, 0) + pic.at(3, 1) + pic.at(3, 2)) / 3.0f});
    EXPECT_TRUE(PointMeasurement("", QPoint(6, 1)).values(pic.data).empty());
}
