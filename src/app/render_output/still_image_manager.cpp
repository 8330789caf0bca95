/*
 * Follows one render job from its first block to its end and keeps the unmapped pixels, so display
 * colours can be derived again at any time. The constructor connects to the job's output provider
 * before start() can run the job; the handlers then take the gamma, store blocks and pass progress
 * on. Only a finish without an earlier failure sets finished_, which makes the image ready,
 * measurable and selectable. image() does not wait for that and shows what has arrived so far.
 */
#include "still_image_manager.h"

#include <algorithm>

#include "color_mapping_toolset.h"
#include "dovuvuda_metric.h"
#include "frame_blocks.h"
#include "info_widget.h"
#include "location_settings.h"
#include "render_job.h"
#include "render_output.h"
#include "tool_containers.h"
#include "vorn/scene.h"

namespace render_output {

// The frame and mask are sized from the clamped members, which works because width_ and height_
// are declared before them. The mask stays true everywhere: a camera picture has no outside.
StillImageManager::StillImageManager(int resultType, const std::array<float, 3>& skyIlluminance,
                                     float externalIlluminance, const location_settings& location, int width,
                                     int height, std::unique_ptr<ColorMappingToolset> toolset,
                                     std::unique_ptr<RenderJob> job, std::unique_ptr<QImage> overlay,
                                     QObject* parent)
    : CameraImageManager(parent),
      resultType_(resultType),
      skyIlluminance_(skyIlluminance),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      job_(std::move(job)),
      frame_(std::size_t(width_) * std::size_t(height_), Rgb{0.0f, 0.0f, 0.0f}),
      mask_(std::size_t(width_) * std::size_t(height_), true),
      toolset_(std::move(toolset)),
      info_(resultType, skyIlluminance, externalIlluminance, location) {
    qRegisterMetaType<RenderOutputImageBlock>("RenderOutputImageBlock");
    if (job_) {
        provider_ = job_->outputProvider();
        connectProvider();
    }
    // A changed mapping parameter only recolours the stored frame; nothing is rendered again.
    if (toolset_)
        connect(toolset_.get(), &ColorMappingToolset::parameterChanged, this,
                &CameraImageManager::activeImageChanged);
    if (overlay && !overlay->isNull()) overlays_.push_back(*overlay);
}

// The handlers capture this and write to members. The QObject base would cut the connections only
// after those members are destroyed, so they are cut here first.
StillImageManager::~StillImageManager() {
    // The provider is shared with the job's task, which may still be running: cut our connections
    // before the job goes.
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    connections_.clear();
    provider_.reset();
    toolset_.reset();
    job_.reset();
}

// Translates the provider's events into this manager's signals. There is one image, so the frame
// number is ignored and 0 is reported. The connections are kept for the destructor.
void StillImageManager::connectProvider() {
    RenderJobOutputProvider* p = provider_.get();
    if (!p) return;
    FrameHandlers handlers;
    handlers.renderOptions = [this](vornOptions* options) { onRenderOptions(options); };
    handlers.renderingFrame = [this](int) { emit beginRenderingImage(0); };
    // The block is stored before the progress is announced, so a listener that redraws on progress
    // already sees it.
    handlers.putBlock = [this](const RenderOutputImageBlock& block, float progress) {
        putBlock(block);
        emit renderProgress(double(progress));
    };
    handlers.completedFrame = [this](int) { emit doneRenderingImage(0); };
    handlers.finished = [this] {
        // A failed job ends too, but its picture is not a result to measure or finish on.
        if (failed_ || finished_) return;
        finished_ = true;
        emit doneRenderingAllImages();
    };
    connections_ = connectFrameHandlers(*p, this, std::move(handlers));
    connections_.push_back(
        connect(p, &RenderJobOutputProvider::renderJobFailed, this, [this](QString message) {
            failed_ = true;
            emit renderJobFailed(message);
        }));
}

// Adds a second set of handlers with only the sky reference filled in, beside those of
// connectProvider. Without a job it does nothing. No signal follows the new values; they show the
// next time the picture or panel is asked for.
void StillImageManager::useJobSkyReference(bool withSky) {
    if (!job_ || !provider_) return;
    job_->setSkyReferenceWanted(true);
    FrameHandlers handlers;
    handlers.skyReference = [this, withSky](float red, float green, float blue, float lux) {
        info_.externalIlluminance = lux;
        if (!withSky) return;
        skyIlluminance_ = {red, green, blue};
        info_.skyIlluminance = skyIlluminance_;
    };
    for (const QMetaObject::Connection& c : connectFrameHandlers(*provider_, this, std::move(handlers)))
        connections_.push_back(c);
}

void StillImageManager::onRenderOptions(const vornOptions* options) {
    if (options) gamma_ = options->gamma;
}

void StillImageManager::start() {
    if (job_) job_->start();
}

bool StillImageManager::stopRendering() {
    return job_ && job_->stop();
}

// The range scan covers the whole frame, and the short-circuit keeps it to false colours. Pixels
// not yet rendered are 0 and so do not push the result above a positive maximum.
LegendDescription StillImageManager::legendDescription() const {
    if (!toolset_) return LegendDescription::none();
    LegendDescription legend = toolset_->legendDescription(resultType_);
    legend.notComputed = leftOut_;
    // False colours compare the rendered values themselves with the range.
    legend.aboveRange = legend.mode == FalseColor && valuesAboveRange(frame_, &mask_, legend.maximum);
    return legend;
}

// Inserted at the front to lie beneath the constructor's overlay. Only the first non-null hatch
// counts; later calls are ignored.
void StillImageManager::setLeftOut(const QImage& hatch) {
    if (hatch.isNull() || leftOut_) return;
    overlays_.insert(overlays_.begin(), hatch);
    leftOut_ = true;
}

bool StillImageManager::isMeasurable() const {
    return finished_;
}

bool StillImageManager::isImageReady(std::size_t) const {
    return finished_;
}

// Nothing is switched, as 0 is the only index; the signal merely announces the finished picture.
bool StillImageManager::setActiveImage(std::size_t index) {
    if (!finished_ || index != 0) return false;
    emit newActiveImage();
    return true;
}

// A 4 by 3 block needs at least 12 pixels; with 11 it is dropped. The signs are tested first
// because a negative size would become huge in the unsigned product.
void StillImageManager::putBlock(const RenderJobOutput::ImageBlock& block) {
    // A block whose pixels do not fill its size is damaged: dropped whole.
    if (block.width <= 0 || block.height <= 0 ||
        block.pixels.size() < std::size_t(block.width) * std::size_t(block.height))
        return;
    copyImageBlock(block, frame_, width_, height_);
}

DisplayImage StillImageManager::image(std::size_t) const {
    if (!toolset_ || width_ == 0 || height_ == 0)
        return blankDisplayImage(unsigned(width_), unsigned(height_));
    const Rgb reference{skyIlluminance_[0], skyIlluminance_[1], skyIlluminance_[2]};
    auto mapper =
        toolset_->createColorMapper(resultType_, reference, gamma_, &frame_, &mask_, width_, height_);
    return renderDisplayImage(frame_, unsigned(width_), unsigned(height_), *mapper, overlays_);
}

// Points at the live frame, so it must not outlive the manager; isMeasurable() tells whether the
// frame is complete.
MeasureData StillImageManager::measureData(std::size_t) const {
    MeasureData data;
    data.pixels = &frame_;
    data.width = std::uint32_t(width_);
    data.height = std::uint32_t(height_);
    data.metric = dovuvuda_metric::metricForRenderType(resultType_);
    return data;
}

void StillImageManager::updateInfo(InfoWidget& info, std::size_t) const {
    info_.showIn(info);
}

void StillImageManager::setupTools(ToolboxWidget& toolbox) {
    if (toolset_) toolset_->setupTools(resultType_, toolbox);
}

}  // namespace render_output
