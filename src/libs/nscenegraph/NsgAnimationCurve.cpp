#include "NsgAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/messages.h"

namespace nsg {

namespace {

vornVector2f add(vornVector2f a, vornVector2f b) { return {a.x + b.x, a.y + b.y}; }
vornVector2f sub(vornVector2f a, vornVector2f b) { return {a.x - b.x, a.y - b.y}; }
vornVector2f mul(vornVector2f a, float s) { return {a.x * s, a.y * s}; }
vornVector2f lerp(vornVector2f a, vornVector2f b, float t) { return add(a, mul(sub(b, a), t)); }

bool same_key(const vorn::AnimationKey& a, const vorn::AnimationKey& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.in.x == b.in.x && a.in.y == b.in.y &&
           a.out.x == b.out.x && a.out.y == b.out.y && a.type == b.type;
}

vorn::AnimationKey point_key(vornVector2f p) {
    vorn::AnimationKey k;
    k.position = p;
    k.in = p;
    k.out = p;
    k.type = vorn::KEY_BEZIER;
    return k;
}

// A fast cube root: a guess from the exponent bits, then two Halley steps.
double cube_root(double v) {
    if (v == 0.0 || !std::isfinite(v)) return v;
    const bool negative = v < 0.0;
    const double a = negative ? -v : v;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double r = 0.0;
    std::memcpy(&r, &bits, sizeof r);
    for (int i = 0; i < 2; ++i) {
        const double r3 = r * r * r;
        r = r * (r3 + 2.0 * a) / (2.0 * r3 + a);
    }
    return negative ? -r : r;
}

char type_letter(vorn::KeyType t) {
    switch (t) {
        case vorn::KEY_BEZIER: return 'U';
        case vorn::KEY_BEZIER_SPLIT: return 'T';
        case vorn::KEY_STEP: return 's';
        case vorn::KEY_STEP_NEXT: return 'S';
        case vorn::KEY_LINEAR: return 'L';
    }
    return '0';
}

vorn::KeyType letter_type(char c) {
    switch (c) {
        case 'T': return vorn::KEY_BEZIER_SPLIT;
        case 's': return vorn::KEY_STEP;
        case 'S': return vorn::KEY_STEP_NEXT;
        case 'L': return vorn::KEY_LINEAR;
        default: return vorn::KEY_BEZIER;
    }
}

}  // namespace

bool bezier_x_is_monotone(float a, float c, float d, float b) {
    if (!(a <= b && a <= c && d <= b)) return false;
    const float span = b - a;
    if (span == 0.0f) return c == a && d == b;
    const float u = (c - a) / span, v = (b - d) / span;
    return (u <= 1.0f && v <= 1.0f) || (u + v - 2.0f) * u + (v - 2.0f) * v + 1.0f <= 0.0f;
}

bool bezier_fix_handles(float& a, float& c, float& d, float& b) {
    if (bezier_x_is_monotone(a, c, d, b)) return false;
    const double span = double(b) - double(a);
    if (!(span >= 0.0)) {
        c = d = b = a;
        return true;
    }
    double u0 = span > 0.0 ? (double(c) - a) / span : 0.0;
    double v0 = span > 0.0 ? (double(b) - d) / span : 0.0;
    double u = std::max(u0, 0.001), v = std::max(v0, 0.001);
    if ((u > 1.0 || v > 1.0) && (v + u - 2.0) * u + (v - 2.0) * v > -1.001) {
        if (u >= 1.3323333333333334) {
            u = 1.3323333333333334;
            v = 0.3323333333333333;
        } else {
            const double g = u - 2.0;
            const double h = std::sqrt(g * g - 4.0 * (u - 1.0) * (u - 1.0));
            if (v + 0.001 > (h - g) / 2.0)
                v = static_cast<float>((h - g) / 2.0 - 0.001);
            else if (v < (-g - h) / 2.0 + 0.001)
                v = static_cast<float>((-g - h) / 2.0 + 0.001);
        }
    }
    if (u != u0 || v != v0) {
        c = static_cast<float>(a + u * span);
        d = static_cast<float>(a + (1.0 - v) * span);
        return true;
    }
    return false;
}

float bezier_solve_x(float a, float c, float d, float b, float x) {
    if (x <= a) return 0.0f;
    if (x >= b) return 1.0f;
    const double e = 3.0 * (double(c) - d) + (double(b) - a);
    const double f = 3.0 * (double(d) + a) - 6.0 * c;
    const double h = 3.0 * (double(c) - a);
    const double k = double(a) - x;
    double roots[3];
    int count = 0;
    if (e != 0.0) {
        if ((k > 0 && e > 0 && f > 0 && h > 0) || (k < 0 && e < 0 && f < 0 && h < 0)) return 0.0f;
        const double A = f / e, B = h / e, C = k / e;
        const double p = B - A * A / 3.0;
        const double q = 2.0 * A * A * A / 27.0 - A * B / 3.0 + C;
        const double disc = q * q / 4.0 + p * p * p / 27.0;
        if (disc >= 0.0) {
            const double s = std::sqrt(disc);
            roots[count++] = cube_root(-q / 2.0 + s) + cube_root(-q / 2.0 - s) - A / 3.0;
        } else {
            const double r = std::sqrt(-p / 3.0);
            const double theta = std::acos(std::clamp(-q / (2.0 * r * r * r), -1.0, 1.0));
            for (int i = 0; i < 3; ++i) roots[count++] = 2.0 * r * std::cos(theta / 3.0 + i * 2.0 * M_PI / 3.0) - A / 3.0;
        }
    } else if (f != 0.0 || h == 0.0) {
        const double disc = h * h - 4.0 * f * k;
        if (disc >= 0.0) {
            const double qq = -(h + (h >= 0 ? 1.0 : -1.0) * std::sqrt(disc)) / 2.0;
            if (f != 0.0) roots[count++] = qq / f;
            if (qq != 0.0) roots[count++] = k / qq;
        }
    } else {
        roots[count++] = -k / h;
    }
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(roots[i]);
        if (roots[i] >= 0.0 && roots[i] <= 1.0 && !(t < 0.0f)) return t;
    }
    return 0.0f;
}

