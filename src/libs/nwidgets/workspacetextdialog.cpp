#include "workspacetextdialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WorkSpaceTextDialog::WorkSpaceTextDialog(const QString& title, const QString& label, const QString& text,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setContentsMargins(0, 0, 0, 0);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("WorkSpaceTextDialogGrp"));
    outer->addWidget(group);
    setMinimumWidth(250);

    auto* inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(label, group));
    m_edit = new QLineEdit(text, group);
    m_edit->setMaxLength(20);
    inner->addWidget(m_edit);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, group);
    row->addWidget(buttons);
    inner->addLayout(row);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setEnabled(!m_edit->text().isEmpty());
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_ok->setEnabled(!t.isEmpty()); });
    // Return reaches OK, the dialog's default button, and does nothing while it is disabled.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(title);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    m_edit->setFocus();
}

WorkSpaceTextDialog::~WorkSpaceTextDialog() = default;

QString WorkSpaceTextDialog::getText(const QString& title, const QString& label, const QString& text,
                                     const QPoint& position) {
    WorkSpaceTextDialog dialog(title, label, text, nullptr);
    dialog.move(position);
    if (dialog.exec() == QDialog::Accepted) return dialog.lineEdit()->text();
    return QString();
}
