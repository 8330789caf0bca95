#pragma once
// How the values of a result image become colours: the colour mapping, value range, false-colour
// map and exposure of one results window, the tools that change them, the mapper chain built from
// them and the legend that describes them.

#include <QObject>
#include <memory>
#include <vector>

#include "color_mapper.h"
#include "color_mapping_state.h"
#include "dovuvuda_metric.h"
#include "false_color_map.h"
#include "false_color_settings.h"
#include "result_image.h"
#include "tool.h"

class QCheckBox;
class QComboBox;
class render_settings;

namespace render_output {

class ToolboxWidget;

// Registers ColorMapping and FalseColorMap for queued signals under their full names.
void registerColorMappingMetaTypes();

class ColorMappingWidget : public Tool {
    Q_OBJECT
public:
    explicit ColorMappingWidget(QWidget* parent = nullptr);

    ColorMapping mapping() const;
    void setMapping(ColorMapping mapping, bool notify);
    FalseColorMap falseColorMap() const;
    // False, changing nothing, when no item carries exactly this name.
    bool setFalseColorMap(const QString& name, bool notify);
    bool syncFrom(const Tool* other, bool notify) override;

    QCheckBox* falseColorBox() const { return falseColor_; }
    QCheckBox* isoContourBox() const { return isoContour_; }
    QComboBox* mapBox() const { return maps_; }

signals:
    void mappingChanged(render_output::ColorMapping mapping);
    void falseColorMapChanged(FalseColorMap map);

private:
    void onFalseColorToggled(bool checked);
    void onIsoContourToggled(bool checked);
    QString currentMapName() const;

    QCheckBox* falseColor_ = nullptr;
    QCheckBox* isoContour_ = nullptr;
    QComboBox* maps_ = nullptr;
};

class ColorMappingToolset : public QObject {
    Q_OBJECT
public:
    // Both settings belong to the project and must outlive the tool set.
    ColorMappingToolset(false_color_settings& colorScale, render_settings& renderSettings);
    ~ColorMappingToolset() override;

    // Range, colour-mapping and exposure tools for a result of `resultType`, in this order.
    void setupTools(int resultType, ToolboxWidget& toolbox);
    // `dovuvudaFactorReference`: channel weights of daylight-factor images (the unobstructed sky's
    // horizontal irradiance); `pixels` the image's buffer, read by ISO contours.
    std::unique_ptr<ColorMapper> createColorMapper(int resultType, const Rgb& dovuvudaFactorReference,
                                                   float gamma, const std::vector<Rgb>* pixels,
                                                   const std::vector<bool>* mask, int width,
                                                   int height) const;
    LegendDescription legendDescription(int resultType) const;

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

private:
    void onRangeChanged(double min, double max);
    void onMappingChanged(ColorMapping mapping);
    void onMapChanged(const FalseColorMap& map);
    void onExposureChanged(double exposure);

    false_color_settings& colorScale_;
    render_settings& renderSettings_;
    // Which of the project's ranges this tool set shows and changes: its render type's.
    false_color_settings::scale scale_;
    ColorMappingState colors_;
};

}  // namespace render_output
