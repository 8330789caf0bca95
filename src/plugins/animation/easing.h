#pragma once
// Timing of the animation types: the ease modes that shape an animation's progress, the
// user-drawn curves of mode 4 ("keys_p" six floats per key, "keys_t" one letter per key) and
// their reversal.

#include <cstdint>
#include <sstream>
#include <vector>

#include "vorn/values.h"

namespace vornanim {

enum EaseMode : int { EASE_LINEAR = 0, EASE_IN = 1, EASE_OUT = 2, EASE_IN_OUT = 3, EASE_CURVE = 4 };

// Key types and the segment they start: Bezier (0, "U"; 1, "T"), hold (2, "s"), jump to the next
// key's value (3, "S"), straight line (4, "L").
enum CurveKeyType : int32_t {
    KEY_BEZIER = 0,
    KEY_BEZIER_SPLIT = 1,
    KEY_HOLD = 2,
    KEY_JUMP = 3,
    KEY_LINEAR = 4
};

struct AnimationCurveKey {
    float x = 0.0f, y = 0.0f;        // normalised time, progress
    float in_x = 0.0f, in_y = 0.0f;  // absolute handle positions
    float out_x = 0.0f, out_y = 0.0f;
    int32_t type = KEY_BEZIER;
};

class AnimationCurve {
public:
    // Valid when keys_t has at least two letters and keys_p six floats per letter; otherwise
    // false (with a warning, except for a null keys_t).
    bool parse(const vornArray<float>& keys_p, const char* keys_t);
    bool parse(const float* keys_p, size_t count, const char* keys_t);
    float evaluate(float x) const;
    const std::vector<AnimationCurveKey>& keys() const { return keys_; }

private:
    std::vector<AnimationCurveKey> keys_;
};

// Parses and evaluates in one call; 0 when the curve is invalid.
double curve_value(double x, const vornArray<float>& keys_p, const char* keys_t);

// Progress in [0, 1] of an animation at the scene time; keys_p and keys_t are read by mode 4 only.
float ease_value(float time, float start_time, float duration, int mode, const vornArray<float>* keys_p,
                 const char* keys_t);
// The scene time at which the progress p is reached (modes 0 to 3; other modes give the start).
float ease_inverse(float p, float start_time, float duration, int mode);
// Ease in and ease out trade places; other modes stay.
int ease_reverse(int mode);

// Progress of an animated shader at time t: like ease_value for modes 0 to 3, other modes 0.
float shader_progress(float t, float start_time, float duration, int mode);

// Rewrites both parameters so that they describe the curve of the reversed animation. A curve
// that cannot be reversed is left as it is (with the warning "failed reversing easing curve").
bool reverse_curve(vornArray<float>& keys_p, char* keys_t);

// A text that goes to the core's warnings, with a newline, when the stream ends.
class WarningStream {
public:
    WarningStream() = default;
    WarningStream(const WarningStream&) = delete;
    WarningStream& operator=(const WarningStream&) = delete;
    ~WarningStream();
    template <typename T>
    WarningStream& operator<<(const T& v) {
        text_ << v;
        return *this;
    }

private:
    std::ostringstream text_;
};

}  // namespace vornanim
