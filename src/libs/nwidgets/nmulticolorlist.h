#pragma once

#include <NColor.h>
#include <NsgColor.h>

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <memory>

#include "ncolordrag.h"
#include "nwidgets_export.h"

class ILibrary;
class QAction;
class QMenu;

// The entries of a multi-colour value: a swatch in column 0, the editable name in column 1.
class NWIDGETS_EXPORT NMultiColorListModel : public QAbstractListModel {
public:
    explicit NMultiColorListModel(nsg::Color* color);
    ~NMultiColorListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setSwatchSize(int size) { m_swatchSize = size; }
    int swatchSize() const { return m_swatchSize; }

    // Model notifications for the view, which changes the colour itself.
    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

private:
    nsg::Color* m_color = nullptr;
    int m_swatchSize = 32;
};

class NWIDGETS_EXPORT NMultiColorTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit NMultiColorTreeDelegate(QWidget* view);
    ~NMultiColorTreeDelegate() override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QWidget* m_view = nullptr;
};

// The entries of the colour dialog's colour as a list of swatches with names: pick the active
// one, rename, delete, drop colours in, send one to the colour library.
class NWIDGETS_EXPORT NMultiColorTreeView : public QTreeView {
    Q_OBJECT

public:
    NMultiColorTreeView(nsg::Color* color, ILibrary* library);
    ~NMultiColorTreeView() override;

    void addColor(const NColor& color, bool rename);
    void refresh();
    // The name a new entry gets: "Color #n", n one above the largest number of a "Color" entry.
    QString defaultColorName() const;
    NMultiColorListModel* colorModel() const { return m_model.get(); }
    // Runs the context menu's commands for a row (-1: none), as the menu does.
    void deleteColorAt(int row);
    void saveColorAt(int row);

signals:
    void saveColorToLibrary(nsg::Color col);
    void colorChanged(NColor color);

public slots:
    void onColorChanged(nsg::Color col, bool cancelled);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    // The menu of a row; the first action deletes, the second saves.
    QMenu* makeContextMenu(int row);

private:
    void clicked(const QModelIndex& index);
    void modelDataChanged();

    std::unique_ptr<NMultiColorListModel> m_model;
    nsg::Color* m_color = nullptr;
    ILibrary* m_library = nullptr;
    bool m_updating = false;
};
