#pragma once

#include <QDialog>
#include <QDialogButtonBox>

#include "nwidgets_export.h"

class NLineEdit;
class QCheckBox;
class QLabel;

// A message with an optional warning icon, standard buttons and an optional "Don't Show Again"
// box whose answer the host stores itself. Always a top-level window.
class NWIDGETS_EXPORT NMessageDialog : public QDialog {
    Q_OBJECT

public:
    // `parent` is not used: the dialog has no parent.
    NMessageDialog(QWidget* parent, const QString& title, const QString& text, bool dontShowAgainBox,
                   QDialogButtonBox::StandardButtons buttons, bool showIcon);
    ~NMessageDialog() override;

    // The box's state; true without a box.
    bool dontShowAgain() const;
    // Renames a button the dialog holds; other buttons change nothing.
    void setButtonName(QDialogButtonBox::StandardButton button, const QString& text);

    QCheckBox* checkBox() const { return m_checkBox; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    QLabel* textLabel() const { return m_text; }

private:
    QCheckBox* m_checkBox = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QLabel* m_text = nullptr;
};

// A new password typed twice: OK only while both entries are equal and not empty.
class NWIDGETS_EXPORT NPasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit NPasswordDialog(QWidget* parent);
    ~NPasswordDialog() override;

    QString password() const;
    NLineEdit* passwordEdit() const { return m_password; }
    NLineEdit* confirmationEdit() const { return m_confirmation; }
    QPushButton* okButton() const { return m_ok; }

private:
    void check(const QString& edited);

    NLineEdit* m_password = nullptr;
    NLineEdit* m_confirmation = nullptr;
    QPushButton* m_ok = nullptr;
};
