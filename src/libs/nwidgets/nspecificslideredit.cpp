#include "nspecificslideredit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdlib>

#include "ndoubleslideredit.h"
#include "nintegeredit.h"

NSpecificIntegerSliderEdit::NSpecificIntegerSliderEdit(const QString& label, QList<int> values, int index,
                                                       int* value, int pageStep)
    : m_values(std::move(values)), m_index(index), m_value(value) {
    if (m_values.isEmpty()) {
        qWarning("Specific value slider edit without values: only the present value is allowed");
        m_values.append(*m_value);
    }
    m_index = std::clamp(m_index, 0, int(m_values.size()) - 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_label = new QLabel(label);
    m_field = new NIntegerEdit(this, 0, m_values.last(), m_value);
    m_slider = new NIntegerSlider(this, 0, int(m_values.size()) - 1, &m_index);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(pageStep);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    makeLayout();
    connect(m_slider, &QSlider::sliderReleased, this, &NSpecificIntegerSliderEdit::sliderReleased);
    connect(m_slider, &NIntegerSlider::valueUpdated, this, [this] {
        *m_value = m_values.at(m_index);
        emit valueUpdated();
        m_field->updateValue();
    });
    connect(m_field, &NIntegerEdit::valueUpdated, this, [this] {
        clampToClosestValue();
        m_field->updateValue();
        emit valueUpdated();
        m_slider->updateValue();
        emit editUpdated();
    });
    connect(m_field, &QAbstractSpinBox::editingFinished, this, &NSpecificIntegerSliderEdit::returnPressed);
}

NSpecificIntegerSliderEdit::~NSpecificIntegerSliderEdit() = default;

void NSpecificIntegerSliderEdit::makeLayout() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label, 0, Qt::AlignLeft);
    row->addWidget(m_field, 0, Qt::AlignRight);
    auto* top = static_cast<QVBoxLayout*>(layout());
    top->addLayout(row);
    top->addWidget(m_slider, 1);
}

void NSpecificIntegerSliderEdit::clampToClosestValue() {
    int best = 0;
    for (int i = 1; i < m_values.size(); ++i) {
        if (std::abs(m_values.at(i) - *m_value) < std::abs(m_values.at(best) - *m_value)) best = i;
    }
    m_index = best;
    *m_value = m_values.at(best);
}

void NSpecificIntegerSliderEdit::updateValue() {
    clampToClosestValue();
    m_slider->updateValue();
    m_field->updateValue();
}

void NSpecificIntegerSliderEdit::setSuffix(const QString& suffix) {
    m_field->setSuffix(suffix);
}

void NSpecificIntegerSliderEdit::setVisible(bool visible) {
    const bool before = testAttribute(Qt::WA_WState_Visible);
    QWidget::setVisible(visible);
    if (testAttribute(Qt::WA_WState_Visible) != before) emit visibleStateChanged();
}

NSliderReleaseMemento::NSliderReleaseMemento() = default;

void NSliderReleaseMemento::addSlider(NDoubleSliderEdit* slider) {
    connect(slider, &NDoubleSliderEdit::sliderReleased, this, [this, slider] {
        m_released = true;
        emit slider->valueUpdated(false);
    });
}

void NSliderReleaseMemento::addSlider(NIntegerSliderEdit* slider) {
    connect(slider, &NIntegerSliderEdit::sliderReleased, this, [this, slider] {
        m_released = true;
        emit slider->valueUpdated();
    });
}

bool NSliderReleaseMemento::retrieveReleaseState() {
    const bool released = m_released;
    m_released = false;
    return released;
}
