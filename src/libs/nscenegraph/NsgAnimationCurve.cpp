#include "NsgAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/messages.h"

namespace nsg {

namespace {

vornVector2f add(vornVector2f a, vornVector2f b) {
    return {a.x + b.x, a.y + b.y};
}
vornVector2f sub(vornVector2f a, vornVector2f b) {
    return {a.x - b.x, a.y - b.y};
}
vornVector2f mul(vornVector2f a, float s) {
    return {a.x * s, a.y * s};
}
vornVector2f lerp(vornVector2f a, vornVector2f b, float t) {
    return add(a, mul(sub(b, a), t));
}

bool same_key(const vorn::AnimationKey& a, const vorn::AnimationKey& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.in.x == b.in.x &&
           a.in.y == b.in.y && a.out.x == b.out.x && a.out.y == b.out.y && a.type == b.type;
}

vorn::AnimationKey point_key(vornVector2f p) {
    vorn::AnimationKey k;
    k.position = p;
    k.in = p;
    k.out = p;
    k.type = vorn::KEY_BEZIER;
    return k;
}

char type_letter(vorn::KeyType t) {
    switch (t) {
        case vorn::KEY_BEZIER:
            return 'U';
        case vorn::KEY_BEZIER_SPLIT:
            return 'T';
        case vorn::KEY_STEP:
            return 's';
        case vorn::KEY_STEP_NEXT:
            return 'S';
        case vorn::KEY_LINEAR:
            return 'L';
    }
    return '0';
}

vorn::KeyType letter_type(char c) {
    switch (c) {
        case 'T':
            return vorn::KEY_BEZIER_SPLIT;
        case 's':
            return vorn::KEY_STEP;
        case 'S':
            return vorn::KEY_STEP_NEXT;
        case 'L':
            return vorn::KEY_LINEAR;
        default:
            return vorn::KEY_BEZIER;
    }
}

}  // namespace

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

AnimationCurve::AnimationCurve(std::initializer_list<vorn::AnimationKey> keys)
    : keys_(keys.begin(), keys.end()) {}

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
    const auto after = std::upper_bound(
        keys_.begin(), keys_.end(), x, [](float v, const vorn::AnimationKey& k) { return v < k.position.x; });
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
        if (key.position.x > next.position.x || key.position.x > key.out.x || next.position.x < next.in.x)
            return false;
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
