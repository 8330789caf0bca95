/*
 * Checks how CbdmZoneManager turns hourly illuminance samples into zone pictures, statistics and a
 * legend, and how it announces each change. Every sample holds one value by day and one by night
 * over two days, so the expected figures can be worked out by hand. An evaluation is set off by
 * start() or by a signal from a connected CbdmZoneManagerCli and completes through the event loop,
 * so the tests create their spies first, trigger the change and then wait. toolEnable(false) and
 * toolEnable(true) enclose an evaluation; the first one ends with doneGeneratingZones, later ones
 * with currentZoneChanged(true).
 */
#include "cbdm_zone_manager.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "cbdm_toolbox_widget.h"
#include "dovuvuda_autonomy_toolset.h"
#include "false_color_settings.h"
#include "location_settings.h"
#include "measurement.h"
#include "measurement_creator.h"
#include "occupancy_schedule_widget.h"
#include "render_settings.h"
#include "tool_containers.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"
#include "weather_data.h"

using namespace render_output;
namespace dm = dovuvuda_metric;

namespace {

// Two days: bright from 06:00 to 17:00, dark otherwise, so the daylight hours are the day hours.
weather_data twoDays() {
    weather_data w;
    w.city = QStringLiteral("Mannheim");
    w.country = QStringLiteral("DEU");
    // The index runs on across both days: h = 30 is 06:00 on the second day. Twelve bright hours a
    // day make 24 in all, the number behind the expected hour counts and sums below.
    for (int h = 0; h < 48; ++h) {
        w.time_stamps.push_back(QDateTime(QDate(2026, 6, 1 + h / 24), QTime(h % 24, 0)));
        w.diffuse_horizontal_illuminance.push_back(h % 24 >= 6 && h % 24 < 18 ? 10000.0f : 0.0f);
    }
    return w;
}

// A 2 m square at x0 sampled on a 4 x 4 grid, `dayLux` in the day hours and `nightLux` at night.
AnnualZone squareZone(const QString& name, double x0, float dayLux, float nightLux = 0.0f) {
    AnnualZone z;
    z.name = name;
    // Two triangles sharing a diagonal cover the square at floor height 0, while the samples lie
    // on a plane at 0.85.
    z.triangles = {{vornVector(x0, 0, 0), vornVector(x0 + 2, 0, 0), vornVector(x0 + 2, 2, 0)},
                   {vornVector(x0, 0, 0), vornVector(x0 + 2, 2, 0), vornVector(x0, 2, 0)}};
    z.gridOrigin = vornVector(x0, 0, 0.85);
    z.gridWidth = 2.0f;
    z.gridDepth = 2.0f;
    z.gridColumns = 4;
    z.gridRows = 4;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            AnnualSample s;
            // Dividing by 3 rather than 4 spreads four columns from edge to edge: offsets 0, 0.67,
            // 1.33 and 2 m.
            s.position = vornVector(x0 + 2.0 * c / 3.0, 2.0 * r / 3.0, 0.85);
            s.column = c;
            s.row = r;
            s.inside = true;
            // One value per time stamp of twoDays(), with the same bright hours. The 48 entries
            // and the limits 6 and 18 have to change in both places together.
            for (int h = 0; h < 48; ++h) s.value.push_back(h % 24 >= 6 && h % 24 < 18 ? dayLux : nightLux);
            z.samples.push_back(std::move(s));
        }
    return z;
}

// Waits for the signal behind `spy` to reach `count`.
bool waitFor(QSignalSpy& spy, int count = 1) {
    // A signal that arrived before the call counts at once. Otherwise each wait runs the event
    // loop for up to 50 ms, which delivers queued completions, and the 20 s limit turns a signal
    // that never comes into a failed test instead of a hang.
    QElapsedTimer timer;
    timer.start();
    while (spy.count() < count && timer.elapsed() < 20000) spy.wait(50);
    return spy.count() >= count;
}

// Holds the settings and weather that the managers are built from. Tests declare it before their
// manager, so it is destroyed after it.
struct Fixture {
    false_color_settings scale;
    render_settings settings;
    weather_data weather = twoDays();

    Fixture() {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
    }

