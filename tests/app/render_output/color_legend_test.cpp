/*
 * Checks the colour legend by recording what it paints, and once by reading the colours back from
 * a saved picture. RecordingDevice hands QPainter a RecordingEngine that lists texts and filled
 * shapes in drawing order instead of rasterising them, so strings, font sizes, positions and
 * brushes can be compared directly. That order carries meaning: the title comes first, then the
 * unit, then the value labels from the top down, and labels() relies on it. Input comes mostly
 * from legend() and withLabels(), which vary the range, the strip size and the label count of one
 * map.
 */
#include "color_legend.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTextItem>
#include <algorithm>
#include <cstdlib>

#include "result_image.h"

namespace {

// Records what a painter draws: texts with their fonts, and filled shapes with their brushes.
class RecordingEngine : public QPaintEngine {
public:
    // The position is the start of the text's baseline, not its top, and pixelSize is the size the
    // legend settled on after fitting.
    struct Text {
        QString text;
        QPointF position;
        int pixelSize;
    };
    struct Shape {
        QRectF bounds;
        QBrush brush;
    };
    // Claiming every feature keeps QPainter from emulating gradients and the like, so brushes
    // arrive as the legend set them.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        // A brush change reaches the engine separately from the shapes and ahead of them, so the
        // latest brush is kept for the shapes that follow.
        if (state.state() & QPaintEngine::DirtyBrush) brush_ = state.brush();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        texts.push_back({item.text(), p, item.font().pixelSize()});
    }
    // A filled shape can reach an engine as a path or as a polygon, so both functions record the
    // same two things, its bounds and the current brush.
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
    // Mutable because paintEngine() is const but has to hand out a pointer through which the
    // painter draws.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        // QPainter asks for these values when it begins. The device is larger than the legends
        // painted on it here. The scaled pixel ratio is the ratio times a fixed factor, so
        // returning the factor alone means a ratio of 1, and recorded coordinates equal legend
        // pixels.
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
    // Skipping two texts is right only while the title takes a single line, as the short titles of
    // the callers do. With a title on several lines the unit would end up among the labels, so the
    // test for long titles searches for the unit instead.
    for (std::size_t i = 2; i < e.texts.size(); ++i) out << e.texts[i].text;
    return out;
}

FalseColorMap withLabels(int n) {
    // The count n is a number of steps, not of labels, and -1 leaves the choice to the legend. The
    // result of the search is dereferenced at once, so the map has to exist.
    const FalseColorMap& o = *findFalseColorMap("Obrant");
    return FalseColorMap("Test", o.entries(), n);
}

}  // namespace

TEST(ColorLegend, GeometryOfAFortyPixelStrip) {
    // Labels, gap and bar fill the strip from left to right: 26 + 6 + 8 = 40, and the bar starts
    // at 26 + 6 = 32.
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
    // Without a count, 0 to 100 is labelled in steps of 10. A count of 4 gives steps of 25 and
    // therefore five labels.
    const Case cases[] = {
        {-1, {"100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0"}},
        {4, {"100", "75", "50", "25", "0"}},
    };
    for (const Case& c : cases) {
        // The painter lives in a block of its own, so it has finished before the recording is
        // read.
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
        // A scale starting at 0 has its band edges labelled, and ten bands have eleven edges: 100,
        // 90 and so on down to 0.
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
        // A scale starting above 0 gets one label per band instead, so ten labels lie nine steps
        // of 80 / 9 = 8.9 apart and both ends keep their exact values.
        ASSERT_EQ(l.size(), 10);
        EXPECT_EQ(l.front(), "100");
        EXPECT_EQ(l[1], "91");  // 20 + 80 × 8/9 = 91.1
        EXPECT_EQ(l.back(), "20");
        EXPECT_EQ(device.engine.shapes.size(), 10u);
    }
}

TEST(ColorLegend, OneBandDrawsOneBoxAndBothEnds) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    // One band is the edge case of the spacing for scales above 0: one label for one band would
    // leave zero steps to divide the range by. Both ends are labelled whatever the minimum.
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
    // The last two arguments bound the size: a text that is too wide even at 5 still gets 5, and
    // one with room to spare stops at 20.
    color_legend::fitFontPixelSize(font, 40, text, 5, 20);
    EXPECT_EQ(font.pixelSize(), 5);
    QFont small("Arial");
    color_legend::fitFontPixelSize(small, 1000, "DA", 5, 20);
    EXPECT_EQ(small.pixelSize(), 20);
    QFont mid("Arial");
    const QString medium = "Daylight";
    color_legend::fitFontPixelSize(mid, 40, medium, 5, 20);
    // Between the bounds the measured width decides, so the text must fit and the size must have
    // come down from 20.
    EXPECT_LE(QFontMetrics(mid).horizontalAdvance(medium), 40);
    EXPECT_GE(mid.pixelSize(), 5);
    EXPECT_LT(mid.pixelSize(), 20);

    // One word too long for the strip still shrinks to the smallest size.
    RecordingDevice device;
    {
        QPainter p(&device);
        auto l = legend(withLabels(-1), 0, 100, 40, 400);
        l.title = "Supercalifragilisticexpialidocious";
        color_legend::paintContinuous(p, l);
    }
    EXPECT_EQ(device.engine.texts[0].pixelSize, 5);
}

