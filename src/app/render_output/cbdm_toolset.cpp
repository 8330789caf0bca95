/*
 * Turns a climate-based metric and its values into what a results picture needs: the chain of
 * colour mappers, a round upper end for the range and the legend, and passes weather data to the
 * info panel. The functions keep no state. Mapper and legend agree only if both are given the same
 * range, mapping and colour map.
 */
#include "cbdm_toolset.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "info_widget.h"

namespace dovuvuda_metric {

bool isTotalAnnualIlluminance(const CbdmMetric& metric) {
    return std::visit(
        [](const auto& m) { return std::is_same_v<std::decay_t<decltype(m)>, TotalAnnualIlluminance>; },
        metric);
}

}  // namespace dovuvuda_metric

namespace render_output {

std::unique_ptr<ColorMapper> makeCbdmColorMapper(float minimum, float maximum, int mapping,
                                                 const FalseColorMap& map, float exposure, float gamma,
                                                 const std::vector<Rgb>* values,
                                                 const std::vector<bool>* mask, int width, int height) {
    // False colours are a mapper of their own, so exposure, gamma and values play no part here.
    if (mapping == FalseColor)
        return std::make_unique<FalseColorMapper>(&map, minimum, maximum, mask, width, height);
    ColorMapper* chain =
        composeColorMappers(new AverageColorMapper(mask, width, height),
                            new GammaCorrectionColorMapper(exposure, gamma, mask, width, height));
    // The contours come last, on top of the corrected picture, and receive the unmapped values
    // separately. The composed chain stays a raw pointer until the return hands it to the
    // unique_ptr.
    if (mapping == IsoContour)
        chain = composeColorMappers(
            chain, new IsoContourColorMapper(&map, minimum, maximum, 1, values, mask, width, height));
    return std::unique_ptr<ColorMapper>(chain);
}

float niceRangeMaximum(std::vector<float> values) {
    // A NaN would break the ordering that nth_element relies on. The vector is a copy, so the
    // caller's values stay untouched.
    values.erase(std::remove_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); }),
                 values.end());
    if (values.empty()) return 1.0f;
    // Picks the value at 98 % of the sorted order, so a few outliers do not stretch the range. For
    // 101 values, 98 + 0.5 is cut to index 98, leaving two values above it.
    const std::size_t at = std::min(values.size() - 1, std::size_t(0.98 * double(values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    const double top = double(values[at]) * 100.0;
    // The logarithm below needs a positive number.
    if (!(top > 0.0)) return 1.0f;
    // Neighbouring steps lie at most 25 % apart, so the range never leaves most of the scale empty.
    const double decade = std::pow(10.0, std::floor(std::log10(top)));
    // Takes the first step that reaches the value: 0.37 gives top 37 and decade 10, where 35 is
    // too small and 40 is returned. The tiny tolerance keeps rounding noise just above 40 from
    // jumping to 50.
    for (const double step : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 8.0, 10.0})
        if (step * decade >= top * (1.0 - 1e-9)) return float(step * decade);
    return float(10.0 * decade);
}

LegendDescription makeCbdmLegendDescription(const dovuvuda_metric::CbdmMetric& metric, float minimum,
                                            float maximum, int mapping, const FalseColorMap& map,
                                            int decimals) {
    if (mapping == NoMapping) return LegendDescription::none();
    const dovuvuda_metric::Metric full = dovuvuda_metric::toMetric(metric);
    // The unit first, then the metric's own parameter: "% (300)", "klux h".
    const QString parameter = dovuvuda_metric::metricParameterText(full);
    const QString unit = dovuvuda_metric::metricUnit(full);
    return LegendDescription(legendTitle(full),
                             parameter.isEmpty() ? unit : QStringLiteral("%1 (%2)").arg(unit, parameter),
                             mapping, map, minimum, maximum, decimals);
}

void CbdmWeatherInfo::fillInfoWidget(InfoWidget& info) const {
    info.setWeather(city, country);
    // Without a placed site the panel gets only the city and country of the weather data.
    if (sitePlaced) info.setWeatherSite(siteLatitude, -siteLongitude);  // the panel counts west positive
    info.setLocation(latitude, longitude);
    info.setOrientation(orientation);
}

}  // namespace render_output
