/*
 * Holds the three target illuminances, the shown bin and the colour settings of a useful daylight
 * illuminance display, and decides when its metric has to be computed again. User input passes
 * through the tool widgets, which keep the targets ordered and then signal the complete triple;
 * command-line settings enter the same slots of the tool set directly. A slot stores its value
 * first and signals afterwards, so listeners that read back the getters see the new state. Colour
 * and exposure changes are announced at once through parameterChanged, while target and bin
 * changes restart a short timer whose timeout sends metricChanged.
 */
#include "udi_toolset.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>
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

using Udi = dovuvuda_metric::UsefulDovuvudaIlluminance;

// The tolerance is absolute. The boxes hold whole numbers, so a real step such as 300 to 301 lies
// far above it, and rounding noise does not count as a change.
bool differs(double a, double b) {
    return std::fabs(a - b) > 1e-6;
}

NLabel* boldLabel(const QString& text) {
    auto* label = new NLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::Weight(700));
    label->setFont(font);
    return label;
}

}  // namespace

// ---- UdiTargetValuesWidget

UdiTargetValuesWidget::UdiTargetValuesWidget(QWidget* parent) : Tool(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(boldLabel(tr("Target values - lux")));
    layout->addWidget(make_separator_line(true));
    const QString names[3] = {tr("Supplementary"), tr("Autonomous"), tr("Exceeded")};
    // Ascending like the bins they bound, so the rule supplementary <= autonomous <= exceeded
    // holds from the start without a call of apply.
    const double initial[3] = {100.0, 300.0, 2000.0};
    for (int i = 0; i < 3; ++i) {
        auto* box = new InternationalDoubleSpinBox;
        // The range has to be set before the value: a Qt double spin box starts with a maximum of
        // 99.99 and would cut the initial 300 and 2000 down to it.
        box->setRange(0.0, 10000.0);
        box->setDecimals(0);
        box->setSingleStep(1.0);
        // Without this, typing 2000 into the last box would report 2 after the first key, and
        // apply would push both lower targets down to 2. The value now arrives when the entry is
        // finished.
        box->setKeyboardTracking(false);
        box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // Set before the connect below. apply reads all three boxes, and in the first rounds of
        // this loop the later ones are still null.
        box->setValue(initial[i]);
        boxes_[i] = box;
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(new NLabel(names[i]));
        row->addStretch();
        layout->addLayout(row);
        // The box already holds v here. apply repeats it without a signal and moves the
        // neighbours, so listeners get one triple that is in order instead of one signal per box
        // moved.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            apply(i, v);
            emitValues();
        });
    }
    layout->addStretch();
}

double UdiTargetValuesWidget::supplementary() const {
    return boxes_[0]->value();
}

double UdiTargetValuesWidget::autonomous() const {
    return boxes_[1]->value();
}

double UdiTargetValuesWidget::exceeded() const {
    return boxes_[2]->value();
}

// Restores the order after one target changed; the box just set wins and the others give way. With
// 100/300/2000, supplementary = 2500 first lifts autonomous to 2500 and then exceeded, giving
// 2500/2500/2500. With the same start, exceeded = 200 leaves supplementary at 100 and lowers
// autonomous to 200.
void UdiTargetValuesWidget::apply(int which, double x) {
    // The blockers last until the method returns. Otherwise each neighbour moved here would run
    // its own valueChanged handler, re-enter apply and send half-adjusted triples.
    const QSignalBlocker b0(boxes_[0]), b1(boxes_[1]), b2(boxes_[2]);
    boxes_[which]->setValue(x);
    x = boxes_[which]->value();  // as the box holds it (range, no decimals)
    switch (which) {
        case 0:
            if (x > autonomous()) boxes_[1]->setValue(x);
            // Compared with autonomous rather than x, because autonomous may have been raised one
            // line above and is the closer bound.
            if (exceeded() < autonomous()) boxes_[2]->setValue(autonomous());
            break;
        case 1:
            if (x < supplementary()) boxes_[0]->setValue(x);
            if (x > exceeded()) boxes_[2]->setValue(x);
            break;
        default:
            if (x < supplementary()) boxes_[0]->setValue(x);
            if (x < autonomous()) boxes_[1]->setValue(x);
            break;
    }
}

void UdiTargetValuesWidget::emitValues() {
    emit targetValuesChanged(supplementary(), autonomous(), exceeded());
}

// The neighbours are pushed even when notify is false; the flag governs just the signal. Callers
// that set several targets in a row therefore have to mind the order of their calls.
void UdiTargetValuesWidget::setSupplementary(double value, bool notify) {
    apply(0, value);
    if (notify) emitValues();
}

void UdiTargetValuesWidget::setAutonomous(double value, bool notify) {
    apply(1, value);
    if (notify) emitValues();
}

void UdiTargetValuesWidget::setExceeded(double value, bool notify) {
    apply(2, value);
    if (notify) emitValues();
}

