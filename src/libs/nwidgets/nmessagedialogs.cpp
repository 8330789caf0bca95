/*
 * Builds two small dialogs from child widgets that Qt deletes along with them, so the destructors
 * have nothing to do. Both connect their button box to accept() and reject(); the host learns the
 * outcome from the dialog's result and then reads the check box or the password. In the password
 * dialog an edit by the user in either field runs check(), which decides whether OK can be
 * pressed.
 */
#include "nmessagedialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "nlistviews.h"

NMessageDialog::NMessageDialog(QWidget*, const QString& title, const QString& text, bool dontShowAgainBox,
                               QDialogButtonBox::StandardButtons buttons, bool showIcon)
    : QDialog(nullptr) {
    // CustomizeWindowHint drops the default title-bar controls and just the title is asked for, so
    // no close button is requested; the user leaves through the button box or Escape.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    if (showIcon) {
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardPixmap(QStyle::SP_MessageBoxWarning));
        top->addWidget(icon);
    }
    m_text = new QLabel(text, this);
    top->addWidget(m_text);
    layout->addLayout(top);
    auto* bottom = new QHBoxLayout;
    if (dontShowAgainBox) {
        m_checkBox = new QCheckBox(tr("Don't Show Again"), this);
        bottom->addWidget(m_checkBox, 0, Qt::AlignLeft);
    }
    m_buttons = new QDialogButtonBox(buttons, this);
    bottom->addWidget(m_buttons, 0, Qt::AlignRight);
    layout->addLayout(bottom);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(300);
}

NMessageDialog::~NMessageDialog() = default;

bool NMessageDialog::dontShowAgain() const {
    return m_checkBox ? m_checkBox->isChecked() : true;
}

void NMessageDialog::setButtonName(QDialogButtonBox::StandardButton button, const QString& text) {
    if (QPushButton* b = m_buttons->button(button)) b->setText(text);
}

NPasswordDialog::NPasswordDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Password"));
    m_password = new NLineEdit(QString(), this);
    m_confirmation = new NLineEdit(QString(), this);
    for (NLineEdit* edit : {m_password, m_confirmation}) {
        edit->setMinimalTextWidth(12);
        // Shows the characters while a field is being edited and masks them otherwise.
        edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Enter password:"), this), 0, 0);
    grid->addWidget(m_password, 0, 1);
    grid->addWidget(new QLabel(tr("Confirm password:"), this), 1, 0);
    grid->addWidget(m_confirmation, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 2, 1, 1, 2, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setEnabled(false);
    // textEdited reports the user's edits, not setText(), so filling the fields through the
    // accessors leaves OK as it was.
    connect(m_password, &QLineEdit::textEdited, this, &NPasswordDialog::check);
    connect(m_confirmation, &QLineEdit::textEdited, this, &NPasswordDialog::check);
}

NPasswordDialog::~NPasswordDialog() = default;

QString NPasswordDialog::password() const {
    return m_password->text();
}

void NPasswordDialog::check(const QString& edited) {
    // Testing one field for emptiness is enough, because the other must equal it: abc and ab keep
    // OK off, abc twice turns it on, and clearing one field turns it off again.
    m_ok->setEnabled(!edited.isEmpty() && m_password->text() == m_confirmation->text());
}
