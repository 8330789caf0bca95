/*
 * Builds the panels for exposure, grid measurement, value range and month, together with the
 * camera/zones bar and two plain widgets with preset size hints. In the panels, a user's edit
 * arrives through a control's change signal, updates the stored value or partner control and is
 * announced once. Setters and syncFrom() write to the same controls with their signals blocked, so
 * that only the notify argument decides whether the panel emits. Constructors fill the controls
 * before connecting them, which keeps construction silent. The mode bar finds its tabs by the mode
 * stored in the tab data, not by position.
 */
#include "tool_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "international_double_spin_box.h"
#include "measurement.h"
#include "p_tab_bar.h"
#include "p_widgets.h"
#include "small_widgets.h"

namespace render_output {

// Returns only the label, which the caller still has to put into a layout. Bold is applied to a
// copy of the owner's font, so family and size match the panel.
QLabel* makeToolTitle(const QString& text, QWidget* owner) {
    auto* label = new QLabel(text, owner);
    QFont bold = owner->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    return label;
}

namespace {

// Installs the layout on the owner, so it is to be called once per widget; the caller appends its
// controls below the separator line.
QVBoxLayout* panelLayout(QWidget* owner, QLabel* title) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(make_separator_line(true));
    return layout;
}

// Truncated slider position of an exposure; the small allowance keeps a float 0.02 (stored as
// 0.0199999996) on step 200 rather than 199.
int sliderPosition(int maximum, double exposure) {
    // Positions between two steps go down: 0.12345 on a maximum of 10000 gives 1234.501 with the
    // allowance and lands on 1234.
    return int(std::trunc(double(maximum) * exposure + 1e-3));
}

}  // namespace

// ---- ExposureWidget

ExposureWidget::ExposureWidget(QWidget* parent)
    : Tool(parent), spin_(new InternationalDoubleSpinBox(this)), slider_(new PSlider(Qt::Horizontal, this)) {
    // Four decimals match the 10000 slider steps, so one step is 0.0001 and each slider position
    // has its own value in the box.
    spin_->setDecimals(4);
    spin_->setRange(0.0, 1.0);
    spin_->setSingleStep(0.001);
    slider_->setRange(0, 10000);
    auto* layout = panelLayout(this, makeToolTitle(tr("Exposure"), this));
    layout->addWidget(spin_);
    layout->addWidget(slider_);
    // Needs the ranges set above, since the slider position is computed from its maximum: the
    // initial 0.02 becomes step 200.
    setExposure(exposure_, false);
    connect(spin_, &QDoubleSpinBox::valueChanged, this, &ExposureWidget::onSpinChanged);
    connect(slider_, &QSlider::valueChanged, this, &ExposureWidget::onSliderChanged);
}

void ExposureWidget::onSpinChanged(double v) {
    exposure_ = float(v);
    {
        // Without the block the slider's handler would run too, replace exposure_ with the value
        // of the slider step and emit a second time.
        const QSignalBlocker block(slider_);
        slider_->setValue(sliderPosition(slider_->maximum(), v));
    }
    emit exposureChanged(exposure_);
}

void ExposureWidget::onSliderChanged(int k) {
    // The conversion to float comes before the division, as an integer division would give 0 for
    // all steps below the maximum. Step 250 of 10000 is 0.025.
    exposure_ = float(k) / float(slider_->maximum());
    {
        const QSignalBlocker block(spin_);
        spin_->setValue(double(k) / slider_->maximum());
    }
    emit exposureChanged(exposure_);
}

void ExposureWidget::setExposure(float x, bool notify) {
    {
        // Both controls are blocked because either handler would write to the other control and
        // emit regardless of notify.
        const QSignalBlocker blockSlider(slider_);
        const QSignalBlocker blockSpin(spin_);
        slider_->setValue(sliderPosition(slider_->maximum(), double(x)));
        spin_->setValue(double(x));
    }
    // The value is stored as given, while the controls show it clamped and rounded: 1.5 puts both
    // at their upper end, but exposure() returns 1.5.
    exposure_ = x;
    if (notify) emit exposureChanged(x);
}

