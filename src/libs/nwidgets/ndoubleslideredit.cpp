/*
 * Keeps a slider, a number field and an owner's float in step. Both child widgets are bound to the
 * float through one pointer, so after a change in one the other only has to read it again, and
 * valueUpdated then tells the owner which of the two moved. An owner that writes the float itself
 * calls updateValue, which redraws both and first refits the range if automatic scaling is on.
 * Range fitting goes through adjustRange, reached directly or by a short timer, and is skipped
 * while the mouse holds the range. The drop-down variant reuses this wiring under its own layout.
 */
#include "ndoubleslideredit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "ndoubleedit.h"
#include "nframe.h"

namespace {

// The range a slider over [min, max] should take for the value x: around the value, or
// rounded up to one significant digit; false when the range should stay.
bool adjustedRange(double x, double min, double max, bool rounded, float lowerLimit, float upperLimit,
                   double& lo, double& hi) {
    // NaN and infinity give no usable bounds, so the range stays. Callers may use lo and hi only
    // after a true result, because later false returns can leave numbers in them.
    if (!std::isfinite(x)) return false;
    if (!rounded) {
        // The range runs from zero to twice the value: 5 gives 0 to 10, -3 gives -6 to 0. Close to
        // zero that span would vanish, so a half-width of 1 is used.
        const double a = std::fabs(x) < 0.001 ? 1.0 : std::fabs(x);
        lo = x - a;
        hi = x + a;
    } else {
        const bool symmetric = min == -max;
        // The outer tenths count as edges. On 0 to 10 the margin is 1, so 5 keeps the range, 9.5
        // is near the top and 0.5 near the bottom.
        const double margin = (max - min) * 0.1;
        const bool inside = min <= x && x <= max;
        const bool nearLow = inside && x - min < margin;
        const bool nearHigh = inside && max - x < margin;
        // On 0 to 10 the value 9.5 stretches the top to about 11. A range symmetric about zero
        // treats both ends alike, so -9 on -10 to 10 gives about -11 to 11.
        if (nearHigh || (symmetric && nearLow)) {
            hi = max * 1.1;
        } else if (inside && !nearLow) {
            return false;
        } else {
            // Reached outside the range or near the bottom of an asymmetric one. For 23 on 0 to
            // 10, t is 46, e starts at 100 and drops to 10, and hi becomes 50. For 0.5, t is 1 and
            // the range shrinks to 0 to 1.
            const double t = 2.0 * std::fabs(x);
            // Zero has no logarithm, so a value of 0 on 0 to 10 leaves the range as it is.
            if (t == 0.0) return false;
            double e = std::pow(10.0, std::round(std::log10(t)));
            // Rounding the logarithm can pick the power of ten above t. Stepping down keeps t / e
            // from 1 up to 10, so the ceiling leaves one significant digit.
            if (e > t) e /= 10.0;
            hi = std::ceil(t / e) * e;
            if (hi > 1.0) hi = std::round(hi);
        }
        // A value below the minimum makes the range symmetric: -3 on 0 to 10 gives -6 to 6.
        lo = (symmetric || x < min) ? -hi : min;
    }
    hi = std::min(hi, double(upperLimit));
    lo = std::max(lo, double(lowerLimit));
    // Clipping to the limits can squeeze the bounds together or restore the old ones, as for 10 on
    // 0 to 10 with an upper limit of 10. Neither counts as a change.
    if (hi - lo < 1e-4) return false;
    return !(hi == max && lo == min);
}

void setSliderRange(NDoubleSlider* slider, double minVal, double maxVal) {
    if (slider->minVal() != minVal || slider->maxVal() != maxVal) slider->setRange(minVal, maxVal);
}

}  // namespace

NDoubleSliderEdit::NDoubleSliderEdit(const QString& label, double sliderMin, double sliderMax, float* value,
                                     float lowerLimit, float upperLimit, QWidget* trailingWidget,
                                     QWidget* leadingWidget, bool horizontal)
    : NDoubleSliderEdit(new QLabel(label), sliderMin, sliderMax, value, lowerLimit, upperLimit,
                        trailingWidget, leadingWidget, horizontal) {}

// The layout must be installed before makeLayout runs, which fetches it through layout(). The
// label and the extra widgets become children of this widget once the layout takes them in.
NDoubleSliderEdit::NDoubleSliderEdit(QWidget* label, double sliderMin, double sliderMax, float* value,
                                     float lowerLimit, float upperLimit, QWidget* trailingWidget,
                                     QWidget* leadingWidget, bool horizontal)
    : m_label(label),
      m_trailingWidget(trailingWidget),
      m_leadingWidget(leadingWidget),
      m_lowerLimit(lowerLimit),
      m_upperLimit(upperLimit),
      m_horizontal(horizontal) {
    create(sliderMin, sliderMax, value);
    QBoxLayout* layout =
        m_horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    makeLayout();
}

