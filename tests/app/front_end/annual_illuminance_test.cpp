// The annual illuminance calculation with its engine parts replaced: the order of statuses and
// failures, progress, the direction sets, the per-point combination and its bounds, and the
// parallel mapping's order. The sky matrix of the Mannheim file comes from the real gendaymtx.
#include "annual_illuminance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "dcm_sky_illuminance.h"
#include "direct_sun.h"
#include "direction_sets.h"
#include "epw_reader.h"
#include "job_stop.h"
#include "plugin_folder.h"
#include "scene.h"
#include "solmere_test_paths.h"

using namespace sensor_point_evaluation;

namespace {

// Makes the one QCoreApplication of the test process on first use and does nothing when one
// exists. Qt keeps references to argc and argv for the application's whole life, so both are
// static; the object is never deleted, so later tests find it in place.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "obrant_annual_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Two spring days in UTC with sun, sky and a dew point in every hour.
weather_data twoDays() {
    weather_data w;
    w.latitude = 49.52f;
    w.longitude = 8.55f;
    for (int h = 0; h < 48; ++h) {
        w.time_stamps.push_back(
            QDateTime(QDate(2021, 3, 21), QTime(0, 0), QTimeZone::utc()).addSecs(3600 * h));
        // Hours 6 to 17 inclusive are lit, twelve records a day and 24 over the two days; the
        // other hours carry zero radiation and illuminance, which gives the tests their dark
        // hours, such as hour 0.
        const bool day = h % 24 >= 6 && h % 24 <= 17;
        w.direct_normal_radiation.push_back(day ? 400.0f : 0.0f);
        w.diffuse_horizontal_radiation.push_back(day ? 120.0f : 0.0f);
        w.diffuse_horizontal_illuminance.push_back(day ? 15000.0f : 0.0f);
        w.dew_point_temperature.push_back(5.0f);
    }
    return w;
}

sky_matrix::Column uniformColumn(float luminance) {
    sky_matrix::Column c;
    c.fill(luminance);
    return c;
}

// The engine's parts as test doubles: a matrix of the given status (uniform luminance 1000 in
// every hour) and coefficients that grow with the point index.
class FakeCalculation : public ComponentAnnualIlluminanceCalculation {
public:
    // The base class takes the longitude before the latitude, and with the opposite sign to the
    // weather data: 8.55 there is -8.55 here. The cbdm functions below take the latitude first, so
    // the two argument orders must not be mixed up. The default of SIZE_MAX sets no bound on the
    // points that get coefficients.
    FakeCalculation(const weather_data& w, bool approximation,
                    sky_matrix::Status skyStatus = sky_matrix::Status::Ok,
                    std::size_t coefficientPoints = SIZE_MAX)
        : ComponentAnnualIlluminanceCalculation(
              w, -8.55f, 49.52f, 0.0f, true,
              approximation ? SunPositionApproximation::patchCentres : SunPositionApproximation::none,
              approximation),
          skyStatus_(skyStatus),
          coefficientPoints_(coefficientPoints) {}

