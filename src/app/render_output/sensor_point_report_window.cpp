/*
 * Shows annual illuminance results per sensor point in a table with a summary line, and writes
 * them out as an HTML report or as one CSV file of hourly values per point. The tools change a
 * small shared state (current metric, its limits, occupancy filter), and changes that affect the
 * shown metric recompute the table at once on the window's own thread. A report takes the same
 * hour-share calculation but runs it in Qt's thread pool: start_report disables the tools and
 * hands the work to the watcher, whose finished signal calls write_report to ask for a file, write
 * it and enable the tools again. The results are held in a shared constant object, so a running
 * computation can outlive the window.
 */
#include "sensor_point_report_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <charconv>
#include <numeric>

#include "NSaveFile.h"
#include "cbdm_metric_selection_widget.h"
#include "dovuvuda_autonomy_toolset.h"
#include "occupancy_schedule_widget.h"
#include "sensor_point_report.h"
#include "tool_containers.h"
#include "udi_toolset.h"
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
    // The longest finite float takes a sign, 39 digits, the point and four decimals, 45 characters
    // in all. std::to_chars writes no terminating zero, hence the append by length.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 4);
    if (error == std::errc())
        out.append(buffer, end - buffer);
    else
        out.append("0.0000");  // cannot happen for a float: its widest fixed form has 39 digits
}

}  // namespace

// Gives the percentage of the listed hours whose total illuminance, the sum of the four
// components, passes the test. If 3 of 4 listed hours pass, the result is 3 * 100 / 4 = 75. It
// runs on pool threads for a report and directly for the table, and changes no state of its own.
float occupied_hour_percentage::operator()(const AnnualIlluminance& point) const {
    // An empty hour list would end in a division by zero, and a missing test could not be called;
    // both give 0 %.
    if (!hours || hours->empty() || !test) return 0.0f;
    // The four series are read with one index, so the shortest one sets the limit.
    const std::size_t n = std::min(
        {point.directSun.size(), point.indirectSun.size(), point.directSky.size(), point.indirectSky.size()});
    std::size_t count = 0;
    for (const std::size_t h : *hours) {
        // The skipped hour still counts in the divisor: with 10 listed hours, 2 of them past the
        // end and the other 8 passing, the point gets 80 %, not 100 %.
        if (h >= n) continue;  // a series shorter than the weather year: the hour cannot count
        const float e = point.indirectSun[h] + point.directSun[h] + point.directSky[h] + point.indirectSky[h];
        if (test(double(e))) ++count;
    }
    return float(count * 100) / float(hours->size());
}

