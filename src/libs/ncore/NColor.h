#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

// A colour in one of five colour spaces, with conversions into the others, a tolerant
// comparison and a name. Header-only: the core, scene-graph and widget libraries all
// pass it around, and widgets convert once per pixel.
class NColor {
public:
    enum ColorSpace : int { XYZ = 0, RGB = 1, HSV = 2, CMYK = 3, Lab = 4 };

    using Float3 = std::array<float, 3>;
    using Float4 = std::array<float, 4>;

    // RGB white.
    NColor() = default;
    NColor(float r, float g, float b) : components_{r, g, b, 0.0f} {}

    static NColor fromXyz(float x, float y, float z) { return NColor(XYZ, x, y, z); }
    static NColor fromRgb(float r, float g, float b) { return NColor(RGB, r, g, b); }
    template <typename Vec3>
    static NColor fromRgb(const Vec3& rgb) {
        return NColor(RGB, float(rgb[0]), float(rgb[1]), float(rgb[2]));
    }
    static NColor fromHsv(float h, float s, float v) { return NColor(HSV, h, s, v); }
    static NColor fromCmyk(float c, float m, float y, float k) {
        NColor col(CMYK, c, m, y);
        col.components_[3] = k;
        return col;
    }
    static NColor fromLab(float l, float a, float b) { return NColor(Lab, l, a, b); }

    ColorSpace space() const { return space_; }
    const Float4& components() const { return components_; }

    std::string name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    Float3 toXyz() const {
        switch (space_) {
            case XYZ:
                return first3();
            case RGB:
                return rgbToXyz(first3());
            case HSV:
                return rgbToXyz(hsvToRgb(first3()));
            case CMYK:
                return rgbToXyz(cmykToRgb(components_));
            case Lab:
                return labToXyz(first3());
        }
        return {0.0f, 0.0f, 0.0f};
    }

    Float3 toRgb() const {
        switch (space_) {
            case RGB:
                return first3();
            case HSV:
                return hsvToRgb(first3());
            case CMYK:
                return cmykToRgb(components_);
            default:
                return xyzToRgb(toXyz());
        }
    }

    Float3 rgb() const { return toRgb(); }

    Float3 toHsv() const {
        if (space_ == HSV) return first3();
        const Float3 c = toRgb();
        const float mx = std::max({c[0], c[1], c[2]});
        const float mn = std::min({c[0], c[1], c[2]});
        if (std::fabs(mx - mn) < 0.0001f) return {0.0f, 0.0f, mx};
        const float d = mx - mn;
        const float s = d / mx;
        float h;
        if (std::fabs(c[0] - mx) < 0.0001f)
            h = (c[1] - c[2]) / d;
        else if (std::fabs(c[1] - mx) < 0.0001f)
            h = (c[2] - c[0]) / d + 2.0f;
        else
            h = (c[0] - c[1]) / d + 4.0f;
        h *= 60.0f;
        if (h < 0.0f) h += 360.0f;
        if (h >= 360.0f) h -= 360.0f;
        return {h, s, mx};
    }

    Float4 toCmyk() const {
        if (space_ == CMYK) return components_;
        const Float3 c = toRgb();
        const float k = std::min({1.0f - c[0], 1.0f - c[1], 1.0f - c[2]});
        if (std::fabs(k - 1.0f) < 0.0001f) return {0.0f, 0.0f, 0.0f, k};
        return {(1.0f - c[0] - k) / (1.0f - k), (1.0f - c[1] - k) / (1.0f - k),
                (1.0f - c[2] - k) / (1.0f - k), k};
    }

    Float3 toLab() const {
        if (space_ == Lab) return first3();
        const Float3 c = toXyz();
        auto f = [](float t) { return t > 0.008856f ? std::pow(t, 0.33333334f) : 7.787f * t + 0.13793103f; };
        const float fx = f(c[0] / 95.047f);
        const float fy = f(c[1] / 100.0f);
        const float fz = f(c[2] / 108.883f);
        return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
    }

    // Equal within the tolerance: 0.0001 per component in HSV when either colour is
    // HSV, else 0.001 per component of XYZ (on the 0..100 scale).
    bool isSameColor(const NColor& other) const { return compare(other, true); }
    bool isDifferentColor(const NColor& other) const { return compare(other, false); }
    bool operator==(const NColor& other) const { return isSameColor(other); }
    bool operator!=(const NColor& other) const { return isDifferentColor(other); }

    static Float3 srgbToLinear(Float3 c) {
        for (float& v : c) v = v > 0.04045f ? std::pow((v + 0.055f) / 1.055f, 2.4f) : v / 12.92f;
        return c;
    }

    static Float3 linearToSrgb(Float3 c) {
        for (float& u : c) u = u > 0.0031308f ? 1.055f * std::pow(u, 0.41666666f) - 0.055f : 12.92f * u;
        return c;
    }

private:
    NColor(ColorSpace space, float a, float b, float c) : space_(space), components_{a, b, c, 0.0f} {}

    Float3 first3() const { return {components_[0], components_[1], components_[2]}; }

    static Float3 rgbToXyz(const Float3& rgb) {
        Float3 l = srgbToLinear(rgb);
        for (float& v : l) v *= 100.0f;
        return {0.412453f * l[0] + 0.357580f * l[1] + 0.180423f * l[2],
                0.212671f * l[0] + 0.715160f * l[1] + 0.072169f * l[2],
                0.019334f * l[0] + 0.119193f * l[1] + 0.950227f * l[2]};
    }

