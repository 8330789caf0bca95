/*
 * Turns zones of single-value samples into pictures, statistics and a zone choice. start() sizes
 * one pixel buffer and one mask per zone and hands them to the generator; its progress signals
 * return to onGenerationProgress, which evaluates the zones, sets generated_ and then fills the
 * selection tool. That flag guards the buffers: until it is set, pictures are blank, measuring
 * gets no pixels and the legend skips its range check. Gamma and colour mapping are applied when a
 * picture is asked for, so changing them only emits a signal and draws nothing again.
 */
#include "sensor_point_zone_manager.h"

#include <algorithm>

#include "builtin_tables.h"
#include "color_mapping_toolset.h"
#include "dovuvuda_metric.h"
#include "info_widget.h"
#include "location_settings.h"
#include "tool_containers.h"
#include "value_statistics.h"

namespace render_output {

namespace {

// Queued signal connections can only copy an argument whose type is registered under its name, and
// zoneSelectionSetupZoneSelection carries this vector.
const bool metaTypesRegistered = [] {
    qRegisterMetaType<std::vector<ZoneInfo>>("std::vector<ZoneInfo>");
    return true;
}();

// A type outside 0 to 2 gives Undefined, so the evaluation still runs, just without a known
// quantity.
dovuvuda_metric::Metric metricOf(int resultType) {
    switch (resultType) {
        case 0:
            return dovuvuda_metric::Luminance{};
        case 1:
            return dovuvuda_metric::Illuminance{};
        case 2:
            return dovuvuda_metric::DovuvudaFactor{};
        default:
            return dovuvuda_metric::Undefined{};
    }
}

// Builds the summary of one zone from its samples, not from the interpolated picture. Samples not
// marked inside are left out, so a zone may end with an empty value list. The values are divided
// by 100 first: a sample of 250 enters the statistics as 2.5, and the target thresholds are
// compared on that scale.
ZoneInfo evaluateZone(const Zone<float>& zone, const dovuvuda_metric::Metric& metric) {
    std::vector<float> values;
    values.reserve(zone.samples.size());
    for (const ZoneMeasurementSample<float>& s : zone.samples)
        if (s.inside) values.push_back(s.value / 100.0f);
    value_statistics statistics(std::move(values), metric);
    // Only this metric is held against the national targets. Each table row gets four fractions,
    // one per threshold, asked of the statistics because the value list has been moved into them.
    if (std::holds_alternative<dovuvuda_metric::DovuvudaFactor>(metric)) {
        std::vector<national_target_fraction> fractions;
        fractions.reserve(en17037_national_targets.size());
        for (const national_dovuvuda_target& row : en17037_national_targets)
            fractions.push_back(
                {row,
                 {statistics.fraction_at_or_above(row.d100lx), statistics.fraction_at_or_above(row.d300lx),
                  statistics.fraction_at_or_above(row.d500lx), statistics.fraction_at_or_above(row.d750lx)}});
        statistics.set_target_fractions(std::move(fractions));
    }
    return ZoneInfo{zone.name, std::move(statistics)};
}

}  // namespace

// Negative sizes become 0, since the pixel count is computed unsigned and -1 would turn into a
// huge allocation.
SensorPointZoneManager::SensorPointZoneManager(int resultType,
                                               const std::array<float, 3>& externalIlluminanceTriple,
                                               float externalIlluminance, const location_settings& location,
                                               int width, int height,
                                               std::unique_ptr<ColorMappingToolset> toolset,
                                               std::vector<Zone<float>> zones, QObject* parent)
    : ZoneManager(parent),
      resultType_(resultType),
      externalIlluminanceTriple_(externalIlluminanceTriple),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      zones_(std::move(zones)),
      toolset_(std::move(toolset)),
      info_(resultType, externalIlluminanceTriple, externalIlluminance, location) {
    (void)metaTypesRegistered;
    // The pixel buffers hold unmapped values, so a changed mapping parameter only needs the
    // current zone shown again. The parameter has been moved from by now, hence the test on the
    // member.
    if (toolset_)
        connect(toolset_.get(), &ColorMappingToolset::parameterChanged, this,
                [this] { emit currentZoneChanged(false); });
}

SensorPointZoneManager::~SensorPointZoneManager() = default;

// The scan for values above the range runs only for false colours and only once the buffers are
// complete, and it stops at the first zone that has one.
LegendDescription SensorPointZoneManager::legendDescription() const {
    if (!toolset_) return LegendDescription::none();
    LegendDescription legend = toolset_->legendDescription(resultType_);
    legend.notComputed = hasLeftOut(leftOut_);
    // One legend for every zone's picture (the zone report's too): it says whether any of them
    // holds values above its top.
    if (generated_ && legend.mode == FalseColor)
        for (std::size_t i = 0; i < pixelBuffers_.size() && !legend.aboveRange; ++i)
            legend.aboveRange =
                valuesAboveRange(pixelBuffers_[i], i < masks_.size() ? &masks_[i] : nullptr, legend.maximum);
    return legend;
}

// The hatches must use the same size and framing as the generated pictures, or they would lie
// beside the furniture they mark. No signal is emitted, so a picture shows them from the next
// request on.
void SensorPointZoneManager::setLeftOutAreas(const LeftOutAreas& areas) {
    leftOut_ = areas.zoneOverlays(zones_, width_, height_, ZoneImageFraming::fit(0.9));
}

void SensorPointZoneManager::start() {
    // The buffers belong to the generator's tasks until they end: one drawing only.
    if (started_) return;
    started_ = true;
    // Connected before generate(), so that no early progress is missed.
    connect(&generator_, &ZoneMeasurementImageGenerator::progress, this,
            &SensorPointZoneManager::onGenerationProgress);
    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
    pixelBuffers_.resize(zones_.size());
    masks_.resize(zones_.size());
    // All buffers get their full size before the tasks start, because resizing one later would
    // move memory the tasks are writing to.
    for (std::vector<Rgb>& buffer : pixelBuffers_) buffer.resize(pixels, Rgb{0.0f, 0.0f, 0.0f});
    for (std::vector<bool>& mask : masks_) mask.resize(pixels, false);
    generator_.generate(zones_, 0.01, width_, height_, ZoneImageFraming::fit(0.9), pixelBuffers_, masks_);
}

// Passes intermediate progress on; the final call evaluates the zones and publishes the result.
void SensorPointZoneManager::onGenerationProgress(double progress, bool done) {
    if (!done) {
        emit generationProgress(progress);
        return;
    }
    const dovuvuda_metric::Metric metric = metricOf(resultType_);
    zoneInfos_.clear();
    zoneInfos_.reserve(zones_.size());
    for (const Zone<float>& zone : zones_) zoneInfos_.push_back(evaluateZone(zone, metric));
    // Set before the signals below, so a receiver that asks for a picture at once gets the drawn
    // one.
    generated_ = true;
    emit zoneSelectionSetupZoneSelection(zoneInfos_);
    // The list has to be filled before a zone can be selected in it, and the widget is enabled
    // only after both.
    emit zoneSelectionSelectZone(currentZone_, false);
    emit zoneSelectionEnable(true);
    emit generationProgress(1.0);
    emit doneGeneratingZones();
}

void SensorPointZoneManager::setGamma(float gamma) {
    gamma_ = gamma;
    emit currentZoneChanged(false);
}

// Maps the zone's raw pixels to display colours on each call. The mapper receives pointers into
// the buffers and lives only until the return.
DisplayImage SensorPointZoneManager::zoneImage(std::size_t index) const {
    if (!generated_ || !toolset_ || index >= zones_.size())
        return blankDisplayImage(unsigned(width_), unsigned(height_));
    const Rgb reference{externalIlluminanceTriple_[0], externalIlluminanceTriple_[1],
                        externalIlluminanceTriple_[2]};
    const std::unique_ptr<ColorMapper> mapper = toolset_->createColorMapper(
        resultType_, reference, gamma_, &pixelBuffers_[index], &masks_[index], width_, height_);
    return renderDisplayImage(pixelBuffers_[index], unsigned(width_), unsigned(height_), *mapper,
                              withLeftOut(leftOut_, index, {}));
}

// The result points into the manager's own buffers, so it must not outlive the manager. Before the
// drawing ends, or for an index out of range, only the metric is filled in.
MeasureData SensorPointZoneManager::zoneMeasureData(std::size_t index) const {
    MeasureData data;
    data.metric = metricOf(resultType_);
    // Before the drawing has ended the buffers are the generator's.
    if (!generated_ || index >= pixelBuffers_.size()) return data;
    data.pixels = &pixelBuffers_[index];
    if (index < masks_.size()) data.mask = &masks_[index];
    data.width = std::uint32_t(width_);
    data.height = std::uint32_t(height_);
    // The scale depends on how the zone was fitted into the picture, so this framing has to match
    // the one given to the generator.
    if (index < zones_.size())
        data.metresPerPixel =
            zonePictureMetresPerPixel(zones_[index], width_, height_, ZoneImageFraming::fit(0.9));
    return data;
}

// Before the evaluation, a valid index gives the zone's name with statistics over no values; an
// index out of range gives an empty name as well.
ZoneInfo SensorPointZoneManager::zoneInfo(std::size_t index) const {
    if (index < zoneInfos_.size()) return zoneInfos_[index];
    return ZoneInfo{index < zones_.size() ? zones_[index].name : QString(),
                    value_statistics({}, metricOf(resultType_))};
}

// The panel text is the same for every zone, so the index is not used.
void SensorPointZoneManager::updateInfo(InfoWidget& info, std::size_t) const {
    info_.showIn(info);
}

// Each call makes a new selection widget and wires it both ways: its choice comes to
// onZoneSelected, and the manager's signals fill, select and enable it.
void SensorPointZoneManager::setupTools(ToolboxWidget& toolbox) {
    if (toolset_) toolset_->setupTools(resultType_, toolbox);
    auto* selection = new ZoneSelectionWidget;
    selection->setEnabled(false);
    connect(selection, &ZoneSelectionWidget::zoneSelected, this, &SensorPointZoneManager::onZoneSelected);
    connect(this, &SensorPointZoneManager::zoneSelectionEnable, selection, &QWidget::setEnabled);
    connect(this, &SensorPointZoneManager::zoneSelectionSetupZoneSelection, selection,
            &ZoneSelectionWidget::setupZoneSelection);
    // The widget is the connection's context object, so the captured pointer is no longer used
    // once the widget is destroyed.
    connect(this, &SensorPointZoneManager::zoneSelectionSelectZone, selection,
            [selection](int index, bool notify) { selection->selectZone(index, notify); });
    // Tools made after the drawing start from its zone list.
    if (generated_) {
        selection->setupZoneSelection(zoneInfos_);
        selection->selectZone(currentZone_, false);
        selection->setEnabled(true);
    }
    toolbox.addTool(selection);
}

// With three zones, 0 to 2 are accepted. The size is cast to int because comparing -1 with an
// unsigned size would turn it into a large number.
void SensorPointZoneManager::onZoneSelected(int index) {
    // An empty list reports -1: keep the current zone.
    if (index < 0 || index >= int(zones_.size())) return;
    currentZone_ = index;
    emit newCurrentZone();
}

}  // namespace render_output
