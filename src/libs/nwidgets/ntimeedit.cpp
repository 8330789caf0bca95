/*
 * Converts between seconds and clock times and keeps a time field and a slider on the same value.
 * In the combined widget m_value is the shared state: a change in either control goes into it, the
 * other control is refreshed from it, and valueUpdated is emitted. Setters called from code write
 * m_value and refresh both controls without that signal. Connections are dropped and remade around
 * refreshes, and m_updating stops a listener's call from starting another refresh.
 */
#include "ntimeedit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "ndoubleedit.h"

// Rounds to whole milliseconds, so 1.5 s becomes 00:00:01.500. QTime wraps at midnight: 86400 s
// gives 00:00:00.000 again, so callers should stay within one day.
QTime NTimeEdit::toQTime(const NTime& time) {
    const long ms = std::lround(float(time.seconds()) * 1000.0f);
    return QTime(0, 0, 0, 0).addMSecs(int(ms));
}

float NTimeEdit::toSeconds(const QTime& time) {
    return float(time.msecsSinceStartOfDay()) * 0.001f;
}

NTimeEdit::NTimeEdit(const NTime& time) {
    setDisplayFormat(QStringLiteral("mm.ss.zzz"));
    setTime(time, false);
    setCurrentSection(QDateTimeEdit::SecondSection);
    setMaximumWidth(120);
    // Connected after the first setTime, so construction emits nothing. The base signal is named
    // in full because this class has its own timeChanged with an NTime.
    m_connection = connect(this, &QDateTimeEdit::timeChanged, this, &NTimeEdit::onTimeChanged);
}

// With notify off, only this class's link to onTimeChanged is cut, so timeChanged(NTime) stays
// silent while Qt's own timeChanged(QTime) still goes out. During construction there is no link
// yet, and none is made here.
void NTimeEdit::setTime(const NTime& time, bool notify) {
    if (notify) {
        QTimeEdit::setTime(toQTime(time));
        return;
    }
    const bool connected = bool(m_connection);
    if (connected) disconnect(m_connection);
    QTimeEdit::setTime(toQTime(time));
    if (connected) m_connection = connect(this, &QDateTimeEdit::timeChanged, this, &NTimeEdit::onTimeChanged);
}

NTime NTimeEdit::getTime() const {
    return NTime(toSeconds(QTimeEdit::time()));
}

void NTimeEdit::setRange(const NTime& min, const NTime& max) {
    setTimeRange(toQTime(min), toQTime(max));
}

void NTimeEdit::onTimeChanged(QTime time) {
    emit timeChanged(NTime(toSeconds(time)));
}

void NTimeEdit::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() == Qt::ControlModifier) {
        QDateTimeEdit::wheelEvent(event);
        return;
    }
    // Passed on to the parent, so scrolling over the field doesn't alter the time.
    event->ignore();
}

NTimeSliderEdit::NTimeSliderEdit(const QString& label, QWidget* extra) : m_extra(extra) {
    create(new QLabel(label), extra);
}

NTimeSliderEdit::NTimeSliderEdit(QWidget* label, QWidget* extra) : m_extra(extra) {
    create(label, extra);
}

