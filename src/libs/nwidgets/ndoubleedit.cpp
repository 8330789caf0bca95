#include "ndoubleedit.h"

#include <NUnitManager.h>

#include <QFocusEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <limits>

QLocale NDoubleEdit::locale = QLocale::system();
QLocale NDoubleSpinBox::locale = QLocale::system();

namespace {

// Without Ctrl the wheel belongs to the parent (a scroll area scrolls). With Ctrl one notch is
// one step, with Ctrl and Shift ten: Ctrl is the spin box's own step modifier.
bool prepareSpinWheel(QWheelEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & Qt::ControlModifier)) {
        event->ignore();
        return false;
    }
    event->setModifiers((modifiers & Qt::ShiftModifier) ? Qt::KeyboardModifiers(Qt::ControlModifier)
                                                        : Qt::KeyboardModifiers(Qt::NoModifier));
    return true;
}

int countDecimals(const QString& text, QChar point) {
    const int at = text.indexOf(point);
    if (at <= 0) return 0;
    return int(text.size()) - at - 1;
}

}  // namespace

NDoubleEdit::NDoubleEdit(QWidget* parent, double minimum, double maximum, float* value)
    : QDoubleSpinBox(parent), m_value(value ? value : &m_ownValue) {
    setObjectName(QStringLiteral("NDoubleEdit"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QDoubleSpinBox::setDecimals(15);
    QDoubleSpinBox::setRange(minimum, maximum);
    m_initialValue = *m_value;
    setValue(*m_value);
    setFixedWidth(80);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setKeyboardTracking(false);
    connect(this, &QDoubleSpinBox::valueChanged, this, &NDoubleEdit::valueChangedSlot);
}

NDoubleEdit::NDoubleEdit()
    : NDoubleEdit(nullptr, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), nullptr) {
}

void NDoubleEdit::updateValue() {
    const QSignalBlocker blocker(this);
    double shown = *m_value;
    if (m_unitManager) shown = m_unitManager->convertToDisplay(m_quantity, shown);
    setValue(shown);
}

void NDoubleEdit::resetValue() {
    *m_value = m_initialValue;
    updateValue();
}

void NDoubleEdit::setRange(double minimum, double maximum) {
    QDoubleSpinBox::setRange(minimum, maximum);
    updateValue();
}

void NDoubleEdit::setDecimals(int n) {
    m_decimals = n;
    m_displayDecimals = n;
}

void NDoubleEdit::setQuantity(Quantity quantity) {
    if (quantity == m_quantity) return;
    m_quantity = quantity;
    displayUnitChanged();
}

void NDoubleEdit::setUnit(const NUnitManager* manager) {
    if (manager == m_unitManager.data()) return;
    if (m_unitManager) disconnect(m_unitManager, nullptr, this, nullptr);
    m_unitManager = manager;
    m_quantity = Quantity::Length;
    if (m_unitManager)
        connect(m_unitManager, &NUnitManager::displayChanged, this, &NDoubleEdit::displayUnitChanged);
    displayUnitChanged();
    updateValue();
}

void NDoubleEdit::setDegreeSuffix() {
    setSuffix(tr(" %1").arg(QChar(0x00B0)));
}

void NDoubleEdit::displayUnitChanged() {
    const QString text = m_unitManager ? m_unitManager->displaySuffix(m_quantity)
                                       : NUnitManager::suffix(m_quantity, NUnitManager::NoUnit);
    setSuffix(text.isEmpty() ? QString() : tr(" %1").arg(text));
    updateValue();
}

void NDoubleEdit::valueChangedSlot(double value) {
    if (m_unitManager) value = m_unitManager->convertToCurrent(m_quantity, value);
    *m_value = float(value);
    emit valueUpdated();
}

QString NDoubleEdit::textFromValue(double value) const {
    int precision = m_displayDecimals;
    if (!m_decimalsIsAbsolute && value != 0.0 && std::fabs(value) < 1.0)
        precision -= int(std::trunc(std::log10(std::fabs(value))));
    return stripEndingZeros(locale.toString(value, 'F', precision));
}

QString NDoubleEdit::stripEndingZeros(const QString& text) const {
    if (!m_stripTailingZeros) return text;
    QString result = text;
    const QString point = locale.decimalPoint();
    if (result.contains(point)) {
        while (result.endsWith(QLatin1Char('0'))) result.chop(1);
        if (result.endsWith(point)) result.chop(point.size());
    }
    if (result == QLatin1String("-0")) result = QStringLiteral("0");
    return result;
}

double NDoubleEdit::valueFromText(const QString& text) const {
    QString number = text;
    if (!suffix().isEmpty()) number.remove(suffix());
    bool ok = false;
    const double parsed = locale.toDouble(number.trimmed(), &ok);
    if (!ok) {
        // Answer the value shown now, in the units the spin box works in.
        return m_unitManager ? m_unitManager->convertToDisplay(m_quantity, *m_value) : double(*m_value);
    }
    const QString point = locale.decimalPoint();
    const int count = countDecimals(number.trimmed(), point.isEmpty() ? QChar('.') : point.at(0));
    if (count > m_displayDecimals) {
        m_decimals = count;
        m_displayDecimals = count;
    } else if (count < m_decimals) {
        m_displayDecimals = m_decimals;
    }
    return parsed;
}

void NDoubleEdit::focusOutEvent(QFocusEvent* event) {
    QDoubleSpinBox::focusOutEvent(event);
    emit signalFocusOut();
}

void NDoubleEdit::wheelEvent(QWheelEvent* event) {
    if (prepareSpinWheel(event)) QDoubleSpinBox::wheelEvent(event);
}

NDoubleSpinBox::NDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    setAlignment(Qt::AlignLeft);
    setKeyboardTracking(false);
    setDecimals(4);
    setMinimumWidth(50);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void NDoubleSpinBox::setDegreeSuffix() {
    setSuffix(tr(" %1").arg(QChar(0x00B0)));
}

void NDoubleSpinBox::stepBy(int steps) {
    if (!m_canBeZero && std::fabs(value() + singleStep() * steps) < 1e-6) {
        if (singleStep() < 2e-6) {
            qWarning("Single step was set unexpectedly low");
            return;
        }
        steps = steps <= 0 ? steps - 1 : steps + 1;
    }
    QDoubleSpinBox::stepBy(steps);
}

QString NDoubleSpinBox::textFromValue(double value) const {
    QString text = locale.toString(value, 'F', decimals());
    if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(','))) text.chop(1);
    }
    return text;
}

