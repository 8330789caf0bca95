/*
 * Builds a column of exclusive, checkable buttons whose group ids are the CbdmMetric values. A
 * click, selectMetric and syncFrom all end in a button being toggled, and the handler of idToggled
 * is the one place that emits metricChanged.
 */
#include "cbdm_metric_selection_widget.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "nlabel.h"
#include "small_widgets.h"

namespace render_output {

CbdmMetricSelectionWidget::CbdmMetricSelectionWidget(bool showIlluminance, QWidget* parent)
    : Tool(parent), group_(new QButtonGroup(this)) {
    qRegisterMetaType<CbdmMetric>("CbdmMetric");
    group_->setExclusive(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new NLabel(tr("Daylight Metric"));
    QFont bold = font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(make_separator_line(true));

    // The order must follow the enum, since the index becomes the button id that is later cast to
    // CbdmMetric.
    const QString texts[] = {tr("DA"), tr("UDI"), tr("Illuminance"), tr("TAI")};
    for (int id = 0; id < 4; ++id) {
        auto* button = new QPushButton(texts[id], this);
        button->setCheckable(true);
        group_->addButton(button, id);
        layout->addWidget(button);
    }
    group_->button(AnnualIlluminance)->setVisible(showIlluminance);
    // Checked before the signal is connected, so the initial choice is not announced.
    group_->button(DovuvudaAutonomy)->setChecked(true);
    layout->addStretch();

    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A switch toggles two buttons, the old one off and the new one on; only the second is
        // reported.
        if (checked) emit metricChanged(CbdmMetric(id));
    });
}

CbdmMetricSelectionWidget::~CbdmMetricSelectionWidget() = default;

void CbdmMetricSelectionWidget::selectMetric(int id, bool notify) {
    QAbstractButton* button = group_->button(id);
    if (!button) return;
    // Blocks this widget's signals, not those of the group, so the buttons still switch while
    // metricChanged stays silent.
    QSignalBlocker block(this);
    if (notify) block.unblock();
    button->setChecked(true);
}

int CbdmMetricSelectionWidget::selectedMetric() const {
    return group_->checkedId();
}

bool CbdmMetricSelectionWidget::differsFrom(const QButtonGroup& a, const QButtonGroup& b) {
    return a.checkedId() != b.checkedId();
}

bool CbdmMetricSelectionWidget::differsFrom(const CbdmMetricSelectionWidget& other) const {
    return differsFrom(*group_, *other.group_);
}

bool CbdmMetricSelectionWidget::syncFrom(const Tool* other, bool notify) {
    const auto* source = qobject_cast<const CbdmMetricSelectionWidget*>(other);
    // False means a tool of another kind; an equal choice still counts as synchronised.
    if (!source) return false;
    if (differsFrom(*source)) selectMetric(source->selectedMetric(), notify);
    return true;
}

}  // namespace render_output
