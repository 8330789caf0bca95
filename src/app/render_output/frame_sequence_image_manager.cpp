#include "frame_sequence_image_manager.h"

#include <algorithm>

#include "dovuvuda_metric.h"
#include "frame_blocks.h"
#include "render_job.h"
#include "vorn/scene.h"

namespace render_output {

FrameSequenceImageManager::FrameSequenceImageManager(int resultKind, const std::array<float, 3>& skyWeights,
                                                     float externalIlluminance,
                                                     const location_settings& location, int width, int height,
                                                     std::unique_ptr<RenderJob> job, QImage planPicture,
                                                     QObject* parent)
    : CameraImageManager(parent),
      resultKind_(resultKind),
      skyWeights_(skyWeights),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      mask_(std::size_t(width_) * std::size_t(height_), true),
      info_(resultKind, skyWeights, externalIlluminance, location),
      job_(std::move(job)) {
    if (!planPicture.isNull()) overlays_.push_back(std::move(planPicture));
    if (job_) provider_ = job_->outputProvider();
    if (provider_) {
        FrameHandlers handlers;
        handlers.renderOptions = [this](vornOptions* options) {
            if (options) gamma_ = options->gamma;
        };
        handlers.renderingFrame = [this](int frame) { beginFrame(frame); };
        handlers.putBlock = [this](const RenderOutputImageBlock& block, float progress) {
            copyBlock(block, progress);
        };
        handlers.completedFrame = [this](int frame) { completeFrame(frame); };
        handlers.finished = [this] { finishJob(); };
        handlers.skyReference = [this](float red, float green, float blue, float lux) {
            skyWeights_ = {red, green, blue};
            info_.skyIlluminance = skyWeights_;
            info_.externalIlluminance = lux;
        };
        connections_ = connectFrameHandlers(*provider_, this, std::move(handlers));
    }
}

FrameSequenceImageManager::~FrameSequenceImageManager() {
    releaseJob();
}

void FrameSequenceImageManager::releaseJob() {
    for (const QMetaObject::Connection& c : connections_) disconnect(c);
    connections_.clear();
    provider_.reset();
    job_.reset();
}

void FrameSequenceImageManager::start() {
    if (job_) job_->start();
}

bool FrameSequenceImageManager::stopRendering() {
    return job_ && job_->stop();
}

MeasureData FrameSequenceImageManager::frameMeasureData(const std::vector<Rgb>* pixels) const {
    MeasureData data;
    data.pixels = pixels;
    data.width = std::uint32_t(width_);
    data.height = std::uint32_t(height_);
    data.metric = dovuvuda_metric::metricForRenderType(resultKind_);
    return data;
}

}  // namespace render_output
