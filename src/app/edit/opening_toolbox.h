#pragma once

#include <QWidget>
#include <vector>

#include "wall_hole.h"

class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class SpinBox;
class ToolBoxButton;
class opening;
class scene;
class toolbox_widget;
class wall;

// What the openings tool box asks of its mode: the tool box shows the openings and takes the
// typed placement; the mode adds, edits and deletes them.
class opening_toolbox_mode {
public:
    virtual void add_facade_product() = 0;
    virtual void add_roof_product() = 0;
    // False (after telling the user) when the house has no inner wall.
    virtual bool add_hole() = 0;
    virtual void edit_product(opening* o) = 0;
    virtual void delete_selected() = 0;
    virtual void update_help_text() = 0;
    virtual void repaint() const = 0;

protected:
    ~opening_toolbox_mode() = default;
};

// The openings mode's tool box: the three ways to add an opening, the list of every opening and
// hole of the house, and the selected object's placement in millimetres. Every edit goes into
// the model at once and marks the project unsaved. The controller itself is never shown; its
// controls live in the content widget it installs in the tool box container.
class opening_toolbox : public QWidget {
    Q_OBJECT

public:
    struct object_entry {
        int kind = 0;  // the opening's kind bits; 8 for a hole
        opening* product = nullptr;
        wall_hole* hole = nullptr;
        wall* holder = nullptr;  // null for roof products
    };

    opening_toolbox(opening_toolbox_mode* mode, scene* owner, toolbox_widget* container);
    ~opening_toolbox() override;

    void build();
    // Reloads the controls from the model; with force the object list is always rebuilt.
    void refresh(bool force);
    void fill_objects_list();
    void update_properties_text();
    void edit_selected_entry();
    // Hides every group but the buttons and the object list.
    void hide_details();
    // The selection the list was last built for is shared by the mode's tool boxes; it is
    // forgotten whenever an object is deleted or added, since a new object may reuse an address.
    static void forget_selection();

    QWidget* content() const { return m_content; }
    QString title() const { return m_title; }
    ToolBoxButton* roof_button() const { return m_roof; }
    ToolBoxButton* facade_button() const { return m_facade; }
    ToolBoxButton* hole_button() const { return m_hole; }
    QListWidget* objects() const { return m_list; }
    QPushButton* edit_button() const { return m_edit; }
    SpinBox* side_box() const { return m_side; }
    SpinBox* height_box() const { return m_height; }
    SpinBox* bottom_box() const { return m_bottom; }
    SpinBox* rotation_box() const { return m_rotation; }
    SpinBox* hole_width_box() const { return m_hole_width; }
    SpinBox* hole_height_box() const { return m_hole_height; }
    SpinBox* shaft_width_box() const { return m_shaft_width; }
    SpinBox* shaft_height_box() const { return m_shaft_height; }
    QLabel* selected_title() const { return m_selected_title; }
    QLabel* properties_text() const { return m_properties; }
    QWidget* selected_group() const { return m_selected_group; }
    QWidget* hole_group() const { return m_hole_group; }
    QWidget* shaft_group() const { return m_shaft_group; }
    QWidget* properties_group() const { return m_properties_group; }
    QWidget* rotation_widget() const { return m_rotation_widget; }

public slots:
    void roof_product_selected();
    void facade_product_selected();
    void inner_wall_product_selected();
    void objects_list_selection_changed();
    void objects_list_double_clicked(QListWidgetItem* item);
    void objects_button_clicked();
    void distance_side_wall_changed(int value);
    void height_above_wall_changed(int value);
    void distance_bottom_wall_changed(int value);
    void hole_dim_width_changed(int value);
    void hole_dim_height_changed(int value);
    void shaft_x_changed(int value);
    void shaft_y_changed(int value);
    void shaft_width_changed(int value);
    void shaft_height_changed(int value);
    void rotateSpinChanged(int value);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const object_entry* selected_entry() const;
    void set_roof_distances(bool side, bool bottom, bool height);
    void show_shaft_distances();
    void edited();

    opening_toolbox_mode* m_mode;
    scene* m_scene;
    toolbox_widget* m_container;
    QString m_title;
    std::vector<object_entry> m_entries;
    QWidget* m_content = nullptr;
    ToolBoxButton* m_roof = nullptr;
    ToolBoxButton* m_facade = nullptr;
    ToolBoxButton* m_hole = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QLabel* m_selected_title = nullptr;
    QLabel* m_side_label = nullptr;
    QLabel* m_height_label = nullptr;
    QLabel* m_bottom_label = nullptr;
    SpinBox* m_side = nullptr;
    SpinBox* m_height = nullptr;
    SpinBox* m_bottom = nullptr;
    SpinBox* m_rotation = nullptr;
    QWidget* m_rotation_widget = nullptr;
    SpinBox* m_hole_width = nullptr;
    SpinBox* m_hole_height = nullptr;
    SpinBox* m_shaft_width = nullptr;
    SpinBox* m_shaft_height = nullptr;
    SpinBox* m_shaft_x = nullptr;
    SpinBox* m_shaft_y = nullptr;
    QLabel* m_properties_title = nullptr;
    QLabel* m_properties = nullptr;
    QWidget* m_selected_group = nullptr;
    QWidget* m_hole_group = nullptr;
    QWidget* m_shaft_group = nullptr;
    QWidget* m_properties_group = nullptr;
    QFrame* m_separators[3] = {nullptr, nullptr, nullptr};
    int m_loading = 0;  // values shown from the model are no user edit
};
