#pragma once
// The zone content of climate-based results: every zone sample carries a year of hourly
// illuminance, from which the chosen metric (daylight autonomy, useful daylight illuminance or
// total annual illuminance) is evaluated under the occupancy schedule, drawn as one picture per
// zone and summarised per zone. Evaluations run in the background; the tools that could change
// their input are disabled meanwhile.

#include <QFuture>
#include <QImage>
#include <QTimer>
#include <memory>
#include <vector>

#include "cbdm_toolset.h"
#include "cbdm_zone_evaluation.h"
#include "content_manager.h"
#include "dovuvuda_metric.h"
#include "left_out_areas.h"
#include "occupancy_filter.h"
#include "value_statistics.h"
#include "zone_image_generator.h"
#include "zone_info.h"

class location_settings;
struct weather_data;

namespace render_output {

class DovuvudaAutonomyToolset;
class TotalAnnualIlluminanceToolset;
class UdiToolset;

// The tool sets of the zone metrics, named by the metric each shows; any may be missing.
struct CbdmToolsets {
    std::unique_ptr<DovuvudaAutonomyToolset> dovuvudaAutonomy;
    std::unique_ptr<UdiToolset> udi;
    std::unique_ptr<TotalAnnualIlluminanceToolset> totalAnnualIlluminance;
};

// Where the command modes' metric and schedule come from.
class CbdmZoneManagerCli : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changeMetric(dovuvuda_metric::CbdmMetric metric);
    void changeOccupancyFilter(std::shared_ptr<cbdm::occupancy::Filter> filter);
};

class CbdmZoneManager : public ZoneManager {
    Q_OBJECT
public:
    // A null plan image gives pictures without background.
    CbdmZoneManager(int width, int height, const weather_data& weather, float latitude, float longitude,
                    float orientation, std::vector<AnnualZone> zones, CbdmToolsets toolsets,
                    const QImage& planImage, QObject* parent = nullptr);
    CbdmZoneManager(int width, int height, const weather_data& weather, const location_settings& location,
                    std::vector<AnnualZone> zones, CbdmToolsets toolsets, const QImage& planImage,
                    QObject* parent = nullptr);
    // The zones framed by an explicit plan rectangle instead of each zone's own extent.
    CbdmZoneManager(int width, int height, float left, float right, float top, float bottom,
                    const weather_data& weather, const location_settings& location,
                    std::vector<AnnualZone> zones, CbdmToolsets toolsets, const QImage& planImage,
                    QObject* parent = nullptr);
    ~CbdmZoneManager() override;

    static void connectCli(CbdmZoneManager& manager, CbdmZoneManagerCli& cli);

    // Occupancy: the daylight hours; the first evaluation follows after 1 ms.
    void start() override;
    LegendDescription legendDescription() const override;

    bool isGenerated() const override { return generated_; }
    int currentZoneIndex() const override { return currentZone_; }
    std::size_t zoneCount() const override { return zones_.size(); }
    void setGamma(float gamma) override;
    // Black at the manager's size until the first evaluation has finished.
    DisplayImage zoneImage(std::size_t index) const override;
    MeasureData zoneMeasureData(std::size_t index) const override;
    ZoneInfo zoneInfo(std::size_t index) const override;
    void updateInfo(InfoWidget& info, std::size_t index) const override;
    // The climate-based tool box (with a zone selection on every page when there are two zones
    // or more) and the occupancy schedule.
    void setupTools(ToolboxWidget& toolbox) override;
    // What the pictures hatch as not computed: furniture over the plane in every zone's picture,
    // and everything off the work plane in a picture framed by a plan rectangle.
    void setLeftOutAreas(const LeftOutAreas& areas);

    float gamma() const { return gamma_; }
    const std::vector<std::size_t>& occupiedHours() const { return occupiedHours_; }
    // The tool set chosen for the next evaluation, and the one whose evaluation is on show (its
    // legend, colours and measured metric), which follows the chosen one at the completion.
    const CbdmToolset* currentToolset() const { return currentToolset_; }
    const CbdmToolset* shownToolset() const { return shownToolset_; }
    const CbdmWeatherInfo& weatherInfo() const { return info_; }
    const ZoneImageFraming& framing() const { return framing_; }
    // Whether an evaluation runs (from its start until its completion).
    bool isEvaluating() const { return evaluating_; }

signals:
    void zoneSelectionSetupZoneSelection(std::vector<ZoneInfo> zones);
    void zoneSelectionSelectZone(int index, bool notify);
    void toolboxSyncInternalState();
    void toolboxShowTool(int key);
    void toolEnable(bool enabled);

private:
    void onMetricChanged(const dovuvuda_metric::CbdmMetric& metric);
    void onOccupancyChanged(const std::shared_ptr<cbdm::occupancy::Filter>& filter);
    void onZoneSelected(int index);
    void onVisualParameterChanged();
    void startEvaluation();
    void onGenerationProgress(double progress, bool done);
    void addZoneSelection(ToolboxWidget& page);
    dovuvuda_metric::CbdmMetric currentMetric() const;

    int width_;
    int height_;
    float gamma_ = 2.2f;
    std::vector<AnnualZone> zones_;
    std::vector<std::vector<Rgb>> zoneImages_;
    std::vector<std::vector<bool>> zoneMasks_;
    // What the running evaluation draws into; they become the pictures on show at its completion,
    // so that those stay whole meanwhile. Before the generator: its destructor waits for its tasks.
    std::vector<std::vector<Rgb>> drawnImages_;
    std::vector<std::vector<bool>> drawnMasks_;
    std::vector<ZoneInfo> zoneInfos_;
    std::vector<half_dovuvuda_fraction_record> halfFractions_;
    int currentZone_ = 0;
    std::vector<QDateTime> hourTimes_;
    std::vector<float> hourDiffuse_;
    double hoursPerRecord_ = 1.0;  // the weather's records weigh by their length in the annual sums
    std::vector<std::size_t> occupiedHours_;
    std::shared_ptr<DovuvudaAutonomyToolset> dovuvudaAutonomy_;
    std::shared_ptr<UdiToolset> udi_;
    std::shared_ptr<TotalAnnualIlluminanceToolset> totalAnnualIlluminance_;
    CbdmToolset* currentToolset_ = nullptr;
    CbdmToolset* shownToolset_ = nullptr;
    ZoneImageFraming framing_;
    ZoneMeasurementImageGenerator generator_;
    bool generated_ = false;
    CbdmWeatherInfo info_;
    std::vector<QImage> backgroundImages_;
    std::vector<QImage> leftOut_;  // one hatch per zone's picture, null where nothing is left out
    QFuture<void> evaluation_;
    QTimer evaluationTimer_;

    // The metric and hours of the running evaluation: its statistics match its pictures even when
    // a change arrives meanwhile.
    dovuvuda_metric::CbdmMetric evaluatedMetric_ = dovuvuda_metric::Undefined{};
    CbdmToolset* evaluatedToolset_ = nullptr;
    // The metric of the completed evaluation the pictures hold.
    dovuvuda_metric::CbdmMetric shownMetric_ = dovuvuda_metric::Undefined{};
    std::vector<std::size_t> evaluatedHours_;
    bool evaluating_ = false;
    // A change that arrived while an evaluation ran; it starts when that one has completed.
    bool requestPending_ = false;
};

}  // namespace render_output
