#pragma once
// Marks the user places on a result picture: a point, a rectangle or a polygon. Each collects the
// samples of the picture under it (the luma of a pixel, a hundredth of the shown value), carries
// a label and draws itself over the picture.

#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

#include "result_image.h"
#include "vorn/vector.h"

class QPainter;

namespace render_output {

// Where the picture lies on the paint device and how large it is shown.
struct MeasurementDrawParams {
    int offsetX = 0;
    int offsetY = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int fontPixelSize = 12;
    int markerSize = 5;
};

class Measurement {
public:
    explicit Measurement(QString label) : label_(std::move(label)) {}
    virtual ~Measurement();

    virtual void draw(QPainter& painter, const MeasurementDrawParams& params) const = 0;
    virtual bool contains(const QPoint& pixel) const = 0;
    // In picture pixels.
    virtual float area() const = 0;
    virtual std::vector<float> values(const MeasureData& picture) const = 0;

    void setLabel(const QString& label) { label_ = label; }
    const QString& label() const { return label_; }

protected:
    QString label_;
};

// Side of the square around a point over which the point reads the mean, so that a reading of
// a noisy plan picture agrees with the area means around it.
constexpr float kPointFootprintMetres = 0.2f;
// The same on perspective pictures as an angle: what 0.2 m spans from about 6 m away.
constexpr float kPointFootprintDegrees = 2.0f;

// What a point of the picture reads over, as the tools show it ("0.2 m", "2°"); empty when points
// read their own pixel.
QString pointFootprintText(const MeasureData& picture);

class PointMeasurement : public Measurement {
public:
    PointMeasurement(QString label, const QPoint& position);

    // One value: the mean of the valid pixels (those an area mean reads) in the footprint square
    // around the point (0.2 m on plans, 2 degrees on perspectives), or the point's own pixel when
    // the picture has neither scale or the footprint is smaller than a pixel. None on a picture
    // with a mask (a zone's) where no pixel of the zone is read.
    std::vector<float> values(const MeasureData& picture) const override;
    // The pixels the point reads, both corners included.
    QRect footprintRect(const MeasureData& picture) const;

    void draw(QPainter& painter, const MeasurementDrawParams& params) const override;
    bool contains(const QPoint& pixel) const override;
    float area() const override;

    void setPosition(const QPoint& position) { position_ = position; }
    QPoint position() const { return position_; }

    // A point of the measuring grid: its label is the bare number, without unit or footprint.
    void setBareNumber(bool bare) { bareNumber_ = bare; }
    bool bareNumber() const { return bareNumber_; }

private:
    QPoint position_;
    bool bareNumber_ = false;
};

class RectangleMeasurement : public Measurement {
public:
    RectangleMeasurement(QString label, const QPoint& first, const QPoint& second);

    void draw(QPainter& painter, const MeasurementDrawParams& params) const override;
    bool contains(const QPoint& pixel) const override;
    float area() const override;
    std::vector<float> values(const MeasureData& picture) const override;

    void setSecondCorner(const QPoint& corner) { second_ = corner; }
    // Both corners included.
    QRect pixelRect() const;

private:
    QPoint first_;
    QPoint second_;
};

class PolygonMeasurement : public Measurement {
public:
    PolygonMeasurement(QString label, const QPoint& firstVertex);

    void draw(QPainter& painter, const MeasurementDrawParams& params) const override;
    bool contains(const QPoint& pixel) const override;
    float area() const override;
    std::vector<float> values(const MeasureData& picture) const override;

    // Appends the vertex whatever the outcome; returns whether the outline stays simple.
    bool addVertex(const QPoint& point);
    void moveLastVertex(const QPoint& point);
    void dropLastVertex();
    bool isValid() const { return valid_; }
    std::size_t vertexCount() const { return vertices_.size(); }
    const std::vector<vornVector>& vertices() const { return vertices_; }

private:
    bool segmentIsFree(const vornVector& from, const vornVector& to) const;
    // Removes the last two vertices and appends the second-to-last again.
    void revalidateSecondToLast();

    std::vector<vornVector> vertices_;
    bool valid_ = true;
};

// Luma of a pixel: what labels and statistics show, divided by 100.
inline float measurementSample(const Rgb& c) {
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

}  // namespace render_output
