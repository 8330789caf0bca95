// The backgrounds and the preparation of image backgrounds.

#include "background.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "blur.h"
#include "tilt.h"
#include "vorn/image.h"
#include "vorn/sky.h"

namespace vorn::hdri {

namespace {

// One colour for 8 pixels, with the planes at offsets 0, 8 and 16.
void fillBlock(float* b, const float c[3]) {
    for (int ch = 0; ch < 3; ++ch) F8(c[ch]).store(b + 8 * ch);
}

}  // namespace

// The intensity is multiplied in once here, so sampling and filling only copy a constant.
ColorBackground::ColorBackground(const EnvColorBrush& d) {
    const float i = d.adjustment().intensity;
    for (int k = 0; k < 3; ++k) color_[k] = i * d.color[k];
}

void ColorBackground::sampleBlock(float* out, const float*, const float*) const {
    fillBlock(out, color_);
}

void ColorBackground::fillRow(int32_t, float, float* blocks, int32_t count) const {
    for (int32_t k = 0; k < count; ++k) fillBlock(blocks + 24 * k, color_);
}

// Works on a clone of the brush. The cast is unchecked and relies on clone giving back the type of
// d.
GradientBackground::GradientBackground(const EnvGradientBrush& d) : kernel_(d.adjustment()) {
    std::shared_ptr<EnvBrush> c = d.clone();
    gradient_ = std::static_pointer_cast<EnvGradientBrush>(c->shared_from_this());
}

void GradientBackground::sampleBlock(float* out, const float*, const float* v) const {
    // Each lane has its own v, so the gradient is looked up one pixel at a time; the adjustment
    // then takes all eight together.
    for (int i = 0; i < 8; ++i) {
        float c[3];
        gradient_->colorAt(v[i], c);
        for (int ch = 0; ch < 3; ++ch) out[8 * ch + i] = c[ch];
    }
    kernel_.apply(out);
}

void GradientBackground::fillRow(int32_t, float latitude, float* blocks, int32_t count) const {
    // The factor is 1/pi: latitudes from -pi/2 to pi/2 map to 0..1, and the horizon at 0 gives
    // 0.5.
    const float t = latitude * 0.31830987f + 0.5f;
    float c[3];
    gradient_->colorAt(t, c);
    // A row has one latitude and so one colour, which is adjusted once and copied to every block.
    alignas(32) float block[24];
    fillBlock(block, c);
    kernel_.apply(block);
    for (int32_t k = 0; k < count; ++k) std::memcpy(blocks + 24 * k, block, sizeof block);
}

// Reads the copy that postProcess makes only when the painter has environment pins, so prepare
// must have run with them.
void PreparedImageBackground::sampleBlock(float* out, const float* u, const float* v) const {
    samplingCopy_.sampleBilinear(out, u, v);
}

void PreparedImageBackground::fillRow(int32_t y, float, float* blocks, int32_t count) const {
    // The stride counts pixels and a block holds 8, so no more blocks are copied than the row has.
    // Without a usable image or beyond its last row the output is left as it was.
    const int32_t n = std::min(count, image_.stride() / 8);
    if (image_.ok() && y < image_.height())
        std::memcpy(blocks, image_.block(0, y), size_t(n) * 24 * sizeof(float));
}

// Reads each row from the buffer or the image, adjusts it and stores it as blocks, with the rows
// spread over threads. peak receives the largest adjusted channel value, at least 0; it is not
// touched when the destination is unusable.
bool adjustRows(const RowSource& source, const AdjustmentKernel& kernel, BlockedImage& destination,
                float& peak) {
    const int32_t W = destination.width(), H = destination.height();
    if (!destination.ok()) return false;
    struct Body {
        const RowSource* source;
        const AdjustmentKernel* kernel;
        BlockedImage* destination;
        F8 peak;
        Body(const RowSource* s, const AdjustmentKernel* k, BlockedImage* d)
            : source(s), kernel(k), destination(d) {}
        // A split body shares the pointers but gathers its own peak, and join merges the two.
        // Bodies work on different rows, so no lock is needed.
        Body(Body& o, tbb::split) : source(o.source), kernel(o.kernel), destination(o.destination) {}
        void join(const Body& o) { peak = vmax(peak, o.peak); }
        void operator()(const tbb::blocked_range<int>& rows) {
            const int32_t W = destination->width();
            const vornImage* img = source->image;
            for (int y = rows.begin(); y != rows.end(); ++y)
                for (int32_t x0 = 0; x0 < W; x0 += 8) {
                    // Lanes past the right edge keep zero: at width 20 the third block fills lanes
                    // 0 to 3 and leaves 4 to 7 black.
                    alignas(32) float b[24] = {};
                    for (int l = 0; l < 8 && x0 + l < W; ++l) {
                        const int32_t x = x0 + l;
                        float rgb[3] = {0, 0, 0};
                        if (source->buffer) {
                            // The index is computed in 64 bits, as three floats per pixel can
                            // exceed 32 bits on large pictures.
                            const float* p = source->buffer + 3 * (int64_t(y) * source->bufferWidth + x);
                            rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
                        } else if (img && !source->resample) {
                            // Image rows are taken in reverse: with height 100, row 0 reads image
                            // row 99. Buffer rows above are taken as they come.
                            img->pixel(x, img->height - 1 - y, rgb);
                        } else if (img) {
                            // Takes one source pixel without blending. An image 4000 high on 1000
                            // rows has sy = 4, so row 999 reads image row 4000 - 3996 - 1 = 3.
                            img->pixel(int32_t(float(x) * source->sx),
                                       img->height - int32_t(float(y) * source->sy) - 1, rgb);
                        }
                        // The comparison is false for NaN as well, so NaN and negative input both
                        // enter the kernel as 0.
                        for (int ch = 0; ch < 3; ++ch) b[8 * ch + l] = rgb[ch] > 0.0f ? rgb[ch] : 0.0f;
                    }
                    kernel->apply(b);
                    for (int ch = 0; ch < 3; ++ch) peak = vmax(F8::load(b + 8 * ch), peak);
                    std::memcpy(destination->block(x0, y), b, sizeof b);
                }
        }
    };
    Body body(&source, &kernel, &destination);
    if (H >= 1 && W >= 1) {
        tbb::task_group_context context;
        tbb::parallel_reduce(tbb::blocked_range<int>(0, H, 1), body, tbb::auto_partitioner(), context);
    }
    peak = std::max(0.0f, hmax(body.peak));
    return true;
}

// Blurs, copies for the pins, then tilts. False means that a picture could not be allocated.
bool PreparedImageBackground::postProcess(Painter& painter, float peak) {
    BlurSettings blur(painter.blurValue());
    if (blur.isActive()) {
        painter.progressSet("Blur");
        blurImage(blur, image_, peak, &painter);
    }
    if (painter.hasEnvironmentPins()) {
        // Taken after the blur but before the tilt, so pins sample the blurred picture in its
        // unturned position.
        samplingCopy_ = image_.clone();
        if (!samplingCopy_.ok()) return false;
    }
    TiltSettings tilt(painter.tiltAzimuth(), painter.tiltAngle());
    if (tilt.isActive(image_.width())) {
        painter.progressSet("Tilt");
        // The tilt reads image_ while it writes, so it needs a second picture, which replaces the
        // first only once it is complete.
        BlockedImage turned;
        tiltImage(tilt, turned, image_);
        if (!turned.ok()) return false;
        image_ = std::move(turned);
        painter.progressAdd(float(image_.height()));
    }
    blur.releaseKernel();
    return true;
}

bool ImageBackground::prepare(Painter& painter) {
    vornImage* img = painter.loadImage(name_);
    if (!img) return false;
    const int32_t W = painter.width(), H = painter.height();
    BlockedImage fresh(W, H);
    // A painter of zero size is no failure; only a picture with pixels that could not be allocated
    // is. The loaded image has to be given back on this way out too.
    if (!fresh.ok() && int64_t(W) * H > 0) {
        painter.freeImage(img);
        return false;
    }
    image_ = std::move(fresh);
    painter.progressSet("Image Adjustments");
    RowSource src;
    src.image = img;
    if (img->width != W || img->height != H) {
        src.resample = true;
        // Source pixels per painter pixel: 4096 on 1024 gives 4.
        src.sx = float(img->width) / float(W);
        src.sy = float(img->height) / float(H);
    }
    float peak = 0.0f;
    adjustRows(src, kernel_, image_, peak);
    // The pixels are in image_ now, so the source is given back before blur and tilt ask for more
    // memory.
    painter.freeImage(img);
    painter.progressAdd(1.0f);
    peak_ = peak;
    return postProcess(painter, peak);
}

bool BufferBackground::prepare(Painter& painter) {
    const int32_t W = painter.width(), H = painter.height();
    // A buffer that is too short is filled up with black, because adjustRows reads width * height
    // * 3 floats without a check: 15000 for 100 by 50.
    if (int64_t(rgb_.size()) < int64_t(W) * H * 3) rgb_.resize(size_t(int64_t(W) * H * 3), 0.0f);
    return prepareFromBuffer(painter, rgb_.data());
}

// The common path of buffer and sky backgrounds. rgb must hold three floats for each painter pixel
// and is read only during adjustRows, so a temporary buffer will do.
bool PreparedImageBackground::prepareFromBuffer(Painter& painter, const float* rgb) {
    const int32_t W = painter.width(), H = painter.height();
    BlockedImage fresh(W, H);
    if (!fresh.ok() && int64_t(W) * H > 0) return false;
    image_ = std::move(fresh);
    painter.progressSet("Sun & Sky Adjustments");
    RowSource src;
    src.buffer = rgb;
    src.bufferWidth = W;
    float peak = 0.0f;
    adjustRows(src, kernel_, image_, peak);
    painter.progressAdd(1.0f);
    peak_ = peak;
    return postProcess(painter, peak);
}

}  // namespace vorn::hdri

namespace vorn::hdri {

bool SkyBackground::prepare(Painter& painter) {
    const int32_t W = painter.width(), H = painter.height();
    std::vector<float> rgb;
    // Running out of memory for the buffer is reported as false, like the other failures of
    // prepare.
    try {
        rgb.assign(size_t(int64_t(W) * H * 3), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    painter.progressSet("Sun & Sky");
    // Without a sky the buffer keeps its zeros and the background is prepared as black.
    if (sky_ && W > 0 && H > 0) sky_->render(scene_, rgb.data(), W, H);
    return prepareFromBuffer(painter, rgb.data());
}

}  // namespace vorn::hdri