    std::unique_ptr<CbdmZoneManager> manager(std::vector<AnnualZone> zones, bool withToolsets = true) {
        return std::make_unique<CbdmZoneManager>(
            64, 48, weather, 49.5f, 8.5f, 12.7f, std::move(zones),
            withToolsets
                ? CbdmToolsets{.dovuvudaAutonomy = std::make_unique<DovuvudaAutonomyToolset>(scale, settings),
                               .udi = std::make_unique<UdiToolset>(scale, settings),
                               .totalAnnualIlluminance =
                                   std::make_unique<TotalAnnualIlluminanceToolset>(scale, settings)}
                : CbdmToolsets{},
            QImage());
    }
    // 1000 lux lies above the 300 lux target in every bright hour and 200 lux below it, so the
    // daylight autonomies are 1 and 0. The second square starts at x = 2, where the first one
    // ends.
    std::unique_ptr<CbdmZoneManager> twoZones() {
        return manager({squareZone("window", 0.0, 1000.0f), squareZone("back", 2.0, 200.0f)});
    }
    // The two zones with the command line connected, their first evaluation done; null when it
    // did not finish.
    std::unique_ptr<CbdmZoneManager> evaluatedTwoZones(CbdmZoneManagerCli& cli) {
        auto m = twoZones();
        CbdmZoneManager::connectCli(*m, cli);
        QSignalSpy done(m.get(), &ZoneManager::doneGeneratingZones);
        m->start();
        // Null is returned because a gtest ASSERT cannot be used in a function that returns a
        // value; the caller asserts on the pointer instead.
        return waitFor(done) ? std::move(m) : nullptr;
    }
};

// An image without pixels also counts as black, so the size has to be checked separately.
bool allBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0)) return false;
    return true;
}

template <typename T>
QList<T*> toolsOf(const ToolboxWidget& box) {
    return box.findChildren<T*>();
}

}  // namespace

TEST(CbdmZoneManager, OneZoneHasNoZoneSelection) {
    Fixture f;
    auto m = f.manager({squareZone("only", 0.0, 1000.0f)});
    ToolboxWidget box;
    // Setting up the tools needs no evaluation, as start() is not called here. The order matters
    // too: the metric toolbox comes first and the schedule second.
    m->setupTools(box);
    ASSERT_EQ(box.tools().size(), 2);
    EXPECT_NE(qobject_cast<CbdmToolboxWidget*>(box.tools()[0]), nullptr);
    auto* occupancy = qobject_cast<OccupancyScheduleWidget*>(box.tools()[1]);
    ASSERT_NE(occupancy, nullptr);
    EXPECT_EQ(occupancy->checkedSchedule(), OccupancyScheduleWidget::DovuvudaHours);
    EXPECT_EQ(occupancy->startTime(), QTime(9, 0));
    EXPECT_TRUE(toolsOf<ZoneSelectionWidget>(box).isEmpty());
}

