#pragma once
// The camera-image manager of one rendered still image: collects the blocks of its render job in
// a float frame buffer and colour-maps the buffer whenever the results window asks.

#include <QImage>
#include <array>
#include <memory>
#include <vector>

#include "content_manager.h"
#include "render_info.h"

class RenderJob;
class RenderJobOutputProvider;
class location_settings;
struct vornOptions;
namespace RenderJobOutput {
struct ImageBlock;
}

namespace render_output {

class ColorMappingToolset;

class StillImageManager : public CameraImageManager {
    Q_OBJECT
public:
    // resultType: 0 luminance, 1 illuminance, 2 daylight factor. The overlay may be null.
    StillImageManager(int resultType, const std::array<float, 3>& skyIlluminance, float externalIlluminance,
                      const location_settings& location, int width, int height,
                      std::unique_ptr<ColorMappingToolset> toolset, std::unique_ptr<RenderJob> job,
                      std::unique_ptr<QImage> overlay = nullptr, QObject* parent = nullptr);
    ~StillImageManager() override;

    bool hasOverview() const override { return false; }
    OverviewPicture overviewPicture() const override { return ImageOverview::empty(); }
    LegendDescription legendDescription() const override;
    bool isMeasurable() const override;
    void start() override;
    bool stopRendering() override;
    bool rendersImages() const override { return job_ != nullptr; }

    std::size_t activeImageIndex() const override { return 0; }
    bool setActiveImage(std::size_t index) override;
    std::size_t imageCount() const override { return 1; }
    bool isImageReady(std::size_t index) const override;
    bool isFinished() const override { return finished_; }
    DisplayImage image(std::size_t index) const override;
    MeasureData measureData(std::size_t index) const override;
    void updateInfo(InfoWidget& info, std::size_t index) const override;
    void setupTools(ToolboxWidget& toolbox) override;

    float gamma() const { return gamma_; }
    const std::vector<Rgb>& frameBuffer() const { return frame_; }
    const RenderInfo& renderInfo() const { return info_; }
    // The project's weather file (city; latitude and longitude, north and east positive): its
    // city names the location in the information panel.
    void setWeatherSite(const QString& city, float latitude, float longitude) {
        info_.weatherCity = city;
        info_.weatherLatitude = latitude;
        info_.weatherLongitude = -longitude;  // the panel counts west positive
    }
    ColorMappingToolset& toolset() const { return *toolset_; }

    // The job's sky reference, computed with the rendering off the GUI thread, fills the
    // information panel's external illuminance when it arrives before the picture (withSky: and
    // the sky values the colour mapping and the panel read). Call before start.
    void useJobSkyReference(bool withSky);

    // The hatch of what the picture does not compute (LeftOutAreas::overlay); drawn under the
    // overlay and named in the legend. A null image: none.
    void setLeftOut(const QImage& hatch);

    // Copies a block of the renderer into the frame buffer; parts outside the image are dropped.
    void putBlock(const RenderJobOutput::ImageBlock& block);

private:
    void connectProvider();
    void onRenderOptions(const vornOptions* options);

    int resultType_;
    std::array<float, 3> skyIlluminance_;
    float gamma_ = 2.2f;
    int width_;
    int height_;
    std::unique_ptr<RenderJob> job_;
    std::shared_ptr<RenderJobOutputProvider> provider_;
    bool finished_ = false;
    bool failed_ = false;
    std::vector<Rgb> frame_;
    std::vector<bool> mask_;
    std::vector<QImage> overlays_;
    bool leftOut_ = false;
    std::unique_ptr<ColorMappingToolset> toolset_;
    RenderInfo info_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace render_output
