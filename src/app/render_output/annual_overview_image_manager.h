#pragma once
// The camera image manager of an annual overview: the same view rendered once for each month of
// the year. It keeps one buffer per month, shows the month the user picks and, once the job has
// finished, all months side by side.

#include <QImage>
#include <array>
#include <memory>
#include <vector>

#include "frame_sequence_image_manager.h"

class RenderJob;
class location_settings;

namespace render_output {

class ColorMappingToolset;

class AnnualOverviewImageManager : public FrameSequenceImageManager {
    Q_OBJECT
public:
    // `skyIlluminance` weights daylight-factor pictures; `planPicture` (may be null) is drawn over
    // every picture.
    AnnualOverviewImageManager(int resultKind, const std::array<float, 3>& skyIlluminance,
                               float externalIlluminance, const location_settings& location, int width,
                               int height, std::unique_ptr<ColorMappingToolset> toolset,
                               std::unique_ptr<RenderJob> job, QImage planPicture = QImage(),
                               QObject* parent = nullptr);
    ~AnnualOverviewImageManager() override;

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

signals:
    void monthSelectionReady(bool ready);
    // month 1..12
    void monthSelected(int month, bool notify);

private:
    void beginFrame(int frame) override;
    void copyBlock(const RenderOutputImageBlock& block, float progress) override;
    void completeFrame(int frame) override;
    void finishJob() override;
    void selectMonth(int month);

    std::vector<std::vector<Rgb>> frames_;
    std::size_t activeMonth_ = 0;
    int hour_;
    int minute_;
    std::unique_ptr<ColorMappingToolset> toolset_;
};

}  // namespace render_output