    static Float3 xyzToRgb(const Float3& xyz) {
        const float x = xyz[0] / 100.0f, y = xyz[1] / 100.0f, z = xyz[2] / 100.0f;
        Float3 c = linearToSrgb({3.240479f * x - 1.537150f * y - 0.498535f * z,
                                 -0.969256f * x + 1.875992f * y + 0.041556f * z,
                                 0.055648f * x - 0.204043f * y + 1.057311f * z});
        for (float& v : c) v = v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
        return c;
    }

    static Float3 hsvToRgb(const Float3& hsv) {
        const float s = hsv[1], v = hsv[2];
        if (std::fabs(s) < 0.0001f) return {v, v, v};
        const float h = hsv[0] / 60.0f;
        const int i = int(std::floor(h));
        const float f = h - float(i);
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - f * s);
        const float t = v * (1.0f - (1.0f - f) * s);
        int sector = i % 6;
        if (sector < 0) sector += 6;
        switch (sector) {
            case 0:
                return {v, t, p};
            case 1:
                return {q, v, p};
            case 2:
                return {p, v, t};
            case 3:
                return {p, q, v};
            case 4:
                return {t, p, v};
            default:
                return {v, p, q};
        }
    }

    static Float3 cmykToRgb(const Float4& c) {
        const float k = c[3];
        return {1.0f - (c[0] * (1.0f - k) + k), 1.0f - (c[1] * (1.0f - k) + k),
                1.0f - (c[2] * (1.0f - k) + k)};
    }

    static Float3 labToXyz(const Float3& lab) {
        const float fy = (lab[0] + 16.0f) / 116.0f;
        const float fx = lab[1] / 500.0f + fy;
        const float fz = fy - lab[2] / 200.0f;
        auto g = [](float t) {
            const float t3 = t * t * t;
            return t3 > 0.008856f ? t3 : (t - 0.13793103f) / 7.787f;
        };
        return {95.047f * g(fx), 100.0f * g(fy), 108.883f * g(fz)};
    }

    bool compare(const NColor& other, bool same) const {
        Float3 a, b;
        float tolerance;
        if (other.space_ == HSV) {
            a = toHsv();
            b = other.first3();
            tolerance = 0.0001f;
        } else if (space_ == HSV) {
            a = first3();
            b = other.toHsv();
            tolerance = 0.0001f;
        } else {
            a = toXyz();
            b = other.toXyz();
            tolerance = 0.001f;
        }
        for (int i = 0; i < 3; ++i) {
            const float d = std::fabs(a[i] - b[i]);
            if (same && !(d < tolerance)) return false;
            if (!same && d > tolerance) return true;
        }
        return same;
    }

    ColorSpace space_ = RGB;
    Float4 components_{1.0f, 1.0f, 1.0f, 0.0f};
    std::string name_;
};

Q_DECLARE_METATYPE(NColor)

// The correlated colour temperature of an XYZ colour in kelvin (Robertson's method),
// or 0 when it has none.
inline float colorTemperatureFromXyz(const NColor::Float3& xyz) {
    struct Line {
        double r, u, v, t;
    };
    // Reciprocal temperature (per megakelvin) and u, v, slope of the isotemperature lines.
    static constexpr Line lines[31] = {
        {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},
        {20, 0.18133, 0.26846, -0.26876},  {30, 0.18208, 0.27119, -0.28539},
        {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
        {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},
        {80, 0.18740, 0.28668, -0.40955},  {90, 0.18880, 0.28997, -0.44278},
        {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
        {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901},
        {200, 0.21142, 0.32312, -1.0182},  {225, 0.21807, 0.32909, -1.2168},
        {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
        {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},
        {350, 0.25591, 0.34951, -2.9641},  {375, 0.26400, 0.35200, -3.5814},
        {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
        {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},
        {500, 0.30505, 0.35907, -11.324},  {525, 0.31320, 0.35968, -15.628},
        {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
        {600, 0.33724, 0.36051, -116.45},
    };
    float result = 0.0f;
    const float x = xyz[0], y = xyz[1], z = xyz[2];
    if (x < 1e-20f && y < 1e-20f && z < 1e-20f) return result;
    const float denom = x + 15.0f * y + 3.0f * z;
    const double u = 4.0f * x / denom;
    const double v = 6.0f * y / denom;
    double dPrev = 0.0;
    for (int i = 0; i < 31; ++i) {
        const double d = (v - lines[i].v) - lines[i].t * (u - lines[i].u);
        if (i > 0 && ((d < 0.0) != (dPrev < 0.0))) {
            const double dp = dPrev / std::sqrt(1.0 + lines[i - 1].t * lines[i - 1].t);
            const double di = d / std::sqrt(1.0 + lines[i].t * lines[i].t);
            const double p = dp / (dp - di);
            // The first line's reciprocal temperature is the smallest positive double,
            // not 0, so that 1 / r stays finite.
            const double rPrev = i - 1 == 0 ? DBL_MIN : lines[i - 1].r * 1e-6;
            const double ri = lines[i].r * 1e-6;
            result = float(1.0 / (rPrev + p * (ri - rPrev)));
            return result;
        }
        dPrev = d;
    }
    return result;
}

// The colour as a QColor, each channel clamped to 0..1 (not a number becomes 0); no
// display gamma.
inline QColor toQColor(const NColor& color) {
    auto clamp = [](float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); };
    const NColor::Float3 c = color.toRgb();
    return QColor::fromRgbF(clamp(c[0]), clamp(c[1]), clamp(c[2]), 1.0f);
}

inline NColor colorFromQColor(const QColor& color, const QString& name = QString()) {
    NColor c = NColor::fromRgb(float(color.redF()), float(color.greenF()), float(color.blueF()));
    c.setName(name.toStdString());
    return c;
}
