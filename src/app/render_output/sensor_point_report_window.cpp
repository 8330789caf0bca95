#include "render_output/sensor_point_report_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>
#include <charconv>

#include "render_output/cbdm_metric_selection_widget.h"
#include "render_output/dovuvuda_autonomy_toolset.h"
#include "render_output/occupancy_schedule_widget.h"
#include "render_output/tool_containers.h"
#include "render_output/udi_toolset.h"
#include "user_prompts.h"

namespace render_output {

namespace dm = dovuvuda_metric;
using sensor_point_evaluation::AnnualIlluminance;

namespace {

// The central widget: never smaller than the row of tools.
class MainWidget : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return QSize(720, 130); }
};

// Fixed notation with four decimals, point as separator, whatever the process locale.
void appendFixed4(QByteArray& out, float value) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 4);
    if (error == std::errc())
        out.append(buffer, end - buffer);
    else
        out.append("0.0000");  // cannot happen for a float: its widest fixed form has 39 digits
}

}  // namespace

float occupied_hour_percentage::operator()(const AnnualIlluminance& point) const {
    if (!hours || hours->empty() || !test) return 0.0f;
    const std::size_t n = std::min({point.directSun.size(), point.indirectSun.size(), point.directSky.size(),
                                    point.indirectSky.size()});
    std::size_t count = 0;
    for (const std::size_t h : *hours) {
        if (h >= n) continue;  // a series shorter than the weather year: the hour cannot count
        const float e = point.indirectSun[h] + point.directSun[h] + point.directSky[h] + point.indirectSky[h];
        if (test(double(e))) ++count;
    }
    return float(count * 100) / float(hours->size());
}

QByteArray hourlyComponentsCsv(const AnnualIlluminance& point) {
    const std::size_t n = point.directSun.size();
    QByteArray out;
    out.reserve(qsizetype(n * 48 + 64));
    out.append("\"direct sun\",\"indirect sun\",\"direct sky\",\"indirect sky\"\n");
    const auto at = [](const std::vector<float>& series, std::size_t h) {
        return h < series.size() ? series[h] : 0.0f;
    };
    for (std::size_t h = 0; h < n; ++h) {
        appendFixed4(out, point.directSun[h]);
        out.append(',');
        appendFixed4(out, at(point.indirectSun, h));
        out.append(',');
        appendFixed4(out, at(point.directSky, h));
        out.append(',');
        appendFixed4(out, at(point.indirectSky, h));
        out.append('\n');
    }
    return out;
}

