// The divided window room through a whole weather year on the real core, the daylight plug-in,
// gendaymtx and the Mannheim weather (black photon-mapping stand-in), its two zones handed to a
// climate-based zone manager driven through the command-line signals, as the zone command modes
// drive it: daylight autonomy, then useful daylight illuminance, then an office-hours schedule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "annual_window_room.h"
#include "cbdm_zone_manager.h"
#include "dovuvuda_autonomy_toolset.h"
#include "occupancy_filter.h"
#include "qt_test_application.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"
#include "zone_results.h"

SOLMERE_QT_TEST_APPLICATION(QApplication, "obrant_cbdm_end_to_end_tests")

using namespace render_output;
namespace dm = dovuvuda_metric;

namespace {

// Waits until the spy has counted this many signals in total, including those that came before the
// call, for at most two minutes. Each wait runs the event loop, so queued signals and timers go on
// working, and returns early when a signal arrives.
bool waitFor(QSignalSpy& spy, int count) {
    QElapsedTimer timer;
    timer.start();
    while (spy.count() < count && timer.elapsed() < 120000) spy.wait(100);
    return spy.count() >= count;
}

// Averages only the samples inside the zone; a zone without such samples gives 0.
double meanY(const AnnualZone& zone) {
    double sum = 0.0;
    int n = 0;
    for (const AnnualSample& s : zone.samples)
        if (s.inside) sum += s.position.y, ++n;
    return n > 0 ? sum / n : 0.0;
}

// One set of four fractions per zone, in zone order. The test takes it at each stage to show that
// these do not move with the metric or the schedule.
std::vector<std::array<float, 4>> halfFractions(const CbdmZoneManager& m) {
    std::vector<std::array<float, 4>> f;
    for (std::size_t z = 0; z < m.zoneCount(); ++z)
        f.push_back(m.zoneInfo(z).statistics.half_dovuvuda_fractions().fractions);
    return f;
}

// The mean of whichever metric is current, per zone, so the same call gives different numbers
// after a change of metric.
std::vector<float> means(const CbdmZoneManager& m) {
    std::vector<float> v;
    for (std::size_t z = 0; z < m.zoneCount(); ++z) v.push_back(m.zoneInfo(z).statistics.mean());
    return v;
}

}  // namespace

TEST(CbdmEndToEnd, DividedWindowRoomThroughTheCommandLineSignals) {
    const front_end_test::AnnualWindowRoom& room = front_end_test::annual_divided_window_room();
    ASSERT_TRUE(room.error.isEmpty()) << room.error.toStdString();
    std::vector<AnnualZone> zones = sensor_point_evaluation::toHourlyZones(room.zones);
    ASSERT_EQ(zones.size(), 2u);
    for (const AnnualZone& z : zones) ASSERT_FALSE(z.samples.empty()) << z.name.toStdString();
    // The zones are told apart by position, not by their order: the one with the smaller mean y is
    // at the window. This has to happen before the zones are moved into the manager.
    const std::size_t windowZone = meanY(zones[0]) < meanY(zones[1]) ? 0 : 1;
    const std::size_t backZone = 1 - windowZone;

    const FalseColorMap map = predefinedFalseColorMaps().front();
    CbdmZoneManager manager(
        320, 200, room.weather, 49.52f, 8.55f, 0.0f, std::move(zones),
        CbdmToolsets{
            .dovuvudaAutonomy = std::make_unique<DovuvudaAutonomyToolset>(300.0f, FalseColor, map, 0.2f),
            .udi = std::make_unique<UdiToolset>(
                100.0f, 300.0f, 3000.0f, dm::UsefulDovuvudaIlluminance::autonomous, FalseColor, map, 0.2f),
            .totalAnnualIlluminance = std::make_unique<TotalAnnualIlluminanceToolset>(FalseColor, map, 0.2f)},
        QImage());
    CbdmZoneManagerCli cli;
    // The signals emitted on cli further down act on the manager only through this connection.
    CbdmZoneManager::connectCli(manager, cli);
    // Both spies are set up before the start, so no signal can be missed.
    QSignalSpy done(&manager, &ZoneManager::doneGeneratingZones);
    QSignalSpy changed(&manager, &ZoneManager::currentZoneChanged);

    manager.start();
    ASSERT_TRUE(waitFor(done, 1));
    // Kept as the reference that the useful-illuminance means must differ from later.
    const std::vector<float> da = means(manager);
    for (std::size_t z = 0; z < 2; ++z) {
        const value_statistics s = manager.zoneInfo(z).statistics;
        EXPECT_TRUE(std::holds_alternative<dm::DovuvudaAutonomy>(s.metric()));
        EXPECT_GE(s.minimum(), 0.0f);
        // Autonomy is held as a fraction from 0 to 1, although the legend gives its unit in per
        // cent.
        EXPECT_LE(s.maximum(), 1.0f);
    }
    // The zone by the window reaches the 300 threshold in a larger share of the time than the one
    // behind it.
    EXPECT_GT(da[windowZone], da[backZone]);
    const std::vector<std::array<float, 4>> fractions = halfFractions(manager);

    // The picture with the legend strip of "Daylight autonomy" / "% (300)".
    const LegendDescription legend = manager.legendDescription();
    EXPECT_EQ(legend.title, QStringLiteral("Daylight autonomy"));
    EXPECT_EQ(legend.unit, QStringLiteral("% (300)"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = manager.currentImage().image;
    const QString path = dir.filePath("zone.png");
    ASSERT_TRUE(saveImageWithLegend(path, 1, picture, legend));
    const QImage saved(path);
    // The legend strip adds 7 % of the width, cut down to whole pixels: a picture 320 wide gains
    // 22, since 22.4 is truncated. The height stays the same.
    EXPECT_EQ(saved.width(), picture.width() + int(0.07 * picture.width()));
    EXPECT_EQ(saved.height(), picture.height());

    emit cli.changeMetric(dm::makeUdiMetric(dm::UsefulDovuvudaIlluminance::autonomous, 100, 300, 3000));
    ASSERT_TRUE(waitFor(changed, 1));
    EXPECT_TRUE(changed[0][0].toBool());
    const std::vector<float> udi = means(manager);
    const auto udiMetric = std::get<dm::UsefulDovuvudaIlluminance>(manager.zoneInfo(0).statistics.metric());
    // Of the three limits 100, 300 and 3000, the autonomous range takes the upper two.
    EXPECT_DOUBLE_EQ(udiMetric.lower, 300.0);
    EXPECT_DOUBLE_EQ(udiMetric.upper, 3000.0);
    EXPECT_NE(udi, da);
    // The half fractions do not depend on the metric chosen.
    EXPECT_EQ(halfFractions(manager), fractions);

    emit cli.changeOccupancyFilter(
        std::make_shared<cbdm::occupancy::CustomFilter>(QTime(9, 0), QTime(17, 0)));
    // The spy's count is cumulative, so 2 means one more change after the switch of metric.
    ASSERT_TRUE(waitFor(changed, 2));
    EXPECT_TRUE(changed[1][0].toBool());
    // The metric is still the same, so the difference comes from counting only the hours from 9:00
    // to 17:00.
    EXPECT_NE(means(manager), udi);
    EXPECT_EQ(halfFractions(manager), fractions);
    // Changing the metric and the schedule updated the results without a second round of zone
    // generation.
    EXPECT_EQ(done.count(), 1);
}
