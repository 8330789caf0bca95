#include "ntreeview.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "naction.h"
#include "nfontmetrics.h"
#include "niconviewsizing.h"
#include "nlistviews.h"
#include "nstyleicon.h"

NTreeView::NTreeView(QWidget* parent) : QTreeView(parent) {
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideNone);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setDefaultDropAction(Qt::CopyAction);
    auto* copy = new NShortcut(QStringLiteral("gen.aCopy"), tr("Copy"), QKeySequence(Qt::Key_Copy), this);
    connect(copy, &QShortcut::activated, this, &NTreeView::copyRequest);
}

NTreeView::~NTreeView() = default;

void NTreeView::setRepaintOnMouseMove(bool repaint) {
    setAttribute(Qt::WA_MouseTracking, repaint);
    repaintOnMouseMove_ = repaint;
}

void NTreeView::setSizeConstraintText(const QString& text) {
    sizeConstraintText_ = text;
    updateGeometry();
}

QSize NTreeView::constrained(QSize hint) const {
    if (!sizeConstraintText_.isEmpty())
        hint.setWidth(NFontMetrics(font(), this).horizontalAdvance(sizeConstraintText_));
    return hint;
}

QSize NTreeView::sizeHint() const {
    return constrained(QAbstractScrollArea::sizeHint());
}

QSize NTreeView::minimumSizeHint() const {
    return constrained(QAbstractScrollArea::minimumSizeHint());
}

bool NTreeView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
        if (index.isValid())
            emit toolTipRequested(index);
        else
            emit toolTipHideRequest();
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        emit toolTipHideRequest();
    }
    return QAbstractItemView::event(event);
}

void NTreeView::mouseMoveEvent(QMouseEvent* event) {
    if (repaintOnMouseMove_) viewport()->update(visualRect(indexAt(event->position().toPoint())));
    QTreeView::mouseMoveEvent(event);
}

void NTreeView::dragEnterEvent(QDragEnterEvent* event) {
    QTreeView::dragEnterEvent(event);
    if (event->isAccepted()) emit dragEnter();
}

void NTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    if (event->isAccepted()) emit dragLeave();
}

void NTreeView::dropEvent(QDropEvent* event) {
    if (extendDropToSelection_)
        dropOnSelection(event);
    else
        QAbstractItemView::dropEvent(event);
    emit dragLeave();
}

void NTreeView::dropOnSelection(QDropEvent* event) {
    QModelIndexList targets = selectedIndexes();
    if (model() && targets.size() <= model()->columnCount(rootIndex())) {
        targets.clear();
        const QModelIndex under = indexAt(event->position().toPoint());
        if (under.isValid()) targets.append(under.sibling(under.row(), 0));
    }
    if (!targets.isEmpty() && model()) {
        emit beginDropSelection();
        bool any = false;
        for (const QModelIndex& target : std::as_const(targets)) {
            if (target.column() != 0) continue;
            any = model()->dropMimeData(event->mimeData(), event->dropAction(), -1, -1, target) || any;
        }
        emit endDropSelection();
        if (any) event->acceptProposedAction();
    }
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
}

QList<QModelIndex> NTreeView::draggableIndices() const {
    QModelIndexList indexes = selectedIndexes();
    for (qsizetype i = indexes.size() - 1; i >= 0; --i)
        if (!(model()->flags(indexes.at(i)) & Qt::ItemIsDragEnabled)) indexes.removeAt(i);
    return indexes;
}

void NTreeView::startDrag(Qt::DropActions) {
    if (!model()) return;
    const QList<QModelIndex> indexes = draggableIndices();
    QMimeData* data = model()->mimeData(indexes);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setPixmap(makeDragPixmap(model(), indexes, thumbnailRole_));
    drag->setMimeData(data);
    drag->exec(model()->supportedDragActions(), defaultDropAction());
}

NTreeItemDelegate::NTreeItemDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

NTreeItemDelegate::~NTreeItemDelegate() = default;

void NTreeItemDelegate::addIcon(IconAndRole icon) {
    icons_.append(std::move(icon));
}

void NTreeItemDelegate::addLockIcon(int role) {
    IconAndRole lock;
    lock.icon = NStyleIcon(QStringLiteral(":ui/icons/unlock"));
    lock.activeIcon = NStyleIcon(QStringLiteral(":ui/icons/lock"));
    lock.role = role;
    lock.alwaysShown = true;
    lock.disablesItem = true;
    addIcon(lock);
}

QString NTreeItemDelegate::nameAppendix(const QModelIndex&) const {
    return QString();
}

bool NTreeItemDelegate::shouldDisplayIconsFor(const QModelIndex&) const {
    return true;
}

int NTreeItemDelegate::firstIconHorizontalOffset(const QRect& rect) const {
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    const int overlap = view ? ScrollbarHelper::overlapScrollbarBugPixels(view, Qt::Vertical) : 0;
    return rect.right() - overlap - 1 - iconSize_.width();
}

int NTreeItemDelegate::iconVerticalOffset(const QRect& rect) const {
    return rect.center().y() - iconSize_.height() / 2 + 1;
}

QRect NTreeItemDelegate::iconRect(int k, const QRect& rect) const {
    return QRect(QPoint(firstIconHorizontalOffset(rect) - k * iconSpacing(), iconVerticalOffset(rect)),
                 iconSize_);
}

bool NTreeItemDelegate::isIconActive(int k, const QModelIndex& index) const {
    if (!index.model()) return false;
    return index.data(icons_.at(k).role).toBool();
}

void NTreeItemDelegate::paintIcon(QPainter* painter, const QIcon& icon, int x, int y,
                                  QIcon::Mode mode) const {
    QWindow* window = view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
    const QPixmap pixmap = window ? icon.pixmap(iconSize_, window->devicePixelRatio(), mode, QIcon::Off)
                                  : icon.pixmap(iconSize_, mode, QIcon::Off);
    painter->drawPixmap(QRect(QPoint(x, y), iconSize_), pixmap);
}

void NTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool icons = shouldDisplayIconsFor(index);
    if (icons && (!view_ || view_->currentIndex() != index)) {
        for (int k = 0; k < icons_.size(); ++k) {
            const IconAndRole& icon = icons_.at(k);
            if (icon.alwaysShown && icon.disablesItem && isIconActive(k, index)) {
                opt.state &= ~QStyle::State_Enabled;
                break;
            }
        }
    }
    const QString appendix = nameAppendix(index);
    if (!appendix.isEmpty()) opt.text += appendix;
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (!icons) return;
    const QPoint mouse = view_ ? view_->viewport()->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    // Each drawn icon keeps its own slot, where its clicks land.
    for (int k = 0; k < icons_.size(); ++k) {
        const IconAndRole& icon = icons_.at(k);
        const bool active = isIconActive(k, index);
        if (!active && !icon.alwaysShown) continue;
        const QRect slot = iconRect(k, option.rect);
        const QIcon& drawn = icon.alwaysShown && active ? icon.activeIcon : icon.icon;
        paintIcon(painter, drawn, slot.x(), slot.y(), slot.contains(mouse) ? QIcon::Active : QIcon::Normal);
    }
}

bool NTreeItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease && view_ && shouldDisplayIconsFor(index)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = view_->viewport()->mapFromGlobal(mouse->globalPosition().toPoint());
        const QRect row = view_->visualRect(index);
        for (int k = 0; k < icons_.size(); ++k) {
            const QRect r = iconRect(k, row);
            if (r.contains(p) && row.contains(p)) {
                iconClicked(static_cast<std::size_t>(k), index);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
