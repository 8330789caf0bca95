/*
 * Turns presses, moves and releases on a picture into labelled measurements. The creator forwards
 * each event to its current state; the idle state answers a press by swapping in a state that owns
 * a new measurement, and that state reshapes and relabels it as the mouse moves. A finished
 * measurement goes through finishMeasurement, which returns to idle and then calls the handler.
 * The states share one picture through a pointer into the creator. finishMeasurement and
 * resetToIdle delete the state that calls them, so a state's method must not touch its members
 * after either call.
 */
#include "measurement_creator.h"

#include <QLocale>
#include <Qt>

namespace render_output {

namespace {

constexpr int kLeft = int(Qt::LeftButton);
constexpr int kRight = int(Qt::RightButton);

// Labels an area with the mean of its samples. An area without samples gets an empty label, which
// also keeps the division below from running with a count of zero. Samples of 0.02 and 0.04 give a
// mean of 0.03, shown as 3.0 with the unit and the word average.
void relabelAverage(Measurement& m, const MeasureData* picture) {
    const std::vector<float> samples = m.values(*picture);
    if (samples.empty()) {
        m.setLabel(QString());
        return;
    }
    // In double: past 2^21 a float sum of a large picture's samples no longer adds 3.12 but 3.
    double sum = 0.0;
    for (float s : samples) sum += double(s);
    const float mean = float(sum / double(samples.size()));
    m.setLabel(QStringLiteral("%1 average").arg(measurementValueText(mean, picture->metric)));
}

void relabelPoint(PointMeasurement& m, const MeasureData* picture) {
    const std::vector<float> samples = m.values(*picture);
    // Off a zone's picture's zone: nothing measured, nothing to say.
    if (samples.empty()) {
        m.setLabel(QString());
        return;
    }
    // A bare number carries neither unit nor footprint: a sample of 0.125 is shown as 12.5, with
    // the locale's decimal sign.
    if (m.bareNumber()) {
        m.setLabel(QLocale().toString(double(samples.front()) * 100.0, 'f', 1));
        return;
    }
    QString label = measurementValueText(samples.front(), picture->metric);
    // A reading over a footprint says so, with the footprint's side.
    const QString footprint = pointFootprintText(*picture);
    if (!footprint.isEmpty()) label += QStringLiteral(" (%1)").arg(footprint);
    m.setLabel(label);
}

}  // namespace

QString measurementValueText(float sample, const dovuvuda_metric::Metric& metric) {
    // Both texts go in through one arg call, so a percent sign and digit inside the unit would not
    // be taken for a placeholder.
    return QStringLiteral("%1 %2").arg(QLocale().toString(double(100.0f * sample), 'f', 1),
                                       dovuvuda_metric::metricUnit(metric));
}

void relabelMeasurement(Measurement& measurement, const MeasureData& picture) {
    // The point test decides the form of the label: whatever is not a point is treated as an area
    // and averaged.
    if (auto* point = dynamic_cast<PointMeasurement*>(&measurement))
        relabelPoint(*point, &picture);
    else
        relabelAverage(measurement, &picture);
}

StateMessageReceiver::~StateMessageReceiver() = default;
MeasurementCreatorState::~MeasurementCreatorState() = default;

// ---- idle --------------------------------------------------------------------------------------

void MeasurementCreatorIdleState::mousePress(int button, const QPoint& point, bool shift) {
    std::unique_ptr<MeasurementCreatorState> next;
    // The shift case has to come before the plain left button, which would match it too. For the
    // right button shift makes no difference.
    if (button == kLeft && shift) {
        auto polygon = std::make_unique<PolygonMeasurement>(QString(), point);
        polygon->addVertex(point);  // the floating vertex that follows the mouse
        next = std::make_unique<MeasurementCreatorPolygonState>(owner_, picture_, std::move(polygon));
    } else if (button == kLeft) {
        // Both corners start on the pressed point, so a release on the same spot leaves a
        // rectangle without extent, which the rectangle state discards.
        next = std::make_unique<MeasurementCreatorRectangleState>(
            owner_, picture_, std::make_unique<RectangleMeasurement>(QString(), point, point));
    } else if (button == kRight) {
        next = std::make_unique<MeasurementCreatorPointState>(
            owner_, picture_, std::make_unique<PointMeasurement>(QString(), point));
    } else {
        return;
    }
    owner_.swapState(next);
    // `next` now holds this idle state and deletes it on return; nothing may follow.
}

// ---- point -------------------------------------------------------------------------------------

MeasurementCreatorPointState::MeasurementCreatorPointState(StateMessageReceiver& owner,
                                                           const MeasureData* picture,
                                                           std::unique_ptr<PointMeasurement> measurement)
    : MeasurementCreatorState(owner, picture), measurement_(std::move(measurement)) {}

void MeasurementCreatorPointState::mouseMove(const QPoint& point, bool) {
    // The position is set before relabelling because the label is read from the samples at the
    // measurement's current place.
    measurement_->setPosition(point);
    relabelPoint(*measurement_, picture_);
}

void MeasurementCreatorPointState::mouseRelease(int button, const QPoint& point, bool) {
    // Only the button that started the point ends it; releasing another one leaves the state as it
    // is. No movement is needed, so a plain right click makes a point.
    if (button != kRight) return;
    measurement_->setPosition(point);
    relabelPoint(*measurement_, picture_);
    // Moved into a local first, so that the reference passed on does not refer to a member of the
    // state about to be deleted.
    std::unique_ptr<Measurement> done = std::move(measurement_);
    owner_.finishMeasurement(std::move(done));  // deletes this state
}

void MeasurementCreatorPointState::paint(QPainter& painter, const MeasurementDrawParams& params) const {
    // The pointer is null once the measurement has been handed over.
    if (measurement_) measurement_->draw(painter, params);
}

// ---- rectangle ---------------------------------------------------------------------------------

MeasurementCreatorRectangleState::MeasurementCreatorRectangleState(
    StateMessageReceiver& owner, const MeasureData* picture,
    std::unique_ptr<RectangleMeasurement> measurement)
    : MeasurementCreatorState(owner, picture), measurement_(std::move(measurement)) {}

void MeasurementCreatorRectangleState::mouseMove(const QPoint& point, bool) {
    measurement_->setSecondCorner(point);
    relabelAverage(*measurement_, picture_);
}

void MeasurementCreatorRectangleState::mouseRelease(int button, const QPoint& point, bool) {
    if (button != kLeft) return;
    measurement_->setSecondCorner(point);
    relabelAverage(*measurement_, picture_);
    // The area must exceed 1; exactly 1 still counts as a click and is dropped.
    if (measurement_->area() > 1.0f) {
        std::unique_ptr<Measurement> done = std::move(measurement_);
        owner_.finishMeasurement(std::move(done));  // deletes this state
    } else {
        owner_.resetToIdle();  // a click without dragging: no rectangle; deletes this state
    }
}

void MeasurementCreatorRectangleState::paint(QPainter& painter, const MeasurementDrawParams& params) const {
    if (measurement_) measurement_->draw(painter, params);
}

// ---- polygon -----------------------------------------------------------------------------------

MeasurementCreatorPolygonState::MeasurementCreatorPolygonState(
    StateMessageReceiver& owner, const MeasureData* picture, std::unique_ptr<PolygonMeasurement> measurement)
    : MeasurementCreatorState(owner, picture), measurement_(std::move(measurement)) {}

void MeasurementCreatorPolygonState::mousePress(int button, const QPoint& point, bool) {
    if (button != kLeft || !measurement_->isValid()) return;
    // The vertex that floated until now stays where the last move put it, and the new one takes
    // over as the floating vertex, since mouseMove moves just the last.
    measurement_->addVertex(point);
    relabelAverage(*measurement_, picture_);
}

// Shift is looked at when the mouse moves, so letting go of the key ends the polygon at the next
// move, not at once.
void MeasurementCreatorPolygonState::mouseMove(const QPoint& point, bool shift) {
    if (shift) {
        measurement_->moveLastVertex(point);
        relabelAverage(*measurement_, picture_);
        return;
    }
    // Shift released: the polygon ends without its floating vertex.
    measurement_->dropLastVertex();
    // Counted after the floating vertex is gone: two remaining vertices discard the polygon, three
    // finish it.
    if (measurement_->vertexCount() < 3) {
        owner_.resetToIdle();  // deletes this state
        return;
    }
    relabelAverage(*measurement_, picture_);
    std::unique_ptr<Measurement> done = std::move(measurement_);
    owner_.finishMeasurement(std::move(done));  // deletes this state
}

void MeasurementCreatorPolygonState::paint(QPainter& painter, const MeasurementDrawParams& params) const {
    if (measurement_) measurement_->draw(painter, params);
}

// ---- creator -----------------------------------------------------------------------------------

MeasurementCreator::MeasurementCreator(const MeasureData& picture) : picture_(picture) {
    // States keep a reference to this creator and the address of its own picture_, so both must
    // stay in place while a state lives; copying the creator is deleted.
    state_ = std::make_unique<MeasurementCreatorIdleState>(*this, &picture_);
}

MeasurementCreator::~MeasurementCreator() = default;

void MeasurementCreator::setMeasurementCreatedHandler(Handler handler) {
    handler_ = std::make_unique<Handler>(std::move(handler));
}

void MeasurementCreator::mousePress(int button, const QPoint& point, bool shift) {
    // The state may replace itself during this call, so nothing here uses state_ afterwards.
    state_->mousePress(button, point, shift);
}

void MeasurementCreator::mouseMove(const QPoint& point, bool shift) {
    state_->mouseMove(point, shift);
}

void MeasurementCreator::mouseRelease(int button, const QPoint& point, bool shift) {
    state_->mouseRelease(button, point, shift);
}

void MeasurementCreator::paint(QPainter& painter, const MeasurementDrawParams& params) const {
    state_->paint(painter, params);
}

void MeasurementCreator::finishMeasurement(std::unique_ptr<Measurement>&& measurement) {
    // Take the measurement before the state that held it is deleted.
    std::unique_ptr<Measurement> finished = std::move(measurement);
    // Back to idle before the handler runs, so the handler finds the creator ready for the next
    // press and no longer painting the finished measurement. Without a handler the measurement is
    // deleted on return.
    resetToIdle();
    if (handler_ && *handler_) (*handler_)(std::move(finished));
}

void MeasurementCreator::resetToIdle() {
    std::unique_ptr<MeasurementCreatorState> idle =
        std::make_unique<MeasurementCreatorIdleState>(*this, &picture_);
    // Swapped, not reset, so that state_ already points to the idle state while the old one is
    // being destroyed.
    state_.swap(idle);
    // `idle` now holds the old state; it is deleted here, with any measurement it still holds.
}

// The old state stays alive in the caller's pointer, which lets the idle state return from its own
// mousePress before it is deleted. The pointer passed in must not be null, as events are forwarded
// without a check.
void MeasurementCreator::swapState(std::unique_ptr<MeasurementCreatorState>& state) {
    state_.swap(state);
}

}  // namespace render_output