// Returns whether the other tool is of the same kind, not whether something changed; a null or
// different tool gives false. The values are copied straight across without apply, since the other
// widget already keeps them in order, and a single signal follows once all three are in place.
bool UdiTargetValuesWidget::syncFrom(const Tool* other, bool notify) {
    const auto* o = qobject_cast<const UdiTargetValuesWidget*>(other);
    if (!o) return false;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        if (differs(boxes_[i]->value(), o->boxes_[i]->value())) changed = true;
        const QSignalBlocker block(boxes_[i]);
        boxes_[i]->setValue(o->boxes_[i]->value());
    }
    if (notify && changed) emitValues();
    return true;
}

// ---- UdiMapSelectionWidget

UdiMapSelectionWidget::UdiMapSelectionWidget(QWidget* parent) : Tool(parent), group_(new QButtonGroup(this)) {
    dovuvuda_metric::registerMetaTypes();
    // Exclusivity makes the check boxes behave like radio buttons: checking one unchecks the one
    // before.
    group_->setExclusive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(boldLabel(tr("UDI Maps")));
    layout->addWidget(make_separator_line(true));
    const QString names[4] = {tr("Insufficient"), tr("Supplementary"), tr("Autonomous"), tr("Exceeded")};
    for (int id = 0; id < 4; ++id) {
        auto* box = new QCheckBox(names[id]);
        // The button id is cast to UdiMap when it is reported and looked up from UdiMap in setMap,
        // so the names above have to stand in the order of the enum's values.
        group_->addButton(box, id);
        layout->addWidget(box);
    }
    group_->button(0)->setChecked(true);
    layout->addStretch();
    // Changing the bin toggles two boxes, the old one off and the new one on. Reporting just the
    // checked one gives a single mapChanged per change.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) emit mapChanged(dovuvuda_metric::UdiMap(id));
    });
}

int UdiMapSelectionWidget::checkedMap() const {
    return group_->checkedId();
}

// Blocks the signals of this widget, not those of the group: the group still unchecks the previous
// box, and its handler runs but its mapChanged goes nowhere. A null blocker does nothing, which is
// the notifying case. A map without a button leaves the selection as it is, and one already
// checked causes no signal.
void UdiMapSelectionWidget::setMap(dovuvuda_metric::UdiMap map, bool notify) {
    QAbstractButton* box = group_->button(int(map));
    if (!box) return;
    const QSignalBlocker block(notify ? nullptr : this);
    box->setChecked(true);
}

bool UdiMapSelectionWidget::syncFrom(const Tool* other, bool notify) {
    const auto* o = qobject_cast<const UdiMapSelectionWidget*>(other);
    if (!o) return false;
    const int id = o->checkedMap();
    if (id >= 0 && id != checkedMap()) setMap(dovuvuda_metric::UdiMap(id), notify);
    return true;
}

// ---- UdiToolset

UdiToolset::UdiToolset(const false_color_settings& colorScale, const render_settings& renderSettings,
                       QObject* parent)
    : UdiToolset(100.0f, 300.0f, 2000.0f, Udi::autonomous, FalseColor,
                 falseColorMapOrFirst(colorScale.map_name()), renderSettings.exposure, parent) {
    // Read once, after the delegated constructor has run. No reference to the project's settings
    // is kept, so a later change there does not reach this tool set.
    colors_.minimum = float(colorScale.minimum(false_color_settings::useful_daylight_illuminance));
    colors_.maximum = float(colorScale.maximum(false_color_settings::useful_daylight_illuminance));
}

UdiToolset::UdiToolset(float supplementary, float autonomous, float exceeded, dovuvuda_metric::UdiMap map,
                       ColorMapping mapping, const FalseColorMap& falseColorMap, float exposure,
                       QObject* parent)
    : QObject(parent),
      recompute_(new QTimer(this)),
      supplementary_(supplementary),
      autonomous_(autonomous),
      exceeded_(exceeded),
      map_(map) {
    colors_.mapping = mapping;
    colors_.map = falseColorMap;
    colors_.exposure = exposure;
    registerColorMappingMetaTypes();
    dovuvuda_metric::registerMetaTypes();
    // Starting a running timer begins its interval anew, so several changes in quick succession
    // end in one timeout and one metricChanged.
    recompute_->setSingleShot(true);
    connect(recompute_, &QTimer::timeout, this, &UdiToolset::emitMetric);
}

UdiToolset::~UdiToolset() = default;

bool UdiToolset::recomputePending() const {
    return recompute_->isActive();
}

// Built from the current members at each call. Between a change and the timeout it already returns
// the new metric although metricChanged has not been sent yet.
dovuvuda_metric::CbdmMetric UdiToolset::metric() const {
    return dovuvuda_metric::makeUdiMetric(map_, supplementary_, autonomous_, exceeded_);
}

std::unique_ptr<ColorMapper> UdiToolset::colorMapper(float gamma, const std::vector<Rgb>* values,
                                                     const std::vector<bool>* mask, int width,
                                                     int height) const {
    return makeCbdmColorMapper(colors_, gamma, values, mask, width, height);
}

