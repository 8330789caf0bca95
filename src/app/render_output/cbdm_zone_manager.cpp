/*
 * Evaluates the chosen metric for all zones in the background and swaps the finished pictures in
 * for display. A change of metric or occupancy restarts a short timer, which leads to
 * startEvaluation; that fixes the inputs and lets the generator draw into separate buffers, and
 * the final progress signal brings onGenerationProgress, which publishes pictures, statistics and
 * tool set together. The state is therefore threefold: what is chosen (current), what is being
 * computed (evaluated) and what is on show (shown). Colours are applied only when a picture is
 * asked for, so changes of gamma or colour range need no evaluation.
 */
#include "cbdm_zone_manager.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

#include "cbdm_toolbox_widget.h"
#include "dovuvuda_autonomy_toolset.h"
#include "epw_reader.h"
#include "location_settings.h"
#include "occupancy_schedule_widget.h"
#include "tool_containers.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"
#include "weather_data.h"

namespace render_output {

namespace {

// Registering the type lets signals that carry a zone list travel through queued connections,
// which have to store copies of their arguments.
const bool metaTypesRegistered = [] {
    qRegisterMetaType<std::vector<ZoneInfo>>("std::vector<ZoneInfo>");
    return true;
}();

}  // namespace

// Daylight autonomy is the starting choice. currentToolset_ is read from dovuvudaAutonomy_, so
// that member must stay declared before it. Two weather records an hour make hoursPerRecord_ 0.5,
// and the orientation loses its decimals: 12.7 becomes 12.
CbdmZoneManager::CbdmZoneManager(int width, int height, const weather_data& weather, float latitude,
                                 float longitude, float orientation, std::vector<AnnualZone> zones,
                                 CbdmToolsets toolsets, const QImage& planImage, QObject* parent)
    : ZoneManager(parent),
      width_(width),
      height_(height),
      zones_(std::move(zones)),
      hourTimes_(weather.time_stamps),
      hourDiffuse_(weather.diffuse_horizontal_illuminance),
      hoursPerRecord_(1.0 / double(weather_records_per_hour(weather))),
      dovuvudaAutonomy_(std::move(toolsets.dovuvudaAutonomy)),
      udi_(std::move(toolsets.udi)),
      totalAnnualIlluminance_(std::move(toolsets.totalAnnualIlluminance)),
      currentToolset_(dovuvudaAutonomy_.get()),
      shownToolset_(currentToolset_),
      framing_(ZoneImageFraming::fit(0.9)),
      info_{weather.city, weather.country, latitude, longitude, int(orientation)} {
    // A record without its station's place (all zero) names no site.
    info_.sitePlaced = weather.latitude != 0.0f || weather.longitude != 0.0f;
    info_.siteLatitude = weather.latitude;
    info_.siteLongitude = weather.longitude;
    (void)metaTypesRegistered;
    dovuvuda_metric::registerMetaTypes();
    // Being single-shot and restarted by each change, the timer merges changes that arrive in
    // quick succession into one evaluation.
    evaluationTimer_.setSingleShot(true);
    // With the manager as receiver, a progress signal raised on another thread is delivered on the
    // manager's own thread, where the pictures are swapped.
    connect(&generator_, &ZoneMeasurementImageGenerator::progress, this,
            &CbdmZoneManager::onGenerationProgress);
    connect(&evaluationTimer_, &QTimer::timeout, this, &CbdmZoneManager::startEvaluation);
    // Negative sizes are clamped before the cast, as -1 would turn into a huge unsigned count.
    // Each zone gets its picture and mask here, so zoneMeasureData can point at them even before
    // the first evaluation.
    const std::size_t pixels = std::size_t(std::max(0, width_)) * std::size_t(std::max(0, height_));
    zoneImages_.assign(zones_.size(), std::vector<Rgb>(pixels, Rgb{0.0f, 0.0f, 0.0f}));
    zoneMasks_.assign(zones_.size(), std::vector<bool>(pixels, false));
    if (!planImage.isNull()) backgroundImages_.push_back(planImage);
}

CbdmZoneManager::CbdmZoneManager(int width, int height, const weather_data& weather,
                                 const location_settings& location, std::vector<AnnualZone> zones,
                                 CbdmToolsets toolsets, const QImage& planImage, QObject* parent)
    : CbdmZoneManager(width, height, weather, location.latitude, location.longitude, location.north_angle,
                      std::move(zones), std::move(toolsets), planImage, parent) {}

CbdmZoneManager::CbdmZoneManager(int width, int height, float left, float right, float top, float bottom,
                                 const weather_data& weather, const location_settings& location,
                                 std::vector<AnnualZone> zones, CbdmToolsets toolsets,
                                 const QImage& planImage, QObject* parent)
    : CbdmZoneManager(width, height, weather, location, std::move(zones), std::move(toolsets), planImage,
                      parent) {
    // The delegated constructor has set a fit to each zone's extent; replacing it here is in time
    // because nothing is drawn before the timer has been started.
    framing_ = ZoneImageFraming::area(left, right, top, bottom);
}

CbdmZoneManager::~CbdmZoneManager() {
    evaluationTimer_.stop();
    // The task reads the zones and hands the buffers to the generator, whose destructor then
    // waits for its own tasks.
    evaluation_.waitForFinished();
    // From here on, tasks still drawing no longer report to the manager, whose members declared
    // after the generator are destroyed before it.
    disconnect(&generator_, nullptr, this, nullptr);
}

// Command-line changes enter through the same handlers as those of the widgets, so they too are
// merged by the timer and wait for a running evaluation.
void CbdmZoneManager::connectCli(CbdmZoneManager& manager, CbdmZoneManagerCli& cli) {
    connect(&cli, &CbdmZoneManagerCli::changeMetric, &manager, &CbdmZoneManager::onMetricChanged);
    connect(&cli, &CbdmZoneManagerCli::changeOccupancyFilter, &manager, &CbdmZoneManager::onOccupancyChanged);
}

void CbdmZoneManager::start() {
    // Replaces any occupancy set earlier. The evaluation itself begins only once the event loop
    // delivers the timer, so the caller can still connect to signals after this call.
    occupiedHours_ = cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(hourTimes_, hourDiffuse_);
    evaluationTimer_.start(1);
}

// Without a tool set the metric is undefined, whose hour test never passes, so each sample then
// evaluates to 0.
dovuvuda_metric::CbdmMetric CbdmZoneManager::currentMetric() const {
    return currentToolset_ ? currentToolset_->metric()
                           : dovuvuda_metric::CbdmMetric(dovuvuda_metric::Undefined{});
}

LegendDescription CbdmZoneManager::legendDescription() const {
    if (!shownToolset_) return LegendDescription::none();
    LegendDescription legend = shownToolset_->legendDescription();
    legend.notComputed = hasLeftOut(leftOut_);
    // Every zone is searched, not just the current one, so the legend stays the same while the
    // user moves between zones. The loop stops at the first picture with a value above the range.
    if (generated_ && legend.mode == FalseColor)
        for (std::size_t i = 0; i < zoneImages_.size() && !legend.aboveRange; ++i)
            legend.aboveRange = valuesAboveRange(
                zoneImages_[i], i < zoneMasks_.size() ? &zoneMasks_[i] : nullptr, legend.maximum);
    return legend;
}

void CbdmZoneManager::setLeftOutAreas(const LeftOutAreas& areas) {
    // The overlays are laid over the picture in zoneImage and no signal is sent here, so a picture
    // already handed out does not change.
    leftOut_ = areas.zoneOverlays(zones_, width_, height_, framing_);
}

void CbdmZoneManager::setGamma(float gamma) {
    gamma_ = gamma;
    // The stored values stay the same and only their colours change, hence false; a later
    // completed evaluation passes true.
    emit currentZoneChanged(false);
}

DisplayImage CbdmZoneManager::zoneImage(std::size_t index) const {
    if (!generated_ || index >= zones_.size())
        return blankDisplayImage(unsigned(std::max(0, width_)), unsigned(std::max(0, height_)));
    // The chain borrows the picture and mask of this zone and lives only for this call. Without a
    // tool set the values are mapped directly, with no legend to match.
    std::unique_ptr<ColorMapper> chain =
        shownToolset_
            ? shownToolset_->colorMapper(gamma_, &zoneImages_[index], &zoneMasks_[index], width_, height_)
            : std::make_unique<DirectColorMapper>();
    return renderDisplayImage(zoneImages_[index], unsigned(width_), unsigned(height_), *chain,
                              withLeftOut(leftOut_, index, backgroundImages_));
}

// Hands out pointers into the manager's own buffers, so the data must not outlive the manager, and
// its values change when the next evaluation completes. Before the first completion the picture is
// all zero and the metric is that of the shown tool set.
MeasureData CbdmZoneManager::zoneMeasureData(std::size_t index) const {
    if (!shownToolset_ || index >= zones_.size()) return {nullptr, 0, 0, dovuvuda_metric::Undefined{}};
    // The pictures hold the values of the evaluation on show, whatever has been chosen since.
    MeasureData data{&zoneImages_[index], std::uint32_t(width_), std::uint32_t(height_),
                     dovuvuda_metric::toMetric(generated_ ? shownMetric_ : shownToolset_->metric())};
    data.metresPerPixel = zonePictureMetresPerPixel(zones_[index], width_, height_, framing_);
    if (index < zoneMasks_.size()) data.mask = &zoneMasks_[index];
    return data;
}

ZoneInfo CbdmZoneManager::zoneInfo(std::size_t index) const {
    if (index < zoneInfos_.size()) return zoneInfos_[index];
    // Not evaluated yet: the name and empty statistics.
    return ZoneInfo{index < zones_.size() ? zones_[index].name : QString(),
                    value_statistics({}, dovuvuda_metric::toMetric(currentMetric()))};
}

void CbdmZoneManager::updateInfo(InfoWidget& info, std::size_t) const {
    // The index is ignored because weather and site are the same for all zones.
    info_.fillInfoWidget(info);
}

void CbdmZoneManager::setupTools(ToolboxWidget& toolbox) {
    // The tool sets are shared with the widget, so settings made there are what legendDescription
    // and zoneImage read afterwards.
    auto* cbdm = new CbdmToolboxWidget(dovuvudaAutonomy_, udi_, totalAnnualIlluminance_,
                                       [this](ToolboxWidget& page) { addZoneSelection(page); });
    connect(cbdm, &CbdmToolboxWidget::metricChanged, this, &CbdmZoneManager::onMetricChanged);
    connect(cbdm, &CbdmToolboxWidget::visualParameterChanged, this,
            &CbdmZoneManager::onVisualParameterChanged);
    connect(this, &CbdmZoneManager::toolEnable, cbdm, &QWidget::setEnabled);
    toolbox.addTool(cbdm);

    auto* occupancy = new OccupancyScheduleWidget;
    occupancy->resetToDovuvudaHours(false);
    occupancy->setStartTime(QTime(9, 0), false);
    occupancy->setEndTime(QTime(17, 0), false);
    // Connected after the initial settings, so nothing the widget emits while being set up can
    // replace the occupied hours or start an evaluation.
    connect(occupancy, &OccupancyScheduleWidget::scheduleChanged, this, &CbdmZoneManager::onOccupancyChanged);
    connect(this, &CbdmZoneManager::toolEnable, occupancy, &QWidget::setEnabled);
    toolbox.addTool(occupancy);
}

void CbdmZoneManager::addZoneSelection(ToolboxWidget& page) {
    if (zones_.size() < 2) return;
    auto* selection = new ZoneSelectionWidget;
    // Disabled until there is a zone list. If an evaluation is running or none has completed, the
    // completion sends the list, the current zone and the enabling through the connections below.
    selection->setEnabled(false);
    connect(selection, &ZoneSelectionWidget::zoneSelected, this, &CbdmZoneManager::onZoneSelected);
    connect(this, &CbdmZoneManager::toolEnable, selection, &QWidget::setEnabled);
    connect(this, &CbdmZoneManager::zoneSelectionSetupZoneSelection, selection,
            &ZoneSelectionWidget::setupZoneSelection);
    connect(this, &CbdmZoneManager::zoneSelectionSelectZone, selection,
            [selection](int index, bool notify) { selection->selectZone(index, notify); });
    // Tools made after an evaluation start from its zone list.
    if (generated_ && !evaluating_) {
        selection->setupZoneSelection(zoneInfos_);
        selection->selectZone(currentZone_, false);
        selection->setEnabled(true);
    }
    page.addTool(selection);
}

// Only the kind of metric is taken from the argument; its parameters are read from the tool set
// when the evaluation starts. If that tool set is missing, the current one becomes null and the
// metric undefined.
void CbdmZoneManager::onMetricChanged(const dovuvuda_metric::CbdmMetric& metric) {
    if (std::holds_alternative<dovuvuda_metric::DovuvudaAutonomy>(metric))
        currentToolset_ = dovuvudaAutonomy_.get();
    else if (std::holds_alternative<dovuvuda_metric::UsefulDovuvudaIlluminance>(metric))
        currentToolset_ = udi_.get();
    else if (std::holds_alternative<dovuvuda_metric::TotalAnnualIlluminance>(metric))
        currentToolset_ = totalAnnualIlluminance_.get();
    else
        return;  // annual hourly illuminance, undefined: no tool set serves them
    evaluationTimer_.start(1);
}

void CbdmZoneManager::onOccupancyChanged(const std::shared_ptr<cbdm::occupancy::Filter>& filter) {
    if (!filter) return;
    // A running evaluation is not disturbed, as it works on its own copy of the hours.
    occupiedHours_ = filter->occupiedHours(hourTimes_, hourDiffuse_);
    evaluationTimer_.start(1);
}

void CbdmZoneManager::onZoneSelected(int index) {
    // With three zones, -1 to 2 are accepted and 3 is ignored, so readers of currentZone_ must be
    // ready for -1. The count is cast to int because comparing -1 with an unsigned size would turn
    // it into a huge number.
    if (index < -1 || index >= int(zones_.size())) return;
    currentZone_ = index;
    emit newCurrentZone();
}

void CbdmZoneManager::onVisualParameterChanged() {
    // The pictures hold values rather than colours, so a new range or mapping only needs a redraw.
    emit currentZoneChanged(false);
}

void CbdmZoneManager::startEvaluation() {
    evaluationTimer_.stop();
    // The generator's tasks write the pictures until the completion: a change meanwhile waits for
    // it rather than being dropped.
    if (evaluating_ || (evaluation_.isRunning() && !evaluation_.isCanceled())) {
        // One flag is enough for any number of changes: if B and then C are chosen while A runs,
        // only C is evaluated afterwards, since the choice is read at the next start.
        requestPending_ = true;
        return;
    }
    // What this evaluation computes is fixed before anyone hears of it.
    evaluating_ = true;
    requestPending_ = false;
    evaluatedMetric_ = currentMetric();
    evaluatedToolset_ = currentToolset_;
    evaluatedHours_ = occupiedHours_;
    emit toolEnable(false);
    const std::size_t pixels = std::size_t(std::max(0, width_)) * std::size_t(std::max(0, height_));
    // Sized before the task starts, because the task and the generator write into these buffers by
    // reference; they must be left alone until the completion.
    drawnImages_.assign(zones_.size(), std::vector<Rgb>(pixels, Rgb{0.0f, 0.0f, 0.0f}));
    drawnMasks_.assign(zones_.size(), std::vector<bool>(pixels, false));
    // Metric and hours are captured by value, while zones, framing and size are read through this
    // and must not change during the run. The task may return while the generator is still
    // drawing, so evaluating_, not the future, tells whether an evaluation is over.
    evaluation_ = QtConcurrent::run([this, metric = evaluatedMetric_, hours = evaluatedHours_]() mutable {
        const SampleEvaluator evaluator = makeSampleEvaluator(metric, std::move(hours), hoursPerRecord_);
        generator_.generate<std::vector<float>>(zones_, evaluator, 1.0, width_, height_, framing_,
                                                drawnImages_, drawnMasks_);
    });
}

void CbdmZoneManager::onGenerationProgress(double progress, bool done) {
    if (!done) {
        emit generationProgress(progress);
        return;
    }
    // The task has handed its work over by now; make sure it has returned before the next start.
    evaluation_.waitForFinished();
    // Zone by zone, so that whoever holds a zone's picture (a measurement's data) keeps it.
    for (std::size_t i = 0; i < zoneImages_.size() && i < drawnImages_.size(); ++i)
        zoneImages_[i].swap(drawnImages_[i]);
    for (std::size_t i = 0; i < zoneMasks_.size() && i < drawnMasks_.size(); ++i)
        zoneMasks_[i].swap(drawnMasks_[i]);
    // After the swap these hold the previous pictures, whose memory is released here.
    drawnImages_.clear();
    drawnMasks_.clear();
    // Uses the metric and hours fixed at the start, not the current choice, so the statistics
    // match the pictures. This evaluates the samples again and blocks until done; the half
    // fractions are computed at the first completion and reused later.
    zoneInfos_ = evaluateZoneInfos(evaluatedMetric_, evaluatedHours_, zones_, hourTimes_, hourDiffuse_,
                                   halfFractions_, hoursPerRecord_);
    // Only now do the pictures hold the chosen metric: until here the legend, the colours and the
    // measurements stay with the evaluation on show, not with a choice still being evaluated.
    shownToolset_ = evaluatedToolset_;
    shownMetric_ = evaluatedMetric_;
    // Total annual illuminance spans orders of magnitude between climates and rooms: the colours
    // follow the data until the user sets a range.
    if (totalAnnualIlluminance_ && dovuvuda_metric::isTotalAnnualIlluminance(evaluatedMetric_)) {
        // The samples of all zones are pooled so that one range serves every picture. A 98th
        // percentile of 42 in the unit shown gives a maximum of 50. This comes before the signals
        // below, so listeners already draw with the new range.
        std::vector<float> all;
        for (const ZoneInfo& info : zoneInfos_)
            all.insert(all.end(), info.statistics.samples().begin(), info.statistics.samples().end());
        totalAnnualIlluminance_->fitRangeToData(niceRangeMaximum(std::move(all)));
    }
    evaluating_ = false;
    // The list goes out before the selection, which refers to it by index, and the tools are
    // enabled only once both are in place.
    emit zoneSelectionSetupZoneSelection(zoneInfos_);
    emit zoneSelectionSelectZone(currentZone_, false);
    emit toolEnable(true);
    emit generationProgress(1.0);
    if (generated_) {
        emit currentZoneChanged(true);
    } else {
        // Set before the signal, so a listener that asks for a picture at once gets the evaluated
        // one instead of the blank. Later completions announce a changed zone instead.
        generated_ = true;
        emit doneGeneratingZones();
    }
    if (requestPending_) {
        requestPending_ = false;
        // Restarted through the timer rather than called directly, so this handler returns before
        // the next evaluation takes over the buffers.
        evaluationTimer_.start(1);
    }
}

}  // namespace render_output
