/*
 * Groups tools in a row or in a stack of keyed pages, and adds a button tool and a zone selector.
 * Settings travel through syncFrom(): a container hands the incoming tool, or the tools inside an
 * incoming container, to its own children, and each child decides by qobject_cast whether the kind
 * matches. The row keeps two parallel lists, tools and separators, and recomputes the separators
 * whenever the observer reports a visibility change. The zone selector keeps a zero-based index
 * beside a one-based spin box, so changes made in code block the box's signals and set the index
 * and name themselves.
 */
#include "tool_containers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "p_widgets.h"
#include "small_widgets.h"
#include "tool_widgets.h"
#include "zone_info.h"

namespace render_output {

// ---- ToolboxWidget

ToolboxWidget::ToolboxWidget(QWidget* parent)
    : Tool(parent), layout_(new QHBoxLayout(this)), observer_(new utils::qt::VisibilityObserver(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last layout item and keeps the tools to the left; addTool() counts on
    // it being there.
    layout_->addStretch();
    connect(observer_, &utils::qt::VisibilityObserver::visibilityChanged, this,
            [this](QObject*, bool) { updateSeparators(); });
}

// The children are hidden while QWidget's destructor runs, after this box's members are gone: the
// observer must not reach them any more.
ToolboxWidget::~ToolboxWidget() {
    disconnect(observer_, nullptr, this, nullptr);
    // QWidget's destructor deletes the tools, and their destroyed signal would otherwise run the
    // lambda from addTool() on lists that no longer exist.
    for (Tool* tool : tools_) {
        tool->removeEventFilter(observer_);
        disconnect(tool, nullptr, this, nullptr);
    }
}

// The width follows the layout, while the preferred height stays at 100 whichever tools are shown.
QSize ToolboxWidget::sizeHint() const {
    return {QWidget::sizeHint().width(), 100};
}

void ToolboxWidget::addTool(Tool* tool) {
    tools_.append(tool);
    tool->installEventFilter(observer_);
    // A tool deleted on its own leaves the row with its separator.
    // The pointer is kept from here: by the signal the object is no longer a Tool to cast to.
    connect(tool, &QObject::destroyed, this, [this, tool] {
        const int i = int(tools_.indexOf(tool));
        if (i < 0) return;
        // Tool i and separator i belong together, so both lists must lose the same index before
        // updateSeparators() walks them.
        tools_.removeAt(i);
        delete separators_.takeAt(i);
        updateSeparators();
    });
    // The trailing stretch is the last item, so inserting at its index puts the tool in front of
    // it. With one tool present the count is 3 and the stretch is at 2: the new tool goes to 2,
    // its separator to 3, and the stretch moves to 4.
    const int stretch = layout_->count() - 1;
    layout_->insertWidget(stretch, tool, 0, Qt::AlignTop);
    QFrame* separator = make_separator_line(false);
    layout_->insertWidget(stretch + 1, separator);
    separators_.append(separator);
    updateSeparators();
}

void ToolboxWidget::updateSeparators() {
    int lastVisible = -1;
    for (int i = 0; i < tools_.size(); ++i) {
        // isHidden() is used because children of a box that is not on screen yet are not visible
        // either, though they will appear with it.
        const bool visible = !tools_[i]->isHidden();
        separators_[i]->setVisible(visible);
        if (visible) lastVisible = i;
    }
    // The last visible tool has nothing to its right. For visible, hidden, visible the loop turns
    // separators 0 and 2 on, and this line turns 2 off, which leaves one line between the two
    // tools.
    if (lastVisible >= 0) separators_[lastVisible]->setVisible(false);
}

void ToolboxWidget::showEvent(QShowEvent* event) {
    Tool::showEvent(event);
    updateSeparators();
}

bool ToolboxWidget::syncFrom(const Tool* other, bool notify) {
    if (const auto* box = qobject_cast<const ToolboxWidget*>(other)) {
        // Each incoming tool goes to the first tool here that accepts it. A box counts as handled
        // even when none of its tools found a partner.
        for (const Tool* theirs : box->tools_)
            for (Tool* mine : tools_)
                if (mine->syncFrom(theirs, notify)) break;
        return true;
    }
    for (Tool* mine : tools_)
        if (mine->syncFrom(other, notify)) return true;
    return false;
}

// ---- StackedToolWidget

StackedToolWidget::StackedToolWidget(QWidget* parent) : Tool(parent), stack_(new QStackedLayout(this)) {}
StackedToolWidget::~StackedToolWidget() = default;

bool StackedToolWidget::addTool(Tool* tool, int key) {
    if (pages_.contains(key)) return false;
    // The map stores the layout position returned by addWidget(), not the key, so pages must not
    // be removed from or reordered in the stack afterwards.
    pages_.insert(key, stack_->addWidget(tool));
    return true;
}

Tool* StackedToolWidget::tool(int key) const {
    const auto it = pages_.find(key);
    return it == pages_.end() ? nullptr : qobject_cast<Tool*>(stack_->widget(*it));
}

// An unknown key leaves the current page in front.
void StackedToolWidget::showTool(int key) {
    const auto it = pages_.find(key);
    if (it != pages_.end()) stack_->setCurrentIndex(*it);
}

int StackedToolWidget::currentIndex() const {
    return stack_->currentIndex();
}

// Spreads the settings of the page in front to the other pages. It passes notify as true, so pages
// may emit their change signals during the call; an empty stack has no current page and is left
// alone.
void StackedToolWidget::syncInternalState() {
    const auto* current = qobject_cast<const Tool*>(stack_->currentWidget());
    if (!current) return;
    for (Tool* page : tools())
        if (page != current) page->syncFrom(current, true);
}

QList<Tool*> StackedToolWidget::tools() const {
    QList<Tool*> pages;
    for (int i = 0; i < stack_->count(); ++i)
        if (auto* page = qobject_cast<Tool*>(stack_->widget(i))) pages.append(page);
    return pages;
}

bool StackedToolWidget::syncFrom(const Tool* other, bool notify) {
    if (const auto* stacked = qobject_cast<const StackedToolWidget*>(other)) {
        const QList<Tool*> theirs = stacked->tools();
        // There is no break here, unlike in the toolbox: a page is offered all incoming pages, so
        // the last one of its kind decides.
        for (Tool* mine : tools())
            for (const Tool* page : theirs) mine->syncFrom(page, notify);
        return true;
    }
    for (Tool* mine : tools())
        if (mine->syncFrom(other, notify)) return true;
    return false;
}

// ---- SingleButtonWidget

SingleButtonWidget::SingleButtonWidget(const QString& title, const QString& buttonText, QWidget* parent)
    : Tool(parent), button_(new QPushButton(buttonText, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeToolTitle(title, this));
    layout->addWidget(make_separator_line(true));
    layout->addWidget(button_);
    layout->addStretch();
    connect(button_, &QPushButton::clicked, this, &SingleButtonWidget::clicked);
}

// ---- ZoneSelectionWidget

ZoneSelectionWidget::ZoneSelectionWidget(QWidget* parent)
    : Tool(parent), spin_(new PHorizontalSpinBox(this)), name_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeToolTitle(tr("Zone"), this));
    layout->addWidget(make_separator_line(true));
    spin_->setAlignment(Qt::AlignCenter);
    // Range and value are set before the connect below, so construction emits no zoneSelected and
    // current_ stays -1.
    spin_->setRange(1, 2);
    spin_->setWrapping(true);
    spin_->setValue(1);
    spin_->stepUp();
    layout->addWidget(spin_);
    layout->addWidget(name_);
    layout->addStretch();
    connect(spin_, &QSpinBox::valueChanged, this, &ZoneSelectionWidget::onValueChanged);
}

