/*
 * Turns each zone's hourly illuminance into one value per sample for a chosen metric, then into
 * statistics, a legend and plan pictures. The constructor keeps the samples and the weather's
 * hours, and setOccupancy reduces those hours to a list of indexes. evaluate reads that list and
 * refills the per-zone values and statistics that the getters read. A new occupancy therefore
 * shows only after the next evaluate, and a caller evaluates one metric, reads its results, then
 * goes on to the next.
 */
#include "zone_metric_evaluation.h"

#include <QEventLoop>
#include <cmath>

#include "cbdm_toolset.h"
#include "cbdm_zone_evaluation.h"
#include "epw_reader.h"
#include "zone_image_generator.h"

namespace zone_modes {

namespace {

bool servesReport(const dovuvuda_metric::CbdmMetric& metric) {
    return std::holds_alternative<dovuvuda_metric::DovuvudaAutonomy>(metric) ||
           std::holds_alternative<dovuvuda_metric::UsefulDovuvudaIlluminance>(metric) ||
           dovuvuda_metric::isTotalAnnualIlluminance(metric);
}

}  // namespace

ZoneMetricEvaluation::ZoneMetricEvaluation(int imageWidth, int imageHeight, const weather_data& weather,
                                           std::vector<Zone<std::vector<float>>> zones)
    : width_(imageWidth),
      height_(imageHeight),
      zones_(std::move(zones)),
      hourTimes_(weather.time_stamps),
      hourDiffuse_(weather.diffuse_horizontal_illuminance),
      hoursPerRecord_(1.0 / double(weather_records_per_hour(weather))),
      map_(predefinedFalseColorMaps().front()) {
    // Must run after hourTimes_ and hourDiffuse_ are filled, since setOccupancy reads both.
    setOccupancy(std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>());
}

// A null filter leaves no occupied hours at all; it does not bring back the daylight hours.
void ZoneMetricEvaluation::setOccupancy(const std::shared_ptr<cbdm::occupancy::Filter>& filter) {
    occupiedHours_ = filter ? filter->occupiedHours(hourTimes_, hourDiffuse_) : std::vector<size_t>{};
}

// A range set here stays for later evaluations, because nothing clears the flag. The legend and
// pictures read it directly, so it applies without a new evaluate.
void ZoneMetricEvaluation::setTotalAnnualIlluminanceRange(float minimum, float maximum) {
    taiRangeSet_ = true;
    taiMinimum_ = minimum;
    taiMaximum_ = maximum;
}

void ZoneMetricEvaluation::evaluate(const dovuvuda_metric::CbdmMetric& metric) {
    // Returning before any member changes keeps the previous metric together with its own values
    // and statistics.
    if (!servesReport(metric)) return;
    metric_ = metric;
    // The EN 17037 shares over the daylight hours depend on the samples only: made once.
    const bool firstEvaluation = halfFractions_.empty();
    std::vector<size_t> daylightHours;
    if (firstEvaluation)
        daylightHours = cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(hourTimes_, hourDiffuse_);

    infos_.clear();
    values_.clear();
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        std::vector<float> values =
            render_output::evaluateSamples(metric_, occupiedHours_, zones_[i].samples, hoursPerRecord_);
        if (firstEvaluation) {
            half_dovuvuda_fraction_record record;
            record.present = true;
            record.fractions = render_output::halfDovuvudaFractions(daylightHours, zones_[i].samples);
            halfFractions_.push_back(record);
        }
        // Statistics take the values filtered by insideValues, while values_ keeps one value per
        // sample, so that zoneImage can match them by index.
        value_statistics statistics(render_output::insideValues(values, zones_[i].samples),
                                    dovuvuda_metric::toMetric(metric_));
        // The first pass appended one record per zone in this same order, so index i is present in
        // later passes too.
        const auto& f = halfFractions_[i].fractions;
        statistics.set_half_dovuvuda_fractions(f[0], f[1], f[2], f[3]);
        infos_.push_back(ZoneInfo{zones_[i].name, std::move(statistics)});
        values_.push_back(std::move(values));
    }
    // Without a range of its own, total annual illuminance is shown over the range of its data.
    if (!taiRangeSet_ && dovuvuda_metric::isTotalAnnualIlluminance(metric_)) {
        // The values of all zones are pooled, so one range serves every zone and their pictures
        // can be compared by colour.
        std::vector<float> all;
        for (const auto& v : values_) all.insert(all.end(), v.begin(), v.end());
        taiMinimum_ = 0.0f;
        taiMaximum_ = render_output::niceRangeMaximum(std::move(all));
    }
}

