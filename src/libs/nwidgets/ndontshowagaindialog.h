#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>

#include "nwidgets_export.h"

class QCheckBox;

// A message box with a "Don't Show Again" check box. The choice, and optionally the answer, are
// kept in the settings under the caller's name, so later exec() calls can skip the dialog and
// return the remembered answer.
class NWIDGETS_EXPORT NDontShowAgainDialog : public QMessageBox {
    Q_OBJECT

public:
    NDontShowAgainDialog(const QString& name, QWidget* parent = nullptr);
    NDontShowAgainDialog(const QString& name, QMessageBox::Icon icon, const QString& title,
                         const QString& text, QDialogButtonBox::StandardButtons buttons,
                         QWidget* parent = nullptr);
    NDontShowAgainDialog(const QString& name, QMessageBox::Icon icon, const QString& title,
                         const QString& text, QMessageBox::StandardButtons buttons,
                         QWidget* parent = nullptr);
    ~NDontShowAgainDialog() override;

    int exec() override;
    void setButtons(QDialogButtonBox::StandardButtons buttons);
    void setDefaultButton(QDialogButtonBox::StandardButton button);
    void setEscapeKey(QDialogButtonBox::StandardButton button);
    void setDontShowButton(QDialogButtonBox::StandardButton button) { m_dontShowButton = button; }
    void setForceShow(bool force) { m_forceShow = force; }
    void setRememberUserChoice(bool remember) { m_rememberUserChoice = remember; }
    bool wasShown() const { return m_wasShown; }
    QAbstractButton* button(QDialogButtonBox::StandardButton which) const;
    QString settingsName() const { return m_settingsKey; }
    QCheckBox* dontShowCheckBox() const { return m_checkBox; }

public slots:
    void reject() override;

private:
    QString m_settingsKey;
    QString m_userChoiceKey;
    QCheckBox* m_checkBox = nullptr;
    int m_dontShowButton = QDialogButtonBox::Cancel;
    int m_escapeButton = 0;
    bool m_forceShow = false;
    bool m_wasShown = false;
    bool m_rememberUserChoice = false;
};

// Asks before deleting: lists the items, with "Delete" and a default Cancel.
class NWIDGETS_EXPORT NDeleteItemsDialog : public QDialog {
    Q_OBJECT

public:
    NDeleteItemsDialog(QWidget* parent, const QList<QString>& items, const QString& message,
                       const QString& title);
};

// A button box whose minimum width leaves room for its buttons.
class NWIDGETS_EXPORT NDialogButtonBox : public QDialogButtonBox {
    Q_OBJECT

public:
    NDialogButtonBox();
    explicit NDialogButtonBox(QWidget* parent);
    NDialogButtonBox(QDialogButtonBox::StandardButtons buttons, QWidget* parent = nullptr);
    NDialogButtonBox(QDialogButtonBox::StandardButtons buttons, Qt::Orientation orientation,
                     QWidget* parent = nullptr);
    NDialogButtonBox(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
