/*
 * Collects a movie's rendered frames one after another in a single buffer, saves each as a
 * numbered PNG and has the compressor join them. For each frame the order is beginFrame, which
 * blackens the buffer, copyBlock for its parts and completeFrame, which must save the picture
 * before the next beginFrame wipes it; finishJob comes last. Problems with the folder or a frame
 * do not stop the rendering: they are kept in members that finishJob consults before compressing.
 * The display and the saved files both come from image(), so they share colours and overlays.
 */
#include "movie_image_manager.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

#include "NMovieCompressor.h"
#include "NMovieParameters.h"
#include "NSaveFile.h"
#include "color_mapper.h"
#include "dovuvuda_metric.h"
#include "frame_blocks.h"
#include "info_widget.h"
#include "io/temporary_folder.h"
#include "render_job.h"
#include "user_prompts.h"
#include "vorn/scene.h"

namespace render_output {

namespace {

// Messages start at info level, so the debug lines about single frames stay silent unless debug
// output is switched on for this category.
Q_LOGGING_CATEGORY(movieLog, "solmere.render_output.movie", QtInfoMsg)

// The movie's path as the compressor gets it: made absolute, the format's suffix appended.
QString absoluteMoviePath(const QString& path) {
    // A relative path is resolved against the working directory at the time of the call.
    const QFileInfo info(path);
    NMovieParameters parameters;
    parameters.setMovieName(QDir(info.absolutePath()).filePath(info.fileName()), NMovieParameters::Mp4H264);
    return parameters.movieName();
}

}  // namespace

// The movie parameters hold the file name by reference; it is copied into moviePath_ here, so they
// need not outlive the constructor. The buffer can be sized from width_ and height_ because the
// base class is initialised before the members.
MovieImageManager::MovieImageManager(int resultKind, const std::array<float, 3>& skyIrradiance,
                                     float externalIlluminance, const location_settings& location, int width,
                                     int height, std::unique_ptr<RenderJob> job, QImage planPicture,
                                     const movie_job_parameters& movie, QObject* parent)
    : FrameSequenceImageManager(resultKind, skyIrradiance, externalIlluminance, location, width, height,
                                std::move(job), std::move(planPicture), parent),
      frame_(std::size_t(width_) * std::size_t(height_), Rgb{0.0f, 0.0f, 0.0f}),
      exposure_(movie.exposure),
      moviePath_(movie.movie_file),
      framesPerSecond_(movie.frame_rate),
      duration_(movie.duration),
      startHour_(movie.range_from_hour),
      endHour_(movie.range_to_hour),
      startMinute_(movie.range_from_minute),
      endMinute_(movie.range_to_minute),
      month_(location.month) {
    // A private folder of its own: a predictable name in the shared temporary folder could be
    // taken over by another user before the frames are written.
    QString why;
    const QString name = temporary_template(QStringLiteral("pelk_movie_XXXXXX"), &why);
    if (name.isEmpty()) {
        frameFolderError_ = tr("no folder for its frames could be made: %1").arg(why);
        qCWarning(movieLog, "No folder for the movie frames: %s", qUtf8Printable(why));
        return;
    }
    // QTemporaryDir replaces the six X at the end of the template with characters that make the
    // name unique.
    frameFolder_ = std::make_unique<QTemporaryDir>(name);
    if (!frameFolder_->isValid()) {
        frameFolderError_ = tr("no folder for its frames could be made in %1: %2")
                                .arg(QDir::toNativeSeparators(QDir::tempPath()), frameFolder_->errorString());
        qCWarning(movieLog, "No folder for the movie frames: %s",
                  qUtf8Printable(frameFolder_->errorString()));
        // Dropped after its error text has been read. From here on a null frameFolder_ is the one
        // sign that there is nowhere to save frames; completeFrame and finishJob both test for it.
        frameFolder_.reset();
    }
}

MovieImageManager::~MovieImageManager() {
    // The job goes first, while the frame buffer and the folder it feeds still exist.
    releaseJob();
    removeFrameFolder();
}

QString MovieImageManager::frameFolder() const {
    return frameFolder_ ? frameFolder_->path() : QString();
}

QString MovieImageManager::movieFile() const {
    return absoluteMoviePath(moviePath_);
}

int MovieImageManager::frameCount() const {
    // 25 frames per second for 10 seconds make 250 frames. The result is 0 when either value is 0,
    // which updateInfo allows for.
    return framesPerSecond_ * duration_;
}

// May be called again when the folder is already gone, as the destructor does after finishJob.
void MovieImageManager::removeFrameFolder() {
    // The temporary folder removes itself with its contents.
    frameFolder_.reset();
}

// ---- provider signals

void MovieImageManager::beginFrame(int frame) {
    runGuarded("Beginning a movie frame", [&] {
        // Blackened first, so that areas whose blocks have not arrived yet do not show the
        // previous frame.
        std::fill(frame_.begin(), frame_.end(), Rgb{0.0f, 0.0f, 0.0f});
        currentFrame_ = frame;
        // Clamped because a negative number would turn into a huge one as std::size_t.
        emit beginRenderingImage(std::size_t(std::max(frame, 0)));
    });
}

void MovieImageManager::copyBlock(const RenderOutputImageBlock& block, float progress) {
    runGuarded("Copying a block of a movie frame", [&] {
        // A block before the first frame belongs to no frame.
        if (currentFrame_ < 0) return;
        copyImageBlock(block, frame_, width_, height_);
        emit renderProgress(double(progress));
    });
}

void MovieImageManager::completeFrame(int frame) {
    runGuarded("Saving a movie frame", [&] {
        // Frames are numbered from 1; their files from 0, as the compressor's sequence wants.
        if (frame >= 1 && frameFolder_ && width_ > 0 && height_ > 0) {
            // The index has no influence here: image() renders whatever the buffer holds now.
            const DisplayImage picture = image(std::size_t(std::max(currentFrame_, 0)));
            QImage out(width_, height_, QImage::Format_RGB888);
            // A new QImage has undefined pixels, so any part the scaled drawing leaves uncovered
            // would otherwise be garbage.
            out.fill(Qt::black);
            {
                // The inner block ends the painter before the image is encoded below.
                QPainter painter(&out);
                drawImageScaled(picture.image, painter, QPoint(0, 0), QSize(width_, height_));
            }
            qCDebug(movieLog) << "Save frame" << frame << "to disk";
            // Frame 1 becomes 0.png and frame 12 becomes 11.png, without leading zeros; this has
            // to match the %d.png pattern given to the compressor in finishJob.
            const QString path = QDir(frameFolder_->path()).filePath(QStringLiteral("%1.png").arg(frame - 1));
            // A frame that cannot be written would leave a gap in the movie: the movie fails instead,
            // naming the first such frame.
            QByteArray png;
            // Encoded in memory first, so a picture that fails to encode never reaches the disk
            // and gets its own error text.
            QBuffer buffer(&png);
            QString error;
            if (!buffer.open(QIODevice::WriteOnly) || !out.save(&buffer, "PNG"))
                error = tr("the picture could not be encoded");
            else
                NSaveFile::save(path, png, &error);
            if (!error.isEmpty()) {
                qCWarning(movieLog, "Could not write the movie frame %s: %s", qUtf8Printable(path),
                          qUtf8Printable(error));
                // Later failures are logged but do not replace the first one. Rendering goes on.
                if (failedFrame_ < 0) {
                    failedFrame_ = frame;
                    frameError_ = error;
                }
            }
        }
        // Sent whether or not the file was written, with the frame's own number and not the
        // file's.
        emit doneRenderingImage(std::size_t(std::max(frame, 0)));
    });
}

void MovieImageManager::finishJob() {
    runGuarded("Making the movie", [&] {
        // Set before any signal, because isImageReady and setActiveImage depend on it and a
        // listener may ask them straight away.
        finished_ = true;
        const QString target = movieFile();
        // Frames were rendered but had nowhere to go: the movie is not made, which the user is told.
        if (currentFrame_ != -1 && !frameFolder_ && !frameFolderError_.isEmpty()) {
            qCWarning(movieLog, "The movie %s could not be made: %s", qUtf8Printable(target),
                      qUtf8Printable(frameFolderError_));
            user_prompts::current().warning(nullptr, tr("Making the movie failed"),
                                            tr("The movie \"%1\" could not be made: %2")
                                                .arg(QDir::toNativeSeparators(target), frameFolderError_));
            emit doneRenderingAllImages();
            return;
        }
        const bool haveFrames =
            currentFrame_ != -1 && frameFolder_ &&
            !QDir(frameFolder_->path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                 .isEmpty();
        if (!haveFrames) {
            removeFrameFolder();
            emit doneRenderingAllImages();
            return;
        }

        // One missing number would break the sequence, so a single failed frame stops the movie
        // even when the others were saved: if frame 3 failed, 2.png is missing.
        if (failedFrame_ >= 0) {
            removeFrameFolder();
            const QString why = tr("frame %1 could not be written: %2").arg(failedFrame_).arg(frameError_);
            qCWarning(movieLog, "The movie %s could not be made: %s", qUtf8Printable(target),
                      qUtf8Printable(why));
            user_prompts::current().warning(
                nullptr, tr("Making the movie failed"),
                tr("The movie \"%1\" could not be made: %2").arg(QDir::toNativeSeparators(target), why));
            emit doneRenderingAllImages();
            return;
        }
        NMovieParameters parameters;
        parameters.setFps(float(framesPerSecond_));
        parameters.setInputFrames(QDir(frameFolder_->path()).absolutePath(), QStringLiteral("%d.png"));
        // The target already has its suffix from movieFile(); setting it again does not add a
        // second one.
        parameters.setMovieName(target, NMovieParameters::Mp4H264);
        NMovieCompressor compressor(nullptr);
        const bool made = compressor.performCompression(parameters);
        // The error text is fetched here, and the folder is removed next whatever the outcome,
        // since the frames are of no use after the compressor returns.
        const QString error = made ? QString() : compressor.errorString();
        removeFrameFolder();

        if (made) {
            // Opens the folder that contains the movie, not the movie itself.
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(parameters.movieName()).absolutePath()));
        } else {
            qCWarning(movieLog, "The movie %s could not be made: %s", qUtf8Printable(parameters.movieName()),
                      qUtf8Printable(error));
            user_prompts::current().warning(
                nullptr, tr("Making the movie failed"),
                tr("The movie \"%1\" could not be made: %2")
                    .arg(QDir::toNativeSeparators(parameters.movieName()), error));
        }
        // The early returns above send this signal too, so listeners learn that the job is over
        // even when no movie was made.
        emit doneRenderingAllImages();
    });
}

