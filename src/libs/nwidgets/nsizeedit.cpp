#include "nsizeedit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "ndoubleslideredit.h"
#include "nstyleicon.h"
#include "ntabwidget.h"
#include "ntoolbutton.h"

namespace {

bool fuzzyEqualAspect(double a, double b) {
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

NDoubleSliderEdit* newField(const QString& label, float* value) {
    auto* field = new NDoubleSliderEdit(label, 0, 10, value, 0, std::numeric_limits<float>::infinity());
    field->setDecimalsIsAbsolute(false);
    return field;
}

}  // namespace

NSizeEdit::NSizeEdit(QWidget* parent)
    : QWidget(parent),
      m_lockButton(new NToolButton(NToolButton::Flat)),
      m_resetButton(new NToolButton(NToolButton::Flat)),
      m_toolBar(new NToolBar(NToolBar::NoBorder)) {
    // The fields read their variables when they are built.
    m_widthField = newField(tr("Width"), &m_width);
    m_heightField = newField(tr("Height"), &m_height);
    m_sizeField = newField(tr("Size"), &m_size);
    m_sizeField->setAutoScaleRange(true, true);
    m_lockButton->setCheckable(true);
    m_lockButton->setChecked(true);
    m_lockButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/link")));
    m_lockButton->setToolTip(tr("Lock Aspect"));
    m_resetButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/refresh")));
    m_resetButton->setToolTip(tr("Reset aspect ratio"));
    m_resetButton->setEnabled(false);
    m_toolBar->setContentsMargins(0, 0, 0, 0);
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->addWidget(m_lockButton);
    m_toolBar->addWidget(m_resetButton);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(m_widthField);
    fields->addWidget(m_heightField);
    fields->addWidget(m_sizeField);
    layout->addLayout(fields);
    m_sizeField->hide();

    for (NDoubleSliderEdit* field : {m_widthField, m_heightField, m_sizeField})
        connect(field, &NDoubleSliderEdit::valueUpdated, this, [this, field] { sliderEditChanged(field); });
    connect(m_widthField, &NDoubleSliderEdit::beforeAdjustRange, this, &NSizeEdit::syncSliderRange);
    connect(m_heightField, &NDoubleSliderEdit::beforeAdjustRange, this, &NSizeEdit::syncSliderRange);
    connect(m_lockButton, &QToolButton::clicked, this, &NSizeEdit::setAspectLocked);
    connect(m_resetButton, &QToolButton::clicked, this, &NSizeEdit::resetAspect);
}

void NSizeEdit::computeAspect() {
    // A zero width has no ratio: the last one stays, so every reported size stays finite.
    const double aspect = double(m_height) / double(m_width);
    if (m_width != 0.0f && std::isfinite(aspect)) m_aspect = aspect;
    updateResetAspect();
}

void NSizeEdit::updateResetAspect() {
    m_resetButton->setEnabled(!fuzzyEqualAspect(m_aspect, m_defaultAspect));
}

void NSizeEdit::sliderEditChanged(NDoubleSliderEdit* field) {
    if (m_aspectLocked) {
        if (field == m_widthField) {
            m_heightField->updateValue(float(m_width * m_aspect));
        } else if (field == m_heightField) {
            m_widthField->updateValue(float(m_height / m_aspect));
        } else {
            m_width = m_size;
            m_height = float(m_size * m_aspect);
        }
    } else {
        computeAspect();
    }
    emit sizeChanged(m_width, m_height);
}

void NSizeEdit::syncSliderRange() {
    double widthLo = m_widthField->sliderMinimum();
    double widthHi = m_widthField->sliderMaximum();
    double heightLo = m_heightField->sliderMinimum();
    double heightHi = m_heightField->sliderMaximum();
    const bool widthChanges = m_widthField->computeAdjustedRange(m_width, widthLo, widthHi);
    const bool heightChanges = m_heightField->computeAdjustedRange(m_height, heightLo, heightHi);
    if (!widthChanges && !heightChanges) return;
    const double hi = std::max(widthHi, heightHi);
    m_widthField->setRange(0, hi);
    m_heightField->setRange(0, hi);
}

void NSizeEdit::joinRanges() {
    m_widthField->adjustSliderRange();
    m_heightField->adjustSliderRange();
    m_widthField->syncRange(*m_heightField);
}

void NSizeEdit::setSize(float width, float height) {
    if (width == m_width && height == m_height) return;
    if (m_sizeOnly) {
        const QSignalBlocker blocker(m_sizeField);
        m_width = width;
        m_height = height;
        m_sizeField->updateValue(width);
    } else {
        {
            const QSignalBlocker widthBlocker(m_widthField);
            const QSignalBlocker heightBlocker(m_heightField);
            m_widthField->updateValue(width);
            m_heightField->updateValue(height);
        }
        joinRanges();
    }
    computeAspect();
}

void NSizeEdit::setAspectLocked(bool lock) {
    if (lock == m_aspectLocked) return;
    m_aspectLocked = lock;
    {
        const QSignalBlocker blocker(m_lockButton);
        m_lockButton->setChecked(lock);
    }
    computeAspect();
    emit aspectLockChanged(lock);
}

void NSizeEdit::setAspect(double aspect) {
    if (fuzzyEqualAspect(aspect, m_aspect) || !std::isfinite(aspect)) return;
    m_aspect = aspect;
    m_height = float(m_width * aspect);
    if (!m_sizeOnly) m_heightField->updateValue();
    emit sizeChanged(m_width, m_height);
}

void NSizeEdit::setDefaultAspect(double aspect) {
    m_defaultAspect = aspect;
    updateResetAspect();
}

void NSizeEdit::resetAspect() {
    computeAspect();
    setAspect(m_defaultAspect);
    setAspectLocked(true);
}

void NSizeEdit::setShowSizeOnly(bool sizeOnly) {
    if (sizeOnly == m_sizeOnly) return;
    m_sizeOnly = sizeOnly;
    if (sizeOnly) {
        m_size = m_width;
        m_sizeField->updateValue();
        m_sizeField->show();
        m_widthField->hide();
        m_heightField->hide();
        m_toolBar->hide();
    } else {
        m_heightField->updateValue();
        m_widthField->updateValue();
        joinRanges();
        m_sizeField->hide();
        m_widthField->show();
        m_heightField->show();
        m_toolBar->show();
    }
}

void NSizeEdit::setQuantity(Quantity quantity) {
    for (NDoubleSliderEdit* field : {m_widthField, m_heightField, m_sizeField}) field->setQuantity(quantity);
}

void NSizeEdit::setUnit(const NUnitManager* unit) {
    for (NDoubleSliderEdit* field : {m_widthField, m_heightField, m_sizeField}) field->setUnit(unit);
}

void NSizeEdit::setSizeText(const QString& widthText, const QString& heightText) {
    m_widthField->setText(widthText);
    m_heightField->setText(heightText);
}

void NSizeEdit::setSizeOnlyText(const QString& text) {
    m_sizeField->setText(text);
}
