#pragma once
// The climate-based value of one zone sample: its year of hourly illuminance turned into the
// share of the occupied hours that pass the metric's hour test (daylight autonomy, useful daylight
// illuminance), or into its total annual illuminance. Samples are evaluated in parallel on the
// global thread pool.

#include <QDateTime>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "dovuvuda_metric.h"
#include "zone.h"
#include "zone_info.h"

namespace render_output {

using AnnualSample = ZoneMeasurementSample<std::vector<float>>;
using AnnualZone = Zone<std::vector<float>>;
using SampleEvaluator = std::function<float(const std::vector<float>&)>;

// Total annual illuminance: the sum over every record, each weighed by the hours it lasts
// (hoursPerRecord: 0.5 for two records an hour), / 100000, whatever the occupancy. Any other
// metric: the share of the occupied records h with hourPredicate(series[h]); annual hourly
// illuminance and undefined never pass. No occupied records give 0, as do records past the series.
// The evaluator keeps its own copy of the hours, so the caller's list may change meanwhile.
SampleEvaluator makeSampleEvaluator(const dovuvuda_metric::CbdmMetric& metric,
                                    std::vector<std::size_t> occupiedHours, double hoursPerRecord = 1.0);

// One value per sample, in sample order; blocks until the pool has done them all.
std::vector<float> evaluateSamples(const dovuvuda_metric::CbdmMetric& metric,
                                   const std::vector<std::size_t>& occupiedHours,
                                   const std::vector<AnnualSample>& samples, double hoursPerRecord = 1.0);

// The share of values at or above 0.5; 0 for no values.
float fractionAtLeastHalf(const std::vector<float>& values);

// The values (one per sample, in sample order) of the samples inside the zone: border samples,
// just outside its triangles, shape its picture's edge but are no part of the zone.
std::vector<float> insideValues(const std::vector<float>& values, const std::vector<AnnualSample>& samples);

// The shares of the samples inside the zone above 100, 300, 500 and 750 lux in at least half of
// the daylight hours.
std::array<float, 4> halfDovuvudaFractions(const std::vector<std::size_t>& daylightHours,
                                           const std::vector<AnnualSample>& samples);

// The zone entries after an evaluation: per zone, the statistics of the values of its samples
// inside it for the metric, carrying the zone's half-daylight fractions. `halfFractions` (one record per
// zone) is filled first when empty, over the daylight hours of the hour times and diffuse illuminance, and
// kept as it is otherwise: it depends on the samples and the weather only.
std::vector<ZoneInfo> evaluateZoneInfos(const dovuvuda_metric::CbdmMetric& metric,
                                        const std::vector<std::size_t>& occupiedHours,
                                        const std::vector<AnnualZone>& zones,
                                        const std::vector<QDateTime>& hourTimes,
                                        const std::vector<float>& hourDiffuse,
                                        std::vector<half_dovuvuda_fraction_record>& halfFractions,
                                        double hoursPerRecord = 1.0);

}  // namespace render_output