    // What the calculation handed to computeCoefficients, copied for the tests to compare. These
    // stay empty, and the flag false, when the evaluation ends before that call.
    std::vector<vornVector> sunDirections, patchCentres;
    std::vector<bool> usedSunDirections;
    bool coefficientsComputed = false;
    std::vector<double>* progressLog = nullptr;

protected:
    // One column for each time stamp, with the rotation ignored. For a status other than Ok the
    // columns stay empty, so only the status can tell the calculation what happened.
    sky_matrix::Result createSkyMatrix(const weather_data& w, float) override {
        sky_matrix::Result r;
        r.status = skyStatus_;
        if (skyStatus_ == sky_matrix::Status::Ok)
            r.columns.assign(w.time_stamps.size(), uniformColumn(1000.0f));
        return r;
    }
    // Point n gets 0.001 x (n + 1) for direct sun and direct sky, half of that for indirect sun
    // and a quarter for indirect sky. Point 1 thus has 0.002 direct and 0.001 indirect sun, the
    // numbers the direction set test works with.
    bool computeCoefficients(scene*, const std::vector<vornVector>& positions,
                             const std::vector<std::size_t>&, const std::vector<vornVector>&,
                             const std::vector<vornVector>& sun, const std::vector<vornVector>& patches,
                             Coefficients& out, const ProgressFunction& progress,
                             std::int32_t& sessionValue) override {
        coefficientsComputed = true;
        sunDirections = sun;
        patchCentres = patches;
        // Copied here because the calculation must have marked the directions in use before it
        // asks for coefficients; a copy taken after the run would not show that order.
        usedSunDirections = usedSunDirections_;
        // Half of the simulation's own range; the calculation scales it before the caller sees it.
        progress(0.5);
        // A limit below the number of points leaves the lists shorter than the positions, which is
        // how a test gets points without coefficients.
        const std::size_t count = std::min(positions.size(), coefficientPoints_);
        for (std::size_t n = 0; n < count; ++n) {
            const float scale = 0.001f * static_cast<float>(n + 1);
            out.directSun.emplace_back(sun.size(), scale);
            out.indirectSun.emplace_back(sun.size(), 0.5f * scale);
            render::DcmRecord record;
            record.fill(scale);
            out.directSky.push_back(record);
            record.fill(0.25f * scale);
            out.indirectSky.push_back(record);
        }
        // An arbitrary non-zero mark: a result holding 7 took its session value from here, one
        // holding 0 did not.
        sessionValue = 7;
        return true;
    }

private:
    sky_matrix::Status skyStatus_;
    std::size_t coefficientPoints_;
};

// The result of one evaluation together with the status texts and progress values it reported, in
// the order they arrived.
struct AnnualRun {
    EvaluationResult<AnnualIlluminance> result;
    std::vector<QString> statuses;
    std::vector<double> progress;
};

// Runs the calculation on points that share one position and one upward normal, so differences
// between them come from the coefficients alone. The scene is null, which works because the
// doubles never touch it and because the check for a full year of weather concerns the scene's own
// weather record; two days are enough here.
AnnualRun evaluate(ComponentAnnualIlluminanceCalculation& calculation, std::size_t points) {
    ensureApplication();
    AnnualRun run;
    const std::vector<vornVector> positions(points, vornVector(0, 0, 1));
    const std::vector<std::size_t> indices(points, 0);
    const std::vector<vornVector> normals{{0, 0, 1}};
    run.result = calculation.evaluate(
        nullptr, positions, indices, normals, [&run](const QString& s) { run.statuses.push_back(s); },
        [&run](double p) { run.progress.push_back(p); });
    return run;
}

// The size checks come first because the loop indexes all five series by hour. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void expectConsistent(const AnnualIlluminance& a, std::size_t hours) {
    ASSERT_EQ(a.directSun.size(), hours);
    ASSERT_EQ(a.indirectSun.size(), hours);
    ASSERT_EQ(a.directSky.size(), hours);
    ASSERT_EQ(a.indirectSky.size(), hours);
    ASSERT_EQ(a.total.size(), hours);
    // The sums are compared exactly, and float addition depends on its order: direct sun, indirect
    // sun, direct sky, then indirect sky. Adding them in another order in the calculation can
    // change the last bits and fail here.
    for (std::size_t h = 0; h < hours; ++h)
        EXPECT_EQ(a.total[h],
                  ((0.0f + a.directSun[h]) + a.indirectSun[h] + a.directSky[h]) + a.indirectSky[h])
            << "hour " << h;
}

// The program that makes the sky matrix, as the messages name it.
QString gendaymtx() {
    ensureApplication();
    // The expected messages are compared as whole strings, so the path needs the same native
    // separators as in the calculation's text.
    return QDir::toNativeSeparators(sky_matrix::gendaymtxProgram());
}

}  // namespace

