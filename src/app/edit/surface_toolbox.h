#pragma once

#include <QListWidgetItem>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "p_widgets.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class ToolBoxButton;
class glass_material;
class scene;
class surface_material;
class toolbox_widget;
struct imported_material;

// An item of the Element and Surface lists: the records it stands for, each possibly null.
// Library entries are only read through it.
class material_list_item : public QListWidgetItem {
public:
    material_list_item(const QString& text, imported_material* imported, glass_material* glass,
                       surface_material* surface)
        : QListWidgetItem(text), imported(imported), glass(glass), surface(surface) {}

    imported_material* imported;
    glass_material* glass;
    surface_material* surface;
};

// An item of the Material list: one kind of imported material.
class QListWidgetMatTypeItem : public QListWidgetItem {
public:
    QListWidgetMatTypeItem(const QString& text, std::int32_t kind) : QListWidgetItem(text), kind(kind) {}
    std::int32_t kind;
};

// The surfaces mode's tool box. The controller is never shown: it owns the slots and the state,
// and installs a content widget with the lists in the tool box container. Every assignment
// changes the house or the imported model at once.
class surface_toolbox : public QWidget {
    Q_OBJECT

public:
    // A drawn house's element: the records it stands for and its element bits.
    struct element_targets {
        surface_material* surface = nullptr;
        glass_material* glass = nullptr;
        std::int32_t mask = 511;
    };

    surface_toolbox(scene* owner, toolbox_widget* container);
    ~surface_toolbox() override;

    void build();
    void fill_element_list();
    void fill_surface_list();
    void select_assigned_surface();
    void sync_surface_selection();
    void select_kind_of_element(QListWidgetItem* element);
    void show_preview(const surface_material* surface, const glass_material* glass,
                      const imported_material* imported);
    void update_properties();
    void connect_signals();
    void disconnect_signals();

    void set_building(bool on) { m_building = on; }
    bool imported() const;
    int element_type() const { return m_element_type; }
    // The records behind an Element item of the drawn house, found by its text.
    element_targets targets_of(const QListWidgetItem* element) const;

    QWidget* content() const { return m_content; }
    PListWidget* element_list() const { return m_elements; }
    PListWidget* material_list() const { return m_materials; }
    PListWidget* surface_list() const { return m_surfaces; }
    QLabel* preview_label() const { return m_preview; }
    QLabel* properties_label() const { return m_properties; }
    QPushButton* custom_button() const { return m_custom; }
    QCheckBox* zone_box() const { return m_zone; }
    ToolBoxButton* type_button(int type) const { return m_buttons[type]; }
    QWidget* button_row() const { return m_button_row; }
    QFrame* button_separator() const { return m_button_separator; }
    QWidget* material_group() const { return m_material_group; }

public slots:
    void floor_button_selected();
    void ceiling_button_selected();
    void wall_button_selected();
    void roof_product_button_selected();
    void facade_product_button_selected();
    void custom_object_button_selected();
    void element_item_changed(QListWidgetItem* current, QListWidgetItem* previous);
    void material_item_changed(QListWidgetItem* current, QListWidgetItem* previous);
    void surface_item_changed(QListWidgetItem* current, QListWidgetItem* previous);
    void custom_button_clicked();
    void zone_property_changed(int state);

private:
    void select_element_type(int type);
    void rebuild();
    material_list_item* current_element() const;
    // The imported material of the current element, when it is still one of the model's.
    imported_material* current_imported() const;
    bool is_model_material(const imported_material* m) const;
    material_list_item* find_custom_item() const;
    void select_custom_item(imported_material* element);
    void drop_unused_custom_item();
    void copy_ground_colour(const imported_material& from);
    void repaint_preview_view();
    void user_edit();

    scene* m_scene;
    toolbox_widget* m_container;
    int m_element_type = 0;
    bool m_building = false;
    bool m_connected = false;
    QPointer<QWidget> m_content;
    ToolBoxButton* m_buttons[6] = {};
    QPointer<PListWidget> m_elements;
    QPointer<PListWidget> m_materials;
    QPointer<PListWidget> m_surfaces;
    QLabel* m_preview = nullptr;
    QLabel* m_properties = nullptr;
    QPushButton* m_custom = nullptr;
    QCheckBox* m_zone = nullptr;
    QWidget* m_button_row = nullptr;
    QFrame* m_button_separator = nullptr;
    QWidget* m_material_group = nullptr;
    QFrame* m_material_separator = nullptr;
};