// ---- content manager

bool MovieImageManager::hasOverview() const {
    return false;
}

OverviewPicture MovieImageManager::overviewPicture() const {
    return OverviewPicture::empty();
}

LegendDescription MovieImageManager::legendDescription() const {
    return LegendDescription::none();
}

bool MovieImageManager::isMeasurable() const {
    return false;
}

std::size_t MovieImageManager::activeImageIndex() const {
    return std::size_t(std::max(currentFrame_, 0));
}

bool MovieImageManager::setActiveImage(std::size_t) {
    // One buffer: there is nothing to switch to, only a finished movie to show again.
    if (!finished_) return false;
    emit newActiveImage();
    return true;
}

std::size_t MovieImageManager::imageCount() const {
    // One buffer, holding the frame being rendered or the last one: the frames before it live only
    // in the movie.
    return currentFrame_ >= 0 ? 1 : 0;
}

bool MovieImageManager::isImageReady(std::size_t) const {
    // Ready means the whole job has finished; a single completed frame does not count.
    return finished_;
}

DisplayImage MovieImageManager::image(std::size_t) const {
    ColorMapper* base = nullptr;
    // The result kind picks the first mapper: 1 averages, 2 applies the three sky weights, and any
    // other value maps directly. The gamma correction with the movie's exposure is then composed
    // with it.
    if (resultKind_ == 1)
        base = new AverageColorMapper(&mask_, width_, height_);
    else if (resultKind_ == 2)
        base = new DovuvudaFactorColorMapper(skyWeights_[0], skyWeights_[1], skyWeights_[2], &mask_, width_,
                                             height_);
    else
        base = new DirectColorMapper;
    const std::unique_ptr<ColorMapper> chain(composeColorMappers(
        base, new GammaCorrectionColorMapper(exposure_, gamma_, &mask_, width_, height_)));
    return renderDisplayImage(frame_, unsigned(width_), unsigned(height_), *chain, overlays_);
}

MeasureData MovieImageManager::measureData(std::size_t) const {
    // The index is ignored: the data come from the one buffer, whichever frame it holds.
    return frameMeasureData(&frame_);
}

void MovieImageManager::updateInfo(InfoWidget& info, std::size_t) const {
    info_.showIn(info);
    const int n = frameCount();
    qCDebug(movieLog) << "Frame" << currentFrame_ << "of" << n;
    // The start time serves as the fallback when there are no frames to spread over the range. A
    // start of 9:30 gives 34200 seconds, which the division below turns back into 9 and 30;
    // leftover seconds are cut off.
    int seconds = (startHour_ * 60 + startMinute_) * 60;
    if (n > 0)
        seconds = RenderTaskMovie::frameSeconds(startHour_, startMinute_, endHour_, endMinute_, n,
                                                std::max(currentFrame_, 0));
    info.setTime(month_, seconds / 3600, (seconds % 3600) / 60);
}

void MovieImageManager::setupTools(ToolboxWidget&) {}

}  // namespace render_output
