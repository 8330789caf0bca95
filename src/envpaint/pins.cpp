// Circle pins, their falloffs, and the pin brushes.

#include "pins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "background.h"
#include "tilt.h"
#include "vorn/image.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace vorn::hdri {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float clamp01(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}
// Expects t in 0 to 1, which the callers ensure with clamp01; outside that the cubic turns back,
// as 1.5 gives 0. Inside, 0.25 gives 0.156 and 0.5 gives 0.5, with zero slope at both ends.
float smoothstep(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Lane-wise falloffs of circle pins (u = J / r, x = cos J).
class ConstantFalloff final : public PinFalloff, public AlignedObject {
public:
    F8 evaluate(const PixelPacket&) const override { return F8(1.0f); }
};

// Lets a falloff be written as a scalar function of u, v and frameX. The functor is stored by
// value, so constants it captured stay valid after the factory returns. Lanes outside the pin are
// computed too and masked afterwards.
template <class F>
class LaneFalloff final : public PinFalloff, public AlignedObject {
public:
    explicit LaneFalloff(F f) : f_(f) {}
    F8 evaluate(const PixelPacket& p) const override {
        alignas(32) float u[8], v[8], x[8], out[8];
        p.u.store(u);
        p.v.store(v);
        p.frameX.store(x);
        for (int i = 0; i < 8; ++i) out[i] = f_(u[i], v[i], x[i]);
        return F8::load(out);
    }

private:
    F f_;
};

template <class F>
PinFalloff* lanes(F f) {
    return new LaneFalloff<F>(f);
}

}  // namespace

// Builds three unit vectors at right angles: m points to the pin's centre, e and n are east and
// north there, turned by rot. With all angles 0 they are the x, y and z axes. East comes from the
// longitude alone, so the frame stays valid at a pole.
PinFrame pinFrame(float lon, float lat, float rot) {
    PinFrame f;
    const float E[3] = {-std::sin(lon), std::cos(lon), 0.0f};
    const float N[3] = {-std::cos(lon) * std::sin(lat), -std::sin(lon) * std::sin(lat), std::cos(lat)};
    f.m[0] = std::cos(lon) * std::cos(lat), f.m[1] = std::sin(lon) * std::cos(lat), f.m[2] = std::sin(lat);
    for (int k = 0; k < 3; ++k) {
        f.e[k] = E[k] * std::cos(rot) + N[k] * std::sin(rot);
        f.n[k] = N[k] * std::cos(rot) - E[k] * std::sin(rot);
    }
    return f;
}

SphericalCap::SphericalCap(float lon, float lat, float r)
    : cosRadius(std::cos(r)),
      radius(r),
      longitude(lon),
      latitude(lat),
      cosLatitude(std::cos(lat)),
      sinLatitude(std::sin(lat)) {
    centre[0] = std::cos(lon) * cosLatitude, centre[1] = std::sin(lon) * cosLatitude, centre[2] = sinLatitude;
}

void SphericalCap::latitudeBounds(float& lo, float& hi) const {
    lo = std::max(latitude - radius, -kPi / 2);
    hi = std::min(latitude + radius, kPi / 2);
}

// Solves cos r = sin(theta) sin(lat) + cos(theta) cos(lat) cos(d) for the half span d. For a cap
// of radius 0.5 on the equator, theta 0 gives d = 0.5, theta 0.3 about 0.406, and theta 0.6 misses
// the cap. The ends may pass plus or minus pi; spanAssign and spanIntersect fold them back.
bool SphericalCap::longitudeSpan(float theta, float& a, float& b) const {
    const float k = std::cos(theta) * cosLatitude;
    // At a pole, of the row or of the cap, longitude has no influence and the division would blow
    // up. The whole row is reported, and the shape's mask then settles which pixels count.
    if (std::fabs(k) < 1e-6f) {
        a = -kPi, b = kPi;
        return true;
    }
    const float t = (cosRadius - std::sin(theta) * sinLatitude) / k;
    if (t < -1.0f) {
        a = -kPi, b = kPi;
        return true;
    }
    if (t > 1.0f) return false;
    const float d = std::acos(t);
    a = longitude - d, b = longitude + d;
    return true;
}