// The double returns its failure at once, so it is known before the coefficients would start.
// AlongsideCalculation further down covers a failure that comes while they are already running.
TEST(AnnualIlluminance, SkyMatrixFailureEndsBeforeTheSimulation) {
    // The message names gendaymtx and why it gave no matrix.
    const struct {
        sky_matrix::Status status;
        QString message;
    } cases[] = {
        {sky_matrix::Status::GendaymtxFailed,
         "Could not create sky matrix: " + gendaymtx() + " ended with an error."},
        {sky_matrix::Status::ColumnCountMismatch,
         "Could not create sky matrix: " + gendaymtx() +
             " gave not one column for each hour of the weather file."},
    };
    for (const auto& c : cases) {
        FakeCalculation calculation(twoDays(), true, c.status);
        const AnnualRun run = evaluate(calculation, 3);
        EXPECT_EQ(run.result.errorMessage.toStdString(), c.message.toStdString());
        // Only the first status may appear; the one announcing the computation belongs to a matrix
        // that succeeded.
        EXPECT_EQ(run.statuses, std::vector<QString>{QStringLiteral("Processing weather file.")});
        EXPECT_TRUE(run.progress.empty());
        EXPECT_FALSE(calculation.coefficientsComputed);
        // A failed evaluation still hands back a list, empty but not null, so callers can look
        // into it without a check of their own.
        ASSERT_TRUE(run.result.values);
        EXPECT_TRUE(run.result.values->empty());
        EXPECT_EQ(run.result.sessionValue, 0);
    }
}

TEST(AnnualIlluminance, FiveSeriesPerPointInPointOrderWithProgress) {
    const weather_data w = twoDays();
    FakeCalculation calculation(w, true);
    const AnnualRun run = evaluate(calculation, 5);
    ASSERT_TRUE(run.result.errorMessage.isEmpty()) << run.result.errorMessage.toStdString();
    EXPECT_EQ(run.statuses, (std::vector<QString>{QStringLiteral("Processing weather file."),
                                                  QStringLiteral("Computing annual illuminance.")}));
    EXPECT_EQ(run.result.sessionValue, 7);
    ASSERT_EQ(run.result.values->size(), 5u);
    for (const auto& a : *run.result.values) expectConsistent(a, 48);

    // Coefficients grow with the point index, so do the sky series: the results are in point order.
    const std::size_t noon = 12;
    for (std::size_t n = 0; n < 5; ++n) {
        const auto& a = (*run.result.values)[n];
        EXPECT_GT(a.directSun[noon], 0.0f);
        EXPECT_GT(a.indirectSun[noon], 0.0f);
        EXPECT_EQ(a.directSun[0], 0.0f);  // night
        // All points share one sky, so the ratio to point 0 is the ratio of their coefficients:
        // 0.005 / 0.001 = 5 for the last point. The tolerance covers float rounding.
        EXPECT_NEAR(a.directSky[noon] / (*run.result.values)[0].directSky[noon], static_cast<float>(n + 1),
                    1e-4);
        EXPECT_NEAR(a.indirectSky[noon] / a.directSky[noon], 0.25f, 1e-5);
    }

    // The simulation fills [0, 0.95], the combination (0.95, 1].
    ASSERT_FALSE(run.progress.empty());
    // The search is for exactly 0.95, so the end of the simulation must be reported as that value
    // and not merely passed on the way to 1.
    EXPECT_NE(std::find(run.progress.begin(), run.progress.end(), 0.95), run.progress.end());
    // The double reports 0.5 of the simulation, which arrives as 0.5 x 0.95 = 0.475.
    EXPECT_NEAR(run.progress.front(), 0.475, 1e-12);
    EXPECT_EQ(run.progress.back(), 1.0);
    // Progress may repeat a value but never go back.
    for (std::size_t i = 1; i < run.progress.size(); ++i) EXPECT_GE(run.progress[i], run.progress[i - 1]);
}

