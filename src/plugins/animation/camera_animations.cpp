#include "camera_animations.h"

#include "vorn/camera.h"

namespace vornanim {

namespace {

constexpr vornParameter_info kDollyTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "distance", ""},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
constexpr vornParameter_info kTurnTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "degrees", ""},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
VORNANIM_ASSERT_HEADER(kDollyTable, CameraMove)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDollyTable, 7, CameraMove, amount)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDollyTable, 8, CameraMove, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDollyTable, 9, CameraMove, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDollyTable, 10, CameraMove, keys_t)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurnTable, 7, CameraMove, amount)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurnTable, 10, CameraMove, keys_t)

// The installer of one move: it sets the move's kind and default amount on the instance.
class CameraMoveInstaller final : public vornInstaller {
public:
    CameraMoveInstaller(const vornParameter_info* table, CameraMoveKind move, float amount, bool inverted)
        : table_(table), move_(move), amount_(amount), inverted_(inverted) {}
    size_t instance_size() const override { return sizeof(CameraMove); }
    void* construct(vornScene*, void* memory) const override {
        auto* m = new (memory) CameraMove();
        m->amount = amount_;
        m->move = move_;
        m->inverted = inverted_;
        m->state.installer = this;
        m->state.variant = inverted_ ? 1 : 0;
        return m;
    }
    const vornParameter_info* parameter_info() const override { return table_; }
    int parameter_offset() const override { return static_cast<int>(sizeof(vornAnimation)); }

private:
    const vornParameter_info* table_;
    CameraMoveKind move_;
    float amount_;
    bool inverted_;
};

}  // namespace

bool camera_pose(vornScene* scene, const vornGroup_item* attached, CameraPose& pose) {
    const vornCamera* cam = attached && attached->kind == VORN_ITEM_CAMERA && attached->camera
                                ? attached->camera
                                : vorn_camera_get(scene);
    if (!cam) return false;
    cam->get_position_direction_up(pose.position, pose.direction, pose.up);
    if (cam->target_flag)
        cam->transform.transform_pos(cam->target, pose.target);
    else
        pose.target = pose.position + pose.direction;
    return true;
}

bool CameraMove::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    const double u = ease_value(params->time, start_time, duration, ease, &keys_p, keys_t);
    CameraPose cam;
    if (!camera_pose(scene, attached, cam)) return false;
    switch (move) {
        case CameraMoveKind::Dolly:
            params->transform = dolly_transform(u, amount, inverted, cam);
            break;
        case CameraMoveKind::Orbit:
            params->transform = orbit_transform(u, amount, cam);
            break;
        case CameraMoveKind::Inclination:
            params->transform = inclination_transform(u, amount, cam, params->transform);
            break;
        case CameraMoveKind::Panorama:
            params->transform = panorama_transform(u, amount, cam);
            break;
        case CameraMoveKind::Twist:
            params->transform = twist_transform(u, amount, cam);
            break;
    }
    return true;
}

void CameraMove::reverse() {
    amount = -amount;
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

const vornInstaller* dolly_installer(bool inverted) {
    static const CameraMoveInstaller plain(kDollyTable, CameraMoveKind::Dolly, 1.0f, false);
    static const CameraMoveInstaller reversed(kDollyTable, CameraMoveKind::Dolly, 1.0f, true);
    return inverted ? &reversed : &plain;
}
const vornInstaller* orbit_installer() {
    static const CameraMoveInstaller installer(kTurnTable, CameraMoveKind::Orbit, 360.0f, false);
    return &installer;
}
const vornInstaller* inclination_installer() {
    static const CameraMoveInstaller installer(kTurnTable, CameraMoveKind::Inclination, 45.0f, false);
    return &installer;
}
const vornInstaller* panorama_installer() {
    static const CameraMoveInstaller installer(kTurnTable, CameraMoveKind::Panorama, 45.0f, false);
    return &installer;
}
const vornInstaller* camera_twist_installer() {
    static const CameraMoveInstaller installer(kTurnTable, CameraMoveKind::Twist, 45.0f, false);
    return &installer;
}

}  // namespace vornanim
