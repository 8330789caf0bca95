#pragma once
// The frameless about box over the product picture: title, version, two link lines, the legal
// notice and a Close button. Any key closes it.

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

class about_dialog : public QDialog {
    Q_OBJECT

public:
    // The main window is handed in for placement only; the box has no parent.
    explicit about_dialog(QWidget* main_window);

    // "Skorbel Solmere 3.1.03"
    static QString product_title();
    // "Version 3.1.03"
    static QString release_line();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_background;
    QLabel* m_first_label = nullptr;
    QLabel* m_second_label = nullptr;
    QPushButton* m_close = nullptr;
};
