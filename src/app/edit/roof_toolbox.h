#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QRadioButton;
class SpinBox;
class ToolBoxButton;
class scene;
class toolbox_widget;
class wall;

// What the roof tool box asks of its mode: the tool box writes the typed roof values; the mode
// keeps the drawing state and the picked wall and shows them.
class roof_toolbox_mode {
public:
    // The outer wall whose overhang is being edited, or null.
    virtual wall* overhang_wall() const = 0;
    virtual void set_drawing(bool on) = 0;
    virtual void update_help_text() = 0;
    virtual void repaint() const = 0;

protected:
    ~roof_toolbox_mode() = default;
};

// The roof mode's tool box: the roof type, thickness, pitch, ridge height, overhang and ceiling,
// in millimetres and degrees. Every change goes into the model at once and rebuilds the roof.
// The controller itself is never shown; its controls live in the content widget it installs in
// the tool box container.
class roof_toolbox : public QWidget {
    Q_OBJECT

public:
    // Builds the controls and, for a roof that already has a type, shows its values.
    roof_toolbox(roof_toolbox_mode* mode, scene* owner, toolbox_widget* container);
    ~roof_toolbox() override;

    void build();
    // A raise wall was picked or a ridge completed, or a flat or one-slope roof chosen: the roof
    // step is reached and the roof built.
    void roof_changed();
    // Shows the overhang of the wall being edited.
    void update_overhang();

    QWidget* content() const { return m_content; }
    QString title() const { return m_title; }
    ToolBoxButton* flat_button() const { return m_flat; }
    ToolBoxButton* one_slope_button() const { return m_one_slope; }
    ToolBoxButton* two_slope_button() const { return m_two_slope; }
    SpinBox* thickness_box() const { return m_thickness; }
    SpinBox* pitch_box() const { return m_pitch; }
    SpinBox* median_box() const { return m_median; }
    SpinBox* overhang_box() const { return m_overhang; }
    SpinBox* overhang_height_box() const { return m_overhang_height; }
    SpinBox* ceiling_box() const { return m_ceiling; }
    QRadioButton* open_radio() const { return m_open; }
    QRadioButton* flat_radio() const { return m_flat_ceiling; }
    QWidget* roof_group() const { return m_roof_group; }
    QWidget* median_group() const { return m_median_group; }
    QWidget* overhang_group() const { return m_overhang_group; }
    QWidget* ceiling_group() const { return m_ceiling_group; }

public slots:
    void flat_roof_selected();
    void one_slope_roof_selected();
    void two_slope_roof_selected();
    void thickness_updated(int value);
    void pitch_updated(int value);
    void median_height_updated(int value);
    void overhang_dimension_updated(int value);
    void overhang_height_updated(int value);
    void open_check_toggled(bool checked);
    void flat_check_toggled(bool checked);
    void ceiling_height_updated(int value);

private:
    void show_pitch(bool sloped);
    // The roof rebuilt from the model, the help text and the plan.
    void rebuild();
    // Empties the ridge and the faces before a new type, unless an existing roof is being shown.
    bool resets() const;
    void clear_ridge();
    void show_ceiling_flag();
    void show_groups(bool median, bool ceiling);
    void user_edit();

    roof_toolbox_mode* m_mode;
    scene* m_scene;
    toolbox_widget* m_container;
    QWidget* m_content = nullptr;
    ToolBoxButton* m_flat = nullptr;
    ToolBoxButton* m_one_slope = nullptr;
    ToolBoxButton* m_two_slope = nullptr;
    SpinBox* m_thickness = nullptr;
    SpinBox* m_pitch = nullptr;
    SpinBox* m_median = nullptr;
    SpinBox* m_overhang = nullptr;
    SpinBox* m_overhang_height = nullptr;
    SpinBox* m_ceiling = nullptr;
    QRadioButton* m_open = nullptr;
    QRadioButton* m_flat_ceiling = nullptr;
    QLabel* m_median_label = nullptr;
    QWidget* m_roof_group = nullptr;
    QWidget* m_median_group = nullptr;
    QWidget* m_overhang_group = nullptr;
    QWidget* m_ceiling_group = nullptr;
    QFrame* m_separators[3] = {nullptr, nullptr, nullptr};
    QString m_title;
    bool m_restoring = false;
    bool m_two_slopes_chosen = false;
    int m_loading = 0;
};
