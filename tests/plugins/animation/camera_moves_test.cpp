#include "camera_moves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vornanim;

// At (0, 0, 10) looking along -z at the origin, y up.
CameraPose front_camera() {
    return {{0, 0, 10}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}};
}

void expect_near(const vornVector& a, const vornVector& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

vornVector pos(const vornMatrix& m, const vornVector& p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

vornVector dir(const vornMatrix& m, const vornVector& d) {
    vornVector out;
    m.transform_dir(d, out);
    return out;
}

TEST(CameraMoves, ProgressZeroIsTheIdentityForEveryMove) {
    CameraPose cam = front_camera();
    cam.target = {1, 2, 3};
    const vornMatrix none;
    EXPECT_TRUE(dolly_transform(0.0, 4.0, false, cam).is_identity());
    EXPECT_TRUE(dolly_transform(0.0, 4.0, true, cam).is_identity());
    EXPECT_TRUE(orbit_transform(0.0, 360.0, cam).is_identity());
    EXPECT_TRUE(inclination_transform(0.0, 45.0, cam, none).is_identity());
    EXPECT_TRUE(panorama_transform(0.0, 45.0, cam).is_identity());
    EXPECT_TRUE(twist_transform(0.0, 45.0, cam).is_identity());
}

TEST(CameraMoves, FullOrbitIsTheIdentity) {
    CameraPose cam = front_camera();
    cam.target = {2, -1, 4};
    const vornMatrix m = orbit_transform(1.0, 360.0, cam);
    const vornMatrix id;
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(m.e[k], id.e[k], 1e-9) << k;
}

TEST(CameraMoves, QuarterOrbitPutsTheCameraOnTheXAxisLookingBack) {
    const CameraPose cam = front_camera();
    const vornMatrix m = orbit_transform(0.25, 360.0, cam);  // 360 degrees over 4 s, at 1 s
    expect_near(pos(m, cam.position), {10, 0, 0});
    expect_near(dir(m, cam.direction), {-1, 0, 0});
    expect_near(pos(m, cam.target), cam.target);  // the turn is about the target point
}

TEST(CameraMoves, InvertedDollyMovesAgainstTheView) {
    const CameraPose cam = front_camera();
    expect_near(pos(dolly_transform(0.5, 2.0, true, cam), cam.position), {0, 0, 11});
    expect_near(pos(dolly_transform(0.5, 2.0, false, cam), cam.position), {0, 0, 9});
}

TEST(CameraMoves, PanAndRollKeepThePositionAndTiltKeepsTheTarget) {
    const CameraPose cam = front_camera();
    const vornMatrix pan = panorama_transform(1.0, 90.0, cam);
    expect_near(pos(pan, cam.position), cam.position);
    expect_near(dir(pan, cam.direction), {1, 0, 0});  // a pan of -90 degrees about y turns -z to +x

    const vornMatrix roll = twist_transform(1.0, 90.0, cam);
    expect_near(pos(roll, cam.position), cam.position);
    expect_near(dir(roll, cam.direction), cam.direction);
    expect_near(dir(roll, cam.up), {-1, 0, 0});

    const vornMatrix tilt = inclination_transform(1.0, 90.0, cam, vornMatrix());
    expect_near(pos(tilt, cam.target), cam.target);
    expect_near(pos(tilt, cam.position), {0, 10, 0});  // over the top: the axis is view x up = +x
}

}  // namespace
