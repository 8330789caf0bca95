/*
 * Lets the user choose how a result's values become colours, and builds the mapper and legend
 * description that follow from the choice. The widget keeps two exclusive check boxes and a list
 * of maps; the toolset holds the current state in one struct, which starts from the project's
 * settings and seeds the tools. A change in a tool reaches a toolset slot, which updates that
 * struct first and then emits a specific signal followed by parameterChanged. Mappers and legends
 * are made from the struct, not from the widgets.
 */
#include "color_mapping_toolset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "false_color_settings.h"
#include "render_settings.h"
#include "small_widgets.h"
#include "tool_containers.h"
#include "tool_widgets.h"

namespace render_output {

// Both constructors below call this; registering the same type under the same name again does no
// harm.
void registerColorMappingMetaTypes() {
    qRegisterMetaType<render_output::ColorMapping>("render_output::ColorMapping");
    qRegisterMetaType<FalseColorMap>("FalseColorMap");
}

// ---- ColorMappingWidget

ColorMappingWidget::ColorMappingWidget(QWidget* parent) : Tool(parent) {
    registerColorMappingMetaTypes();
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    falseColor_ = new QCheckBox(tr("False color"), this);
    isoContour_ = new QCheckBox(tr("ISO contour"), this);
    falseColor_->setFont(bold);
    isoContour_->setFont(bold);
    maps_ = new QComboBox(this);
    // The name is stored as item data as well as text, because lookups by name go through the
    // data.
    for (const FalseColorMap& map : predefinedFalseColorMaps()) maps_->addItem(map.name(), map.name());
    maps_->setCurrentIndex(0);
    // The program's style reserves less than its arrow takes: leave room for the longest name.
    int longest = 0;
    for (int i = 0; i < maps_->count(); ++i)
        longest = std::max(longest, maps_->fontMetrics().horizontalAdvance(maps_->itemText(i)));
    maps_->setMinimumWidth(longest + 40);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(tr("Color mapping"), this);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(make_separator_line(true));
    layout->addWidget(falseColor_);
    layout->addWidget(isoContour_);
    layout->addWidget(maps_);
    layout->addStretch();
    // Runs before the connections are made, so the starting state reaches no slot.
    setMapping(NoMapping, false);

    connect(falseColor_, &QCheckBox::toggled, this, &ColorMappingWidget::onFalseColorToggled);
    connect(isoContour_, &QCheckBox::toggled, this, &ColorMappingWidget::onIsoContourToggled);
    connect(maps_, &QComboBox::currentIndexChanged, this,
            [this](int) { emit falseColorMapChanged(falseColorMap()); });
}

// The boxes are the only store of the mapping; neither or both checked reads as NoMapping.
ColorMapping ColorMappingWidget::mapping() const {
    const bool f = falseColor_->isChecked();
    const bool i = isoContour_->isChecked();
    if (i && !f) return IsoContour;
    if (f && !i) return FalseColor;
    return NoMapping;
}

// The blockers keep the boxes from calling the toggle slots, which would emit mappingChanged on
// their own. So one signal goes out with notify, even if the mapping is the same as before, and
// none without it.
void ColorMappingWidget::setMapping(ColorMapping mapping, bool notify) {
    {
        const QSignalBlocker b1(falseColor_);
        const QSignalBlocker b2(isoContour_);
        falseColor_->setChecked(mapping == FalseColor);
        isoContour_->setChecked(mapping == IsoContour);
    }
    if (notify) emit mappingChanged(mapping);
}

QString ColorMappingWidget::currentMapName() const {
    return maps_->currentData().toString();
}

// A name that is not found gives the first predefined map, or the built-in fallback when there are
// none.
FalseColorMap ColorMappingWidget::falseColorMap() const {
    if (const FalseColorMap* map = findFalseColorMap(currentMapName())) return *map;
    const auto& maps = predefinedFalseColorMaps();
    return maps.empty() ? FalseColorMap::fallback() : maps.front();
}

// An unknown name returns false and leaves the selection and listeners alone. The match is exact
// and case-sensitive.
bool ColorMappingWidget::setFalseColorMap(const QString& name, bool notify) {
    const int index = maps_->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return false;
    {
        const QSignalBlocker blocker(maps_);
        maps_->setCurrentIndex(index);
    }
    if (notify) emit falseColorMapChanged(falseColorMap());
    return true;
}

// Returns false only when other is null or another kind of tool. Just the parts that differ are
// set, so a widget already in step emits nothing even with notify, yet still returns true.
bool ColorMappingWidget::syncFrom(const Tool* other, bool notify) {
    const auto* source = qobject_cast<const ColorMappingWidget*>(other);
    if (!source) return false;
    const ColorMapping theirs = source->mapping();
    if (theirs != mapping()) setMapping(theirs, notify);
    if (source->currentMapName() != currentMapName()) setFalseColorMap(source->currentMapName(), notify);
    return true;
}

// The other box has to be cleared with its signals blocked. With ISO contour on, ticking false
// colour would otherwise run onIsoContourToggled(false), which unchecks false colour again.
// Listeners get a single FalseColor, with no NoMapping in between.
void ColorMappingWidget::onFalseColorToggled(bool checked) {
    {
        const QSignalBlocker b1(falseColor_);
        const QSignalBlocker b2(isoContour_);
        falseColor_->setChecked(checked);
        isoContour_->setChecked(false);
    }
    emit mappingChanged(checked ? FalseColor : NoMapping);
}

void ColorMappingWidget::onIsoContourToggled(bool checked) {
    {
        const QSignalBlocker b1(falseColor_);
        const QSignalBlocker b2(isoContour_);
        isoContour_->setChecked(checked);
        falseColor_->setChecked(false);
    }
    emit mappingChanged(checked ? IsoContour : NoMapping);
}

// ---- ColorMappingToolset

namespace {

FalseColorMap initialMap(const QString& name) {
    if (const FalseColorMap* map = findFalseColorMap(name)) return *map;
    const auto& maps = predefinedFalseColorMaps();
    return maps.empty() ? FalseColorMap::fallback() : maps.front();
}

// The limit is absolute, not relative to the values: 0.1 held as a float is about 1.5e-9 off the
// double 0.1 and counts as equal.
bool differs(double a, double b) {
    return std::fabs(a - b) > 1e-6;
}

}  // namespace

// scale_ is used to read the range for colors_, so it must be declared before colors_ in the
// class: members are initialised in declaration order.
ColorMappingToolset::ColorMappingToolset(false_color_settings& colorScale, render_settings& renderSettings)
    : colorScale_(colorScale),
      renderSettings_(renderSettings),
      scale_(false_color_settings::scale_of_result_type(renderSettings.result_type)),
      colors_{float(colorScale.minimum(scale_)), float(colorScale.maximum(scale_)),
              // Measured values open in false colour with their legend (scale, hatch, range all
              // named); luminance is a picture of what the eye sees.
              renderSettings.simulation_kind == 3 || renderSettings.result_type == 1 ||
                      renderSettings.result_type == 2
                  ? FalseColor
                  : NoMapping,
              initialMap(colorScale.map_name()), renderSettings.exposure} {
    registerColorMappingMetaTypes();
}

ColorMappingToolset::~ColorMappingToolset() = default;

// Each tool gets its values from colors_ before it is connected, so filling it in cannot come back
// through the slots and be written to the project as a change.
void ColorMappingToolset::setupTools(int resultType, ToolboxWidget& toolbox) {
    QString title = tr("Target values");
    if (resultType >= 0 && resultType <= 2)
        title += QStringLiteral(" - %1").arg(
            dovuvuda_metric::metricSymbol(dovuvuda_metric::metricForRenderType(resultType)));
    auto* range = new MinMaxWidget(title);
    range->setMaximum(colors_.maximum, false);
    range->setMinimum(colors_.minimum, false);
    connect(range, &MinMaxWidget::rangeChanged, this, &ColorMappingToolset::onRangeChanged);
    toolbox.addTool(range);

    auto* mapping = new ColorMappingWidget;
    mapping->setMapping(colors_.mapping, false);
    mapping->setFalseColorMap(colors_.map.name(), false);
    connect(mapping, &ColorMappingWidget::mappingChanged, this, &ColorMappingToolset::onMappingChanged);
    connect(mapping, &ColorMappingWidget::falseColorMapChanged, this, &ColorMappingToolset::onMapChanged);
    toolbox.addTool(mapping);

    auto* exposure = new ExposureWidget;
    exposure->setExposure(colors_.exposure, false);
    connect(exposure, &ExposureWidget::exposureChanged, this, [this](float x) { onExposureChanged(x); });
    toolbox.addTool(exposure);
}

// The mapper does not own mask, pixels or the map, so they must outlive it. In false colour it
// points at colors_.map, so it must not outlive this toolset either and sees a later change of map
// at once, while range and exposure are copied and need a new mapper.
std::unique_ptr<ColorMapper> ColorMappingToolset::createColorMapper(int resultType, const Rgb& reference,
                                                                    float gamma,
                                                                    const std::vector<Rgb>* pixels,
                                                                    const std::vector<bool>* mask, int width,
                                                                    int height) const {
    ColorMapper* base = nullptr;
    if (resultType == 1)
        base = new AverageColorMapper(mask, width, height);
    else if (resultType == 2)
        base = new DovuvudaFactorColorMapper(reference[0], reference[1], reference[2], mask, width, height);
    else
        base = new DirectColorMapper;

    switch (colors_.mapping) {
        case FalseColor:
            // False colour computes its value from the unprocessed pixel, so the grey step and the
            // exposure play no part.
            delete base;
            return std::unique_ptr<ColorMapper>(
                new FalseColorMapper(&colors_.map, colors_.minimum, colors_.maximum, mask, width, height));
        case IsoContour: {
            // The order is base, gamma, contour: lines are drawn last, so their colours are not
            // gamma-corrected, while their bands come from the uncorrected pixels.
            ColorMapper* corrected = composeColorMappers(
                base, new GammaCorrectionColorMapper(colors_.exposure, gamma, mask, width, height));
            return std::unique_ptr<ColorMapper>(composeColorMappers(
                corrected, new IsoContourColorMapper(&colors_.map, colors_.minimum, colors_.maximum, 1,
                                                     pixels, mask, width, height)));
        }
        default:
            return std::unique_ptr<ColorMapper>(composeColorMappers(
                base, new GammaCorrectionColorMapper(colors_.exposure, gamma, mask, width, height)));
    }
}

// Without a mapping the colours stand for no scale, so there is no legend.
LegendDescription ColorMappingToolset::legendDescription(int resultType) const {
    if (colors_.mapping == NoMapping) return LegendDescription::none();
    const dovuvuda_metric::Metric metric = dovuvuda_metric::metricForRenderType(resultType);
    return LegendDescription(legendTitle(metric), dovuvuda_metric::metricUnit(metric), colors_.mapping,
                             colors_.map, colors_.minimum, colors_.maximum, resultType == 2 ? 2 : 0);
}

void ColorMappingToolset::onRangeChanged(double min, double max) {
    // The project keeps the range of this render type; tiny float drift is not written back.
    if (differs(colorScale_.minimum(scale_), min) || differs(colorScale_.maximum(scale_), max))
        colorScale_.set_range(scale_, min, max);
    // The state is updated even when the write to the project was skipped, and before the signals,
    // so that a listener building a mapper or legend in response gets the new range.
    colors_.minimum = float(min);
    colors_.maximum = float(max);
    emit colorMappingRangeChanged(min, max);
    emit parameterChanged();
}

void ColorMappingToolset::onMappingChanged(ColorMapping mapping) {
    colors_.mapping = mapping;
    emit colorMappingChanged(mapping);
    emit parameterChanged();
}

void ColorMappingToolset::onMapChanged(const FalseColorMap& map) {
    // Assigning into the same member keeps the address that a false-colour mapper may hold.
    colors_.map = map;
    emit falseColorMapChanged(colors_.map);
    emit parameterChanged();
}

void ColorMappingToolset::onExposureChanged(double exposure) {
    // Kept as a float for the mapper, while listeners receive the unrounded double.
    colors_.exposure = float(exposure);
    emit exposureChanged(exposure);
    emit parameterChanged();
}

}  // namespace render_output
