#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QPushButton;
class SpinBox;

// Asks for the spacing of the plan grid, shown in whole millimetres from 100 to 5000.
class grid_spacing_dialog : public QDialog {
    Q_OBJECT

public:
    explicit grid_spacing_dialog(QWidget* parent = nullptr);
    ~grid_spacing_dialog() override;

    // Metres; the box keeps the value within its limits.
    void set_spacing(float metres);
    float spacing() const;

    SpinBox* spacing_box() const { return m_spacing; }
    QPushButton* ok_button() const { return m_ok; }
    QPushButton* close_button() const { return m_close; }

    // The whole exchange: set to `spacing`, run through the program's prompts, and on OK store
    // the chosen value. False when the dialog was closed without OK.
    static bool ask(QWidget* parent, float& spacing);

private:
    QGridLayout* m_layout;
    QLabel* m_label;
    SpinBox* m_spacing;
    QPushButton* m_ok;
    QPushButton* m_close;
};
