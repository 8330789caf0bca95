#include "nsplitters.h"

#include <NSettings.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "nstyleicon.h"

// ---------------------------------------------------------------------------------------------
// NSplitterHandle

NSplitterHandle::NSplitterHandle(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      m_orientation(orientation),
      m_icon(NStyleIcon(orientation == Qt::Horizontal
                            ? QStringLiteral(":ui/widgetIcons/splitter_vertical.nsvg")
                            : QStringLiteral(":ui/widgetIcons/splitter_horizontal.nsvg"))) {
    setSizePolicy(makeSizePolicy(orientation));
}

NSplitterHandle::~NSplitterHandle() = default;

QSizePolicy NSplitterHandle::makeSizePolicy(Qt::Orientation orientation) const {
    QSizePolicy policy = sizePolicy();
    if (orientation == Qt::Horizontal) {
        policy.setHorizontalPolicy(QSizePolicy::Minimum);
        policy.setVerticalPolicy(QSizePolicy::MinimumExpanding);
    } else {
        policy.setHorizontalPolicy(QSizePolicy::MinimumExpanding);
        policy.setVerticalPolicy(QSizePolicy::Minimum);
    }
    return policy;
}

QSize NSplitterHandle::minimumSizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(6, 16) : QSize(16, 6);
}

void NSplitterHandle::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_dragStart = std::make_unique<QPointF>(event->globalPosition());
    emit dragStarted();
}

void NSplitterHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragStart) return;
    event->accept();
    const QPointF delta = event->globalPosition() - *m_dragStart;
    const double along = m_orientation == Qt::Horizontal ? delta.x() : delta.y();
    emit dragged(static_cast<int>(std::trunc(along)));
}

void NSplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    m_dragStart.reset();
    emit dragEnded();
}

void NSplitterHandle::enterEvent(QEnterEvent* event) {
    QGuiApplication::setOverrideCursor(m_orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    QWidget::enterEvent(event);
}

void NSplitterHandle::leaveEvent(QEvent* event) {
    QGuiApplication::restoreOverrideCursor();
    QWidget::leaveEvent(event);
}

void NSplitterHandle::paintEvent(QPaintEvent*) {
    const qreal r = devicePixelRatioF();
    const QSize requested(qRound(width() * r), qRound(height() * r));
    const QSize actual = m_icon.actualSize(requested, QIcon::Normal, QIcon::Off);
    QPixmap pixmap = m_icon.pixmap(actual, QIcon::Normal, QIcon::Off);
    pixmap.setDevicePixelRatio(r);
    const QSize logical(qRound(pixmap.width() / r), qRound(pixmap.height() / r));
    QPoint position;
    if (m_orientation == Qt::Vertical)
        position = QPoint((width() - logical.width()) / 2, 0);
    else
        position = QPoint(0, (height() - logical.height()) / 2);
    QPainter painter(this);
    painter.drawPixmap(QRect(position, logical), pixmap);
}

// ---------------------------------------------------------------------------------------------
// NStableSplitter

NStableSplitter::NStableSplitter(QWidget* managed, Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), m_managed(managed) {
    setObjectName(QStringLiteral("NStableSplitter"));
    setChildrenCollapsible(false);
    setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        auto* pane = new QWidget;
        pane->setContentsMargins(0, 0, 0, 0);
        pane->setFixedHeight(1);
        addWidget(pane);
    }
    connect(this, &QSplitter::splitterMoved, this, &NStableSplitter::setWidgetSize);
    if (m_managed) {
        // A hand-edited or damaged value must not give an absurd height: keep it in the limits.
        const int stored = NSettings(QStringLiteral("ui")).value(settingsKey(), m_minHeight).toInt();
        m_managed->setFixedHeight(std::clamp(stored, m_minHeight, m_maxHeight));
    }
}

NStableSplitter::~NStableSplitter() {
    saveSplitterState();
    m_managed.clear();
}

QString NStableSplitter::settingsKey() const {
    return objectName() + (m_managed ? m_managed->objectName() : QString()) + QStringLiteral("height");
}

void NStableSplitter::saveSplitterState() {
    if (!m_managed) return;
    NSettings(QStringLiteral("ui")).setValue(settingsKey(), m_managed->height(), QString());
}

void NStableSplitter::setHeightRange(int min, int max) {
    if (min < 1 || max < min || !m_managed) return;
    m_minHeight = min;
    m_maxHeight = max;
    m_managed->setFixedHeight(std::clamp(m_managed->height(), min, max));
}

void NStableSplitter::setWidgetSize() {
    if (!m_managed) return;
    const int centre = mapToParent(rect().center()).y();
    const int bottom = m_managed->rect().bottom();
    const int cursor =
        parentWidget() ? parentWidget()->mapFromGlobal(QCursor::pos()).y() : QCursor::pos().y();
    int h = cursor + bottom - centre;
    h = std::max(h, m_minHeight);
    h = std::min(h, m_maxHeight);
    if (h != m_managed->height()) m_managed->setFixedHeight(h);
}