// Stores one interval, cut in two where it crosses the seam: 3.0 to 3.5 becomes -pi to -2.783 and
// 3.0 to pi. One end is moved by a single turn, so the interval may pass the seam on one side, by
// less than a turn.
void spanAssign(SpanList& spans, float a, float b) {
    spans.clear();
    if (a >= -kPi && b <= kPi) {
        spans.emplace_back(a, b);
        return;
    }
    if (a < -kPi)
        a += 2 * kPi;
    else
        b -= 2 * kPi;
    spans.emplace_back(-kPi, b);
    spans.emplace_back(a, kPi);
}

void spanIntersect(SpanList& spans, float a, float b) {
    if (b - a >= 2 * kPi) return;
    // The result goes to a separate list because the lambda still reads spans while it cuts them.
    SpanList out;
    auto pieces = [&](float lo, float hi) {
        for (const auto& [s, e] : spans) {
            const float x = std::max(s, lo), y = std::min(e, hi);
            if (y > x) out.emplace_back(x, y);
        }
    };
    if (a >= -kPi && b <= kPi) {
        pieces(a, b);
    } else {
        if (a < -kPi)
            a += 2 * kPi;
        else
            b -= 2 * kPi;
        pieces(-kPi, b);
        pieces(a, kPi);
    }
    spans.swap(out);
}

// Constants are worked out once and captured by value; the lambdas then run per lane. u is 0 at
// the centre and 1 at the rim. An unknown kind gives null, which addCirclePin reports.
PinFalloff* makeCircleFalloff(const CirclePinGeometry& g) {
    const float s = g.falloffValue, r = g.radius;
    switch (g.falloffKind) {
        case 16: {
            // The ramp runs in the cosine of the angle, from c0 at the rim towards 1 at the
            // centre. With r = 0.5 and s = 1, k is 8.17 and the halfway cosine 0.9388 gives 0.5.
            // For a tiny h, k is capped and the edge turns hard.
            const float c0 = std::cos(r), h = (1.0f - c0) * s, k = h > 1e-5f ? 1.0f / h : 100000.0f;
            return lanes([c0, k](float, float, float x) { return smoothstep(clamp01((x - c0) * k)); });
        }
        case 17: {
            const float k = s < 1.0f ? 0.5f / (1.0f - s) : 1e20f;
            return lanes([k](float u, float, float) { return clamp01(1.0f - u * k); });
        }
        case 18: {
            // A parabola that is 1 at the centre and 0 at the rim for any s. s = 0.75 makes it a
            // straight line, s = 1 gives (1 - u)^2, and a small s bulges above 1 and is clamped.
            const float q = 4.0f * (clamp01(s) - 1.0f) + 1.0f, q1 = q + 1.0f;
            return lanes([q, q1](float u, float, float) { return clamp01(1.0f + q * u * u - q1 * u); });
        }
        case 19: {
            // Flat at 1 until u = 1 - s, then a smooth drop to 0: with s = 0.2, u = 0.9 gives 0.5.
            const float k = s > 1e-5f ? 1.0f / s : 100000.0f;
            return lanes(
                [k](float u, float, float) { return 1.0f - smoothstep(clamp01(1.0f + (u - 1.0f) * k)); });
        }
        case 20: {
            const float k = s > 1e-5f ? 1.0f / s : 100000.0f, g16 = -16.0f * s;
            return lanes([k, g16](float u, float, float) {
                return std::exp(g16 * u * u) * (1.0f - smoothstep(clamp01(1.0f + (u - 1.0f) * k)));
            });
        }
        case 256: {
            // A band along the rim. (1 - u) r is the angle to the rim, so the band keeps its
            // angular width whatever the radius.
            const float k = r / 0.034906585f;
            return lanes([k](float u, float, float) {
                return clamp01(5.0f * smoothstep(clamp01(1.0f - (1.0f - u) * k)));
            });
        }
        case 512:
            return new ConstantFalloff;
        default:
            return nullptr;
    }
}

