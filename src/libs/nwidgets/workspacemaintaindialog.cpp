#include "workspacemaintaindialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "nbasicwidgets.h"
#include "nhotkeys.h"
#include "nmessagebox.h"
#include "nstyleicon.h"
#include "ntoolbutton.h"
#include "workspacefiles.h"
#include "workspacehandler.h"
#include "workspaceribbonprivate.h"

namespace {

constexpr int IdRole = Qt::UserRole;
constexpr int BlobRole = Qt::UserRole + 1;
const QString folderKey = QStringLiteral("LastUsedWSFolder");

WorkSpaceMaintainDialog::SaveFileChooser& saveChooser() {
    static WorkSpaceMaintainDialog::SaveFileChooser chooser;
    return chooser;
}

WorkSpaceMaintainDialog::OpenFilesChooser& openChooser() {
    static WorkSpaceMaintainDialog::OpenFilesChooser chooser;
    return chooser;
}

}  // namespace

void WorkSpaceMaintainDialog::setFileChoosers(SaveFileChooser save, OpenFilesChooser open) {
    saveChooser() = std::move(save);
    openChooser() = std::move(open);
}

WorkSpaceMaintainDialog::WorkSpaceMaintainDialog(WorkSpaceWidgetRibbonPrivate* data)
    : QDialog(nullptr), m_data(data) {
    setWindowTitle(tr("Manage Workspaces"));
    auto* grid = new QGridLayout(this);

    m_view = new QTableView;
    m_view->setAlternatingRowColors(true);
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    const auto makeButton = [](const QString& tip, const char* icon) {
        auto* button = new NToolButton(NToolButton::Flat, nullptr);
        button->setToolTip(tip);
        button->setIcon(NStyleIcon(QString::fromLatin1(icon)));
        return button;
    };
    m_moveUp = makeButton(tr("Move up item"), ":ui/icons/move_up");
    m_moveDown = makeButton(tr("Move down item"), ":ui/icons/move_down");
    m_import = makeButton(tr("Import Workspaces"), ":ui/icons/folder_import");
    m_export = makeButton(tr("Export Workspaces"), ":ui/icons/folder_export");
    m_delete = makeButton(tr("Delete Workspaces"), ":ui/icons/delete");
    connect(m_moveUp, &QAbstractButton::clicked, this, &WorkSpaceMaintainDialog::slotMoveUp);
    connect(m_moveDown, &QAbstractButton::clicked, this, &WorkSpaceMaintainDialog::slotMoveDown);
    connect(m_import, &QAbstractButton::clicked, this, &WorkSpaceMaintainDialog::slotImport);
    connect(m_export, &QAbstractButton::clicked, this, &WorkSpaceMaintainDialog::slotExport);
    connect(m_delete, &QAbstractButton::clicked, this, &WorkSpaceMaintainDialog::slotDelete);
    auto* buttons = new QVBoxLayout;
    for (NToolButton* button : {m_moveUp, m_moveDown, m_import, m_export, m_delete})
        buttons->addWidget(button);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Preferred, QSizePolicy::Expanding));
    auto* deleteFilter = new NDeleteEventFilter(m_view);
    connect(deleteFilter, &NDeleteEventFilter::deletePressed, this, &WorkSpaceMaintainDialog::slotDelete);

    grid->addLayout(buttons, 0, 0);
    grid->addWidget(m_view, 0, 1);
    auto* bottom = new QHBoxLayout;
    auto* restore = new NPushButton(tr("Restore Default Workspaces"), this);
    connect(restore, &QAbstractButton::clicked, this, &WorkSpaceMaintainDialog::slotRestoreDefaultWorkSpaces);
    bottom->addWidget(restore);
    bottom->addSpacing(5);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &WorkSpaceMaintainDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &WorkSpaceMaintainDialog::reject);
    bottom->addWidget(box);
    grid->addLayout(bottom, 3, 0, 1, 2);

    m_model = new QStandardItemModel(0, 1, this);
    int currentRow = -1;
    for (int i = 0; i < m_data->ids.size(); ++i) {
        appendRow(m_data->names.value(i), m_data->ids[i], QByteArray());
        if (m_data->ids[i] == m_data->currentId) currentRow = i;
    }
    m_view->setModel(m_model);
    m_view->verticalHeader()->setSectionsMovable(true);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &WorkSpaceMaintainDialog::slotCurrentChange);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WorkSpaceMaintainDialog::slotSelChange);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->verticalHeader()->setMinimumWidth(fontMetrics().boundingRect(QStringLiteral("XX")).width());
    if (currentRow >= 0) m_view->setCurrentIndex(m_model->index(currentRow, 0));
    m_view->setItemDelegate(new MaxLengthItemDelete(this));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &WorkSpaceMaintainDialog::slotContextMenu);
    enableDisableButtons();
}