bool ExposureWidget::syncFrom(const Tool* other, bool notify) {
    const auto* o = qobject_cast<const ExposureWidget*>(other);
    if (!o) return false;
    // A difference within the tolerance counts as equal and raises no signal; the result is still
    // true because the kinds match.
    if (std::fabs(o->exposure_ - exposure_) > 1e-6f) setExposure(o->exposure_, notify);
    return true;
}

// ---- MeasureWidget

MeasureWidget::MeasureWidget(QWidget* parent) : Tool(parent), check_(new QCheckBox(tr("Grid values"), this)) {
    auto* layout = panelLayout(this, makeToolTitle(tr("Measure"), this));
    layout->addWidget(check_);
    // Plan pictures are noisy pixel by pixel: points read the mean of a small square around them.
    footprint_ = new QLabel(this);
    // The sizes are taken from the measurement constants, so the text follows them, and are
    // written in the user's locale.
    footprint_->setToolTip(tr("A point and each grid value read the mean over a square around them: "
                              "%1 m on plan pictures, %2\u00b0 on perspectives.")
                               .arg(QLocale().toString(double(kPointFootprintMetres), 'f', 1),
                                    QLocale().toString(double(kPointFootprintDegrees), 'f', 0)));
    layout->addWidget(footprint_);
    // Until told otherwise the label says that a point reads one pixel.
    showFootprint(QString());
    layout->addStretch();
    connect(check_, &QCheckBox::stateChanged, this,
            [this](int state) { emit measurePointGridVisibilityChanged(state == Qt::Checked); });
}

void MeasureWidget::showFootprint(const QString& footprint) {
    footprint_->setText(footprint.isEmpty() ? tr("Points: one pixel")
                                            : tr("Points: mean over %1").arg(footprint));
}

// Copies the check box only; the footprint text describes this panel's own picture and stays.
bool MeasureWidget::syncFrom(const Tool* other, bool notify) {
    const auto* o = qobject_cast<const MeasureWidget*>(other);
    if (!o) return false;
    const bool checked = o->check_->isChecked();
    if (checked != check_->isChecked()) {
        {
            const QSignalBlocker block(check_);
            check_->setChecked(checked);
        }
        if (notify) emit measurePointGridVisibilityChanged(checked);
    }
    return true;
}

// ---- MinMaxWidget

MinMaxWidget::MinMaxWidget(const QString& title, QWidget* parent)
    : Tool(parent), min_(new InternationalDoubleSpinBox(this)), max_(new InternationalDoubleSpinBox(this)) {
    for (auto* box : {max_, min_}) {
        // The range has to be widened before the values are set, because a double spin box starts
        // with an upper limit of 99.99 and would clamp the 500 below.
        box->setRange(0.0, 2000000.0);
        box->setDecimals(1);
        box->setSingleStep(0.1);
    }
    max_->setValue(500.0);
    min_->setValue(0.0);
    title_ = makeToolTitle(title, this);
    auto* layout = panelLayout(this, title_);
    maxLabel_ = new QLabel(tr("maximum"), this);
    minLabel_ = new QLabel(tr("minimum"), this);
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(max_);
    maxRow->addWidget(maxLabel_);
    auto* minRow = new QHBoxLayout;
    minRow->addWidget(min_);
    minRow->addWidget(minLabel_);
    layout->addLayout(maxRow);
    layout->addLayout(minRow);
    layout->addStretch();
    connect(max_, &QDoubleSpinBox::valueChanged, this, &MinMaxWidget::onMaximumChanged);
    connect(min_, &QDoubleSpinBox::valueChanged, this, &MinMaxWidget::onMinimumChanged);
}

double MinMaxWidget::minimum() const {
    return min_->value();
}
double MinMaxWidget::maximum() const {
    return max_->value();
}

