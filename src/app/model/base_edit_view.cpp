// How an edit mode reaches the plan canvas: the repaint and pointer access that the application
// shell installs, and the pointer's plan position through the scene's view state. The one part
// of the edit-mode interface that reads the scene, so that the interface itself, which the scene
// holds, needs none.

#include "base_edit.h"
#include "scene.h"

namespace {
base_edit::view_access& installed_access() {
    static base_edit::view_access access;
    return access;
}
}  // namespace

void base_edit::set_view_access(view_access access) {
    installed_access() = std::move(access);
}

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
