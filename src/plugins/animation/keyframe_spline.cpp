/*
 * Builds a smooth path through keyed positions, rotations and scales and finds the pose for a
 * parameter. Keys are added first; prepare then fixes the tangents, the length and each key's
 * parameter, which is a share of the arc length or the key's own time, depending on the mode.
 * Evaluation relies on all of these. Because a parameter is in general not proportional to the
 * position along the keys, evaluation searches for that position numerically before it blends the
 * two keys around it.
 */
#include "keyframe_spline.h"

#include <algorithm>
#include <cmath>

namespace vornanim {

namespace {

constexpr float kTinyLength = 1e-5f;

// The four positive abscissae of the 8-point Gauss-Legendre rule and their weights.
constexpr float kGaussNodes[4] = {0.18343464249564980f, 0.52553240991632899f, 0.79666647741362674f,
                                  0.96028985649753623f};
constexpr float kGaussWeights[4] = {0.36268378337836198f, 0.31370664587788729f, 0.22238103445337447f,
                                    0.10122853629037626f};

double length3(const double* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

vornQuat quat_of(const double* q) {
    return {q[0], q[1], q[2], q[3]};
}

vornQuat normalised(vornQuat q) {
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n > 0.0) q = {q.w / n, q.x / n, q.y / n, q.z / n};
    return q;
}

// Bezier control points of a segment, in single precision.
struct SegmentControls {
    float p[4][3];
};

SegmentControls controls(const SplineKey& a, const SplineKey& b) {
    // The inner points lie a third of a tangent from the ends, since a cubic Bezier leaves its
    // start at three times the first difference. Ends 0 and 9 with tangents of 9 give 0, 3, 6, 9,
    // an even run.
    const float third = static_cast<float>(1.0 / 3.0);
    SegmentControls c;
    for (int k = 0; k < 3; ++k) {
        const float p0 = static_cast<float>(a.position[k]), p3 = static_cast<float>(b.position[k]);
        c.p[0][k] = p0;
        c.p[1][k] = p0 + static_cast<float>(a.position_tangent[k]) * third;
        c.p[2][k] = p3 - static_cast<float>(b.position_tangent[k]) * third;
        c.p[3][k] = p3;
    }
    return c;
}

// |B'(t)| by the differences of the control points.
float derivative_length(const SegmentControls& c, float t) {
    const float u = 1.0f - t;
    float d[3];
    for (int k = 0; k < 3; ++k) {
        const float d0 = c.p[1][k] - c.p[0][k], d1 = c.p[2][k] - c.p[1][k], d2 = c.p[3][k] - c.p[2][k];
        const float e0 = d0 * u + d1 * t, e1 = d1 * u + d2 * t;
        d[k] = (e0 * u + e1 * t) * 3.0f;
    }
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

void KeyframeSpline::set_tension(double tension) {
    tension_ = std::clamp(tension, -1.0, 1.0);
}

SplineKey& KeyframeSpline::push() {
    if (count_ >= keys_.size()) {
        // keys_.size() is the room and count_ the number in use; the room goes 4, 8, 16. Growing
        // replaces the array, so a reference returned earlier may not survive the next push.
        vornArray<SplineKey> grown;
        grown.resize(std::max<uint32_t>(4u, keys_.size() * 2u));
        for (uint32_t i = 0; i < count_; ++i) grown[i] = keys_[i];
        keys_ = std::move(grown);
    }
    SplineKey& k = keys_[count_++];
    k = SplineKey{};
    return k;
}

void KeyframeSpline::add(const vornMatrix& transform, double time) {
    const MatrixDecomposition d(transform);
    SplineKey& k = push();
    k.position[0] = d.translation.x;
    k.position[1] = d.translation.y;
    k.position[2] = d.translation.z;
    k.rotation[0] = d.rotation.w;
    k.rotation[1] = d.rotation.x;
    k.rotation[2] = d.rotation.y;
    k.rotation[3] = d.rotation.z;
    // The scale setting is read here and not in prepare, so it has to be made before the first
    // key.
    const vornVector s = keep_scale_ ? d.scale() : vornVector(1.0, 1.0, 1.0);
    k.scale[0] = s.x;
    k.scale[1] = s.y;
    k.scale[2] = s.z;
    k.time = time;
}

bool KeyframeSpline::prepare() {
    if (count_ < 2) return false;
    if (closed_) {
        // Copied before push, which may replace the array that keys_[0] lies in. The copy closes
        // the loop as one more key, so prepare must run once per set of keys.
        const SplineKey first = keys_[0];
        push() = first;
    }
    const uint32_t n = count_;
    SplineKey* k = keys_.data();
    // q and -q are the same rotation, so each key takes the sign nearer to its predecessor, which
    // is already settled. Otherwise the differences taken for the tangents below would describe
    // the long way round.
    for (uint32_t i = 1; i < n; ++i) {
        double dot = 0.0;
        for (int c = 0; c < 4; ++c) dot += k[i].rotation[c] * k[i - 1].rotation[c];
        if (dot < 0.0)
            for (int c = 0; c < 4; ++c) k[i].rotation[c] = -k[i].rotation[c];
    }
    // Tension 0 leaves the tangents as they are, 1 removes them, so that positions run straight
    // between keys, and -1 doubles them.
    const double factor = 1.0 - tension_;
    for (uint32_t i = 0; i < n; ++i) {
        double tp[3], tq[4];
        if (i == 0 || i == n - 1) {
            const uint32_t a = i == 0 ? 0 : n - 2, b = a + 1;
            for (int c = 0; c < 3; ++c) tp[c] = k[b].position[c] - k[a].position[c];
            for (int c = 0; c < 4; ++c) tq[c] = k[b].rotation[c] - k[a].rotation[c];
        } else {
            if (weighted_tangents_) {
                double a[3], b[3];
                for (int c = 0; c < 3; ++c) {
                    a[c] = k[i].position[c] - k[i - 1].position[c];
                    b[c] = k[i + 1].position[c] - k[i].position[c];
                }
                const double la = length3(a), lb = length3(b);
                if (la + lb >= static_cast<double>(kTinyLength)) {
                    // w is la / (la + lb), which gives the chord of the shorter segment the
                    // greater weight. With la = 1 and lb = 3, w is 0.25 and the tangent is 0.75 a
                    // + 0.25 b.
                    const double w = 1.0 - lb / (la + lb);
                    for (int c = 0; c < 3; ++c) tp[c] = a[c] + (b[c] - a[c]) * w;
                } else {
                    for (int c = 0; c < 3; ++c) tp[c] = a[c];
                }
            } else {
                for (int c = 0; c < 3; ++c) tp[c] = (k[i + 1].position[c] - k[i - 1].position[c]) / 2.0;
            }
            for (int c = 0; c < 4; ++c) tq[c] = (k[i + 1].rotation[c] - k[i - 1].rotation[c]) / 2.0;
        }
        // The rotation tangent lies in the tangent space of the key's quaternion.
        double qd = 0.0;
        for (int c = 0; c < 4; ++c) qd += k[i].rotation[c] * tq[c];
        for (int c = 0; c < 4; ++c) k[i].rotation_tangent[c] = (tq[c] - k[i].rotation[c] * qd) * factor;
        for (int c = 0; c < 3; ++c) k[i].position_tangent[c] = tp[c] * factor;
    }
    // Both ends of a loop get the mean of their tangents so that the position passes the seam
    // without a kink. This has to precede the length, which depends on the tangents.
    if (closed_) {
        SplineKey& first = k[0];
        SplineKey& last = k[n - 1];
        for (int c = 0; c < 3; ++c)
            first.position_tangent[c] = (first.position_tangent[c] + last.position_tangent[c]) / 2.0;
        for (int c = 0; c < 4; ++c)
            first.rotation_tangent[c] = (first.rotation_tangent[c] + last.rotation_tangent[c]) / 2.0;
        for (int c = 0; c < 3; ++c) {
            last.position[c] = first.position[c];
            last.position_tangent[c] = first.position_tangent[c];
        }
        for (int c = 0; c < 4; ++c) {
            last.rotation[c] = first.rotation[c];
            last.rotation_tangent[c] = first.rotation_tangent[c];
        }
    }
    total_length_ = arc_length(static_cast<double>(n - 1));
    total_angle_ = 0.0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        double dot = 0.0;
        for (int c = 0; c < 4; ++c) dot += k[i].rotation[c] * k[i + 1].rotation[c];
        total_angle_ += std::acos(std::clamp(dot, -1.0, 1.0));
    }
    // In arc-length mode param divides by total_length_, so the length comes first. Segments of
    // length 2 and 6 then give the keys 0, 0.25 and 1; in time mode each key gets its own time.
    for (uint32_t i = 0; i < n; ++i) k[i].parameter = param(static_cast<double>(i));
    return true;
}

double KeyframeSpline::segment_length(uint32_t i, double s) const {
    s = std::clamp(s, 0.0, 1.0);
    if (s == 0.0) return 0.0;
    const SegmentControls c = controls(keys_[i], keys_[i + 1]);
    // The rule is stretched over 0 to s, and each node serves two points mirrored about the
    // middle. The weights add up to 1, so an even speed v gives half * 2v, which is s * v.
    const float half = static_cast<float>(s) * 0.5f;
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j) {
        const float offset = half * kGaussNodes[j];
        sum += kGaussWeights[j] * (derivative_length(c, half + offset) + derivative_length(c, half - offset));
    }
    return static_cast<double>(half * sum);
}

double KeyframeSpline::arc_length(double x) const {
    // x counts in keys: 2.25 means segments 0 and 1 whole and the first quarter of segment 2's
    // parameter range. At the last key no segment is left to add.
    if (!(x >= 0.0) || x > static_cast<double>(count_ - 1)) return std::nan("");
    const uint32_t whole = static_cast<uint32_t>(std::floor(x));
    double length = 0.0;
    for (uint32_t i = 0; i < whole; ++i) length += segment_length(i, 1.0);
    if (whole < count_ - 1) length += segment_length(whole, x - whole);
    return length;
}

double KeyframeSpline::param(double x) const {
    if (mode_ == MODE_TIME) {
        if (!(x >= 0.0)) return keys_[0].time;
        const uint32_t j = static_cast<uint32_t>(std::floor(x));
        if (j + 1 >= count_) return keys_[count_ - 1].time;
        // Time runs evenly between two keys: with times 0, 2 and 6 the position 1.5 gives 4.
        const double s = x - j;
        return keys_[j].time + (keys_[j + 1].time - keys_[j].time) * s;
    }
    if (total_length_ <= static_cast<double>(kTinyLength)) return 0.0;
    return arc_length(x) / total_length_;
}

double KeyframeSpline::key_fraction(uint32_t i) const {
    if (count_ == 0 || i >= count_) return 0.0;
    const double first = keys_[0].parameter, last = keys_[count_ - 1].parameter, p = keys_[i].parameter;
    if (p > last) return 1.0;
    if (p < first) return 0.0;
    // Equal ends give 0 instead of a division by zero. With times 2, 3 and 6 key 1 lies at 0.25.
    if (!(last > first)) return 0.0;
    return (p - first) / (last - first);
}

void KeyframeSpline::key_values(uint32_t i, vornVector& position, vornQuat& rotation,
                                vornVector& scale) const {
    const SplineKey& k = keys_[i];
    position = {k.position[0], k.position[1], k.position[2]};
    rotation = quat_of(k.rotation);
    scale = {k.scale[0], k.scale[1], k.scale[2]};
}

bool KeyframeSpline::evaluate_at(double x, vornVector& position, vornQuat& rotation,
                                 vornVector& scale) const {
    if (count_ < 2) return false;
    const uint32_t n = count_;
    const SplineKey* k = keys_.data();
    // The first key whose parameter lies beyond x.
    const SplineKey* above =
        std::upper_bound(k, k + n, x, [](double v, const SplineKey& key) { return v < key.parameter; });
    // At or past the last parameter the last key holds. A path no longer than kTinyLength has
    // parameter 0 at each key, so x = 0 ends up here too.
    if (above == k + n) {
        key_values(n - 1, position, rotation, scale);
        return true;
    }
    if (above == k || x == 0.0) {
        key_values(0, position, rotation, scale);
        return true;
    }
    // The spline parameter e at which param reaches x, by bisection.
    double e = 0.0;
    const double p0 = param(0.0);
    if (!(std::fabs(p0 - x) < 0.001)) {
        double step = static_cast<double>(n - 1);
        if (p0 - x >= 0.0) {
            e = static_cast<double>(n - 1);
            step = -step;
        }
        // Each round halves the step and keeps the move when param there does not exceed x, so e
        // closes in from below to within 0.001 of a key interval. Three keys start with step 2 and
        // need at most 11 rounds.
        for (int halvings = 0;; ++halvings) {
            if (halvings >= 25) return false;
            step /= 2.0;
            const double g = e + step;
            const double pg = param(g);
            if (!(pg - x > 0.0)) e = g;
            if (std::fabs(step) < 0.001 || pg == x) break;
        }
    }
    if (e == static_cast<double>(n - 1)) {
        key_values(n - 1, position, rotation, scale);
        return true;
    }
    const double jf = std::floor(e);
    if (jf < 0.0 || jf >= static_cast<double>(n - 1)) return false;
    const uint32_t j = static_cast<uint32_t>(jf);
    const float s = static_cast<float>(e - jf);

    const SegmentControls c = controls(k[j], k[j + 1]);
    float b[3];
    // This is the Bezier that segment_length measures, which is why equal steps of an arc-length
    // parameter cover equal distances.
    for (int d = 0; d < 3; ++d) {
        const float a0 = c.p[0][d] + (c.p[1][d] - c.p[0][d]) * s;
        const float a1 = c.p[1][d] + (c.p[2][d] - c.p[1][d]) * s;
        const float a2 = c.p[2][d] + (c.p[3][d] - c.p[2][d]) * s;
        const float b0 = a0 + (a1 - a0) * s, b1 = a1 + (a2 - a1) * s;
        b[d] = b0 + (b1 - b0) * s;
    }
    position = {b[0], b[1], b[2]};
    scale = {k[j].scale[0] + (k[j + 1].scale[0] - k[j].scale[0]) * s,
             k[j].scale[1] + (k[j + 1].scale[1] - k[j].scale[1]) * s,
             k[j].scale[2] + (k[j + 1].scale[2] - k[j].scale[2]) * s};

    const vornQuat q0 = quat_of(k[j].rotation), q3 = quat_of(k[j + 1].rotation);
    // The inner control rotations sit a third of a tangent away, as for positions. Adding a
    // tangent leaves the unit sphere, so they are normalised before the slerps, which reduce four
    // quaternions to three, two and one.
    const vornQuat q1 =
        normalised({q0.w + k[j].rotation_tangent[0] / 3.0, q0.x + k[j].rotation_tangent[1] / 3.0,
                    q0.y + k[j].rotation_tangent[2] / 3.0, q0.z + k[j].rotation_tangent[3] / 3.0});
    const vornQuat q2 =
        normalised({q3.w - k[j + 1].rotation_tangent[0] / 3.0, q3.x - k[j + 1].rotation_tangent[1] / 3.0,
                    q3.y - k[j + 1].rotation_tangent[2] / 3.0, q3.z - k[j + 1].rotation_tangent[3] / 3.0});
    const double w = s;
    const vornQuat r0 = quat_slerp(w, q0, q1), r1 = quat_slerp(w, q1, q2), r2 = quat_slerp(w, q2, q3);
    const vornQuat t0 = quat_slerp(w, r0, r1), t1 = quat_slerp(w, r1, r2);
    rotation = quat_slerp(w, t0, t1);
    return true;
}

bool KeyframeSpline::evaluate(double u, vornVector& position, vornQuat& rotation) const {
    if (count_ < 2) return false;
    const double c = u > 0.0 ? std::min(u, 1.0) : 0.0;  // NaN gives the start
    // u is taken as a share of the last parameter, which presumes that the first key has parameter
    // 0, as it does in arc-length mode.
    const double x = c * keys_[count_ - 1].parameter;
    vornVector scale;
    return evaluate_at(x, position, rotation, scale);
}

}  // namespace vornanim
