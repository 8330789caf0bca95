#pragma once
// Display settings of the total annual illuminance of climate-based zone results: value range,
// colour mapping, false-colour map and exposure. The GUI form is set through its tools; the
// command-line form receives the same settings as signals of a TotalAnnualIlluminanceToolsetCli.

#include <QObject>
#include <QPointer>

#include "cbdm_toolset.h"
#include "color_mapper.h"
#include "color_mapping_state.h"
#include "false_color_map.h"

class false_color_settings;
class render_settings;

namespace render_output {

class ToolboxWidget;
class MinMaxWidget;

// Where the command modes' settings come from.
class TotalAnnualIlluminanceToolsetCli : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changeColorMappingRange(double min, double max);
    void changeColorMapping(render_output::ColorMapping mapping);
    void changeFalseColorMap(FalseColorMap map);
    void changeExposure(double exposure);
};

class TotalAnnualIlluminanceToolset : public QObject, public CbdmToolset {
    Q_OBJECT
public:
    // The range is the project's once a designer has set one there, and every change of it is
    // kept in the project; both settings must outlive the tool set.
    TotalAnnualIlluminanceToolset(false_color_settings& colorScale, const render_settings& renderSettings,
                                  QObject* parent = nullptr);
    TotalAnnualIlluminanceToolset(ColorMapping mapping, const FalseColorMap& map, float exposure,
                                  QObject* parent = nullptr);
    ~TotalAnnualIlluminanceToolset() override;

    dovuvuda_metric::CbdmMetric metric() const override;
    std::unique_ptr<ColorMapper> colorMapper(float gamma, const std::vector<Rgb>* values,
                                             const std::vector<bool>* mask, int width,
                                             int height) const override;
    LegendDescription legendDescription() const override;

    // Range, colour-mapping and exposure tools, set from this tool set without signals.
    void setupToolbox(ToolboxWidget& toolbox);
    static void connectCli(TotalAnnualIlluminanceToolset& toolset, TotalAnnualIlluminanceToolsetCli& cli);

    // Until the user sets a range, the range follows the data: 0 to the given maximum.
    void fitRangeToData(float maximum);
    bool rangeSetByUser() const { return rangeSet_; }

    float minimum() const { return colors_.minimum; }
    float maximum() const { return colors_.maximum; }
    ColorMapping mapping() const { return colors_.mapping; }
    const FalseColorMap& map() const { return colors_.map; }
    float exposure() const { return colors_.exposure; }

signals:
    void colorMappingRangeChanged(double min, double max);
    void colorMappingChanged(render_output::ColorMapping mapping);
    void falseColorMapChanged(FalseColorMap map);
    void exposureChanged(double exposure);
    void parameterChanged();
    // For the climate-based tool box; the metric of this set never changes.
    void metricChanged(dovuvuda_metric::CbdmMetric metric);

private:
    void onRangeChanged(double min, double max);
    void onMappingChanged(ColorMapping mapping);
    void onMapChanged(const FalseColorMap& map);
    void onExposureChanged(double exposure);

    ColorMappingState colors_{50.0f, 500.0f, FalseColor, FalseColorMap(), 0.0f};
    bool rangeSet_ = false;
    QPointer<MinMaxWidget> range_;
    false_color_settings* colorScale_ = nullptr;  // the project's, for the results window
};

}  // namespace render_output
