#pragma once
// The climate-based metrics of zones for the command modes: every sample's hourly illuminance
// turned into one value of the chosen metric under an occupancy schedule, the statistics of each
// zone and its false-colour plan picture. The evaluation runs to its end on the calling thread
// (the per-sample work on the global pool), so a mode can write its reports right after it.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "color_mapper.h"
#include "dovuvuda_metric.h"
#include "false_color_map.h"
#include "occupancy_filter.h"
#include "result_image.h"
#include "weather_data.h"
#include "zone.h"
#include "zone_info.h"

namespace zone_modes {

// What the zone reports read: the zones' entries, their pictures and the legend of the metric
// shown.
class ZoneReportSource {
public:
    virtual ~ZoneReportSource() = default;
    virtual int zoneCount() const = 0;
    virtual ZoneInfo zoneInfo(int index) const = 0;
    virtual QImage zoneImage(int index) const = 0;
    virtual render_output::LegendDescription legendDescription() const = 0;
    virtual dovuvuda_metric::CbdmMetric metric() const = 0;
};

class ZoneMetricEvaluation : public ZoneReportSource {
public:
    // The occupancy starts as the daylight hours (the brighter half of the weather's hours).
    ZoneMetricEvaluation(int imageWidth, int imageHeight, const weather_data& weather,
                         std::vector<Zone<std::vector<float>>> zones);

    void setOccupancy(const std::shared_ptr<cbdm::occupancy::Filter>& filter);
    // The colour range of total annual illuminance in klux hours. Until it is set, each
    // evaluation of the metric fits it to the data: 0 to the 98th percentile, rounded up to a
    // nice number.
    void setTotalAnnualIlluminanceRange(float minimum, float maximum);
    // Evaluates every zone for the metric: sample values and statistics. Annual hourly
    // illuminance and undefined serve no report and change nothing.
    void evaluate(const dovuvuda_metric::CbdmMetric& metric);

    int zoneCount() const override { return int(zones_.size()); }
    ZoneInfo zoneInfo(int index) const override { return infos_.at(std::size_t(index)); }
    // The zone's false-colour plan picture, drawn when asked for, so that only one zone's pixel
    // buffers are held at a time.
    QImage zoneImage(int index) const override;
    render_output::LegendDescription legendDescription() const override;
    dovuvuda_metric::CbdmMetric metric() const override { return metric_; }

    const std::vector<size_t>& occupiedHours() const { return occupiedHours_; }

private:
    int width_;
    int height_;
    std::vector<Zone<std::vector<float>>> zones_;
    std::vector<QDateTime> hourTimes_;
    std::vector<float> hourDiffuse_;
    double hoursPerRecord_ = 1.0;  // the weather's records weigh by their length in the annual sums
    std::vector<size_t> occupiedHours_;
    dovuvuda_metric::CbdmMetric metric_ = dovuvuda_metric::Undefined{};
    float taiMinimum_ = 50.0f;
    float taiMaximum_ = 500.0f;
    bool taiRangeSet_ = false;
    FalseColorMap map_;
    std::vector<ZoneInfo> infos_;
    std::vector<half_dovuvuda_fraction_record> halfFractions_;
    std::vector<std::vector<float>> values_;  // per zone, per sample
};

}  // namespace zone_modes
