// Sensor-point files joining the evaluation points, values gathered back onto zones, and annual
// zones turned into zones of hourly totals.
#include "zone_results.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace sensor_point_evaluation;
using zone_sample_gen::SampleSet;

namespace {

EvaluationPoints threePoints() {
    EvaluationPoints p;
    p.normals.push_back({0, 0, 1});
    for (int i = 0; i < 3; ++i) {
        p.positions.push_back({double(i), 0, 0.85});
        p.normalIndex.push_back(0);
        p.inside.push_back(i != 1);
        p.gridCell.push_back({4, 7 + i});  // (row, column)
    }
    return p;
}

SampleSet twoZones() {
    SampleSet s;
    s.zones.resize(2);
    s.zones[0].name = QStringLiteral("Zone 1");
    s.zones[1].name = QStringLiteral("Zone 2");
    s.zones[1].triangles.push_back({vornVector{0, 0, 0}, vornVector{1, 0, 0}, vornVector{0, 1, 0}});
    s.grids = {{vornVector{0.021, 0.021, 0.85}, 3.0f, 2.0f, 5, 4}, {vornVector{1, 1, 1}, 1.0f, 1.0f, 2, 2}};
    s.offsets = {0, 0, 3};  // the first zone has no samples
    return s;
}

}  // namespace

TEST(AppendSensorPointFile, GoodLinesBeforeABadOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("points.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1 2 3 0 0 1\n4;5;6;0;1;0\n7 8 9 1 0 0\nbad line here\n");
    f.close();
    EvaluationPoints points = threePoints();
    EXPECT_EQ(appendSensorPointFile(points, path), 3u);
    ASSERT_EQ(points.positions.size(), 6u);
    EXPECT_EQ(points.positions[4], vornVector(4, 5, 6));
    EXPECT_EQ(points.normals.size(), 4u);
    EXPECT_EQ(points.normals[points.normalIndex[4]], vornVector(0, 1, 0));
    EXPECT_TRUE(points.inside[4]);
    EXPECT_EQ(points.gridCell[4], (std::pair<std::int32_t, std::int32_t>(0, 0)));
    EXPECT_EQ(appendSensorPointFile(points, dir.filePath("missing.txt")), 0u);
    EXPECT_EQ(points.positions.size(), 6u);
}

TEST(GatherZones, SamplesFollowTheOffsets) {
    const EvaluationPoints points = threePoints();
    std::vector<float> values{10.0f, 20.0f, 30.0f};
    std::vector<double> progress;
    const auto zones =
        gatherZones<float>(points, twoZones(), values, [&](double p) { progress.push_back(p); });
    ASSERT_EQ(zones->size(), 2u);
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
    EXPECT_TRUE((*zones)[0].samples.empty());
    EXPECT_EQ((*zones)[0].name, QStringLiteral("Zone 1"));
    EXPECT_EQ((*zones)[0].gridColumns, 5);
    EXPECT_EQ((*zones)[0].gridRows, 4);
    const auto& zone = (*zones)[1];
    EXPECT_EQ(zone.triangles.size(), 1u);
    EXPECT_EQ(zone.gridOrigin, (vornVector{1, 1, 1}));
    ASSERT_EQ(zone.samples.size(), 3u);
    EXPECT_EQ(zone.samples[0].column, 7);
    EXPECT_EQ(zone.samples[0].row, 4);
    EXPECT_EQ(zone.samples[2].column, 9);
    EXPECT_FALSE(zone.samples[1].inside);
    EXPECT_EQ(zone.samples[2].value, 30.0f);
    EXPECT_EQ(zone.samples[1].position, (vornVector{1, 0, 0.85}));
}

TEST(GatherZones, EachZoneKeepsItsWholeGrid) {
    const zone_sample_gen::GridDescriptor sampled{vornVector{0.021, 0.021, 0.85}, 3.0f, 2.0f, 5, 4};
    const ZoneSamplingGrid kept = zone_sample_gen::zoneGrid(sampled);
    EXPECT_EQ(kept.gridOrigin, sampled.origin);
    EXPECT_EQ(kept.gridWidth, 3.0f);
    EXPECT_EQ(kept.gridDepth, 2.0f);
    EXPECT_EQ(kept.gridColumns, 5);
    EXPECT_EQ(kept.gridRows, 4);
    EvaluationPoints points = threePoints();
    std::vector<float> values = {1.0f, 2.0f, 3.0f};
    const auto zones = gatherZones(points, twoZones(), values, {});
    ASSERT_EQ(zones->size(), 2u);
    EXPECT_EQ((*zones)[0].gridWidth, 3.0f);
    EXPECT_EQ((*zones)[0].gridDepth, 2.0f);
    EXPECT_EQ((*zones)[1].gridWidth, 1.0f);
}

TEST(GatherZones, WithoutValuesZonesKeepOutlinesOnly) {
    const EvaluationPoints points = threePoints();
    std::vector<float> none;
    const auto zones = gatherZones<float>(points, twoZones(), none, {});
    ASSERT_EQ(zones->size(), 2u);
    EXPECT_TRUE((*zones)[1].samples.empty());
    EXPECT_EQ((*zones)[1].name, QStringLiteral("Zone 2"));
    EXPECT_EQ((*zones)[1].triangles.size(), 1u);
    EXPECT_EQ((*zones)[1].gridColumns, 2);
    // Too few values: only points with a value become samples.
    std::vector<float> two{1.0f, 2.0f};
    EXPECT_EQ((*gatherZones<float>(points, twoZones(), two, {}))[1].samples.size(), 2u);
}

TEST(GatherZones, AnnualValuesAreMovedAndTotalledInOrder) {
    const EvaluationPoints points = threePoints();
    std::vector<AnnualIlluminance> values(3);
    for (int i = 0; i < 3; ++i) values[i].total = {float(i), float(i) + 0.5f};
    const auto zones = gatherZones<AnnualIlluminance>(points, twoZones(), values, {});
    EXPECT_TRUE(values[1].total.empty());
    ASSERT_EQ((*zones)[1].samples.size(), 3u);
    const auto hourly = toHourlyZone((*zones)[1]);
    ASSERT_EQ(hourly.samples.size(), 3u);
    EXPECT_EQ(hourly.samples[2].value, (std::vector<float>{2.0f, 2.5f}));
    EXPECT_EQ(hourly.samples[2].column, 9);
    EXPECT_EQ(hourly.gridColumns, 2);

    std::vector<Zone<AnnualIlluminance>> many(50);
    for (int z = 0; z < 50; ++z) {
        many[z].name = QString::number(z);
        many[z].samples.resize(
            static_cast<std::size_t>(50 - z));  // uneven work, so threads finish out of order
        for (auto& s : many[z].samples) s.value.total.assign(2000, float(z));
    }
    const auto converted = toHourlyZones(many);
    ASSERT_EQ(converted.size(), 50u);
    for (int z = 0; z < 50; ++z) {
        EXPECT_EQ(converted[z].name, QString::number(z));
        EXPECT_EQ(converted[z].samples.size(), static_cast<std::size_t>(50 - z));
        EXPECT_EQ(converted[z].samples[0].value[1999], float(z));
    }
}