// Writes a heading and then one row per hour, the four components kept apart. The direct sun
// series sets the number of rows: shorter series are filled up with 0.0000 and longer ones are cut
// there, unlike the percentage, which stops at the shortest series.
QByteArray hourlyComponentsCsv(const AnnualIlluminance& point) {
    const std::size_t n = point.directSun.size();
    QByteArray out;
    // Three commas and a line end leave 44 of the 48 bytes, 11 for each number, enough for
    // 123456.7890. Larger values only make the array grow.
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

// The results are moved in and are constant from here on, so pool threads can read them without a
// lock. The layout must exist before update_values, which fills the table and label made there.
SensorPointReportWindow::SensorPointReportWindow(const QString& title, const QString& projectName,
                                                 const HourTable& hourTable,
                                                 const sensor_point_set& sensorPoints,
                                                 AnnualIlluminanceResults&& results, QWidget* parent)
    : QMainWindow(parent),
      projectName_(projectName),
      dialogFolder_(QDir::homePath()),
      sensorPoints_(sensorPoints),
      results_(std::make_shared<const AnnualIlluminanceResults>(std::move(results))),
      occupancyFilter_(std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>()),
      hourTimes_(hourTable.first),
      hourValues_(hourTable.second) {
    dm::registerMetaTypes();
    setObjectName(QStringLiteral("Sensor Point Report Output"));
    // The window deletes itself when closed, so it has to be created with new and callers must not
    // keep a plain pointer to it past that moment.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    connect(&watcher_, &QFutureWatcher<float>::finished, this, &SensorPointReportWindow::write_report);
    build_layout();
    update_values();
}

SensorPointReportWindow::~SensorPointReportWindow() {
    // The computation holds its own share of the results: stop it early, it frees them as it ends.
    watcher_.disconnect(this);
    // A QFuture copy refers to the same computation, so cancelling the copy stops the running one.
    // The destructor does not wait for tasks already under way. The watcher is disconnected first
    // so that the finished signal cannot call write_report on a window being destroyed.
    QFuture<float> running = watcher_.future();
    running.cancel();
}

// The numbers are those under which build_layout adds the panes to the stack and must change
// together with them. A metric without a pane of its own, Undefined included, shows the daylight
// autonomy pane.
int SensorPointReportWindow::tool_index(const dm::CbdmMetric& metric) {
    if (std::holds_alternative<dm::UsefulDovuvudaIlluminance>(metric)) return 1;
    if (std::holds_alternative<dm::AnnualHourlyIlluminance>(metric)) return 2;
    return 0;
}

// Builds the metric from the stored band and limits and returns it; the caller has to assign it.
// Neighbouring bands share a limit: with limits of 100, 300 and 3000, insufficient gets 0 and 100,
// supplementary 100 and 300, autonomous 300 and 3000, and exceeded gets 3000 with 0 in place of an
// upper limit.
dm::CbdmMetric SensorPointReportWindow::apply_udi_metric() const {
    using Udi = dm::UsefulDovuvudaIlluminance;
    switch (udiMap_) {
        case Udi::insufficient:
            return Udi(Udi::insufficient, 0.0, udiSupplementary_);
        case Udi::supplementary:
            return Udi(Udi::supplementary, udiSupplementary_, udiAutonomous_);
        case Udi::autonomous:
            return Udi(Udi::autonomous, udiAutonomous_, udiExceeded_);
        case Udi::exceeded:
            return Udi(Udi::exceeded, udiExceeded_, 0.0);
        default:
            return Udi(Udi::undefined, 0.0, 0.0);
    }
}

// The tools get their starting values before any signal is connected, so setting them up cannot
// reach the window's slots while the table does not exist yet.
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

    // The choice is passed on as a plain number, so the cases of select_metric must match the
    // values of this enumeration.
    connect(selection, &CbdmMetricSelectionWidget::metricChanged, this,
            [this](CbdmMetricSelectionWidget::CbdmMetric choice) { select_metric(int(choice)); });
    connect(daTarget, &DovuvudaAutonomyTargetValueWidget::targetValueChanged, this,
            &SensorPointReportWindow::set_da_target);
    connect(udiTargets, &UdiTargetValuesWidget::targetValuesChanged, this,
            &SensorPointReportWindow::set_udi_targets);
    connect(udiMap, &UdiMapSelectionWidget::mapChanged, this, &SensorPointReportWindow::set_udi_map);
    // Each pane has its own schedule widget, but both set the one filter of the window, so the
    // hours chosen last count for both metrics.
    for (OccupancyScheduleWidget* occupancy : {daOccupancy, udiOccupancy})
        connect(occupancy, &OccupancyScheduleWidget::scheduleChanged, this,
                &SensorPointReportWindow::set_occupancy_filter);
    for (SingleButtonWidget* report : {daReport, udiReport})
        connect(report, &SingleButtonWidget::clicked, this, &SensorPointReportWindow::start_report);
    connect(csv, &SingleButtonWidget::clicked, this, &SensorPointReportWindow::export_hourly_csv);

    // Metric selection and panes are locked together while a report is computed: write_report
    // reads the current metric again for the report, and it must still be the one the percentages
    // were computed for.
    connect(this, &SensorPointReportWindow::toolEnable, selection, &QWidget::setEnabled);
    connect(this, &SensorPointReportWindow::toolEnable, stacked, &QWidget::setEnabled);
    connect(this, &SensorPointReportWindow::toolboxSyncInternalState, stacked,
            &StackedToolWidget::syncInternalState);
    connect(this, &SensorPointReportWindow::toolboxShowTool, stacked, &StackedToolWidget::showTool);

    // The points with their values, so that the results can be read without writing a report.
    valueTable_ = new QTableWidget(0, 4);
    valueTable_->setObjectName(QStringLiteral("sensor_point_values"));
    valueTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    valueTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    valueTable_->verticalHeader()->setVisible(true);
    valueTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    valueTable_->horizontalHeader()->setStretchLastSection(true);
    valueSummary_ = new QLabel;
    valueSummary_->setObjectName(QStringLiteral("sensor_point_summary"));
    valueSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* central = new MainWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(5, 5, 5, 5);
    auto* layout = new QHBoxLayout;
    layout->addWidget(outer, 0, Qt::AlignTop);
    layout->addStretch();
    column->addLayout(layout);
    column->addWidget(valueSummary_);
    // Only the table has a stretch factor, so it takes the extra height when the window grows.
    column->addWidget(valueTable_, 1);
    setCentralWidget(central);
    resize(std::max(sizeHint().width(), 760), 520);
}

