#include "occupancy_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace cbdm::occupancy {

namespace {

// Filters travel in the command modes' queued signals.
const bool metaTypeRegistered = [] {
    qRegisterMetaType<std::shared_ptr<Filter>>("std::shared_ptr<cbdm::occupancy::Filter>");
    return true;
}();

}  // namespace

CustomFilter::CustomFilter(QTime start, QTime end) : start_(start), end_(end) {}

std::vector<size_t> CustomFilter::occupiedHours(const std::vector<QDateTime>& hourTimes,
                                                const std::vector<float>&) const {
    const int s = start_.msecsSinceStartOfDay();
    const int e = end_.msecsSinceStartOfDay();
    std::vector<size_t> hours;
    hours.reserve(hourTimes.size());
    // A record is taken by the hour it lies in: with several records an hour, each of them
    // belongs to the hour the schedule names, as the one record of an hourly file does.
    constexpr int hourMs = 3600 * 1000;
    for (size_t i = 0; i < hourTimes.size(); ++i) {
        const int t = hourTimes[i].time().msecsSinceStartOfDay() / hourMs * hourMs;
        if (s <= t && t <= e) hours.push_back(i);
    }
    return hours;
}

std::vector<size_t> DovuvudaHoursFilter::occupiedHours(const std::vector<QDateTime>&,
                                                       const std::vector<float>& hourValues) const {
    std::vector<size_t> hours(hourValues.size());
    std::iota(hours.begin(), hours.end(), size_t{0});
    const size_t kept = hours.size() / 2;
    // Only the brighter half matters, and ties at the cut may fall either way. An invalid value
    // counts as the darkest, which also keeps the ordering strict for the selection.
    const auto brightness = [&](size_t i) {
        const float v = hourValues[i];
        return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v;
    };
    std::nth_element(hours.begin(), hours.begin() + kept, hours.end(),
                     [&](size_t a, size_t b) { return brightness(a) > brightness(b); });
    hours.resize(kept);
    std::sort(hours.begin(), hours.end());
    return hours;
}

}  // namespace cbdm::occupancy
