#include "nmulticolorlist.h"

#include <NColorBridge.h>
#include <NMimeTypes.h>
#include <NStringUtils.h>

#include <QContextMenuEvent>
#include <QDataStream>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include "ncolordrag.h"
#include "nfontmetrics.h"
#include "nmessagebox.h"
#include "nstyleicon.h"

// ---------------------------------------------------------------------------------------------
// NMultiColorListModel

NMultiColorListModel::NMultiColorListModel(nsg::Color* color) : m_color(color) {}
NMultiColorListModel::~NMultiColorListModel() = default;

int NMultiColorListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_color->nColors();
}

int NMultiColorListModel::columnCount(const QModelIndex&) const {
    return 2;
}

QVariant NMultiColorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_color->nColors()) return {};
    const NColor entry = m_color->getColor(index.row());
    if (index.column() == 0 && role == Qt::DecorationRole) {
        QPixmap pixmap(m_swatchSize, m_swatchSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::darkGray, 20));
        painter.setBrush(QBrush(toGammaCorrectedQColor(entry), Qt::SolidPattern));
        painter.drawEllipse(10, 10, m_swatchSize - 20, m_swatchSize - 20);
        painter.end();
        return QIcon(pixmap);
    }
    if (index.column() == 1 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return QString::fromStdString(entry.name());
    return {};
}

bool NMultiColorListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole) return false;
    m_color->setName(value.toString().toStdString(), index.row());
    emit dataChanged(index, index);
    return true;
}

QStringList NMultiColorListModel::mimeTypes() const {
    return {NMimeTypes::COLOR, NMimeTypes::MULTI_COLOR, QStringLiteral("application/x-color")};
}

Qt::ItemFlags NMultiColorListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags =
        Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == 1) flags |= Qt::ItemIsEditable;
    return flags;
}

// ---------------------------------------------------------------------------------------------
// NMultiColorTreeDelegate

NMultiColorTreeDelegate::NMultiColorTreeDelegate(QWidget* view) : QStyledItemDelegate(view), m_view(view) {}
NMultiColorTreeDelegate::~NMultiColorTreeDelegate() = default;

QSize NMultiColorTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4);
}

void NMultiColorTreeDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (!m_view) return;
    const int h = NFontMetrics(m_view).boundingRect(QStringLiteral("Ag")).height() * 120 / 100;
    QRect r = editor->geometry();
    if (r.height() < h) {
        r.moveTop(r.top() - (h - r.height()) / 2);
        r.setHeight(h);
        editor->setGeometry(r);
    }
}

// ---------------------------------------------------------------------------------------------
// NMultiColorTreeView

NMultiColorTreeView::NMultiColorTreeView(nsg::Color* color, ILibrary* library)
    : m_color(color), m_library(library) {
    connect(this, &QAbstractItemView::clicked, this, &NMultiColorTreeView::clicked);
    setItemDelegate(new NMultiColorTreeDelegate(this));
    const int active = m_color->activeIndex();
    if (active >= 0 && active < m_color->nColors() && m_color->getActive().name().empty())
        m_color->setName(m_color->getColorName(), active);
    m_model = std::make_unique<NMultiColorListModel>(m_color);
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this, &NMultiColorTreeView::modelDataChanged);
    setModel(m_model.get());
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    resizeColumnToContents(0);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAllColumnsShowFocus(true);
    if (active >= 0 && active < m_color->nColors())
        setCurrentIndex(m_model->index(active, 0));
    else
        setCurrentIndex(QModelIndex());
    const QSize hint = QAbstractScrollArea::sizeHint();
    m_model->setSwatchSize(qMin(hint.width(), hint.height()));
}

NMultiColorTreeView::~NMultiColorTreeView() {
    setModel(nullptr);
}

void NMultiColorTreeView::clicked(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= m_color->nColors()) return;
    m_color->setActiveIndex(row);
    emit colorChanged(m_color->getActive());
}

void NMultiColorTreeView::modelDataChanged() {
    if (!m_updating) emit colorChanged(m_color->getActive());
}

void NMultiColorTreeView::onColorChanged(nsg::Color, bool cancelled) {
    if (cancelled) return;
    m_updating = true;
    const QModelIndex swatch = m_model->index(m_color->activeIndex(), 0);
    emit m_model->dataChanged(swatch, swatch);
    m_updating = false;
}