SensorPointReportWindow::SensorPointReportWindow(const QString& title, const QString& projectName,
                                                 const HourTable& hourTable, const sensor_point_set& sensorPoints,
                                                 AnnualIlluminanceResults&& results, QWidget* parent)
    : QMainWindow(parent),
      projectName_(projectName),
      sensorPoints_(sensorPoints),
      results_(std::make_shared<const AnnualIlluminanceResults>(std::move(results))),
      occupancyFilter_(std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>()),
      hourTimes_(hourTable.first),
      hourValues_(hourTable.second) {
    dm::registerMetaTypes();
    setObjectName(QStringLiteral("Sensor Point Report Output"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    connect(&watcher_, &QFutureWatcher<float>::finished, this, &SensorPointReportWindow::write_report);
    build_layout();
}

SensorPointReportWindow::~SensorPointReportWindow() {
    // The computation holds its own share of the results: stop it early, it frees them as it ends.
    watcher_.disconnect(this);
    QFuture<float> running = watcher_.future();
    running.cancel();
}

int SensorPointReportWindow::tool_index(const dm::CbdmMetric& metric) {
    if (std::holds_alternative<dm::UsefulDovuvudaIlluminance>(metric)) return 1;
    if (std::holds_alternative<dm::AnnualHourlyIlluminance>(metric)) return 2;
    return 0;
}

dm::CbdmMetric SensorPointReportWindow::apply_udi_metric() const {
    using Udi = dm::UsefulDovuvudaIlluminance;
    switch (udiMap_) {
    case Udi::insufficient: return Udi(Udi::insufficient, 0.0, udiSupplementary_);
    case Udi::supplementary: return Udi(Udi::supplementary, udiSupplementary_, udiAutonomous_);
    case Udi::autonomous: return Udi(Udi::autonomous, udiAutonomous_, udiExceeded_);
    case Udi::exceeded: return Udi(Udi::exceeded, udiExceeded_, 0.0);
    default: return Udi(Udi::undefined, 0.0, 0.0);
    }
}

void SensorPointReportWindow::build_layout() {
    auto* outer = new ToolboxWidget;
    auto* selection = new CbdmMetricSelectionWidget(true);
    outer->addTool(selection);
    auto* stacked = new StackedToolWidget;
    outer->addTool(stacked);

    // Daylight autonomy.
    auto* daPane = new ToolboxWidget;
    auto* daTarget = new DovuvudaAutonomyTargetValueWidget;
    daTarget->setTargetValue(daTarget_, false);
    daPane->addTool(daTarget);
    auto* daOccupancy = new OccupancyScheduleWidget;
    daPane->addTool(daOccupancy);
    auto* daReport = new SingleButtonWidget(tr("Output"), tr("Export report"));
    daPane->addTool(daReport);
    stacked->addTool(daPane, 0);

    // Useful daylight illuminance.
    auto* udiPane = new ToolboxWidget;
    auto* udiTargets = new UdiTargetValuesWidget;
    udiTargets->setSupplementary(udiSupplementary_, false);
    udiTargets->setAutonomous(udiAutonomous_, false);
    udiTargets->setExceeded(udiExceeded_, false);
    udiPane->addTool(udiTargets);
    auto* udiMap = new UdiMapSelectionWidget;
    udiMap->setMap(udiMap_, false);
    udiPane->addTool(udiMap);
    auto* udiOccupancy = new OccupancyScheduleWidget;
    udiPane->addTool(udiOccupancy);
    auto* udiReport = new SingleButtonWidget(tr("Output"), tr("Export report"));
    udiPane->addTool(udiReport);
    stacked->addTool(udiPane, 1);

    // Annual hourly illuminance.
    auto* csvPane = new ToolboxWidget;
    auto* csv = new SingleButtonWidget(tr("Output"), tr("Export CSV"));
    csvPane->addTool(csv);
    stacked->addTool(csvPane, 2);

    stacked->showTool(tool_index(currentMetric_));

    connect(selection, &CbdmMetricSelectionWidget::metricChanged, this,
            [this](CbdmMetricSelectionWidget::CbdmMetric choice) { select_metric(int(choice)); });
    connect(daTarget, &DovuvudaAutonomyTargetValueWidget::targetValueChanged, this,
            &SensorPointReportWindow::set_da_target);
    connect(udiTargets, &UdiTargetValuesWidget::targetValuesChanged, this,
            &SensorPointReportWindow::set_udi_targets);
    connect(udiMap, &UdiMapSelectionWidget::mapChanged, this, &SensorPointReportWindow::set_udi_map);
    for (OccupancyScheduleWidget* occupancy : {daOccupancy, udiOccupancy})
        connect(occupancy, &OccupancyScheduleWidget::scheduleChanged, this,
                &SensorPointReportWindow::set_occupancy_filter);
    for (SingleButtonWidget* report : {daReport, udiReport})
        connect(report, &SingleButtonWidget::clicked, this, &SensorPointReportWindow::start_report);
    connect(csv, &SingleButtonWidget::clicked, this, &SensorPointReportWindow::export_hourly_csv);

    connect(this, &SensorPointReportWindow::toolEnable, selection, &QWidget::setEnabled);
    connect(this, &SensorPointReportWindow::toolEnable, stacked, &QWidget::setEnabled);
    connect(this, &SensorPointReportWindow::toolboxSyncInternalState, stacked,
            &StackedToolWidget::syncInternalState);
    connect(this, &SensorPointReportWindow::toolboxShowTool, stacked, &StackedToolWidget::showTool);

    auto* central = new MainWidget;
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(outer, 0, Qt::AlignTop);
    layout->addStretch();
    setCentralWidget(central);
}

void SensorPointReportWindow::select_metric(int choice) {
    switch (choice) {
    case 0: currentMetric_ = dm::DovuvudaAutonomy(daTarget_); break;
    case 1: currentMetric_ = apply_udi_metric(); break;
    case 2: currentMetric_ = dm::AnnualHourlyIlluminance{}; break;
    default: currentMetric_ = dm::Undefined{}; break;
    }
    emit toolboxSyncInternalState();
    emit toolboxShowTool(tool_index(currentMetric_));
}

void SensorPointReportWindow::set_da_target(double target) {
    daTarget_ = float(target);
    if (std::holds_alternative<dm::DovuvudaAutonomy>(currentMetric_))
        currentMetric_ = dm::DovuvudaAutonomy(daTarget_);
}

void SensorPointReportWindow::set_udi_targets(double supplementary, double autonomous, double exceeded) {
    udiSupplementary_ = float(supplementary);
    udiAutonomous_ = float(autonomous);
    udiExceeded_ = float(exceeded);
    if (std::holds_alternative<dm::UsefulDovuvudaIlluminance>(currentMetric_)) currentMetric_ = apply_udi_metric();
}

void SensorPointReportWindow::set_udi_map(dm::UdiMap map) {
    udiMap_ = map;
    if (std::holds_alternative<dm::UsefulDovuvudaIlluminance>(currentMetric_)) currentMetric_ = apply_udi_metric();
}

void SensorPointReportWindow::set_occupancy_filter(std::shared_ptr<cbdm::occupancy::Filter> filter) {
    if (filter) occupancyFilter_ = std::move(filter);
}

bool SensorPointReportWindow::check_sensor_points() {
    if (sensorPoints_.valid()) return true;
    user_prompts::current().warning(centralWidget(), tr("Output failed"), tr("Could not read sensor points."));
    return false;
}

void SensorPointReportWindow::warnOutputFailed(const QString& text) {
    user_prompts::current().warning(centralWidget(), tr("Output failed"), text);
}

void SensorPointReportWindow::start_report() {
    emit toolEnable(false);
    if (!check_sensor_points()) {
        emit toolEnable(true);
        return;
    }
    occupied_hour_percentage mapping;
    mapping.test = dm::hourPredicate(currentMetric_);
    mapping.hours = std::make_shared<const std::vector<std::size_t>>(
        occupancyFilter_->occupiedHours(hourTimes_, hourValues_));
    mapping.results = results_;
    reportPending_ = true;
    watcher_.setFuture(QtConcurrent::mapped(results_->begin(), results_->end(), mapping));
}

void SensorPointReportWindow::write_report() {
    if (!reportPending_) return;
    reportPending_ = false;
    if (!check_sensor_points()) {
        emit toolEnable(true);
        return;
    }
    const QString file = user_prompts::current().save_file_name(
        this, tr("Save Sensor Point CBDM Report"), QDir::home().absolutePath(), tr("Html file (*.html)"));
    if (file.isEmpty()) {
        emit toolEnable(true);
        return;
    }
    QFuture<float> future = watcher_.future();
    future.waitForFinished();
    const QList<float> list = future.results();
    const std::vector<float> percentages(list.begin(), list.end());
    const bool written = sensorPoints_.writeReport(file, projectName_, dm::toMetric(currentMetric_), 0.0f,
                                                   percentages.data(), percentages.data() + percentages.size());
    if (written)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    else
        warnOutputFailed(tr("Could not write the report %1.").arg(QDir::toNativeSeparators(file)));
    emit toolEnable(true);
}

void SensorPointReportWindow::export_hourly_csv() {
    const QString folder = user_prompts::current().existing_folder(
        this, tr("Save Sensor Point Hourly Annual Illuminance"), QDir::home().absolutePath());
    if (folder.isEmpty()) return;
    emit toolEnable(false);
    const QDir dir(folder);
    QStringList failed;
    std::size_t written = 0;
    for (std::size_t i = 0; i < results_->size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("spnt%1.csv").arg(i));
        const QByteArray text = hourlyComponentsCsv((*results_)[i]);
        // Whole or not at all; a failed flush must not pass as a commit.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush() &&
            file.commit()) {
            ++written;
        } else {
            failed << tr("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
            file.cancelWriting();
        }
    }
    if (!failed.isEmpty())
        warnOutputFailed(tr("Could not write these files:\n%1").arg(failed.join(QLatin1Char('\n'))));
    emit toolEnable(true);
    if (written > 0) QDesktopServices::openUrl(QUrl::fromLocalFile(dir.absolutePath()));
}

}  // namespace render_output
