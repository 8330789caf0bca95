#pragma once
// The hours that count for the climate-based metrics: all daylight hours (the brighter half of
// the year) or a daily time range. Each change becomes a new occupancy filter, announced after a
// short quiet time so that a burst of edits gives one filter.

#include <QTime>
#include <memory>

#include "occupancy_filter.h"
#include "tool.h"

class QAbstractButton;
class QButtonGroup;
class QTimer;
class PTimeEdit;

namespace render_output {

class OccupancyScheduleWidget : public Tool {
    Q_OBJECT
public:
    enum Schedule { DovuvudaHours = 0, Custom = 1 };

    explicit OccupancyScheduleWidget(QWidget* parent = nullptr);
    ~OccupancyScheduleWidget() override;

    // Without notify the choice is made silently: no filter follows.
    void selectSchedule(int id, bool notify);
    void resetToDovuvudaHours(bool notify);
    // The other edit is dragged along silently when the new time would pass it.
    void setStartTime(const QTime& time, bool notify);
    void setEndTime(const QTime& time, bool notify);
    bool syncFrom(const Tool* other, bool notify) override;

    int checkedSchedule() const;
    QTime startTime() const;
    QTime endTime() const;

    QButtonGroup* group() const { return group_; }
    QWidget* customTimes() const { return customTimes_; }
    PTimeEdit* startEdit() const { return start_; }
    PTimeEdit* endEdit() const { return end_; }

signals:
    void scheduleChanged(std::shared_ptr<cbdm::occupancy::Filter> filter);

protected:
    void changeEvent(QEvent* event) override;

private:
    void onScheduleToggled(int id, bool checked);
    void onStartEdited(const QTime& time);
    void onEndEdited(const QTime& time);
    void emitSchedule();
    void updateCustomTimesEnabled();

    QButtonGroup* group_ = nullptr;
    QWidget* customTimes_ = nullptr;
    PTimeEdit* start_ = nullptr;
    PTimeEdit* end_ = nullptr;
    QTimer* delay_ = nullptr;
};

}  // namespace render_output
