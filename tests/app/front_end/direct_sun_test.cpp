// Sky direction sets, the spherical point set's queries and the hourly direct-sun accumulation.
#include "direct_sun.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "direction_sets.h"
#include "epw_reader.h"
#include "perez_efficacy.h"
#include "solmere_test_paths.h"
#include "sun_position.h"
#include "weather_data.h"

namespace {

double length(const vornVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// One hour per entry, time stamps at the start of the hour in UTC.
weather_data hours(const std::vector<int>& utcHours, const std::vector<float>& directNormal) {
    weather_data w;
    for (std::size_t i = 0; i < utcHours.size(); ++i) {
        w.time_stamps.push_back(QDateTime(QDate(2021, 3, 21), QTime(utcHours[i], 0), QTimeZone::utc()));
        w.direct_normal_radiation.push_back(directNormal[i]);
        w.diffuse_horizontal_radiation.push_back(50.0f);
        w.dew_point_temperature.push_back(8.0f);
    }
    return w;
}

}  // namespace

TEST(DirectionSets, HemisphereRings) {
    EXPECT_EQ(hemisphere_ring_directions(1).size(), 5u);
    EXPECT_EQ(hemisphere_ring_directions(2).size(), 15u);
    EXPECT_EQ(hemisphere_ring_directions(3).size(), 30u);
    const auto one = hemisphere_ring_directions(1);
    EXPECT_EQ(one[0], vornVector(0, 0, 1));
    for (std::size_t i = 1; i < one.size(); ++i) EXPECT_NEAR(one[i].z, 0.0, 1e-12);
    EXPECT_NEAR(one[2].y, 1.0, 1e-12);  // spacing 90 degrees
    for (const vornVector& d : hemisphere_ring_directions(28)) {
        EXPECT_NEAR(length(d), 1.0, 1e-12);
        EXPECT_GE(d.z, -1e-12);
    }
}

TEST(DirectionSets, PatchCentres) {
    const auto centres = sky_division::patch_centres(3);
    ASSERT_EQ(centres.size(), 145u);
    EXPECT_NEAR(centres[0].x, 0.0, 1e-6);
    EXPECT_NEAR(centres[0].y, 0.994522, 1e-6);
    EXPECT_NEAR(centres[0].z, 0.104528, 1e-6);
    for (const vornVector& d : centres) EXPECT_NEAR(length(d), 1.0, 1e-12);
    EXPECT_EQ(sky_division::patch_centres(2).size(), 145u);
    EXPECT_EQ(sky_division::patch_centres(1).size(), 2u);
    EXPECT_EQ(sky_division::patch_centres(0).size(), 1u);
    EXPECT_EQ(sky_division::patch_centres(7).size(), 1u);
}

TEST(SphericalPointSetQueries, NearestAndFourNearest) {
    SphericalPointSet set;
    EXPECT_EQ(set.nearestIndex(vornVector(0, 0, 1)), 0u);
    set.points = {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}};
    EXPECT_EQ(set.nearestIndex(vornVector(0, 1, 0)), 1u);  // the first of a tie
    EXPECT_EQ(set.nearestIndex(vornVector(0.1, 0.2, 0.97)), 3u);
    EXPECT_DOUBLE_EQ(SphericalPointSet::distance({0, 0, 1}, {0, 0, 1.0000001}), 0.0);
    EXPECT_DOUBLE_EQ(SphericalPointSet::distance({0, 0, 1}, {0, 0, -2}), 2.0);
    const auto four = set.fourNearestIndices(vornVector(0, 0.8, 0.6));
    EXPECT_EQ(four[0], 1u);
    EXPECT_EQ(four[1], 2u);
    EXPECT_EQ(four[2], 3u);
    EXPECT_EQ(four[3], 0u);
}