// Computes the values of the current metric anew for every point and refills table and summary.
// Whatever changes the metric, its limits or the filter has to call it, or the table keeps showing
// the old state.
void SensorPointReportWindow::update_values() {
    if (!valueTable_) return;
    const QLocale locale;
    const auto& points = sensorPoints_.points();
    // Points and results are paired by index; whichever list is longer, its surplus is left out.
    const std::size_t n = std::min(points.size(), results_->size());
    shownValues_.clear();
    QString header;
    QString unit;
    if (std::holds_alternative<dm::DovuvudaAutonomy>(currentMetric_) ||
        std::holds_alternative<dm::UsefulDovuvudaIlluminance>(currentMetric_)) {
        occupied_hour_percentage mapping;
        mapping.test = dm::hourPredicate(currentMetric_);
        // The hour list is made once and shared by all points. The mapping's own share of the
        // results stays unset here, since the window keeps them alive during this loop.
        mapping.hours = std::make_shared<const std::vector<std::size_t>>(
            occupancyFilter_->occupiedHours(hourTimes_, hourValues_));
        for (std::size_t i = 0; i < n; ++i) shownValues_.push_back(mapping((*results_)[i]));
        const dm::Metric full = dm::toMetric(currentMetric_);
        unit = dm::metricUnit(full);
        // The three texts are put in by one call, which does not search them again, so a percent
        // sign in a unit or parameter is not taken for a placeholder.
        header = tr("%1 (%2) [%3]").arg(dm::metricSymbol(full), dm::metricParameterText(full), unit);
    } else if (std::holds_alternative<dm::AnnualHourlyIlluminance>(currentMetric_)) {
        // The hourly series go out as CSV files; the table gives each point's yearly mean.
        for (std::size_t i = 0; i < n; ++i) {
            const AnnualIlluminance& point = (*results_)[i];
            const std::size_t hoursOfPoint = std::min({point.directSun.size(), point.indirectSun.size(),
                                                       point.directSky.size(), point.indirectSky.size()});
            // The mean covers all hours of the series, dark ones included, and ignores the
            // occupancy filter: two hours of 0 and 400 lux give 200. A double keeps small hourly
            // values from being lost in a large sum.
            double sum = 0.0;
            for (std::size_t h = 0; h < hoursOfPoint; ++h)
                sum += double(point.directSun[h]) + point.indirectSun[h] + point.directSky[h] +
                       point.indirectSky[h];
            shownValues_.push_back(hoursOfPoint ? float(sum / double(hoursOfPoint)) : 0.0f);
        }
        unit = QStringLiteral("lux");
        header = tr("Mean illuminance [lux]");
    }

    valueTable_->setHorizontalHeaderLabels(
        {tr("x [m]"), tr("y [m]"), tr("z [m]"), header.isEmpty() ? tr("Value") : header});
    // The table stops at 100000 rows to stay usable, while the summary covers all values: with
    // 150000 points, 50000 are counted there without having a row.
    valueTable_->setRowCount(int(std::min<std::size_t>(n, 100000)));
    for (int row = 0; row < valueTable_->rowCount(); ++row) {
        const auto& p = points[std::size_t(row)];
        for (int c = 0; c < 3; ++c)
            valueTable_->setItem(row, c, new QTableWidgetItem(locale.toString(p[std::size_t(c)], 'f', 2)));
        // A metric that is neither a share of hours nor the hourly illuminance leaves the values
        // empty; its points are still listed, with a dash.
        const QString value = std::size_t(row) < shownValues_.size()
                                  ? locale.toString(double(shownValues_[std::size_t(row)]), 'f', 1)
                                  : QStringLiteral("-");
        auto* item = new QTableWidgetItem(value);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valueTable_->setItem(row, 3, item);
    }

    if (!sensorPoints_.valid()) {
        valueSummary_->setText(tr("Could not read the sensor points: %1.").arg(sensorPoints_.problem()));
    } else if (shownValues_.empty()) {
        valueSummary_->setText(n == 0
                                   ? tr("No sensor point has a result.")
                                   : tr("%n sensor point(s); this metric gives no values here.", "", int(n)));
    } else {
        // The branch above has dealt with the empty list, so both iterators can be dereferenced
        // and the mean has a divisor above zero.
        const auto [low, high] = std::minmax_element(shownValues_.begin(), shownValues_.end());
        // The starting value 0.0 makes the sum a double; an integer 0 would cut off the decimals
        // at each step.
        const double mean =
            std::accumulate(shownValues_.begin(), shownValues_.end(), 0.0) / double(shownValues_.size());
        const auto number = [&](double v) { return locale.toString(v, 'f', 1) + QLatin1Char(' ') + unit; };
        valueSummary_->setText(
            tr("%n sensor point(s): mean %1, minimum %2, maximum %3", "", int(shownValues_.size()))
                .arg(number(mean), number(*low), number(*high)));
    }
}

