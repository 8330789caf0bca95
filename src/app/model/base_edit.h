#pragma once
// The edit-mode interface: the scene hands the plan canvas's input to the current mode through it.
// Every slot does nothing by default, so a mode overrides only the input it uses.

class scene;
class gl_view;
class toolbox_widget;

class base_edit {
public:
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

private:
    scene* scene_;
    toolbox_widget* toolbox_ = nullptr;
    gl_view* view_ = nullptr;
};
