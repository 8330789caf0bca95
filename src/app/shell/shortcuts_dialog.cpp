#include "shortcuts_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QTableWidget>
#include <QVBoxLayout>

QList<QPair<QString, QString>> shortcuts_dialog::shortcuts() {
    const auto text = [](QKeySequence::StandardKey key) {
        return QKeySequence(key).toString(QKeySequence::NativeText);
    };
    return {
        {text(QKeySequence::New), tr("New project")},
        {text(QKeySequence::Open), tr("Open project")},
        {QStringLiteral("Ctrl+I"), tr("Import project")},
        {QStringLiteral("Ctrl+Shift+I"), tr("Update imported project")},
        {text(QKeySequence::Save), tr("Save project")},
        {text(QKeySequence::SaveAs), tr("Save project as")},
        {text(QKeySequence::Copy), tr("Copy the selection")},
        {text(QKeySequence::Paste), tr("Paste")},
        {QStringLiteral("Ctrl+G"), tr("Grid spacing")},
        {QStringLiteral("Ctrl+P"), tr("Preferences")},
        {tr("Delete, Backspace"), tr("Delete the selection")},
        {tr("Escape"), tr("Cancel the current drawing step")},
        {tr("Mouse wheel"), tr("Zoom the view")},
        {text(QKeySequence::Quit), tr("Quit")},
    };
}

shortcuts_dialog::shortcuts_dialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Shortcuts"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const auto rows = shortcuts();
    m_table = new QTableWidget(int(rows.size()), 2, this);
    m_table->setHorizontalHeaderLabels({tr("Shortcut"), tr("Action")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < rows.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(rows[row].first));
        m_table->setItem(row, 1, new QTableWidgetItem(rows[row].second));
    }
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, 420);
}