PinFalloff* makeRectangleFalloff(const RectanglePinGeometry& g) {
    const float s = g.falloffValue, a = g.halfWidth, b = g.halfHeight;
    switch (g.falloffKind) {
        case 32: {
            const float c0 = std::cos(rectangleCornerAngle(a, b)), h = (1.0f - c0) * s;
            const float k = h > 1e-5f ? 1.0f / h : 100000.0f;
            return lanes([c0, k](float, float, float x) { return smoothstep(clamp01((x - c0) * k)); });
        }
        case 33: {
            const float k = s < 1.0f ? 1.0f / (1.0f - s) : 1e20f;
            return lanes(
                [k](float u, float v, float) { return clamp01(1.0f - std::sqrt(u * u + v * v) * k); });
        }
        case 34: {
            const float q = 4.0f * clamp01(s) - 3.0f, q1 = q + 1.0f;
            return lanes([q, q1](float u, float v, float) {
                const float r = std::sqrt(u * u + v * v);
                // The corners have r up to 1.414, where a parabola with positive q rises again: s
                // = 1 would give 0.16 at r = 1.4. Hence the cut at 1.
                return r > 1.0f ? 0.0f : clamp01(1.0f + q * r * r - q1 * r);
            });
        }
        case 35:
        case 37: {
            // kv is scaled by b / a so the soft border spans the same angle on all sides: with a =
            // 0.4, b = 0.2 and s = 0.25 it's 0.1 both ways.
            const float s2 = s > 0.0f ? s : 1e-5f, ku = 1.0f / s2, kv = b / (s2 * a), g16 = -16.0f * s2;
            const bool gauss = g.falloffKind == 37;
            return lanes([ku, kv, g16, gauss](float u, float v, float) {
                const float au = std::fabs(u), av = std::fabs(v);
                const float edge = (1.0f - smoothstep(clamp01(1.0f + (au - 1.0f) * ku))) *
                                   (1.0f - smoothstep(clamp01(1.0f + (av - 1.0f) * kv)));
                return gauss ? std::exp(g16 * (1.0f - (1.0f - au) * (1.0f - av))) * edge : edge;
            });
        }
        case 36: {
            const float k = s > 0.0f ? 1.0f / s : 10000.0f;
            return lanes([k](float u, float v, float) {
                return smoothstep(clamp01((1.0f - std::fabs(u)) * (1.0f - std::fabs(v)) * k));
            });
        }
        case 256: {
            const float ka = a / 0.034906585f, kb = b / 0.034906585f;
            return lanes([ka, kb](float u, float v, float) {
                return clamp01(std::max(5.0f * smoothstep(clamp01(1.0f - (1.0f - std::fabs(u)) * ka)),
                                        5.0f * smoothstep(clamp01(1.0f - (1.0f - std::fabs(v)) * kb))));
            });
        }
        case 512:
            return new ConstantFalloff;
        default:
            return nullptr;
    }
}

float rectangleCornerAngle(float a, float b) {
    // Double precision matters for small pins: with a = b = 0.0001 the float cosines round to 1
    // and the angle would be 0. The result is at least the angle from the centre to a corner, so
    // the latitude range built on it doesn't cut the pin.
    return float(std::acos(std::cos(double(a)) * std::cos(double(b))));
}

namespace {
float reduceLongitude(float lon) {
    // The remainder can be pi itself, which is moved to -pi so that results lie in [-pi, pi): 4.0
    // becomes -2.283. spanAssign relies on spans centred in that range.
    const float r = std::remainder(lon, 2 * kPi);
    return r >= kPi ? r - 2 * kPi : r;
}

SphericalCap hemisphere(const float pole[3]) {
    const float lon = std::atan2(pole[1], pole[0]);
    const float lat = std::asin(std::min(std::max(pole[2], -1.0f), 1.0f));
    SphericalCap c(lon, lat, kPi / 2);
    c.cosRadius = 0.0f;
    return c;
}
}  // namespace

RectanglePinShape::RectanglePinShape(const RectanglePinGeometry& g, float f, PinFalloff* falloff)
    : falloff_(falloff),
      half_(g.half),
      corner_(rectangleCornerAngle(g.halfWidth, g.halfHeight)),
      a_(g.halfWidth),
      b_(g.halfHeight),
      rounded_(g.cornerRadius > 1e-5f),
      lon_(reduceLongitude(g.longitude)),
      lat_(g.latitude),
      frame_(pinFrame(lon_, g.latitude, g.rotation)),
      filter_(f),
      cornerRadius_(g.cornerRadius) {
    // A point lies within the side angle A when sin(A) x - cos(A) y >= 0, which is a hemisphere
    // around sin(A) m - cos(A) e. The four sides give four such poles, widened by the filter angle
    // so that the spans err on the generous side.
    const float sA = std::sin(a_ + f), cA = std::cos(a_ + f), sB = std::sin(b_ + f), cB = std::cos(b_ + f);
    float poles[4][3];
    for (int k = 0; k < 3; ++k) {
        poles[0][k] = sA * frame_.m[k] - cA * frame_.e[k];
        poles[1][k] = sA * frame_.m[k] + cA * frame_.e[k];
        poles[2][k] = sB * frame_.m[k] - cB * frame_.n[k];
        poles[3][k] = sB * frame_.m[k] + cB * frame_.n[k];
    }
    for (int i = 0; i < 4; ++i) caps_[i] = std::make_unique<SphericalCap>(hemisphere(poles[i]));
}

