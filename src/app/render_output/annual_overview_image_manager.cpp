/*
 * Collects the frames of a render job, one RGB buffer per month, and serves them as display
 * images, legend, measure data and one side-by-side picture. The job's progress comes in through
 * beginFrame, copyBlock, completeFrame and finishJob: the first appends a buffer to frames_, and
 * blocks go into the last one. While the job runs, activeMonth_ follows the newest frame;
 * finished_ then opens the overview, measuring and setActiveImage. Indices into frames_ count from
 * 0, the months in signals and in the month box from 1.
 */
#include "annual_overview_image_manager.h"

#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "color_mapping_toolset.h"
#include "dovuvuda_metric.h"
#include "frame_blocks.h"
#include "info_widget.h"
#include "p_widgets.h"
#include "render_job.h"
#include "tool_containers.h"
#include "tool_widgets.h"
#include "vorn/scene.h"

namespace render_output {

namespace {
// Limits the length of frames_ and the month number that updateInfo shows.
constexpr std::size_t kMonths = 12;
// Twelve months in four columns fill three rows.
constexpr int kColumns = 4;
}  // namespace

AnnualOverviewImageManager::AnnualOverviewImageManager(
    int resultKind, const std::array<float, 3>& skyIlluminance, float externalIlluminance,
    const location_settings& location, int width, int height, std::unique_ptr<ColorMappingToolset> toolset,
    std::unique_ptr<RenderJob> job, QImage planPicture, QObject* parent)
    : FrameSequenceImageManager(resultKind, skyIlluminance, externalIlluminance, location, width, height,
                                std::move(job), std::move(planPicture), parent),
      hour_(location.hour),
      minute_(location.minute),
      toolset_(std::move(toolset)) {
    // The tool set may be null, so its uses elsewhere in this class are guarded too.
    if (toolset_)
        connect(toolset_.get(), &ColorMappingToolset::parameterChanged, this,
                &CameraImageManager::activeImageChanged);
}

AnnualOverviewImageManager::~AnnualOverviewImageManager() {
    // The job was handed to the base class, whose members are destroyed after the ones here. It is
    // therefore released first, while the buffers its callbacks write into still exist.
    releaseJob();
    toolset_.reset();
    frames_.clear();
}

// ---- provider signals

void AnnualOverviewImageManager::beginFrame(int frame) {
    runGuarded("Beginning a month's frame", [&] {
        // A job renders twelve months at most; anything beyond would leave the months' order.
        if (frame < 0 || frames_.size() >= kMonths) return;
        // The buffer starts black, so pixels whose block has not arrived yet are black. Both
        // factors are widened before the multiplication, which keeps a large picture from
        // overflowing int.
        frames_.emplace_back(std::size_t(width_) * std::size_t(height_), Rgb{0.0f, 0.0f, 0.0f});
        // Frames come in order, so the frame number and the buffer's index agree.
        currentFrame_ = frame;
        // The selection moves to the new frame even if another month was picked meanwhile. Frame 0
        // gives activeMonth_ 0 and monthSelected(1), the twelfth frame gives 11 and 12.
        activeMonth_ = frames_.size() - 1;
        emit monthSelected(int(activeMonth_) + 1, false);
        emit beginRenderingImage(std::size_t(frame));
    });
}

void AnnualOverviewImageManager::copyBlock(const RenderOutputImageBlock& block, float progress) {
    runGuarded("Copying a block of a month's frame", [&] {
        // A block before the first frame has nowhere to go.
        if (frames_.empty()) return;
        // The target is the newest buffer, not the selected month, so picking an earlier month
        // during rendering does not misdirect blocks.
        copyImageBlock(block, frames_.back(), width_, height_);
        emit renderProgress(double(progress));
    });
}

void AnnualOverviewImageManager::completeFrame(int frame) {
    runGuarded("Completing a month's frame", [&] {
        // A negative number would turn into a huge index in the cast.
        if (frame >= 0) emit doneRenderingImage(std::size_t(frame));
    });
}

void AnnualOverviewImageManager::finishJob() {
    runGuarded("Finishing the annual overview", [&] {
        // Set before the signals go out, so that a slot asking hasOverview, isMeasurable or
        // setActiveImage already gets the answer for a finished job.
        finished_ = true;
        activeMonth_ = 0;
        // A job that ended early offers only the months it rendered; one without any offers none.
        if (!frames_.empty()) emit monthSelected(1, false);
        emit monthSelectionReady(!frames_.empty());
        emit doneRenderingAllImages();
    });
}

void AnnualOverviewImageManager::selectMonth(int month) {
    runGuarded("Selecting a month", [&] {
        // Month 0 has to be refused before the subtraction, because -1 as std::size_t wraps round.
        // Unlike setActiveImage, this also works while the job is still running.
        if (month < 1 || !isImageReady(std::size_t(month - 1))) return;
        activeMonth_ = std::size_t(month - 1);
        emit newActiveImage();
    });
}

// ---- content manager

bool AnnualOverviewImageManager::hasOverview() const {
    return finished_ && !frames_.empty();
}

OverviewPicture AnnualOverviewImageManager::overviewPicture() const {
    std::vector<std::unique_ptr<ColorMapper>> chains;
    chains.reserve(frames_.size());
    // One entry per frame in the same order, because each mapper is built from its own frame's
    // values. Without a tool set the entries are null, which keeps both lists equally long.
    for (const std::vector<Rgb>& frame : frames_)
        chains.push_back(toolset_ ? toolset_->createColorMapper(resultKind_, skyWeights_, gamma_, &frame,
                                                                &mask_, width_, height_)
                                  : nullptr);
    return composeOverviewPicture(frames_, width_, height_, kColumns, chains, overlays_);
}

LegendDescription AnnualOverviewImageManager::legendDescription() const {
    if (!toolset_) return LegendDescription::none();
    LegendDescription legend = toolset_->legendDescription(resultKind_);
    // False colours compare the shown month's rendered values themselves with the range.
    if (legend.mode == FalseColor && isImageReady(activeImageIndex()))
        legend.aboveRange = valuesAboveRange(frames_[activeImageIndex()], &mask_, legend.maximum);
    return legend;
}

bool AnnualOverviewImageManager::isMeasurable() const {
    return finished_ && !frames_.empty();
}

std::size_t AnnualOverviewImageManager::activeImageIndex() const {
    // With no frames the result 0 is not a valid index, so a caller tests isImageReady before
    // using it, as legendDescription does.
    if (frames_.empty()) return 0;
    if (isImageReady(activeMonth_)) return activeMonth_;
    return frames_.size() - 1;
}

bool AnnualOverviewImageManager::setActiveImage(std::size_t index) {
    // Refused while the job runs, when each new frame would move the selection on anyway.
    if (!finished_ || index >= kMonths || index >= frames_.size()) return false;
    activeMonth_ = index;
    emit monthSelected(int(index) + 1, false);
    emit newActiveImage();
    return true;
}

std::size_t AnnualOverviewImageManager::imageCount() const {
    return frames_.size();
}

bool AnnualOverviewImageManager::isImageReady(std::size_t index) const {
    // Only received frames exist, also after a job that ended early.
    return index < frames_.size();
}

DisplayImage AnnualOverviewImageManager::image(std::size_t index) const {
    // Without a tool set there is no mapper to turn the values into colours, so the result is a
    // blank of the same size.
    if (!isImageReady(index) || !toolset_) return blankDisplayImage(unsigned(width_), unsigned(height_));
    const std::vector<Rgb>& frame = frames_[index];
    const std::unique_ptr<ColorMapper> chain =
        toolset_->createColorMapper(resultKind_, skyWeights_, gamma_, &frame, &mask_, width_, height_);
    return renderDisplayImage(frame, unsigned(width_), unsigned(height_), *chain, overlays_);
}

MeasureData AnnualOverviewImageManager::measureData(std::size_t index) const {
    return frameMeasureData(index < frames_.size() ? &frames_[index] : nullptr);
}

void AnnualOverviewImageManager::updateInfo(InfoWidget& info, std::size_t index) const {
    info_.showIn(info);
    // The index is clamped to 11 before 1 is added, so the month stays within 1 to 12.
    info.setTime(int(std::min(index, kMonths - 1)) + 1, hour_, minute_);
}

void AnnualOverviewImageManager::setupTools(ToolboxWidget& toolbox) {
    if (toolset_) toolset_->setupTools(resultKind_, toolbox);
    auto* months = new MonthSelectionWidget;
    const bool ready = finished_ && !frames_.empty();
    if (!frames_.empty()) months->setMonth(int(activeImageIndex()) + 1, false);
    // The box offers only the months that were rendered.
    auto offerReceivedMonths = [this, months] {
        // Narrowing the range can change the value: with five frames and the box at 8, setRange
        // makes it 5. The blocker keeps that from going out as valueChanged. The lower bound of 1
        // keeps the range valid without frames.
        const QSignalBlocker block(months->spinBox());
        months->spinBox()->setRange(1, std::max(1, int(frames_.size())));
    };
    // The tools may be set up after the job has finished, when monthSelectionReady has already
    // been emitted, so the state is applied directly as well.
    if (ready) offerReceivedMonths();
    months->setEnabled(ready);
    connect(months, &MonthSelectionWidget::monthSelected, this, [this](int month) { selectMonth(month); });
    // The box is the context object of this connection and the next, so Qt drops them when it is
    // destroyed and the captured pointer is not used afterwards.
    connect(this, &AnnualOverviewImageManager::monthSelectionReady, months,
            [months, offerReceivedMonths](bool on) {
                if (on) offerReceivedMonths();
                months->setEnabled(on);
            });
    connect(this, &AnnualOverviewImageManager::monthSelected, months, [months](int month, bool) {
        if (month >= 1 && month <= 12) months->setMonth(month, false);
    });
    toolbox.addTool(months);
}

}  // namespace render_output