// The legend's titles in words on strips as narrow as the results window's: a title that would
// shrink below a readable size on one line goes word by word on lines of their own, every line
// within the strip, above the unit and the value labels.
TEST(ColorLegend, TitlesInWordsFitTheStrip) {
    const char* titles[] = {"Illuminance",
                            "Daylight factor",
                            "Daylight autonomy",
                            "Useful daylight illuminance",
                            "Total annual illuminance",
                            "Annual hourly illuminance",
                            "Luminance"};
    for (const int width : {60, 77, 100}) {
        for (const char* title : titles) {
            SCOPED_TRACE(std::string(title) + " " + std::to_string(width));
            RecordingDevice device;
            auto l = legend(withLabels(-1), 0, 100, width, 600);
            l.title = title;
            l.unit = "klux h";
            {
                QPainter p(&device);
                color_legend::paintContinuous(p, l);
            }
            const color_legend::Geometry g = color_legend::geometry(l);
            // The title's lines come first, then the unit.
            std::size_t unit = 0;
            while (unit < device.engine.texts.size() && device.engine.texts[unit].text != "klux h") ++unit;
            // If the unit was never drawn, the search ends at the size of the list, and this stops
            // the test before it indexes past the end.
            ASSERT_LT(unit, device.engine.texts.size());
            ASSERT_GE(unit, 1u);
            QStringList words;
            for (std::size_t i = 0; i < unit; ++i) {
                const auto& t = device.engine.texts[i];
                // Each line is measured again in a font of the recorded size, so the check does
                // not lean on the legend's own fitting.
                QFont f("Arial");
                f.setPixelSize(t.pixelSize);
                EXPECT_LE(QFontMetrics(f).horizontalAdvance(t.text), g.innerWidth) << t.text.toStdString();
                EXPECT_GE(t.pixelSize, 8) << t.text.toStdString();
                EXPECT_LT(t.position.y(), device.engine.texts[unit].position.y());
                words << t.text;
            }
            // Joining the lines has to give the title back, which shows that no word was dropped,
            // cut or moved.
            EXPECT_EQ(words.join(' '), QString::fromLatin1(title));
            // The top value label stands below the unit.
            ASSERT_GT(device.engine.texts.size(), unit + 1);
            EXPECT_GT(device.engine.texts[unit + 1].position.y(), device.engine.texts[unit].position.y());
        }
    }
}

TEST(ColorLegend, TitleLinesGatherWordsUpToTheWidth) {
    QFont font("Arial");
    font.setPixelSize(12);
    const QFontMetrics m(font);
    // Widths are measured rather than written as numbers because they depend on the fonts
    // installed. A text exactly as wide as the limit still fits on one line.
    const int wide = m.horizontalAdvance("Useful daylight illuminance");
    EXPECT_EQ(color_legend::titleLines("Useful daylight illuminance", wide, font),
              QStringList{"Useful daylight illuminance"});
    EXPECT_EQ(
        color_legend::titleLines("Useful daylight illuminance", m.horizontalAdvance("illuminance"), font),
        (QStringList{"Useful", "daylight", "illuminance"}));
    // Words are gathered from the front for as long as they fit: the first two fill this width
    // exactly, and the third starts a new line.
    EXPECT_EQ(
        color_legend::titleLines("Useful daylight illuminance", m.horizontalAdvance("Useful daylight"), font),
        (QStringList{"Useful daylight", "illuminance"}));
    // An empty title gives one empty line, not an empty list.
    EXPECT_EQ(color_legend::titleLines("", 10, font), QStringList{QString()});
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
        // Texts are drawn exactly when a legend is, so without a mapping not even the title
        // appears.
        EXPECT_EQ(device.engine.texts.empty(), c.mode == render_output::NoMapping) << c.mode;
    }
}

namespace {

// The largest channel difference of two colours, 0 to 255.
int colourDistance(QRgb a, const std::array<float, 3>& b) {
    // The float channels are scaled to 255 and rounded to the nearest step: 0.5 becomes 127.5 +
    // 0.5 = 128, which is 2 away from a pixel value of 130.
    return std::max({std::abs(qRed(a) - int(b[0] * 255.0f + 0.5f)),
                     std::abs(qGreen(a) - int(b[1] * 255.0f + 0.5f)),
                     std::abs(qBlue(a) - int(b[2] * 255.0f + 0.5f))});
}

}  // namespace