void RectanglePinShape::latitudeRange(float& lo, float& hi) const {
    lo = std::max(lat_ - corner_, -kPi / 2);
    hi = std::min(lat_ + corner_, kPi / 2);
}

// Starts from the full circle and cuts it by the four hemispheres; one that misses the row empties
// the list. The spans merely enclose the pin, and evaluate() decides about the pixels.
void RectanglePinShape::rowSpans(float theta, SpanList& spans) const {
    spanAssign(spans, -kPi, kPi);
    for (const auto& cap : caps_) {
        float a, b;
        if (!cap->longitudeSpan(theta, a, b)) {
            spans.clear();
            return;
        }
        spanIntersect(spans, a, b);
    }
}

void RectanglePinShape::evaluate(PixelPacket& p) const {
    alignas(32) float lon[8], fx[8], fy[8], fz[8], cov[8], u[8], v[8], mask[8], d[4][8];
    p.longitude.store(lon);
    const float theta = p.latitude.lane(0), st = std::sin(theta), ct = std::cos(theta);
    const bool soft = (p.flags & 0x10) || rounded_;
    const bool derivatives = (p.flags & 0x10) && (p.flags & 0x20);
    const float* m = frame_.m;
    const float* e = frame_.e;
    const float* n = frame_.n;
    for (int i = 0; i < 8; ++i) {
        const float P[3] = {ct * std::cos(lon[i]), ct * std::sin(lon[i]), st};
        const float x = P[0] * m[0] + P[1] * m[1] + P[2] * m[2];
        const float y = P[0] * e[0] + P[1] * e[1] + P[2] * e[2];
        const float z = P[0] * n[0] + P[1] * n[1] + P[2] * n[2];
        fx[i] = x, fy[i] = y, fz[i] = z;
        // A point with x < 0 lies behind the pin and gets an angle beyond a quarter turn. As
        // addRectanglePin keeps half sizes below that, u or v passes 1 and the mask drops the
        // point.
        const float alpha = std::atan2(y, x), beta = std::atan2(z, x);
        u[i] = alpha / a_;
        v[i] = beta / b_;
        for (auto& k : d) k[i] = 0.0f;
        if (soft) {
            // The angles left to the nearest sides, negative outside. In a rounded corner the
            // distance is measured to an arc: radius 0.1 with ea = eb = 0.02 gives -0.013, so the
            // pixel is cleared although it lies inside both sides.
            const float ea = a_ - std::fabs(alpha), eb = b_ - std::fabs(beta);
            float dist = std::min(ea, eb);
            if (half_) dist = std::min(dist, beta);
            if (rounded_ && ea < cornerRadius_ && eb < cornerRadius_)
                dist = std::min(dist, cornerRadius_ - std::sqrt((ea - cornerRadius_) * (ea - cornerRadius_) +
                                                                (eb - cornerRadius_) * (eb - cornerRadius_)));
            cov[i] = smoothstep(clamp01(dist / filter_));
            if (derivatives) {
                const float pphi[3] = {-std::sin(lon[i]) * ct, std::cos(lon[i]) * ct, 0.0f};
                const float pth[3] = {-std::cos(lon[i]) * st, -std::sin(lon[i]) * st, ct};
                const float ixy = 1.0f / (x * x + y * y), ixz = 1.0f / (x * x + z * z);
                auto dot = [](const float* a, const float* b) {
                    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
                };
                // The derivative of atan2(y, x) is (x y' - y x') / (x^2 + y^2). pphi and pth are
                // the changes of the direction with longitude and latitude; filter_ scales them to
                // the filter's step.
                d[0][i] = (x * dot(pphi, e) - y * dot(pphi, m)) * ixy * filter_;
                d[1][i] = (x * dot(pth, e) - y * dot(pth, m)) * ixy * filter_;
                d[2][i] = (x * dot(pphi, n) - z * dot(pphi, m)) * ixz * filter_;
                d[3][i] = (x * dot(pth, n) - z * dot(pth, m)) * ixz * filter_;
            }
        } else {
            cov[i] = (!half_ || beta > 0.0f) ? 1.0f : 0.0f;
        }
        const bool in = !(u[i] > 1.0f || u[i] < -1.0f || v[i] > 1.0f || v[i] < -1.0f);
        const uint32_t bits = in ? 0xFFFFFFFFu : 0u;
        std::memcpy(&mask[i], &bits, 4);
    }
    p.frameX = F8::load(fx);
    p.frameY = F8::load(fy);
    p.frameZ = F8::load(fz);
    p.u = F8::load(u);
    p.v = F8::load(v);
    p.coverage = F8::load(cov);
    p.mask = F8::load(mask);
    for (int k = 0; k < 4; ++k) p.derivatives[k] = F8::load(d[k]);
}