NDoubleSliderEdit::NDoubleSliderEdit(double sliderMin, double sliderMax, float* value, float lowerLimit,
                                     float upperLimit)
    : m_lowerLimit(lowerLimit), m_upperLimit(upperLimit) {
    create(sliderMin, sliderMax, value);
}

NDoubleSliderEdit::~NDoubleSliderEdit() {
    m_rangeTimer.stop();
    // A shown window loses its focus while QWidget's destructor closes it, after this object and
    // its timer are gone: the field's and slider's focus-out must not reach us then.
    disconnect(m_slider, nullptr, this, nullptr);
    disconnect(m_edit, nullptr, this, nullptr);
}

void NDoubleSliderEdit::create(double sliderMin, double sliderMax, float* value) {
    // Without an owner's float the editor binds to its own, starting at the slider's minimum. An
    // owner's float must outlive this widget, since the pointer is kept.
    if (!value) {
        m_ownValue = float(sliderMin);
        value = &m_ownValue;
    }
    m_value = value;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_edit = new NDoubleEdit(this, m_lowerLimit, m_upperLimit, value);
    m_edit->setStyleSheet(QStringLiteral("NDoubleEdit { min-height: 0px; }"));
    // One step is a hundredth of the initial slider range, 0.1 for 0 to 10. Later range changes
    // here leave it alone.
    m_edit->setSingleStep((sliderMax - sliderMin) / 100.0);
    m_slider = new NDoubleSlider(this, sliderMin, sliderMax, value);
    m_slider->setContentsMargins(0, 0, 0, 0);
    m_slider->setMinimumWidth(100);
    // Clicks and the wheel give the slider focus, while the Tab key passes it by.
    m_slider->setFocusPolicy(Qt::FocusPolicy(Qt::WheelFocus & ~Qt::TabFocus));
    connect(m_slider, &NDoubleSlider::signalFocusOut, this, &NDoubleSliderEdit::adjustSliderRangeDelayed);
    connect(m_edit, &NDoubleEdit::signalFocusOut, this, &NDoubleSliderEdit::adjustSliderRange);
    connect(m_slider, &NDoubleSlider::valueUpdated, this, &NDoubleSliderEdit::sliderUpdated);
    // Slots run in the order they were connected, so the owner hears of the release before the
    // range is refitted.
    connect(m_slider, &QSlider::sliderReleased, this, &NDoubleSliderEdit::sliderReleased);
    connect(m_slider, &QSlider::sliderReleased, this, &NDoubleSliderEdit::adjustSliderRange);
    connect(m_slider, &NDoubleSlider::scrolledToMinOrMax, this, &NDoubleSliderEdit::adjustSliderRangeDelayed);
    connect(m_slider, &QSlider::sliderPressed, this, &NDoubleSliderEdit::sliderPressed);
    connect(m_edit, &NDoubleEdit::valueUpdated, this, &NDoubleSliderEdit::editUpdated);
    m_rangeTimer.setSingleShot(true);
    m_rangeTimer.setInterval(150);
    connect(&m_rangeTimer, &QTimer::timeout, this, &NDoubleSliderEdit::adjustSliderRange);
}

