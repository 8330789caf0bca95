#include "ndialwidget.h"

#include <NSoftAssert.h>

#include <QBoxLayout>
#include <QCompleter>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFileSystemModel>
#include <QSignalBlocker>
#include <cmath>
#include <limits>

#include "nsplitters.h"

// ---------------------------------------------------------------------------------------------
// NDialWidget

namespace {

// The dial position of an angle: its integer part modulo one turn, never negative.
int dialPosition(double value) {
    int p = static_cast<int>(std::fmod(std::trunc(value), 360.0));
    if (p < 0) p += 360;
    return p;
}

}  // namespace

NDialWidget::NDialWidget(const QSize& dialSize, bool vertical) : QWidget(nullptr) {
    m_dial = new QDial;
    m_dial->setFixedSize(dialSize);
    m_dial->setNotchesVisible(true);
    m_dial->setSingleStep(5);
    m_dial->setPageStep(45);
    m_dial->setRange(0, 360);
    connect(m_dial, &QDial::valueChanged, this, &NDialWidget::onValueChanged);
    connect(m_dial, &QDial::sliderReleased, this, &NDialWidget::sliderReleased);

    m_spinBox = new QDoubleSpinBox;
    m_spinBox->setDecimals(2);
    m_spinBox->setMaximum(std::numeric_limits<double>::max());
    m_spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_spinBox->setSuffix(QString(QChar(0x00B0)));
    m_spinBox->setAlignment(Qt::AlignCenter);
    m_spinBox->setValue(0);
    m_spinBox->setFixedWidth(90);
    connect(m_spinBox, &QDoubleSpinBox::editingFinished, this, &NDialWidget::onEditingFinished);

    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    layout->addWidget(m_spinBox, 0, Qt::AlignCenter);
    layout->addWidget(m_dial, 0, Qt::AlignCenter);

    m_continuing = true;
    m_dial->setWrapping(true);
    m_backward = false;
    m_spinBox->setMinimum(0);
}

NDialWidget::~NDialWidget() = default;

void NDialWidget::setValue(double v) {
    m_value = v;
    if (!m_continuing) m_value = std::clamp(m_value, -360.0, 360.0);
    if (!m_backward && m_value < 0) m_value = 0;
    {
        const QSignalBlocker blocker(m_dial);
        m_dial->setValue(dialPosition(m_value));
    }
    m_spinBox->setValue(m_value);
    emit valueChanged(m_value);
}

void NDialWidget::onValueChanged(int a) {
    const int b = dialPosition(m_value);
    int delta = a - b;
    if (delta > -180 && delta < 180) {
    } else if (a < b - 180) {
        delta = a - b + 360;
    } else if (a > b + 180) {
        delta = a - b - 360;
    } else {
        delta = 0;
    }
    m_value = std::round(m_value) + delta;
    if (!m_continuing) m_value = std::clamp(m_value, -360.0, 360.0);
    if (!m_backward && m_value < 0) m_value = 360;
    const int step = m_dial->singleStep();
    int snapped = step * static_cast<int>(std::round(double(a % 360) / step));
    if (snapped < 0) snapped += 360;
    {
        // The dial only shows the step; letting it re-enter here would move the value by the
        // snapping distance a second time.
        const QSignalBlocker blocker(m_dial);
        m_dial->setValue(snapped);
    }
    m_spinBox->setValue(m_value);
    emit valueChanged(m_value);
}

void NDialWidget::onEditingFinished() {
    if (std::fabs(m_spinBox->value() - m_value) <= 1e-4) return;
    setValue(m_spinBox->value());
    m_dial->setEnabled(true);
    emit sliderReleased();
}

void NDialWidget::setContinuing(bool on) {
    m_continuing = on;
    m_dial->setWrapping(on);
}

void NDialWidget::setBackward(bool on) {
    m_backward = on;
    m_spinBox->setMinimum(on ? -1e12 : 0.0);
}

// ---------------------------------------------------------------------------------------------
// NDirectedResizeWidget

NDirectedResizeWidget::NDirectedResizeWidget(Qt::Orientation orientation, QWidget*)
    : QWidget(nullptr), m_orientation(orientation) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_handle = new NSplitterHandle(orientation, nullptr);
    connect(m_handle, &NSplitterHandle::dragStarted, this, [this] { startDrag(); });
    connect(m_handle, &NSplitterHandle::dragged, this, [this](int pixels) { doDrag(pixels); });
    connect(m_handle, &NSplitterHandle::dragEnded, this, [this] { endDrag(); });
    QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                       : new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWidget);
    layout->addWidget(m_handle);
}

int NDirectedResizeWidget::unscaledSize() const {
    const QSize hint = QWidget::sizeHint();
    return m_orientation == Qt::Horizontal ? hint.width() : hint.height();
}

QSize NDirectedResizeWidget::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (m_orientation == Qt::Horizontal)
        hint.setWidth(static_cast<int>(hint.width() * m_scale));
    else
        hint.setHeight(static_cast<int>(hint.height() * m_scale));
    return hint;
}

void NDirectedResizeWidget::startDrag() {
    m_baseSizeAtStart = unscaledSize();
    const QSize hint = sizeHint();
    m_scaledSizeAtStart = m_orientation == Qt::Horizontal ? hint.width() : hint.height();
}

void NDirectedResizeWidget::doDrag(int pixels) {
    // The scale divides by the size at the start: without one there is nothing to scale.
    if (m_baseSizeAtStart == 0) return;
    m_scale = double(pixels + m_scaledSizeAtStart) / m_baseSizeAtStart;
    if (m_scale < 0) m_scale = 0;
    updateGeometry();
}

void NDirectedResizeWidget::endDrag() {
    m_baseSizeAtStart = 0;
    m_scaledSizeAtStart = 0;
}

int NDirectedResizeWidget::directedSize() const {
    const QSize hint = sizeHint();
    return m_orientation == Qt::Horizontal ? hint.width() : hint.height();
}

void NDirectedResizeWidget::setDirectedSize(int size) {
    const int base = unscaledSize();
    if (base == 0) return;
    m_scale = double(size) / base;
    updateGeometry();
}

void NDirectedResizeWidget::setWidget(QWidget* widget) {
    if (!N_SOFT_ASSERT(widget != nullptr)) return;
    if (!N_SOFT_ASSERT(layout()->count() == 2)) return;
    QWidget* formerWidget = layout()->itemAt(0)->widget();
    if (!N_SOFT_ASSERT(formerWidget != nullptr)) return;
    QLayoutItem* formerItem = layout()->replaceWidget(formerWidget, widget);
    if (!N_SOFT_ASSERT(formerItem != nullptr)) return;
    delete formerWidget;
    delete formerItem;
}

// ---------------------------------------------------------------------------------------------
// DirValidator and NDirEdit

QValidator::State DirValidator::validate(QString& input, int&) const {
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == QLatin1Char('?') || c == QLatin1Char('*') || c == QLatin1Char('"') ||
            c == QLatin1Char('|') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return Invalid;
        if (c == QLatin1Char(':') && i != 1) return Invalid;
    }
    return Acceptable;
}

NDirEdit::NDirEdit(const QString& text) : QLineEdit(nullptr) {
    setup(text);
}

NDirEdit::NDirEdit() : QLineEdit(nullptr) {
    setup(QString());
}

void NDirEdit::setup(const QString& text) {
    setValidator(new DirValidator(this));
    auto* completer = new QCompleter(this);
    completer->setModel(new QFileSystemModel(completer));
    setCompleter(completer);
    setText(text);
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& t) { completerActivated(t); });
}

void NDirEdit::completerActivated(const QString&) {
    emit editingFinished();
}
