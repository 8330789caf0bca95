#include "object_animations.h"

#include <algorithm>
#include <cmath>

#include "object_transforms.h"
#include "vorn/animation.h"
#include "vorn/transform.h"

namespace vornanim {

namespace {

constexpr vornParameter_info kTranslationTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_COLOR, "translation", ""},
    {VORN_TYPE_BOOL, "world_space", ""},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
VORNANIM_ASSERT_HEADER(kTranslationTable, Translation)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTranslationTable, 7, Translation, translation)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTranslationTable, 8, Translation, world_space)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTranslationTable, 9, Translation, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTranslationTable, 10, Translation, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTranslationTable, 11, Translation, keys_t)

constexpr vornParameter_info kRotationTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_INT, "axis", ""},
    {VORN_TYPE_FLOAT, "degrees", ""},
    {VORN_TYPE_BOOL, "world_space", ""},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_INT, "pivot_mode", ""},
    {VORN_TYPE_INT, "pivot_id", ""},
    {VORN_TYPE_BOOL, "pivot_helper_axis", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {VORN_TYPE_COLOR, "custom_center", ""},
    {},
};
VORNANIM_ASSERT_HEADER(kRotationTable, Rotation)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 7, Rotation, axis)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 8, Rotation, degrees)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 9, Rotation, world_space)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 10, Rotation, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 11, Rotation, pivot_mode)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 12, Rotation, pivot_id)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 13, Rotation, pivot_helper_axis)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 14, Rotation, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 15, Rotation, keys_t)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kRotationTable, 16, Rotation, custom_center)

constexpr vornParameter_info kTurntableTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "degrees", ""},
    {VORN_TYPE_BOOL, "world_space", ""},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_INT, "center_mode", "0 = world origin, 1 = model center"},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {VORN_TYPE_COLOR, "custom_center", ""},
    {},
};
VORNANIM_ASSERT_HEADER(kTurntableTable, Turntable)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurntableTable, 7, Turntable, degrees)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurntableTable, 8, Turntable, world_space)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurntableTable, 9, Turntable, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurntableTable, 10, Turntable, center_mode)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurntableTable, 11, Turntable, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurntableTable, 12, Turntable, keys_t)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurntableTable, 13, Turntable, custom_center)

constexpr vornParameter_info kFbxTable[] = {
    VORNANIM_HEADER_RECORDS("duration_active", "-hide-:duration"),
    {VORN_TYPE_FLOAT, "duration", ":fbx animation duration"},
    {VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, "matrices", nullptr},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "timestamps", "-hide-:"},
    {VORN_TYPE_BOOL, "reverse", "reverse animation"},
    {VORN_TYPE_BOOL, "interpolate", "interpolate frames"},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
VORNANIM_ASSERT_HEADER(kFbxTable, FbxAnimation)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 7, FbxAnimation, clip_duration)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 8, FbxAnimation, matrices)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 9, FbxAnimation, timestamps)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 10, FbxAnimation, reverse_clip)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 11, FbxAnimation, interpolate)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 12, FbxAnimation, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 13, FbxAnimation, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kFbxTable, 14, FbxAnimation, keys_t)

float progress(const AnimationType& a, float time, int ease, const vornArray<float>& keys_p,
               const char* keys_t) {
    return ease_value(time, a.start_time, a.duration, ease, &keys_p, keys_t);
}

// The hidden marks of the core: a group flagged 0x800, an object flagged 0x8000.
bool hidden_by_core(const vornGroup_item* item) {
    if (item->kind == VORN_ITEM_GROUP) return (item->flags & VORN_GROUP_FLAG_800) != 0;
    if (item->object) return (item->object->flags & VORN_OBJECT_DELETED) != 0;
    return false;
}

vornVector vector_of(const float v[3]) {
    return {v[0], v[1], v[2]};
}

vornVector world_point(const vornMatrix& m, const vornVector& p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

// The item's centre: its geometry's when it has a parent, the centre of its children's boxes at
// the top.
vornVector item_centre(const vornGroup_item* item) {
    return item->parent ? item->get_center() : item_bounds_center(item);
}

}  // namespace

// ---- translation ----------------------------------------------------------------------------

bool Translation::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    const float u = progress(*this, params->time, ease, keys_p, keys_t);
    params->transform = translation_transform(u, vector_of(translation));
    return true;
}

