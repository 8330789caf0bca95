#pragma once
// Useful daylight illuminance of climate-based zone results: the three target illuminances that
// split the occupied hours into four bins, the bin shown, and how its percentages are coloured.
// The GUI form is set through its tools; the command-line form receives the same settings as
// signals of a UdiToolsetCli.

#include <QObject>

#include "cbdm_toolset.h"
#include "color_mapper.h"
#include "color_mapping_state.h"
#include "dovuvuda_metric.h"
#include "false_color_map.h"
#include "tool.h"

class QButtonGroup;
class QTimer;
class InternationalDoubleSpinBox;
class false_color_settings;
class render_settings;

namespace render_output {

class ToolboxWidget;

// The three bin boundaries in lux; they stay ordered supplementary <= autonomous <= exceeded.
class UdiTargetValuesWidget : public Tool {
    Q_OBJECT
public:
    explicit UdiTargetValuesWidget(QWidget* parent = nullptr);

    double supplementary() const;
    double autonomous() const;
    double exceeded() const;
    void setSupplementary(double value, bool notify);
    void setAutonomous(double value, bool notify);
    void setExceeded(double value, bool notify);
    bool syncFrom(const Tool* other, bool notify) override;

    InternationalDoubleSpinBox* supplementaryBox() const { return boxes_[0]; }
    InternationalDoubleSpinBox* autonomousBox() const { return boxes_[1]; }
    InternationalDoubleSpinBox* exceededBox() const { return boxes_[2]; }

signals:
    void targetValuesChanged(double supplementary, double autonomous, double exceeded);

private:
    // Puts the value into box `which` and pushes the others along, all without box signals.
    void apply(int which, double value);
    void emitValues();

    InternationalDoubleSpinBox* boxes_[3] = {nullptr, nullptr, nullptr};
};

// Which of the four bins is shown.
class UdiMapSelectionWidget : public Tool {
    Q_OBJECT
public:
    explicit UdiMapSelectionWidget(QWidget* parent = nullptr);

    // -1 when no box is checked.
    int checkedMap() const;
    void setMap(dovuvuda_metric::UdiMap map, bool notify);
    bool syncFrom(const Tool* other, bool notify) override;
    QButtonGroup* group() const { return group_; }

signals:
    void mapChanged(dovuvuda_metric::UdiMap map);

private:
    QButtonGroup* group_ = nullptr;
};

// Where the command modes' settings come from.
class UdiToolsetCli : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changeColorMapping(render_output::ColorMapping mapping);
    void changeFalseColorMap(FalseColorMap map);
    void changeExposure(double exposure);
    void changeTargetValues(float supplementary, float autonomous, float exceeded);
    void changeMap(dovuvuda_metric::UdiMap map);
};

class UdiToolset : public QObject, public CbdmToolset {
    Q_OBJECT
public:
    UdiToolset(const false_color_settings& colorScale, const render_settings& renderSettings,
               QObject* parent = nullptr);
    UdiToolset(float supplementary, float autonomous, float exceeded, dovuvuda_metric::UdiMap map,
               ColorMapping mapping, const FalseColorMap& falseColorMap, float exposure,
               QObject* parent = nullptr);
    ~UdiToolset() override;

    // The shown bin with its bounds.
    dovuvuda_metric::CbdmMetric metric() const override;
    // Percent of the occupied hours in the bin, coloured over the range (0 ... 100).
    std::unique_ptr<ColorMapper> colorMapper(float gamma, const std::vector<Rgb>* values,
                                             const std::vector<bool>* mask, int width,
                                             int height) const override;
    LegendDescription legendDescription() const override;

    // Target values, colour mapping, bin and exposure tools, set from this tool set without signals.
    void setupToolbox(ToolboxWidget& toolbox);
    static void connectCli(UdiToolset& toolset, UdiToolsetCli& cli);

    float supplementary() const { return supplementary_; }
    float autonomous() const { return autonomous_; }
    float exceeded() const { return exceeded_; }
    dovuvuda_metric::UdiMap udiMap() const { return map_; }
    ColorMapping mapping() const { return colors_.mapping; }
    const FalseColorMap& falseColorMap() const { return colors_.map; }
    float exposure() const { return colors_.exposure; }
    // A recomputation is coalescing: metricChanged comes once the event loop runs.
    bool recomputePending() const;

signals:
    void colorMappingChanged(render_output::ColorMapping mapping);
    void falseColorMapChanged(FalseColorMap map);
    void exposureChanged(double exposure);
    void parameterChanged();
    void targetValuesChanged(float supplementary, float autonomous, float exceeded);
    void mapChanged(dovuvuda_metric::UdiMap map);
    // Once per burst of target or bin changes.
    void metricChanged(dovuvuda_metric::CbdmMetric metric);

private:
    void onMappingChanged(ColorMapping mapping);
    void onMapChanged(const FalseColorMap& map);
    void onExposureChanged(double exposure);
    void onUdiMapChanged(dovuvuda_metric::UdiMap map);
    void onTargetValuesChanged(double supplementary, double autonomous, double exceeded);
    void emitMetric();

    QTimer* recompute_ = nullptr;
    // The range is the project's range of useful daylight illuminance (0 to 100 % unless a
    // project holds another).
    ColorMappingState colors_;
    float supplementary_ = 100.0f;
    float autonomous_ = 300.0f;
    float exceeded_ = 2000.0f;
    dovuvuda_metric::UdiMap map_ = dovuvuda_metric::UsefulDovuvudaIlluminance::autonomous;
};

}  // namespace render_output
