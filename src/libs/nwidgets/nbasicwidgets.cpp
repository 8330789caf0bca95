#include "nbasicwidgets.h"

#include <NSettings.h>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "ndoubleslideredit.h"
#include "nframe.h"

// ---------------------------------------------------------------------------------------------
// NPushButton

NPushButton::NPushButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent) {
    setStyleProperties();
}

NPushButton::NPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setStyleProperties();
}

NPushButton::NPushButton(QWidget* parent) : QPushButton(parent) {
    setStyleProperties();
}

void NPushButton::setStyleProperties() {
    setProperty("rank", QStringLiteral("Secondary"));
    setProperty("dimension", QStringLiteral("Medium"));
}

// ---------------------------------------------------------------------------------------------
// NPixmapLabel

NPixmapLabel::NPixmapLabel(const QSize& size) : QWidget(nullptr), m_size(size) {
    setFixedSize(size.width() + 2, size.height() + 2);
    setAttribute(Qt::WA_Hover);
    m_pixmap = placeholder();
}

NPixmapLabel::~NPixmapLabel() = default;

QPixmap NPixmapLabel::placeholder() const {
    // One transparent pixmap for all labels, sized by the first label that needs it. Kept for
    // the life of the process: a pixmap must not outlive the application object's clean-up.
    static QPixmap* shared = nullptr;
    if (!shared) {
        shared = new QPixmap(m_size.isValid() && !m_size.isEmpty() ? m_size : QSize(1, 1));
        shared->fill(Qt::transparent);
    }
    return *shared;
}

void NPixmapLabel::setPixmap(const QPixmap& pixmap) {
    if (pixmap.isNull())
        m_pixmap = placeholder();
    else
        m_pixmap = pixmap.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    update();
}

void NPixmapLabel::clear() {
    m_pixmap = placeholder();
    m_dragMimeType.clear();
    m_dragData.clear();
    update();
}

void NPixmapLabel::setDragMimeData(const QString& type, const QByteArray& data) {
    m_dragMimeType = type;
    m_dragData = data;
}

void NPixmapLabel::setDrawBorder(bool draw) {
    m_drawBorder = draw;
    update();
}

void NPixmapLabel::setHighlightHover(bool highlight) {
    m_highlightHover = highlight;
    update();
}

bool NPixmapLabel::hasMimeData() const {
    return !m_dragMimeType.isEmpty() && !m_dragData.isEmpty();
}

void NPixmapLabel::mousePressEvent(QMouseEvent* event) {
    if (hasMimeData() && event->button() == Qt::LeftButton) {
        m_pressPosition = event->position().toPoint();
        m_pressed = true;
    }
    QWidget::mousePressEvent(event);
}

void NPixmapLabel::mouseReleaseEvent(QMouseEvent*) {
    m_pressed = false;
}

void NPixmapLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !hasMimeData()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* mime = new QMimeData;
    mime->setData(m_dragMimeType, m_dragData);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(m_pixmap);
    execDrag(drag);
}

void NPixmapLabel::execDrag(QDrag* drag) {
    drag->exec(Qt::MoveAction);
}

void NPixmapLabel::enterEvent(QEnterEvent* event) {
    m_underMouse = true;
    QWidget::enterEvent(event);
    update();
}

void NPixmapLabel::leaveEvent(QEvent* event) {
    m_underMouse = false;
    QWidget::leaveEvent(event);
    update();
}

void NPixmapLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF r(1, 1, width() - 2, height() - 2);
    if (m_drawBorder) {
        QPainterPath path;
        path.addRoundedRect(r, 2, 2);
        painter.setPen(Qt::white);
        painter.drawPath(path);
        QRectF outer = r.adjusted(-0.5, -0.5, 0.5, 0.5);
        painter.setPen(QColor(70, 70, 70));
        painter.drawRoundedRect(outer, 3, 3);
        painter.setPen(Qt::black);
        painter.setOpacity(0.09);
        outer.adjust(-1, -1, 1, 1);
        painter.drawRoundedRect(outer, 4, 4);
        painter.setOpacity(0.03);
        outer.adjust(-1, -1, 1, 1);
        painter.drawRoundedRect(outer, 5, 5);
    }
    painter.setBrush(Qt::transparent);
    painter.setOpacity(1.0);
    painter.drawPixmap(QPoint(1, 1), m_pixmap);
    if (m_underMouse && m_highlightHover) {
        painter.setBrush(Qt::white);
        painter.setOpacity(0.5);
        painter.drawRoundedRect(r.adjusted(4, 4, -4, -4), 5, 5);
    }
}

