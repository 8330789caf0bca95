#pragma once

#include <QDialog>

class QTableWidget;

// The list of the program's keyboard shortcuts.
class shortcuts_dialog : public QDialog {
    Q_OBJECT

public:
    explicit shortcuts_dialog(QWidget* parent = nullptr);

    // (key sequence text, what it does) in display order.
    static QList<QPair<QString, QString>> shortcuts();
    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table;
};
