#include "registration.h"

#include "animation_shaders.h"
#include "camera_animations.h"
#include "frame_animations.h"
#include "keyframe_paths.h"
#include "lens_animations.h"
#include "node_animations.h"
#include "object_animations.h"
#include "vorn/animation.h"
#include "vorn/messages.h"
#include "vorn/shader.h"

namespace vornanim {

const Registration* registrations(size_t& count) {
    static const Registration table[] = {
        {"translation", translation_installer()},
        {"rotation", rotation_installer(1)},
        {"rotation_2", rotation_installer(2)},
        {"turntable", turntable_installer(1)},
        {"turntable_2", turntable_installer(2)},
        {"fbx_animation", fbx_installer(1)},
        {"fbx_animation_2", fbx_installer(2)},
        {"object_keyframe", object_keyframe_installer()},
        {"vr_object", vr_object_installer()},
        {"orbit", orbit_installer()},
        {"dolly", dolly_installer(false)},
        {"dolly_inverted", dolly_installer(true)},
        {"inclination", inclination_installer()},
        {"vr_camera", vr_camera_installer()},
        {"camera_switch_event", camera_switch_event_installer()},
        {"hide_event", hide_event_installer()},
        {"fade", fade_installer()},
        {"camera_path", camera_path_installer()},
        {"camera_dof", camera_dof_installer()},
        {"camera_zoom", camera_zoom_installer()},
        {"camera_keyframe", camera_keyframe_installer()},
        {"panorama", panorama_installer()},
        {"vr", vr_installer()},
        {"animation_color", animation_color_installer(), true},
        {"animation_float", animation_float_installer(), true},
        {"deformable", deformable_installer()},
        {"deformable_vorntlib", deformable_vorntlib_installer()},
        {"animation_curve", animation_curve_installer(), true},
        {"camera_twist", camera_twist_installer()},
        {"node_float", node_float_installer()},
        {"node_color", node_color_installer()},
    };
    count = sizeof table / sizeof table[0];
    return table;
}

void register_animations(vornScene* scene) {
    vorn_vnote("Installing vornanimation.so\n");
    size_t count = 0;
    const Registration* table = registrations(count);
    for (size_t i = 0; i < count; ++i) {
        if (table[i].shader)
            vorn_register_shader(scene, table[i].name, table[i].installer);
        else
            vorn_register_animation(scene, table[i].name, table[i].installer);
    }
}

}  // namespace vornanim
