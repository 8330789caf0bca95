#pragma once
// What the camera image managers of a job that renders one frame after another (the annual
// overview's months, a movie's frames) share: the job and the handlers of its output provider,
// the frame's size, the gamma the renderer reports, the mask of valid pixels, the pictures drawn
// over every frame and the rows of the information panel.

#include <QImage>
#include <QMetaObject>
#include <array>
#include <memory>
#include <vector>

#include "content_manager.h"
#include "render_info.h"
#include "render_output.h"

class RenderJob;
class location_settings;
struct vornOptions;

namespace render_output {

class FrameSequenceImageManager : public CameraImageManager {
    Q_OBJECT
public:
    // `skyWeights` weight daylight-factor pictures; `planPicture` (may be null) is drawn over every
    // frame. A negative size counts as 0.
    FrameSequenceImageManager(int resultKind, const std::array<float, 3>& skyWeights,
                              float externalIlluminance, const location_settings& location, int width,
                              int height, std::unique_ptr<RenderJob> job, QImage planPicture,
                              QObject* parent = nullptr);
    ~FrameSequenceImageManager() override;

    void start() override;
    bool stopRendering() override;
    bool rendersImages() const override { return job_ != nullptr; }
    bool isFinished() const override { return finished_; }

    int width() const { return width_; }
    int height() const { return height_; }
    float gamma() const { return gamma_; }

protected:
    // The job's signals, in the manager's thread; none comes before the constructor has returned.
    virtual void beginFrame(int frame) = 0;
    virtual void copyBlock(const RenderOutputImageBlock& block, float progress) = 0;
    virtual void completeFrame(int frame) = 0;
    virtual void finishJob() = 0;

    // Cuts the job's signals and lets the job go; a subclass's destructor calls it first, so that
    // no signal reaches a half-destroyed manager.
    void releaseJob();
    // The measurement data of `pixels` (may be null) in the frame's size and the result's metric.
    MeasureData frameMeasureData(const std::vector<Rgb>* pixels) const;

    const int resultKind_;
    std::array<float, 3> skyWeights_;  // set again by the job's sky reference
    const int width_;
    const int height_;
    float gamma_ = 2.2f;
    int currentFrame_ = -1;
    bool finished_ = false;
    std::vector<bool> mask_;  // every pixel valid
    std::vector<QImage> overlays_;
    RenderInfo info_;  // its sky values come with the job (skyReference)

private:
    std::unique_ptr<RenderJob> job_;
    std::shared_ptr<RenderJobOutputProvider> provider_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace render_output
