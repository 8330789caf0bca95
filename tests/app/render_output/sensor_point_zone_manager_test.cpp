// The zones of a sensor-point evaluation: drawn on the thread pool, summarised per zone (with the
// national daylight-factor targets for daylight factors), selectable, repainted on mapping changes.
#include "sensor_point_zone_manager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>

#include "builtin_tables.h"
#include "color_mapping_toolset.h"
#include "false_color_map.h"
#include "false_color_settings.h"
#include "location_settings.h"
#include "render_settings.h"
#include "tool_containers.h"

using namespace render_output;

namespace {

// A 2 m square at x0 sampled on a 4 x 4 grid; sample k holds values[k % values.size()]; the last
// sample is flagged invalid and holds `invalidValue`.
Zone<float> squareZone(const QString& name, double x0, const std::vector<float>& values, float invalidValue) {
    Zone<float> z;
    // The square is split along its diagonal from (x0, 0) to (x0 + 2, 2), so the two triangles
    // cover it without overlap.
    z.name = name;
    z.triangles = {{vornVector(x0, 0, 0), vornVector(x0 + 2, 0, 0), vornVector(x0 + 2, 2, 0)},
                   {vornVector(x0, 0, 0), vornVector(x0 + 2, 2, 0), vornVector(x0, 2, 0)}};
    z.gridOrigin = vornVector(x0, 0, 0.85);
    z.gridWidth = 2.0f;
    z.gridDepth = 2.0f;
    z.gridColumns = 4;
    z.gridRows = 4;
    // Samples are stored column by column, so sample k has column k / 4 and row k % 4. With four
    // values each row of the grid therefore carries one of them: k = 6 is column 1, row 2 and gets
    // values[2].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            ZoneMeasurementSample<float> s;
            // Four samples over 2 m stand 2/3 m apart, so the first and last lie on the square's
            // edges: 0, 0.67, 1.33 and 2.
            s.position = vornVector(x0 + 2.0 * c / 3.0, 2.0 * r / 3.0, 0.85);
            s.column = c;
            s.row = r;
            // The size before the push is the index of the sample being built; taken after it, the
            // values would shift by one and the flag would land on another sample.
            const std::size_t k = z.samples.size();
            s.inside = k != 15;
            s.value = s.inside ? values[k % values.size()] : invalidValue;
            z.samples.push_back(s);
        }
    return z;
}

// What a manager is built from. As a member of the fixture it outlives the managers, which are
// locals of the test bodies.
struct Project {
    false_color_settings scale;
    render_settings settings;
    location_settings location;
    Project() {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
        settings.exposure = 0.25f;
    }
};

// Returns the first tool in the box that is a T, or null when there is none, so callers have to
// check before using it.
template <typename T>
T* toolOf(const ToolboxWidget& box) {
    for (Tool* t : box.tools())
        if (auto* found = qobject_cast<T*>(t)) return found;
    return nullptr;
}

class SensorPointZones : public ::testing::Test {
protected:
    // Builds a manager for a 64 x 48 picture that has not started drawing; a test has to call
    // generate() before it reads statistics or coloured pictures.
    std::unique_ptr<SensorPointZoneManager> make(int resultType) {
        std::vector<Zone<float>> zones;
        // Daylight factors in percent: 1 %, 2 %, 3 %, 5 % (the invalid sample would be 90 %).
        zones.push_back(squareZone(QStringLiteral("Kitchen"), 0.0, {1.0f, 2.0f, 3.0f, 5.0f}, 9000.0f));
        // One value for all samples, so the mean of this zone is known without counting.
        zones.push_back(squareZone(QStringLiteral("Living"), 3.0, {4.0f}, 9000.0f));
        return std::make_unique<SensorPointZoneManager>(
            resultType, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, project.location, 64, 48,
            std::make_unique<ColorMappingToolset>(project.scale, project.settings), std::move(zones));
    }
    // Starts the drawing and returns whether it ended within 20 seconds. The spy is attached
    // before start(), and the count is looked at before waiting, because wait() only notices a
    // signal that comes after it is called. Waiting runs the event loop, which also delivers
    // signals queued by the pool's threads.
    static bool generate(SensorPointZoneManager& m) {
        QSignalSpy done(&m, &ZoneManager::doneGeneratingZones);
        m.start();
        return done.count() > 0 || done.wait(20000);
    }
    Project project;
};

