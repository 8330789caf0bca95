#include "ndragheader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <cmath>

#include "nstyleicon.h"

NDragHeader::NDragHeader(Qt::Orientation orientation, const QIcon& icon)
    : QHeaderView(orientation, nullptr),
      m_icon(icon.isNull() ? QIcon(NStyleIcon(QStringLiteral(":ui/icons/draghandle"))) : icon) {
    setSectionsClickable(true);
    connect(this, &QHeaderView::sectionPressed, this, &NDragHeader::setLastSectionPress);
}

bool NDragHeader::isMovingSection() const {
    // The standard header shows its section-move indicator as a label on the viewport.
    auto* indicator = viewport()->findChild<QLabel*>();
    return indicator && indicator->isVisible();
}

int NDragHeader::movingFrom() const {
    return isMovingSection() ? m_lastPressedSection : -1;
}

int NDragHeader::movingTo() const {
    return isMovingSection() ? m_movingToSection : -1;
}

void NDragHeader::updateParentViewport() const {
    if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget())) view->viewport()->update();
}

void NDragHeader::mouseMoveEvent(QMouseEvent* event) {
    QHeaderView::mouseMoveEvent(event);
    const qreal along = orientation() == Qt::Horizontal ? event->position().x() : event->position().y();
    const int target = calcMoveToPosition(int(std::lround(along)));
    if (target != -1) m_movingToSection = target;
    updateParentViewport();
}

void NDragHeader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    updateParentViewport();
}

int NDragHeader::calcMoveToPosition(int pos) const {
    int v = visualIndexAt(pos);
    if (v == -1) return -1;
    const int logical = logicalIndex(v);
    const int mid = sectionPosition(logical) + sectionSize(logical) / 2 - offset();
    const int from = visualIndex(m_lastPressedSection);
    if (v < from) {
        if (pos >= mid) ++v;
    } else if (v == from) {
        return m_lastPressedSection;
    } else if (pos <= mid) {
        --v;
    }
    return logicalIndex(v);
}

void NDragHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.text = QString();
    option.icon = m_icon;
    option.rect = rect;
    option.section = logicalIndex;
    option.iconAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    if (isMovingSection()) updateParentViewport();
}

NDragIndicator::NDragIndicator(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeAllCursor);
}

QSize NDragIndicator::sizeHint() const {
    QStyleOption option;
    option.initFrom(this);
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, &option, this);
    return QSize(std::max(extent, 2), extent);
}

void NDragIndicator::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    QPainter painter(this);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}

void NDragIndicator::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}

void NDragIndicator::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
}

void NDragIndicator::mouseReleaseEvent(QMouseEvent* event) {
    event->ignore();
}

namespace {

QSize sideBarHint(int contentWidth, const QSize& standard) {
    return QSize(int(std::lround(contentWidth * 1.1)), int(std::lround(standard.height() * 1.1)));
}

}  // namespace

NSideBarNavigation::NSideBarNavigation(QWidget* parent) : QListWidget(parent) {
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Fixed);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
}

QListWidget* NSideBarNavigation::create(QWidget* parent) {
    return new NSideBarNavigation(parent);
}

bool NSideBarNavigation::isNewSideBarStyle(const QListWidget* list) {
    return qobject_cast<const NSideBarNavigation*>(list) != nullptr;
}

QSize NSideBarNavigation::sizeHint() const {
    return sideBarHint(sizeHintForColumn(0), QAbstractScrollArea::sizeHint());
}

QSize NSideBarNavigation::minimumSizeHint() const {
    return sizeHint();
}

NSideBarNavigationTree::NSideBarNavigationTree(QWidget* parent) : QTreeWidget(parent) {
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Fixed);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
    setRootIsDecorated(false);
    header()->hide();
}

QTreeWidget* NSideBarNavigationTree::create(QWidget* parent) {
    return new NSideBarNavigationTree(parent);
}

bool NSideBarNavigationTree::isNewSideBarStyle(const QTreeWidget* tree) {
    return qobject_cast<const NSideBarNavigationTree*>(tree) != nullptr;
}

QSize NSideBarNavigationTree::sizeHint() const {
    return sideBarHint(sizeHintForColumn(0), QAbstractScrollArea::sizeHint());
}

QSize NSideBarNavigationTree::minimumSizeHint() const {
    return sizeHint();
}
