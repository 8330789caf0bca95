#pragma once
// Colour mappers: turn one pixel of a result into the colour shown, saved or put into a movie.
// A mapper may hold an inner mapper that runs first, so chains are built from small steps.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "false_color_map.h"

namespace render_output {

using Rgb = std::array<float, 3>;

enum ColorMapping : int { FalseColor = 0, IsoContour = 1, NoMapping = 2 };

class ColorMapper {
public:
    ColorMapper() = default;
    ColorMapper(const ColorMapper&) = delete;
    ColorMapper& operator=(const ColorMapper&) = delete;
    virtual ~ColorMapper();

    virtual Rgb apply(const Rgb& in, int x, int y) const = 0;

    Rgb map(const Rgb& in, int x, int y) const {
        return inner_ ? apply(inner_->map(in, x, y), x, y) : apply(in, x, y);
    }
    std::array<int, 3> mapToRgb8(const Rgb& in, int x, int y) const {
        const Rgb c = map(in, x, y);
        return {int(c[0] * 255.0f), int(c[1] * 255.0f), int(c[2] * 255.0f)};
    }
    static std::int64_t pixelIndex(int x, int y, int width) { return std::int64_t(x + y * width); }

    // Takes ownership of the inner mapper, deleting any previous one.
    void setInner(ColorMapper* inner);
    const ColorMapper* inner() const { return inner_; }

private:
    ColorMapper* inner_ = nullptr;
};

// Owns chain and outer; outer becomes the head of the chain and is returned.
ColorMapper* composeColorMappers(ColorMapper* chain, ColorMapper* outer);

// Pixel value in the unit of the result's metric.
inline float pixelValue(const Rgb& c) {
    return 100.0f * (0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]);
}

// Base of the mappers that leave pixels outside their mask untouched.
class MaskedColorMapper : public ColorMapper {
protected:
    MaskedColorMapper(const std::vector<bool>* mask, int width, int height)
        : mask_(mask), width_(width), height_(height) {}
    bool mapsPixel(int x, int y) const {
        if (!mask_) return true;
        const std::int64_t i = pixelIndex(x, y, width_);
        return i < 0 || std::uint64_t(i) >= mask_->size() || (*mask_)[std::size_t(i)];
    }
    const std::vector<bool>* mask_;
    int width_;
    int height_;
};

class AverageColorMapper : public MaskedColorMapper {
public:
    AverageColorMapper(const std::vector<bool>* mask, int width, int height)
        : MaskedColorMapper(mask, width, height) {}
    Rgb apply(const Rgb& in, int x, int y) const override;
};

class DovuvudaFactorColorMapper : public MaskedColorMapper {
public:
    DovuvudaFactorColorMapper(float wr, float wg, float wb, const std::vector<bool>* mask, int width,
                              int height)
        : MaskedColorMapper(mask, width, height), wr_(wr), wg_(wg), wb_(wb) {}
    Rgb apply(const Rgb& in, int x, int y) const override;

private:
    float wr_, wg_, wb_;
};

class DirectColorMapper : public ColorMapper {
public:
    Rgb apply(const Rgb& in, int, int) const override { return in; }
};

class FalseColorMapper : public MaskedColorMapper {
public:
    FalseColorMapper(const FalseColorMap* map, float minimum, float maximum, const std::vector<bool>* mask,
                     int width, int height)
        : MaskedColorMapper(mask, width, height), map_(map), minimum_(minimum), maximum_(maximum) {}
    Rgb apply(const Rgb& in, int x, int y) const override;

private:
    const FalseColorMap* map_;
    float minimum_, maximum_;
};

class GammaCorrectionColorMapper : public MaskedColorMapper {
public:
    GammaCorrectionColorMapper(float exposure, float gamma, const std::vector<bool>* mask, int width,
                               int height);
    Rgb apply(const Rgb& in, int x, int y) const override;
    float correct(float v) const;

private:
    std::array<float, 1024> table_;
    float exposure_;
};

class IsoContourColorMapper : public MaskedColorMapper {
public:
    IsoContourColorMapper(const FalseColorMap* map, float minimum, float maximum, int lineHalfWidth,
                          const std::vector<Rgb>* source, const std::vector<bool>* mask, int width,
                          int height);
    Rgb apply(const Rgb& in, int x, int y) const override;
    // Band of the lower side of a contour through the pixel, or -1 when none passes it.
    int contourLevel(int x, int y) const;

    const std::vector<float>& levels() const { return levels_; }
    const std::vector<Rgb>& levelColors() const { return colors_; }

private:
    int band(int x, int y) const;

    std::vector<float> levels_;
    std::vector<Rgb> colors_;
    float minimum_, maximum_;
    int halfWidth_;
    float halfStep_ = 0.0f;
    const std::vector<Rgb>* source_;
};

}  // namespace render_output

Q_DECLARE_METATYPE(render_output::ColorMapping)
