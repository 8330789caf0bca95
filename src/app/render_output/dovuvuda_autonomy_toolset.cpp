/*
 * Holds the target illuminance and colour state for daylight autonomy and turns them into a
 * metric, a colour mapper and a legend on request. Changes arrive from the tool widgets or from
 * the command-line object and end in the same private slots, which store the value first and then
 * emit. Colour changes finish with parameterChanged, a new target with metricChanged, so listeners
 * can tell recolouring from a changed metric. The widgets are filled from the state once, in
 * setupTools, and later changes from elsewhere are not written back to them.
 */
#include "dovuvuda_autonomy_toolset.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "color_mapping_toolset.h"
#include "false_color_settings.h"
#include "international_double_spin_box.h"
#include "nlabel.h"
#include "render_settings.h"
#include "small_widgets.h"
#include "tool_containers.h"
#include "tool_widgets.h"

namespace render_output {

namespace {

// Compares with a tolerance because the values are doubles; in whole lux a real change is at least
// 1, far above 1e-6.
bool differs(double a, double b) {
    return std::fabs(a - b) > 1e-6;
}

// An unknown name gets the first predefined map. That list always holds at least one map, so the
// built-in fallback is only a last guard.
FalseColorMap projectMap(const QString& name) {
    if (const FalseColorMap* map = findFalseColorMap(name)) return *map;
    const auto& maps = predefinedFalseColorMaps();
    return maps.empty() ? FalseColorMap::fallback() : maps.front();
}

}  // namespace

// ---- DovuvudaAutonomyTargetValueWidget

DovuvudaAutonomyTargetValueWidget::DovuvudaAutonomyTargetValueWidget(QWidget* parent)
    : Tool(parent), spin_(new InternationalDoubleSpinBox(this)) {
    // The range must come before the value: a QDoubleSpinBox starts with a maximum of 99.99, and
    // 300 set under that limit would be cut down.
    spin_->setRange(0.0, 10000.0);
    spin_->setDecimals(0);
    spin_->setSingleStep(1.0);
    // With tracking on, typing 500 would announce 5, 50 and 500 in turn, each one a new metric for
    // the listeners.
    spin_->setKeyboardTracking(false);
    spin_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    spin_->setValue(300.0);
    // Connected after the initial value is set, so construction announces nothing.
    connect(spin_, &QDoubleSpinBox::valueChanged, this, [this](double v) { emit targetValueChanged(v); });

    auto* row = new QHBoxLayout;
    row->addWidget(spin_);
    row->addWidget(new NLabel(tr("Autonomous")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new NLabel(tr("Target values - lux"));
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(make_separator_line(true));
    layout->addLayout(row);
    layout->addStretch();
}

double DovuvudaAutonomyTargetValueWidget::targetValue() const {
    return spin_->value();
}

void DovuvudaAutonomyTargetValueWidget::setTargetValue(double value, bool notify) {
    {
        // Blocks the spin box's own signal, which the constructor forwards as targetValueChanged.
        // Without it, a call with notify set would announce a change twice, and one without notify
        // would not stay silent. Unlike syncFrom, this emits even when the value is the same as
        // before.
        const QSignalBlocker block(spin_);
        spin_->setValue(value);
    }
    if (notify) emit targetValueChanged(value);
}

bool DovuvudaAutonomyTargetValueWidget::differsFrom(const DovuvudaAutonomyTargetValueWidget& other) const {
    return differs(spin_->value(), other.spin_->value());
}

bool DovuvudaAutonomyTargetValueWidget::syncFrom(const Tool* other, bool notify) {
    // A null pointer or another kind of tool ends here with false. The return value tells whether
    // the kinds matched, not whether the value changed.
    const auto* source = qobject_cast<const DovuvudaAutonomyTargetValueWidget*>(other);
    if (!source) return false;
    // Has to be determined before the copy below, after which both spin boxes hold the same value.
    const bool changed = differsFrom(*source);
    {
        const QSignalBlocker block(spin_);
        spin_->setValue(source->spin_->value());
    }
    if (notify && changed) emit targetValueChanged(spin_->value());
    return true;
}

// ---- DovuvudaAutonomyToolset

DovuvudaAutonomyToolset::DovuvudaAutonomyToolset(const false_color_settings& colorScale,
                                                 const render_settings& renderSettings, QObject* parent)
    : QObject(parent),
      colors_{float(colorScale.minimum(false_color_settings::daylight_autonomy)),
              float(colorScale.maximum(false_color_settings::daylight_autonomy)), FalseColor,
              projectMap(colorScale.map_name()), renderSettings.exposure},
      target_(300.0f) {
    registerColorMappingMetaTypes();
}

DovuvudaAutonomyToolset::DovuvudaAutonomyToolset(float target, ColorMapping mapping, const FalseColorMap& map,
                                                 float exposure, QObject* parent)
    : QObject(parent), target_(target) {
    // Only these three fields are set; the range keeps the defaults of ColorMappingState, since no
    // project settings are passed in.
    colors_.mapping = mapping;
    colors_.map = map;
    colors_.exposure = exposure;
    registerColorMappingMetaTypes();
}

DovuvudaAutonomyToolset::~DovuvudaAutonomyToolset() = default;

dovuvuda_metric::CbdmMetric DovuvudaAutonomyToolset::metric() const {
    // Built anew from the current target on each call, so a metric fetched earlier does not follow
    // later changes.
    return dovuvuda_metric::DovuvudaAutonomy(double(target_));
}

std::unique_ptr<ColorMapper> DovuvudaAutonomyToolset::colorMapper(float gamma, const std::vector<Rgb>* values,
                                                                  const std::vector<bool>* mask, int width,
                                                                  int height) const {
    return makeCbdmColorMapper(colors_, gamma, values, mask, width, height);
}

LegendDescription DovuvudaAutonomyToolset::legendDescription() const {
    return makeCbdmLegendDescription(metric(), colors_, 2);
}

void DovuvudaAutonomyToolset::setupTools(ToolboxWidget& toolbox) {
    auto* target = new DovuvudaAutonomyTargetValueWidget;
    // Each tool gets its value before its signal is connected, so filling the tools cannot run the
    // slots and be taken for a user's change.
    target->setTargetValue(target_, false);
    connect(target, &DovuvudaAutonomyTargetValueWidget::targetValueChanged, this,
            &DovuvudaAutonomyToolset::onTargetChanged);
    toolbox.addTool(target);

    auto* mapping = new ColorMappingWidget;
    mapping->setMapping(colors_.mapping, false);
    mapping->setFalseColorMap(colors_.map.name(), false);
    connect(mapping, &ColorMappingWidget::mappingChanged, this, &DovuvudaAutonomyToolset::onMappingChanged);
    connect(mapping, &ColorMappingWidget::falseColorMapChanged, this, &DovuvudaAutonomyToolset::onMapChanged);
    toolbox.addTool(mapping);

    auto* exposure = new ExposureWidget;
    exposure->setExposure(colors_.exposure, false);
    connect(exposure, &ExposureWidget::exposureChanged, this, [this](float x) { onExposureChanged(x); });
    toolbox.addTool(exposure);
}

void DovuvudaAutonomyToolset::connectCli(DovuvudaAutonomyToolsetCli& cli) {
    // These signals enter the same slots as the tools' signals, so both sources change the state
    // and notify listeners alike.
    connect(&cli, &DovuvudaAutonomyToolsetCli::changeColorMapping, this,
            &DovuvudaAutonomyToolset::onMappingChanged);
    connect(&cli, &DovuvudaAutonomyToolsetCli::changeFalseColorMap, this,
            &DovuvudaAutonomyToolset::onMapChanged);
    connect(&cli, &DovuvudaAutonomyToolsetCli::changeExposure, this,
            &DovuvudaAutonomyToolset::onExposureChanged);
    connect(&cli, &DovuvudaAutonomyToolsetCli::changeTargetValue, this,
            [this](float value) { onTargetChanged(double(value)); });
}

void DovuvudaAutonomyToolset::onTargetChanged(double value) {
    // Stored before either signal goes out: metric() below reads target_, and a directly connected
    // listener that calls target() or legendDescription() already sees the new value.
    target_ = float(value);
    emit targetValueChanged(float(value));
    emit metricChanged(metric());
}

void DovuvudaAutonomyToolset::onMappingChanged(ColorMapping mapping) {
    colors_.mapping = mapping;
    emit colorMappingChanged(mapping);
    emit parameterChanged();
}

void DovuvudaAutonomyToolset::onMapChanged(const FalseColorMap& map) {
    colors_.map = map;
    emit falseColorMapChanged(colors_.map);
    emit parameterChanged();
}

void DovuvudaAutonomyToolset::onExposureChanged(double exposure) {
    colors_.exposure = float(exposure);
    emit exposureChanged(exposure);
    emit parameterChanged();
}

}  // namespace render_output