ZoneSelectionWidget::~ZoneSelectionWidget() = default;

// Runs for changes of the box that are not blocked. Value 3 selects index 2; value 0, possible
// only with an empty list, gives index -1 and a blank name.
void ZoneSelectionWidget::onValueChanged(int v) {
    current_ = v - 1;
    name_->setText(current_ >= 0 && current_ < names_.size() ? names_[current_] : QString());
    emit zoneSelected(current_);
}

void ZoneSelectionWidget::setRangeFor(int n) {
    // Three zones give the range 1 to 3 and the suffix " / 3"; none gives 0 to 0. Narrowing the
    // range can clamp the value and so fire valueChanged, which is why callers with zones block
    // the box first.
    spin_->setRange(n > 0 ? 1 : 0, n);
    spin_->setSuffix(QStringLiteral(" / %1").arg(n));
}

void ZoneSelectionWidget::setupZoneSelection(const std::vector<ZoneInfo>& zones) {
    // The names must be replaced before the range changes, because the value handler looks them
    // up.
    names_.clear();
    for (const ZoneInfo& zone : zones) names_.append(zone.name);
    // An empty list moves the box to 0, which reports "no zone" through the value handler; a
    // clamped value of a non-empty list would announce a zone that is not selected, so it stays quiet.
    if (names_.isEmpty()) {
        setRangeFor(0);
    } else {
        const QSignalBlocker block(spin_);
        setRangeFor(int(names_.size()));
    }
    current_ = -1;
    name_->clear();
}

bool ZoneSelectionWidget::selectZone(int index, bool notify) {
    if (index < 0 || index >= names_.size()) return false;
    current_ = index;
    {
        // With the box blocked, onValueChanged() does not run, so index and name are set by hand
        // and the signal depends on notify alone.
        const QSignalBlocker block(spin_);
        spin_->setValue(index + 1);
    }
    name_->setText(names_[index]);
    if (notify) emit zoneSelected(index);
    return true;
}

bool ZoneSelectionWidget::syncFrom(const Tool* other, bool notify) {
    const auto* o = qobject_cast<const ZoneSelectionWidget*>(other);
    if (!o) return false;
    names_ = o->names_;
    {
        const QSignalBlocker block(spin_);
        setRangeFor(int(names_.size()));
    }
    // The index is checked against the list just copied, so selectZone() below cannot refuse it.
    if (o->current_ < 0 || o->current_ >= names_.size()) {
        current_ = -1;
        name_->clear();
        if (notify) emit zoneSelected(-1);
    } else {
        selectZone(o->current_, notify);
    }
    return true;
}

}  // namespace render_output