WorkSpaceMaintainDialog::~WorkSpaceMaintainDialog() = default;

void WorkSpaceMaintainDialog::appendRow(const QString& name, const QString& id, const QByteArray& blob) {
    auto* item = new QStandardItem(name);
    item->setData(id, IdRole);
    if (!blob.isEmpty()) item->setData(blob, BlobRole);
    m_model->appendRow(item);
    m_model->setHeaderData(m_model->rowCount() - 1, Qt::Vertical, QString());
}

QStringList WorkSpaceMaintainDialog::visualIds() const {
    QStringList ids;
    for (int v = 0; v < m_model->rowCount(); ++v)
        ids << m_model->index(m_view->verticalHeader()->logicalIndex(v), 0).data(IdRole).toString();
    return ids;
}

QStringList WorkSpaceMaintainDialog::visualNames() const {
    QStringList names;
    for (int v = 0; v < m_model->rowCount(); ++v)
        names
            << m_model->index(m_view->verticalHeader()->logicalIndex(v), 0).data(Qt::DisplayRole).toString();
    return names;
}

void WorkSpaceMaintainDialog::slotCurrentChange(const QModelIndex&, const QModelIndex&) {
    enableDisableButtons();
}

void WorkSpaceMaintainDialog::slotSelChange(const QItemSelection&, const QItemSelection&) {
    enableDisableButtons();
}

void WorkSpaceMaintainDialog::enableDisableButtons() {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    m_delete->setEnabled(!rows.isEmpty());
    m_export->setEnabled(!rows.isEmpty());
    bool up = false;
    bool down = false;
    const QModelIndex current = m_view->currentIndex();
    if (rows.size() == 1 && current.isValid() && rows.first().row() == current.row()) {
        const int v = m_view->verticalHeader()->visualIndex(current.row());
        up = v > 0;
        down = v < m_model->rowCount() - 1;
    }
    m_moveUp->setEnabled(up);
    m_moveDown->setEnabled(down);
}

void WorkSpaceMaintainDialog::moveCurrent(int step) {
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return;
    QHeaderView* header = m_view->verticalHeader();
    const int v = header->visualIndex(current.row());
    const int other = v + step;
    if (other < 0 || other >= m_model->rowCount()) return;
    header->swapSections(v, other);
    m_view->scrollTo(current);
    enableDisableButtons();
}

void WorkSpaceMaintainDialog::slotMoveUp() {
    moveCurrent(-1);
}

void WorkSpaceMaintainDialog::slotMoveDown() {
    moveCurrent(1);
}

void WorkSpaceMaintainDialog::slotDelete() {
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) {
        rows << index.row();
        m_deletedIds << index.data(IdRole).toString();
    }
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) m_model->removeRow(row);
    enableDisableButtons();
}

void WorkSpaceMaintainDialog::slotContextMenu(const QPoint& pos) {
    const QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid()) return;
    QMenu menu(this);
    QAction* rename = menu.addAction(tr("Rename"));
    QAction* remove = menu.addAction(tr("Delete"));
    QAction* chosen = menu.exec(m_view->viewport()->mapToGlobal(pos));
    if (chosen == rename) {
        m_view->edit(index);
    } else if (chosen == remove) {
        m_deletedIds << index.data(IdRole).toString();
        m_model->removeRow(index.row());
        enableDisableButtons();
    }
}

void WorkSpaceMaintainDialog::slotRestoreDefaultWorkSpaces() {
    QStringList held;
    for (int row = 0; row < m_model->rowCount(); ++row)
        held << m_model->index(row, 0).data(IdRole).toString();
    for (const DefaultWorkSpaceInfo& info : WorkSpaceHandler::getDefaultWorkSpaces())
        if (!held.contains(info.id)) appendRow(info.name, info.id, info.data);
}