double NDoubleSpinBox::valueFromText(const QString& text) const {
    double result = QDoubleSpinBox::valueFromText(text);
    if (!m_canBeZero && std::fabs(result) < 1e-6)
        result = std::signbit(result) && result != 0.0 ? -1e-6 : 1e-6;
    return result;
}

void NDoubleSpinBox::wheelEvent(QWheelEvent* event) {
    if (prepareSpinWheel(event)) QDoubleSpinBox::wheelEvent(event);
}

NDoubleSlider::NDoubleSlider(QWidget* parent, double minVal, double maxVal, float* value)
    : QSlider(Qt::Horizontal, parent),
      m_value(value),
      m_initialValue(*value),
      m_minVal(minVal),
      m_maxVal(maxVal) {
    setObjectName(QStringLiteral("NDoubleSlider"));
    if (!std::isfinite(*m_value)) {
        qDebug("Slider initial value was not finite - setting to zero");
        *m_value = 0.0f;
    }
    QSlider::setRange(0, 1000);
    updateValue();
    m_connection = connect(this, &QAbstractSlider::valueChanged, this, &NDoubleSlider::myValueChanged);
    m_fillFromCentre = minVal < 0;
}

void NDoubleSlider::setRange(double minVal, double maxVal) {
    m_minVal = minVal;
    m_maxVal = maxVal;
    updateValue();
    m_fillFromCentre = minVal < 0;
}

