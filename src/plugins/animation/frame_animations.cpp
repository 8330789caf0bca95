#include "frame_animations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "camera_animations.h"
#include "matrix_steps.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/transform.h"

namespace vornanim {

namespace {

constexpr vornParameter_info kHideTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_INT, "id", ""},
    {VORN_TYPE_BOOL, "show", ""},
    {},
};
VORNANIM_ASSERT_HEADER(kHideTable, HideEvent)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kHideTable, 7, HideEvent, id)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kHideTable, 8, HideEvent, show)

constexpr vornParameter_info kFadeTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_FLOAT, "fade from", ""},
    {VORN_TYPE_FLOAT, "fade to", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
VORNANIM_ASSERT_HEADER(kFadeTable, Fade)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFadeTable, 7, Fade, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFadeTable, 8, Fade, fade_from)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFadeTable, 9, Fade, fade_to)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFadeTable, 10, Fade, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFadeTable, 11, Fade, keys_t)

constexpr vornParameter_info kDeformableTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "duration_org", "-hide-:fbx animation duration"},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "timestamps", "-hide-:"},
    {VORN_TYPE_BOOL, "reverse", ""},
    {},
};
VORNANIM_ASSERT_HEADER(kDeformableTable, Deformable)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableTable, 7, Deformable, duration_org)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableTable, 8, Deformable, timestamps)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableTable, 9, Deformable, reverse_clip)

constexpr vornParameter_info kDeformableInstanceTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_INT, "target_object_id", ""},
    {VORN_TYPE_BOOL, "reverse", "reverse animation"},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
VORNANIM_ASSERT_HEADER(kDeformableInstanceTable, DeformableInstance)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableInstanceTable, 7, DeformableInstance, target_object_id)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableInstanceTable, 8, DeformableInstance, reverse_deform)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableInstanceTable, 9, DeformableInstance, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableInstanceTable, 10, DeformableInstance, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDeformableInstanceTable, 11, DeformableInstance, keys_t)

constexpr vornParameter_info kVrObjectTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "begin_angle", ""},
    {VORN_TYPE_FLOAT, "end_angle", ""},
    {VORN_TYPE_INT, "hframes", ""},
    {VORN_TYPE_BOOL, "reverse", ""},
    {VORN_TYPE_INT, "center_mode", "0 = world origin, 1 = model center, 2 = camera pivot"},
    {},
};
VORNANIM_ASSERT_HEADER(kVrObjectTable, VrObject)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrObjectTable, 7, VrObject, begin_angle)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrObjectTable, 9, VrObject, hframes)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrObjectTable, 10, VrObject, reverse_turn)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrObjectTable, 11, VrObject, center_mode)

constexpr vornParameter_info kVrCameraTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "begin_angle", ""},
    {VORN_TYPE_FLOAT, "end_angle", ""},
    {VORN_TYPE_INT, "hframes", ""},
    {VORN_TYPE_INT, "vframes", ""},
    {VORN_TYPE_BOOL, "reverse", ""},
    {},
};
VORNANIM_ASSERT_HEADER(kVrCameraTable, VrCamera)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrCameraTable, 7, VrCamera, begin_angle)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrCameraTable, 10, VrCamera, vframes)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrCameraTable, 11, VrCamera, reverse_tilt)

constexpr vornParameter_info kVrTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "begin_azimuth", ""},
    {VORN_TYPE_FLOAT, "end_azimuth", ""},
    {VORN_TYPE_FLOAT, "begin_inclination", ""},
    {VORN_TYPE_FLOAT, "end_inclination", ""},
    {VORN_TYPE_INT, "hframes", ""},
    {VORN_TYPE_INT, "vframes", ""},
    {VORN_TYPE_BOOL, "reverse_azimuth", ""},
    {VORN_TYPE_BOOL, "reverse_inclination", ""},
    {VORN_TYPE_INT, "center_mode",
     "0 = world origin, 1 = model center, 2 = camera pivot, 3 = camera position"},
    {},
};
VORNANIM_ASSERT_HEADER(kVrTable, VrPanorama)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrTable, 7, VrPanorama, begin_azimuth)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrTable, 11, VrPanorama, hframes)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrTable, 13, VrPanorama, reverse_azimuth)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrTable, 14, VrPanorama, reverse_inclination)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kVrTable, 15, VrPanorama, center_mode)

constexpr uint32_t kHiddenBit = 0x4000;  // VORN_OBJECT_HIDDEN, VORN_GROUP_FLAG_4000

// T(k) * P^-1 * R * P * T(-k): R about the world point k, written in the item's frame P.
bool turn_in_frame(const vornMatrix& p, const vornVector& k, const vornMatrix& r, vornMatrix& out) {
    vornMatrix p_inv = p;
    if (!p_inv.invert()) return false;
    out = column_product(column_product(translation(k), p_inv, r), p, translation(-k));
    return true;
}

