/*
 * Keeps the colour settings for total annual illuminance in colors_ and builds the colour mapper
 * and the legend from them. Changes enter through the on...Changed slots, fed by the panels that
 * setupToolbox() creates or by the command-line object joined in connectCli(); a slot stores the
 * value, emits its specific signal and then parameterChanged. The range can also come from the
 * data through fitRangeToData(), until rangeSet_ marks it as chosen.
 */
#include "total_annual_illuminance_toolset.h"

#include "color_mapping_toolset.h"
#include "false_color_settings.h"
#include "render_settings.h"
#include "tool_containers.h"
#include "tool_widgets.h"

namespace render_output {

TotalAnnualIlluminanceToolset::TotalAnnualIlluminanceToolset(false_color_settings& colorScale,
                                                             const render_settings& renderSettings,
                                                             QObject* parent)
    : TotalAnnualIlluminanceToolset(FalseColor, falseColorMapOrFirst(colorScale.map_name()),
                                    renderSettings.exposure, parent) {
    // Only the address is kept and onRangeChanged() writes through it later, so the settings
    // object must outlive this toolset.
    colorScale_ = &colorScale;
    const false_color_settings::range& kept =
        colorScale.range_of(false_color_settings::total_annual_illuminance);
    // A range kept in the settings counts as chosen, so fitRangeToData() will not replace it.
    // Otherwise the range in colors_ stays open to fitting.
    if (kept.set) {
        rangeSet_ = true;
        colors_.minimum = float(kept.minimum);
        colors_.maximum = float(kept.maximum);
    }
}

TotalAnnualIlluminanceToolset::TotalAnnualIlluminanceToolset(ColorMapping mapping, const FalseColorMap& map,
                                                             float exposure, QObject* parent)
    : QObject(parent) {
    colors_.mapping = mapping;
    colors_.map = map;
    colors_.exposure = exposure;
    // The other constructor delegates to this one, so the registration happens whichever is used.
    registerColorMappingMetaTypes();
    dovuvuda_metric::registerMetaTypes();
}

TotalAnnualIlluminanceToolset::~TotalAnnualIlluminanceToolset() = default;

dovuvuda_metric::CbdmMetric TotalAnnualIlluminanceToolset::metric() const {
    return dovuvuda_metric::TotalAnnualIlluminance{};
}

std::unique_ptr<ColorMapper> TotalAnnualIlluminanceToolset::colorMapper(float gamma,
                                                                        const std::vector<Rgb>* values,
                                                                        const std::vector<bool>* mask,
                                                                        int width, int height) const {
    return makeCbdmColorMapper(colors_, gamma, values, mask, width, height);
}

LegendDescription TotalAnnualIlluminanceToolset::legendDescription() const {
    return makeCbdmLegendDescription(metric(), colors_, 0);
}

void TotalAnnualIlluminanceToolset::setupToolbox(ToolboxWidget& toolbox) {
    auto* range = new MinMaxWidget(tr("Range - %1").arg(dovuvuda_metric::cbdmMetricUnit(metric())));
    // Remembered so that fitRangeToData() can update the boxes later.
    range_ = range;
    // The panels are filled silently and before their signals are connected; otherwise the
    // starting values would come back through the slots as if they were changes, and could mark
    // the range as chosen.
    range->setMaximum(colors_.maximum, false);
    range->setMinimum(colors_.minimum, false);
    // The mark travels with the range when another page's panel copies this one, and tells that
    // page whether the range was chosen or fitted.
    range->setChosenByUser(rangeSet_);
    connect(range, &MinMaxWidget::rangeChanged, this, &TotalAnnualIlluminanceToolset::onRangeChanged);
    toolbox.addTool(range);

    auto* mapping = new ColorMappingWidget;
    mapping->setMapping(colors_.mapping, false);
    mapping->setFalseColorMap(colors_.map.name(), false);
    connect(mapping, &ColorMappingWidget::mappingChanged, this,
            &TotalAnnualIlluminanceToolset::onMappingChanged);
    connect(mapping, &ColorMappingWidget::falseColorMapChanged, this,
            &TotalAnnualIlluminanceToolset::onMapChanged);
    toolbox.addTool(mapping);

    auto* exposure = new ExposureWidget;
    exposure->setExposure(colors_.exposure, false);
    connect(exposure, &ExposureWidget::exposureChanged, this, [this](float x) { onExposureChanged(x); });
    toolbox.addTool(exposure);
}

void TotalAnnualIlluminanceToolset::connectCli(TotalAnnualIlluminanceToolset& toolset,
                                               TotalAnnualIlluminanceToolsetCli& cli) {
    // These are the same slots the panels use, so a command has the same effect on the settings
    // and signals as a user's edit.
    connect(&cli, &TotalAnnualIlluminanceToolsetCli::changeColorMappingRange, &toolset,
            &TotalAnnualIlluminanceToolset::onRangeChanged);
    connect(&cli, &TotalAnnualIlluminanceToolsetCli::changeColorMapping, &toolset,
            &TotalAnnualIlluminanceToolset::onMappingChanged);
    connect(&cli, &TotalAnnualIlluminanceToolsetCli::changeFalseColorMap, &toolset,
            &TotalAnnualIlluminanceToolset::onMapChanged);
    connect(&cli, &TotalAnnualIlluminanceToolsetCli::changeExposure, &toolset,
            &TotalAnnualIlluminanceToolset::onExposureChanged);
}

void TotalAnnualIlluminanceToolset::fitRangeToData(float maximum) {
    // A chosen range wins over the data. The second test ends repeated calls with the same
    // maximum: after a fit to 3200, another call with 3200 emits nothing.
    if (rangeSet_ || (colors_.minimum == 0.0f && colors_.maximum == maximum)) return;
    colors_.minimum = 0.0f;
    colors_.maximum = maximum;
    if (range_) {
        // The boxes are set without notification, since onRangeChanged() would otherwise run
        // during the update and emit signals of its own, possibly with only one end in place. The
        // range stays unmarked, so later data can be fitted again.
        range_->setMaximum(colors_.maximum, false);
        range_->setMinimum(colors_.minimum, false);
    }
    emit parameterChanged();
}

void TotalAnnualIlluminanceToolset::onRangeChanged(double min, double max) {
    // A range fitted to another page's data and handed over with that page's tools is shown here
    // too, but it is no choice of the user's: it neither stops the fitting nor goes into the
    // project. Anything else (a typed range, the command line's) is his.
    const auto* from = qobject_cast<const MinMaxWidget*>(sender());
    // The cast gives null when the sender is the command-line object, which therefore counts as a
    // choice. For a panel the mark decides, and it must be up to date before the panel emits.
    if (!from || from->chosenByUser()) {
        rangeSet_ = true;
        // The settings receive the double values, before they are narrowed to float for colors_.
        if (colorScale_) colorScale_->set_range(false_color_settings::total_annual_illuminance, min, max);
    }
    // Done for fitted ranges as well: the mark affects only whether the range is kept, not whether
    // it is used.
    colors_.minimum = float(min);
    colors_.maximum = float(max);
    emit colorMappingRangeChanged(min, max);
    emit parameterChanged();
}

void TotalAnnualIlluminanceToolset::onMappingChanged(ColorMapping mapping) {
    // Stored before the signals, so a receiver that asks for a mapper or legend straight away gets
    // the new mapping.
    colors_.mapping = mapping;
    emit colorMappingChanged(mapping);
    emit parameterChanged();
}

void TotalAnnualIlluminanceToolset::onMapChanged(const FalseColorMap& map) {
    colors_.map = map;
    // Passes on the stored copy, so receivers see the map that colorMapper() will use.
    emit falseColorMapChanged(colors_.map);
    emit parameterChanged();
}

void TotalAnnualIlluminanceToolset::onExposureChanged(double exposure) {
    // colors_ holds a float, while the signal carries the double as it came in.
    colors_.exposure = float(exposure);
    emit exposureChanged(exposure);
    emit parameterChanged();
}

}  // namespace render_output
