#pragma once
// Pins: circle shapes on the sphere of directions, their falloffs, and the colour, gradient and
// environment-copy pin brushes.

#include <memory>
#include <string>

#include "adjustment.h"
#include "env_brush.h"
#include "painter.h"
#include "vec8.h"

namespace vorn::hdri {

struct CirclePinGeometry {
    float longitude = 0.0f;  // of the centre, radians
    float latitude = 0.0f;   // of the centre, radians
    float radius = 0.1f;     // angular, radians
    float rotation = 0.0f;   // turns the pin's frame about its centre
    bool half = false;       // keep the half on the side of the rotated north axis
    int32_t falloffKind = 512;
    float falloffValue = 0.0f;
};

struct RectanglePinGeometry {
    float longitude = 0.0f;   // of the centre, radians
    float latitude = 0.0f;    // of the centre, radians
    float halfWidth = 0.1f;   // a: the largest angle along the rotated east direction
    float halfHeight = 0.1f;  // b: the same along the rotated north direction
    float rotation = 0.0f;
    bool half = false;          // keep the part with a positive angle towards the rotated north direction
    float cornerRadius = 0.0f;  // corners rounded above 1e-5
    int32_t falloffKind = 512;
    float falloffValue = 0.0f;
};

// The pin's frame: centre direction m, rotated east e and rotated north n.
struct PinFrame {
    float m[3], e[3], n[3];
};
PinFrame pinFrame(float longitude, float latitude, float rotation);

struct SphericalCap {
    SphericalCap(float longitude, float latitude, float radius);
    void latitudeBounds(float& lo, float& hi) const;
    // The longitudes of a row of latitude theta inside the cap; false when the row misses it.
    bool longitudeSpan(float theta, float& a, float& b) const;
    float centre[3], cosRadius, radius, longitude, latitude, cosLatitude, sinLatitude;
};

// Span lists: intervals of a row in (-pi, pi), an interval across the seam wrapped in two.
void spanAssign(SpanList& spans, float a, float b);
void spanIntersect(SpanList& spans, float a, float b);

// The falloffs of circle pins; null for a kind outside the table (16 to 20, 256, 512).
PinFalloff* makeCircleFalloff(const CirclePinGeometry& g);

// The falloffs of rectangle pins; null for a kind outside the table (32 to 37, 256, 512).
PinFalloff* makeRectangleFalloff(const RectanglePinGeometry& g);
// The angle between a rectangle's centre and its corners.
float rectangleCornerAngle(float a, float b);

class RectanglePinShape final : public PinShape {
public:
    RectanglePinShape(const RectanglePinGeometry& g, float filterAngle, PinFalloff* falloff);
    ~RectanglePinShape() override { delete falloff_; }
    void latitudeRange(float& lo, float& hi) const override;
    void rowSpans(float latitude, SpanList& spans) const override;
    void evaluate(PixelPacket& packet) const override;
    const PinFalloff& falloff() const override { return *falloff_; }
    float cornerAngle() const { return corner_; }
    bool rounded() const { return rounded_; }

private:
    PinFalloff* falloff_;
    bool half_;
    float corner_, a_, b_;
    bool rounded_;
    float lon_, lat_;
    PinFrame frame_;
    float filter_, cornerRadius_;
    std::unique_ptr<SphericalCap> caps_[4];
};

class CirclePinShape final : public PinShape {
public:
    // The falloff must exist (makeCircleFalloff of the geometry); the shape owns it.
    CirclePinShape(const CirclePinGeometry& g, float filterAngle, PinFalloff* falloff);
    ~CirclePinShape() override { delete falloff_; }
    void latitudeRange(float& lo, float& hi) const override { cap_.latitudeBounds(lo, hi); }
    void rowSpans(float latitude, SpanList& spans) const override;
    void evaluate(PixelPacket& packet) const override;
    const PinFalloff& falloff() const override { return *falloff_; }

private:
    PinFalloff* falloff_;
    bool half_;
    float radius_;
    SphericalCap cap_;
    float invRadius_, cosLat_, sinLat_, lon_, invFilter_, filter_;
    PinFrame frame_;
};

class ColorPinBrush final : public PinBrush {
public:
    explicit ColorPinBrush(const EnvColorBrush& d);
    void shade(const PixelPacket& packet, float* rgb, F8& alpha) const override;

private:
    F8 color_[3];
};

class GradientPinBrush final : public PinBrush {
public:
    GradientPinBrush(const EnvGradientBrush& d, int shapeType);
    int32_t requirements() const override { return 0x20; }
    void shade(const PixelPacket& packet, float* rgb, F8& alpha) const override;

private:
    bool rectangle_;
    std::shared_ptr<EnvGradientBrush> gradient_;
    float cos_, sin_;
    AdjustmentKernel kernel_;
};

// An image stretched over the pin: shape coordinates [-1, 1] to image [0, 1], looked up through the
// core's image with filtering when the pin edges are smooth.
class ImagePinBrush final : public PinBrush {
public:
    explicit ImagePinBrush(const EnvImageBrush& d)
        : PinBrush(d.blendMode(), 5), kernel_(d.adjustment()), name_(d.imageName()) {}
    ~ImagePinBrush() override;
    int32_t requirements() const override { return 0x20; }
    bool prepare(Painter& painter) override;
    void finish(Painter& painter) override;
    void shade(const PixelPacket& packet, float* rgb, F8& alpha) const override;

private:
    vornImage* image_ = nullptr;
    bool filtered_ = false;
    AdjustmentKernel kernel_;
    std::string name_;
};

class EnvironmentPinBrush final : public PinBrush {
public:
    explicit EnvironmentPinBrush(const EnvCopyBrush& d);
    int32_t requirements() const override { return 0x40; }
    void shade(const PixelPacket& packet, float* rgb, F8& alpha) const override;
    void useBackground(const Background* b) override { background_ = b; }

private:
    float R_[3][3];
    const Background* background_ = nullptr;
    AdjustmentKernel kernel_;
};

}  // namespace vorn::hdri
