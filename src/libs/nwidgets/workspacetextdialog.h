#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include "nwidgets_export.h"

class QLineEdit;
class QPushButton;

// The small name dialog of the workspace ribbon: one line of at most 20 characters; OK only while
// it is not empty.
class NWIDGETS_EXPORT WorkSpaceTextDialog : public QDialog {
    Q_OBJECT

public:
    WorkSpaceTextDialog(const QString& title, const QString& label, const QString& text,
                        QWidget* parent = nullptr);
    ~WorkSpaceTextDialog() override;

    // Runs the dialog at the global position; the typed text, or "" when cancelled.
    static QString getText(const QString& title, const QString& label, const QString& text,
                           const QPoint& position);

    QLineEdit* lineEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};
