#pragma once
// The edit modes of a scene, one for each number 1 to 9, and the hand-over of the plan canvas's
// input to one of them. The modes live in the edit subsystem, which registers a factory for them;
// without one the dispatch makes modes that ignore all input.

#include <functional>
#include <map>
#include <memory>

class base_edit;
class gl_view;
class scene;
class toolbox_widget;

class edit_mode_dispatch {
public:
    using factory = std::function<std::unique_ptr<base_edit>(int number, scene* owner)>;
    static void set_factory(factory f);

    edit_mode_dispatch();
    ~edit_mode_dispatch();
    edit_mode_dispatch(const edit_mode_dispatch&) = delete;
    edit_mode_dispatch& operator=(const edit_mode_dispatch&) = delete;

    // Makes the modes for their owner (replacing any made before).
    void create(scene* owner);
    void clear();

    // The mode of the number; null for a number without a mode.
    base_edit* mode(int number) const;

    // Input for the mode of the number; nothing happens for a number without a mode.
    void mouse_left_down(int number, float x, float y, unsigned modifiers);
    void mouse_left_up(int number, float x, float y, unsigned modifiers);
    void mouse_move(int number, float x, float y, unsigned modifiers);
    void mouse_double_click(int number, float x, float y, unsigned modifiers);
    void key_press(int number, int code);
    void copy(int number);
    void paste(int number);
    void refresh_tool_box(int number);
    // False when the number has no mode.
    bool activate(int number);

    // Every mode's plan canvas and tool-box container.
    void set_view(gl_view* plan_canvas);
    void set_toolbox_widget(toolbox_widget* container);

private:
    std::map<int, std::unique_ptr<base_edit>> modes_;
};