LegendDescription UdiToolset::legendDescription() const {
    return makeCbdmLegendDescription(metric(), colors_, 2);
}

void UdiToolset::setupToolbox(ToolboxWidget& toolbox) {
    auto* targets = new UdiTargetValuesWidget;
    // Ascending order matters, as each setter pushes its neighbours. For 500/1000/3000 the widget
    // goes from 100/300/2000 to 500/500/2000, then 500/1000/2000, then 500/1000/3000; the later
    // calls overwrite what the earlier ones pushed.
    targets->setSupplementary(supplementary_, false);
    targets->setAutonomous(autonomous_, false);
    targets->setExceeded(exceeded_, false);
    connect(targets, &UdiTargetValuesWidget::targetValuesChanged, this, &UdiToolset::onTargetValuesChanged);
    toolbox.addTool(targets);

    auto* mapping = new ColorMappingWidget;
    mapping->setMapping(colors_.mapping, false);
    mapping->setFalseColorMap(colors_.map.name(), false);
    connect(mapping, &ColorMappingWidget::mappingChanged, this, &UdiToolset::onMappingChanged);
    connect(mapping, &ColorMappingWidget::falseColorMapChanged, this, &UdiToolset::onMapChanged);
    toolbox.addTool(mapping);

    auto* maps = new UdiMapSelectionWidget;
    maps->setMap(map_, false);
    connect(maps, &UdiMapSelectionWidget::mapChanged, this, &UdiToolset::onUdiMapChanged);
    toolbox.addTool(maps);

    auto* exposure = new ExposureWidget;
    exposure->setExposure(colors_.exposure, false);
    connect(exposure, &ExposureWidget::exposureChanged, this, [this](float x) { onExposureChanged(x); });
    toolbox.addTool(exposure);
}

void UdiToolset::connectCli(UdiToolset& toolset, UdiToolsetCli& cli) {
    connect(&cli, &UdiToolsetCli::changeColorMapping, &toolset, &UdiToolset::onMappingChanged);
    connect(&cli, &UdiToolsetCli::changeFalseColorMap, &toolset, &UdiToolset::onMapChanged);
    connect(&cli, &UdiToolsetCli::changeExposure, &toolset, &UdiToolset::onExposureChanged);
    // These values do not pass through UdiTargetValuesWidget::apply, so the sender has to supply
    // them in ascending order.
    connect(&cli, &UdiToolsetCli::changeTargetValues, &toolset,
            [&toolset](float s, float a, float e) { toolset.onTargetValuesChanged(s, a, e); });
    connect(&cli, &UdiToolsetCli::changeMap, &toolset, &UdiToolset::onUdiMapChanged);
}

// Colouring does not enter the metric, so this slot and the two after it leave the timer alone:
// listeners can recolour the values they have.
void UdiToolset::onMappingChanged(ColorMapping mapping) {
    colors_.mapping = mapping;
    emit colorMappingChanged(mapping);
    emit parameterChanged();
}

void UdiToolset::onMapChanged(const FalseColorMap& map) {
    colors_.map = map;
    emit falseColorMapChanged(colors_.map);
    emit parameterChanged();
}

void UdiToolset::onExposureChanged(double exposure) {
    colors_.exposure = float(exposure);
    emit exposureChanged(exposure);
    emit parameterChanged();
}

void UdiToolset::onUdiMapChanged(dovuvuda_metric::UdiMap map) {
    map_ = map;
    emit mapChanged(map);
    recompute_->start(1);
}

// Announces the targets in any case, but asks for a new metric only if a bound of the shown bin
// moved. With the autonomous bin shown, raising exceeded from 2000 to 2500 starts the timer, while
// raising supplementary from 100 to 150 does not.
void UdiToolset::onTargetValuesChanged(double supplementary, double autonomous, double exceeded) {
    // The old values have to be kept before the members are overwritten, as the comparison further
    // down needs both.
    const float oldS = supplementary_, oldA = autonomous_, oldE = exceeded_;
    supplementary_ = float(supplementary);
    autonomous_ = float(autonomous);
    exceeded_ = float(exceeded);
    emit targetValuesChanged(supplementary_, autonomous_, exceeded_);
    const bool s = differs(oldS, supplementary_), a = differs(oldA, autonomous_),
               e = differs(oldE, exceeded_);
    bool boundChanged = false;
    switch (map_) {
        case Udi::insufficient:
            boundChanged = s;
            break;
        case Udi::supplementary:
            boundChanged = s || a;
            break;
        case Udi::autonomous:
            boundChanged = a || e;
            break;
        case Udi::exceeded:
            boundChanged = e;
            break;
        default:
            break;
    }
    if (boundChanged) recompute_->start(1);
}

// Reads the members when the timer fires, not when it was started, so the metric sent is that of
// the last change in a burst.
void UdiToolset::emitMetric() {
    emit metricChanged(metric());
    recompute_->stop();
}

}  // namespace render_output
