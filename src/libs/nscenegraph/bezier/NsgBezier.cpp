#include "NsgBezier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace nsg {

namespace {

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
            for (int i = 0; i < 3; ++i)
                roots[count++] = 2.0 * r * std::cos(theta / 3.0 + i * 2.0 * M_PI / 3.0) - A / 3.0;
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

}  // namespace nsg
