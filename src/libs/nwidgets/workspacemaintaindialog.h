#pragma once

#include <QDialog>
#include <QItemSelection>
#include <QModelIndex>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

#include "nwidgets_export.h"

class NToolButton;
class QStandardItemModel;
class QTableView;
class WorkSpaceWidgetRibbonPrivate;

// The ribbon's "Manage..." dialog: reorders, renames and deletes the named workspaces, brings
// back deleted built-in ones and moves workspaces between installations as ".nsw" files. It
// works on a copy of the ribbon's lists; only OK writes them (in the order shown) and the
// settings.
class NWIDGETS_EXPORT WorkSpaceMaintainDialog : public QDialog {
    Q_OBJECT

public:
    explicit WorkSpaceMaintainDialog(WorkSpaceWidgetRibbonPrivate* data);
    ~WorkSpaceMaintainDialog() override;

    void accept() override;

    QTableView* view() const { return m_view; }
    QStandardItemModel* model() const { return m_model; }
    NToolButton* moveUpButton() const { return m_moveUp; }
    NToolButton* moveDownButton() const { return m_moveDown; }
    NToolButton* deleteButton() const { return m_delete; }
    NToolButton* importButton() const { return m_import; }
    NToolButton* exportButton() const { return m_export; }
    // The rows' ids and names in the order shown.
    QStringList visualIds() const;
    QStringList visualNames() const;

    // The file choosers (the platform's file dialogs unless replaced, as tests do).
    using SaveFileChooser = std::function<QString(QWidget*, const QString& caption, const QString& folder,
                                                  const QString& filter)>;
    using OpenFilesChooser = std::function<QStringList(QWidget*, const QString& caption,
                                                       const QString& folder, const QString& filter)>;
    static void setFileChoosers(SaveFileChooser save, OpenFilesChooser open);

protected slots:
    void slotCurrentChange(const QModelIndex& current, const QModelIndex& previous);
    void slotSelChange(const QItemSelection& selected, const QItemSelection& deselected);
    void slotContextMenu(const QPoint& pos);
    void slotDelete();
    void slotRestoreDefaultWorkSpaces();
    void slotExport();
    void slotImport();
    void importWorkSpace(const QString& file);
    void slotMoveUp();
    void slotMoveDown();
    void enableDisableButtons();

private:
    void appendRow(const QString& name, const QString& id, const QByteArray& blob);
    void moveCurrent(int step);

    WorkSpaceWidgetRibbonPrivate* m_data = nullptr;
    QStringList m_deletedIds;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    NToolButton* m_delete = nullptr;
    NToolButton* m_import = nullptr;
    NToolButton* m_export = nullptr;
    NToolButton* m_moveUp = nullptr;
    NToolButton* m_moveDown = nullptr;
};

// The name editor of the management dialog: at most 20 characters, not only blanks.
class NWIDGETS_EXPORT MaxLengthItemDelete : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};