// The banded search finds the very point the plain one does, the first of a tie too, over the sun
// directions of both sets, for directions of any length and on both sides of the horizon.
TEST(SphericalPointSetQueries, BandedSearchFindsThePlainSearchsPoint) {
    SphericalPointSet rings, centres, ties;
    rings.points = hemisphere_ring_directions(28);
    centres.points = sky_division::patch_centres(3);
    ties.points = {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0), scale(0.5, 2.0);
    for (const SphericalPointSet* set : {&rings, &centres, &ties}) {
        const cbdm::NearestPointSearch search(*set);
        std::vector<vornVector> queries = set->points;  // exactly on a point
        for (int i = 0; i < 20000; ++i) {
            vornVector v(coordinate(random), coordinate(random), coordinate(random));
            if (i % 2 == 0) v.normalize();
            queries.push_back(v * (i % 3 == 0 ? scale(random) : 1.0));
        }
        // Halfway between two points of a ring.
        for (std::size_t k = 1; k + 1 < set->points.size(); ++k)
            queries.push_back(set->points[k] + set->points[k + 1]);
        for (const vornVector& q : queries) ASSERT_EQ(search.nearest(q), set->nearestIndex(q));
    }
    const cbdm::NearestPointSearch search(ties);
    EXPECT_EQ(search.nearest(vornVector(0, 1, 0)), 0u);
    EXPECT_EQ(search.nearest(vornVector(1, 0, 1)), 1u);
    EXPECT_EQ(search.nearest(vornVector(0, 0, 0)), 0u);
    EXPECT_EQ(search.nearest(vornVector(std::nan(""), 0, 1)),
              ties.nearestIndex(vornVector(std::nan(""), 0, 1)));
    const SphericalPointSet empty;
    EXPECT_EQ(cbdm::NearestPointSearch(empty).nearest(vornVector(0, 0, 1)), 0u);
}

TEST(DirectSun, AccumulatesTheHoursWithSun) {
    SphericalPointSet zenith;
    zenith.points = {{0, 0, 1}};
    // Noon at the equator on the equinox (sun near the zenith), the same with no irradiance, and
    // midnight.
    const weather_data w = hours({11, 11, 23}, {100.0f, 0.0f, 100.0f});
    std::vector<float> series{1.0f, 2.0f, 3.0f};
    cbdm::accumulateDirectSunIlluminance(series, w, 0.0f, 0.0f, 0.0f, zenith, {0.01f}, false, false, false);
    EXPECT_FLOAT_EQ(series[0], 1.0f + 95.0f);
    EXPECT_FLOAT_EQ(series[1], 2.0f);
    EXPECT_FLOAT_EQ(series[2], 3.0f);

    // A north angle turns the sun about z: it changes which point is nearest, never the horizon.
    const auto rotated =
        cbdm::directSunIlluminance(w, 0.0f, 0.0f, 90.0f, zenith, {0.01f}, false, false, false);
    EXPECT_FLOAT_EQ(rotated[0], 95.0f);
    EXPECT_FLOAT_EQ(rotated[2], 0.0f);

    // With the efficacy model: the Perez direct illuminance at the nearest point's zenith (0).
    const auto perez = cbdm::directSunIlluminance(w, 0.0f, 0.0f, 0.0f, zenith, {0.01f}, true, false, true);
    EXPECT_FLOAT_EQ(perez[0], 0.01f * render::perez_direct_normal_illuminance(0.0f, 50.0f, 100.0f, 11.0f));
}

// The four-point blend is a weighted mean: its weights are shares that sum to one, the nearest
// point weighs most, four equal coefficients give that coefficient, and a coefficient at one
// point alone enters by its share.
TEST(DirectSun, InterpolationBlendsFourPointsByWeightsThatSumToOne) {
    SphericalPointSet set;
    set.points = sky_division::patch_centres(3);
    const weather_data w = hours({8, 11, 14}, {100.0f, 100.0f, 100.0f});
    const cbdm::DirectSunPlan plan = cbdm::planDirectSun(w, 0.0f, 0.0f, 0.0f, set, false, true, false);
    ASSERT_EQ(plan.hours.size(), 3u);
    for (const cbdm::DirectSunHour& hour : plan.hours) {
        ASSERT_EQ(hour.count, 4);
        EXPECT_NEAR(hour.weight[0] + hour.weight[1] + hour.weight[2] + hour.weight[3], 1.0, 1e-12);
        EXPECT_DOUBLE_EQ(hour.weightSum, 1.0);
        for (int i = 1; i < 4; ++i) EXPECT_GE(hour.weight[0], hour.weight[i]);

        std::vector<float> one(set.points.size(), 0.0f);
        one[hour.index[0]] = 1.0f;
        const std::vector<float> series = cbdm::directSunIlluminance(plan, one);
        EXPECT_NEAR(series[hour.hour], 9500.0 * hour.weight[0], 1e-3);
    }
    const std::vector<float> ones(set.points.size(), 1.0f);
    const auto blended = cbdm::directSunIlluminance(w, 0.0f, 0.0f, 0.0f, set, ones, false, true, false);
    for (float v : blended) EXPECT_FLOAT_EQ(v, 9500.0f);
}

