#include "easing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "NsgBezier.h"
#include "vorn/messages.h"

namespace vornanim {

namespace {

int32_t letter_type(char c) {
    switch (c) {
        case 'T':
            return KEY_BEZIER_SPLIT;
        case 's':
            return KEY_HOLD;
        case 'S':
            return KEY_JUMP;
        case 'L':
            return KEY_LINEAR;
        default:
            return KEY_BEZIER;
    }
}

char type_letter(int32_t type) {
    switch (type) {
        case KEY_BEZIER:
            return 'U';
        case KEY_BEZIER_SPLIT:
            return 'T';
        case KEY_HOLD:
            return 's';
        case KEY_JUMP:
            return 'S';
        case KEY_LINEAR:
            return 'L';
        default:
            return '0';
    }
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

float cubic(float p0, float p1, float p2, float p3, float u) {
    const float a = lerp(p0, p1, u), b = lerp(p1, p2, u), c = lerp(p2, p3, u);
    const float d = lerp(a, b, u), e = lerp(b, c, u);
    return lerp(d, e, u);
}

// Modes 0 to 3 on a normalised time; 0 before (or NaN), 1 from the end on.
float shape(float t, int mode) {
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (mode) {
        case EASE_LINEAR:
            return t;
        case EASE_IN:
            return t * t;
        case EASE_OUT:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case EASE_IN_OUT:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        default:
            return 0.0f;
    }
}

}  // namespace

WarningStream::~WarningStream() {
    text_ << '\n';
    vorn_warning("%s", text_.str().c_str());
}

bool AnimationCurve::parse(const vornArray<float>& keys_p, const char* keys_t) {
    return parse(keys_p.data(), keys_p.size(), keys_t);
}

bool AnimationCurve::parse(const float* keys_p, size_t count, const char* keys_t) {
    keys_.clear();
    if (!keys_t) return false;
    const size_t n = std::strlen(keys_t);
    if (n < 2 || 6 * n != count || !keys_p) {
        vorn_warning("Invalid animation curve, got %d keys but %d control points\n", static_cast<int>(n),
                     static_cast<int>(count / 2));
        return false;
    }
    keys_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const float* f = keys_p + 6 * k;
        AnimationCurveKey& key = keys_[k];
        key.in_x = f[0];
        key.in_y = f[1];
        key.x = f[2];
        key.y = f[3];
        key.out_x = f[4];
        key.out_y = f[5];
        key.type = letter_type(keys_t[k]);
    }
    return true;
}

float AnimationCurve::evaluate(float x) const {
    if (keys_.empty()) return 0.0f;
    if (!(x > keys_.front().x)) return keys_.front().y;
    if (x >= keys_.back().x) return keys_.back().y;
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), x,
                                       [](float v, const AnimationCurveKey& k) { return v < k.x; });
    const AnimationCurveKey& n = *next;
    const AnimationCurveKey& p = *(next - 1);
    switch (p.type) {
        case KEY_HOLD:
            return p.y;
        case KEY_JUMP:
            return n.y;
        case KEY_LINEAR:
            return n.x > p.x ? p.y + (n.y - p.y) * (x - p.x) / (n.x - p.x) : n.y;
        default:
            break;
    }
    float a = p.x, c = p.out_x, d = n.in_x, b = n.x;
    if (!nsg::bezier_x_is_monotone(a, c, d, b)) nsg::bezier_fix_handles(a, c, d, b);
    const float u = nsg::bezier_solve_x(a, c, d, b, x);
    return cubic(p.y, p.out_y, n.in_y, n.y, u);
}

double curve_value(double x, const vornArray<float>& keys_p, const char* keys_t) {
    AnimationCurve curve;
    if (!curve.parse(keys_p, keys_t)) return 0.0;
    return curve.evaluate(static_cast<float>(x));
}

float ease_value(float time, float start_time, float duration, int mode, const vornArray<float>* keys_p,
                 const char* keys_t) {
    const float t = (time - start_time) / duration;
    if (mode == EASE_CURVE) {
        const float c = t > 0.0f ? std::min(t, 1.0f) : 0.0f;  // NaN (zero duration at the start) gives 0
        if (!keys_p) return 0.0f;
        return static_cast<float>(curve_value(c, *keys_p, keys_t));
    }
    // An unknown mode leaves the animation at its start at every time, after its window too.
    if (mode < EASE_LINEAR || mode > EASE_IN_OUT) return 0.0f;
    return shape(t, mode);
}