// A negative index becomes a huge unsigned one, so at() throws for it as for one past the end.
QImage ZoneMetricEvaluation::zoneImage(int index) const {
    const std::size_t i = std::size_t(index);
    const auto& from = zones_.at(i);
    std::vector<Zone<float>> one(1);
    Zone<float>& to = one.front();
    to.name = from.name;
    to.triangles = from.triangles;
    to.grid() = from.grid();
    to.samples.resize(from.samples.size());
    // Before the first evaluate values_ is empty, and the samples are drawn as 0.
    const bool evaluated = i < values_.size() && values_[i].size() == from.samples.size();
    for (std::size_t k = 0; k < from.samples.size(); ++k) {
        const auto& s = from.samples[k];
        to.samples[k] = {s.position, evaluated ? values_[i][k] : 0.0f, s.column, s.row, s.inside};
    }

    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
    std::vector<std::vector<render_output::Rgb>> buffers(1, std::vector<render_output::Rgb>(pixels));
    std::vector<std::vector<bool>> masks(1, std::vector<bool>(pixels, false));
    {
        render_output::ZoneMeasurementImageGenerator generator;
        QEventLoop loop;
        // If the generator reports completion before exec starts, quit has no effect on the idle
        // loop. The flag then skips exec, which would otherwise wait for a signal that has already
        // passed.
        bool finished = false;
        QObject::connect(&generator, &render_output::ZoneMeasurementImageGenerator::progress, &loop,
                         [&](double, bool done) {
                             if (!done) return;
                             finished = true;
                             loop.quit();
                         });
        generator.generate(one, 1.0, width_, height_, render_output::ZoneImageFraming::fit(0.9), buffers,
                           masks);
        if (!finished) loop.exec();
    }
    const render_output::LegendDescription legend = legendDescription();
    // The mapper gets pointers to map_ and the mask, so both must outlive the rendering below.
    const render_output::FalseColorMapper chain(&map_, legend.minimum, legend.maximum, &masks[0], width_,
                                                height_);
    return render_output::renderDisplayImage(buffers[0], unsigned(width_), unsigned(height_), chain, {})
        .image;
}

render_output::LegendDescription ZoneMetricEvaluation::legendDescription() const {
    // The legend of the results window: the symbol over the unit and the metric's parameter.
    const bool total = dovuvuda_metric::isTotalAnnualIlluminance(metric_);
    render_output::LegendDescription legend = render_output::makeCbdmLegendDescription(
        metric_, total ? taiMinimum_ : 0.0f, total ? taiMaximum_ : 100.0f, render_output::FalseColor, map_,
        total ? 0 : 2);
    // Samples are kept in the pictures' pixel unit, a hundredth of the legend's.
    const float top = legend.maximum + std::fabs(legend.maximum) * 1e-6f;
    // With a top of 100, a stored 1.0 gives 100 and stays in range, while 1.01 gives 101 and sets
    // the flag. The small margin absorbs float rounding. Every zone counts, so all pictures of a
    // metric carry the same legend.
    for (const auto& zone : values_)
        for (const float v : zone)
            if (100.0f * v > top) legend.aboveRange = true;
    return legend;
}

}  // namespace zone_modes
