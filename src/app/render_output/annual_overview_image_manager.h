#pragma once
// The camera image manager of an annual overview: the same view rendered once for each month of
// the year. It keeps one buffer per month, shows the month the user picks and, once the job has
// finished, all months side by side.

#include <QImage>
#include <QMetaObject>
#include <array>
#include <memory>
#include <vector>

#include "render_output.h"
#include "render_output/content_manager.h"
#include "render_output/render_info.h"

class RenderJob;
class location_settings;
struct vornOptions;

namespace render_output {

class ColorMappingToolset;

class AnnualOverviewImageManager : public CameraImageManager {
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
    void start() override;
    bool stopRendering() override;
    bool rendersImages() const override { return job_ != nullptr; }

    std::size_t activeImageIndex() const override;
    bool setActiveImage(std::size_t index) override;
    std::size_t imageCount() const override;
    bool isImageReady(std::size_t index) const override;
    bool isFinished() const override;
    DisplayImage image(std::size_t index) const override;
    MeasureData measureData(std::size_t index) const override;
    void updateInfo(InfoWidget& info, std::size_t index) const override;
    void setupTools(ToolboxWidget& toolbox) override;

    int width() const { return width_; }
    int height() const { return height_; }
    float gamma() const { return gamma_; }

signals:
    void monthSelectionReady(bool ready);
    // month 1..12
    void monthSelected(int month, bool notify);

private:
    void setOptions(vornOptions* options);
    void beginFrame(int frame);
    void copyBlock(const RenderOutputImageBlock& block, float progress);
    void completeFrame(int frame);
    void finish();
    void selectMonth(int month);

    int resultKind_;
    std::array<float, 3> skyIlluminance_;
    int width_;
    int height_;
    float gamma_ = 2.2f;
    std::unique_ptr<RenderJob> job_;
    std::shared_ptr<RenderJobOutputProvider> provider_;
    std::vector<QMetaObject::Connection> connections_;
    int currentFrame_ = -1;
    bool finished_ = false;
    std::vector<std::vector<Rgb>> frames_;
    std::vector<bool> validMask_;
    std::vector<QImage> overlays_;
    std::size_t activeMonth_ = 0;
    int hour_;
    int minute_;
    std::unique_ptr<ColorMappingToolset> toolset_;
    RenderInfo info_;
};

}  // namespace render_output
