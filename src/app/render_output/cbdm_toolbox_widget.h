#pragma once
// The tools of a climate-based zone evaluation: the metric choice above one page of tools per
// metric (daylight autonomy, useful daylight illuminance, total annual illuminance). The page of
// the chosen metric is shown and its tool set's metric is the one reported for evaluation.
// Also the container of the results window's bottom row.

#include <functional>
#include <memory>

#include "cbdm_metric_selection_widget.h"
#include "dovuvuda_metric.h"
#include "tool.h"

namespace render_output {

class CbdmToolset;
class DovuvudaAutonomyToolset;
class StackedToolWidget;
class ToolboxWidget;
class TotalAnnualIlluminanceToolset;
class UdiToolset;

class CbdmToolboxWidget : public Tool {
    Q_OBJECT
public:
    // Called once per page after its tool set filled it; it may add tools (the zone selection).
    using ZoneSelectionFactory = std::function<void(ToolboxWidget&)>;

    // A missing tool set leaves its page without tool-set tools. An empty factory throws
    // std::bad_function_call.
    CbdmToolboxWidget(std::shared_ptr<DovuvudaAutonomyToolset> dovuvudaAutonomy,
                      std::shared_ptr<UdiToolset> udi,
                      std::shared_ptr<TotalAnnualIlluminanceToolset> totalAnnualIlluminance,
                      const ZoneSelectionFactory& zoneSelectionFactory, QWidget* parent = nullptr);
    ~CbdmToolboxWidget() override;

    // With notify and another metric choice, the tool-set metric changes that taking over the
    // pages causes are swallowed: only the final choice is reported, once.
    bool syncFrom(const Tool* other, bool notify) override;

    CbdmMetricSelectionWidget* metricSelection() const { return metricSelection_; }
    StackedToolWidget* pages() const { return pages_; }
    // The page of metric id 0, 1 or 3; null for any other.
    ToolboxWidget* page(int id) const;
    const CbdmToolset* activeToolset() const { return activeToolset_; }

signals:
    void metricChanged(dovuvuda_metric::CbdmMetric metric);
    void visualParameterChanged();
    void toolsetCopyStateFinished();

private:
    void onSelectionChanged(int id);
    void onToolsetMetricChanged(const CbdmToolset* sender);
    void onToolsetParameterChanged(const CbdmToolset* sender);
    CbdmToolset* toolsetOf(int id) const;

    CbdmMetricSelectionWidget* metricSelection_ = nullptr;
    StackedToolWidget* pages_ = nullptr;
    std::shared_ptr<DovuvudaAutonomyToolset> dovuvudaAutonomy_;
    std::shared_ptr<UdiToolset> udi_;
    std::shared_ptr<TotalAnnualIlluminanceToolset> totalAnnualIlluminance_;
    CbdmToolset* activeToolset_ = nullptr;
    int pendingCopies_ = 0;
};

}  // namespace render_output
