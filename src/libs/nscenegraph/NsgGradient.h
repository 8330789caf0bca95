/*
 * Holds a gradient as plain values: ColorGradient owns the stop list and hands out copies, so an
 * edited stop has to go back in through addColorStopAt(). Stops are ordered by location alone,
 * which sortStops() uses, while equality looks at all their values. Locations, slopes and colours
 * are stored as given, with no range check.
 */
#pragma once
// Colour gradient: stops (colour with alpha, location, two slopes) in an implicitly shared list,
// plus a blend flag. Copies share the list until one side writes.

#include <QList>

#include "NsgGlobal.h"
#include "vorn/values.h"

namespace nsg {

class NSG_EXPORT ColorGradientStop {
public:
    ColorGradientStop() = default;
    ColorGradientStop(const vornColor_rgba& color, float location, float slopeLeft, float slopeRight)
        : color_(color), location_(location), slopeLeft_(slopeLeft), slopeRight_(slopeRight) {}

    vornColor_rgba getColor() const { return color_; }
    void setColor(vornColor_rgba c) { color_ = c; }
    float getLocation() const { return location_; }
    void setLocation(float v) { location_ = v; }
    float getSlopeLeft() const { return slopeLeft_; }
    void setSlopeLeft(float v) { slopeLeft_ = v; }
    float getSlopeRight() const { return slopeRight_; }
    void setSlopeRight(float v) { slopeRight_ = v; }

    // Ordering and equality differ on purpose of use: two stops at 0.5 with different colours are
    // neither less than the other, yet not equal.
    bool operator<(const ColorGradientStop& o) const { return location_ < o.location_; }
    bool operator==(const ColorGradientStop& o) const {
        // Exact float comparison with no tolerance: a stop holding NaN is not even equal to
        // itself, and 0.0 equals -0.0.
        return color_.r == o.color_.r && color_.g == o.color_.g && color_.b == o.color_.b &&
               color_.a == o.color_.a && location_ == o.location_ && slopeLeft_ == o.slopeLeft_ &&
               slopeRight_ == o.slopeRight_;
    }
    bool operator!=(const ColorGradientStop& o) const { return !(*this == o); }

private:
    vornColor_rgba color_{0.0f, 0.0f, 0.0f, 1.0f};
    float location_ = 0.0f;
    float slopeLeft_ = 0.0f;
    float slopeRight_ = 0.0f;
};

class NSG_EXPORT ColorGradient {
public:
    ColorGradient() = default;
    ColorGradient(const ColorGradient& o) = default;
    // The source is left with an empty list but keeps its blend flag.
    ColorGradient(ColorGradient&& o) noexcept : stops_(std::exchange(o.stops_, {})), blend_(o.blend_) {}
    ColorGradient& operator=(const ColorGradient& o) = default;
    ColorGradient& operator=(ColorGradient&& o) noexcept {
        if (this != &o) {
            stops_ = std::exchange(o.stops_, {});
            blend_ = o.blend_;
        }
        return *this;
    }
    ~ColorGradient() = default;

    bool blend() const { return blend_; }
    void setBlend(bool b) { blend_ = b; }
    // i must lie in 0..getNStops() - 1, as QList::at() does not report a bad index in release
    // builds.
    ColorGradientStop colorStop(int i) const { return stops_.at(i); }
    // The returned list shares its data until written to; changing it leaves the gradient as it
    // was.
    QList<ColorGradientStop> getStops() const { return stops_; }
    unsigned int getNStops() const { return unsigned(stops_.size()); }

    void addColorStop(vornColor_rgba color, float location, float slopeLeft, float slopeRight);
    // Returns false and changes nothing if there is no stop at index. With sort set, the new stop
    // may end up at another index.
    bool addColorStopAt(unsigned index, vornColor_rgba color, float location, float slopeLeft,
                        float slopeRight, bool sort);
    void clearStops();
    void reset(const ColorGradient& other);
    void resizeStops(unsigned n);

    // Equal stop by stop (lists that share their data are equal without reading them) and blend.
    bool operator==(const ColorGradient& o) const;
    bool operator!=(const ColorGradient& o) const { return !(*this == o); }

private:
    void sortStops();
    QList<ColorGradientStop> stops_;
    bool blend_ = false;
};

}  // namespace nsg

// Four colour floats, the location and two slopes make 7 * 4 = 28 bytes; an added field or padding
// stops the build.
static_assert(sizeof(nsg::ColorGradientStop) == 28, "a gradient stop is seven 32-bit words");
