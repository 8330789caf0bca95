#include "nlistviews.h"

#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QWheelEvent>

#include "naction.h"
#include "nfontmetrics.h"
#include "nstyleicon.h"
#include "ntoolbutton.h"

// ---------------------------------------------------------------------------------------------
// NLineEdit

NLineEdit::NLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

NLineEdit::NLineEdit(QWidget* parent) : QLineEdit(parent) {}

QSize NLineEdit::sizeHint() const {
    if (m_minimalTextWidth < 0) return QLineEdit::sizeHint();
    QSize size = QLineEdit::minimumSizeHint();
    if (m_minimalTextWidth >= 3)
        size.rwidth() += (m_minimalTextWidth - 3) * NFontMetrics(this).horizontalAdvance(QStringLiteral("x"));
    return size;
}

QSize NLineEdit::minimumSizeHint() const {
    if (m_minimalTextWidth < 0) return QLineEdit::minimumSizeHint();
    return sizeHint();
}

void NLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || !placeholderText().isEmpty() || m_styleablePlaceholder.isEmpty()) return;
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    r.setLeft(r.left() + margins.left());
    r.setTop(r.top() + margins.top());
    r.setRight(r.right() - margins.right());
    r.setBottom(r.bottom() - margins.bottom());
    const QFontMetrics metrics(font());
    const QRect textRect(r.x() + 2, r.y() + (r.height() - metrics.height() + 1) / 2, r.width() - 4,
                         metrics.height());
    painter.setPen(m_placeholderColor);
    QFont italic = painter.font();
    italic.setItalic(true);
    painter.setFont(italic);
    const QString elided =
        QFontMetrics(italic).elidedText(m_styleablePlaceholder, Qt::ElideRight, textRect.width());
    painter.drawText(textRect,
                     int(QStyle::visualAlignment(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter)), elided);
}

// ---------------------------------------------------------------------------------------------
// NListView

NListView::NListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideRight);
    setWrapping(true);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setDefaultDropAction(Qt::CopyAction);
    setResizeMode(QListView::Adjust);
    new NShortcut(QStringLiteral("gen.aCopy"), tr("Copy"), QKeySequence(Qt::Key_Copy), this,
                  SIGNAL(copyRequest()));
}

bool NListView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip: {
            const QModelIndex index = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
            if (index.isValid())
                emit toolTipRequested(index);
            else
                emit toolTipHideRequest();
            break;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            emit toolTipHideRequest();
            break;
        default:
            break;
    }
    return QListView::event(event);
}

void NListView::dragEnterEvent(QDragEnterEvent* event) {
    QAbstractItemView::dragEnterEvent(event);
    if (event->isAccepted()) emit dragEnter();
}

void NListView::dragLeaveEvent(QDragLeaveEvent* event) {
    QListView::dragLeaveEvent(event);
    if (event->isAccepted()) emit dragLeave();
}

void NListView::dropEvent(QDropEvent* event) {
    if (m_extendDropToSelection)
        doExtendDropToSelection(event);
    else
        QListView::dropEvent(event);
    emit dragLeave();
}

QList<QPersistentModelIndex> NListView::getDropTargets(const QDropEvent* event) {
    QList<QPersistentModelIndex> targets;
    const QModelIndexList selected = selectedIndexes();
    const int columns = model() ? model()->columnCount(rootIndex()) : 0;
    if (selected.size() <= columns) {
        const QModelIndex under = indexAt(event->position().toPoint());
        if (under.isValid()) targets.append(under);
    } else {
        for (const QModelIndex& index : selected) targets.append(index);
    }
    return targets;
}

bool NListView::dropOn(const QDropEvent* event, const QList<QPersistentModelIndex>& targets) {
    bool dropped = false;
    emit beginDropSelection();
    for (const QPersistentModelIndex& target : targets)
        if (target.isValid() && model()->dropMimeData(event->mimeData(), event->dropAction(), -1, -1, target))
            dropped = true;
    emit endDropSelection();
    return dropped;
}

void NListView::doExtendDropToSelection(QDropEvent* event) {
    const QList<QPersistentModelIndex> targets =
        model() ? getDropTargets(event) : QList<QPersistentModelIndex>();
    if (!targets.isEmpty() && dropOn(event, targets)) event->acceptProposedAction();
    stopAutoScroll();
    setState(NoState);
}

QList<QModelIndex> NListView::draggableIndices() const {
    QModelIndexList indexes = selectedIndexes();
    for (qsizetype i = indexes.size() - 1; i >= 0; --i)
        if (!(model()->flags(indexes.at(i)) & Qt::ItemIsDragEnabled)) indexes.removeAt(i);
    return indexes;
}

