#include "camera_moves.h"

#include "vorn/transform.h"

namespace vornanim {

namespace {

vornMatrix translation(const vornVector& v) {
    vornMatrix t;
    t.e[12] = v.x;
    t.e[13] = v.y;
    t.e[14] = v.z;
    return t;
}

// T(p) * M * T(-p): M about the point p.
vornMatrix about(const vornVector& p, const vornMatrix& m) {
    return column_product(translation(p), m, translation(-p));
}

vornMatrix turn_y(double degrees) {
    vornMatrix r;
    r.rotate_deg(0.0, degrees, 0.0);
    return r;
}

vornMatrix turn_axis(const vornVector& axis, double degrees) {
    vornMatrix r;
    r.rotate_axis_deg(degrees, axis);
    return r;
}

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