// Read as a user reads a saved picture: beside each label the bar shows the colour of the label's
// value. The labels' places come from what the painter drew; the colours from the saved file.
TEST(ColorLegend, ASavedLegendShowsEachLabelsValueBesideIt) {
    struct Case {
        int numLabels;
        float minimum, maximum;
    };
    // The label steps of these ranges are whole numbers, 10, 5000 and 6, so printing them without
    // decimals loses nothing and each label can be read back as its exact value.
    const Case cases[] = {{-1, 0.0f, 100.0f}, {4, 0.0f, 20000.0f}, {10, 20.0f, 80.0f}};
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        const FalseColorMap map = withLabels(c.numLabels);
        const render_output::LegendDescription description("TAI", "klux h", render_output::FalseColor, map,
                                                           c.minimum, c.maximum, 0);
        QImage picture(1000, 600, QImage::Format_RGB888);
        picture.fill(Qt::black);
        // PNG is lossless, so the colours read back are those that were painted. Each case writes
        // over the file of the one before.
        const QString path = folder.filePath(QStringLiteral("legend.png"));
        ASSERT_TRUE(render_output::saveImageWithLegend(path, 1, picture, description));
        const QImage saved(path);
        ASSERT_FALSE(saved.isNull());
        // The legend takes 7 % of the picture's width at its left edge, here 70 of 1000 pixels.
        // Painting the description into the recorder at the same width and height gives label
        // positions that hold for the saved file too.
        const int strip = int(picture.width() * 0.07);

        RecordingDevice device;
        {
            QPainter p(&device);
            description.paint(p, QPoint(0, 0), strip, picture.height());
        }
        color_legend::Legend l = legend(map, c.minimum, c.maximum, strip, picture.height());
        const color_legend::Geometry g = color_legend::geometry(l);
        const int x = g.barLeft + g.barWidth / 2;
        // Title, unit and at least three labels have to be there; otherwise the loop could pass
        // with next to nothing checked.
        ASSERT_GT(device.engine.texts.size(), 4u);
        for (std::size_t i = 2; i < device.engine.texts.size(); ++i) {
            const auto& text = device.engine.texts[i];
            QFont font("Arial");
            font.setPixelSize(text.pixelSize);
            const QFontMetrics metrics(font);
            // Drawn centred in a box one line high: the baseline lies an ascent below the box's top.
            const double centre = text.position.y() - metrics.ascent() + metrics.height() / 2.0;
            // Read through QLocale because a label may contain group separators. The value is then
            // placed between 0 and 1 on the scale: 26 on a scale from 20 to 80 is 6 / 60 = 0.1.
            const double value = QLocale().toDouble(text.text);
            const auto expected = map.colorAt(float((value - c.minimum) / (c.maximum - c.minimum)));
            // The rows whose colour is the label's value (the end colours fill the bar's rounded
            // ends) reach the label's centre, within one row.
            int bestDistance = 256;
            for (int y = int(centre) - 12; y <= int(centre) + 12; ++y)
                bestDistance = std::min(bestDistance, colourDistance(saved.pixel(x, y), expected));
            // The pass above found the closest colour within 12 rows of the label; this one finds
            // the stretch of rows that come about as close. Neighbouring rows can share a colour,
            // so the centre is compared with the stretch and not with one row. Both start values
            // get replaced, since the best row itself qualifies.
            int first = 1 << 20, last = -1;
            for (int y = int(centre) - 12; y <= int(centre) + 12; ++y)
                if (colourDistance(saved.pixel(x, y), expected) <= bestDistance + 1) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
            // The bar changes colour from row to row, so a small difference is allowed for a value
            // that falls between two rows.
            EXPECT_LE(bestDistance, 6) << text.text.toStdString();
            EXPECT_GE(centre, first - 1.5) << text.text.toStdString() << " of " << c.maximum;
            EXPECT_LE(centre, last + 1.5) << text.text.toStdString() << " of " << c.maximum;
        }
    }
}

TEST(ColorLegend, TheTopLabelSaysWhenValuesLieAboveTheScale) {
    for (const bool above : {false, true}) {
        for (const int mode : {int(render_output::FalseColor), int(render_output::IsoContour)}) {
            render_output::LegendDescription description("TAI", "klux h", mode, *findFalseColorMap("Obrant"),
                                                         0.0f, 20000.0f, 0);
            description.aboveRange = above;
            RecordingDevice device;
            {
                QPainter p(&device);
                description.paint(p, QPoint(0, 0), 60, 600);
            }
            const QStringList l = labels(device.engine);
            ASSERT_FALSE(l.isEmpty());
            const QString top = QLocale().toString(20000.0, 'f', 0);
            // Only a continuous scale draws values above its top in the top colour.
            const bool marked = above && mode == render_output::FalseColor;
            EXPECT_EQ(l.front(), marked ? QStringLiteral("\u2265 ") + top : top) << above << mode;
        }
    }
    // Stored values are hundredths of the scale's figures: 2.5 stands for 250, which lies above
    // 200 but not above 250, since the comparison is strict.
    const std::vector<render_output::Rgb> values = {{0.1f, 0.1f, 0.1f}, {2.5f, 2.5f, 2.5f}};
    EXPECT_TRUE(render_output::valuesAboveRange(values, nullptr, 200.0f));
    EXPECT_FALSE(render_output::valuesAboveRange(values, nullptr, 250.0f));  // exactly the top
    // A pixel whose mask entry is false does not count. That removes the 2.5 and leaves 0.1, which
    // stands for 10 and lies well below 200.
    const std::vector<bool> outside = {true, false};
    EXPECT_FALSE(render_output::valuesAboveRange(values, &outside, 200.0f));
}
