/*
 * Collects scene changes as flags, bit masks and sets that pile up until the renderer empties them
 * after a pass, each report also raising the common changed flag that renderers test first.
 */
#include "scene_update.h"

#include <utility>

namespace vorn::gpupt {

void SceneUpdate::object_changed(uint32_t id, uint32_t bits) {
    changed_ = true;
    // A new id starts at 0 and reports combine: bits 1, then 4, leave 5.
    objects_[id] |= bits;
}

void SceneUpdate::material_changed(uint32_t id, uint32_t flags) {
    changed_ = true;
    materials_.insert(id);
    if (flags & 0x8u) material_a_ = true;
    if (flags & 0x10u) material_b_ = true;
}

void SceneUpdate::add_scene_flags(uint32_t bits) {
    changed_ = true;
    scene_flags_ |= bits;
}

void SceneUpdate::mark_camera_changed() {
    changed_ = true;
    camera_ = true;
}

void SceneUpdate::mark_view_changed() {
    changed_ = true;
    view_ = true;
}

void SceneUpdate::name_changed(std::string name) {
    changed_ = true;
    names_.insert(std::move(name));
}

void SceneUpdate::mark_full_refresh() {
    changed_ = true;
    full_refresh_ = true;
}

void SceneUpdate::mark_time_changed() {
    changed_ = true;
    time_ = true;
}

void SceneUpdate::mark_region_changed() {
    changed_ = true;
    region_ = true;
}

// The updating flag goes back to false as well.
void SceneUpdate::reset() {
    *this = SceneUpdate();
}

}  // namespace vorn::gpupt
