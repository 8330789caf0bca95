#pragma once
// The camera moves as animation types: "dolly" and "dolly_inverted" (one class, variants 0 and
// 1), "orbit", "inclination", "panorama" and "camera_twist". Each moves the camera by its amount
// scaled with the eased progress.

#include "animation_type.h"
#include "camera_moves.h"

namespace vornanim {

enum class CameraMoveKind : int32_t { Dolly, Orbit, Inclination, Panorama, Twist };

class CameraMove final : public AnimationType {
public:
    CameraMove() { duration = 5.0f; }
    float amount = 0.0f;  // "distance" of a dolly, "degrees" of the others
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;
    VORNANIM_TYPE_STATE
    CameraMoveKind move = CameraMoveKind::Dolly;
    bool inverted = false;  // the dolly's variant

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return move == CameraMoveKind::Dolly ? 0 : 1; }
    void reverse() override;
    void build_step() {}
};

// The camera as the moves read it: the camera the animation is attached to, else the scene's
// current camera; false when there is none.
bool camera_pose(vornScene* scene, const vornGroup_item* attached, CameraPose& pose);

const vornInstaller* dolly_installer(bool inverted);
const vornInstaller* orbit_installer();
const vornInstaller* inclination_installer();
const vornInstaller* panorama_installer();
const vornInstaller* camera_twist_installer();

}  // namespace vornanim