// Rebuilds the metric from the limits stored in the window, so limits set earlier come back when
// the user returns to a metric.
void SensorPointReportWindow::select_metric(int choice) {
    switch (choice) {
        case 0:
            currentMetric_ = dm::DovuvudaAutonomy(daTarget_);
            break;
        case 1:
            currentMetric_ = apply_udi_metric();
            break;
        case 2:
            currentMetric_ = dm::AnnualHourlyIlluminance{};
            break;
        default:
            currentMetric_ = dm::Undefined{};
            break;
    }
    // The tools are synchronised before the new pane is shown, so the order of the two signals
    // matters.
    emit toolboxSyncInternalState();
    emit toolboxShowTool(tool_index(currentMetric_));
    update_values();
}

// The target is stored even when another metric is shown, for select_metric to use later; only a
// shown daylight autonomy is recomputed.
void SensorPointReportWindow::set_da_target(double target) {
    daTarget_ = float(target);
    if (std::holds_alternative<dm::DovuvudaAutonomy>(currentMetric_)) {
        currentMetric_ = dm::DovuvudaAutonomy(daTarget_);
        update_values();
    }
}

// All three limits are stored before the metric is rebuilt, so no band is computed from a mix of
// old and new limits.
void SensorPointReportWindow::set_udi_targets(double supplementary, double autonomous, double exceeded) {
    udiSupplementary_ = float(supplementary);
    udiAutonomous_ = float(autonomous);
    udiExceeded_ = float(exceeded);
    if (std::holds_alternative<dm::UsefulDovuvudaIlluminance>(currentMetric_)) {
        currentMetric_ = apply_udi_metric();
        update_values();
    }
}

void SensorPointReportWindow::set_udi_map(dm::UdiMap map) {
    udiMap_ = map;
    if (std::holds_alternative<dm::UsefulDovuvudaIlluminance>(currentMetric_)) {
        currentMetric_ = apply_udi_metric();
        update_values();
    }
}

void SensorPointReportWindow::set_occupancy_filter(std::shared_ptr<cbdm::occupancy::Filter> filter) {
    // The constructor sets a filter and a null one is refused here, which is why the filter is
    // used elsewhere without a check.
    if (!filter) return;
    occupancyFilter_ = std::move(filter);
    update_values();
}

bool SensorPointReportWindow::check_sensor_points() {
    if (sensorPoints_.valid()) return true;
    user_prompts::current().warning(centralWidget(), tr("Output failed"),
                                    tr("Could not read the sensor points: %1.").arg(sensorPoints_.problem()));
    return false;
}

void SensorPointReportWindow::warnOutputFailed(const QString& text) {
    user_prompts::current().warning(centralWidget(), tr("Output failed"), text);
}