// The viewing direction crossed with the up direction, turned by the rotation part of p.
vornVector tilt_axis(const CameraPose& cam, const vornMatrix& p) {
    const vornVector side = cam.direction.cross(cam.up);
    vornVector axis;
    p.transform_dir(side, axis);
    return axis;
}

int frame_number(const vornScene* scene) {
    return scene ? scene->options.frame_number : 0;
}

}  // namespace

// ---- hide_event and fade --------------------------------------------------------------------

bool HideEvent::init_impl(vornScene& scene) {
    item = find_item(&scene, id, FIND_OBJECT | FIND_INSTANCE | FIND_GROUP);
    return true;
}

bool HideEvent::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    params->transform = vornMatrix();
    if (!item) return false;
    const bool visible = params->time >= start_time ? show : !show;
    uint32_t* bits =
        item->kind == VORN_ITEM_GROUP ? &item->flags : (item->object ? &item->object->flags : nullptr);
    if (!bits) return false;
    if (visible)
        *bits &= ~kHiddenBit;
    else
        *bits |= kHiddenBit;
    return true;
}

bool Fade::init_impl(vornScene&) {
    if (duration == 0.0f) duration = 1.0f;
    return true;
}

bool Fade::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    if (params->time < start_time || !is_selected_at(*this, params->time)) return false;
    const float u = ease_value(params->time, start_time, duration, ease, &keys_p, keys_t);
    const float value = (1.0f - u) * fade_from + u * fade_to;
    params->fade = std::clamp(value, 0.0f, 1.0f);
    params->transform = vornMatrix();
    return true;
}

void Fade::reverse() {
    std::swap(fade_from, fade_to);
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

// ---- mesh sequences ------------------------------------------------------------------------

bool Deformable::init_impl(vornScene&) {
    frames.clear();
    static const std::regex pattern("(vorn_deform_)[[:digit:]]+", std::regex::ECMAScript);
    static const size_t prefix = std::char_traits<char>::length("vorn_deform_");
    if (!attached) return true;
    for (vornGroup_item* c = attached->first_child; c; c = c->next) {
        if (c->kind != VORN_ITEM_INSTANCE || !c->name || !std::regex_match(c->name, pattern)) continue;
        const int number = std::atoi(c->name + prefix);
        frames.emplace(number, c);  // the first child of a number keeps it
    }
    return true;
}

int Deformable::frame_at(float time) const {
    float x = (time - start_time) / duration;
    const uint32_t n = timestamps.size();
    // Before the start, or without timestamps to look up, the first frame shows.
    if (!(x >= 0.0f) || n == 0) return 0;
    x = std::min(x, 1.0f);
    const double scaled = static_cast<double>(duration_org) * 1000.0 * (reverse_clip ? 1.0 - x : x);
    const int64_t e = static_cast<int64_t>(scaled);
    const int32_t* t = timestamps.data();
    // The first index whose timestamp lies beyond e, searched over [0, n - 1).
    const uint32_t lo = static_cast<uint32_t>(
        std::upper_bound(t, t + (n - 1), e, [](int64_t v, int32_t s) { return v < s; }) - t);
    const uint32_t f = (lo > 0 && e < t[n - 1]) ? lo - 1 : lo;
    const double gap = static_cast<double>(t[lo]) - t[f];
    if (gap > 0.0 && (static_cast<double>(e) - t[f]) / gap >= 0.5) return static_cast<int>(lo);
    return static_cast<int>(f);
}

bool Deformable::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    if (!is_selected_at(*this, params->time)) return false;
    params->transform = vornMatrix();
    const int a = frame_at(params->time);
    vornRT_api* api = vorn_get_rt_api(scene);
    if (!api) return false;
    for (const auto& [number, child] : frames) {
        if (number == a)
            api->object_unhide(static_cast<unsigned>(child->id));
        else
            api->object_hide(static_cast<unsigned>(child->id));
    }
    const vornRT_settings refresh{};
    api->settings_set(&refresh, 73);
    return true;
}

bool DeformableInstance::init_impl(vornScene& scene) {
    instance = find_item(&scene, target_object_id, FIND_INSTANCE);
    return instance != nullptr;
}

bool DeformableInstance::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    if (!is_selected_at(*this, params->time)) return false;
    params->transform = vornMatrix();
    if (!instance) return false;
    const float u = ease_value(params->time, start_time, duration, ease, &keys_p, keys_t);
    if (std::isnan(u)) return false;
    // This core's objects report no deformation source of their own.
    params->deform_source = nullptr;
    const float p = std::min(u, 1.0f);
    params->deform_progress = reverse_deform ? 1.0f - p : p;
    return true;
}

void DeformableInstance::reverse() {
    reverse_deform = !reverse_deform;
    reverse_curve(keys_p, keys_t);
}

// ---- frame grids ----------------------------------------------------------------------------

