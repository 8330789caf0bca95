#include "nfontsizedwidget.h"

#include <NSoftAssert.h>

#include <QHBoxLayout>

NFontSizedWidget::NFontSizedWidget(QWidget* parent) : QWidget(parent) {}

void NFontSizedWidget::setSizeHint(std::optional<unsigned> widthInM, std::optional<unsigned> heightInLines) {
    m_sizeHintWidth = widthInM;
    m_sizeHintHeight = heightInLines;
}

void NFontSizedWidget::setMinimumSizeHint(std::optional<unsigned> widthInM,
                                          std::optional<unsigned> heightInLines) {
    m_minimumSizeHintWidth = widthInM;
    m_minimumSizeHintHeight = heightInLines;
}

QSize NFontSizedWidget::buildSize(std::optional<unsigned> width, std::optional<unsigned> height,
                                  const QSize& base) const {
    if (!width && !height) return base;
    const NFontMetrics metrics(font(), this);
    return QSize(width ? metrics.widthM() * int(*width) : base.width(),
                 height ? metrics.height() * int(*height) : base.height());
}

QSize NFontSizedWidget::sizeHint() const {
    return buildSize(m_sizeHintWidth, m_sizeHintHeight, QWidget::sizeHint());
}

QSize NFontSizedWidget::minimumSizeHint() const {
    return buildSize(m_minimumSizeHintWidth, m_minimumSizeHintHeight, QWidget::minimumSizeHint());
}

NMetricWidget::NMetricWidget(NFontMetrics::HeightType heightType, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_heightType(heightType) {
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void NMetricWidget::setHeightType(NFontMetrics::HeightType heightType) {
    if (heightType == m_heightType) return;
    m_heightType = heightType;
    updateGeometry();
}

void NMetricWidget::setChildWidget(QWidget* child, bool centred) {
    setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->addSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (centred) layout->addStretch(1);
    layout->addWidget(child);
    if (centred) layout->addStretch(1);
}

QSize NMetricWidget::metricSize(const QSize& base) const {
    const int h = NFontMetrics(font(), this).getHeight(m_heightType);
    QSize size = QSize(base.width(), h).expandedTo(m_minSize);
    size += m_extraSize;
    return size;
}

QSize NMetricWidget::sizeHint() const {
    return metricSize(QWidget::sizeHint());
}

QSize NMetricWidget::minimumSizeHint() const {
    return metricSize(QWidget::minimumSizeHint());
}

SameSizeController::SameSizeController(QObject* parent) : QObject(parent) {}

void SameSizeController::addChildInf(const SizeFunction& sizeFunction, const QPointer<QWidget>& child) {
    // An empty function would only fail later, when a hint is asked for.
    if (!N_SOFT_ASSERT(sizeFunction)) return;
    m_sizeFunctions.append(sizeFunction);
    m_children.append(child);
}

void SameSizeController::addUnaffectedChild(QWidget* child) {
    QPointer<QWidget> guarded(child);
    addChildInf(
        [guarded](SzHintMode mode) {
            if (!guarded) return QSize();
            if (mode == SzHint) return guarded->sizeHint();
            if (mode == MinSzHint) return guarded->minimumSizeHint();
            return QSize();
        },
        guarded);
}

QSize SameSizeController::commonHint(QSize own, SzHintMode mode) const {
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        if (!m_children[i]) continue;
        const QSize child = m_sizeFunctions[i](mode);
        if (m_direction & Qt::Vertical) own.setHeight(std::max(own.height(), child.height()));
        if (m_direction & Qt::Horizontal) own.setWidth(std::max(own.width(), child.width()));
    }
    return own;
}

QSize SameSizeController::szHint(QSize own) const {
    return commonHint(own, SzHint);
}

QSize SameSizeController::minSzHint(QSize own) const {
    return commonHint(own, MinSzHint);
}

namespace {

QLabel* hiddenLabel(const QString& text, QSizePolicy::Policy horizontal) {
    auto* label = new QLabel(text);
    QSizePolicy policy(horizontal, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->hide();
    return label;
}

}  // namespace

QLabel* NSpacerCreator::createSpacerLabel(const QString& text) {
    return hiddenLabel(text, QSizePolicy::Fixed);
}

QLabel* NSpacerCreator::createExpandingLabel(const QString& text) {
    return hiddenLabel(text, QSizePolicy::MinimumExpanding);
}
