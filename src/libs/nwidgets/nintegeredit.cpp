/*
 * Binds spin boxes and sliders to an int that belongs to the caller. User input is written through
 * the pointer and then announced with valueUpdated(); in the other direction the owner changes the
 * int and calls updateValue(), which refreshes the display without writing back. The combined
 * slider and field share one int and follow each other in this way. resetValue() only puts the
 * starting number back into the int, so updateValue() has to follow before it shows. The pointer
 * is read from construction on, so it must not be null and must outlive the widgets.
 */
#include "nintegeredit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "ndoubleedit.h"
#include "nfontmetrics.h"
#include "nstyleicon.h"
#include "ntoolbutton.h"

NIntegerEdit::NIntegerEdit(QWidget* parent, int minimum, int maximum, int* value)
    : QSpinBox(parent), m_value(value), m_initialValue(*value) {
    setObjectName(QStringLiteral("NIntegerEdit"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFixedWidth(80);
    // The range comes before the value, which QSpinBox would otherwise clamp to its default of 0
    // to 99. The slot is connected last, so setting up neither writes to the int nor emits
    // valueUpdated().
    setRange(minimum, maximum);
    setValue(*m_value);
    setKeyboardTracking(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_connection = connect(this, &QSpinBox::valueChanged, this, &NIntegerEdit::valueChangedSlot);
}

// The slot is detached meanwhile, so a clamped number is not written back: with a maximum of 100
// and an int of 500, the field shows 100 and the int stays 500.
void NIntegerEdit::updateValue() {
    disconnect(m_connection);
    setValue(*m_value);
    m_connection = connect(this, &QSpinBox::valueChanged, this, &NIntegerEdit::valueChangedSlot);
}

void NIntegerEdit::resetValue() {
    *m_value = m_initialValue;
}

void NIntegerEdit::valueChangedSlot(int i) {
    if (i == *m_value) return;
    *m_value = i;
    emit valueUpdated();
}

void NIntegerEdit::focusOutEvent(QFocusEvent* event) {
    QSpinBox::focusOutEvent(event);
    emit signalFocusOut();
}

void NIntegerEdit::wheelEvent(QWheelEvent* event) {
    // Without Ctrl the event is ignored so that it can go on to the parent, such as a scroll area.
    if (event->modifiers() != Qt::ControlModifier) {
        event->ignore();
        return;
    }
    // QSpinBox multiplies its step by ten while Ctrl is held, so the modifier is cleared first.
    event->setModifiers(Qt::NoModifier);
    QSpinBox::wheelEvent(event);
}

NIntegerSlider::NIntegerSlider(QWidget* parent, int minimum, int maximum, int* value)
    : QSlider(Qt::Horizontal, parent), m_value(value), m_initialValue(*value) {
    setObjectName(QStringLiteral("NIntegerSlider"));
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    setRange(minimum, maximum);
    updateValue();
    m_connection = connect(this, &QAbstractSlider::valueChanged, this, &NIntegerSlider::myValueChanged);
}

// A value above the maximum leaves the handle at the end without touching the int, which lets
// NIntegerSliderEdit hold a number its slider cannot show. The constructor calls this before
// connecting, and then no connection is made here.
void NIntegerSlider::updateValue() {
    const bool connected = bool(m_connection);
    if (connected) disconnect(m_connection);
    setValue(*m_value);
    if (connected)
        m_connection = connect(this, &QAbstractSlider::valueChanged, this, &NIntegerSlider::myValueChanged);
}

void NIntegerSlider::resetValue() {
    *m_value = m_initialValue;
}

// Also runs when a new range pushes the value to a limit, and that limit is then written into the
// int.
void NIntegerSlider::myValueChanged(int value) {
    *m_value = value;
    emit valueUpdated();
}

void NIntegerSlider::singleStepDecrease() {
    setValue(std::max(value() - singleStep(), minimum()));
}

void NIntegerSlider::singleStepIncrease() {
    setValue(std::min(value() + singleStep(), maximum()));
}

QSize NIntegerSlider::sizeHint() const {
    return QSize(6 * NFontMetrics(this).widthM(), fontMetrics().height());
}

void NIntegerSlider::slotDelayedSliderScrollToMax() {
    m_endCheckPending = false;
    // The value may have left the maximum during the delay, so it is checked again.
    if (value() == maximum()) emit scrolledToMax();
}

void NIntegerSlider::mousePressEvent(QMouseEvent* event) {
    QSlider::mousePressEvent(event);
    // A press on the handle starts an ordinary drag; elsewhere the value jumps to the pointer.
    // With a range of 0 to 200 and a width of 100, a press at x = 25 gives 50.
    if (isSliderDown() || width() <= 0) return;
    const float at =
        float(minimum()) + float(maximum() - minimum()) * (float(event->position().x()) / float(width()));
    setValue(int(std::trunc(at)));
    // A change was already announced through setValue(); this also reports a press that left the
    // value as it was.
    emit valueUpdated();
}

void NIntegerSlider::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() != Qt::ControlModifier) {
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
    // One timer at a time: further turns at the end during the wait do not start another.
    if (value() == maximum() && !m_endCheckPending) {
        m_endCheckPending = true;
        QTimer::singleShot(500, this, &NIntegerSlider::slotDelayedSliderScrollToMax);
    }
}

void NIntegerSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    QPainter painter(this);
    const int h = sizeHint().height() - 2;
    const int span = maximum() - minimum();
    // Qt allows an empty range; the handle then sits at the start.
    const float f = span != 0 ? float(value() - minimum()) / float(span) : 0.0f;
    // Runs from 0 at the minimum to width() - h at the maximum, so a piece h wide starting here
    // stays inside the widget. With a width of 200, h = 20 and f = 0.5 it is 100 - 10 = 90.
    const int x0 = int(std::trunc(width() * f - std::trunc(h * f)));
    const bool enabled = isEnabled();
    nwidgets::paintSliderGroove(this, painter, x0, h,
                                enabled ? m_grooveColorBackground : m_grooveColorBackgroundDisabled,
                                enabled ? m_grooveColorFill : m_grooveColorFillDisabled, false);
}

void NIntegerSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    emit signalFocusOut();
}