void NTimeSliderEdit::create(QWidget* label, QWidget* extra) {
    m_label = label;
    m_extra = extra;
    setObjectName(QStringLiteral("NTimeSliderEdit"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_edit = new NTimeEdit(NTime(0.0));
    m_edit->setFixedWidth(80);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Typing reports a new time only once the entry is finished, not after each key.
    m_edit->setKeyboardTracking(false);
    m_edit->setTimeRange(QTime(0, 0, 0, 0), QTime(23, 59, 59, 0));
    // The slider gets the address of m_value and spans 0 to 86399 s, one second short of a full
    // day. The other methods rely on both working on this one variable.
    m_slider = new NDoubleSlider(this, 0, 86399, &m_value);
    m_slider->setContentsMargins(0, 0, 0, 0);
    m_slider->setMinimumWidth(100);
    // Removes only the Tab key from the focus policy; click and wheel still give focus.
    m_slider->setFocusPolicy(Qt::FocusPolicy(Qt::WheelFocus & ~Qt::TabFocus));
    // Must be installed before makeLayout, which fetches it through layout() and casts it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    makeLayout();
    connectSlider();
    connect(m_slider, &QSlider::sliderReleased, this, &NTimeSliderEdit::sliderReleased);
    connectEdit();
}

void NTimeSliderEdit::connectEdit() {
    m_editConnection = connect(m_edit, &NTimeEdit::timeChanged, this, &NTimeSliderEdit::editUpdated);
}

void NTimeSliderEdit::connectSlider() {
    m_sliderConnection =
        connect(m_slider, &NDoubleSlider::valueUpdated, this, &NTimeSliderEdit::sliderUpdated);
}

void NTimeSliderEdit::makeLayout() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // An extra widget sits at the far right with the field beside it, and the stretch keeps the
    // label at the left. A null label is skipped.
    if (m_extra) {
        if (m_label) row->addWidget(m_label, 0, Qt::AlignLeft);
        row->addStretch();
        row->addWidget(m_edit, 0, Qt::AlignRight);
        row->addSpacing(2);
        row->addWidget(m_extra, 0, Qt::AlignRight);
    } else {
        row->setSpacing(5);
        if (m_label) row->addWidget(m_label, 0, Qt::AlignLeft);
        row->addWidget(m_edit, 0, Qt::AlignRight);
    }
    auto* top = static_cast<QVBoxLayout*>(layout());
    // Joining the installed layout makes the row's widgets children of this widget, which then
    // owns them.
    top->addLayout(row);
    // Negative spacing pulls the slider 2 pixels up towards the row.
    top->addSpacing(-2);
    top->addWidget(m_slider, 1);
}

NTime NTimeSliderEdit::time() const {
    return NTime(m_value);
}

void NTimeSliderEdit::setTime(const NTime& time) {
    m_value = float(time.seconds());
    updateValue();
}

void NTimeSliderEdit::setTime(const QTime& time) {
    m_value = NTimeEdit::toSeconds(time);
    updateValue();
}

float NTimeSliderEdit::hours() const {
    return m_value / 3600.0f;
}

// An hour value of 1.5 is stored as 5400 s.
void NTimeSliderEdit::setHour(float hours) {
    m_value = hours * 3600.0f;
    updateValue();
}

// The field's bounds pass through toQTime and wrap at midnight, so max must stay below 86400 s, or
// below 24 in setRangeHours.
void NTimeSliderEdit::setRange(const NTime& min, const NTime& max) {
    m_slider->setRange(float(min.seconds()), float(max.seconds()));
    m_edit->setRange(min, max);
}

void NTimeSliderEdit::setRangeHours(float min, float max) {
    setRange(NTime(min * 3600.0f), NTime(max * 3600.0f));
}

void NTimeSliderEdit::setDisplayFormat(const QString& format) {
    m_edit->setDisplayFormat(format);
}

void NTimeSliderEdit::setTracking(bool tracking) {
    m_slider->setTracking(tracking);
}

bool NTimeSliderEdit::isSliderDown() const {
    return m_slider->isSliderDown();
}

void NTimeSliderEdit::updateEdit() {
    m_edit->setTime(NTime(m_value), false);
}

void NTimeSliderEdit::editUpdated() {
    m_value = float(m_edit->getTime().seconds());
    m_slider->updateValue();
    // While listeners run, updateValue returns at once. A setTime from a listener still stores its
    // value but leaves both controls alone.
    m_updating = true;
    emit valueUpdated();
    m_updating = false;
}

// The field is set quietly, so editUpdated doesn't run and the move is reported once.
void NTimeSliderEdit::sliderUpdated() {
    disconnect(m_editConnection);
    updateEdit();
    connectEdit();
    m_updating = true;
    emit valueUpdated();
    m_updating = false;
}

// Refreshes both controls from m_value. The slider is disconnected meanwhile, so setTime and
// setHour don't emit valueUpdated.
void NTimeSliderEdit::updateValue() {
    if (m_updating) return;
    updateEdit();
    disconnect(m_sliderConnection);
    m_slider->updateValue();
    connectSlider();
}

void NTimeSliderEdit::updateValue(float val) {
    if (m_updating) return;
    // The slider is still connected here, so a change it reports passes through sliderUpdated
    // before both controls are refreshed.
    m_slider->setFloatValue(val);
    updateValue();
}

void NTimeSliderEdit::resetValue() {
    m_slider->resetValue();
    // The field has no reset of its own and follows m_value after the slider's reset.
    updateEdit();
}
