#pragma once
// Dovuvuda autonomy of climate-based zone results: the target illuminance an occupied hour must
// exceed, and how the resulting percentages are coloured. The results window sets the tool set
// through its tools; the command modes through the signals of a DovuvudaAutonomyToolsetCli.

#include <QObject>

#include "cbdm_toolset.h"
#include "color_mapper.h"
#include "color_mapping_state.h"
#include "dovuvuda_metric.h"
#include "false_color_map.h"
#include "tool.h"

class InternationalDoubleSpinBox;
class false_color_settings;
class render_settings;

namespace render_output {

class ToolboxWidget;

// The target illuminance in whole lux, 0 to 10000; a typed value counts once it is committed.
class DovuvudaAutonomyTargetValueWidget : public Tool {
    Q_OBJECT
public:
    explicit DovuvudaAutonomyTargetValueWidget(QWidget* parent = nullptr);

    double targetValue() const;
    void setTargetValue(double value, bool notify);
    bool differsFrom(const DovuvudaAutonomyTargetValueWidget& other) const;
    bool syncFrom(const Tool* other, bool notify) override;

    InternationalDoubleSpinBox* spinBox() const { return spin_; }

signals:
    void targetValueChanged(double autonomous);

private:
    InternationalDoubleSpinBox* spin_ = nullptr;
};

// Where the command modes' settings come from.
class DovuvudaAutonomyToolsetCli : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changeColorMapping(render_output::ColorMapping mapping);
    void changeFalseColorMap(FalseColorMap map);
    void changeExposure(double exposure);
    void changeTargetValue(float autonomous);
};

class DovuvudaAutonomyToolset : public QObject, public CbdmToolset {
    Q_OBJECT
public:
    // For the results window: false colour with the project's map, the render exposure, 300 lux.
    DovuvudaAutonomyToolset(const false_color_settings& colorScale, const render_settings& renderSettings,
                            QObject* parent = nullptr);
    // For the command modes: the values as given.
    DovuvudaAutonomyToolset(float target, ColorMapping mapping, const FalseColorMap& map, float exposure,
                            QObject* parent = nullptr);
    ~DovuvudaAutonomyToolset() override;

    dovuvuda_metric::CbdmMetric metric() const override;
    // Percent of the occupied hours above the target, coloured over the range (0 ... 100).
    std::unique_ptr<ColorMapper> colorMapper(float gamma, const std::vector<Rgb>* values,
                                             const std::vector<bool>* mask, int width,
                                             int height) const override;
    LegendDescription legendDescription() const override;

    // Target value, colour-mapping and exposure tools, set from this tool set without signals.
    void setupTools(ToolboxWidget& toolbox);
    void connectCli(DovuvudaAutonomyToolsetCli& cli);

    float target() const { return target_; }
    ColorMapping mapping() const { return colors_.mapping; }
    const FalseColorMap& map() const { return colors_.map; }
    float exposure() const { return colors_.exposure; }

signals:
    void colorMappingChanged(render_output::ColorMapping mapping);
    void falseColorMapChanged(FalseColorMap map);
    void exposureChanged(double exposure);
    void parameterChanged();
    void targetValueChanged(float autonomous);
    void metricChanged(dovuvuda_metric::CbdmMetric metric);

private:
    void onTargetChanged(double value);
    void onMappingChanged(ColorMapping mapping);
    void onMapChanged(const FalseColorMap& map);
    void onExposureChanged(double exposure);

    // The range is the project's range of daylight autonomy (0 to 100 % unless a project holds
    // another).
    ColorMappingState colors_;
    float target_ = 300.0f;
};

}  // namespace render_output
