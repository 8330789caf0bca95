/*
 * Does channel-by-channel arithmetic on an RGB triple, so light can be summed with + and filtered
 * with *; nothing here clamps, and results above 1 or below 0 carry on as they are.
 */
#pragma once
// Renderer colour: three floats, radiance (or a factor) per channel.

struct vornColor {
    float r = 0.0f, g = 0.0f, b = 0.0f;

    constexpr vornColor() = default;
    constexpr vornColor(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    // Explicit, so a bare float never turns into a grey colour unasked.
    constexpr explicit vornColor(float v) : r(v), g(v), b(v) {}

    // Any index other than 0 or 1 selects b, so a wrong index reaches blue and not memory outside
    // the colour.
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : b); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : b); }

    vornColor operator+(const vornColor& o) const { return {r + o.r, g + o.g, b + o.b}; }
    vornColor operator-(const vornColor& o) const { return {r - o.r, g - o.g, b - o.b}; }
    vornColor operator*(const vornColor& o) const { return {r * o.r, g * o.g, b * o.b}; }
    vornColor operator*(float s) const { return {r * s, g * s, b * s}; }
    // The divisor is not tested: s must be non-zero, or channels become infinite or NaN.
    vornColor operator/(float s) const { return {r / s, g / s, b / s}; }
    vornColor& operator+=(const vornColor& o) {
        r += o.r;
        g += o.g;
        b += o.b;
        return *this;
    }
    vornColor& operator*=(const vornColor& o) {
        r *= o.r;
        g *= o.g;
        b *= o.b;
        return *this;
    }
    vornColor& operator*=(float s) {
        r *= s;
        g *= s;
        b *= s;
        return *this;
    }
    bool operator==(const vornColor& o) const { return r == o.r && g == o.g && b == o.b; }

    float max_component() const { return r > g ? (r > b ? r : b) : (g > b ? g : b); }
    float average() const { return (r + g + b) * (1.0f / 3.0f); }
    // Single value with the program's weights.
    float luma() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Exact test: a tiny or negative channel counts as not black.
    bool is_black() const { return r == 0.0f && g == 0.0f && b == 0.0f; }
};

inline vornColor operator*(float s, const vornColor& c) {
    return c * s;
}

static_assert(sizeof(vornColor) == 12, "vornColor is three packed floats");
