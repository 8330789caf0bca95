#include "niconlistwidget.h"

#include <QBitmap>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "naction.h"
#include "nfontmetrics.h"
#include "nmessagebox.h"
#include "nwidgetstexts.h"

// ---------------------------------------------------------------------------------------------
// NListWidgetWithZoom

NListWidgetWithZoom::NListWidgetWithZoom(QWidget* parent) : QListWidget(parent) {}

void NListWidgetWithZoom::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Plus) {
            emit resize(120);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Minus || event->key() == Qt::Key_Underscore) {
            emit resize(-120);
            event->accept();
            return;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

void NListWidgetWithZoom::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        emit resize(event->angleDelta().y());
        event->accept();
        return;
    }
    QListWidget::wheelEvent(event);
}

NIconListWidgetAdapter::~NIconListWidgetAdapter() = default;

// ---------------------------------------------------------------------------------------------
// NIconListItemDelegate

NIconListItemDelegate::NIconListItemDelegate(QListView* view) : IconModeSizeDelegate(view), m_view(view) {}

bool NIconListItemDelegate::iconMode() const {
    return m_view && m_view->viewMode() == QListView::IconMode;
}

QSize NIconListItemDelegate::actualSizeHint(const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    if (!m_textCompress) {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (iconMode()) size = size.expandedTo(option.decorationSize);
        return size;
    }
    if (!iconMode()) return QStyledItemDelegate::sizeHint(option, index);
    const int w = option.decorationSize.width();
    const int h = option.decorationSize.height();
    const NFontMetrics metrics(m_view);
    int lines = 2;
    if (w < 48 || w + 4 < metrics.horizontalAdvance(nwidgets::texts::iconListSampleText))
        lines = 0;
    else if (w <= 96)
        lines = 1;
    return {w + 4, h + lines * (metrics.height() + 2) + 2};
}

void NIconListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (!option.widget) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (m_view && m_textCompress && iconMode()) {
        const NFontMetrics metrics(option.widget);
        if (opt.rect.height() < metrics.height() + opt.decorationSize.height() + 2) {
            opt.text.clear();
            opt.features &= ~QStyleOptionViewItem::HasDisplay;
        }
    }
    opt.state &= ~QStyle::State_HasFocus;
    QStyle* style = option.widget->style();
    if (opt.state & QStyle::State_Selected) {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, option.widget);
        opt.state &= ~QStyle::State_Selected;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);
}

// ---------------------------------------------------------------------------------------------
// NIconListWidget

NIconListWidget::NIconListWidget(QWidget* parent, NIconListWidgetAdapter* adapter)
    : NListWidgetWithZoom(parent), m_adapter(adapter) {
    setItemDelegate(new NIconListItemDelegate(this));
    setViewMode(QListView::IconMode);
    setUniformItemSizes(true);
    setFlow(QListView::LeftToRight);
    setMovement(QListView::Snap);
    setWrapping(true);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setResizeMode(QListView::Adjust);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    sortItems(Qt::AscendingOrder);
    new NShortcut(QStringLiteral("gen.aCopy"), tr("Copy"), QKeySequence(Qt::Key_Copy), this,
                  SLOT(slotCopyHotKey()));
}

void NIconListWidget::setIconMode() {
    if (viewMode() == QListView::IconMode) return;
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setTextElideMode(Qt::ElideRight);
    setWrapping(true);
    setSelectionRectVisible(false);
}

void NIconListWidget::setListMode() {
    if (viewMode() == QListView::ListMode) return;
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setTextElideMode(Qt::ElideNone);
    setWrapping(false);
    setSelectionRectVisible(false);
}

void NIconListWidget::removeCustomToolTip() {
    m_tooltipItem = nullptr;
    m_adapter->hideToolTip();
}

void NIconListWidget::slotCopyHotKey() {
    QListWidgetItem* item = currentItem();
    if (item && item->isSelected() && selectedIndexes().size() == 1) m_adapter->copyItem(item);
}

bool NIconListWidget::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal && model()) emit model()->layoutChanged();
    return NListWidgetWithZoom::event(event);
}

