#pragma once
// The animation types that move the item they are attached to: "translation", "rotation" (and
// "rotation_2"), "turntable" (and "turntable_2") and the sampled clips "fbx_animation" (and
// "fbx_animation_2"). Variant 1 is the first name of a pair, variant 2 the second.

#include "animation_type.h"
#include "vorn/matrix.h"

namespace vornanim {

class Translation final : public AnimationType {
public:
    Translation() { duration = 1.0f; }
    float translation[3] = {0.0f, 1.0f, 0.0f};
    alignas(4) bool world_space = true;
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 0; }
    void reverse() override;
    void build_step();

private:
    bool init_impl(vornScene& scene) override;
};

// pivot_mode bits: 0x1 the centre (else the origin or the pivot item's pivot point), 0x4 follow
// the pivot item's animated placement, 0x8 (without 0x1) the custom centre.
class Rotation final : public AnimationType {
public:
    Rotation() { duration = 1.0f; }
    int32_t axis = 0;  // 0 x, 1 y, 2 z, other values no rotation
    float degrees = 90.0f;
    alignas(4) bool world_space = true;
    int32_t ease = 0;
    int32_t pivot_mode = 1;
    int32_t pivot_id = -1;
    alignas(4) bool pivot_helper_axis = false;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    float custom_center[3] = {0.0f, 0.0f, 0.0f};
    VORNANIM_TYPE_STATE
    vornGroup_item* pivot = nullptr;  // resolved by init_impl

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 1; }
    int get_target_group_item_id() const override { return pivot_id; }
    void set_target_group_item_id(int id) override { pivot_id = id; }
    void reverse() override;
    void build_step() {}

private:
    bool init_impl(vornScene& scene) override;
};

class Turntable final : public AnimationType {
public:
    Turntable() { duration = 5.0f; }
    float degrees = 360.0f;
    alignas(4) bool world_space = false;  // kept for the host; not read
    int32_t ease = 0;
    int32_t center_mode = 1;  // 0 world origin, 1 model centre, 8 custom centre
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    float custom_center[3] = {0.0f, 0.0f, 0.0f};
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 2; }
    void reverse() override;
    void build_step() {}
};

// Booleans take a 32-bit slot each, as the core stores them.
// A clip of sampled transforms; the header's duration slot is "duration_active" (the window
// length in the scene) and clip_duration the clip's own length.
class FbxAnimation final : public AnimationType {
public:
    FbxAnimation() { duration = 0.0f; }
    float clip_duration = 10.0f;  // "duration"
    vornArray<vornMatrix> matrices;
    vornArray<int32_t> timestamps;         // milliseconds
    alignas(4) bool reverse_clip = false;  // "reverse"
    alignas(4) bool interpolate = true;
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE

    bool exit(vornScene&) override { return true; }
    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 4; }
    void reverse() override;
    void build_step();

private:
    bool init_impl(vornScene& scene) override;
};

const vornInstaller* translation_installer();
const vornInstaller* rotation_installer(int variant);   // 1 or 2
const vornInstaller* turntable_installer(int variant);  // 1 or 2
const vornInstaller* fbx_installer(int variant);        // 1 or 2

}  // namespace vornanim
