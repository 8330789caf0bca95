#pragma once
// Backgrounds: what the environment shows where no pin covers it. Colour and gradient are
// computed per row; an image background is prepared once into a blocked image of the painter's
// size (clamped, adjusted, blurred, tilted), which its rows copy.

#include <memory>
#include <string>
#include <vector>

#include "adjustment.h"
#include "blocked_image.h"
#include "env_brush.h"
#include "painter.h"

class vornSky;

namespace vorn::hdri {

class Background : public AlignedObject {
public:
    virtual ~Background() = default;
    virtual bool prepare(Painter& painter) = 0;
    // out: one block; u, v: 8 positions in [0, 1] (u from the left, v from the top).
    virtual void sampleBlock(float* out, const float* u, const float* v) const = 0;
    virtual bool isReady() const = 0;
    // blocks: the row's ceil(W / 8) blocks of 24 floats.
    virtual void fillRow(int32_t y, float latitude, float* blocks, int32_t count) const = 0;
};

class ColorBackground final : public Background {
public:
    explicit ColorBackground(const EnvColorBrush& d);
    ColorBackground(float r, float g, float b) : color_{r, g, b} {}
    bool prepare(Painter&) override { return true; }
    void sampleBlock(float* out, const float* u, const float* v) const override;
    bool isReady() const override { return true; }
    void fillRow(int32_t y, float latitude, float* blocks, int32_t count) const override;
    const float* color() const { return color_; }

private:
    float color_[3];
};

class GradientBackground final : public Background {
public:
    explicit GradientBackground(const EnvGradientBrush& d);
    bool prepare(Painter&) override { return true; }
    void sampleBlock(float* out, const float* u, const float* v) const override;
    bool isReady() const override { return true; }
    void fillRow(int32_t y, float latitude, float* blocks, int32_t count) const override;

private:
    AdjustmentKernel kernel_;
    std::shared_ptr<EnvGradientBrush> gradient_;
};

class PreparedImageBackground : public Background {
public:
    explicit PreparedImageBackground(const ColorAdjustment& a) : kernel_(a) {}
    void sampleBlock(float* out, const float* u, const float* v) const override;
    bool isReady() const override { return samplingCopy_.ok(); }
    void fillRow(int32_t y, float latitude, float* blocks, int32_t count) const override;
    const BlockedImage& image() const { return image_; }
    const BlockedImage& samplingCopy() const { return samplingCopy_; }
    float peak() const { return peak_; }

protected:
    // Blur, sampling copy for environment pins, tilt.
    bool postProcess(Painter& painter, float peak);
    // Adjusts a W x H RGB buffer of the painter's size into the blocked image, then post-processes.
    bool prepareFromBuffer(Painter& painter, const float* rgb);
    AdjustmentKernel kernel_;
    BlockedImage image_, samplingCopy_;
    float peak_ = 0.0f;
};

class ImageBackground final : public PreparedImageBackground {
public:
    explicit ImageBackground(const EnvImageBrush& d)
        : PreparedImageBackground(d.adjustment()), name_(d.imageName()) {}
    bool prepare(Painter& painter) override;

private:
    std::string name_;
};

// A background prepared from an RGB buffer of the painter's size (rows from the top): the form
// a rendered sky takes.
class BufferBackground final : public PreparedImageBackground {
public:
    BufferBackground(const ColorAdjustment& a, std::vector<float> rgb)
        : PreparedImageBackground(a), rgb_(std::move(rgb)) {}
    bool prepare(Painter& painter) override;

private:
    std::vector<float> rgb_;
};

// The renderer's sun and sky, rendered at the painter's size when prepared.
class SkyBackground final : public PreparedImageBackground {
public:
    SkyBackground(const ColorAdjustment& a, vornScene* scene, vornSky* sky)
        : PreparedImageBackground(a), scene_(scene), sky_(sky) {}
    bool prepare(Painter& painter) override;

private:
    vornScene* scene_;
    vornSky* sky_;
};

// The row pass of a preparation: reads the source's pixels into blocks, clamps them to non-negative
// values (NaN to 0), adjusts them and stores them; the peak is the brightest channel value.
struct RowSource {
    const float* buffer = nullptr;  // interleaved RGB rows from the top, width `bufferWidth`
    int32_t bufferWidth = 0;
    vornImage* image = nullptr;  // read bottom-up
    bool resample = false;
    float sx = 1.0f, sy = 1.0f;
};
bool adjustRows(const RowSource& source, const AdjustmentKernel& kernel, BlockedImage& destination,
                float& peak);

}  // namespace vorn::hdri