TEST(CbdmZoneManager, FirstEvaluationFillsZonesAndEnablesTheZoneSelections) {
    Fixture f;
    auto m = f.twoZones();
    ToolboxWidget box;
    m->setupTools(box);
    const auto selections = toolsOf<ZoneSelectionWidget>(box);
    ASSERT_EQ(selections.size(), 3);  // one per metric page
    for (auto* s : selections) EXPECT_FALSE(s->isEnabled());

    // Before the first evaluation the picture already has its full size but is black, and nothing
    // can be measured on it.
    const DisplayImage before = m->zoneImage(0);
    EXPECT_EQ(before.image.size(), QSize(64, 48));
    EXPECT_TRUE(allBlack(before.image));
    EXPECT_FALSE(m->isMeasurable());

    auto* cbdm = qobject_cast<CbdmToolboxWidget*>(box.tools()[0]);
    QList<bool> enabledStates;
    // This runs inside the emission, so it proves that the toolbox is already disabled when
    // toolEnable(false) reaches a listener.
    QObject::connect(m.get(), &CbdmZoneManager::toolEnable, [&](bool on) {
        enabledStates << on;
        if (!on) {
            EXPECT_FALSE(cbdm->isEnabled());
        }
    });
    QSignalSpy done(m.get(), &ZoneManager::doneGeneratingZones);
    QSignalSpy changed(m.get(), &ZoneManager::currentZoneChanged);
    m->start();
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(enabledStates, (QList<bool>{false, true}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(m->isGenerated());
    EXPECT_EQ(m->occupiedHours().size(), 24u);
    for (auto* s : selections) {
        EXPECT_TRUE(s->isEnabled());
        EXPECT_EQ(s->zoneNames(), (QStringList{"window", "back"}));
        EXPECT_EQ(s->currentZone(), 0);
    }

    // 1000 lux meets the target in 24 of 24 hours, a mean of 1, and 200 lux in none, a mean of 0.
    // Of the four half fractions, 200 lux reaches only the first, while 1000 lux reaches all.
    const ZoneInfo window = m->zoneInfo(0), back = m->zoneInfo(1);
    EXPECT_EQ(window.name, QStringLiteral("window"));
    EXPECT_FLOAT_EQ(window.statistics.mean(), 1.0f);
    EXPECT_FLOAT_EQ(back.statistics.mean(), 0.0f);
    EXPECT_EQ(window.statistics.half_dovuvuda_fractions().fractions, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(back.statistics.half_dovuvuda_fractions().fractions, (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_FALSE(allBlack(m->zoneImage(0).image));
    const MeasureData data = m->zoneMeasureData(0);
    EXPECT_EQ(data.pixels->size(), 64u * 48u);
    EXPECT_TRUE(std::holds_alternative<dm::DovuvudaAutonomy>(data.metric));
    const LegendDescription legend = m->legendDescription();
    EXPECT_EQ(legend.title, QStringLiteral("Daylight autonomy"));
    EXPECT_EQ(legend.unit, QStringLiteral("% (300)"));
}

// A share of 0 % is a value of the zone like any other: a rectangle over a zone picture averages
// every pixel of the zone, those at 0 % too, as the zone's own figures do; and one over a room
// that never reaches its target reads 0 %, not nothing.
TEST(CbdmZoneManager, MeasurementsCountTheZonesPixelsAtZeroPercent) {
    Fixture f;
    // The window half (columns 0 and 1) above the 300 lux target all day, the back half never.
    AnnualZone halves = squareZone("halves", 0.0, 1000.0f);
    for (AnnualSample& s : halves.samples)
        if (s.column >= 2) std::fill(s.value.begin(), s.value.end(), 100.0f);
    auto m = f.manager({std::move(halves), squareZone("dark", 2.0, 100.0f)});
    QSignalSpy done(m.get(), &ZoneManager::doneGeneratingZones);
    m->start();
    ASSERT_TRUE(waitFor(done));
    // Columns 0 and 1 hold 8 of the 16 samples at autonomy 1 and the other 8 are at 0, so the mean
    // is 8 / 16 = 0.5.
    ASSERT_FLOAT_EQ(m->zoneInfo(0).statistics.mean(), 0.5f);
    ASSERT_FLOAT_EQ(m->zoneInfo(1).statistics.mean(), 0.0f);

    const RectangleMeasurement whole(QString(), QPoint(0, 0), QPoint(63, 47));
    const std::vector<float> halvesValues = whole.values(m->zoneMeasureData(0));
    ASSERT_FALSE(halvesValues.empty());
    // Leaving out the pixels at 0 % would lift this mean above one half, and counting background
    // pixels as 0 would pull it below, so the narrow tolerance guards against both.
    double sum = 0.0;
    for (float v : halvesValues) sum += v;
    // The step between the halves is interpolated evenly about the middle.
    EXPECT_NEAR(sum / double(halvesValues.size()), 0.5, 0.03);
    EXPECT_TRUE(std::any_of(halvesValues.begin(), halvesValues.end(), [](float v) { return v == 0.0f; }));

    RectangleMeasurement dark(QString(), QPoint(0, 0), QPoint(63, 47));
    EXPECT_FALSE(dark.values(m->zoneMeasureData(1)).empty());
    relabelMeasurement(dark, m->zoneMeasureData(1));
    // The number goes through QLocale to match the decimal separator in use. The second percent
    // sign has no digit after it, so arg() leaves it alone.
    EXPECT_EQ(dark.label(), QStringLiteral("%1 % average").arg(QLocale().toString(0.0, 'f', 1)));
}

TEST(CbdmZoneManager, MetricAndScheduleChangesEvaluateAgainKeepingTheHalfDaylightFractions) {
    Fixture f;
    auto m = f.manager({squareZone("window", 0.0, 1000.0f, 50.0f), squareZone("back", 2.0, 200.0f)});
    CbdmZoneManagerCli cli;
    CbdmZoneManager::connectCli(*m, cli);
    QSignalSpy done(m.get(), &ZoneManager::doneGeneratingZones);
    QSignalSpy changed(m.get(), &ZoneManager::currentZoneChanged);
    m->start();
    ASSERT_TRUE(waitFor(done));
    const ZoneInfo firstWindow = m->zoneInfo(0), firstBack = m->zoneInfo(1);

    // The limits sent here, 150 to 3000 lux, would count the back zone's 200 lux as useful and
    // give it a mean of 1. The mean of 0 expected below shows that the request selects the metric
    // but does not replace the tool set's limits.
    emit cli.changeMetric(dm::makeUdiMetric(dm::UsefulDovuvudaIlluminance::autonomous, 100, 150, 3000));
    ASSERT_TRUE(waitFor(changed));
    EXPECT_TRUE(changed[0][0].toBool());
    const ZoneInfo udiBack = m->zoneInfo(1);
    EXPECT_TRUE(std::holds_alternative<dm::UsefulDovuvudaIlluminance>(udiBack.statistics.metric()));
    // The UDI tool set's own bin (300 to 2000 lux) is the one evaluated.
    EXPECT_FLOAT_EQ(udiBack.statistics.mean(), 0.0f);
    EXPECT_FLOAT_EQ(m->zoneInfo(0).statistics.mean(), 1.0f);
    EXPECT_EQ(m->legendDescription().title, QStringLiteral("Useful daylight illuminance"));

    // Both ends of the schedule count: 00:00 to 05:00 takes six hourly stamps a day, 12 over the
    // two days, and none of them is bright.
    emit cli.changeOccupancyFilter(std::make_shared<cbdm::occupancy::CustomFilter>(QTime(0, 0), QTime(5, 0)));
    ASSERT_TRUE(waitFor(changed, 2));
    EXPECT_EQ(m->occupiedHours().size(), 12u);
    EXPECT_FLOAT_EQ(m->zoneInfo(0).statistics.mean(), 0.0f);  // 50 lux at night
    // The half fractions stay those of the first evaluation. Worked out again at 50 lux, the
    // window could not keep four ones, since even 200 lux reaches only the first level.
    for (std::size_t z = 0; z < 2; ++z)
        EXPECT_EQ(m->zoneInfo(z).statistics.half_dovuvuda_fractions().fractions,
                  (z == 0 ? firstWindow : firstBack).statistics.half_dovuvuda_fractions().fractions);
    EXPECT_EQ(done.count(), 1);
}

// A metric chosen is shown only once it is evaluated: until then the legend, the colours and the
// measured metric stay with the pictures on show.
TEST(CbdmZoneManager, AChosenMetricShowsOnlyOnceEvaluated) {
    Fixture f;
    CbdmZoneManagerCli cli;
    auto m = f.evaluatedTwoZones(cli);
    ASSERT_TRUE(m);
    const QImage daPicture = m->zoneImage(0).image;
    // Legend title, legend range, measured metric and picture have to agree at every moment, so
    // they are checked together, once right after the choice and once from inside the evaluation.
    const auto showsDaylightAutonomy = [&] {
        const LegendDescription legend = m->legendDescription();
        EXPECT_EQ(legend.title, QStringLiteral("Daylight autonomy"));
        EXPECT_FLOAT_EQ(legend.maximum, 100.0f);
        EXPECT_TRUE(std::holds_alternative<dm::DovuvudaAutonomy>(m->zoneMeasureData(0).metric));
        EXPECT_EQ(m->zoneImage(0).image, daPicture);
    };

    QSignalSpy changed(m.get(), &ZoneManager::currentZoneChanged);
    QList<bool> enabledStates;
    QObject::connect(m.get(), &CbdmZoneManager::toolEnable, m.get(), [&](bool on) {
        enabledStates << on;
        if (!on) {
            SCOPED_TRACE("evaluating");
            showsDaylightAutonomy();
        }
    });
    emit cli.changeMetric(dm::TotalAnnualIlluminance{});
    // The choice moves currentToolset() at once, while shownToolset() follows only when the
    // evaluation is complete.
    EXPECT_NE(m->currentToolset(), m->shownToolset());
    {
        SCOPED_TRACE("chosen");
        showsDaylightAutonomy();
    }
    ASSERT_TRUE(waitFor(changed));
    EXPECT_EQ(enabledStates, (QList<bool>{false, true}));

    EXPECT_EQ(m->shownToolset(), m->currentToolset());
    // The top of the legend is derived from the samples of all zones together, so one scale serves
    // every zone picture.
    std::vector<float> all;
    for (std::size_t z = 0; z < m->zoneCount(); ++z) {
        const ZoneInfo info = m->zoneInfo(z);
        all.insert(all.end(), info.statistics.samples().begin(), info.statistics.samples().end());
    }
    const LegendDescription legend = m->legendDescription();
    EXPECT_EQ(legend.title, QStringLiteral("Total annual illuminance"));
    EXPECT_FLOAT_EQ(legend.minimum, 0.0f);
    EXPECT_FLOAT_EQ(legend.maximum, niceRangeMaximum(all));
    EXPECT_TRUE(std::holds_alternative<dm::TotalAnnualIlluminance>(m->zoneMeasureData(0).metric));
    EXPECT_NE(m->zoneImage(0).image, daPicture);
}

// The next evaluation is drawn beside the pictures on show: until it completes, the picture, its
// values and its mask are those its legend and figures describe, however far the drawing has got.
TEST(CbdmZoneManager, ThePicturesOnShowStayWholeWhileTheNextIsDrawn) {
    Fixture f;
    CbdmZoneManagerCli cli;
    auto m = f.evaluatedTwoZones(cli);
    ASSERT_TRUE(m);
    const QImage shown = m->zoneImage(0).image;
    // The contents are copied, not the pointer, because the later comparison needs the values as
    // they are now.
    const std::vector<Rgb> values = *m->zoneMeasureData(0).pixels;
    ASSERT_NE(m->zoneMeasureData(0).mask, nullptr);
    const std::vector<bool> mask = *m->zoneMeasureData(0).mask;

    QSignalSpy changed(m.get(), &ZoneManager::currentZoneChanged);
    emit cli.changeMetric(dm::TotalAnnualIlluminance{});
    // Events are processed until the evaluation has begun. Leaving the loop at that moment keeps
    // its completion undelivered, which the checks below depend on.
    QElapsedTimer timer;
    timer.start();
    while (!m->isEvaluating() && timer.elapsed() < 20000) QCoreApplication::processEvents();
    ASSERT_TRUE(m->isEvaluating());
    // The drawing's tasks all run to their end; its completion waits for this thread's events.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(m->isEvaluating());
    EXPECT_EQ(m->zoneImage(0).image, shown);
    EXPECT_EQ(*m->zoneMeasureData(0).pixels, values);
    EXPECT_EQ(*m->zoneMeasureData(0).mask, mask);
    EXPECT_EQ(m->legendDescription().unit, QStringLiteral("% (300)"));

    ASSERT_TRUE(waitFor(changed));
    EXPECT_EQ(m->legendDescription().unit, QStringLiteral("klux h"));
    EXPECT_NE(*m->zoneMeasureData(0).pixels, values);
}

TEST(CbdmZoneManager, ChangesThatNeedNoEvaluation) {
    Fixture f;
    CbdmZoneManagerCli cli;
    auto m = f.evaluatedTwoZones(cli);
    ASSERT_TRUE(m);

    QSignalSpy changed(m.get(), &ZoneManager::currentZoneChanged);
    QSignalSpy newZone(m.get(), &ZoneManager::newCurrentZone);
    QSignalSpy enable(m.get(), &CbdmZoneManager::toolEnable);
    QSignalSpy progress(m.get(), &ZoneManager::generationProgress);
    // Gamma changes the look of the pictures but not the results, so the notice comes within the
    // call and carries false, where a new evaluation sends true.
    m->setGamma(1.8f);
    EXPECT_FLOAT_EQ(m->gamma(), 1.8f);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed[0][0].toBool());
    EXPECT_EQ(newZone.count(), 0);

    const CbdmToolset* before = m->currentToolset();
    // The fixture has no tool set for either of these metrics, so both requests leave the current
    // one in place.
    emit cli.changeMetric(dm::AnnualHourlyIlluminance{});
    emit cli.changeMetric(dm::Undefined{});
    EXPECT_EQ(m->currentToolset(), before);

    ToolboxWidget box;
    m->setupTools(box);
    auto* selection = toolsOf<ZoneSelectionWidget>(box).first();
    EXPECT_TRUE(selection->isEnabled());  // made after the evaluation
    // Choosing a zone raises newCurrentZone and not currentZoneChanged, whose count stays at the
    // one from the gamma change.
    selection->selectZone(1, true);
    EXPECT_EQ(m->currentZoneIndex(), 1);
    EXPECT_EQ(newZone.count(), 1);
    EXPECT_EQ(m->currentImage().image.size(), QSize(64, 48));

    // An evaluation could still be started from the event loop, so some time has to pass before
    // its absence means anything. The spies were made after the first evaluation, so they count
    // these changes alone.
    QTest::qWait(30);
    EXPECT_FALSE(m->isEvaluating());
    EXPECT_EQ(enable.count(), 0);
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(CbdmZoneManager, AChangeDuringAnEvaluationRunsAfterIt) {
    Fixture f;
    auto m = f.twoZones();
    CbdmZoneManagerCli cli;
    CbdmZoneManager::connectCli(*m, cli);
    QSignalSpy done(m.get(), &ZoneManager::doneGeneratingZones);
    QSignalSpy changed(m.get(), &ZoneManager::currentZoneChanged);
    // Asks for another metric from within the notice that the first evaluation begins. The test on
    // done keeps the second evaluation from sending the request again.
    QObject::connect(m.get(), &CbdmZoneManager::toolEnable, m.get(), [&](bool on) {
        if (!on && done.count() == 0) emit cli.changeMetric(dm::TotalAnnualIlluminance{});
    });
    m->start();
    ASSERT_TRUE(waitFor(done));
    // The first completion still shows the metric it evaluated.
    EXPECT_TRUE(std::holds_alternative<dm::DovuvudaAutonomy>(m->zoneInfo(0).statistics.metric()));
    ASSERT_TRUE(waitFor(changed));
    EXPECT_TRUE(changed[0][0].toBool());
    const ZoneInfo window = m->zoneInfo(0);
    EXPECT_TRUE(std::holds_alternative<dm::TotalAnnualIlluminance>(window.statistics.metric()));
    // 24 bright hours at 1000 lux add up to 24,000 lux h, stored as 0.24, so a stored 1 stands for
    // 100 klux h.
    EXPECT_NEAR(window.statistics.mean(), 24 * 1000.0 / 100000.0, 1e-6);
    EXPECT_FALSE(m->isEvaluating());
}

TEST(CbdmZoneManager, SiteInfoFramingAndMissingToolSets) {
    Fixture f;
    location_settings site;
    site.latitude = 52.5f;
    site.longitude = -13.4f;
    site.north_angle = 33.9f;
    CbdmZoneManager located(32, 16, f.weather, site, {squareZone("a", 0.0, 1.0f)}, CbdmToolsets{}, QImage());
    EXPECT_EQ(located.weatherInfo().city, QStringLiteral("Mannheim"));
    EXPECT_FLOAT_EQ(located.weatherInfo().latitude, 52.5f);
    // The fraction of the north angle is cut off, not rounded: 33.9 gives 33, and the fixture's
    // 12.7 gives 12 below.
    EXPECT_EQ(located.weatherInfo().orientation, 33);
    EXPECT_EQ(located.framing().kind, ZoneImageFraming::Fit);
    EXPECT_DOUBLE_EQ(located.framing().zoom, 0.9);
    EXPECT_EQ(f.manager({})->weatherInfo().orientation, 12);

    // The zone list is empty, so the framed area can come only from the four bounds, of which the
    // second is the right edge.
    CbdmZoneManager framed(32, 16, -1.0f, 5.0f, 3.0f, -1.0f, f.weather, site, {}, CbdmToolsets{}, QImage());
    EXPECT_EQ(framed.framing().kind, ZoneImageFraming::Area);
    EXPECT_DOUBLE_EQ(framed.framing().right, 5.0);

    // Without tool sets: no legend, the undefined metric, grey pictures.
    EXPECT_EQ(located.legendDescription().mode, NoMapping);
    const MeasureData data = located.zoneMeasureData(0);
    EXPECT_EQ(data.pixels, nullptr);
    EXPECT_TRUE(std::holds_alternative<dm::Undefined>(data.metric));
    // An evaluation without tool sets still runs to completion and yields pictures of the
    // requested size, with statistics whose metric is undefined.
    QSignalSpy done(&located, &ZoneManager::doneGeneratingZones);
    located.start();
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(located.zoneImage(0).image.size(), QSize(32, 16));
    EXPECT_TRUE(std::holds_alternative<dm::Undefined>(located.zoneInfo(0).statistics.metric()));
}

TEST(CbdmZoneManager, DestroyedWhileEvaluating) {
    Fixture f;
    auto m = f.twoZones();
    QSignalSpy enable(m.get(), &CbdmZoneManager::toolEnable);
    m->start();
    // The first toolEnable marks the start of the evaluation, so the manager is destroyed in the
    // middle of it.
    ASSERT_TRUE(waitFor(enable));
    EXPECT_TRUE(m->isEvaluating());
    m.reset();
    // Gives leftover tasks and events time to run after the manager is gone. No expectation
    // follows; the test passes by getting through this wait without a crash.
    QTest::qWait(150);
}
