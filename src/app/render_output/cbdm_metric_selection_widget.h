#pragma once
// The choice of the climate-based metric a results window shows: daylight autonomy, useful
// daylight illuminance, annual illuminance (sensor-point windows only) or total annual
// illuminance.

#include "tool.h"

class QButtonGroup;

namespace render_output {

class CbdmMetricSelectionWidget : public Tool {
    Q_OBJECT
public:
    // The button ids; they agree with the alternatives of dovuvuda_metric::CbdmMetric.
    enum CbdmMetric {
        DovuvudaAutonomy = 0,
        UsefulDovuvudaIlluminance = 1,
        AnnualIlluminance = 2,
        TotalAnnualIlluminance = 3
    };
    Q_ENUM(CbdmMetric)

    explicit CbdmMetricSelectionWidget(bool showIlluminance, QWidget* parent = nullptr);
    ~CbdmMetricSelectionWidget() override;

    // An id without a button changes nothing; without notify nothing is emitted.
    void selectMetric(int id, bool notify);
    int selectedMetric() const;
    bool differsFrom(const CbdmMetricSelectionWidget& other) const;
    // Whether the checked ids of two button groups differ; serves every tool of this form.
    static bool differsFrom(const QButtonGroup& a, const QButtonGroup& b);
    bool syncFrom(const Tool* other, bool notify) override;

    QButtonGroup* group() const { return group_; }

signals:
    void metricChanged(render_output::CbdmMetricSelectionWidget::CbdmMetric metric);

private:
    QButtonGroup* group_ = nullptr;
};

}  // namespace render_output
