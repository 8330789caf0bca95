#pragma once
// Turns mouse input on a result picture into new measurements: a small state machine with an idle
// state and one state per kind of measurement under construction. The measurement being drawn
// belongs to its state; a finished one goes to the handler the owner set.

#include <QPoint>
#include <functional>
#include <memory>

#include "measurement.h"

class QPainter;

namespace render_output {

class MeasurementCreatorState;

// How a state talks to its owner.
class StateMessageReceiver {
public:
    virtual ~StateMessageReceiver();
    virtual void finishMeasurement(std::unique_ptr<Measurement>&& measurement) = 0;
    virtual void resetToIdle() = 0;
    // Exchanges the owner's state with `state`; the caller then deletes what it received.
    virtual void swapState(std::unique_ptr<MeasurementCreatorState>& state) = 0;
};

class MeasurementCreatorState {
public:
    MeasurementCreatorState(StateMessageReceiver& owner, const MeasureData* picture)
        : owner_(owner), picture_(picture) {}
    virtual ~MeasurementCreatorState();

    // button: a Qt::MouseButton value (1 left, 2 right).
    virtual void mousePress(int button, const QPoint& point, bool shift) = 0;
    virtual void mouseMove(const QPoint& point, bool shift) = 0;
    virtual void mouseRelease(int button, const QPoint& point, bool shift) = 0;
    virtual void paint(QPainter& painter, const MeasurementDrawParams& params) const = 0;

protected:
    StateMessageReceiver& owner_;
    const MeasureData* picture_;
};

class MeasurementCreatorIdleState : public MeasurementCreatorState {
public:
    using MeasurementCreatorState::MeasurementCreatorState;
    void mousePress(int button, const QPoint& point, bool shift) override;
    void mouseMove(const QPoint&, bool) override {}
    void mouseRelease(int, const QPoint&, bool) override {}
    void paint(QPainter&, const MeasurementDrawParams&) const override {}
};

class MeasurementCreatorPointState : public MeasurementCreatorState {
public:
    MeasurementCreatorPointState(StateMessageReceiver& owner, const MeasureData* picture,
                                 std::unique_ptr<PointMeasurement> measurement);
    void mousePress(int, const QPoint&, bool) override {}
    void mouseMove(const QPoint& point, bool shift) override;
    void mouseRelease(int button, const QPoint& point, bool shift) override;
    void paint(QPainter& painter, const MeasurementDrawParams& params) const override;

private:
    std::unique_ptr<PointMeasurement> measurement_;
};

class MeasurementCreatorRectangleState : public MeasurementCreatorState {
public:
    MeasurementCreatorRectangleState(StateMessageReceiver& owner, const MeasureData* picture,
                                     std::unique_ptr<RectangleMeasurement> measurement);
    void mousePress(int, const QPoint&, bool) override {}
    void mouseMove(const QPoint& point, bool shift) override;
    void mouseRelease(int button, const QPoint& point, bool shift) override;
    void paint(QPainter& painter, const MeasurementDrawParams& params) const override;

private:
    std::unique_ptr<RectangleMeasurement> measurement_;
};

class MeasurementCreatorPolygonState : public MeasurementCreatorState {
public:
    MeasurementCreatorPolygonState(StateMessageReceiver& owner, const MeasureData* picture,
                                   std::unique_ptr<PolygonMeasurement> measurement);
    void mousePress(int button, const QPoint& point, bool shift) override;
    void mouseMove(const QPoint& point, bool shift) override;
    void mouseRelease(int, const QPoint&, bool) override {}
    void paint(QPainter& painter, const MeasurementDrawParams& params) const override;

private:
    std::unique_ptr<PolygonMeasurement> measurement_;
};

class MeasurementCreator : public StateMessageReceiver {
public:
    using Handler = std::function<void(std::unique_ptr<Measurement>&&)>;

    explicit MeasurementCreator(const MeasureData& picture);
    ~MeasurementCreator() override;
    MeasurementCreator(const MeasurementCreator&) = delete;
    MeasurementCreator& operator=(const MeasurementCreator&) = delete;

    void setMeasurementCreatedHandler(Handler handler);

    void mousePress(int button, const QPoint& point, bool shift);
    void mouseMove(const QPoint& point, bool shift);
    void mouseRelease(int button, const QPoint& point, bool shift);
    void paint(QPainter& painter, const MeasurementDrawParams& params) const;

    void finishMeasurement(std::unique_ptr<Measurement>&& measurement) override;
    void resetToIdle() override;
    void swapState(std::unique_ptr<MeasurementCreatorState>& state) override;

    const MeasurementCreatorState& state() const { return *state_; }
    // The picture new measurements read.
    const MeasureData& picture() const { return picture_; }

private:
    std::unique_ptr<MeasurementCreatorState> state_;
    std::unique_ptr<Handler> handler_;
    MeasureData picture_;
};

// "%1 %2": 100 x the value in the default locale, one decimal, and the metric's unit.
QString measurementValueText(float sample, const dovuvuda_metric::Metric& metric);
// Labels a finished measurement with its value (a point) or its mean (an area) on the picture.
void relabelMeasurement(Measurement& measurement, const MeasureData& picture);

}  // namespace render_output