float ease_inverse(float p, float start_time, float duration, int mode) {
    float r;
    if (!(p > 0.0f))
        r = 0.0f;
    else if (p >= 1.0f)
        r = 1.0f;
    else {
        switch (mode) {
            case EASE_LINEAR:
                r = p;
                break;
            case EASE_IN:
                r = std::sqrt(p);
                break;
            case EASE_OUT:
                r = 1.0f - std::sqrt(1.0f - p);
                break;
            case EASE_IN_OUT:
                r = p < 0.5f ? std::sqrt(p * 0.5f) : 1.0f - std::sqrt((1.0f - p) * 0.5f);
                break;
            default:
                r = 0.0f;
                break;
        }
    }
    return r * duration + start_time;
}

int ease_reverse(int mode) {
    if (mode == EASE_IN) return EASE_OUT;
    if (mode == EASE_OUT) return EASE_IN;
    return mode;
}

float shader_progress(float t, float start_time, float duration, int mode) {
    if (!(t >= start_time)) return 0.0f;
    if (t > start_time + duration) return 1.0f;
    return shape((t - start_time) / duration, mode);
}

bool reverse_curve(vornArray<float>& keys_p, char* keys_t) {
    const uint32_t floats = keys_p.size();
    const uint32_t count = floats / 6;
    if (floats % 6 != 0 || count <= 1 || !keys_p.data() || !keys_t || std::strlen(keys_t) != count) {
        WarningStream() << "failed reversing easing curve";
        return false;
    }
    AnimationCurve curve;
    if (!curve.parse(keys_p, keys_t)) return false;
    std::vector<AnimationCurveKey> keys = curve.keys();

    // Every segment gets valid time handles; line, hold and jump segments get the thirds.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        AnimationCurveKey& s = keys[i];
        AnimationCurveKey& e = keys[i + 1];
        float a = s.x, b = e.x, c, d;
        if (s.type == KEY_HOLD || s.type == KEY_JUMP || s.type == KEY_LINEAR) {
            c = s.x + (e.x - s.x) / 3.0f;
            d = e.x - (e.x - s.x) / 3.0f;
        } else {
            c = s.out_x;
            d = e.in_x;
        }
        nsg::bezier_fix_handles(a, c, d, b);
        s.out_x = c;
        e.in_x = d;
    }

    std::reverse(keys.begin(), keys.end());
    std::vector<int32_t> old_types(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        AnimationCurveKey& key = keys[k];
        std::swap(key.in_x, key.out_x);
        std::swap(key.in_y, key.out_y);
        old_types[k] = key.type;
    }
    // A segment keeps its kind: it now starts at the key that ended it.
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k + 1 == keys.size()) {
            keys[k].type = KEY_BEZIER;
            break;
        }
        const int32_t t = old_types[k + 1];
        if (t == KEY_HOLD)
            keys[k].type = KEY_JUMP;
        else if (t == KEY_JUMP)
            keys[k].type = KEY_HOLD;
        else if (t == KEY_LINEAR)
            keys[k].type = KEY_LINEAR;
        else
            keys[k].type = old_types[k] == KEY_BEZIER_SPLIT ? KEY_BEZIER_SPLIT : KEY_BEZIER;
    }
    for (AnimationCurveKey& key : keys) {
        key.x = 1.0f - key.x;
        key.in_x = 1.0f - key.in_x;
        key.out_x = 1.0f - key.out_x;
    }

    keys_p.resize(6 * count);
    float* f = keys_p.data();
    for (uint32_t k = 0; k < count; ++k) {
        const AnimationCurveKey& key = keys[k];
        float* g = f + 6 * k;
        g[0] = key.in_x;
        g[1] = key.in_y;
        g[2] = key.x;
        g[3] = key.y;
        g[4] = key.out_x;
        g[5] = key.out_y;
        keys_t[k] = type_letter(key.type);
    }
    for (uint32_t k = 1; k < 6 * count; k += 2) f[k] = 1.0f - f[k];
    return true;
}

}  // namespace vornanim