void NMultiColorTreeView::refresh() {
    m_model->beginResetModel();
    m_model->endResetModel();
}

QString NMultiColorTreeView::defaultColorName() const {
    int largest = 0;
    for (int i = 0; i < m_color->nColors(); ++i) {
        const auto [base, number] = splitTrailingNumber(QString::fromStdString(m_color->getColor(i).name()));
        if (base == QStringLiteral("Color")) largest = qMax(largest, number);
    }
    return QStringLiteral("Color #%1").arg(largest + 1);
}

void NMultiColorTreeView::addColor(const NColor& color, bool rename) {
    const int row = m_model->rowCount();
    NColor copy = color;
    if (rename || copy.name().empty()) copy.setName(defaultColorName().toStdString());
    m_model->beginInsertRows(QModelIndex(), row, row);
    m_color->appendColor(copy, 1.0f);
    m_model->endInsertRows();
    const QModelIndex index = m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1);
    m_color->setActiveIndex(index.row());
    setCurrentIndex(index);
    emit colorChanged(m_color->getActive());
    scrollToBottom();
    if (rename) edit(index);
}

QMenu* NMultiColorTreeView::makeContextMenu(int row) {
    auto* menu = new QMenu(this);
    QAction* remove = menu->addAction(NStyleIcon(QStringLiteral(":ui/icons/delete")), tr("Delete Color"));
    remove->setEnabled(m_color->nColors() > 1);
    connect(remove, &QAction::triggered, this, [this, row] { deleteColorAt(row); });
    QAction* save = menu->addAction(NStyleIcon(QStringLiteral(":ui/icons/save")), tr("Save to Library"));
    connect(save, &QAction::triggered, this, [this, row] { saveColorAt(row); });
    return menu;
}

void NMultiColorTreeView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = indexAt(event->pos()).row();
    QMenu* menu = makeContextMenu(row);
    menu->exec(event->globalPos());
    menu->deleteLater();
}

void NMultiColorTreeView::deleteColorAt(int row) {
    if (row >= 0 && row < m_color->nColors()) {
        m_model->beginRemoveRows(QModelIndex(), row, row);
        m_color->deleteColor(row);
        m_model->endRemoveRows();
    }
    emit colorChanged(m_color->getActive());
}

void NMultiColorTreeView::saveColorAt(int row) {
    const NColor entry = row >= 0 && row < m_color->nColors() ? m_color->getColor(row) : NColor();
    if (!entry.name().empty()) {
        emit saveColorToLibrary(nsg::Color(entry));
        return;
    }
    NMessageBox::warning(this, tr("Save Color to Library"), tr("Please specify a color name"),
                         QMessageBox::Ok);
}

void NMultiColorTreeView::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    QList<NColor> colours;
    auto collect = [&colours](const nsg::Color& colour) {
        for (int i = 0; i < colour.nColors(); ++i) colours.append(colour.getColor(i));
    };
    if (data->hasFormat(NMimeTypes::MULTI_COLOR) && m_library) {
        const QByteArray bytes = data->data(NMimeTypes::MULTI_COLOR);
        QDataStream stream(bytes);
        // A record the reader fails on ends the list: nothing after it can be trusted.
        while (!stream.atEnd()) {
            nsg::Color colour;
            if (!readColorRecord(stream, colour) || stream.status() != QDataStream::Ok) break;
            collect(colour);
        }
    } else if (data->hasFormat(NMimeTypes::COLOR)) {
        QDataStream stream(data->data(NMimeTypes::COLOR));
        nsg::Color colour;
        if (readColorRecord(stream, colour)) collect(colour);
    } else if (data->hasColor()) {
        colours.append(colorFromQColor(qvariant_cast<QColor>(data->colorData())));
    } else {
        QAbstractItemView::dropEvent(event);
        return;
    }
    if (colours.isEmpty()) {
        event->ignore();
        return;
    }
    for (const NColor& colour : colours) addColor(colour, false);
    event->acceptProposedAction();
}

void NMultiColorTreeView::initViewItemOption(QStyleOptionViewItem* option) const {
    QTreeView::initViewItemOption(option);
    option->decorationAlignment = Qt::AlignHCenter | Qt::AlignBottom;
    option->decorationPosition = QStyleOptionViewItem::Top;
}
