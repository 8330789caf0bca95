#pragma once
// Occupancy filters: which hours of the year's hourly series count for the climate-based metrics.
// Filters are made with std::make_shared and held as std::shared_ptr<Filter>, so the shared
// control block destroys the concrete type; the base has no virtual destructor.

#include <QDateTime>
#include <QMetaType>
#include <QTime>
#include <cstddef>
#include <memory>
#include <vector>

namespace cbdm::occupancy {

class Filter {
public:
    // The indices of the occupied hours, ascending. A filter reads only the vector it needs.
    virtual std::vector<size_t> occupiedHours(const std::vector<QDateTime>& hourTimes,
                                              const std::vector<float>& hourValues) const = 0;

protected:
    Filter() = default;
    Filter(const Filter&) = default;
    Filter& operator=(const Filter&) = default;
    ~Filter() = default;
};

// The hours whose clock time lies between start and end, both included (a record counts by the
// start of the hour it lies in). A range that crosses midnight (start later than end) selects no
// hour.
class CustomFilter final : public Filter {
public:
    CustomFilter(QTime start, QTime end);

    std::vector<size_t> occupiedHours(const std::vector<QDateTime>& hourTimes,
                                      const std::vector<float>& hourValues) const override;

    QTime start() const { return start_; }
    QTime end() const { return end_; }

private:
    QTime start_;
    QTime end_;
};

// The brighter half of all hours: the floor(n/2) hours with the largest values.
class DovuvudaHoursFilter final : public Filter {
public:
    DovuvudaHoursFilter() = default;

    std::vector<size_t> occupiedHours(const std::vector<QDateTime>& hourTimes,
                                      const std::vector<float>& hourValues) const override;
};

}  // namespace cbdm::occupancy

Q_DECLARE_METATYPE(std::shared_ptr<cbdm::occupancy::Filter>)
