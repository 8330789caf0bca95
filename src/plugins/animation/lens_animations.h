#pragma once
// Animations of the camera's lens and of the choice of camera: "camera_zoom" (focal length),
// "camera_dof" (f-stop and focus distance of the depth-of-field lens) and "camera_switch_event".

#include "animation_type.h"

struct vornRT_camera;

namespace vornanim {

class CameraZoom final : public AnimationType {
public:
    CameraZoom() {
        duration = 5.0f;
        flags |= 0x40;
    }
    float focal_length1 = 35.0f;
    float focal_length2 = 70.0f;
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 4; }
    void reverse() override;
    void build_step() {}
};

// The four half-angles (degrees: left, right, bottom, top) of a camera described by the record
// after a zoom to the focal length f; false when the record's angles give no lens to keep
// (an axis whose two half-angles add up to 0 or 180 degrees).
bool zoomed_half_angles(const vornRT_camera& record, double f, double out[4]);

class CameraDof final : public AnimationType {
public:
    CameraDof() {
        duration = 5.0f;
        flags |= 0x40;
    }
    float fstop1 = 1.0f;
    float fstop2 = 1.0f;
    float focal_dist1 = 1.0f;
    float focal_dist2 = 1.0f;
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 4; }
    void reverse() override;
    void build_step() {}
};

class CameraSwitchEvent final : public AnimationType {
public:
    char* camera1 = nullptr;
    char* camera2 = nullptr;
    VORNANIM_TYPE_STATE

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 1; }
    void reverse() override { std::swap(camera1, camera2); }
    void build_step() {}
};

// The camera the scene names "active", else its current camera.
vornCamera* active_camera(vornScene* scene);

const vornInstaller* camera_zoom_installer();
const vornInstaller* camera_dof_installer();
const vornInstaller* camera_switch_event_installer();

}  // namespace vornanim