TEST_F(SensorPointZones, BlackAndNotGeneratedBeforeTheDrawingThenSignalsInOrder) {
    auto m = make(1);
    EXPECT_FALSE(m->isGenerated());
    const QImage before = m->zoneImage(0).image;
    ASSERT_EQ(before.size(), QSize(64, 48));
    // The mask drops the alpha byte, so only red, green and blue have to be zero.
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) ASSERT_EQ(before.pixel(x, y) & 0xffffff, 0u);

    // All handlers append to one list, which makes the order between different signals comparable
    // and not just their number.
    QStringList order;
    QObject::connect(m.get(), &SensorPointZoneManager::zoneSelectionSetupZoneSelection,
                     [&](std::vector<ZoneInfo> z) { order << QStringLiteral("setup %1").arg(z.size()); });
    QObject::connect(m.get(), &SensorPointZoneManager::zoneSelectionSelectZone,
                     [&](int i, bool notify) { order << QStringLiteral("select %1 %2").arg(i).arg(notify); });
    QObject::connect(m.get(), &SensorPointZoneManager::zoneSelectionEnable,
                     [&](bool on) { order << QStringLiteral("enable %1").arg(on); });
    // Only the final step is noted, since the steps before it would make the expected list depend
    // on how the drawing is divided.
    QObject::connect(m.get(), &ZoneManager::generationProgress, [&](double p) {
        if (p == 1.0) order << QStringLiteral("progress 1");
    });
    QObject::connect(m.get(), &ZoneManager::doneGeneratingZones, [&] { order << QStringLiteral("done"); });
    ASSERT_TRUE(generate(*m));
    // The list of zones has to come before the selection, as the selection widget refuses an index
    // outside its list. Zone 0 is selected with notify off, and "done" comes last, when everything
    // else is already usable.
    EXPECT_EQ(order, (QStringList{"setup 2", "select 0 0", "enable 1", "progress 1", "done"}));
    EXPECT_TRUE(m->isGenerated());

    // The drawn zone has colour inside its mask.
    const QImage after = m->zoneImage(0).image;
    int lit = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) lit += (after.pixel(x, y) & 0xffffff) != 0;
    // More than 768 of the 3072 pixels must have colour; a few stray pixels would not do.
    EXPECT_GT(lit, 64 * 48 / 4);
    EXPECT_EQ(m->zoneMeasureData(0).pixels->size(), std::size_t(64 * 48));
}