TEST(AnnualIlluminance, DirectionSetsFollowTheApproximation) {
    const weather_data w = twoDays();
    for (bool approximation : {false, true}) {
        FakeCalculation calculation(w, approximation);
        const AnnualRun run = evaluate(calculation, 2);
        ASSERT_TRUE(run.result.errorMessage.isEmpty());
        // The sky patches are the same in both modes; the approximation changes only the sun
        // directions.
        EXPECT_EQ(calculation.patchCentres, sky_division::patch_centres(3));
        // The second point is used because its coefficients, 0.002 and 0.001, differ from those of
        // the first, so reading the wrong point's row would show.
        const auto& second = (*run.result.values)[1];
        if (approximation) {
            EXPECT_EQ(calculation.sunDirections, sky_division::patch_centres(3));
            // Finding the sun once for all points gives what the accumulation per point gives. The
            // indirect sun of an hour comes from the hour's own sun direction, as the direct sun's:
            // on the same directions, blended alike.
            SphericalPointSet sun{calculation.sunDirections};
            EXPECT_EQ(second.directSun, cbdm::directSunIlluminance(
                                            w, 49.52f, -8.55f, 0.0f, sun,
                                            std::vector<float>(sun.points.size(), 0.002f), true, true, true));
            EXPECT_EQ(
                second.indirectSun,
                cbdm::directSunIlluminance(w, 49.52f, -8.55f, 0.0f, sun,
                                           std::vector<float>(sun.points.size(), 0.001f), true, true, true));
            // The coefficients were told which directions some hour takes: those of the plan alone.
            const cbdm::DirectSunPlan plan =
                cbdm::planDirectSun(w, 49.52f, -8.55f, 0.0f, sun, true, true, true);
            EXPECT_EQ(calculation.usedSunDirections, cbdm::usedSunPoints(plan, sun.points.size()));
            const auto used =
                std::count(calculation.usedSunDirections.begin(), calculation.usedSunDirections.end(), true);
            EXPECT_GT(used, 0);
            // Two days of sun touch only some of the patches. If all were marked, the coefficients
            // would be computed for directions no hour reads.
            EXPECT_LT(static_cast<std::size_t>(used), sun.points.size());
            continue;
        }
        // Without it, the coefficients are computed where each hour's sun stands, one direction an
        // hour with sun, and every hour reads its own.
        std::vector<vornVector> own;
        // The call fills own with one direction for each hour of the plan. The calculation must
        // arrive at the same list in the same order, since the plan refers to directions by index.
        const cbdm::DirectSunPlan plan =
            cbdm::planDirectSunOwnDirections(w, 49.52f, -8.55f, 0.0f, true, false, own);
        EXPECT_EQ(calculation.sunDirections, own);
        ASSERT_EQ(own.size(), plan.hours.size());
        // The weather has 2 x 12 = 24 lit records; leaving out the first and last of each day
        // gives 24 - 4 = 20.
        EXPECT_GE(own.size(), 20u);  // twelve hours of light a day, the first and last below the horizon
        EXPECT_EQ(calculation.usedSunDirections, std::vector<bool>(own.size(), true));
        for (std::size_t k = 0; k < plan.hours.size(); ++k) {
            const cbdm::DirectSunHour& hour = plan.hours[k];
            // A count of one with index k means that hour k reads coefficient k alone, with no
            // blending between neighbouring directions.
            EXPECT_EQ(hour.count, 1);
            EXPECT_EQ(hour.index[0], k);
            EXPECT_NEAR(own[k].length(), 1.0, 1e-9);
            EXPECT_GT(own[k].z, 0.0);
        }
        EXPECT_EQ(second.directSun, cbdm::directSunIlluminance(plan, std::vector<float>(own.size(), 0.002f)));
        EXPECT_EQ(second.indirectSun,
                  cbdm::directSunIlluminance(plan, std::vector<float>(own.size(), 0.001f)));
        // The same hours as the plan on any set of directions, each at its own sun's illuminance.
        SphericalPointSet rings{hemisphere_ring_directions(28)};
        // Which hours have sun must not depend on the directions the plan is laid on, so a plan on
        // unrelated ring directions has to list the same hours.
        const cbdm::DirectSunPlan ringPlan =
            cbdm::planDirectSun(w, 49.52f, -8.55f, 0.0f, rings, true, false, false);
        ASSERT_EQ(ringPlan.hours.size(), plan.hours.size());
        for (std::size_t k = 0; k < plan.hours.size(); ++k)
            EXPECT_EQ(plan.hours[k].hour, ringPlan.hours[k].hour);
    }
}

TEST(AnnualIlluminance, PointsWithoutCoefficientsStayDark) {
    // The simulation delivered coefficients for two of four points: the others read none.
    FakeCalculation calculation(twoDays(), true, sky_matrix::Status::Ok, 2);
    const AnnualRun run = evaluate(calculation, 4);
    ASSERT_EQ(run.result.values->size(), 4u);
    for (std::size_t n = 0; n < 4; ++n) {
        const auto& a = (*run.result.values)[n];
        // Points without coefficients still get five full series of 48 hours, filled with zeros
        // rather than left empty, so readers can index every point alike.
        expectConsistent(a, 48);
        const float sum = std::accumulate(a.total.begin(), a.total.end(), 0.0f);
        if (n < 2)
            EXPECT_GT(sum, 0.0f);
        else
            EXPECT_EQ(sum, 0.0f);
    }
}