bool VrObject::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    const int32_t h = hframes;
    if (h <= 0) return false;  // no grid to step through
    const int32_t column = frame_number(scene) % h;
    int32_t steps = h;
    if (h >= 2 && !(std::fabs(end_angle - begin_angle - 360.0f) <= 1e-5f)) steps = h - 1;
    double angle = 0.0;
    if (h != 1) {
        double fraction = static_cast<double>(column) / steps;
        if (reverse_turn) fraction = -fraction;
        angle = begin_angle + (end_angle - begin_angle) * fraction;
    }
    const vornMatrix& p = params->transform;
    vornVector k;
    if (center_mode == 1 && attached) {
        vornMatrix p_inv = p;
        if (!p_inv.invert()) return false;
        p_inv.transform_pos(attached->get_center(), k);
    } else if (center_mode == 2) {
        CameraPose cam;
        if (camera_pose(scene, nullptr, cam)) k = cam.target;
    }
    vornMatrix out;
    if (!turn_in_frame(p, k, turn_y(-angle), out)) return false;
    params->transform = out;
    return true;
}

bool VrCamera::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    const int32_t v = vframes;
    if (v <= 1 || hframes == 0) return false;
    const int32_t row = frame_number(scene) / hframes;
    double angle = begin_angle + (end_angle - begin_angle) * static_cast<double>(row) / (v - 1);
    if (!reverse_tilt) angle = -angle;
    CameraPose cam;
    if (!camera_pose(scene, attached, cam)) return false;
    const vornVector axis = tilt_axis(cam, params->transform);
    params->transform =
        column_product(translation(cam.target), turn_axis(axis, angle), translation(-cam.target));
    return true;
}

bool VrPanorama::init_impl(vornScene&) {
    if (hframes <= 0 || vframes <= 0) return false;
    kept_hframes = hframes;
    kept_vframes = vframes;
    kept_frames = hframes * vframes;
    vorn_info("vr_panorama:\n");
    vorn_info("frames: %d x %d\n", hframes, vframes);
    vorn_info("angles: [%f, %f], [%f, %f]\n", begin_azimuth, end_azimuth, begin_inclination, end_inclination);
    return true;
}

bool VrPanorama::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    const int32_t h = kept_hframes, v = kept_vframes;
    if (h <= 0 || v <= 0) return false;  // not initialised
    const int32_t n = frame_number(scene);
    const int32_t row = n / h, column = n % h;
    const double span = end_azimuth - begin_azimuth;
    double fraction;
    if (std::fabs(std::fabs(span) - 360.0) < 1e-5)
        fraction = static_cast<double>(column) / h;
    else if (h < 2)
        fraction = 0.0;
    else
        fraction = static_cast<double>(column) / (h - 1);
    double azimuth = span * fraction + begin_azimuth;
    if (reverse_azimuth) azimuth = -(span * fraction) - begin_azimuth;
    const double inclination = begin_inclination + (end_inclination - begin_inclination) *
                                                       (v < 2 ? 0.0 : static_cast<double>(row) / (v - 1));

    CameraPose cam;
    const bool have_camera = camera_pose(scene, attached, cam);
    const vornMatrix& p = params->transform;
    const vornVector axis = have_camera ? tilt_axis(cam, p) : vornVector(1.0, 0.0, 0.0);
    vornVector k;
    if (center_mode == 1) {
        const vornHierarchy* hierarchy = vorn_scene_hierarchy_get(scene);
        vornMatrix p_inv = p;
        if (!p_inv.invert()) return false;
        if (hierarchy && hierarchy->root) p_inv.transform_pos(hierarchy->root->get_center(), k);
    } else if (center_mode == 2 && have_camera) {
        k = cam.target;
    } else if (center_mode == 3 && have_camera) {
        k = cam.position;
    }
    const double s = reverse_inclination ? 1.0 : -1.0;
    vornMatrix out;
    if (!turn_in_frame(p, k, column_product(turn_y(-azimuth), turn_axis(axis, s * inclination)), out))
        return false;
    params->transform = out;
    return true;
}

const vornInstaller* hide_event_installer() {
    static const AnimationInstaller<HideEvent> installer(kHideTable);
    return &installer;
}
const vornInstaller* fade_installer() {
    static const AnimationInstaller<Fade> installer(kFadeTable);
    return &installer;
}
const vornInstaller* deformable_installer() {
    static const AnimationInstaller<Deformable> installer(kDeformableTable);
    return &installer;
}
const vornInstaller* deformable_vorntlib_installer() {
    static const AnimationInstaller<DeformableInstance> installer(kDeformableInstanceTable);
    return &installer;
}
const vornInstaller* vr_object_installer() {
    static const AnimationInstaller<VrObject> installer(kVrObjectTable);
    return &installer;
}
const vornInstaller* vr_camera_installer() {
    static const AnimationInstaller<VrCamera> installer(kVrCameraTable);
    return &installer;
}
const vornInstaller* vr_installer() {
    static const AnimationInstaller<VrPanorama> installer(kVrTable, 0, 1536);
    return &installer;
}

}  // namespace vornanim
