#include "edit_mode_dispatch.h"

#include "base_edit.h"

namespace {
edit_mode_dispatch::factory& mode_factory() {
    static edit_mode_dispatch::factory f;
    return f;
}
}  // namespace

void edit_mode_dispatch::set_factory(factory f) {
    mode_factory() = std::move(f);
}

edit_mode_dispatch::edit_mode_dispatch() = default;

edit_mode_dispatch::~edit_mode_dispatch() = default;

void edit_mode_dispatch::create(scene* owner) {
    for (int number = 1; number <= 9; ++number) {
        std::unique_ptr<base_edit> mode = mode_factory() ? mode_factory()(number, owner) : nullptr;
        if (!mode) mode = std::make_unique<base_edit>(owner);
        modes_[number] = std::move(mode);
    }
}

void edit_mode_dispatch::clear() {
    modes_.clear();
}

base_edit* edit_mode_dispatch::mode(int number) const {
    const auto it = modes_.find(number);
    return it == modes_.end() ? nullptr : it->second.get();
}

void edit_mode_dispatch::mouse_left_down(int number, float x, float y, unsigned m) {
    if (base_edit* target = mode(number)) target->on_mouse_left_down(x, y, m);
}
void edit_mode_dispatch::mouse_left_up(int number, float x, float y, unsigned m) {
    if (base_edit* target = mode(number)) target->on_mouse_left_up(x, y, m);
}
void edit_mode_dispatch::mouse_move(int number, float x, float y, unsigned m) {
    if (base_edit* target = mode(number)) target->on_mouse_move(x, y, m);
}
void edit_mode_dispatch::mouse_double_click(int number, float x, float y, unsigned m) {
    if (base_edit* target = mode(number)) target->on_mouse_double_click(x, y, m);
}
void edit_mode_dispatch::key_press(int number, int code) {
    if (base_edit* target = mode(number)) target->on_key_command(code);
}
void edit_mode_dispatch::copy(int number) {
    if (base_edit* target = mode(number)) target->copy();
}
void edit_mode_dispatch::paste(int number) {
    if (base_edit* target = mode(number)) target->paste();
}
void edit_mode_dispatch::refresh_tool_box(int number) {
    if (base_edit* target = mode(number)) target->update_toolbox();
}

bool edit_mode_dispatch::activate(int number) {
    base_edit* target = mode(number);
    if (target) target->activate();
    return target != nullptr;
}

void edit_mode_dispatch::set_view(gl_view* plan_canvas) {
    for (const auto& [number, mode] : modes_) mode->set_view(plan_canvas);
}

void edit_mode_dispatch::set_toolbox_widget(toolbox_widget* container) {
    for (const auto& [number, mode] : modes_) mode->set_toolbox_widget(container);
}
