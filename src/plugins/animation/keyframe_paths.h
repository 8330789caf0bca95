#pragma once
// The keyframed paths: "camera_path" flies the camera through control transforms at constant
// speed, "camera_keyframe" and "object_keyframe" play transforms stamped with scene times.

#include <initializer_list>
#include <mutex>
#include <vector>

#include "animation_type.h"
#include "keyframe_spline.h"

namespace vornanim {

// A parameter table built on first use from the members of an instance record: the seven header
// records, then the members in declaration order, then one terminator.
class AnimationMemberList {
public:
    AnimationMemberList(std::initializer_list<vornParameter_info> members) : members_(members) {}
    const vornParameter_info* table() const;

private:
    mutable std::vector<vornParameter_info> members_;
    mutable std::vector<vornParameter_info> table_;
    mutable std::once_flag built_;
};

// Query records of the paths' info.
struct CameraPathInfo {
    int32_t index = 0;
    float time = 0.0f;
    vornMatrix transform;
    vornVector center;
    int32_t query = 0;
};
struct KeyframeInfo {
    float time = 0.0f;
    vornMatrix transform;
};
enum : int32_t { CAMERA_PATH_INFO = 0, KEYFRAME_INFO = 1 };

class CameraPath final : public AnimationType {
public:
    CameraPath() { duration = 5.0f; }
    vornArray<vornMatrix> camera_transform;
    float tension = 0.0f;
    int32_t ease = 0;
    alignas(4) bool closed = false;  // booleans take a 4-byte slot each
    alignas(4) bool reverse_path = false;
    vornArray<char*> cp_names;
    int32_t target_id = -1;
    int32_t camera_type = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE
    KeyframeSpline spline;
    bool valid = false;
    vornGroup_item* target_item = nullptr;
    vornVector target_center;

    bool exit(vornScene& scene) override;
    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int info(vornScene& scene, vornAnimation_info query, void* data) override;
    int kind() const override { return 0; }
    void reverse() override;
    void build_step() {}

private:
    bool init_impl(vornScene& scene) override;
    double progress(float time) const;
    // The camera's move for the spline at progress u, for a camera at e with its basis.
    bool move_at(double u, const vornVector& e, const vornVector& dir, const vornVector& up,
                 vornMatrix& m) const;
    bool move_for(const vornVector& p, const vornQuat& q, const vornVector& e, const vornVector& dir,
                  const vornVector& up, vornMatrix& m) const;
};

// The keyframes both time-stamped types play: the spline over the first min(matrices, times)
// transforms, with the key times as its parameters.
struct Keyframes {
    KeyframeSpline spline;
    bool valid = false;

    // Sets "duration" 0 to 1, cuts both arrays to the shorter count, clamps the tension, builds the
    // spline and marks the animation as replacing its target's transform.
    bool init(AnimationType& a, vornArray<vornMatrix>& matrices, vornArray<float>& times, float& tension);
    // The transform at the scene time (scale, then rotation, then translation; a group's base
    // matrix after it); false when there is none.
    bool transform_at(const AnimationType& a, int ease, const vornArray<float>& keys_p, const char* keys_t,
                      float time, vornMatrix& out) const;
    void clear() {
        spline.clear();
        valid = false;
    }
};

class CameraKeyframe final : public AnimationType {
public:
    CameraKeyframe() { duration = 5.0f; }
    vornArray<vornMatrix> keyframe_matrices;
    vornArray<float> keyframe_times;
    vornArray<int32_t> keyframe_targets;  // kept for the host
    float tension = 0.0f;
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE
    Keyframes keys;

    bool exit(vornScene& scene) override;
    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int info(vornScene& scene, vornAnimation_info query, void* data) override;
    int kind() const override { return 4; }
    void build_step() {}

private:
    bool init_impl(vornScene& scene) override;
};

class ObjectKeyframe final : public AnimationType {
public:
    ObjectKeyframe() { duration = 5.0f; }
    vornArray<vornMatrix> keyframe_matrices;
    vornArray<float> keyframe_times;
    float tension = 0.0f;
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE
    Keyframes keys;

    bool exit(vornScene& scene) override;
    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int info(vornScene& scene, vornAnimation_info query, void* data) override;
    int kind() const override { return 4; }
    void build_step() {}
    // The item's own transform kept by the core, written when there are no keyframes.
    vornMatrix fallback() const;

private:
    bool init_impl(vornScene& scene) override;
};

const vornInstaller* camera_path_installer();
const vornInstaller* camera_keyframe_installer();
const vornInstaller* object_keyframe_installer();

}  // namespace vornanim