void NDoubleSliderEdit::makeLayout() {
    auto* top = static_cast<QBoxLayout*>(layout());
    if (m_horizontal) {
        if (m_label) top->addWidget(m_label);
        top->addSpacing(5);
        top->addWidget(m_slider);
        top->addSpacing(2);
        if (m_leadingWidget) {
            top->addWidget(m_leadingWidget);
            top->addSpacing(5);
        }
        top->addWidget(m_edit);
        top->addSpacing(2);
        if (m_trailingWidget) top->addWidget(m_trailingWidget);
        return;
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    if (m_leadingWidget || m_trailingWidget) {
        if (m_label) row->addWidget(m_label, 0, Qt::AlignLeft);
        row->addStretch();
        if (m_leadingWidget) {
            row->addWidget(m_leadingWidget, 0, Qt::AlignRight);
            row->addSpacing(5);
        }
        row->addWidget(m_edit, 0, Qt::AlignRight);
        if (m_trailingWidget) {
            row->addSpacing(2);
            row->addWidget(m_trailingWidget, 0, Qt::AlignRight);
        }
    } else {
        row->setSpacing(5);
        if (m_label) row->addWidget(m_label, 0, Qt::AlignLeft);
        row->addWidget(m_edit, 0, Qt::AlignRight);
    }
    // The row's widgets get their parent only here, when the row joins the installed layout.
    top->addLayout(row);
    top->addWidget(m_slider, 1);
}

float NDoubleSliderEdit::value() const {
    return *m_value;
}

double NDoubleSliderEdit::sliderMinimum() const {
    return m_slider->minVal();
}

double NDoubleSliderEdit::sliderMaximum() const {
    return m_slider->maxVal();
}

void NDoubleSliderEdit::updateValue() {
    if (m_emitting) return;
    // The range is fitted first, because the slider's position depends on it.
    if (m_autoScale) adjustSliderRange();
    m_edit->updateValue();
    // Blocked signals keep this redraw from reaching sliderUpdated and being announced as a user's
    // change.
    const QSignalBlocker blocker(m_slider);
    m_slider->updateValue();
}

// An equal value returns without redrawing, so an owner that has already written the bound float
// must call the overload without an argument. A value beyond the limits is logged but stored
// unclipped, and a call made from a valueUpdated slot is dropped.
void NDoubleSliderEdit::updateValue(float val) {
    if (val == *m_value) return;
    if (val < m_lowerLimit || val > m_upperLimit) qDebug("Slider got value out of range. Check your limits.");
    if (m_emitting) return;
    *m_value = val;
    updateValue();
}

void NDoubleSliderEdit::resetValue() {
    m_slider->resetValue();
    m_edit->resetValue();
}

void NDoubleSliderEdit::setRange(double minVal, double maxVal) {
    setSliderRange(m_slider, minVal, maxVal);
}

void NDoubleSliderEdit::setRange(const NDoubleSliderEdit& other) {
    setRange(other.sliderMinimum(), other.sliderMaximum());
}

// Both editors get the union of their ranges: 0 to 10 and -5 to 8 become -5 to 10.
void NDoubleSliderEdit::syncRange(NDoubleSliderEdit& other) {
    const double lo = std::min(sliderMinimum(), other.sliderMinimum());
    const double hi = std::max(sliderMaximum(), other.sliderMaximum());
    setRange(lo, hi);
    other.setRange(lo, hi);
}

void NDoubleSliderEdit::setLimits(float lower, float upper) {
    if (lower == m_lowerLimit && upper == m_upperLimit) return;
    m_edit->setRange(lower, upper);
    m_lowerLimit = lower;
    m_upperLimit = upper;
    // The fit clips against the stored limits, so they have to be updated first. With automatic
    // scaling off the slider keeps its range.
    if (m_autoScale) adjustSliderRange();
}

void NDoubleSliderEdit::setAutoScaleRange(bool enabled, bool rounded) {
    const bool switchedOn = enabled && !m_autoScale;
    m_autoScale = enabled;
    m_roundedAutoScale = rounded;
    // Only switching on fits the range at once. A new rounding mode alone waits for the next
    // adjustment.
    if (switchedOn) adjustRange(true);
}

void NDoubleSliderEdit::setDecimals(int decimals) {
    m_edit->setDecimals(decimals);
}

void NDoubleSliderEdit::setDecimalsIsAbsolute(bool absolute) {
    m_edit->setDecimalsIsAbsolute(absolute);
    // The setter only stores a flag, so the field has to be redrawn to show it.
    updateValue();
}

void NDoubleSliderEdit::setQuantity(Quantity quantity) {
    m_edit->setQuantity(quantity);
}

void NDoubleSliderEdit::setUnit(const NUnitManager* manager) {
    m_edit->setUnit(manager);
}

void NDoubleSliderEdit::setSuffix(const QString& suffix) {
    m_edit->setSuffix(suffix);
}

void NDoubleSliderEdit::setSliderEditEnabled(bool enabled) {
    m_slider->setEnabled(enabled);
    m_edit->setEnabled(enabled);
}

void NDoubleSliderEdit::setText(const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(m_label)) label->setText(text);
}

bool NDoubleSliderEdit::isSliderDown() const {
    return m_slider->isSliderDown();
}

void NDoubleSliderEdit::setTracking(bool tracking) {
    m_slider->setTracking(tracking);
}

// Works whether or not automatic scaling is on, and changes nothing in the editor.
bool NDoubleSliderEdit::computeAdjustedRange(double x, double& lo, double& hi) const {
    return adjustedRange(x, sliderMinimum(), sliderMaximum(), m_roundedAutoScale, m_lowerLimit, m_upperLimit,
                         lo, hi);
}

// A new range would give the handle's position another value in the middle of a drag. In a column,
// the slider's own drag holds the range even against the owner, while a left button held elsewhere
// does so only if setRangeHeldByMouse was set and the change is not the owner's.
bool NDoubleSliderEdit::rangeHeld(bool ownerChange) const {
    const bool leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
    // In a row the slider is dragged over its neighbours, so any held button keeps the range.
    if (m_horizontal) return leftDown;
    return m_slider->isSliderDown() || (m_rangeHeldByMouse && !ownerChange && leftDown);
}