CirclePinShape::CirclePinShape(const CirclePinGeometry& g, float filterAngle, PinFalloff* falloff)
    : falloff_(falloff),
      half_(g.half),
      radius_(g.radius),
      cap_(std::remainder(g.longitude, 2 * kPi) >= kPi ? std::remainder(g.longitude, 2 * kPi) - 2 * kPi
                                                       : std::remainder(g.longitude, 2 * kPi),
           g.latitude, g.radius) {
    invRadius_ = 1.0f / g.radius;
    cosLat_ = std::cos(g.latitude);
    sinLat_ = std::sin(g.latitude);
    lon_ = cap_.longitude;
    filter_ = filterAngle;
    invFilter_ = 1.0f / filterAngle;
    frame_ = pinFrame(lon_, g.latitude, g.rotation);
}

void CirclePinShape::rowSpans(float theta, SpanList& spans) const {
    float a, b;
    if (cap_.longitudeSpan(theta, a, b))
        spanAssign(spans, a, b);
    else
        spans.clear();
}

void CirclePinShape::evaluate(PixelPacket& p) const {
    alignas(32) float lon[8], fx[8], fy[8], fz[8], cov[8], u[8], v[8], mask[8];
    p.longitude.store(lon);
    // The packet's values are read first because the short path below doesn't compute fy, fz or v,
    // and the loads at the end would otherwise pick up uninitialised lanes.
    p.frameX.store(fx);
    p.frameY.store(fy);
    p.frameZ.store(fz);
    p.v.store(v);
    const float theta = p.latitude.lane(0), st = std::sin(theta), ct = std::cos(theta);
    const bool frame = (p.flags & 0x60) || half_;
    for (int i = 0; i < 8; ++i) {
        float I;
        if (frame) {
            const float d[3] = {ct * std::cos(lon[i]), ct * std::sin(lon[i]), st};
            fx[i] = d[0] * frame_.m[0] + d[1] * frame_.m[1] + d[2] * frame_.m[2];
            fy[i] = d[0] * frame_.e[0] + d[1] * frame_.e[1] + d[2] * frame_.e[2];
            fz[i] = d[0] * frame_.n[0] + d[1] * frame_.n[1] + d[2] * frame_.n[2];
            I = fx[i];
        } else {
            // When the frame isn't needed, the cosine rule gives the same cosine of the distance
            // with less work.
            I = st * sinLat_ + ct * cosLat_ * std::cos(lon[i] - lon_);
            fx[i] = I;
        }
        // Rounding can push the cosine just past 1, where acos would return NaN.
        const float J = std::acos(std::min(std::max(I, -1.0f), 1.0f));
        if (p.flags & 0x10) {
            const float s = clamp01((radius_ - J) * invFilter_);
            cov[i] = smoothstep(s);
            // A half pin fades at its straight cut as well; asin(fz) is the height above that cut.
            if (half_)
                cov[i] *= smoothstep(clamp01(std::asin(std::min(std::max(fz[i], -1.0f), 1.0f)) * invFilter_));
        } else {
            cov[i] = J < radius_ ? 1.0f : 0.0f;
        }
        u[i] = J * invRadius_;
        const bool in = u[i] < 1.0f && (!half_ || fz[i] > 0.0f);
        uint32_t bits = in ? 0xFFFFFFFFu : 0u;
        std::memcpy(&mask[i], &bits, 4);
        // The direction around the centre as a fraction of a turn: along e gives 0.5, along n
        // 0.75.
        if (p.flags & 0x20) v[i] = (std::atan2(fz[i], fy[i]) / kPi + 1.0f) * 0.5f;
    }
    p.frameX = F8::load(fx);
    p.frameY = F8::load(fy);
    p.frameZ = F8::load(fz);
    p.coverage = F8::load(cov);
    p.u = F8::load(u);
    p.v = F8::load(v);
    p.mask = F8::load(mask);
}

