#include "render_output/cbdm_toolset.h"

#include <variant>

#include "render_output/info_widget.h"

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
    if (mapping == FalseColor)
        return std::make_unique<FalseColorMapper>(&map, minimum, maximum, mask, width, height);
    ColorMapper* chain =
        composeColorMappers(new AverageColorMapper(mask, width, height),
                            new GammaCorrectionColorMapper(exposure, gamma, mask, width, height));
    if (mapping == IsoContour)
        chain = composeColorMappers(
            chain, new IsoContourColorMapper(&map, minimum, maximum, 1, values, mask, width, height));
    return std::unique_ptr<ColorMapper>(chain);
}

LegendDescription makeCbdmLegendDescription(const dovuvuda_metric::CbdmMetric& metric, float minimum,
                                            float maximum, int mapping, const FalseColorMap& map,
                                            int decimals) {
    if (mapping == NoMapping) return LegendDescription::none();
    const dovuvuda_metric::Metric full = dovuvuda_metric::toMetric(metric);
    return LegendDescription(dovuvuda_metric::metricSymbol(full), dovuvuda_metric::metricParameterText(full),
                             mapping, map, minimum, maximum, decimals);
}

void CbdmWeatherInfo::fillInfoWidget(InfoWidget& info) const {
    info.setWeather(city, country);
    info.setLocation(latitude, longitude);
    info.setOrientation(orientation);
}

}  // namespace render_output
