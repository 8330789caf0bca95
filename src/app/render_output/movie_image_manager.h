#pragma once
// The camera image manager of a movie rendering: shows the frame being rendered, writes each
// finished frame as a PNG file into a private temporary folder and, when the job has finished,
// turns the frames into an MP4 movie and opens the movie's folder. A frame that cannot be written
// fails the movie, naming the frame.

#include <QImage>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "frame_sequence_image_manager.h"
#include "movie_job_parameters.h"

class QTemporaryDir;
class RenderJob;
class location_settings;

namespace render_output {

class MovieImageManager : public FrameSequenceImageManager {
    Q_OBJECT
public:
    // `skyIrradiance` weights daylight-factor frames; `planPicture` (may be null) is drawn over
    // every frame.
    MovieImageManager(int resultKind, const std::array<float, 3>& skyIrradiance, float externalIlluminance,
                      const location_settings& location, int width, int height,
                      std::unique_ptr<RenderJob> job, QImage planPicture, const movie_job_parameters& movie,
                      QObject* parent = nullptr);
    ~MovieImageManager() override;

    bool hasOverview() const override;
    OverviewPicture overviewPicture() const override;
    LegendDescription legendDescription() const override;
    bool isMeasurable() const override;

    std::size_t activeImageIndex() const override;
    bool setActiveImage(std::size_t index) override;
    std::size_t imageCount() const override;
    bool isImageReady(std::size_t index) const override;
    DisplayImage image(std::size_t index) const override;
    MeasureData measureData(std::size_t index) const override;
    void updateInfo(InfoWidget& info, std::size_t index) const override;
    void setupTools(ToolboxWidget& toolbox) override;

    // The folder the frames are written to; empty once it is gone (after the movie, or when it
    // could not be made).
    QString frameFolder() const;
    // The movie's file: the chosen path made absolute, ".mp4" appended unless it ends so.
    QString movieFile() const;
    // Frames per second x duration.
    int frameCount() const;

private:
    void beginFrame(int frame) override;
    void copyBlock(const RenderOutputImageBlock& block, float progress) override;
    // Saves the finished frame.
    void completeFrame(int frame) override;
    // Makes the movie.
    void finishJob() override;
    void removeFrameFolder();

    int failedFrame_ = -1;  // the first frame that could not be written, and why
    QString frameError_;
    std::vector<Rgb> frame_;
    float exposure_;
    QString moviePath_;
    int framesPerSecond_;
    int duration_;
    int startHour_;
    int endHour_;
    int startMinute_;
    int endMinute_;
    int month_;
    std::unique_ptr<QTemporaryDir> frameFolder_;
    QString frameFolderError_;  // why no folder for the frames could be made
};

}  // namespace render_output