NIntegerSliderEdit::NIntegerSliderEdit(const QString& text, int sliderMinimum, int sliderMaximum, int* value,
                                       int editMinimum, int editMaximum) {
    create(new QLabel(text), sliderMinimum, sliderMaximum, value, editMinimum, editMaximum);
}

NIntegerSliderEdit::NIntegerSliderEdit(QWidget* label, int sliderMinimum, int sliderMaximum, int* value,
                                       int editMinimum, int editMaximum) {
    create(label, sliderMinimum, sliderMaximum, value, editMinimum, editMaximum);
}

NIntegerSliderEdit* NIntegerSliderEdit::createFixed(const QString& text, int minimum, int maximum,
                                                    int* value) {
    return new NIntegerSliderEdit(text, minimum, maximum, value, minimum, maximum);
}

NIntegerSliderEdit* NIntegerSliderEdit::createFixed(QWidget* label, int minimum, int maximum, int* value) {
    return new NIntegerSliderEdit(label, minimum, maximum, value, minimum, maximum);
}

void NIntegerSliderEdit::create(QWidget* label, int sliderMinimum, int sliderMaximum, int* value,
                                int editMinimum, int editMaximum) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_label = label;
    m_edit = new NIntegerEdit(this, editMinimum, editMaximum, value);
    const int v = *value;
    // Leaves a tenth of room above a large starting value, capped by the field. With a slider
    // maximum of 100 and a field maximum of 1000, 500 gives 550, 980 gives 1000 and 50 stays at
    // 100.
    const int maximum = std::max(sliderMaximum, std::min(editMaximum, v + v / 10));
    m_slider = new NIntegerSlider(this, sliderMinimum, maximum, value);
    m_slider->setSingleStep(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs both children and the box layout in place, since it casts layout() to QVBoxLayout.
    makeLayout();

    connect(m_slider, &NIntegerSlider::signalFocusOut, this, &NIntegerSliderEdit::slotMaxUpdateDelayed);
    connect(m_edit, &NIntegerEdit::signalFocusOut, this, &NIntegerSliderEdit::slotMaxUpdateDelayed);
    // Qt calls slots in the order of connection, so the range has already grown when the lambda
    // below emits sliderReleased().
    connect(m_slider, &QSlider::sliderReleased, this, &NIntegerSliderEdit::slotUpdateSliderMax);
    connect(m_slider, &NIntegerSlider::scrolledToMax, this, &NIntegerSliderEdit::slotUpdateSliderMax);
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (!m_tracking) emit valueUpdated();
        emit sliderReleased();
    });
    // Without tracking, a drag still updates the int and the field at each step, but
    // valueUpdated() goes out only on release.
    connect(m_slider, &NIntegerSlider::valueUpdated, this, [this] {
        if (m_tracking || !m_slider->isSliderDown()) emit valueUpdated();
    });
    // The two halves cannot chase each other, because updateValue() does not emit valueUpdated().
    connect(m_slider, &NIntegerSlider::valueUpdated, m_edit, &NIntegerEdit::updateValue);
    connect(m_edit, &NIntegerEdit::valueUpdated, this, &NIntegerSliderEdit::valueUpdated);
    connect(m_edit, &NIntegerEdit::valueUpdated, m_slider, &NIntegerSlider::updateValue);
    connect(m_edit, &NIntegerEdit::valueUpdated, this, &NIntegerSliderEdit::editUpdated);
    connect(m_edit, &QAbstractSpinBox::editingFinished, this, &NIntegerSliderEdit::returnPressed);
}

void NIntegerSliderEdit::makeLayout() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    if (m_label) row->addWidget(m_label, 0, Qt::AlignLeft);
    row->addWidget(m_edit, 0, Qt::AlignRight);
    auto* top = static_cast<QVBoxLayout*>(layout());
    top->addLayout(row);
    top->addWidget(m_slider, 1);
}

void NIntegerSliderEdit::setLabel(const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(m_label)) label->setText(text);
}

