#pragma once
// The environment painter: paints a latitude-longitude HDR environment from a background
// description and pins laid over it. Column x has longitude ((x + 0.5) / W - 0.5) 2 pi, row y
// latitude (0.5 - (y + 0.5) / H) pi (row 0 at the top); pixel (x, y) is element y W + x.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "env_brush.h"
#include "vec8.h"

struct vornScene;
class vornImage;

namespace vorn::hdri {

enum PainterType : int32_t { kPainterAVX2 = 2 };

struct PaintOptions {
    bool smoothEdges = false;
    bool cacheBackground = false;
};

struct EnvironmentImage {
    EnvironmentImage(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(int64_t(w) * h) * 3) {}
    int32_t width, height;
    std::vector<float> pixels;  // R G B per pixel, rows from the top
};

struct CirclePinGeometry;
struct RectanglePinGeometry;

class IPainter {
public:
    virtual ~IPainter() = default;
    virtual void setScene(vornScene* scene) = 0;
    virtual void setResolution(int32_t width, int32_t height) = 0;
    virtual bool setResolutionFromImage(const std::string& name) = 0;
    virtual void setOptions(const PaintOptions& options) = 0;
    virtual bool setBackground(const std::shared_ptr<EnvBrush>& description) = 0;
    virtual bool addRectanglePin(const RectanglePinGeometry& geometry,
                                 const std::shared_ptr<EnvBrush>& brush) = 0;
    virtual bool addCirclePin(const CirclePinGeometry& geometry, const std::shared_ptr<EnvBrush>& brush) = 0;
    virtual bool isAvailable() = 0;
    virtual bool hasBackground() = 0;
    virtual bool isBackgroundPrepared() = 0;
    virtual std::shared_ptr<EnvironmentImage> paint() = 0;
    virtual void clear() = 0;
    virtual PainterType type() = 0;
};

// Objects with 8-lane members come from the core's aligned allocator.
struct AlignedObject {
    static void* operator new(size_t bytes);
    static void operator delete(void* p);
};

// 8 pixels on their way through a pin's shape, falloff and brush.
struct alignas(32) PixelPacket {
    int32_t flags = 0;  // 0x10 smooth edges, 0x20 shape coordinates wanted, 0x40 pin-frame direction
    F8 longitude, latitude, sinLatitude, cosLatitude;
    F8 u, v;
    F8 derivatives[4];
    F8 mask;
    F8 frameX, frameY, frameZ;
    F8 coverage;
    F8 R, G, B;
};

using SpanList = std::vector<std::pair<float, float>>;

class PinFalloff {
public:
    virtual ~PinFalloff() = default;
    virtual F8 evaluate(const PixelPacket& packet) const = 0;
};

class PinShape : public AlignedObject {
public:
    virtual ~PinShape() = default;
    virtual void latitudeRange(float& lo, float& hi) const = 0;
    virtual void rowSpans(float latitude, SpanList& spans) const = 0;
    virtual void evaluate(PixelPacket& packet) const = 0;
    virtual const PinFalloff& falloff() const = 0;
};

class Background;
class Painter;

// Fills a pin: produces a colour and a coverage for 8 pixels and combines them with the colour
// already there by the blend mode (0 add, 1 scale, 2 mix, 3 screen).
class PinBrush : public AlignedObject {
public:
    PinBrush(int32_t blendMode, int32_t kind) : blendMode_(blendMode), kind_(kind) {}
    virtual ~PinBrush() = default;
    virtual bool prepare(Painter&) { return true; }
    virtual void finish(Painter&) {}
    virtual int32_t requirements() const { return 0; }
    // rgb: one block (24 floats, 32-byte aligned); alpha: 8 coverage values.
    virtual void shade(const PixelPacket& packet, float* rgb, F8& alpha) const = 0;
    void blend(PixelPacket& packet) const;
    int32_t kind() const { return kind_; }
    int32_t blendMode() const { return blendMode_; }
    // Environment-copy brushes look into the painter's current background.
    virtual void useBackground(const Background*) {}

private:
    int32_t blendMode_, kind_;
};

struct BlurSettings;
struct TiltSettings;

class Painter final : public IPainter, public AlignedObject {
public:
    explicit Painter(PainterType type) : type_(type) {}
    ~Painter() override;

    void setScene(vornScene* scene) override { scene_ = scene; }
    void setResolution(int32_t width, int32_t height) override;
    bool setResolutionFromImage(const std::string& name) override;
    void setOptions(const PaintOptions& options) override {
        smoothEdges_ = options.smoothEdges;
        cacheBackground_ = options.cacheBackground;
    }
    bool setBackground(const std::shared_ptr<EnvBrush>& description) override;
    bool addRectanglePin(const RectanglePinGeometry& geometry,
                         const std::shared_ptr<EnvBrush>& brush) override;
    bool addCirclePin(const CirclePinGeometry& geometry, const std::shared_ptr<EnvBrush>& brush) override;
    bool isAvailable() override { return true; }
    bool hasBackground() override { return background_ != nullptr; }
    bool isBackgroundPrepared() override { return prepared_; }
    std::shared_ptr<EnvironmentImage> paint() override;
    void clear() override;
    PainterType type() override { return type_; }

    // Services of the backgrounds and brushes.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool smoothEdges() const { return smoothEdges_; }
    bool hasEnvironmentPins() const { return hasEnvironmentPins_; }
    float blurValue() const { return blur_ > 0.0f ? blur_ : 0.0f; }
    float tiltAzimuth() const { return tiltAzimuth_; }
    float tiltAngle() const { return tiltAngle_; }
    vornImage* loadImage(const std::string& name);
    void freeImage(vornImage* image);
    void progressSet(const char* text);
    void progressAdd(float value);
    void progressAddFraction(float a, float b);
    vornScene* scene() const { return scene_; }
    const Background* background() const { return background_; }

    // The angle of the edge filter width in the coarser of the two image directions.
    float filterAngle() const;
    // The largest image, in pixels.
    static constexpr int64_t kMaxPixels = int64_t(1) << 31;

private:
    struct PinEntry {
        PinShape* shape = nullptr;
        PinBrush* brush = nullptr;
        int32_t firstRow = 0, lastRow = -1;
    };
    void replaceBackground(Background* b);
    bool addPin(PinShape* shape, const std::shared_ptr<EnvBrush>& brush, int shapeType);
    PinBrush* makePinBrush(const EnvBrush& description, int shapeType);
    void destroyPins();
    void paintPins(EnvironmentImage* image);

    vornScene* scene_ = nullptr;
    Background* background_ = nullptr;
    std::list<PinEntry> pins_;
    bool smoothEdges_ = false;
    bool hasEnvironmentPins_ = false;
    float edgeFilterWidth_ = 1.5f;
    int32_t width_ = 0, height_ = 0;
    float blur_ = 0.0f, tiltAzimuth_ = 0.0f, tiltAngle_ = 0.0f;
    bool cacheBackground_ = false;
    bool prepared_ = false;
    PainterType type_;
    friend class RowWorker;
};

namespace blockedAVX2 {
__attribute__((visibility("default"))) IPainter* createPainter(PainterType type);
}

}  // namespace vorn::hdri

extern "C" {
__attribute__((visibility("default"))) vorn::hdri::IPainter* createAVX2Painter();
__attribute__((visibility("default"))) void destroyAVX2Painter(vorn::hdri::IPainter* painter);
}