void Translation::reverse() {
    for (float& c : translation) c = -c;
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

void Translation::build_step() {
    if (world_space) flags |= VORN_ANIMATION_WORLD_SPACE;
}

bool Translation::init_impl(vornScene&) {
    if (world_space)
        flags |= VORN_ANIMATION_WORLD_SPACE;
    else
        flags &= ~VORN_ANIMATION_WORLD_SPACE;
    if (duration == 0.0f) duration = 1.0f;
    return true;
}

// ---- rotation -------------------------------------------------------------------------------

bool Rotation::init_impl(vornScene& scene) {
    pivot = nullptr;
    if (pivot_id != -1) {
        vornGroup_item* item = vorn_group_item_from_id(&scene, pivot_id);
        if (item && !hidden_by_core(item)) pivot = item;
    }
    if (!pivot) pivot = attached;
    if (duration == 0.0f) duration = 1.0f;
    return true;
}

bool Rotation::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    if (!pivot) return false;
    const float u = progress(*this, params->time, ease, keys_p, keys_t);
    const vornMatrix r = axis_rotation(axis, u, degrees);
    vornVector x;
    vornMatrix w;
    if (pivot_mode & 0x4) {
        w = vorn_animation_item_transform(scene, pivot, params->time, this);
        x = world_point(w, (pivot_mode & 0x1) ? pivot->get_local_center() : vornVector(0.0, 0.0, 0.0));
    } else if (!(pivot_mode & 0x1)) {
        if (pivot_mode & 0x8) {
            x = vector_of(custom_center);
        } else {
            x = pivot->get_pivot_point(0);
            w = pivot->get_transform();
        }
    } else {
        x = state.variant == 2 ? pivot->get_pivot_point(1) : item_centre(pivot);
        w = pivot->get_transform();
    }
    params->transform = rotation_about_pivot(params->transform, x, r, world_space, pivot_helper_axis, w);
    return true;
}

void Rotation::reverse() {
    degrees = -degrees;
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

// ---- turntable ------------------------------------------------------------------------------

bool Turntable::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    vornVector x(0.0, 0.0, 0.0);
    if (center_mode == 1) {
        if (!attached) return false;
        x = state.variant == 2 ? attached->get_pivot_point(1) : item_centre(attached);
    } else if (center_mode == 8) {
        x = vector_of(custom_center);
    }
    const float u = progress(*this, params->time, ease, keys_p, keys_t);
    params->transform = turntable_transform(u, degrees, params->transform, x);
    return true;
}

void Turntable::reverse() {
    degrees = -degrees;
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

// ---- sampled clips --------------------------------------------------------------------------

void FbxAnimation::build_step() {
    if (duration == 0.0f) duration = clip_duration;
}

bool FbxAnimation::init_impl(vornScene&) {
    if (duration == 0.0f) duration = 1.0f;
    const uint32_t n = std::min(matrices.size(), timestamps.size());
    matrices.resize(n);
    timestamps.resize(n);
    return true;
}

bool FbxAnimation::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    const float u = progress(*this, params->time, ease, keys_p, keys_t);
    if (std::isnan(u)) return false;
    const int64_t e = clip_elapsed_ms(u, clip_duration, reverse_clip);
    vornMatrix m;
    if (!clip_transform(matrices.data(), matrices.size(), timestamps.data(), timestamps.size(), e,
                        interpolate, m))
        return false;
    if (state.variant == 1 && reverse_clip) {
        const uint32_t n = std::min(matrices.size(), timestamps.size());
        vornMatrix last = matrices[n - 1];
        if (last.invert()) m = column_product(m, last);
    }
    params->transform = m;
    return true;
}

void FbxAnimation::reverse() {
    reverse_clip = !reverse_clip;
    reverse_curve(keys_p, keys_t);
}

// ---- installers -----------------------------------------------------------------------------

const vornInstaller* translation_installer() {
    static const AnimationInstaller<Translation> installer(kTranslationTable);
    return &installer;
}

const vornInstaller* rotation_installer(int variant) {
    static const AnimationInstaller<Rotation> first(kRotationTable, 1), second(kRotationTable, 2);
    return variant == 2 ? &second : &first;
}

const vornInstaller* turntable_installer(int variant) {
    static const AnimationInstaller<Turntable> first(kTurntableTable, 1), second(kTurntableTable, 2);
    return variant == 2 ? &second : &first;
}

const vornInstaller* fbx_installer(int variant) {
    static const AnimationInstaller<FbxAnimation> first(kFbxTable, 1), second(kFbxTable, 2);
    return variant == 2 ? &second : &first;
}

}  // namespace vornanim
