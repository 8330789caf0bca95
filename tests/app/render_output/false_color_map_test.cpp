/*
 * Exercises false colour maps from three sides: the predefined list and its lookup by name, the
 * JSON reader and how it treats bad input, and the use of a map for colours, gradients and project
 * settings. Reader tests write their text to a temporary file or hand a parsed object straight to
 * the parse functions, then look at the maps that come back. Maps found by name are pointers into
 * one shared list, so some tests compare addresses.
 */
#include "false_color_map.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QTemporaryDir>
#include <sstream>
#include <thread>

#include "binary_stream.h"
#include "false_color_settings.h"

namespace {

// Qt's message handler is a plain function without state of its own, so the texts land in this
// global. It has no lock: a capturing test must not log from several threads.
std::vector<QString> capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    capturedMessages.push_back(text);
}

// The destructor puts the old handler back even when a failed ASSERT leaves the test early. Two
// captures must not overlap, since they would clear and fill the same vector.
class MessageCapture {
public:
    MessageCapture() {
        capturedMessages.clear();
        previous_ = qInstallMessageHandler(captureMessage);
    }
    ~MessageCapture() { qInstallMessageHandler(previous_); }

private:
    QtMessageHandler previous_;
};

std::vector<FalseColorMap> readJson(const QByteArray& json) {
    QTemporaryDir dir;
    const QString path = dir.filePath("maps.json");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
    // Closed before reading, so that buffered bytes are on disk when the reader opens the path
    // itself.
    f.close();
    return readFalseColorMaps(path);
}

void expectColor(const std::array<float, 3>& c, float r, float g, float b) {
    EXPECT_NEAR(c[0], r, 1e-5f);
    EXPECT_NEAR(c[1], g, 1e-5f);
    EXPECT_NEAR(c[2], b, 1e-5f);
}

// The name alone is not enough: a map from a failed parse is called "Default" too, but has two
// entries where the fallback has four.
bool isFallback(const FalseColorMap& m) {
    return m.name() == "Default" && m.entries().size() == 4 && m.numLabels() == -1 &&
           m.entries()[1].threshold == 0.4f && m.entries()[1].g == 1.0f;
}

}  // namespace

TEST(FalseColorMaps, FirstUseFromManyThreadsFillsOnce) {
    // Kept first in this file: the threads race for the very first use of the list, and every
    // one of them must see the same, complete list.
    std::vector<std::thread> threads;
    // Sized before the threads start; each writes its own slot, so no lock is needed.
    std::vector<const FalseColorMap*> found(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&found, i] { found[std::size_t(i)] = findFalseColorMap("Obrant"); });
    for (auto& t : threads) t.join();
    for (const FalseColorMap* m : found) EXPECT_EQ(m, &predefinedFalseColorMaps()[3]);
    EXPECT_EQ(predefinedFalseColorMaps().size(), 4u);
}

TEST(FalseColorMaps, ShippedListHasFourMapsInOrder) {
    const auto& maps = predefinedFalseColorMaps();
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(maps[0].name(), "Gamma Scale");
    EXPECT_EQ(maps[1].name(), "Radiance");
    EXPECT_EQ(maps[2].name(), "Two Colors");
    EXPECT_EQ(maps[3].name(), "Obrant");
    EXPECT_EQ(maps[0].numLabels(), -1);
    EXPECT_EQ(maps[1].numLabels(), -1);
    EXPECT_EQ(maps[2].numLabels(), 10);
    EXPECT_EQ(maps[3].numLabels(), -1);
    EXPECT_EQ(maps[0].entries().size(), 24u);
    EXPECT_EQ(maps[1].entries().size(), 17u);
    EXPECT_EQ(maps[2].entries().size(), 20u);
}

TEST(FalseColorMaps, FindIsExactAndCaseSensitive) {
    EXPECT_EQ(findFalseColorMap("Radiance"), &predefinedFalseColorMaps()[1]);
    EXPECT_EQ(findFalseColorMap("radiance"), nullptr);
    EXPECT_EQ(findFalseColorMap("Rainbow"), nullptr);
}

TEST(FalseColorMaps, ColourLookup) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    expectColor(obrant.colorAt(0.0f), 0, 0, 1);
    // Halfway between blue at 0 and green at 0.4, so half of each.
    expectColor(obrant.colorAt(0.2f), 0, 0.5f, 0.5f);
    expectColor(obrant.colorAt(0.4f), 0, 1, 0);
    expectColor(obrant.colorAt(1.5f), 1, 0, 0);
    expectColor(obrant.colorAt(-0.3f), 0, 0, 1);
    const FalseColorMap& two = *findFalseColorMap("Two Colors");
    expectColor(two.colorAt(0.05f), 56 / 255.0f, 102 / 255.0f, 117 / 255.0f);
    // The mean of two neighbouring colours: red is (56 + 29) / 2 / 255, which is 85 / 510, about
    // 0.167.
    expectColor(two.colorAt(0.0995f), (56 + 29) / 510.0f, (102 + 131) / 510.0f, (117 + 164) / 510.0f);
}

// None of these maps offers an ordinary pair of entries to blend at the sampled point: one has a
// single entry, one ends in two entries at the same threshold, one is empty. The results are the
// only colour, the last colour and black.
TEST(FalseColorMaps, DegenerateMapsStayInTheirEntries) {
    const FalseColorMap single("One", {{0.5f, 0.2f, 0.3f, 0.4f}}, -1);
    expectColor(single.colorAt(0.9f), 0.2f, 0.3f, 0.4f);
    const FalseColorMap step("Step", {{0.0f, 0, 0, 0}, {1.0f, 0, 0, 1}, {1.0f, 1, 0, 0}}, -1);
    expectColor(step.colorAt(2.0f), 1, 0, 0);
    const FalseColorMap empty("None", {}, -1);
    expectColor(empty.colorAt(0.5f), 0, 0, 0);
}