AnimationCurve::AnimationCurve() {
    vorn::AnimationKey first, last;
    first.position = {0.0f, 0.0f};
    first.in = {0.0f, 0.0f};
    first.out = {1.0f / 3.0f, 1.0f / 3.0f};
    last.position = {1.0f, 1.0f};
    last.in = {2.0f / 3.0f, 2.0f / 3.0f};
    last.out = {1.0f, 1.0f};
    keys_ = {first, last};
}

AnimationCurve::AnimationCurve(std::vector<vorn::AnimationKey>&& keys) : keys_(keys.begin(), keys.end()) {}

AnimationCurve::AnimationCurve(const vornVector2f* points, const vorn::KeyType* types, int count) {
    for (int k = 0; k < count; ++k) {
        vorn::AnimationKey key;
        key.in = points[3 * k];
        key.position = points[3 * k + 1];
        key.out = points[3 * k + 2];
        key.type = types[k];
        keys_.push_back(key);
    }
}

AnimationCurve::AnimationCurve(std::initializer_list<vorn::AnimationKey> keys) : keys_(keys.begin(), keys.end()) {}

AnimationCurve& AnimationCurve::operator=(const AnimationCurve& other) {
    setCurve(other);
    return *this;
}

void AnimationCurve::setCurve(const AnimationCurve& other) {
    if (&other != this) keys_ = other.keys_;
}

int AnimationCurve::insertKey(float x) {
    if (std::isnan(x)) return -1;
    if (keys_.empty()) {
        keys_.push_back(point_key({x, 0.0f}));
        return 0;
    }
    for (const vorn::AnimationKey& k : keys_)
        if (k.position.x == x) return -1;  // one key per x
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), x,
                                        [](float v, const vorn::AnimationKey& k) { return v < k.position.x; });
    if (after == keys_.begin()) {
        keys_.insert(keys_.begin(), point_key({x, keys_.front().position.y}));
        return 0;
    }
    if (after == keys_.end()) {
        keys_.push_back(point_key({x, keys_.back().position.y}));
        return keyCount() - 1;
    }
    const size_t qi = static_cast<size_t>(after - keys_.begin());
    vorn::AnimationKey& p = keys_[qi - 1];
    vorn::AnimationKey& q = keys_[qi];
    vornVector2f P[4];
    const float third = (q.position.x - p.position.x) / 3.0f;
    switch (p.type) {
        case vorn::KEY_STEP:
        case vorn::KEY_STEP_NEXT: {
            const float y = p.type == vorn::KEY_STEP ? p.position.y : q.position.y;
            P[0] = {p.position.x, y};
            P[1] = {p.position.x + third, y};
            P[2] = {q.position.x - third, y};
            P[3] = {q.position.x, y};
            break;
        }
        case vorn::KEY_LINEAR: {
            const vornVector2f d = mul(sub(q.position, p.position), 1.0f / 3.0f);
            P[0] = p.position;
            P[1] = add(P[0], d);
            P[2] = sub(q.position, d);
            P[3] = q.position;
            break;
        }
        default:
            P[0] = p.position;
            P[1] = p.out;
            P[2] = q.in;
            P[3] = q.position;
            bezier_fix_handles(P[0].x, P[1].x, P[2].x, P[3].x);
            break;
    }
    const float t = bezier_solve_x(P[0].x, P[1].x, P[2].x, P[3].x, x);
    const vornVector2f Q0 = lerp(P[0], P[1], t), Q1 = lerp(P[1], P[2], t), Q2 = lerp(P[2], P[3], t);
    const vornVector2f R0 = lerp(Q0, Q1, t), R1 = lerp(Q1, Q2, t);
    const vornVector2f S = lerp(R0, R1, t);
    vorn::AnimationKey key;
    key.position = S;
    key.in = R0;
    key.out = R1;
    key.type = (p.type == vorn::KEY_STEP || p.type == vorn::KEY_STEP_NEXT || p.type == vorn::KEY_LINEAR)
                   ? p.type
                   : vorn::KEY_BEZIER_SPLIT;
    p.out = Q0;
    q.in = Q2;
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(qi), key);
    return static_cast<int>(qi);
}