void NDoubleSliderEdit::adjustSliderRange() {
    adjustRange(false);
}

void NDoubleSliderEdit::adjustRange(bool ownerChange) {
    if (rangeHeld(ownerChange)) return;
    // Sent even with automatic scaling off, so an owner can set a range of its own. The flag and
    // the value are read afterwards and include what its slots changed.
    emit beforeAdjustRange();
    if (!m_autoScale) return;
    // This fit does the work of a pending delayed one, which is dropped.
    m_rangeTimer.stop();
    double lo = 0.0;
    double hi = 0.0;
    if (computeAdjustedRange(*m_value, lo, hi)) m_slider->setRange(lo, hi);
}

void NDoubleSliderEdit::adjustSliderRangeDelayed() {
    // A running timer is not restarted, so a burst of requests leads to one fit, 150 ms after the
    // first.
    if (!m_rangeTimer.isActive()) m_rangeTimer.start();
}

void NDoubleSliderEdit::editUpdated() {
    if (m_autoScale) adjustSliderRange();
    {
        const QSignalBlocker blocker(m_slider);
        m_slider->updateValue();
    }
    // While the flag is set, updateValue returns at once, so a slot that answers by calling it
    // cannot start another round.
    m_emitting = true;
    emit valueUpdated(true);
    m_emitting = false;
}

// The range is left alone here and refitted on release, on focus loss or when the slider reports
// reaching an end.
void NDoubleSliderEdit::sliderUpdated() {
    m_edit->updateValue();
    m_emitting = true;
    emit valueUpdated(false);
    m_emitting = false;
}

// QWidget's show and hide come through here too. The signal follows the actual change and is sent
// even if the state was the same.
void NContentWidget2::setVisible(bool visible) {
    QWidget::setVisible(visible);
    updateGeometry();
    emit visibilityChanged(visible);
}

NDropDownDoubleSliderEdit::NDropDownDoubleSliderEdit(const QString& label, double sliderMin, double sliderMax,
                                                     float* value, float lowerLimit, float upperLimit,
                                                     QWidget* extraWidget, bool dropDown)
    : NDoubleSliderEdit(sliderMin, sliderMax, value, lowerLimit, upperLimit), m_extraWidget(extraWidget) {
    // Unlike the plain one in a column, any held button keeps the range: a drag in the content area stays
    // put.
    setRangeHeldByMouse(true);
    QWidget* title = nullptr;
    if (dropDown) {
        m_header = new NFlipLabel(label, false);
        connect(m_header, &NFlipLabel::clicked, this, &NDropDownDoubleSliderEdit::dropDownToggle);
        m_content = new NContentWidget2;
        m_content->setContentsMargins(0, 0, 0, 0);
        // Hidden explicitly, so that showing the parent does not show the content as well.
        m_content->hide();
        connect(m_content, &NContentWidget2::visibilityChanged, this, [this] { updateGeometry(); });
        title = m_header;
    } else {
        title = new QLabel(label);
    }
    setLabelWidget(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    makeColumnLayout(title);
}

NDropDownDoubleSliderEdit::~NDropDownDoubleSliderEdit() = default;

void NDropDownDoubleSliderEdit::makeColumnLayout(QWidget* title) {
    auto* top = static_cast<QVBoxLayout*>(layout());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(title, 0, Qt::AlignLeft);
    if (m_header) {
        m_contentLayout = new QVBoxLayout;
        m_contentLayout->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0, 0,
                                            style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
        m_content->setLayout(m_contentLayout);
    }
    if (m_extraWidget) {
        row->addSpacing(5);
        row->addWidget(m_extraWidget, 0, Qt::AlignLeft);
    }
    row->addStretch();
    row->addWidget(edit(), 0, Qt::AlignRight);
    top->addLayout(row);
    top->addWidget(slider(), 1);
    if (m_content) top->addWidget(m_content);
}

// Without the drop-down header there is no content layout, and the widget stays untouched with the
// caller.
void NDropDownDoubleSliderEdit::addWidget(QWidget* widget, int stretch, Qt::Alignment alignment) {
    if (!m_contentLayout) return;
    m_contentLayout->addWidget(widget, stretch, alignment);
    updateGeometry();
}

// Force overrides a left button held elsewhere, but not a drag of the slider itself.
void NDropDownDoubleSliderEdit::adjustSliderRange(bool force) {
    adjustRange(force);
}

void NDropDownDoubleSliderEdit::dropDownToggle() {
    m_dropDownOpen = !m_dropDownOpen;
    // The content changes before widgetVisible is sent, so its slots find the area already shown
    // or hidden, while the header follows last.
    if (m_content) m_content->setVisible(m_dropDownOpen);
    emit widgetVisible(m_dropDownOpen);
    if (m_header) m_header->setOpen(m_dropDownOpen);
}
