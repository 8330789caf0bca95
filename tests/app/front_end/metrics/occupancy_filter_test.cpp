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
                               QTime(17, 0, 0, 1), QTime(23, 0)});
    EXPECT_EQ(filter->occupiedHours(hours, {}), (std::vector<size_t>{2, 3, 4}));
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