// ---- brushes ----

void PinBrush::blend(PixelPacket& p) const {
    alignas(32) float rgb[24];
    F8 a;
    shade(p, rgb, a);
    F8* planes[3] = {&p.R, &p.G, &p.B};
    const F8 one(1.0f), zero(0.0f);
    for (int ch = 0; ch < 3; ++ch) {
        const F8 k = F8::load(rgb + 8 * ch), x = *planes[ch];
        F8 r = x;
        // With x = 0.5, k = 0.8 and a = 0.5 the four modes give 0.9, 0.7, 0.65 and 0.7. An a of 0
        // leaves x as it was, up to rounding, which is how lanes outside the pin keep their
        // colour.
        switch (blendMode_) {
            case 0:
                r = x + a * k;
                break;
            case 1:
                r = x * (one + a * k);
                break;
            case 2:
                r = x + a * (k - x);
                break;
            case 3:
                r = one - (one - x) * (one - a * k);
                break;
            default:
                break;
        }
        *planes[ch] = vmax(r, zero);  // a NaN becomes 0
    }
}

ColorPinBrush::ColorPinBrush(const EnvColorBrush& d) : PinBrush(d.blendMode(), 2) {
    for (int k = 0; k < 3; ++k) color_[k] = F8(d.adjustment().intensity * d.color[k]);
}

void ColorPinBrush::shade(const PixelPacket& p, float* rgb, F8& alpha) const {
    for (int k = 0; k < 3; ++k) color_[k].store(rgb + 8 * k);
    alpha = p.coverage;
}

GradientPinBrush::GradientPinBrush(const EnvGradientBrush& d, int shapeType)
    : PinBrush(d.blendMode(), 3), rectangle_(shapeType == 1), kernel_(d.adjustment()) {
    std::shared_ptr<EnvBrush> c = d.clone();
    gradient_ = std::static_pointer_cast<EnvGradientBrush>(c->shared_from_this());
    const float a = d.angle * kPi / 180.0f;
    cos_ = std::cos(a);
    sin_ = std::sin(a);
}

void GradientPinBrush::shade(const PixelPacket& p, float* rgb, F8& alpha) const {
    alignas(32) float u[8], v[8], al[8];
    p.u.store(u);
    p.v.store(v);
    p.coverage.store(al);
    for (int i = 0; i < 8; ++i) {
        // Projects (u, v) on the gradient's direction. Rectangle coordinates run from -1 to 1 and
        // are moved to 0 to 1. A circle's already start at 0, so angle 0 runs from centre to rim
        // and 90 degrees around it.
        float t = u[i] * cos_ + v[i] * sin_;
        if (rectangle_) t = (t + 1.0f) * 0.5f;
        float c[3];
        gradient_->colorAt(t, c);
        for (int k = 0; k < 3; ++k) rgb[8 * k + i] = c[k];
        al[i] *= gradient_->opacityAt(t);
    }
    kernel_.apply(rgb);
    alpha = F8::load(al);
}

ImagePinBrush::~ImagePinBrush() = default;

bool ImagePinBrush::prepare(Painter& painter) {
    image_ = painter.loadImage(name_);
    if (!image_) return false;
    // Remembered because the filter mode set on the image and the lookup chosen in shade() must
    // agree.
    filtered_ = painter.smoothEdges();
    image_->initFiltering(filtered_ ? 5 : 1);
    return true;
}

void ImagePinBrush::finish(Painter& painter) {
    if (image_) painter.freeImage(image_);
    // Cleared so that a second finish() doesn't free the image again; the next paint loads it
    // anew.
    image_ = nullptr;
}