void MinMaxWidget::applyMaximum(double v) {
    const QSignalBlocker blockMax(max_);
    const QSignalBlocker blockMin(min_);
    max_->setValue(v);
    // Compares the values read back from the boxes, which have been rounded to one decimal and
    // clamped. With a range of 100 to 500, a new maximum of 50 pulls the minimum down to 50.
    if (max_->value() < min_->value()) min_->setValue(max_->value());
}

void MinMaxWidget::applyMinimum(double v) {
    const QSignalBlocker blockMax(max_);
    const QSignalBlocker blockMin(min_);
    min_->setValue(v);
    // The mirror case: with a maximum of 500, a new minimum of 600 raises the maximum to 600.
    if (min_->value() > max_->value()) max_->setValue(min_->value());
}

void MinMaxWidget::onMaximumChanged(double v) {
    // Set before the signal, because a receiver may ask chosenByUser() while handling it, as the
    // total annual illuminance toolset does.
    chosenByUser_ = true;
    // The box already holds v; the call is needed to move the minimum along, silently, so that the
    // user's edit yields one rangeChanged with both final values.
    applyMaximum(v);
    emit rangeChanged(min_->value(), max_->value());
}

void MinMaxWidget::onMinimumChanged(double v) {
    chosenByUser_ = true;
    applyMinimum(v);
    emit rangeChanged(min_->value(), max_->value());
}

// To set a whole range, call this and setMinimum() in either order: the value passed last is kept,
// and an end pushed along by the first call is put right by the second.
void MinMaxWidget::setMaximum(double v, bool notify) {
    applyMaximum(v);
    if (notify) emit rangeChanged(min_->value(), max_->value());
}

void MinMaxWidget::setMinimum(double v, bool notify) {
    applyMinimum(v);
    if (notify) emit rangeChanged(min_->value(), max_->value());
}

bool MinMaxWidget::syncFrom(const Tool* other, bool notify) {
    const auto* o = qobject_cast<const MinMaxWidget*>(other);
    if (!o) return false;
    title_->setText(o->title_->text());
    // Copied before the signal below, so a receiver can tell a typed range from a fitted one; it
    // is copied even if the numbers are equal.
    chosenByUser_ = o->chosenByUser_;
    const double oldMin = min_->value();
    const double oldMax = max_->value();
    {
        const QSignalBlocker blockMax(max_);
        const QSignalBlocker blockMin(min_);
        // The ends are written directly, without pushing, since the other panel already keeps its
        // minimum at or below its maximum.
        min_->setValue(o->minimum());
        max_->setValue(o->maximum());
    }
    // Old and new box values are compared once both ends are in place, so a receiver never sees
    // half of the new range.
    if (notify && (std::fabs(oldMin - min_->value()) > 1e-6 || std::fabs(oldMax - max_->value()) > 1e-6))
        emit rangeChanged(min_->value(), max_->value());
    return true;
}

// ---- MonthSelectionWidget

MonthSelectionWidget::MonthSelectionWidget(QWidget* parent)
    : Tool(parent), spin_(new PHorizontalSpinBox(this)) {
    spin_->setRange(1, 12);
    // Stepping up from 12 leads to 1, and down from 1 to 12.
    spin_->setWrapping(true);
    spin_->setValue(1);
    spin_->setAlignment(Qt::AlignCenter);
    auto* layout = panelLayout(this, makeToolTitle(tr("Month"), this));
    layout->addWidget(spin_);
    layout->addStretch();
    connect(spin_, &QSpinBox::valueChanged, this, [this](int m) {
        month_ = m;
        emit monthSelected(m);
    });
}

bool MonthSelectionWidget::setMonth(int m, bool notify) {
    if (m < 1 || m > 12) return false;
    month_ = m;
    // The box may have been switched off by syncFrom() when it took over a month of -1; a valid
    // month makes it usable again.
    if (!spin_->isEnabled()) spin_->setEnabled(true);
    {
        const QSignalBlocker block(spin_);
        spin_->setValue(m);
    }
    if (notify) emit monthSelected(m);
    return true;
}

