#pragma once
// The edit-mode interface: the scene hands the plan canvas's input to the current mode through it.
// Every slot does nothing by default, so a mode overrides only the input it uses.

#include <cstdint>
#include <functional>

class scene;
class gl_view;
class toolbox_widget;

// The design-step bits of the scene (scene::step_flags), by value. Each unlocks edit-mode tabs;
// write them only through these names, never as bit positions.
namespace design_step {
inline constexpr std::int32_t outline_closed = 0x01;   // opens Roof/Ceiling
inline constexpr std::int32_t roof_made = 0x02;        // opens Windows/Doors
inline constexpr std::int32_t model_locked = 0x04;     // products may be placed; walls and roof are fixed
inline constexpr std::int32_t products_placed = 0x08;  // opens the later steps
inline constexpr std::int32_t camera_set = 0x10;       // opens Render
inline constexpr std::int32_t location_set = 0x20;     // opens nothing
}  // namespace design_step

// Key-command codes and modifier bits the plan canvas hands to the modes.
namespace edit_input {
inline constexpr unsigned alt = 1;
inline constexpr unsigned ctrl = 2;  // Ctrl or Meta
inline constexpr unsigned shift = 4;
inline constexpr unsigned left_button = 16;

inline constexpr int key_delete = 8;  // Delete or Backspace
inline constexpr int key_c = 32;
inline constexpr int key_ctrl_c = 34;
inline constexpr int key_v = 64;
inline constexpr int key_ctrl_v = 66;
inline constexpr int key_escape = 128;
}  // namespace edit_input

class base_edit {
public:
    // The plan canvas is a widget of the application shell, which installs once how the modes
    // repaint it and where the pointer is on it (in canvas pixels; false when outside). Without
    // them a repaint request does nothing and the pointer counts as outside the canvas.
    struct view_access {
        std::function<void(gl_view*)> repaint;
        std::function<bool(gl_view*, int& px, int& py)> pointer;
    };
    static void set_view_access(view_access access);

    explicit base_edit(scene* owner) : scene_(owner) {}
    virtual ~base_edit();
    base_edit(const base_edit&) = delete;
    base_edit& operator=(const base_edit&) = delete;

    virtual void activate() {}
    virtual void on_mouse_left_down(float x, float y, unsigned modifiers) {
        (void)x, (void)y, (void)modifiers;
    }
    virtual void on_mouse_left_up(float x, float y, unsigned modifiers) { (void)x, (void)y, (void)modifiers; }
    virtual void on_mouse_move(float x, float y, unsigned modifiers) { (void)x, (void)y, (void)modifiers; }
    virtual void on_mouse_double_click(float x, float y, unsigned modifiers) {
        (void)x, (void)y, (void)modifiers;
    }
    virtual void on_key_command(int code) { (void)code; }
    virtual void copy() {}
    virtual void paste() {}
    virtual void update_toolbox() {}

    void set_view(gl_view* view) { view_ = view; }
    void set_toolbox_widget(toolbox_widget* container) { toolbox_ = container; }

    scene* owner() const { return scene_; }
    gl_view* view() const { return view_; }
    toolbox_widget* toolbox() const { return toolbox_; }

protected:
    // Asks the plan canvas to repaint.
    void update_view() const;
    // The pointer's plan position when it lies on the plan canvas.
    bool pointer_on_view(float& x, float& y) const;

private:
    scene* scene_;
    toolbox_widget* toolbox_ = nullptr;
    gl_view* view_ = nullptr;
};