// Starts the computation and returns at once. The tools stay disabled until write_report has
// ended, so each early return here has to enable them itself.
void SensorPointReportWindow::start_report() {
    emit toolEnable(false);
    if (!check_sensor_points()) {
        emit toolEnable(true);
        return;
    }
    // The total annual illuminance gives no share of hours a point meets: a report of it would
    // read 0 % at every point, as if none ever did.
    if (std::holds_alternative<dm::Undefined>(currentMetric_)) {
        warnOutputFailed(
            tr("The total annual illuminance has no report of sensor points: choose DA or UDI "
               "for a report, or Illuminance for the hourly values."));
        emit toolEnable(true);
        return;
    }
    occupied_hour_percentage mapping;
    mapping.test = dm::hourPredicate(currentMetric_);
    mapping.hours = std::make_shared<const std::vector<std::size_t>>(
        occupancyFilter_->occupiedHours(hourTimes_, hourValues_));
    // The computation reads through iterators into the results. Its copy of the mapping holds a
    // share of them, so the iterators stay valid even if the window is closed meanwhile.
    mapping.results = results_;
    // Set before the future is handed over, because write_report ignores a finished signal without
    // it.
    reportPending_ = true;
    // Each point gives one percentage, and the future keeps them in the order of the points
    // whichever thread finishes first.
    watcher_.setFuture(QtConcurrent::mapped(results_->begin(), results_->end(), mapping));
}

void SensorPointReportWindow::write_report() {
    if (!reportPending_) return;
    // Cleared before any dialog opens, so that one started computation is written at most once.
    reportPending_ = false;
    if (!check_sensor_points()) {
        emit toolEnable(true);
        return;
    }
    // The file is asked for only after the computation. Cancelling drops the percentages, and a
    // new report computes them again.
    const QString file = user_prompts::current().save_file_name(this, tr("Save Sensor Point CBDM Report"),
                                                                dialogFolder_, tr("Html file (*.html)"));
    if (file.isEmpty()) {
        emit toolEnable(true);
        return;
    }
    QFuture<float> future = watcher_.future();
    // The finished signal has already come, so this does not hold up the window.
    future.waitForFinished();
    const QList<float> list = future.results();
    const std::vector<float> percentages(list.begin(), list.end());
    QString why;
    const bool written =
        sensor_point_report::write(sensorPoints_, file, projectName_, dm::toMetric(currentMetric_), 0.0f,
                                   percentages.data(), percentages.data() + percentages.size(), &why);
    if (written)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    else if (why.isEmpty())
        warnOutputFailed(tr("Could not write the report %1.").arg(QDir::toNativeSeparators(file)));
    else
        warnOutputFailed(tr("Could not write the report %1: %2.").arg(QDir::toNativeSeparators(file), why));
    emit toolEnable(true);
}

// Writes all points' hourly series on the window's own thread, whatever metric or occupancy is
// set. It needs only the results, so it also works when the sensor points could not be read.
void SensorPointReportWindow::export_hourly_csv() {
    const QString folder = user_prompts::current().existing_folder(
        this, tr("Save Sensor Point Hourly Annual Illuminance"), dialogFolder_);
    // Cancelling returns before the tools are disabled, so nothing has to be enabled again.
    if (folder.isEmpty()) return;
    emit toolEnable(false);
    const QDir dir(folder);
    QStringList failed;
    std::size_t written = 0;
    for (std::size_t i = 0; i < results_->size(); ++i) {
        // The number is the point's index in the results, counted from 0: the first file is
        // spnt0.csv.
        const QString path = dir.filePath(QStringLiteral("spnt%1.csv").arg(i));
        const QByteArray text = hourlyComponentsCsv((*results_)[i]);
        QString why;
        // A failed file does not stop the others. If 2 of 5 fail, one warning names both with
        // their reasons, and the folder still opens for the 3 that were written.
        if (NSaveFile::save(path, text, &why))
            ++written;
        else
            failed << tr("%1: %2").arg(QDir::toNativeSeparators(path), why);
    }
    if (!failed.isEmpty())
        warnOutputFailed(tr("Could not write these files:\n%1").arg(failed.join(QLatin1Char('\n'))));
    emit toolEnable(true);
    if (written > 0) QDesktopServices::openUrl(QUrl::fromLocalFile(dir.absolutePath()));
}

}  // namespace render_output
