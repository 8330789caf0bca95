#pragma once
// What the climate-based tool sets (daylight autonomy, useful daylight illuminance, total annual
// illuminance) share: the interface the climate-based zone manager uses, the mapper chain of a
// zone picture, the legend of a climate-based metric and the weather rows of the info panel.

#include <QString>
#include <memory>
#include <vector>

#include "color_mapper.h"
#include "color_mapping_state.h"
#include "dovuvuda_metric.h"
#include "false_color_map.h"
#include "result_image.h"

namespace dovuvuda_metric {

// Throws std::bad_variant_access for a valueless metric.
bool isTotalAnnualIlluminance(const CbdmMetric& metric);

}  // namespace dovuvuda_metric

namespace render_output {

class InfoWidget;

class CbdmToolset {
public:
    virtual ~CbdmToolset() = default;
    virtual dovuvuda_metric::CbdmMetric metric() const = 0;
    virtual std::unique_ptr<ColorMapper> colorMapper(float gamma, const std::vector<Rgb>* values,
                                                     const std::vector<bool>* mask, int width,
                                                     int height) const = 0;
    virtual LegendDescription legendDescription() const = 0;
};

// The chain of a zone picture. `map`, `values` and `mask` are borrowed: they must outlive the chain.
std::unique_ptr<ColorMapper> makeCbdmColorMapper(float minimum, float maximum, int mapping,
                                                 const FalseColorMap& map, float exposure, float gamma,
                                                 const std::vector<Rgb>* values,
                                                 const std::vector<bool>* mask, int width, int height);

// The same from the state a tool set holds (its map borrowed as well).
inline std::unique_ptr<ColorMapper> makeCbdmColorMapper(const ColorMappingState& colors, float gamma,
                                                        const std::vector<Rgb>* values,
                                                        const std::vector<bool>* mask, int width,
                                                        int height) {
    return makeCbdmColorMapper(colors.minimum, colors.maximum, colors.mapping, colors.map, colors.exposure,
                               gamma, values, mask, width, height);
}

// The top of a colour range that fits the values (kept as hundredths of the unit shown): their
// 98th percentile in the unit shown, rounded up to the next of 1, 1.25, 1.5, 1.75, 2, 2.5, 3, 3.5,
// 4, 5, 6, 7, 8 times a power of ten, so at most 25 % above it; 1 when no value is above zero. The
// results window and zonecbdm both take their default range from here.
float niceRangeMaximum(std::vector<float> values);

LegendDescription makeCbdmLegendDescription(const dovuvuda_metric::CbdmMetric& metric, float minimum,
                                            float maximum, int mapping, const FalseColorMap& map,
                                            int decimals);
inline LegendDescription makeCbdmLegendDescription(const dovuvuda_metric::CbdmMetric& metric,
                                                   const ColorMappingState& colors, int decimals) {
    return makeCbdmLegendDescription(metric, colors.minimum, colors.maximum, colors.mapping, colors.map,
                                     decimals);
}

// Weather station and site of a climate-based evaluation.
struct CbdmWeatherInfo {
    QString city;
    QString country;
    float latitude = 0.0f;
    float longitude = 0.0f;
    int orientation = 0;  // degrees clockwise
    // Where the weather file was recorded (north- and east-positive), when it says.
    bool sitePlaced = false;
    float siteLatitude = 0.0f;
    float siteLongitude = 0.0f;

    void fillInfoWidget(InfoWidget& info) const;
};

}  // namespace render_output