// On a set of rings (the zone file's 2,056 directions, the patch centres) the blend is bilinear
// over the rings' grid: over a year's suns, the weights reproduce the sun's angle from the zenith
// exactly from the two rings about it, and its azimuth within each ring. The inverse distances of
// the four nearest, used before, took points of one side of the sun (a zone file's reflected sun
// read up to 14 % off a single hour's own). A set that is not made of rings keeps that blend.
TEST(DirectSun, BlendOnRingsIsBilinearOverTheirGrid) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_LT(read.status, 2);
    SphericalPointSet rings, centres, scattered;
    rings.points = hemisphere_ring_directions(28);
    centres.points = sky_division::patch_centres(3);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    while (scattered.points.size() < 50) {
        vornVector v(coordinate(random), coordinate(random), std::fabs(coordinate(random)));
        if (v.normalize() > 0.1) scattered.points.push_back(v);
    }
    const auto polar = [](const vornVector& d) { return std::acos(std::clamp(d.z, -1.0, 1.0)); };
    const auto turn = [](double a) { return std::remainder(a, 2.0 * M_PI); };
    std::vector<vornVector> own;
    const cbdm::DirectSunPlan suns =
        cbdm::planDirectSunOwnDirections(read.weather, 49.52f, -8.55f, 30.0f, false, true, own);
    ASSERT_GT(suns.hours.size(), 3000u);
    for (const SphericalPointSet* set : {&rings, &centres, &scattered}) {
        const cbdm::DirectSunPlan plan =
            cbdm::planDirectSun(read.weather, 49.52f, -8.55f, 30.0f, *set, false, true, true);
        ASSERT_EQ(plan.hours.size(), suns.hours.size());
        double lowest = 0.0;
        for (const vornVector& d : set->points) lowest = std::max(lowest, polar(d));
        int checked = 0;
        for (std::size_t h = 0; h < plan.hours.size(); ++h) {
            const cbdm::DirectSunHour& hour = plan.hours[h];
            const vornVector& sun = own[suns.hours[h].index[0]];
            ASSERT_EQ(hour.count, 4);
            double sum = 0.0, angle = 0.0, azimuth = 0.0;
            for (int i = 0; i < 4; ++i) {
                ASSERT_LT(hour.index[i], set->points.size());
                ASSERT_GE(hour.weight[i], 0.0);
                const vornVector& p = set->points[hour.index[i]];
                sum += hour.weight[i];
                angle += hour.weight[i] * polar(p);
                if (p.z < 1.0 - 1e-9)
                    azimuth += hour.weight[i] * turn(std::atan2(p.y, p.x) - std::atan2(sun.y, sun.x));
            }
            EXPECT_NEAR(sum, 1.0, 1e-12);
            if (set == &scattered || polar(sun) > lowest) continue;
            EXPECT_NEAR(angle, polar(sun), 1e-9) << "hour " << hour.hour;
            EXPECT_NEAR(azimuth, 0.0, 1e-9) << "hour " << hour.hour;
            ++checked;
        }
        EXPECT_GT(checked, set == &scattered ? -1 : 2500);
    }
}

namespace {

double annualTotal(const weather_data& w, const SphericalPointSet& suns) {
    const std::vector<float> ones(suns.points.size(), 1.0f);
    const auto series =
        cbdm::directSunIlluminance(w, w.latitude, -w.longitude, 0.0f, suns, ones, true, false, false);
    double total = 0.0;
    for (float v : series) {
        EXPECT_TRUE(std::isfinite(v));
        total += v;
    }
    return total;
}

}  // namespace

