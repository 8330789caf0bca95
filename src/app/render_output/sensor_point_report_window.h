#pragma once
// The window that turns an annual sensor-point simulation into climate-based results: an HTML
// report of the share of occupied hours in which every sensor point meets the chosen metric, or
// one CSV file of hourly illuminance components per point. The metric logic, the occupancy filters
// and the report writer are the simulation front end's; this window only wires them up.

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "dovuvuda_metric.h"
#include "evaluation.h"
#include "io/sensor_point_set.h"
#include "occupancy_filter.h"

class QLabel;
class QTableWidget;

namespace render_output {

using AnnualIlluminanceResults = std::vector<sensor_point_evaluation::AnnualIlluminance>;

// The per-point mapping of the report: the percentage of occupied hours in which the point's
// summed illuminance passes the hour test. It holds the results it maps over, so the computation
// stays valid when the window that started it has gone. No occupied hour gives 0.
struct occupied_hour_percentage {
    using result_type = float;

    std::function<bool(double)> test;
    std::shared_ptr<const std::vector<std::size_t>> hours;
    std::shared_ptr<const AnnualIlluminanceResults> results;

    float operator()(const sensor_point_evaluation::AnnualIlluminance& point) const;
};

// Writes one point's four hourly components as CSV ("spnt%1.csv" content): a header, then one line
// per hour with four decimals in the C locale and never an exponent.
QByteArray hourlyComponentsCsv(const sensor_point_evaluation::AnnualIlluminance& point);

class SensorPointReportWindow : public QMainWindow {
    Q_OBJECT
public:
    // The weather record's hourly time stamps and values (the values rank the daylight hours).
    using HourTable = std::pair<std::vector<QDateTime>, std::vector<float>>;

    SensorPointReportWindow(const QString& title, const QString& projectName, const HourTable& hourTable,
                            const sensor_point_set& sensorPoints, AnnualIlluminanceResults&& results,
                            QWidget* parent = nullptr);
    ~SensorPointReportWindow() override;

    // DA 0, UDI 1, annual hourly illuminance 2, anything else 0.
    static int tool_index(const dovuvuda_metric::CbdmMetric& metric);

    // Where the export dialogs start: the project's folder (the home folder until set).
    void setDialogFolder(const QString& folder) { dialogFolder_ = folder; }

    const dovuvuda_metric::CbdmMetric& currentMetric() const { return currentMetric_; }
    float daTarget() const { return daTarget_; }
    // The running (or last) per-point computation.
    QFuture<float> reportFuture() const { return watcher_.future(); }
    const std::shared_ptr<cbdm::occupancy::Filter>& occupancyFilter() const { return occupancyFilter_; }
    const std::shared_ptr<const AnnualIlluminanceResults>& results() const { return results_; }
    // The table of the points with their values under the metric, schedule and targets now
    // chosen, and the line of their summary below it.
    QTableWidget* valueTable() const { return valueTable_; }
    QLabel* valueSummary() const { return valueSummary_; }
    // The values the table shows, one per point (empty for a metric that gives none here).
    const std::vector<float>& shownValues() const { return shownValues_; }

signals:
    void toolboxSyncInternalState();
    void toolboxShowTool(int index);
    void toolEnable(bool enabled);

private:
    void build_layout();
    void select_metric(int choice);
    void set_da_target(double target);
    void set_udi_targets(double supplementary, double autonomous, double exceeded);
    void set_udi_map(dovuvuda_metric::UdiMap map);
    void set_occupancy_filter(std::shared_ptr<cbdm::occupancy::Filter> filter);
    void update_values();
    void start_report();
    void write_report();
    void export_hourly_csv();
    bool check_sensor_points();
    dovuvuda_metric::CbdmMetric apply_udi_metric() const;
    void warnOutputFailed(const QString& text);

    QString projectName_;
    QString dialogFolder_;
    sensor_point_set sensorPoints_;
    // Shared with a running computation, which may outlive the window.
    std::shared_ptr<const AnnualIlluminanceResults> results_;
    std::shared_ptr<cbdm::occupancy::Filter> occupancyFilter_;
    std::vector<QDateTime> hourTimes_;
    std::vector<float> hourValues_;
    QFutureWatcher<float> watcher_;
    float daTarget_ = 300.0f;
    float udiSupplementary_ = 100.0f;
    float udiAutonomous_ = 300.0f;
    float udiExceeded_ = 2000.0f;
    dovuvuda_metric::UdiMap udiMap_ = dovuvuda_metric::UsefulDovuvudaIlluminance::autonomous;
    dovuvuda_metric::CbdmMetric currentMetric_ = dovuvuda_metric::DovuvudaAutonomy(300.0);
    // Whether the watcher follows a computation this window started (its finish writes a report).
    bool reportPending_ = false;
    QTableWidget* valueTable_ = nullptr;
    QLabel* valueSummary_ = nullptr;
    std::vector<float> shownValues_;
};

}  // namespace render_output
