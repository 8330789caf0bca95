#pragma once
// What a canvas of the main panel hands its view controller: one handler for each input signal
// of gl_view. The main panel connects a canvas to its controller once, through this interface.

#include "manip_button.h"

class QEnterEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

class gl_view_controller {
public:
    virtual ~gl_view_controller() = default;

    virtual void resize(int width, int height) = 0;
    virtual void button_selected(manip_button::type_e type) = 0;
    virtual void key_press(QKeyEvent* event) = 0;
    virtual void wheel_event(QWheelEvent* event) = 0;
    virtual void mouse_left_down(QMouseEvent* event) = 0;
    virtual void mouse_left_up(QMouseEvent* event) = 0;
    virtual void mouse_right_down(QMouseEvent* event) = 0;
    virtual void mouse_right_up(QMouseEvent* event) = 0;
    virtual void mouse_move(QMouseEvent* event) = 0;
    virtual void mouse_enter(QEnterEvent* event) = 0;
    virtual void mouse_leave(QEvent* event) = 0;
    // Only the plan does something on a double click.
    virtual void mouse_double_click(QMouseEvent*) {}
};
