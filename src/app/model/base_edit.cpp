#include "model/base_edit.h"

#include "model/scene.h"

namespace {
base_edit::view_access& installed_access() {
    static base_edit::view_access access;
    return access;
}
}  // namespace

void base_edit::set_view_access(view_access access) {
    installed_access() = std::move(access);
}

base_edit::~base_edit() = default;

void base_edit::update_view() const {
    const view_access& access = installed_access();
    if (view_ && access.repaint) access.repaint(view_);
}

bool base_edit::pointer_on_view(float& x, float& y) const {
    const view_access& access = installed_access();
    int px = 0, py = 0;
    if (!view_ || !access.pointer || !access.pointer(view_, px, py)) return false;
    scene_->screen_to_model(static_cast<float>(px), static_cast<float>(py), x, y);
    return true;
}
