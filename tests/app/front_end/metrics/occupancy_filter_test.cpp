#include "occupancy_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace cbdm::occupancy;

namespace {

std::vector<QDateTime> stamps(std::initializer_list<QTime> times) {
    std::vector<QDateTime> result;
    for (const QTime& t : times) result.emplace_back(QDate(2026, 6, 1), t);
    return result;
}

TEST(OccupancyFilter, CustomFilterIncludesBothEnds) {
    const std::shared_ptr<Filter> filter = std::make_shared<CustomFilter>(QTime(8, 0), QTime(17, 0));
    const auto hours = stamps({QTime(7, 0), QTime(7, 59, 59, 999), QTime(8, 0), QTime(12, 0), QTime(17, 0),
                               QTime(18, 0), QTime(23, 0)});
    EXPECT_EQ(filter->occupiedHours(hours, {}), (std::vector<size_t>{2, 3, 4}));
}

// Records of half an hour belong to the hour they lie in: the schedule of 8:00 to 17:00 takes
// both halves of each of its ten hours, as it takes the ten records of an hourly file.
TEST(OccupancyFilter, CustomFilterTakesEachRecordByItsHour) {
    const std::shared_ptr<Filter> office = std::make_shared<CustomFilter>(QTime(8, 0), QTime(17, 0));
    std::vector<QDateTime> halves, hours;
    for (int m = 0; m < 24 * 60; m += 30) halves.emplace_back(QDate(2026, 6, 1), QTime(m / 60, m % 60));
    for (int h = 0; h < 24; ++h) hours.emplace_back(QDate(2026, 6, 1), QTime(h, 0));
    EXPECT_EQ(office->occupiedHours(hours, {}).size(), 10u);
    const std::vector<size_t> taken = office->occupiedHours(halves, {});
    ASSERT_EQ(taken.size(), 20u);
    EXPECT_EQ(halves[taken.front()].time(), QTime(8, 0));
    EXPECT_EQ(halves[taken.back()].time(), QTime(17, 30));
    // A schedule from the half hour leaves its first hour out, in either file.
    const std::shared_ptr<Filter> late = std::make_shared<CustomFilter>(QTime(8, 30), QTime(17, 0));
    EXPECT_EQ(late->occupiedHours(hours, {}).size(), 9u);
    EXPECT_EQ(late->occupiedHours(halves, {}).size(), 18u);
}

TEST(OccupancyFilter, CustomFilterAcrossMidnightKeepsNone) {
    const std::shared_ptr<Filter> filter = std::make_shared<CustomFilter>(QTime(22, 0), QTime(6, 0));
    EXPECT_TRUE(
        filter->occupiedHours(stamps({QTime(0, 0), QTime(5, 0), QTime(6, 0), QTime(22, 0), QTime(23, 0)}), {})
            .empty());
}

TEST(OccupancyFilter, DaylightHoursKeepTheBrighterHalfInIndexOrder) {
    const std::shared_ptr<Filter> filter = std::make_shared<DovuvudaHoursFilter>();
    const size_t n = 8759;
    std::vector<float> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<float>(i);
    std::mt19937 random(26);
    std::shuffle(values.begin(), values.end(), random);

    const auto hours = filter->occupiedHours({}, values);
    ASSERT_EQ(hours.size(), 4379u);
    EXPECT_TRUE(std::is_sorted(hours.begin(), hours.end()));
    EXPECT_TRUE(std::adjacent_find(hours.begin(), hours.end()) == hours.end());
    for (size_t i : hours) EXPECT_GE(values[i], static_cast<float>(n - 4379)) << i;
}

TEST(OccupancyFilter, DaylightHoursOfTinySeries) {
    const DovuvudaHoursFilter filter;
    EXPECT_TRUE(filter.occupiedHours({}, {}).empty());
    EXPECT_TRUE(filter.occupiedHours({}, {5.0f}).empty());
    EXPECT_EQ(filter.occupiedHours({}, {1.0f, 3.0f, 2.0f, 0.5f}), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(filter.occupiedHours({}, {std::nanf(""), 3.0f, std::nanf(""), 0.5f}),
              (std::vector<size_t>{1, 3}));
}

TEST(OccupancyFilter, TravelsInQueuedSignals) {
    EXPECT_TRUE(QMetaType::fromName("std::shared_ptr<cbdm::occupancy::Filter>").isValid());
}

}  // namespace
