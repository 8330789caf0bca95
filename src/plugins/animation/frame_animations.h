#pragma once
// Animations that change what is seen rather than where it is ("hide_event", "fade") and the
// frame grids of object movies and panoramas ("vr_object", "vr_camera", "vr"), which follow the
// scene's current frame number instead of its time.

#include <map>

#include "animation_type.h"

namespace vornanim {

class HideEvent final : public AnimationType {
public:
    int32_t id = 0;
    bool show = false;
    VORNANIM_TYPE_STATE
    vornGroup_item* item = nullptr;

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 1; }
    void reverse() override { show = !show; }
    void build_step() {}

private:
    bool init_impl(vornScene& scene) override;
};

class Fade final : public AnimationType {
public:
    Fade() { flags |= 0x40; }
    int32_t ease = 0;
    float fade_from = 1.0f;
    float fade_to = 0.0f;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 5; }
    void reverse() override;
    void build_step() {}

private:
    bool init_impl(vornScene& scene) override;
};

// A mesh sequence: the attached group holds one object instance per frame, named
// "vorn_deform_<number>"; the one of the frame for the time is shown, the others hidden.
class Deformable final : public AnimationType {
public:
    Deformable() { flags |= 0x40; }
    float duration_org = 0.0f;      // clip length in seconds
    vornArray<int32_t> timestamps;  // milliseconds
    alignas(4) bool reverse_clip = false;
    VORNANIM_TYPE_STATE
    std::map<int, vornGroup_item*> frames;

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 4; }
    void reverse() override { reverse_clip = !reverse_clip; }
    void build_step() {}
    // The index into "timestamps" of the frame shown at the time.
    int frame_at(float time) const;

private:
    bool init_impl(vornScene& scene) override;
};

// Hands the core the progress of an object instance's own deformation.
class DeformableInstance final : public AnimationType {
public:
    DeformableInstance() { duration = 5.0f; }
    int32_t target_object_id = 0;
    alignas(4) bool reverse_deform = false;
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE
    vornGroup_item* instance = nullptr;

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 4; }
    void reverse() override;
    int get_target_group_item_id() const override { return target_object_id; }
    void set_target_group_item_id(int id) override { target_object_id = id; }
    bool is_target_pivot() const override { return false; }
    void build_step() {}

private:
    bool init_impl(vornScene& scene) override;
};

class VrObject final : public AnimationType {
public:
    VrObject() { duration = 5.0f; }
    float begin_angle = 0.0f;
    float end_angle = 360.0f;
    int32_t hframes = 30;
    alignas(4) bool reverse_turn = false;
    int32_t center_mode = 1;
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 2; }
    void reverse() override { reverse_turn = !reverse_turn; }
    void build_step() {}
};

class VrCamera final : public AnimationType {
public:
    float begin_angle = 0.0f;
    float end_angle = 85.0f;
    int32_t hframes = 30;
    int32_t vframes = 3;
    alignas(4) bool reverse_tilt = false;
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 1; }
    void reverse() override { reverse_tilt = !reverse_tilt; }
    void build_step() {}
};

class VrPanorama final : public AnimationType {
public:
    VrPanorama() { link_id = -1; }
    float begin_azimuth = 0.0f;
    float end_azimuth = 360.0f;
    float begin_inclination = 0.0f;
    float end_inclination = 0.0f;
    int32_t hframes = 30;
    int32_t vframes = 1;
    alignas(4) bool reverse_azimuth = false;
    alignas(4) bool reverse_inclination = false;
    int32_t center_mode = 2;
    VORNANIM_TYPE_STATE
    int32_t kept_hframes = 0;
    int32_t kept_vframes = 0;
    int32_t kept_frames = 0;

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 2; }
    void reverse() override {
        reverse_azimuth = !reverse_azimuth;
        reverse_inclination = !reverse_inclination;
    }
    void build_step() {}

private:
    bool init_impl(vornScene& scene) override;
};

const vornInstaller* hide_event_installer();
const vornInstaller* fade_installer();
const vornInstaller* deformable_installer();
const vornInstaller* deformable_vorntlib_installer();
const vornInstaller* vr_object_installer();
const vornInstaller* vr_camera_installer();
const vornInstaller* vr_installer();

}  // namespace vornanim
