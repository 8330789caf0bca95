#include "render_output/color_legend.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include "render_output/result_image.h"

namespace {

// Records what a painter draws: texts with their fonts, and filled shapes with their brushes.
class RecordingEngine : public QPaintEngine {
public:
    struct Text {
        QString text;
        QPointF position;
        int pixelSize;
    };
    struct Shape {
        QRectF bounds;
        QBrush brush;
    };
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyBrush) brush_ = state.brush();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        texts.push_back({item.text(), p, item.font().pixelSize()});
    }
    void drawPath(const QPainterPath& path) override { shapes.push_back({path.boundingRect(), brush_}); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        shapes.push_back({QPolygonF(QList<QPointF>(points, points + count)).boundingRect(), brush_});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Text> texts;
    std::vector<Shape> shapes;

private:
    QBrush brush_;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return 400;
            case PdmHeight:
                return 1000;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(m);
        }
    }
};

color_legend::Legend legend(const FalseColorMap& map, float min, float max, int width = 60,
                            int height = 600) {
    color_legend::Legend l;
    l.title = "DA";
    l.unit = "%";
    l.map = map;
    l.topLeft = QPoint(0, 0);
    l.width = width;
    l.height = height;
    l.minimum = min;
    l.maximum = max;
    l.decimals = 0;
    return l;
}

// The value labels: every text after the two header lines.
QStringList labels(const RecordingEngine& e) {
    QStringList out;
    for (std::size_t i = 2; i < e.texts.size(); ++i) out << e.texts[i].text;
    return out;
}

FalseColorMap withLabels(int n) {
    const FalseColorMap& o = *findFalseColorMap("Obrant");
    return FalseColorMap("Test", o.entries(), n);
}

}  // namespace

TEST(ColorLegend, GeometryOfAFortyPixelStrip) {
    const auto g = color_legend::geometry(legend(withLabels(-1), 0, 1, 40, 300));
    EXPECT_EQ(g.marginX, 0);
    EXPECT_EQ(g.marginY, 20);
    EXPECT_EQ(g.innerWidth, 40);
    EXPECT_EQ(g.barWidth, 8);
    EXPECT_EQ(g.gap, 6);
    EXPECT_EQ(g.labelWidth, 26);
    EXPECT_EQ(g.barLeft, 32);
}

TEST(ColorLegend, ContinuousLabels) {
    struct Case {
        int numLabels;
        QStringList expected;
    };
    const Case cases[] = {
        {-1, {"100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0"}},
        {4, {"100", "75", "50", "25", "0"}},
    };
    for (const Case& c : cases) {
        RecordingDevice device;
        {
            QPainter p(&device);
            color_legend::paintContinuous(p, legend(withLabels(c.numLabels), 0, 100));
        }
        EXPECT_EQ(device.engine.texts[0].text, "DA");
        EXPECT_EQ(device.engine.texts[1].text, "%");
        EXPECT_EQ(labels(device.engine), c.expected) << c.numLabels;
        // One bar, filled with the reversed gradient: the top shows the colour at 1.
        ASSERT_EQ(device.engine.shapes.size(), 1u);
        const QGradient* g = device.engine.shapes[0].brush.gradient();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->stops().front().second, QColor(255, 0, 0));
    }
}

TEST(ColorLegend, BandedBoxesAndLabels) {
    const FalseColorMap& two = *findFalseColorMap("Two Colors");
    {
        RecordingDevice device;
        {
            QPainter p(&device);
            color_legend::paintBanded(p, legend(two, 0, 100), 10);
        }
        const QStringList l = labels(device.engine);
        ASSERT_EQ(l.size(), 11);
        EXPECT_EQ(l.front(), "100");
        EXPECT_EQ(l.back(), "0");
        ASSERT_EQ(device.engine.shapes.size(), 10u);
        EXPECT_EQ(device.engine.shapes.front().brush.color(), QColor(255, 238, 149));
        EXPECT_EQ(device.engine.shapes.back().brush.color(), QColor(56, 102, 117));
        // Boxes run downward, each beside the label of its row.
        EXPECT_LT(device.engine.shapes[0].bounds.top(), device.engine.shapes[1].bounds.top());
    }
    {
        RecordingDevice device;
        {
            QPainter p(&device);
            color_legend::paintBanded(p, legend(two, 20, 100), 10);
        }
        const QStringList l = labels(device.engine);
        ASSERT_EQ(l.size(), 10);
        EXPECT_EQ(l.front(), "100");
        EXPECT_EQ(l[1], "91");  // 20 + 80 × 8/9 = 91.1
        EXPECT_EQ(l.back(), "20");
        EXPECT_EQ(device.engine.shapes.size(), 10u);
    }
}

TEST(ColorLegend, OneBandDrawsOneBoxAndBothEnds) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    for (float min : {0.0f, 20.0f}) {
        RecordingDevice device;
        {
            QPainter p(&device);
            color_legend::paintBanded(p, legend(obrant, min, 100), 1);
        }
        const QStringList l = labels(device.engine);
        ASSERT_EQ(l.size(), 2) << min;
        EXPECT_EQ(l.front(), "100");
        EXPECT_EQ(l.back(), QString::number(int(min)));
        ASSERT_EQ(device.engine.shapes.size(), 1u);
        EXPECT_EQ(device.engine.shapes[0].brush.color(), QColor(255, 0, 0));
    }
}

TEST(ColorLegend, LongTitleShrinksButNotBelowFive) {
    QFont font("Arial");
    const QString text = "A very long title that cannot fit in forty pixels at all";
    color_legend::fitFontPixelSize(font, 40, text, 5, 20);
    EXPECT_EQ(font.pixelSize(), 5);
    QFont small("Arial");
    color_legend::fitFontPixelSize(small, 1000, "DA", 5, 20);
    EXPECT_EQ(small.pixelSize(), 20);
    QFont mid("Arial");
    const QString medium = "Daylight";
    color_legend::fitFontPixelSize(mid, 40, medium, 5, 20);
    EXPECT_LE(QFontMetrics(mid).horizontalAdvance(medium), 40);
    EXPECT_GE(mid.pixelSize(), 5);
    EXPECT_LT(mid.pixelSize(), 20);

    RecordingDevice device;
    {
        QPainter p(&device);
        auto l = legend(withLabels(-1), 0, 100, 40, 400);
        l.title = text;
        color_legend::paintContinuous(p, l);
    }
    EXPECT_EQ(device.engine.texts[0].pixelSize, 5);
}

TEST(ColorLegend, DescriptionChoosesTheLegendByMapping) {
    struct Case {
        int mode;
        std::size_t shapes;
    };
    // False colour: one bar; ISO contour: eight boxes for a map without a count; none: nothing.
    const Case cases[] = {
        {render_output::FalseColor, 1}, {render_output::IsoContour, 8}, {render_output::NoMapping, 0}};
    for (const Case& c : cases) {
        RecordingDevice device;
        {
            QPainter p(&device);
            render_output::LegendDescription("DA", "%", c.mode, *findFalseColorMap("Obrant"), 0, 100, 0)
                .paint(p, QPoint(0, 0), 60, 600);
        }
        EXPECT_EQ(device.engine.shapes.size(), c.shapes) << c.mode;
        EXPECT_EQ(device.engine.texts.empty(), c.mode == render_output::NoMapping) << c.mode;
    }
}