// ---------------------------------------------------------------------------------------------
// NScaleWidget

namespace {

constexpr float kScaleLowerLimit = 0.00001f;
constexpr float kScaleUpperLimit = std::numeric_limits<float>::max();

NDoubleSliderEdit* makeScaleSlider(QWidget* label, float* value) {
    auto* slider = new NDoubleSliderEdit(label, 0.0001, 5.0, value, kScaleLowerLimit, kScaleUpperLimit);
    slider->setAutoScaleRange(true, false);
    slider->setContentsMargins(0, 0, 0, 0);
    return slider;
}

NDoubleSliderEdit* makeScaleSlider(const QString& label, float* value) {
    auto* slider = new NDoubleSliderEdit(label, 0.0001, 5.0, value, kScaleLowerLimit, kScaleUpperLimit);
    slider->setAutoScaleRange(true, false);
    slider->setContentsMargins(0, 0, 0, 0);
    return slider;
}

}  // namespace

NScaleWidget::NScaleWidget(const QString& label) : QWidget(nullptr) {
    m_openLabel = new NFlipLabel(label, true);
    m_closedLabel = new NFlipLabel(label, false);
    connect(m_openLabel, &NFlipLabel::clicked, this, &NScaleWidget::widgetClose);
    connect(m_closedLabel, &NFlipLabel::clicked, this, &NScaleWidget::widgetOpen);

    m_uniformSlider = makeScaleSlider(m_closedLabel, &m_x);
    m_xSlider = makeScaleSlider(QStringLiteral("X"), &m_x);
    m_ySlider = makeScaleSlider(QStringLiteral("Y"), &m_y);

    m_xyPanel = new QWidget;
    m_xyPanel->setContentsMargins(0, 0, 0, 0);
    auto* panelLayout = new QVBoxLayout(m_xyPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_openLabel);
    panelLayout->addWidget(m_xSlider);
    panelLayout->addWidget(m_ySlider);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_uniformSlider);
    layout->addWidget(m_xyPanel);

    connect(m_uniformSlider, &NDoubleSliderEdit::valueUpdated, this, &NScaleWidget::xyUpdated);
    connect(m_xSlider, &NDoubleSliderEdit::valueUpdated, this, &NScaleWidget::xUpdated);
    connect(m_ySlider, &NDoubleSliderEdit::valueUpdated, this, &NScaleWidget::yUpdated);

    m_xyRatio = m_y / m_x;
    widgetClose();
}

NScaleWidget::~NScaleWidget() = default;

void NScaleWidget::xyUpdated() {
    m_y = m_xyRatio * m_x;
    m_xSlider->updateValue();
    m_ySlider->updateValue();
    emit scaleUpdated(m_x, m_aspectRatio * m_y);
}

void NScaleWidget::xUpdated() {
    m_uniformSlider->updateValue();
    emit scaleUpdated(m_x, m_aspectRatio * m_y);
}

void NScaleWidget::yUpdated() {
    emit scaleUpdated(m_x, m_aspectRatio * m_y);
}

void NScaleWidget::widgetOpen() {
    m_xyPanel->show();
    m_uniformSlider->hide();
    m_xyRatio = m_y / m_x;
}

void NScaleWidget::widgetClose() {
    m_xyPanel->hide();
    m_uniformSlider->show();
    m_xyRatio = m_y / m_x;
    if (m_limitsEnabled) setScaleSliderLimits();
}

void NScaleWidget::open(bool open) {
    if (open)
        widgetOpen();
    else
        widgetClose();
}

void NScaleWidget::set(float x, float y, float aspectRatio) {
    // The stored y divides by the ratio: a ratio of zero or one that is not finite has no meaning.
    if (aspectRatio == 0.0f || !std::isfinite(aspectRatio)) {
        qWarning() << "NScaleWidget: ignoring aspect ratio" << aspectRatio;
        return;
    }
    if (std::fabs(m_x - x) < 0.000001f && std::fabs(m_y - y) < 0.000001f &&
        std::fabs(m_aspectRatio - aspectRatio) < 0.000001f)
        return;
    m_aspectRatio = aspectRatio;
    m_y = y / aspectRatio;
    m_x = x;
    m_uniformSlider->updateValue();
    m_xSlider->updateValue();
    m_ySlider->updateValue();
    m_xyRatio = m_y / m_x;
    if (std::fabs(m_x - m_y) > 0.00001f)
        widgetOpen();
    else
        widgetClose();
}

