#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class SpinBox;
class ToolBoxButton;
class scene;
class toolbox_widget;
class wall;

// What the floor-plan tool box asks of its mode: the tool box shows the sizes and writes the typed
// ones; the mode decides the sub-mode and whether an outer wall may change.
class floor_plan_toolbox_mode {
public:
    // The scene's floor_plan_target values.
    enum sub_mode { outer_walls = 0, inner_walls = 1, custom_objects = 2 };

    virtual bool outline_closed() const = 0;
    virtual void select_sub_mode(int sub_mode) = 0;
    // Gives an outer wall a new length. False, with the walls as they were, when the change would
    // leave inner walls, custom objects or openings outside the house.
    virtual bool resize_outer_wall(wall* w, float length) = 0;
    // Tells the user that an outer-wall change was refused, and why.
    virtual void report_refused_wall_change() const = 0;
    // The handles of the inner walls after one of them changed.
    virtual void refresh_inner_handles() const = 0;
    virtual void repaint() const = 0;

protected:
    ~floor_plan_toolbox_mode() = default;
};

// The floor-plan mode's tool box: the three sub-mode buttons and the boxes for wall and object
// sizes, in millimetres. The controller itself is never shown; its controls live in the content
// widget it installs in the tool box container.
class floor_plan_toolbox : public QWidget {
    Q_OBJECT

public:
    floor_plan_toolbox(floor_plan_toolbox_mode* mode, scene* owner, toolbox_widget* container);
    ~floor_plan_toolbox() override;

    // Makes the controls and installs them in the container.
    void build();
    // Title, labels, ranges, enabled state and values from the model.
    void refresh();

    QWidget* content() const { return m_content; }
    ToolBoxButton* outer_button() const { return m_outer; }
    ToolBoxButton* inner_button() const { return m_inner; }
    ToolBoxButton* objects_button() const { return m_objects; }
    SpinBox* length_box() const { return m_length; }
    SpinBox* height_box() const { return m_height; }
    SpinBox* thickness_box() const { return m_thickness; }
    SpinBox* height_above_ground_box() const { return m_above_ground; }
    SpinBox* rotation_box() const { return m_rotation; }
    QLabel* length_label() const { return m_length_label; }
    QString title() const { return m_title; }

public slots:
    void outer_walls_selected();
    void inner_walls_selected();
    void custom_objects_selected();
    void length_updated(int value);
    void height_updated(int value);
    void thickness_updated(int value);
    void height_above_ground_updated(int value);
    void rotation_updated(int value);

private:
    void show_wall_length(const wall* w);
    void set_title(const QString& title);
    // A value the user entered: the model changed, so the project is unsaved. Values that
    // refresh writes run the same slots but are the model's own.
    void user_edit();
    void set_box_range(SpinBox* box, int minimum, int step);

    floor_plan_toolbox_mode* m_mode;
    scene* m_scene;
    toolbox_widget* m_container;
    QWidget* m_content = nullptr;
    ToolBoxButton* m_outer = nullptr;
    ToolBoxButton* m_inner = nullptr;
    ToolBoxButton* m_objects = nullptr;
    QLabel* m_length_label = nullptr;
    QLabel* m_height_label = nullptr;
    QLabel* m_thickness_label = nullptr;
    QLabel* m_above_ground_label = nullptr;
    QLabel* m_rotation_label = nullptr;
    SpinBox* m_length = nullptr;
    SpinBox* m_height = nullptr;
    SpinBox* m_thickness = nullptr;
    SpinBox* m_above_ground = nullptr;
    SpinBox* m_rotation = nullptr;
    QFrame* m_above_ground_separator = nullptr;
    QFrame* m_rotation_separator = nullptr;
    QString m_title;
    int m_refreshing = 0;
};