void NDoubleSlider::setFloatValue(float value) {
    *m_value = std::clamp(value, float(m_minVal), float(m_maxVal));
    updateValue();
}

void NDoubleSlider::updateValue() {
    // A value that is not a number keeps the handle where it is.
    if (!std::isfinite(*m_value)) return;
    const double span = std::max(m_maxVal - m_minVal, 1e-5);
    const double position = minimum() + std::trunc((*m_value - m_minVal) * (maximum() - minimum()) / span);
    const bool connected = bool(m_connection);
    if (connected) disconnect(m_connection);
    setValue(int(std::clamp(position, double(minimum()), double(maximum()))));
    if (connected)
        m_connection = connect(this, &QAbstractSlider::valueChanged, this, &NDoubleSlider::myValueChanged);
}

void NDoubleSlider::resetValue() {
    *m_value = m_initialValue;
}

void NDoubleSlider::myValueChanged(int position) {
    const int steps = std::max(maximum() - minimum(), 1);
    float v = float((m_maxVal - m_minVal) * position / steps + m_minVal);
    if (v > float(m_maxVal)) v = std::nextafter(v, float(m_minVal));
    if (v < float(m_minVal)) v = std::nextafter(v, float(m_maxVal));
    *m_value = v;
    emit valueUpdated();
}

void NDoubleSlider::mousePressEvent(QMouseEvent* event) {
    QSlider::mousePressEvent(event);
    if (isSliderDown() || width() <= 0) return;
    const double at = event->position().x() / width() * (m_maxVal - m_minVal) + m_minVal;
    *m_value = std::clamp(float(at), float(m_minVal), float(m_maxVal));
    updateValue();
    emit valueUpdated();
}

void NDoubleSlider::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        setValue(value() + (event->angleDelta().y() > 0 ? 2 : -2));
        event->accept();
    } else {
        event->setModifiers(Qt::NoModifier);
        for (int i = 0; i < 5; ++i) QSlider::wheelEvent(event);
    }
    if (value() == minimum() || value() == maximum()) emit scrolledToMinOrMax();
}

void nwidgets::paintSliderGroove(QWidget* widget, QPainter& painter, int x0, int handle,
                                 const QColor& background, const QColor& fill, bool fromCentre) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen = painter.pen();
    pen.setWidth(2);
    pen.setCapStyle(Qt::RoundCap);
    const int x1 = x0 + handle;
    const int y = widget->height() / 2;
    const int w = widget->width();
    auto line = [&](const QColor& color, int from, int to) {
        pen.setColor(color);
        painter.setPen(pen);
        painter.drawLine(QPoint(from, y), QPoint(to, y));
    };
    if (!fromCentre) {
        if (x1 < w - 2) line(background, x1 + 2, w - 2);
        if (x0 > 2) line(fill, 2, x0 - 2);
        return;
    }
    const int m = w / 2;
    if (x0 < m) {
        if (x0 > 2) line(background, 2, x0 - 2);
        if (x1 < w - 2) {
            line(background, std::max(m, x1 + 2), w - 2);
            if (x1 + 2 < m) line(fill, x1 + 2, m);
        }
    } else {
        if (x1 < w - 2) line(background, x1 + 2, w - 2);
        if (x0 > 2) {
            line(background, 2, std::min(m, x0 - 2));
            if (m < x0 - 2) line(fill, m, x0 - 2);
        }
    }
}

void NDoubleSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    QPainter painter(this);
    const float f = maximum() > 0 ? float(value()) / float(maximum()) : 0.0f;
    const int h = height();
    const int x0 = int(std::trunc(width() * f - std::trunc(h * f)));
    const bool enabled = isEnabled();
    nwidgets::paintSliderGroove(this, painter, x0, h,
                                enabled ? m_grooveColorBackground : m_grooveColorBackgroundDisabled,
                                enabled ? m_grooveColorFill : m_grooveColorFillDisabled, m_fillFromCentre);
}

void NDoubleSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    emit signalFocusOut();
}
