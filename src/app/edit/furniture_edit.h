#pragma once
// The furniture mode: pieces from the product catalogue placed in the house, moved by dragging,
// turned by dragging their handle or by an angle in the tool box, copied, pasted and removed.

#include <QWidget>
#include <memory>
#include <vector>

#include "base_edit.h"

class SpinBox;
class ToolBoxButton;
class furniture_item;
class furniture_toolbox;
class toolbox_widget;

class furniture_edit : public base_edit {
public:
    explicit furniture_edit(scene* owner);
    ~furniture_edit() override;

    void activate() override;
    void on_mouse_left_down(float x, float y, unsigned modifiers) override;
    void on_mouse_left_up(float x, float y, unsigned modifiers) override;
    void on_mouse_move(float x, float y, unsigned modifiers) override;
    void on_key_command(int code) override;
    void copy() override;
    void paste() override;

    // Opens the catalogue on the furniture families and places the chosen piece at the house
    // centre; a cancelled dialog changes nothing.
    void place_from_catalogue();
    // Sets the selected piece's rotation in whole degrees (wrapped into 0..359).
    void set_rotation(int degrees);

    furniture_toolbox* controller() const { return toolbox_.get(); }
    furniture_item* clipboard() const { return clipboard_.get(); }
    bool rotating() const { return rotating_; }
    void repaint() const { update_view(); }

    // The handle of a piece (its model's front middle, turned and moved with the piece) and the
    // hit tests on it and on the piece's unturned plan box.
    static bool handle_position(const furniture_item& piece, float& hx, float& hy);
    static bool handle_hit(const furniture_item& piece, float x, float y);
    static bool piece_hit(const furniture_item& piece, float x, float y);

private:
    // Frees the pieces taken out of the house that neither the selection nor the clipboard uses.
    void release_removed();

    std::unique_ptr<furniture_toolbox> toolbox_;
    std::unique_ptr<furniture_item> clipboard_;
    // Pieces taken out of the house by Delete while the selection or the clipboard still pointed
    // at them: kept alive here until nothing refers to them.
    std::vector<std::unique_ptr<furniture_item>> removed_;
    bool rotating_ = false;
};

// The furniture mode's tool box: the "Furniture" button and the rotation of the selected piece.
class furniture_toolbox : public QWidget {
    Q_OBJECT

public:
    furniture_toolbox(furniture_edit* mode, scene* owner, toolbox_widget* container);
    ~furniture_toolbox() override;

    void build();
    // The rotation box follows the selected piece: disabled without one.
    void refresh();

    QWidget* content() const { return m_content; }
    ToolBoxButton* furniture_button() const { return m_furniture; }
    SpinBox* rotation_box() const { return m_rotation; }

public slots:
    void furniture_button_selected();
    void rotate_spin_updated(int value);

private:
    furniture_edit* m_mode;
    scene* m_scene;
    toolbox_widget* m_container;
    QWidget* m_content = nullptr;
    ToolBoxButton* m_furniture = nullptr;
    SpinBox* m_rotation = nullptr;
};
