#pragma once
// The zone content of a sensor-point evaluation with zones: every zone sample carries one value
// (luminance, illuminance or daylight factor). Started, it draws each zone into an interpolated
// picture on the thread pool, then summarises every zone and offers the zone selection.

#include <array>
#include <memory>
#include <vector>

#include "color_mapper.h"
#include "content_manager.h"
#include "left_out_areas.h"
#include "render_info.h"
#include "zone.h"
#include "zone_image_generator.h"
#include "zone_info.h"

class location_settings;

namespace render_output {

class ColorMappingToolset;

class SensorPointZoneManager : public ZoneManager {
    Q_OBJECT
public:
    // resultType: 0 luminance, 1 illuminance, 2 daylight factor. The render tool box makes the
    // manager only for at least one zone.
    SensorPointZoneManager(int resultType, const std::array<float, 3>& externalIlluminanceTriple,
                           float externalIlluminance, const location_settings& location, int width,
                           int height, std::unique_ptr<ColorMappingToolset> toolset,
                           std::vector<Zone<float>> zones, QObject* parent = nullptr);
    ~SensorPointZoneManager() override;

    LegendDescription legendDescription() const override;
    // Draws every zone; generationProgress follows, doneGeneratingZones at the end.
    void start() override;

    bool isGenerated() const override { return generated_; }
    int currentZoneIndex() const override { return currentZone_; }
    std::size_t zoneCount() const override { return zones_.size(); }
    void setGamma(float gamma) override;
    // Black at the manager's size until all zones are drawn.
    DisplayImage zoneImage(std::size_t index) const override;
    MeasureData zoneMeasureData(std::size_t index) const override;
    ZoneInfo zoneInfo(std::size_t index) const override;
    void updateInfo(InfoWidget& info, std::size_t index) const override;
    // The colour-mapping tools of the result type, then the zone selection (disabled until the
    // zones are drawn).
    void setupTools(ToolboxWidget& toolbox) override;
    // What the zones' pictures hatch as not computed (furniture over the plane).
    void setLeftOutAreas(const LeftOutAreas& areas);

    int resultType() const { return resultType_; }
    float gamma() const { return gamma_; }
    const RenderInfo& renderInfo() const { return info_; }
    // The project's weather file (city; latitude and longitude, north and east positive): its
    // city names the location in the information panel.
    void setWeatherSite(const QString& city, float latitude, float longitude) {
        info_.weatherCity = city;
        info_.weatherLatitude = latitude;
        info_.weatherLongitude = -longitude;  // the panel counts west positive
    }
    ColorMappingToolset& toolset() const { return *toolset_; }

signals:
    void zoneSelectionEnable(bool enabled);
    void zoneSelectionSetupZoneSelection(std::vector<ZoneInfo> zones);
    void zoneSelectionSelectZone(int index, bool notify);

private:
    void onGenerationProgress(double progress, bool done);
    void onZoneSelected(int index);

    int resultType_;
    std::array<float, 3> externalIlluminanceTriple_;
    int width_;
    int height_;
    float gamma_ = 2.2f;
    std::vector<Zone<float>> zones_;
    std::vector<std::vector<Rgb>> pixelBuffers_;
    std::vector<QImage> leftOut_;  // one hatch per zone's picture, null where nothing is left out
    std::vector<std::vector<bool>> masks_;
    std::vector<ZoneInfo> zoneInfos_;
    int currentZone_ = 0;
    std::unique_ptr<ColorMappingToolset> toolset_;
    RenderInfo info_;
    bool generated_ = false;
    bool started_ = false;
    // Last, so that it goes first: its destructor waits for the tasks that write the buffers.
    ZoneMeasurementImageGenerator generator_;
};

}  // namespace render_output
