#pragma once
// A smooth path through keyframe transforms: positions on cubic Hermite-Bezier segments with
// Kochanek-style tension, rotations on a quaternion Bezier built from slerps, scales linearly.
// Parameterised by arc length (mode 0, constant speed) or by the keys' times (mode 1).

#include <cstdint>

#include "vorn/matrix.h"
#include "vorn/transform.h"
#include "vorn/values.h"
#include "vorn/vector.h"

namespace vornanim {

// One keyframe, 20 doubles.
struct SplineKey {
    double position[3];
    double position_tangent[3];
    double rotation[4];  // unit quaternion, w first
    double rotation_tangent[4];
    double scale[3];
    double reserved;
    double time;       // seconds (time-parameterised splines)
    double parameter;  // where the key lies on the spline, set by prepare
};
static_assert(sizeof(SplineKey) == 20 * sizeof(double), "a key is 20 doubles");

class KeyframeSpline {
public:
    enum : int { MODE_ARC_LENGTH = 0, MODE_TIME = 1 };

    void clear() { count_ = 0; }
    void set_closed(bool closed) { closed_ = closed; }
    void set_tension(double tension);  // clamped to [-1, 1]
    void set_mode(int mode) { mode_ = mode; }
    void set_weighted_tangents(bool on) { weighted_tangents_ = on; }
    void set_keep_scale(bool on) { keep_scale_ = on; }

    // Appends the transform's position, rotation and (with keep_scale) scale as a key.
    void add(const vornMatrix& transform, double time = 0.0);
    // Tangents, lengths and key parameters; false for fewer than two keys.
    bool prepare();

    // The spline at x, a value of the key parameters (arc-length fraction or seconds). False,
    // outputs untouched, when the parameter search does not settle.
    bool evaluate_at(double x, vornVector& position, vornQuat& rotation, vornVector& scale) const;
    // The spline at the progress u in [0, 1] of the whole.
    bool evaluate(double u, vornVector& position, vornQuat& rotation) const;

    uint32_t key_count() const { return count_; }
    const SplineKey& key(uint32_t i) const { return keys_[i]; }
    double key_fraction(uint32_t i) const;

    double tension() const { return tension_; }
    int mode() const { return mode_; }
    bool closed() const { return closed_; }
    double total_length() const { return total_length_; }
    double total_angle() const { return total_angle_; }

    // Arc length from parameter 0 to x (0 <= x <= key_count - 1; NaN outside).
    double arc_length(double x) const;
    // The key parameter at the spline parameter x.
    double param(double x) const;

private:
    SplineKey& push();
    double segment_length(uint32_t i, double s) const;
    void key_values(uint32_t i, vornVector& position, vornQuat& rotation, vornVector& scale) const;

    vornArray<SplineKey> keys_;  // storage; the first count_ are the keys
    uint32_t count_ = 0;
    double tension_ = 0.0;
    bool weighted_tangents_ = false;
    bool closed_ = false;
    bool keep_scale_ = false;
    int mode_ = MODE_ARC_LENGTH;
    double total_length_ = 0.0;
    double total_angle_ = 0.0;
};

}  // namespace vornanim
