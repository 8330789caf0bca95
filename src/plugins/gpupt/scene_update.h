#pragma once
// What changed in the scene since the GPU renderer last brought its device copy up to date. The
// image sampler owns one, installs it with the RT API (which reports the scene's changes through
// the slots of scene_update_class) and hands it to the renderer, which empties it after every
// device has rendered a pass.
//
// The RT API's slots and the operations they are here:
//   begin_batch             -> begin_update         end_batch      -> end_update
//   object_changed          -> object_changed       material_changed -> material_changed
//   environment_changed     -> add_scene_flags      render_settings_changed -> mark_camera_changed
//   camera_changed          -> mark_view_changed    file_changed   -> name_changed
//   scene_changed           -> mark_full_refresh    time_changed   -> mark_time_changed

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "vorn/rt_api.h"

namespace vorn::gpupt {

class SceneUpdate final : public scene_update_class {
public:
    // Scene change bit: reload the environment completely.
    static constexpr uint32_t kEnvironmentReload = 1u;

    void begin_update() { updating_ = true; }
    void end_update() { updating_ = false; }
    void object_changed(uint32_t id, uint32_t bits) override;
    void material_changed(uint32_t id, uint32_t flags) override;  // 0x8, 0x10: the two material flags
    void add_scene_flags(uint32_t bits);
    void mark_camera_changed();
    void mark_view_changed();
    void name_changed(std::string name);
    void mark_full_refresh();
    void mark_time_changed();
    void mark_region_changed();

    void reset();

    bool changed() const { return changed_; }
    bool updating() const { return updating_; }
    bool full_refresh() const { return full_refresh_; }
    uint32_t scene_flags() const { return scene_flags_; }
    bool camera_changed_flag() const { return camera_; }
    bool view_changed() const { return view_; }
    bool time_changed_flag() const { return time_; }
    bool region_changed() const { return region_; }
    bool material_flag_a() const { return material_a_; }
    bool material_flag_b() const { return material_b_; }
    const std::map<uint32_t, uint32_t>& object_changes() const { return objects_; }
    const std::set<uint32_t>& changed_materials() const { return materials_; }
    const std::set<std::string>& changed_names() const { return names_; }

    // The RT API's slots.
    void begin_batch() override { begin_update(); }
    void end_batch() override { end_update(); }
    void environment_changed(int level) override { add_scene_flags(static_cast<uint32_t>(level)); }
    void render_settings_changed(int) override { mark_camera_changed(); }
    void camera_changed(int) override { mark_view_changed(); }
    void file_changed(const char* path) override { name_changed(path ? path : ""); }
    void scene_changed() override { mark_full_refresh(); }
    void time_changed(int, uint32_t) override { mark_time_changed(); }

private:
    bool changed_ = false;
    bool updating_ = false;
    bool full_refresh_ = false;
    uint32_t scene_flags_ = 0;
    bool camera_ = false;
    bool view_ = false;
    bool time_ = false;
    bool region_ = false;
    bool material_a_ = false;
    bool material_b_ = false;
    std::map<uint32_t, uint32_t> objects_;
    std::set<uint32_t> materials_;
    std::set<std::string> names_;
};

}  // namespace vorn::gpupt