TEST(AnnualIlluminance, MappingKeepsPointOrderWhateverFinishesFirst) {
    ensureApplication();
    std::vector<AnnualIlluminance> output(3);  // replaced, not appended to
    output[0].total = {42.0f};
    std::vector<double> progress;
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    std::mutex mutex;
    // Eight points in blocks of three: the last block is short.
    mapPointBlocksWithProgress(
        8, 3,
        [&](std::size_t first, std::size_t count, AnnualIlluminance* out) {
            {
                // Blocks run on several threads at once and all add to this one list, hence the
                // lock. The output needs none, because each block writes only its own part.
                std::lock_guard<std::mutex> lock(mutex);
                blocks.emplace_back(first, count);
            }
            // Early blocks finish last.
            QThread::msleep(static_cast<unsigned long>(10 * (8 - first)));
            // The pointer is already moved to the block's first point, so it is indexed from 0
            // while the value uses first + i. The blocks at 0, 3 and 6 sleep 80, 50 and 20 ms,
            // which makes the last one likely to finish first.
            for (std::size_t i = 0; i < count; ++i) out[i].total = {static_cast<float>(first + i)};
        },
        output, [&progress](double p) { progress.push_back(p); });
    ASSERT_EQ(output.size(), 8u);
    for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(output[n].total, std::vector<float>{static_cast<float>(n)});
    // The order in which the blocks were noted depends on the threads, so it is sorted away before
    // comparing.
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {3, 3}, {6, 2}}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    for (double p : progress) EXPECT_TRUE(p >= 0.0 && p <= 1.0);
    // Many points take blocks of at most 16, with four blocks a thread where they can.
    EXPECT_EQ(combinationBlock(165, 16), 2u);
    EXPECT_EQ(combinationBlock(10000, 16), 16u);
    // With few points the block shrinks to one point but not to zero.
    EXPECT_EQ(combinationBlock(3, 16), 1u);
}