bool AnimationCurve::removeKey(int index) {
    if (index < 0 || index >= keyCount()) return false;
    keys_.erase(keys_.begin() + index);
    return true;
}

bool AnimationCurve::setKey(int index, vorn::AnimationKey key) {
    if (index < 0 || index >= keyCount()) return false;
    const size_t i = static_cast<size_t>(index);
    if (i + 1 < keys_.size()) {
        const vorn::AnimationKey& next = keys_[i + 1];
        if (key.position.x > next.position.x || key.position.x > key.out.x || next.position.x < next.in.x) return false;
    }
    if (i > 0) {
        const vorn::AnimationKey& previous = keys_[i - 1];
        if (previous.position.x > key.position.x || previous.position.x > previous.out.x ||
            key.position.x < key.in.x)
            return false;
    }
    if (same_key(key, keys_[i])) return false;
    keys_[i] = key;
    return true;
}

bool AnimationCurve::setPos(int index, const vornVector2f& p) {
    if (index < 0 || index >= keyCount()) return false;
    vorn::AnimationKey k = keyAt(index);
    k.position = p;
    return setKey(index, k);
}

bool AnimationCurve::setIn(int index, const vornVector2f& p) {
    if (index < 0 || index >= keyCount()) return false;
    vorn::AnimationKey k = keyAt(index);
    k.in = p;
    return setKey(index, k);
}

bool AnimationCurve::setOut(int index, const vornVector2f& p) {
    if (index < 0 || index >= keyCount()) return false;
    vorn::AnimationKey k = keyAt(index);
    k.out = p;
    return setKey(index, k);
}

namespace {
vornVector2f weighted(vornVector2f position, vornVector2f handle, float weight, vornVector2f fallback) {
    vornVector2f d = sub(handle, position);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    float size = length;
    if (!(length > 0.0f)) {
        d = fallback;
        size = 1.0f;
    }
    const float w = (weight >= 0.0f) ? weight : 0.0f;  // negative or NaN collapses
    return add(position, mul(d, w / size));
}
}  // namespace

bool AnimationCurve::setWeightIn(int index, float weight) {
    if (index < 0 || index >= keyCount()) return false;
    vorn::AnimationKey k = keyAt(index);
    k.in = weighted(k.position, k.in, weight, {-1.0f, 0.0f});
    return setKey(index, k);
}

bool AnimationCurve::setWeightOut(int index, float weight) {
    if (index < 0 || index >= keyCount()) return false;
    vorn::AnimationKey k = keyAt(index);
    k.out = weighted(k.position, k.out, weight, {1.0f, 0.0f});
    return setKey(index, k);
}

void AnimationCurve::store(vornArray<float>& values, std::string& types) const {
    const uint32_t n = static_cast<uint32_t>(keys_.size());
    values.resize(6 * n);
    types.assign(n, '0');
    for (uint32_t k = 0; k < n; ++k) {
        const vorn::AnimationKey& key = keys_[k];
        const float six[6] = {key.in.x, key.in.y, key.position.x, key.position.y, key.out.x, key.out.y};
        for (int j = 0; j < 6; ++j) values[6 * k + j] = six[j];
        types[k] = type_letter(key.type);
    }
}

bool AnimationCurve::load(const vornArray<float>& values, const char* types) {
    if (!types) return false;
    const size_t n = std::strlen(types);
    if (n <= 1 || 6 * n != values.size()) {
        vorn_warning("Invalid animation curve, got %d keys but %d control points\n", static_cast<int>(n),
                     static_cast<int>(values.size() / 2));
        return false;
    }
    Keys keys;
    keys.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        vorn::AnimationKey key;
        const uint32_t at = static_cast<uint32_t>(6 * k);
        key.in = {values[at], values[at + 1]};
        key.position = {values[at + 2], values[at + 3]};
        key.out = {values[at + 4], values[at + 5]};
        key.type = letter_type(types[k]);
        keys.push_back(key);
    }
    keys_ = std::move(keys);
    return true;
}

bool operator==(const AnimationCurve& a, const AnimationCurve& b) {
    if (a.keyCount() != b.keyCount()) return false;
    for (int i = 0; i < a.keyCount(); ++i)
        if (!same_key(a.keyAt(i), b.keyAt(i))) return false;
    return true;
}

}  // namespace nsg