void NScaleWidget::setAspectRatio(float aspectRatio) {
    m_aspectRatio = aspectRatio;
}

void NScaleWidget::setLimits(bool enabled, float xMin, float yMin, float xMax, float yMax) {
    m_limitsEnabled = enabled;
    if (!enabled) return;
    m_xMin = xMin;
    m_yMin = yMin;
    m_xMax = xMax;
    m_yMax = yMax;
    // Limits first: they re-fit an automatic range, which the given range then replaces.
    m_xSlider->setLimits(xMin, xMax);
    m_xSlider->setRange(xMin, xMax);
    m_ySlider->setLimits(yMin, yMax);
    m_ySlider->setRange(yMin, yMax);
    setScaleSliderLimits();
}

void NScaleWidget::setScaleSliderLimits() {
    float lo = m_xMin;
    float hi = m_xMax;
    if (m_xyRatio > 1.0f) {
        lo /= m_xyRatio;
        hi /= m_xyRatio;
    }
    m_uniformSlider->setLimits(lo, hi);
    m_uniformSlider->setRange(lo, hi);
}

void NScaleWidget::setAutoScaleRange(bool enabled, bool rounded) {
    m_uniformSlider->setAutoScaleRange(enabled, rounded);
    m_xSlider->setAutoScaleRange(enabled, rounded);
    m_ySlider->setAutoScaleRange(enabled, rounded);
}

bool NScaleWidget::keepAspectRatio() const {
    return m_xyPanel->isVisible();
}

// ---------------------------------------------------------------------------------------------
// NScrollArea

NScrollArea::NScrollArea(QWidget* widget, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContentsMargins(0, 0, 0, 0);
    setWidget(widget);
}

NScrollArea::~NScrollArea() = default;

void NScrollArea::setWidget(QWidget* widget) {
    QScrollArea::setWidget(widget);
}

QSize NScrollArea::minimumSizeHint() const {
    QSize hint = QAbstractScrollArea::minimumSizeHint();
    if (widget() && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        const int needed = verticalScrollBar()->sizeHint().width() + widget()->minimumSizeHint().width() + 2;
        hint.setWidth(std::max(hint.width(), needed));
    }
    return hint;
}

QSize NScrollArea::sizeHint() const {
    return QScrollArea::sizeHint().expandedTo(minimumSizeHint());
}

QSize NScrollArea::viewportSizeHint() const {
    if (widget() && widgetResizable())
        return QSize(widget()->minimumSizeHint().width(), widget()->sizeHint().height());
    return QScrollArea::viewportSizeHint();
}

void NScrollArea::addRemoveSpaceForScrollbarMac() {
    QWidget* w = widget();
    if (!w || verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return;
    QMargins margins = w->contentsMargins();
    const bool barShown = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                          verticalScrollBar()->minimum() < verticalScrollBar()->maximum();
    bool changed = false;
    if (barShown) {
        if (margins.right() == 0) {
            margins.setRight(verticalScrollBar()->sizeHint().width());
            changed = true;
        }
    } else if (margins.right() != 0) {
        margins.setRight(0);
        changed = true;
    }
    if (changed) {
        w->setContentsMargins(margins);
        w->updateGeometry();
    }
}

// ---------------------------------------------------------------------------------------------
// NPersistentSplitter

NPersistentSplitter::NPersistentSplitter(const QString& name, Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), m_name(name) {}

NPersistentSplitter::~NPersistentSplitter() {
    QVariantList list;
    for (int size : sizes()) list.append(size);
    NSettings(QStringLiteral("ui")).setValue(m_name, list, QString());
}

void NPersistentSplitter::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    NSettings settings(QStringLiteral("ui"));
    if (!settings.hasKey(m_name)) return;
    const QVariant value = settings.value(m_name);
    if (value.userType() != QMetaType::QVariantList) return;
    QList<int> restored;
    for (const QVariant& item : value.toList()) {
        bool ok = false;
        const int size = item.toInt(&ok);
        if (ok) restored.append(size);
    }
    if (!restored.isEmpty()) setSizes(restored);
}