// A block of points combined with one pass over the sky's luminance matrix gives each point
// exactly its own combination, points beyond the coefficient lists included.
TEST(AnnualIlluminance, ABlockOfPointsCombinesAsEachPointAlone) {
    const weather_data weather = twoDays();
    std::vector<sky_matrix::Column> matrix;
    for (int h = 0; h < 48; ++h) {
        sky_matrix::Column c;
        // Values that vary with hour and entry, so that a swapped hour or patch changes the sums:
        // hour 1, entry 2 gives (37 + 22) % 97 = 59.
        for (std::size_t j = 0; j < c.size(); ++j) c[j] = static_cast<float>((h * 37 + j * 11) % 97);
        matrix.push_back(c);
    }
    const SkyLuminanceMatrix luminance(matrix, weather);
    SphericalPointSet suns{sky_division::patch_centres(3)};
    AnnualInputs inputs;
    // The inputs hold pointers to the weather, the matrices and the coefficient lists, so these
    // locals must outlive both ways of combining below. The plans are held by value.
    inputs.weather = &weather;
    inputs.skyMatrix = &matrix;
    inputs.skyLuminance = &luminance;
    inputs.directSunPlan = cbdm::planDirectSun(weather, 49.52f, -8.55f, 0.0f, suns, true, true, true);
    inputs.indirectSunPlan = inputs.directSunPlan;
    render::DirectionCoefficientMatrix directSun, indirectSun;
    render::DcmRecordMatrix directSky, indirectSky;
    // Coefficients for three points only, while five are combined below: points 3 and 4 lie beyond
    // the lists.
    for (int p = 0; p < 3; ++p) {
        std::vector<float> sun(suns.points.size()), patches(suns.points.size());
        for (std::size_t j = 0; j < sun.size(); ++j) {
            sun[j] = 0.001f * static_cast<float>((p * 13 + j * 7) % 29);
            patches[j] = 0.0005f * static_cast<float>((p * 5 + j * 3) % 31);
        }
        directSun.push_back(sun);
        // The second list serves as the indirect sun coefficients, so it has one entry for each
        // sun direction, like the direct one, and is read through the same plan.
        indirectSun.push_back(patches);
        render::DcmRecord direct{}, indirect{};
        for (std::size_t j = 0; j < direct.size(); ++j) {
            direct[j] = 0.002f * static_cast<float>((p * 3 + j) % 17);
            indirect[j] = 0.001f * static_cast<float>((p * 7 + j * 5) % 23);
        }
        directSky.push_back(direct);
        indirectSky.push_back(indirect);
    }
    inputs.directSun = &directSun;
    inputs.indirectSun = &indirectSun;
    inputs.directSky = &directSky;
    inputs.indirectSky = &indirectSky;

    std::vector<AnnualIlluminance> block(5);
    // The caller provides the room: the block needs a slot for each of the five points, and slot 0
    // belongs to the first point asked for.
    combinePointsInto(inputs, 0, 5, block.data());
    ASSERT_EQ(block.size(), 5u);
    for (std::size_t n = 0; n < 5; ++n) {
        const AnnualIlluminance alone = combinePoint(inputs, n);
        // Compared exactly, not within a tolerance: the pass over a block has to add in the same
        // order as the combination of a single point.
        EXPECT_EQ(block[n].directSun, alone.directSun) << n;
        EXPECT_EQ(block[n].indirectSun, alone.indirectSun) << n;
        EXPECT_EQ(block[n].directSky, alone.directSky) << n;
        EXPECT_EQ(block[n].indirectSky, alone.indirectSky) << n;
        EXPECT_EQ(block[n].total, alone.total) << n;
        ASSERT_EQ(alone.total.size(), 48u);
        const float sum = std::accumulate(alone.total.begin(), alone.total.end(), 0.0f);
        if (n < 3)
            EXPECT_GT(sum, 0.0f) << n;
        else
            EXPECT_EQ(sum, 0.0f) << n;
    }
}