bool NIconListWidget::viewportEvent(QEvent* event) {
    if (m_customTooltips && event->type() == QEvent::ToolTip) {
        QListWidgetItem* item = itemAt(viewport()->mapFromGlobal(QCursor::pos()));
        if (!item) {
            m_tooltipItem = nullptr;
            m_adapter->hideToolTip();
        } else if (item != m_tooltipItem) {
            m_adapter->hideToolTip();
            m_tooltipItem = item;
            m_adapter->showToolTip(item);
        }
        event->accept();
        return true;
    }
    return NListWidgetWithZoom::viewportEvent(event);
}

QPixmap NIconListWidget::pixmapFromItem(QListWidgetItem* item, QSize size) {
    return item->icon().pixmap(size, QIcon::Normal, QIcon::Off);
}

QPixmap NIconListWidget::picture(QListWidgetItem* item, QSize devicePixels, qreal dpr) {
    QPixmap pixmap = pixmapFromItem(item, devicePixels);
    pixmap.setDevicePixelRatio(dpr);
    if (QBitmap* mask = m_adapter->dragMask(item, devicePixels, dpr)) pixmap.setMask(*mask);
    return pixmap;
}

void NIconListWidget::startDrag(Qt::DropActions) {
    QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty() && currentItem()) items.append(currentItem());
    if (items.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(items));
    const qreal dpr = devicePixelRatioF();
    const QSize s(int(std::lround(128 * dpr)), int(std::lround(128 * dpr)));
    if (items.size() == 1) {
        drag->setPixmap(picture(items.first(), s, dpr));
    } else {
        QPixmap canvas(s);
        canvas.setDevicePixelRatio(dpr);
        canvas.fill(Qt::transparent);
        const QSize t(int(std::lround(100 * dpr)), int(std::lround(100 * dpr)));
        QPainter painter(&canvas);
        auto drawAt = [&](QListWidgetItem* item, int x) {
            painter.drawPixmap(QRect(x, 14, 100, 100), picture(item, t, dpr));
        };
        const qsizetype n = items.size();
        const int k = int(qMin<qsizetype>(n - 1, 24));
        const int step = 28 / k;
        drawAt(items.first(), 0);
        for (int i = 1; i < k; ++i) drawAt(items.at(i), i * step);
        drawAt(items.last(), 28);
        painter.end();
        drag->setPixmap(canvas);
    }
    drag->setHotSpot(QPoint(0, 0));
    {
        const NScopedMessageBoxMode collect(NMessageBox::NoGui);
        drag->exec(Qt::CopyAction);
    }
    m_dragFinished = true;
}

void NIconListWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragFinished) {
        selectionModel()->clear();
        if (QListWidgetItem* item = itemAt(event->position().toPoint())) item->setSelected(true);
        m_dragFinished = false;
        setState(NoState);
    } else {
        m_pressedItem = nullptr;
        QListWidgetItem* item = itemAt(event->position().toPoint());
        if (item && item->isSelected() && event->button() == Qt::LeftButton) {
            if (event->modifiers() == Qt::ShiftModifier) {
                m_adapter->copyItem(item);
                clearSelection();
                item->setSelected(true);
                return;
            }
            m_pressedItem = item;
        }
    }
    NListWidgetWithZoom::mousePressEvent(event);
}

void NIconListWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragFinished) return;
    NListWidgetWithZoom::mouseMoveEvent(event);
}

void NIconListWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressedItem &&
        itemAt(event->position().toPoint()) == m_pressedItem && m_pressedItem->isSelected()) {
        if (selectedIndexes().size() > 1) {
            QListWidgetItem* item = m_pressedItem;
            clearSelection();
            item->setSelected(true);
            m_pressedItem = nullptr;
            update();
            return;
        }
        editItem(m_pressedItem);
        m_pressedItem->setSelected(true);
    }
    m_pressedItem = nullptr;
    NListWidgetWithZoom::mouseReleaseEvent(event);
}

void NIconListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (QListWidgetItem* item = itemAt(event->position().toPoint())) {
        m_adapter->itemDoubleClicked(item);
        return;
    }
    NListWidgetWithZoom::mouseDoubleClickEvent(event);
}

void NIconListWidget::hideEvent(QHideEvent* event) {
    NListWidgetWithZoom::hideEvent(event);
    m_tooltipItem = nullptr;
    m_adapter->hideToolTip();
}

void NIconListWidget::leaveEvent(QEvent* event) {
    NListWidgetWithZoom::leaveEvent(event);
    m_tooltipItem = nullptr;
    m_adapter->hideToolTip();
}
