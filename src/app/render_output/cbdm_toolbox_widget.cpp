/*
 * Puts the metric choice above a stack of three tool pages, one per tool set, keyed by metric id.
 * A new choice runs through onSelectionChanged, which switches activeToolset_ and the page and
 * emits metricChanged. Signals of the tool sets pass through two handlers that drop those of
 * inactive sets. During syncFrom, pendingCopies_ counts the announcements expected from copied
 * tools, so that they are swallowed before the choice itself is taken over.
 */
#include "cbdm_toolbox_widget.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>
#include <cmath>

#include "dovuvuda_autonomy_toolset.h"
#include "tool_containers.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"

namespace render_output {

namespace {

// Keys of the pages: the metric ids of the selection.
constexpr int dovuvudaAutonomyKey = CbdmMetricSelectionWidget::DovuvudaAutonomy;
constexpr int udiKey = CbdmMetricSelectionWidget::UsefulDovuvudaIlluminance;
constexpr int totalAnnualIlluminanceKey = CbdmMetricSelectionWidget::TotalAnnualIlluminance;
// One past the last button id, so it matches neither a button nor a page.
constexpr int noMetric = 4;

// A waited-for tool-set change that never comes must not hold the window forever.
constexpr int copyWaitLimitMs = 5000;

// The reverse of toolsetOf: the id is read from the alternative held by the tool set's current
// metric. A null tool set or any other alternative gives noMetric.
int metricId(const CbdmToolset* toolset) {
    if (!toolset) return noMetric;
    const dovuvuda_metric::CbdmMetric metric = toolset->metric();
    if (std::holds_alternative<dovuvuda_metric::DovuvudaAutonomy>(metric)) return dovuvudaAutonomyKey;
    if (std::holds_alternative<dovuvuda_metric::UsefulDovuvudaIlluminance>(metric)) return udiKey;
    if (std::holds_alternative<dovuvuda_metric::TotalAnnualIlluminance>(metric))
        return totalAnnualIlluminanceKey;
    return noMetric;
}

// Finds the first tool of type T in the page's own list. A null page or no match gives null, so
// callers have to check the result.
template <typename T>
T* toolOnPage(const ToolboxWidget* page) {
    if (!page) return nullptr;
    for (Tool* tool : page->tools())
        if (auto* found = qobject_cast<T*>(tool)) return found;
    return nullptr;
}

// A missing widget counts as no difference, because a copy that cannot happen must not be waited
// for. The tolerance keeps rounding noise from counting as a change.
bool udiTargetsDiffer(const UdiTargetValuesWidget* a, const UdiTargetValuesWidget* b) {
    if (!a || !b) return false;
    return std::fabs(a->supplementary() - b->supplementary()) > 1e-6 ||
           std::fabs(a->autonomous() - b->autonomous()) > 1e-6 ||
           std::fabs(a->exceeded() - b->exceeded()) > 1e-6;
}

bool udiMapsDiffer(const UdiMapSelectionWidget* a, const UdiMapSelectionWidget* b) {
    if (!a || !b) return false;
    return CbdmMetricSelectionWidget::differsFrom(*a->group(), *b->group());
}

}  // namespace

// The active tool set is read from the member, as the parameter has been moved from. This relies
// on activeToolset_ being declared after dovuvudaAutonomy_, since members are initialised in
// declaration order.
CbdmToolboxWidget::CbdmToolboxWidget(std::shared_ptr<DovuvudaAutonomyToolset> dovuvudaAutonomy,
                                     std::shared_ptr<UdiToolset> udi,
                                     std::shared_ptr<TotalAnnualIlluminanceToolset> totalAnnualIlluminance,
                                     const ZoneSelectionFactory& zoneSelectionFactory, QWidget* parent)
    : Tool(parent),
      metricSelection_(new CbdmMetricSelectionWidget(false, this)),
      pages_(new StackedToolWidget(this)),
      dovuvudaAutonomy_(std::move(dovuvudaAutonomy)),
      udi_(std::move(udi)),
      totalAnnualIlluminance_(std::move(totalAnnualIlluminance)),
      activeToolset_(dovuvudaAutonomy_.get()) {
    // Tested before the first page is built; calling an empty std::function would throw the same
    // exception only midway through.
    if (!zoneSelectionFactory) throw std::bad_function_call();
    auto* inner = new ToolboxWidget(this);
    inner->addTool(metricSelection_);
    inner->addTool(pages_);

    // Each page: the tool set's tools, then whatever the factory adds.
    auto* dovuvudaAutonomyPage = new ToolboxWidget;
    if (dovuvudaAutonomy_) dovuvudaAutonomy_->setupTools(*dovuvudaAutonomyPage);
    zoneSelectionFactory(*dovuvudaAutonomyPage);
    pages_->addTool(dovuvudaAutonomyPage, dovuvudaAutonomyKey);
    auto* udiPage = new ToolboxWidget;
    if (udi_) udi_->setupToolbox(*udiPage);
    zoneSelectionFactory(*udiPage);
    pages_->addTool(udiPage, udiKey);
    auto* totalAnnualIlluminancePage = new ToolboxWidget;
    if (totalAnnualIlluminance_) totalAnnualIlluminance_->setupToolbox(*totalAnnualIlluminancePage);
    zoneSelectionFactory(*totalAnnualIlluminancePage);
    pages_->addTool(totalAnnualIlluminancePage, totalAnnualIlluminanceKey);
    // Agrees with the button that the selection checks at first and with the initial
    // activeToolset_.
    pages_->showTool(dovuvudaAutonomyKey);

    if (dovuvudaAutonomy_) {
        // The raw pointer tells the shared handlers which set is speaking. Capturing the shared
        // pointer instead would let the connection keep its own sender alive.
        const CbdmToolset* set = dovuvudaAutonomy_.get();
        connect(dovuvudaAutonomy_.get(), &DovuvudaAutonomyToolset::metricChanged, this,
                [this, set] { onToolsetMetricChanged(set); });
        connect(dovuvudaAutonomy_.get(), &DovuvudaAutonomyToolset::parameterChanged, this,
                [this, set] { onToolsetParameterChanged(set); });
    }
    if (udi_) {
        const CbdmToolset* set = udi_.get();
        connect(udi_.get(), &UdiToolset::metricChanged, this, [this, set] { onToolsetMetricChanged(set); });
        connect(udi_.get(), &UdiToolset::parameterChanged, this,
                [this, set] { onToolsetParameterChanged(set); });
    }
    if (totalAnnualIlluminance_) {
        const CbdmToolset* set = totalAnnualIlluminance_.get();
        connect(totalAnnualIlluminance_.get(), &TotalAnnualIlluminanceToolset::metricChanged, this,
                [this, set] { onToolsetMetricChanged(set); });
        connect(totalAnnualIlluminance_.get(), &TotalAnnualIlluminanceToolset::parameterChanged, this,
                [this, set] { onToolsetParameterChanged(set); });
    }
    connect(metricSelection_, &CbdmMetricSelectionWidget::metricChanged, this,
            [this](CbdmMetricSelectionWidget::CbdmMetric id) { onSelectionChanged(int(id)); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(inner);
}

// QObject would cut the connections itself, but only after the members of this class are gone.
CbdmToolboxWidget::~CbdmToolboxWidget() {
    // The tool sets outlive this widget; their signals must not reach it any more.
    for (QObject* set : {static_cast<QObject*>(dovuvudaAutonomy_.get()), static_cast<QObject*>(udi_.get()),
                         static_cast<QObject*>(totalAnnualIlluminance_.get())})
        if (set) disconnect(set, nullptr, this, nullptr);
}

ToolboxWidget* CbdmToolboxWidget::page(int id) const {
    return qobject_cast<ToolboxWidget*>(pages_->tool(id));
}

CbdmToolset* CbdmToolboxWidget::toolsetOf(int id) const {
    switch (id) {
        case dovuvudaAutonomyKey:
            return dovuvudaAutonomy_.get();
        case udiKey:
            return udi_.get();
        case totalAnnualIlluminanceKey:
            return totalAnnualIlluminance_.get();
        default:
            return nullptr;
    }
}

void CbdmToolboxWidget::onSelectionChanged(int id) {
    // A choice that is already active is not reported again. With daylight autonomy active, id 3
    // differs from 0, so the total annual illuminance set becomes active, its page is shown and
    // its metric is emitted.
    if (id == metricId(activeToolset_) || id == noMetric) return;
    if (CbdmToolset* set = toolsetOf(id)) activeToolset_ = set;
    pages_->syncInternalState();
    pages_->showTool(id);
    if (activeToolset_) emit metricChanged(activeToolset_->metric());
}

void CbdmToolboxWidget::onToolsetMetricChanged(const CbdmToolset* sender) {
    // While syncFrom expects announcements, a metric change from any set counts one down and is
    // not passed on. With two pending, the first leaves 1 and the second reaches 0, which ends the
    // wait.
    if (pendingCopies_ > 0) {
        if (--pendingCopies_ == 0) emit toolsetCopyStateFinished();
        return;
    }
    if (sender == activeToolset_) emit metricChanged(activeToolset_->metric());
}

void CbdmToolboxWidget::onToolsetParameterChanged(const CbdmToolset* sender) {
    // Changes on a hidden page do not affect what is shown.
    if (sender != activeToolset_) return;
    pages_->syncInternalState();
    emit visualParameterChanged();
}

bool CbdmToolboxWidget::syncFrom(const Tool* other, bool notify) {
    const auto* source = qobject_cast<const CbdmToolboxWidget*>(other);
    if (!source) return false;
    // With an unchanged choice nothing is swallowed, and the tool sets' own signals report what
    // the copy changed.
    if (notify && metricSelection_->differsFrom(*source->metricSelection_)) {
        // Both comparisons have to run before the pages are copied, because afterwards the widgets
        // would no longer differ.
        const bool dovuvudaAutonomyChanges = dovuvudaAutonomy_ && [&] {
            const auto* mine = toolOnPage<DovuvudaAutonomyTargetValueWidget>(page(dovuvudaAutonomyKey));
            const auto* theirs =
                toolOnPage<DovuvudaAutonomyTargetValueWidget>(source->page(dovuvudaAutonomyKey));
            return mine && theirs && mine->differsFrom(*theirs);
        }();
        const bool udiWidgetsDiffer =
            udi_ && (udiTargetsDiffer(toolOnPage<UdiTargetValuesWidget>(page(udiKey)),
                                      toolOnPage<UdiTargetValuesWidget>(source->page(udiKey))) ||
                     udiMapsDiffer(toolOnPage<UdiMapSelectionWidget>(page(udiKey)),
                                   toolOnPage<UdiMapSelectionWidget>(source->page(udiKey))));
        const dovuvuda_metric::CbdmMetric udiBefore = udi_ ? udi_->metric() : dovuvuda_metric::Undefined{};
        // Set before the copy, so that announcements arriving during it are counted as well. If
        // both pages differ, the count starts at 2.
        pendingCopies_ = int(dovuvudaAutonomyChanges) + int(udiWidgetsDiffer);
        pages_->syncFrom(source->pages_, true);
        // The UDI tool set announces only a change of the bounds of its shown bin: a copy that
        // leaves its metric as it was brings no announcement to wait for.
        if (udiWidgetsDiffer && pendingCopies_ > 0 && udi_->metric() == udiBefore) --pendingCopies_;
        // Announcements made during the copy may already have brought the count to 0; then
        // toolsetCopyStateFinished is over and a loop would wait for nothing but the timeout.
        if (pendingCopies_ > 0) {
            // Late announcements need a running event loop. It also handles other events, so this
            // widget can be entered again during the wait.
            QEventLoop loop;
            connect(this, &CbdmToolboxWidget::toolsetCopyStateFinished, &loop, &QEventLoop::quit);
            // The loop is the timer's context object, so a timeout after the loop has ended does
            // nothing.
            QTimer::singleShot(copyWaitLimitMs, &loop, &QEventLoop::quit);
            loop.exec();
            // After a timeout a remaining count would swallow later, genuine metric changes.
            pendingCopies_ = 0;
        }
    } else {
        pages_->syncFrom(source->pages_, notify);
    }
    // Comes last, so that the one metricChanged it causes through onSelectionChanged already
    // carries the copied parameters.
    metricSelection_->syncFrom(source->metricSelection_, notify);
    return true;
}

}  // namespace render_output