TEST_F(SensorPointZones, InvalidSamplesAreLeftOutOfTheStatistics) {
    auto m = make(1);
    ASSERT_TRUE(generate(*m));
    const ZoneInfo info = m->zoneInfo(0);
    const value_statistics& kitchen = info.statistics;
    // 16 grid samples less the flagged one. The statistics hold a hundredth of the sample's
    // number, so 5.0 comes back as 0.05; the flagged 9000 would set the maximum if it were
    // counted.
    EXPECT_EQ(kitchen.samples().size(), 15u);
    EXPECT_FLOAT_EQ(kitchen.maximum(), 0.05f);
    EXPECT_FLOAT_EQ(kitchen.minimum(), 0.01f);
    EXPECT_EQ(m->zoneInfo(1).name, QStringLiteral("Living"));
    EXPECT_FLOAT_EQ(m->zoneInfo(1).statistics.mean(), 0.04f);
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class SensorPointZoneTypes : public SensorPointZones, public ::testing::WithParamInterface<int> {};

TEST_P(SensorPointZoneTypes, TargetFractionsOnlyForDaylightFactors) {
    const int type = GetParam();
    auto m = make(type);
    ASSERT_TRUE(generate(*m));
    for (std::size_t z = 0; z < m->zoneCount(); ++z) {
        const ZoneInfo info = m->zoneInfo(z);
        const auto& fractions = info.statistics.target_fractions();
        if (type != 2) {
            EXPECT_TRUE(fractions.empty());
            continue;
        }
        // Stops the test on a mismatch, because the loop below indexes the table of targets with
        // the rows of the fractions.
        ASSERT_EQ(fractions.size(), en17037_national_targets.size());
        EXPECT_EQ(fractions.size(), 34u);
        // Recount: the share of valid samples at or above each row's four targets.
        const std::vector<float>& values = info.statistics.samples();
        for (std::size_t row = 0; row < fractions.size(); ++row) {
            const national_dovuvuda_target& t = en17037_national_targets[row];
            EXPECT_EQ(fractions[row].target.nation, t.nation);
            // The order of the four targets must match the order of fractions[row].fractions, as
            // both are read with the same k.
            const float targets[4] = {t.d100lx, t.d300lx, t.d500lx, t.d750lx};
            for (int k = 0; k < 4; ++k) {
                // Example for Kitchen: against a target of 0.025 the samples of 0.03 (four) and
                // 0.05 (three, as the fourth is flagged) count, which gives 7 / 15. Living, with
                // equal samples, gives either 0 or 1.
                const auto n =
                    std::count_if(values.begin(), values.end(), [&](float v) { return v >= targets[k]; });
                EXPECT_FLOAT_EQ(fractions[row].fractions[k], float(n) / float(values.size()))
                    << t.nation.toStdString() << " " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ResultTypes, SensorPointZoneTypes, ::testing::Values(0, 1, 2));

TEST_F(SensorPointZones, SelectionIgnoresNoZoneAndAMappingChangeRepaintsOnly) {
    auto m = make(1);
    ToolboxWidget box;
    m->setupTools(box);
    auto* selection = toolOf<ZoneSelectionWidget>(box);
    auto* mapping = toolOf<ColorMappingWidget>(box);
    ASSERT_TRUE(selection && mapping);
    EXPECT_FALSE(selection->isEnabled());
    ASSERT_TRUE(generate(*m));
    EXPECT_TRUE(selection->isEnabled());
    EXPECT_EQ(selection->zoneNames(), (QStringList{"Kitchen", "Living"}));

    // Attached after the drawing, so the selection of zone 0 made there is not counted.
    QSignalSpy newZone(m.get(), &ZoneManager::newCurrentZone);
    ASSERT_TRUE(selection->selectZone(1, true));
    EXPECT_EQ(m->currentZoneIndex(), 1);
    EXPECT_EQ(newZone.count(), 1);
    // An empty list reports -1: the manager keeps its zone.
    selection->setupZoneSelection({});
    EXPECT_EQ(m->currentZoneIndex(), 1);
    EXPECT_EQ(newZone.count(), 1);

    QSignalSpy changed(m.get(), &ZoneManager::currentZoneChanged);
    // Switches to whichever mapping is not active, so this is a real change whatever the toolset
    // starts with.
    mapping->setMapping(mapping->mapping() == FalseColor ? NoMapping : FalseColor, true);
    // At least one signal is needed before first() may be read; a mapping change may announce
    // itself more than once.
    ASSERT_GE(changed.count(), 1);
    EXPECT_FALSE(changed.first().first().toBool());
    m->setGamma(1.8f);
    EXPECT_FALSE(changed.last().first().toBool());
    EXPECT_FLOAT_EQ(m->gamma(), 1.8f);
}

}  // namespace

// Zone pictures draw values above the range's top in its top colour: their legend (shared by the
// zone report's pictures) says so when a zone holds such values, as the climate-based zones' does.
TEST_F(SensorPointZones, TheLegendSaysWhenAZoneLiesAboveItsRange) {
    project.settings.result_type = 2;  // daylight factors, in false colour over 0 to 8 %
    // One run on each side of the range's top of 8: Kitchen stays at 2 in both, so Living alone
    // decides, with 4 inside and 12 above.
    for (const float living : {4.0f, 12.0f}) {
        std::vector<Zone<float>> zones;
        zones.push_back(squareZone(QStringLiteral("Kitchen"), 0.0, {2.0f}, 2.0f));
        // The flagged sample holds the same number as the valid ones, so it cannot change the
        // outcome.
        zones.push_back(squareZone(QStringLiteral("Living"), 3.0, {living}, living));
        SensorPointZoneManager m(2, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, project.location, 64,
                                 48, std::make_unique<ColorMappingToolset>(project.scale, project.settings),
                                 std::move(zones));
        ASSERT_TRUE(generate(m));
        const LegendDescription legend = m.legendDescription();
        ASSERT_EQ(legend.mode, FalseColor);
        // The expectation below compares with 8, so it only means something while the range ends
        // there.
        ASSERT_FLOAT_EQ(legend.maximum, 8.0f);
        EXPECT_EQ(legend.aboveRange, living > 8.0f) << living;
    }
}