void ImagePinBrush::shade(const PixelPacket& p, float* rgb, F8& alpha) const {
    alignas(32) float u[8], v[8], al[8], d[4][8];
    p.u.store(u);
    p.v.store(v);
    p.coverage.store(al);
    for (int k = 0; k < 4; ++k) p.derivatives[k].store(d[k]);
    for (int i = 0; i < 8; ++i) {
        vornTex_area area;
        area.u = (u[i] + 1.0f) * 0.5f;
        area.v = (v[i] + 1.0f) * 0.5f;
        area.reserved[0] = area.reserved[1] = 0;
        area.flags = 0;
        area.bias = 1.0f;
        area.sampler_scale = 1.0f;
        area.sampler_settings[0] = 1, area.sampler_settings[1] = 0, area.sampler_settings[2] = 8;
        area.dudx = 0.5f * d[0][i];
        area.dudy = 0.5f * d[1][i];
        area.dvdx = -0.5f * d[2][i];
        area.dvdy = -0.5f * d[3][i];
        vornColor_rgba c;
        c.r = c.g = c.b = c.a = 1.0f;
        if (image_) {
            if (filtered_)
                image_->lookupMode5(c, area);
            else
                image_->lookupBilinear(c, area);
        }
        rgb[i] = c.r, rgb[8 + i] = c.g, rgb[16 + i] = c.b;
        al[i] *= c.a;
    }
    kernel_.apply(rgb);
    alpha = F8::load(al);
}

EnvironmentPinBrush::EnvironmentPinBrush(const EnvCopyBrush& d)
    : PinBrush(d.blendMode(), 6), kernel_(d.adjustment()) {
    const auto [a, b] = d.angles();
    // q is the turn about y followed by the turn about z, written out as a quaternion product. s
    // divides by its squared length, so the matrix is a pure rotation even if rounding leaves q
    // slightly off unit length.
    const Quaternion qz = quaternionFromAxisAngle(0, 0, 1, -double(a));
    const Quaternion qy = quaternionFromAxisAngle(0, 1, 0, double(b));
    Quaternion q;
    q.w = qz.w * qy.w - (qz.x * qy.x + qz.y * qy.y + qz.z * qy.z);
    q.x = qz.w * qy.x + qy.w * qz.x + (qz.y * qy.z - qz.z * qy.y);
    q.y = qz.w * qy.y + qy.w * qz.y + (qz.z * qy.x - qz.x * qy.z);
    q.z = qz.w * qy.z + qy.w * qz.z + (qz.x * qy.y - qz.y * qy.x);
    const double s = 2.0 / (q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    const double R[3][3] = {
        {1 - s * (q.y * q.y + q.z * q.z), s * (q.x * q.y - q.w * q.z), s * (q.x * q.z + q.w * q.y)},
        {s * (q.x * q.y + q.w * q.z), 1 - s * (q.x * q.x + q.z * q.z), s * (q.y * q.z - q.w * q.x)},
        {s * (q.x * q.z - q.w * q.y), s * (q.y * q.z + q.w * q.x), 1 - s * (q.x * q.x + q.y * q.y)}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) R_[r][c] = float(R[r][c]);
}

void EnvironmentPinBrush::shade(const PixelPacket& p, float* rgb, F8& alpha) const {
    alignas(32) float fx[8], fy[8], fz[8], u[8], v[8];
    p.frameX.store(fx);
    p.frameY.store(fy);
    p.frameZ.store(fz);
    for (int i = 0; i < 8; ++i) {
        // Multiplies by the transpose of R_, that is, by the inverse rotation, from the pin's
        // frame into the direction to look up.
        const float sx = R_[0][0] * fx[i] + R_[1][0] * fy[i] + R_[2][0] * fz[i];
        const float sy = R_[0][1] * fx[i] + R_[1][1] * fy[i] + R_[2][1] * fz[i];
        const float sz = R_[0][2] * fx[i] + R_[1][2] * fy[i] + R_[2][2] * fz[i];
        // Same layout as the image: longitude 0 is u = 0.5, straight up is v = 0 and the horizon v
        // = 0.5. The clamps absorb rounding at the ends.
        u[i] = clamp01((std::atan2(sy, sx) + kPi) / (2.0f * kPi));
        v[i] = clamp01(std::acos(std::min(std::max(sz, -1.0f), 1.0f)) / kPi);
    }
    if (background_)
        background_->sampleBlock(rgb, u, v);
    else
        for (int k = 0; k < 24; ++k) rgb[k] = 0.0f;
    kernel_.apply(rgb);
    alpha = p.coverage;
}

}  // namespace vorn::hdri