bool MonthSelectionWidget::syncFrom(const Tool* other, bool notify) {
    const auto* o = qobject_cast<const MonthSelectionWidget*>(other);
    if (!o) return false;
    // setMonth() rejects -1, so this state is copied here: the box keeps its number but is
    // disabled.
    if (o->month_ == -1) {
        month_ = -1;
        spin_->setEnabled(false);
        if (notify) emit monthSelected(-1);
    } else {
        setMonth(o->month_, notify);
    }
    return true;
}

// ---- ModeBar

ModeBar::ModeBar(QWidget* parent) : QWidget(parent), tabs_(new PTabBar) {
    tabs_->setParent(this);
    tabs_->setIconSize(QSize(0, 0));
    tabs_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // The mode is stored as an int in the tab data, the type that modeAt() insists on.
    tabs_->setTabData(tabs_->addTab(modeName(Camera)), int(Camera));
    tabs_->setTabData(tabs_->addTab(modeName(Zones)), int(Zones));
    tabs_->setCurrentIndex(0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        const Mode mode = modeAt(index);
        // Indexes without a mode, such as -1 for no current tab, are not announced.
        if (mode != None) emit modeChanged(mode);
    });
}

QSize ModeBar::sizeHint() const {
    return {330, 23};
}

QString ModeBar::modeName(Mode mode) {
    switch (mode) {
        case Camera:
            return tr("Camera");
        case Zones:
            return tr("Zones");
        default:
            return QStringLiteral("-");
    }
}

ModeBar::Mode ModeBar::modeAt(int index) const {
    if (index < 0 || index >= tabs_->count()) return None;
    const QVariant data = tabs_->tabData(index);
    // An absent value would convert to 0, which is Camera, so the type is checked before the
    // number is used.
    if (data.typeId() != QMetaType::Int) return None;
    const int v = data.toInt();
    return v == Camera || v == Zones ? Mode(v) : None;
}

ModeBar::Mode ModeBar::currentMode() const {
    return modeAt(tabs_->currentIndex());
}

// Returns -1 when no tab carries the mode; callers test for that before they touch the bar.
int ModeBar::tabForMode(Mode mode) const {
    for (int i = 0; i < tabs_->count(); ++i)
        if (modeAt(i) == mode) return i;
    return -1;
}

void ModeBar::setModeEnabled(Mode mode, bool enabled) {
    const int tab = tabForMode(mode);
    if (tab >= 0) tabs_->setTabEnabled(tab, enabled);
}

void ModeBar::resetModeText(Mode mode) {
    const int tab = tabForMode(mode);
    if (tab >= 0) tabs_->setTabText(tab, modeName(mode));
}

void ModeBar::setModeProgress(Mode mode, double fraction) {
    const int tab = tabForMode(mode);
    if (tab < 0) return;
    // The fraction is cut, not rounded: 0.999 shows "Camera [99%]", and 100 appears only when the
    // fraction reaches 1. resetModeText() takes the percentage off again.
    tabs_->setTabText(tab,
                      QStringLiteral("%2 [%1%]").arg(int(std::trunc(fraction * 100.0))).arg(modeName(mode)));
}

void ModeBar::announceMode(Mode mode, bool notify) {
    const int tab = tabForMode(mode);
    // A mode without a tab, or whose tab is not the current one, is ignored without a signal.
    if (tab < 0 || tab != tabs_->currentIndex()) return;
    {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(tab);
    }
    if (notify) emit modeChanged(mode);
}

// ---- MainWidget

MainWidget::MainWidget(QWidget* parent) : QWidget(parent) {}
QSize MainWidget::minimumSizeHint() const {
    return {1280, 720};
}

BottomRowWidget::BottomRowWidget(QWidget* parent) : QWidget(parent) {}
// Only the height is preset; it leaves 30 pixels beyond the 100 that a toolbox asks for.
QSize BottomRowWidget::sizeHint() const {
    return {QWidget::sizeHint().width(), 130};
}

}  // namespace render_output