TEST(AnnualIlluminance, ProjectWeatherOfLessThanAYearIsRefusedBeforeAnyWork) {
    ensureApplication();
    QFile in(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray january;
    // Keeps the header lines and January. The comma after the month matters: without it, October
    // to December (10, 11, 12) would match as well. January leaves 31 x 24 = 744 records.
    for (const QByteArray& line : in.readAll().split('\n'))
        if (!line.startsWith("2005,") || line.startsWith("2005,1,")) january += line + '\n';
    QTemporaryDir dir;
    const QString month = dir.filePath("january.epw");
    QFile out(month);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(january);
    // Closing flushes the file to disk before the import below opens it by name.
    out.close();

    for (const auto& [path, refusal] :
         {std::pair{month, "Weather file " + QDir::toNativeSeparators(month) +
                               " holds 744 hourly records; a year needs 8760 hours."},
          std::pair{QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"), QString()}}) {
        scene document;
        ASSERT_TRUE(document.weather_record.import_epw(path, nullptr));
        FakeCalculation calculation(document.weather_record.data(), true);
        AnnualRun run;
        const std::vector<vornVector> positions(1, vornVector(0, 0, 1));
        // Calls the calculation directly because the shared helper passes no scene, and the length
        // of the year is checked on the weather record of the scene.
        run.result = calculation.evaluate(
            &document, positions, {0}, {{0, 0, 1}}, [&run](const QString& s) { run.statuses.push_back(s); },
            [&run](double p) { run.progress.push_back(p); });
        EXPECT_EQ(run.result.errorMessage, refusal);
        // The full year is the counter-check: the same call must get through to the coefficients,
        // so the refusal comes from the length of the weather and nothing else.
        EXPECT_EQ(calculation.coefficientsComputed, refusal.isEmpty());
        if (!refusal.isEmpty()) {
            // The refusal comes even before the status about processing the weather file.
            EXPECT_TRUE(run.statuses.empty());
            EXPECT_TRUE(run.progress.empty());
        }
    }
}

TEST(AnnualIlluminance, MannheimYearGivesFiveSeriesOf8760Hours) {
    ensureApplication();
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_LT(read.status, 2) << read.message.toStdString();
    ASSERT_EQ(read.weather.time_stamps.size(), 8760u);

    // The real sky matrix (gendaymtx next to the test program), test coefficients.
    class RealSky : public FakeCalculation {
    public:
        using FakeCalculation::FakeCalculation;

    protected:
        // Goes past the double's override to the calculation's own method, so only the
        // coefficients stay artificial.
        sky_matrix::Result createSkyMatrix(const weather_data& w, float rotation) override {
            return ComponentAnnualIlluminanceCalculation::createSkyMatrix(w, rotation);
        }
    };
    RealSky calculation(read.weather, false);
    const AnnualRun run = evaluate(calculation, 3);
    ASSERT_TRUE(run.result.errorMessage.isEmpty()) << run.result.errorMessage.toStdString();
    ASSERT_EQ(run.result.values->size(), 3u);
    for (const auto& a : *run.result.values) expectConsistent(a, 8760);
    const auto& first = (*run.result.values)[0];
    // The maximum is checked because night hours are rightly zero; one bright hour shows that the
    // sky and the sun reached the series.
    EXPECT_GT(*std::max_element(first.directSky.begin(), first.directSky.end()), 0.0f);
    EXPECT_GT(*std::max_element(first.directSun.begin(), first.directSun.end()), 0.0f);
}

namespace {

// Test doubles whose matrix is made alongside the coefficients: the matrix says it is under way,
// waits until the coefficients have started, then fails or waits for the job's stop; the coefficients wait
// for a stop of their own (each gives up after 10 s so that a fault fails instead of hanging).
class AlongsideCalculation : public FakeCalculation {
public:
    // The status goes into a field of its own and the base double keeps its default, since both
    // overrides below replace the base's.
    AlongsideCalculation(const weather_data& w, sky_matrix::Status late)
        : FakeCalculation(w, true), late_(late) {}

    // A promise can be set, and its future taken, only once, so one object serves a single
    // evaluation.
    std::promise<void> coefficientsStarted;
    // Atomic because the matrix and the coefficients run on different threads, and the stop test
    // reads the first flag from a third.
    std::atomic<bool> coefficientsRunning{false}, coefficientsSawStop{false}, skySawStop{false};

protected:
    sky_matrix::Result createSkyMatrix(const weather_data&, float) override {
        // The answer is ignored; the call itself tells the calculation that the matrix is being
        // made, so that it starts the coefficients. Without it the wait on the next line could not
        // end, as only computeCoefficients fulfils the promise.
        skyMatrixStopped();  // under way
        coefficientsStarted.get_future().wait();
        sky_matrix::Result r;
        r.status = late_;
        // Only the stopped case waits for the job. With a failure status the method returns at
        // once, and the calculation has to stop the running coefficients itself.
        if (late_ == sky_matrix::Status::Stopped) skySawStop = waitFor([this] { return skyMatrixStopped(); });
        return r;
    }
    bool computeCoefficients(scene*, const std::vector<vornVector>&, const std::vector<std::size_t>&,
                             const std::vector<vornVector>&, const std::vector<vornVector>&,
                             const std::vector<vornVector>&, Coefficients&, const ProgressFunction&,
                             std::int32_t& sessionValue) override {
        coefficientsComputed = true;
        coefficientsRunning = true;
        coefficientsStarted.set_value();
        coefficientsSawStop = waitFor([] { return render::stop_requested_here(); });
        // Reports success and a session value even after a stop, so an empty result with value 0
        // shows that the evaluation threw this outcome away.
        sessionValue = 7;
        return true;
    }

private:
    static bool waitFor(const std::function<bool()>& stopped) {
        // 2000 turns of 5 ms make the 10 s. The condition is asked once more after the loop, so a
        // stop arriving during the last sleep still counts.
        for (int i = 0; i < 2000 && !stopped(); ++i) QThread::msleep(5);
        return stopped();
    }
    sky_matrix::Status late_;
};

}  // namespace

TEST(AnnualIlluminance, LateSkyMatrixFailureStopsTheCoefficientsAndEndsWithItsMessage) {
    AlongsideCalculation calculation(twoDays(), sky_matrix::Status::GendaymtxFailed);
    const AnnualRun run = evaluate(calculation, 3);
    // The wait inside the coefficients ended through a stop request and not by running out of
    // time.
    EXPECT_TRUE(calculation.coefficientsSawStop);
    EXPECT_EQ(run.result.errorMessage.toStdString(),
              ("Could not create sky matrix: " + gendaymtx() + " ended with an error.").toStdString());
    ASSERT_TRUE(run.result.values);
    EXPECT_TRUE(run.result.values->empty());
    EXPECT_EQ(run.result.sessionValue, 0);
}

TEST(AnnualIlluminance, JobStopReachesTheSkyMatrixAndTheCoefficients) {
    AlongsideCalculation calculation(twoDays(), sky_matrix::Status::Stopped);
    // Shared ownership: the stopping thread holds its own copy, so the token lives as long as
    // either side needs it.
    const auto job = std::make_shared<render::StopToken>();
    std::thread stopper([&calculation, job] {
        // Coefficients started means the matrix is being made as well.
        while (!calculation.coefficientsRunning) QThread::msleep(1);
        job->request();
    });
    AnnualRun run;
    {
        // Makes the job's token the current one for the length of this block. The evaluation must
        // run inside it, or the request would reach neither the matrix nor the coefficients.
        render::CurrentStopToken current(job);
        run = evaluate(calculation, 3);
    }
    // Joined before the checks, because the thread refers to the calculation, which lives on this
    // stack.
    stopper.join();
    EXPECT_TRUE(calculation.skySawStop);
    EXPECT_TRUE(calculation.coefficientsSawStop);
    EXPECT_EQ(run.result.errorMessage, calculation.failureMessage());
    ASSERT_TRUE(run.result.values);
    EXPECT_TRUE(run.result.values->empty());
}

namespace {

// The engine's coefficients under a matrix of uniform luminance.
class EngineCoefficients : public ComponentAnnualIlluminanceCalculation {
public:
    // Only the sky matrix is replaced; computeCoefficients stays the calculation's own, so
    // starting the renderer is really tried.
    explicit EngineCoefficients(const weather_data& w)
        : ComponentAnnualIlluminanceCalculation(w, -8.55f, 49.52f, 0.0f, true, SunPositionApproximation::none,
                                                false) {}

protected:
    sky_matrix::Result createSkyMatrix(const weather_data& w, float) override {
        sky_matrix::Result r;
        r.columns.assign(w.time_stamps.size(), uniformColumn(1000.0f));
        return r;
    }
};

}  // namespace

// Coefficients that cannot be computed say why: here the plug-in without which the renderer does
// not start.
TEST(AnnualIlluminance, FailedCoefficientsNameTheirReason) {
    ensureApplication();
    // A plug-in folder holding links to two plug-ins but not to vornObrant_dovuvuda.so. It must
    // stay alive until the evaluation is over, since the renderer looks for its plug-ins during
    // that call.
    vorn_test::LinkedPluginFolder withoutDaylight(
        {{QStringLiteral("vornbsdf.so"), QStringLiteral(SOLMERE_BIN_DIR "/vornbsdf.so")},
         {QStringLiteral("vornObrant_materials.so"),
          QStringLiteral(SOLMERE_BIN_DIR "/vornObrant_materials.so")}});
    ASSERT_TRUE(withoutDaylight.valid());
    scene document;
    EngineCoefficients calculation(twoDays());
    const std::vector<vornVector> positions(2, vornVector(0, 0, 0.85));
    // Neither a status nor a progress receiver is given, so the evaluation also has to cope with
    // empty callbacks. The scene has no weather imported, and the two-day weather is not refused
    // for its length.
    const EvaluationResult<AnnualIlluminance> result = calculation.evaluate(
        &document, positions, std::vector<std::size_t>(2, 0), {vornVector(0, 0, 1)}, {}, {});
    // The text joins the step that failed with the renderer's own reason, down to the name of the
    // plug-in, so a change of wording in either part shows up here.
    EXPECT_EQ(
        result.errorMessage.toStdString(),
        "Could not create daylight coefficient matrices: the renderer could not be started: its plug-in "
        "vornObrant_dovuvuda.so could not be loaded.");
}