// Changes the slider alone; the field keeps the limits it got in create().
void NIntegerSliderEdit::setRange(int minimum, int maximum) {
    m_slider->setRange(minimum, maximum);
}

void NIntegerSliderEdit::setSuffix(const QString& suffix) {
    m_edit->setSuffix(suffix);
}

// Compares the real state before and after, so a repeated call, or showing under a hidden parent,
// emits nothing.
void NIntegerSliderEdit::setVisible(bool visible) {
    const bool before = testAttribute(Qt::WA_WState_Visible);
    QWidget::setVisible(visible);
    if (testAttribute(Qt::WA_WState_Visible) != before) emit visibleStateChanged();
}

void NIntegerSliderEdit::updateValue() {
    m_slider->updateValue();
    m_edit->updateValue();
}

void NIntegerSliderEdit::resetValue() {
    m_slider->resetValue();
    m_edit->resetValue();
}

void NIntegerSliderEdit::slotMaxUpdateDelayed() {
    QTimer::singleShot(350, this, &NIntegerSliderEdit::slotUpdateSliderMax);
}

void NIntegerSliderEdit::slotUpdateSliderMax() {
    const int position = m_slider->value();
    if (position != m_slider->maximum()) return;
    // From -9 to 9 a tenth is zero in integer division, so there would be nothing to grow by.
    if (position / 10 == 0) return;
    const int v = int(m_edit->getValue());
    // With a field maximum of 1000, a slider at its end of 100 grows to 110. If 300 was typed into
    // the field meanwhile, it grows to 330 and the handle moves to 300.
    const int newMaximum = std::min(m_edit->maximum(), v + v / 10);
    if (newMaximum == m_slider->maximum()) return;
    m_slider->setRange(m_slider->minimum(), newMaximum);
    // The int already holds v, so the slider need not write or announce it. The range has to be
    // set first, or v would be clamped to the old maximum.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(v);
}

NIntSliderWithIcons::NIntSliderWithIcons(QWidget* parent, int minimum, int maximum, int* value)
    : QWidget(parent),
      m_slider(new NIntegerSlider(this, minimum, maximum, value)),
      m_zoomInButton(new NToolButton(NToolButton::Flat)),
      m_zoomOutButton(new NToolButton(NToolButton::Flat)) {
    m_zoomOutButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/zoom_out")));
    m_zoomOutButton->setIconScalePercentage(75);
    m_zoomInButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/zoom")));
    m_zoomInButton->setIconScalePercentage(75);
    setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_zoomOutButton);
    layout->addSpacing(4);
    layout->addWidget(m_slider);
    layout->addSpacing(4);
    layout->addWidget(m_zoomInButton);
    connect(m_zoomOutButton, &QToolButton::clicked, m_slider, &NIntegerSlider::singleStepDecrease);
    connect(m_zoomInButton, &QToolButton::clicked, m_slider, &NIntegerSlider::singleStepIncrease);
    // valueChanged() also fires when updateValue() moves the slider, while valueUpdated() does
    // not.
    connect(m_slider, &QSlider::valueChanged, this, &NIntSliderWithIcons::valueChanged);
    connect(m_slider, &QSlider::rangeChanged, this, &NIntSliderWithIcons::rangeChanged);
    connect(m_slider, &NIntegerSlider::valueUpdated, this, &NIntSliderWithIcons::valueUpdated);
    connect(m_slider, &NIntegerSlider::scrolledToMax, this, &NIntSliderWithIcons::scrolledToMax);
    connect(m_slider, &NIntegerSlider::signalFocusOut, this, &NIntSliderWithIcons::signalFocusOut);
}

int NIntSliderWithIcons::value() const {
    return m_slider->value();
}

// A change made here is written to the int and announced, unlike one shown by updateValue().
void NIntSliderWithIcons::setValue(int value) {
    m_slider->setValue(value);
}

int NIntSliderWithIcons::minimum() const {
    return m_slider->minimum();
}

int NIntSliderWithIcons::maximum() const {
    return m_slider->maximum();
}

void NIntSliderWithIcons::setRange(int minimum, int maximum) {
    m_slider->setRange(minimum, maximum);
}

void NIntSliderWithIcons::setSingleStep(int step) {
    m_slider->setSingleStep(step);
}

void NIntSliderWithIcons::setPageStep(int step) {
    m_slider->setPageStep(step);
}

// Takes a fraction from 0 to 1: in a range of 10 to 30, 0.25 gives 15. The result is truncated, so
// in 0 to 3, 0.5 gives 1, and valuePercentage() then returns a third.
void NIntSliderWithIcons::setValuePercentage(float percentage) {
    setValue(int(std::trunc(float(minimum()) + float(maximum() - minimum()) * percentage)));
}

float NIntSliderWithIcons::valuePercentage() const {
    const int span = maximum() - minimum();
    // An empty range reports 0 instead of dividing by zero.
    return span != 0 ? float(value() - minimum()) / float(span) : 0.0f;
}

void NIntSliderWithIcons::updateValue() {
    m_slider->updateValue();
}