TEST(FalseColorMaps, BrokenDocumentsGiveTheFallbackAlone) {
    MessageCapture capture;
    EXPECT_EQ(readFalseColorMaps("/nonexistent/maps.json").size(), 1u);
    EXPECT_TRUE(isFallback(readFalseColorMaps("/nonexistent/maps.json").front()));
    const QByteArray documents[] = {"[{\"name\": ", "{\"name\": \"A\"}", "[]",
                                    "[{\"name\": \"A\", \"map\": []}]"};
    for (const QByteArray& doc : documents) {
        const auto maps = readJson(doc);
        ASSERT_EQ(maps.size(), 1u) << doc.constData();
        EXPECT_TRUE(isFallback(maps.front())) << doc.constData();
    }
}

// The 3 is no object and stops the reader: A is kept, the fallback is added and B is not reached.
// A map with a bad entry, in contrast, is skipped and reading goes on.
TEST(FalseColorMaps, NonObjectElementEndsReadingWithFallback) {
    const auto maps = readJson(R"([{"name": "A", "map": [{"threshold": 0, "color": [0, 0, 0]}]}, 3,
                                   {"name": "B", "map": [{"threshold": 0, "color": [0, 0, 0]}]}])");
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].name(), "A");
    EXPECT_TRUE(isFallback(maps[1]));
}

TEST(FalseColorMaps, BadEntriesSkipTheirMapWithMessage) {
    const char* badColors[] = {"[1, 2]", "[1, 2, 3, 4]", "[1, \"2\", 3]"};
    for (const char* color : badColors) {
        MessageCapture capture;
        const QByteArray doc =
            QByteArray(R"([{"name": "Bad", "map": [{"threshold": 0, "color": )") + color +
            R"(}]}, {"name": "Good", "map": [{"threshold": 0, "color": [255, 510, -3]}]}])";
        const auto maps = readJson(doc);
        ASSERT_EQ(maps.size(), 1u) << color;
        EXPECT_EQ(maps[0].name(), "Good");
        // The channels 255, 510 and -3 come out as 1, 1 and 0: 510 / 255 would be 2, so values are
        // limited to the range 0 to 1.
        expectColor(maps[0].colorAt(0), 1, 1, 0);
        bool skipped = false;
        for (const QString& m : capturedMessages)
            if (m.startsWith("FalseColorMaps.json skips map which could not be parsed") &&
                m.contains("\"Bad\""))
                skipped = true;
        EXPECT_TRUE(skipped) << color;
    }
}

TEST(FalseColorMaps, NumLabelsTruncatesNumbersOnly) {
    bool failed = false;
    const auto a = parseFalseColorMap(
        QJsonDocument::fromJson(
            R"({"name": "A", "numLabels": 7.9, "map": [{"threshold": 0, "color": [0,0,0]}]})")
            .object(),
        failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(a.numLabels(), 7);
    const auto b = parseFalseColorMap(
        QJsonDocument::fromJson(
            R"({"name": "B", "numLabels": "7", "map": [{"threshold": 0, "color": [0,0,0]}]})")
            .object(),
        failed);
    EXPECT_FALSE(failed);
    // A string is not converted, even if it holds a number. The count stays at -1 and the parse
    // still succeeds.
    EXPECT_EQ(b.numLabels(), -1);
}

TEST(FalseColorMaps, FailedParsesYieldDefaults) {
    bool failed = false;
    const auto e = parseFalseColorMapEntry(
        QJsonDocument::fromJson(R"({"threshold": "0", "color": [1,2,3]})").object(), failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(e.threshold, 0.0f);
    // Cleared by hand, so that the next check cannot pass on the failure of the entry above.
    failed = false;
    const auto m = parseFalseColorMap(QJsonDocument::fromJson(R"({"map": []})").object(), failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(m.name(), "Default");
    ASSERT_EQ(m.entries().size(), 2u);
    EXPECT_EQ(m.entries()[1].r, 1.0f);
}

TEST(FalseColorMaps, ReversedGradientPutsZeroAtOne) {
    QLinearGradient g;
    // Reversing moves a threshold t to 1 - t: blue at 0 goes to 1, and red goes to the front at 0.
    findFalseColorMap("Obrant")->applyToGradient(g, true);
    const QGradientStops stops = g.stops();
    ASSERT_EQ(stops.size(), 4);
    EXPECT_DOUBLE_EQ(stops.front().first, 0.0);
    EXPECT_EQ(stops.front().second, QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(stops.back().first, 1.0);
    EXPECT_EQ(stops.back().second, QColor(0, 0, 255));
}

TEST(FalseColorMaps, InstalledNamesReachProjectSettings) {
    installPredefinedFalseColorMapNames();
    false_color_settings fresh;
    EXPECT_EQ(fresh.map_name(), "Gamma Scale");

    // A project naming a map this program does not know reads back with the first map.
    std::stringstream stream;
    // Written in the order in which read takes the fields: two doubles, then the name. The second
    // double is the maximum checked below.
    write_value(stream, 0.0);
    write_value(stream, 100.0);
    write_utf8(stream, QStringLiteral("Rainbow"));
    false_color_settings read;
    ASSERT_TRUE(read.read(stream, 200, false_color_settings::illuminance));
    EXPECT_EQ(read.map_name(), "Gamma Scale");
    EXPECT_EQ(read.maximum(false_color_settings::illuminance), 100.0);
}