void NListView::startDrag(Qt::DropActions) {
    if (!model()) return;
    const QList<QModelIndex> indexes = draggableIndices();
    if (indexes.isEmpty()) return;
    QMimeData* data = model()->mimeData(indexes);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setPixmap(makeDragPixmap(model(), indexes, Qt::DecorationRole));
    drag->setMimeData(data);
    drag->exec(model()->supportedDragActions(), defaultDropAction());
}

// ---------------------------------------------------------------------------------------------
// NListViewWithZoom

NListViewWithZoom::NListViewWithZoom(QWidget* parent) : NListView(parent) {}

void NListViewWithZoom::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        emit resize(event->angleDelta().y());
        event->accept();
        return;
    }
    QListView::wheelEvent(event);
}

void NListViewWithZoom::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
            case Qt::Key_Plus:
                emit resize(120);
                event->accept();
                return;
            case Qt::Key_Minus:
            case Qt::Key_Underscore:
                emit resize(-120);
                event->accept();
                return;
            default:
                break;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// NListWidget, NListWidgetWithSizeHint

NListWidget::NListWidget(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
}

void NListWidget::dragEnterEvent(QDragEnterEvent* event) {
    event->accept();
}

void NListWidget::dragMoveEvent(QDragMoveEvent* event) {
    event->accept();
}

void NListWidget::dropEvent(QDropEvent* event) {
    event->accept();
    emit gotDropData(event->mimeData());
}

NListWidgetWithSizeHint::NListWidgetWithSizeHint(QWidget* parent) : QListWidget(parent) {}

QSize NListWidgetWithSizeHint::sizeHint() const {
    QSize size = QAbstractScrollArea::sizeHint();
    size.setWidth(sizeHintForColumn(0) + 5);
    return size;
}

// ---------------------------------------------------------------------------------------------
// NListWithAddition

NListWithAddition::NListWithAddition(QString title, QString toolTip, QWidget* list)
    : m_label(new QLabel(QStringLiteral("<h3>") + title + QStringLiteral("</h3>"))),
      m_addButton(new NToolButton(NToolButton::Flat)),
      m_list(list) {
    m_addButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/add")));
    m_addButton->setToolTip(toolTip);
    auto* row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_addButton);
    addLayout(row);
    addSpacing(4);
    addWidget(m_list);
    connect(m_addButton, &QAbstractButton::clicked, this, &NListWithAddition::addItem);
}

void NListWithAddition::show() {
    m_label->show();
    m_addButton->show();
    if (m_list) m_list->show();
}

void NListWithAddition::hide() {
    m_label->hide();
    m_addButton->hide();
    if (m_list) m_list->hide();
}

// ---------------------------------------------------------------------------------------------
// NRemoveIconProxyModel

QVariant NRemoveIconProxyModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole) return {};
    return QSortFilterProxyModel::data(index, role);
}

// ---------------------------------------------------------------------------------------------
// Drag pictures

QPixmap makeDragPixmap(QAbstractItemModel* model, const QList<QModelIndex>& indexes, int role) {
    if (!model || indexes.isEmpty()) return {};
    const QSize box(100, 100);
    if (indexes.size() == 1) {
        const QVariant value = model->data(indexes.first(), role);
        const QIcon icon = value.value<QIcon>();
        if (!icon.isNull())
            return icon.pixmap(icon.actualSize(box, QIcon::Normal, QIcon::Off), QIcon::Normal, QIcon::Off);
        const QPixmap pixmap = value.value<QPixmap>();
        if (!pixmap.isNull()) return pixmap.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
        return {};
    }
    const qsizetype n = indexes.size();
    auto iconAt = [&](qsizetype i) { return model->data(indexes.at(i), role).value<QIcon>(); };
    const QSize s = iconAt(0).actualSize(box, QIcon::Normal, QIcon::Off);
    QPixmap canvas(s + QSize(28, 28));
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    auto drawAt = [&](qsizetype i, int x) {
        const QIcon icon = iconAt(i);
        if (!icon.isNull()) painter.drawPixmap(x, 14, icon.pixmap(s, QIcon::Normal, QIcon::Off).scaled(s));
    };
    drawAt(0, 0);
    qsizetype m = n - 1;
    int step = 1;
    if (m > 24)
        m = 24;
    else
        step = int(28 / m);
    for (qsizetype i = 1; i < m; ++i) drawAt(i, int(i) * step);
    drawAt(n - 1, 28);
    painter.end();
    return canvas;
}
