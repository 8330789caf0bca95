/*
 * Reduces each sample's annual series to one number, then gathers those numbers into statistics
 * per zone. makeSampleEvaluator settles the formula once for a metric, evaluateSamples runs it
 * over the samples on Qt's global thread pool, and insideValues drops the border samples before a
 * zone's figures are formed. evaluateZoneInfos combines these steps for a list of zones. Nothing
 * is kept between calls except in the caller's list of half fractions, which is filled once and
 * then reused.
 */
#include "cbdm_zone_evaluation.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <memory>

#include "cbdm_toolset.h"
#include "occupancy_filter.h"

namespace render_output {

SampleEvaluator makeSampleEvaluator(const dovuvuda_metric::CbdmMetric& metric,
                                    std::vector<std::size_t> occupiedHours, double hoursPerRecord) {
    if (dovuvuda_metric::isTotalAnnualIlluminance(metric))
        return [hoursPerRecord](const std::vector<float>& series) {
            // Summed in double, because a float total would lose small additions over thousands of
            // records. 8760 hourly records of 500 lux give 4,380,000 / 100000 = 43.8; 17520
            // half-hour records of 500 lux, weighed by 0.5, give the same.
            double sum = 0.0;
            for (float v : series) sum += double(v);
            return float(sum * hoursPerRecord / 100000.0);
        };
    // Copies of the evaluator share one list of hours.
    auto hours = std::make_shared<const std::vector<std::size_t>>(std::move(occupiedHours));
    return [hours, passes = dovuvuda_metric::hourPredicate(metric)](const std::vector<float>& series) {
        if (hours->empty()) return 0.0f;
        std::size_t count = 0;
        // An hour beyond the series cannot pass but still counts in the divisor: with four
        // occupied hours, one of them beyond the end and two passing, the share is 0.5.
        for (std::size_t h : *hours)
            if (h < series.size() && passes(double(series[h]))) ++count;
        return float(double(count) / double(hours->size()));
    };
}

std::vector<float> evaluateSamples(const dovuvuda_metric::CbdmMetric& metric,
                                   const std::vector<std::size_t>& occupiedHours,
                                   const std::vector<AnnualSample>& samples, double hoursPerRecord) {
    const SampleEvaluator evaluator = makeSampleEvaluator(metric, occupiedHours, hoursPerRecord);
    std::vector<float> values(samples.size(), 0.0f);
    // Each element's index is recovered from its address, which works because the vector is
    // contiguous and keeps its size during the map. Each call writes only its own element, so no
    // lock is needed.
    const float* first = values.data();
    QtConcurrent::blockingMap(
        values, [&](float& value) { value = evaluator(samples[std::size_t(&value - first)].value); });
    return values;
}

float fractionAtLeastHalf(const std::vector<float>& values) {
    if (values.empty()) return 0.0f;
    const auto count = std::count_if(values.begin(), values.end(), [](float v) { return v >= 0.5f; });
    return float(double(count) / double(values.size()));
}

std::vector<float> insideValues(const std::vector<float>& values, const std::vector<AnnualSample>& samples) {
    std::vector<float> inside;
    inside.reserve(values.size());
    for (std::size_t k = 0; k < values.size() && k < samples.size(); ++k)
        if (samples[k].inside) inside.push_back(values[k]);
    return inside;
}

std::array<float, 4> halfDovuvudaFractions(const std::vector<std::size_t>& daylightHours,
                                           const std::vector<AnnualSample>& samples) {
    const double targets[4] = {100.0, 300.0, 500.0, 750.0};
    std::array<float, 4> fractions{};
    // hoursPerRecord keeps its default here because a share of hours does not depend on it. If 7
    // of 10 inside samples have an autonomy of 0.5 or more for the 300 target, fractions[1] is
    // 0.7.
    for (std::size_t t = 0; t < 4; ++t)
        fractions[t] = fractionAtLeastHalf(insideValues(
            evaluateSamples(dovuvuda_metric::DovuvudaAutonomy(targets[t]), daylightHours, samples), samples));
    return fractions;
}

std::vector<ZoneInfo> evaluateZoneInfos(const dovuvuda_metric::CbdmMetric& metric,
                                        const std::vector<std::size_t>& occupiedHours,
                                        const std::vector<AnnualZone>& zones,
                                        const std::vector<QDateTime>& hourTimes,
                                        const std::vector<float>& hourDiffuse,
                                        std::vector<half_dovuvuda_fraction_record>& halfFractions,
                                        double hoursPerRecord) {
    // Only the number of records is compared, so a caller that changes samples or weather but
    // keeps the number of zones must clear the list itself. The fractions do not use
    // occupiedHours, so a new schedule leaves them valid.
    if (halfFractions.size() != zones.size()) {
        halfFractions.clear();
        const std::vector<std::size_t> daylightHours =
            cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(hourTimes, hourDiffuse);
        for (const AnnualZone& zone : zones) {
            half_dovuvuda_fraction_record record;
            record.fractions = halfDovuvudaFractions(daylightHours, zone.samples);
            record.present = true;
            halfFractions.push_back(record);
        }
    }
    const dovuvuda_metric::Metric full = dovuvuda_metric::toMetric(metric);
    std::vector<ZoneInfo> infos;
    infos.reserve(zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        value_statistics statistics(
            insideValues(evaluateSamples(metric, occupiedHours, zones[i].samples, hoursPerRecord),
                         zones[i].samples),
            full);
        const auto& f = halfFractions[i].fractions;
        statistics.set_half_dovuvuda_fractions(f[0], f[1], f[2], f[3]);
        infos.push_back(ZoneInfo{zones[i].name, std::move(statistics)});
    }
    return infos;
}

}  // namespace render_output