void WorkSpaceMaintainDialog::accept() {
    for (const QString& id : std::as_const(m_deletedIds)) removeWorkSpaceSetting(m_data, id);
    QStringList ids;
    QStringList names;
    for (int v = 0; v < m_model->rowCount(); ++v) {
        const QModelIndex index = m_model->index(m_view->verticalHeader()->logicalIndex(v), 0);
        const QString id = index.data(IdRole).toString();
        const QByteArray blob = index.data(BlobRole).toByteArray();
        if (!blob.isEmpty()) m_data->settings.setValue(id, blob, QString());
        ids << id;
        names << index.data(Qt::DisplayRole).toString();
    }
    m_data->ids = ids;
    m_data->names = names;
    m_data->saveIdsAndNames();
    if (m_deletedIds.contains(m_data->currentId)) m_data->currentId.clear();
    QDialog::accept();
}

void WorkSpaceMaintainDialog::slotExport() {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    WorkSpaceFileContent content;
    for (const QModelIndex& index : rows) {
        const QString id = index.data(IdRole).toString();
        QByteArray blob = index.data(BlobRole).toByteArray();
        if (blob.isEmpty()) blob = m_data->settings.value(id).toByteArray();
        content.ids << id;  // the file's text gives ids without "Exp" that prefix
        content.names << index.data(Qt::DisplayRole).toString();
        content.blobs << blob;
    }
    const QString caption = tr("Export Workspaces");
    const QString folder = m_data->settings.value(folderKey).toString();
    const QString filter = QStringLiteral("*.nsw");
    const QString path = saveChooser() ? saveChooser()(this, caption, folder, filter)
                                       : QFileDialog::getSaveFileName(this, caption, folder, filter);
    if (path.isEmpty()) return;
    m_data->settings.setValue(folderKey, QFileInfo(path).absolutePath());
    if (!writeWorkSpaceFile(path, content)) {
        NMessageBox::warning(this, tr("Write file error"), tr("Failed to write the file %1").arg(path),
                             QMessageBox::Ok);
        return;
    }
    NMessageBox::information(this, tr("Workspaces exported"), tr("The export succeeded without errors."),
                             QMessageBox::Ok);
}

void WorkSpaceMaintainDialog::slotImport() {
    const QString caption = tr("Import workspaces");
    const QString folder = m_data->settings.value(folderKey).toString();
    const QString filter = QStringLiteral("*.nsw");
    const QStringList files = openChooser() ? openChooser()(this, caption, folder, filter)
                                            : QFileDialog::getOpenFileNames(this, caption, folder, filter);
    if (files.isEmpty()) return;
    m_view->clearSelection();
    m_data->settings.setValue(folderKey, QFileInfo(files.first()).absolutePath());
    for (const QString& file : files) importWorkSpace(file);
}

void WorkSpaceMaintainDialog::importWorkSpace(const QString& file) {
    WorkSpaceFileContent content;
    bool unreadable = false;
    if (!readWorkSpaceFile(file, content, &unreadable)) {
        if (unreadable)
            NMessageBox::warning(this, tr("Error opening file"),
                                 tr("The file %1 could not be opened").arg(QDir::toNativeSeparators(file)),
                                 QMessageBox::Ok);
        else
            NMessageBox::critical(
                this, tr("Error"),
                tr("Could not import workspaces from file %1").arg(QDir::toNativeSeparators(file)),
                QMessageBox::Ok);
        return;
    }
    QStringList takenIds = m_data->ids;
    QStringList notedNames;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        takenIds << m_model->index(row, 0).data(IdRole).toString();
        notedNames << m_model->index(row, 0).data(Qt::DisplayRole).toString();
    }
    for (int k = 0; k < content.ids.size(); ++k) {
        QString id = QStringLiteral("wsid%1").arg(k);
        for (int n = 2; takenIds.contains(id); ++n) id = QStringLiteral("wsid%1").arg(n);
        takenIds << id;
        const QString name = importedWorkSpaceName(content.names[k], notedNames);
        appendRow(name, id, content.blobs[k]);
        const QModelIndex index = m_model->index(m_model->rowCount() - 1, 0);
        m_view->scrollTo(index);
        m_view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::Select | QItemSelectionModel::Current | QItemSelectionModel::Rows);
    }
}

QWidget* MaxLengthItemDelete::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setMaxLength(20);
        line->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".*[^ ].*")), line));
    }
    return editor;
}
