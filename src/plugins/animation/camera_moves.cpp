#include "camera_moves.h"

#include "matrix_steps.h"
#include "vorn/transform.h"

namespace vornanim {

namespace {

vornVector cross(const vornVector& a, const vornVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

vornMatrix dolly_transform(double u, double distance, bool inverted, const CameraPose& cam) {
    const double amount = (inverted ? -1.0 : 1.0) * u * distance;
    return translation(cam.direction * amount);
}

vornMatrix orbit_transform(double u, double degrees, const CameraPose& cam) {
    return about(cam.target, turn_y(u * degrees));
}

vornMatrix inclination_transform(double u, double degrees, const CameraPose& cam, const vornMatrix& entry) {
    vornVector axis;
    entry.transform_dir(cross(cam.direction, cam.up), axis);
    return about(cam.target, turn_axis(axis, -u * degrees));
}

vornMatrix panorama_transform(double u, double degrees, const CameraPose& cam) {
    return about(cam.position, turn_y(-u * degrees));
}

vornMatrix twist_transform(double u, double degrees, const CameraPose& cam) {
    return about(cam.position, turn_axis(cam.direction, -u * degrees));
}

}  // namespace vornanim