// The north angle is the plan compass's: true north lies that many degrees clockwise from the
// plan's +y, so true north is (sin a, cos a) in the model and true east (cos a, -sin a), as the
// one-sky renderings turn their sun. Each hour's sun stands in the middle of its hour.
TEST(DirectSun, TheNorthAngleTurnsTheSunAsThePlansCompassDoes) {
    const weather_data w = hours({7, 14}, {500.0f, 500.0f});
    const float latitude = 49.5f, westLongitude = -8.5f;
    for (float north : {0.0f, 90.0f, 200.0f}) {
        std::vector<vornVector> directions;
        const cbdm::DirectSunPlan plan =
            cbdm::planDirectSunOwnDirections(w, latitude, westLongitude, north, false, false, directions);
        ASSERT_EQ(plan.hours.size(), 2u);
        const double a = north * 3.14159265358979 / 180.0;
        const vornVector trueNorth{std::sin(a), std::cos(a), 0.0}, trueEast{std::cos(a), -std::sin(a), 0.0};
        for (const cbdm::DirectSunHour& hour : plan.hours) {
            const vornVector s = render::direction_from_azimuth_altitude(
                render::sun_position(latitude, -westLongitude, w.time_stamps[hour.hour].addSecs(1800)));
            const vornVector& d = directions[hour.index[0]];
            EXPECT_NEAR(d.dot(trueEast), s.x, 1e-6) << "north " << north << ", hour " << hour.hour;
            EXPECT_NEAR(d.dot(trueNorth), s.y, 1e-6) << "north " << north << ", hour " << hour.hour;
            EXPECT_NEAR(d.z, s.z, 1e-9);
        }
    }
}

TEST(DirectSun, AMissingDewPointTakesTheLastValidHour) {
    // The dew point's missing code at noon of a sunny day of a real weather file: the running dew
    // point mean must not carry it into the rest of the year.
    QFile file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    int changed = -1;
    for (int i = 8; i < lines.size() && changed < 0; ++i) {
        QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() < 35 || fields[3] != "12" || fields[14].toDouble() < 500.0) continue;
        fields[7] = "99.9";
        lines[i] = fields.join(',');
        changed = i;
    }
    ASSERT_GT(changed, 0) << "a sunny noon";
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("missing_dew_point.epw"));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join('\n'));
    out.close();

    const epw_read_result clean =
        read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    const epw_read_result missing = read_epw_file(damaged);
    ASSERT_EQ(missing.weather.time_stamps.size(), 8760u);
    // The reader fills the hour from its neighbours and names the line.
    ASSERT_EQ(missing.filled.size(), 1u) << missing.message.toStdString();
    EXPECT_EQ(missing.filled[0].line, changed + 1);
    const std::size_t hour = std::size_t(changed - 8);
    EXPECT_FLOAT_EQ(missing.weather.dew_point_temperature[hour],
                    0.5f * (clean.weather.dew_point_temperature[hour - 1] +
                            clean.weather.dew_point_temperature[hour + 1]));

    const SphericalPointSet suns{sky_division::patch_centres(3)};
    const double expected = annualTotal(clean.weather, suns);
    const double got = annualTotal(missing.weather, suns);
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(got, expected, expected * 1e-3);

    // Dew points outside the physical range count as missing, too; a year without any uses the
    // fixed dew point.
    weather_data odd = clean.weather;
    odd.dew_point_temperature[100] = 250.0f;
    odd.dew_point_temperature[101] = -150.0f;
    odd.dew_point_temperature[hour] = std::numeric_limits<float>::quiet_NaN();  // kept missing in memory
    EXPECT_NEAR(annualTotal(odd, suns), expected, expected * 1e-3);
    weather_data none = clean.weather;
    std::fill(none.dew_point_temperature.begin(), none.dew_point_temperature.end(),
              std::numeric_limits<float>::quiet_NaN());
    EXPECT_GT(annualTotal(none, suns), 0.0);
}
