/*
 * Lets the user choose between all daylight hours and a custom time range, and announces the
 * choice as a filter object. User edits do not emit directly: they start one shared timer, and its
 * timeout builds the filter from whatever the controls show by then, so quick changes merge into
 * one signal. Start never passes end, because moving one beyond the other pulls the other along.
 * The setters take a flag that decides whether the change is announced or made silently.
 */
#include "occupancy_schedule_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "nlabel.h"
#include "p_time_edit.h"
#include "small_widgets.h"

namespace render_output {

namespace {

// Times compare by their milliseconds since midnight.
int msecs(const QTime& t) {
    return t.msecsSinceStartOfDay();
}

}  // namespace

OccupancyScheduleWidget::OccupancyScheduleWidget(QWidget* parent)
    : Tool(parent),
      group_(new QButtonGroup(this)),
      customTimes_(new QWidget(this)),
      start_(new PTimeEdit(customTimes_)),
      end_(new PTimeEdit(customTimes_)),
      delay_(new QTimer(this)) {
    auto* daylight = new QCheckBox(tr("All Daylight Hours"), this);
    auto* custom = new QCheckBox(tr("Custom"), this);
    // Exclusive, so the two check boxes act like radio buttons: checking one clears the other.
    group_->setExclusive(true);
    group_->addButton(daylight, DovuvudaHours);
    group_->addButton(custom, Custom);
    daylight->setChecked(true);
    start_->setTime(QTime(9, 0));
    end_->setTime(QTime(17, 0));
    delay_->setSingleShot(true);

    auto* form = new QFormLayout(customTimes_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->addRow(new NLabel(tr("Start")), start_);
    form->addRow(new NLabel(tr("End")), end_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    NLabel* title = NLabel::makeBold(tr("Occupancy Schedule"));
    layout->addWidget(title);
    layout->addWidget(make_separator_line(true));
    auto* choices = new QVBoxLayout;
    choices->addWidget(daylight);
    choices->addWidget(custom);
    choices->addStretch();
    layout->addLayout(choices);
    layout->addWidget(customTimes_);
    layout->addStretch();
    updateCustomTimesEnabled();

    // Connected after the initial values are set, so building the widget announces nothing.
    connect(group_, &QButtonGroup::idToggled, this, &OccupancyScheduleWidget::onScheduleToggled);
    connect(start_, &QTimeEdit::timeChanged, this, &OccupancyScheduleWidget::onStartEdited);
    connect(end_, &QTimeEdit::timeChanged, this, &OccupancyScheduleWidget::onEndEdited);
    connect(delay_, &QTimer::timeout, this, &OccupancyScheduleWidget::emitSchedule);
}

OccupancyScheduleWidget::~OccupancyScheduleWidget() = default;

int OccupancyScheduleWidget::checkedSchedule() const {
    return group_->checkedId();
}

QTime OccupancyScheduleWidget::startTime() const {
    return start_->time();
}

QTime OccupancyScheduleWidget::endTime() const {
    return end_->time();
}

void OccupancyScheduleWidget::selectSchedule(int id, bool notify) {
    QAbstractButton* button = group_->button(id);
    if (!button) return;
    // Blocking the group silences idToggled while the buttons still switch. onScheduleToggled does
    // not run then, so a silent caller must enable or disable the custom times itself, as syncFrom
    // and the reset below do.
    QSignalBlocker block(group_);
    if (notify) block.unblock();
    button->setChecked(true);
}

void OccupancyScheduleWidget::resetToDovuvudaHours(bool notify) {
    selectSchedule(DovuvudaHours, notify);
    customTimes_->setEnabled(false);
}

void OccupancyScheduleWidget::setStartTime(const QTime& time, bool notify) {
    // The end is moved first and silently, so onStartEdited finds the pair in order. With 9:00 to
    // 17:00 showing, a start of 18:00 gives 18:00 to 18:00; equal times are allowed.
    if (msecs(end_->time()) < msecs(time)) {
        const QSignalBlocker block(end_);
        end_->setTime(time);
    }
    QSignalBlocker block(start_);
    if (notify) block.unblock();
    start_->setTime(time);
}

void OccupancyScheduleWidget::setEndTime(const QTime& time, bool notify) {
    if (msecs(time) < msecs(start_->time())) {
        const QSignalBlocker block(start_);
        start_->setTime(time);
    }
    QSignalBlocker block(end_);
    if (notify) block.unblock();
    end_->setTime(time);
}

bool OccupancyScheduleWidget::syncFrom(const Tool* other, bool notify) {
    const auto* source = qobject_cast<const OccupancyScheduleWidget*>(other);
    // A null pointer or a tool of another type is refused.
    if (!source) return false;
    bool changed = false;
    if (source->checkedSchedule() != checkedSchedule()) {
        const int id = source->checkedSchedule() == Custom ? Custom : DovuvudaHours;
        selectSchedule(id, false);
        customTimes_->setEnabled(id == Custom);
        changed = true;
    }
    // Start goes before end: taking 18:00 to 20:00 over 9:00 to 17:00 first gives 18:00 to 18:00,
    // then the end step sets 20:00.
    if (msecs(source->startTime()) != msecs(startTime())) {
        setStartTime(source->startTime(), false);
        changed = true;
    }
    if (msecs(source->endTime()) != msecs(endTime())) {
        setEndTime(source->endTime(), false);
        changed = true;
    }
    // The parts were set silently, so all differences together cause one announcement, made from
    // the event loop after this call has returned.
    if (changed && notify) delay_->start(1);
    return true;
}

void OccupancyScheduleWidget::changeEvent(QEvent* event) {
    Tool::changeEvent(event);
    // When the whole tool is enabled again, the time fields must stay disabled unless Custom is
    // checked.
    if (event->type() == QEvent::EnabledChange) updateCustomTimesEnabled();
}

void OccupancyScheduleWidget::updateCustomTimesEnabled() {
    customTimes_->setEnabled(isEnabled() && checkedSchedule() == Custom);
}

void OccupancyScheduleWidget::onScheduleToggled(int id, bool checked) {
    // A switch reports both buttons, the cleared one and the checked one; only the latter counts.
    if (!checked) return;
    customTimes_->setEnabled(id == Custom);
    delay_->start(1);
}

void OccupancyScheduleWidget::onStartEdited(const QTime& time) {
    if (msecs(end_->time()) < msecs(time)) {
        const QSignalBlocker block(end_);
        end_->setTime(time);
    }
    // Every edit restarts the 300 ms wait, so stepping through several times announces just the
    // last. A schedule toggle restarts the same timer with 1 ms and so takes a waiting edit along.
    delay_->start(300);
}

void OccupancyScheduleWidget::onEndEdited(const QTime& time) {
    if (msecs(time) < msecs(start_->time())) {
        const QSignalBlocker block(start_);
        start_->setTime(time);
    }
    delay_->start(300);
}

void OccupancyScheduleWidget::emitSchedule() {
    delay_->stop();
    if (checkedSchedule() == Custom)
        emit scheduleChanged(std::make_shared<cbdm::occupancy::CustomFilter>(start_->time(), end_->time()));
    else
        emit scheduleChanged(std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>());
}

}  // namespace render_output
