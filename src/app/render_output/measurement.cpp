/*
 * Turns marks on a result picture into lists of samples and paints the marks with their labels.
 * Marks are kept in picture pixels, and scale and offset enter in the draw methods alone, so
 * zooming doesn't change a reading. Area readings pass through validSample, which settles in one
 * place which pixels hold a value; the point's mean uses it too, so both agree. A polygon grows
 * vertex by vertex, and each append tests the new edges against the outline so far and sets the
 * flag that picks its colour. Every mark draws its label through drawLabel, which expects the font
 * to be set on the painter beforehand.
 */
#include "measurement.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "geometry/polygon.h"
#include "screen_dpi.h"

namespace render_output {

namespace {

// Outlines are drawn twice, dark and shifted one pixel up and left, then light on top, so they
// stand out on both bright and dark parts of a picture.
const QColor kLight(255, 255, 255, 200);
const QColor kDark(0, 0, 0);
const QColor kInvalid(255, 0, 0, 200);

QFont labelFont(const MeasurementDrawParams& params) {
    QFont font(QStringLiteral("Arial"));
    // QFont accepts only pixel sizes above zero, hence the lower bound of 1.
    font.setPixelSize(std::max(1, screen_dpi_limited_size(params.fontPixelSize, 18)));
    return font;
}

// The sample of pixel (x, y), or nothing when the pixel is outside the picture or its buffer.
bool pixelSample(const MeasureData& picture, int x, int y, float& sample) {
    // The sign tests come before the casts, since a negative coordinate turns into a huge unsigned
    // number.
    if (!picture.pixels || x < 0 || y < 0 || std::uint32_t(x) >= picture.width ||
        std::uint32_t(y) >= picture.height)
        return false;
    // Rows lie one after another. Widening y first keeps the product from wrapping in 32 bits on a
    // large picture.
    const std::size_t i = std::size_t(y) * picture.width + std::size_t(x);
    // The buffer may hold fewer pixels than width times height promises, so the index is checked
    // against its real size as well.
    if (i >= picture.pixels->size()) return false;
    sample = measurementSample((*picture.pixels)[i]);
    return true;
}

// The sample of pixel (x, y) when the pixel holds a measured value: inside the picture's mask
// when it has one (a zone's share of 0 % is a value), else above zero.
bool validSample(const MeasureData& picture, int x, int y, float& sample) {
    if (!pixelSample(picture, x, y, sample)) return false;
    // Without a mask, zero means "no value here", so black pixels don't pull a mean down.
    if (!picture.mask) return sample > 0.0f;
    const std::size_t i = std::size_t(y) * picture.width + std::size_t(x);
    return i < picture.mask->size() && (*picture.mask)[i];
}

// Measures the text with the painter's current font and leaves the pen white, so callers set their
// own pen afterwards or restore the painter.
void drawLabel(QPainter& painter, QPoint baseline, const QString& label) {
    if (label.isEmpty()) return;
    // White text on a dark plate: readable on the brightest colours of every map (yellow, white).
    QRect plate = QFontMetrics(painter.font()).boundingRect(label);
    // The bounding rectangle is relative to the text's baseline origin, so it is moved to where
    // the text will stand.
    plate.translate(baseline);
    plate.adjust(-2, -1, 3, 2);
    // A label at the picture's edge moves inward rather than being cut off.
    if (const QPaintDevice* device = painter.device()) {
        // The device's size is brought into the painter's own coordinates, because the plate is
        // given in those.
        const QRect inside = painter.worldTransform().inverted().mapRect(
            QRect(0, 0, int(device->width() / device->devicePixelRatioF()),
                  int(device->height() / device->devicePixelRatioF())));
        // The left and top edges win when a label doesn't fit. With the inside spanning 0 to 99, a
        // plate from 80 to 119 shifts by -20; one from 80 to 199 would then start at -20, so it
        // shifts by -80 instead and starts at 0.
        QPoint shift(0, 0);
        if (plate.right() > inside.right()) shift.rx() = inside.right() - plate.right();
        if (plate.left() + shift.x() < inside.left()) shift.rx() = inside.left() - plate.left();
        if (plate.top() < inside.top()) shift.ry() = inside.top() - plate.top();
        if (plate.bottom() + shift.y() > inside.bottom() && plate.top() > inside.top())
            shift.ry() = std::max(inside.top() - plate.top(), inside.bottom() - plate.bottom());
        plate.translate(shift);
        // The text takes the same shift as its plate, or it would leave it.
        baseline += shift;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.drawRect(plate);
    painter.restore();
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(baseline, label);
}

}  // namespace

Measurement::~Measurement() = default;

// ---- point -------------------------------------------------------------------------------------

PointMeasurement::PointMeasurement(QString label, const QPoint& position)
    : Measurement(std::move(label)), position_(position) {}

void PointMeasurement::draw(QPainter& painter, const MeasurementDrawParams& params) const {
    painter.save();
    painter.setFont(labelFont(params));
    // A point at x = 10 with scale 2 and offset 5 lands at 25; a marker size of 5 gives arms of
    // 10, so the light line runs from 15 to 35.
    const int cx = int(float(position_.x()) * params.scaleX + float(params.offsetX));
    const int cy = int(float(position_.y()) * params.scaleY + float(params.offsetY));
    const int hx = int(float(params.markerSize) * params.scaleX);
    const int hy = int(float(params.markerSize) * params.scaleY);
    drawLabel(painter, QPoint(cx + hx, cy - hy), label_);
    painter.setPen(kDark);
    painter.drawLine(cx - hx - 1, cy - 1, cx + hx - 1, cy - 1);
    painter.drawLine(cx - 1, cy - hy - 1, cx - 1, cy + hy - 1);
    painter.setPen(kLight);
    painter.drawLine(cx - hx, cy, cx + hx, cy);
    painter.drawLine(cx, cy - hy, cx, cy + hy);
    painter.restore();
}

// Hits just the point's own pixel, however large the footprint it reads.
bool PointMeasurement::contains(const QPoint& pixel) const {
    return pixel == position_;
}

float PointMeasurement::area() const {
    return 0.0f;
}

namespace {

// Half the footprint's side in pixels (0: the point's own pixel).
int footprintHalf(const MeasureData& picture) {
    // A tiny scale must not make a point read far past the picture.
    const float limit = float(std::max(picture.width, picture.height));
    // The metre scale takes precedence over the angle. At 0.02 m per pixel half of 0.2 m is 5
    // pixels, a square of 11; the small addend keeps a quotient rounded to just under 5 from
    // dropping to 4. The limit applies before the conversion, since a float too large for an int
    // has no defined result.
    if (picture.metresPerPixel > 0.0f && std::isfinite(picture.metresPerPixel))
        return int(
            std::min(std::floor(0.5f * kPointFootprintMetres / picture.metresPerPixel + 1e-4f), limit));
    if (picture.radiansPerPixel > 0.0f && std::isfinite(picture.radiansPerPixel)) {
        const float radians = kPointFootprintDegrees * 3.14159265f / 180.0f;
        return int(std::min(std::floor(0.5f * radians / picture.radiansPerPixel + 1e-4f), limit));
    }
    return 0;
}

}  // namespace

QString pointFootprintText(const MeasureData& picture) {
    // Uses the same half size as the reading, so no footprint is announced when a single pixel is
    // read.
    if (footprintHalf(picture) < 1) return QString();
    if (picture.metresPerPixel > 0.0f && std::isfinite(picture.metresPerPixel))
        return QStringLiteral("%1 m").arg(QLocale().toString(double(kPointFootprintMetres), 'f', 1));
    // A half size of at least 1 without a usable metre scale can come only from the angle.
    return QStringLiteral("%1\u00b0").arg(QLocale().toString(double(kPointFootprintDegrees), 'f', 0));
}

QRect PointMeasurement::footprintRect(const MeasureData& picture) const {
    const int half = footprintHalf(picture);
    // QRect includes both corner points, so the side is 2 * half + 1. The square may reach past
    // the picture; pixelSample drops what lies outside.
    return QRect(position_ - QPoint(half, half), position_ + QPoint(half, half));
}

std::vector<float> PointMeasurement::values(const MeasureData& picture) const {
    const QRect r = footprintRect(picture);
    if (r.width() == 1) {
        float s = 0.0f;
        // Off a zone's picture's zone there is no value to read.
        if (picture.mask && !validSample(picture, position_.x(), position_.y(), s)) return {};
        // Without a mask a single pixel yields its sample even at zero, and a point outside the
        // picture reads as 0.
        if (!pixelSample(picture, position_.x(), position_.y(), s)) s = 0.0f;
        return {s};
    }
    // Valid pixels as the area means count them.
    double sum = 0.0;
    std::size_t n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            float s = 0.0f;
            if (validSample(picture, x, y, s)) {
                sum += double(s);
                ++n;
            }
        }
    if (n == 0 && picture.mask) return {};
    // With no mask and no valid pixel the mean is 0 instead of a division by zero. Of nine pixels,
    // six at 2 and three at 0, the mean is 2, as the zeros aren't counted.
    return {n > 0 ? float(sum / double(n)) : 0.0f};
}

// ---- rectangle ---------------------------------------------------------------------------------

RectangleMeasurement::RectangleMeasurement(QString label, const QPoint& first, const QPoint& second)
    : Measurement(std::move(label)), first_(first), second_(second) {}

QRect RectangleMeasurement::pixelRect() const {
    // The corners may have been dragged in any direction. (8, 2) and (3, 6) give columns 3 to 8
    // and rows 2 to 6, which area() counts as 6 x 5 = 30.
    return QRect(QPoint(std::min(first_.x(), second_.x()), std::min(first_.y(), second_.y())),
                 QPoint(std::max(first_.x(), second_.x()), std::max(first_.y(), second_.y())));
}

void RectangleMeasurement::draw(QPainter& painter, const MeasurementDrawParams& params) const {
    painter.save();
    const QFont font = labelFont(params);
    painter.setFont(font);
    const QRect r = pixelRect();
    const QRect shown =
        QRect(QPoint(int(float(r.left()) * params.scaleX), int(float(r.top()) * params.scaleY)),
              QPoint(int(float(r.right()) * params.scaleX), int(float(r.bottom()) * params.scaleY)))
            .translated(params.offsetX, params.offsetY);
    // Single lines between the corner points stay on the rectangle's own edge pixels and never
    // fill it, whatever brush is set.
    auto outline = [&painter](const QRect& q) {
        painter.drawLine(q.topRight(), q.topLeft());
        painter.drawLine(q.bottomRight(), q.topRight());
        painter.drawLine(q.bottomLeft(), q.bottomRight());
        painter.drawLine(q.topLeft(), q.bottomLeft());
    };
    painter.setPen(kDark);
    outline(shown.translated(-1, -1));
    painter.setPen(kLight);
    outline(shown);
    // Text is placed by its baseline, so its height is added to keep the label inside the top left
    // corner.
    const int hl = QFontMetrics(font).boundingRect(label_).height();
    drawLabel(painter, QPoint(shown.left() + 2, shown.top() + hl + 2), label_);
    painter.restore();
}

bool RectangleMeasurement::contains(const QPoint& pixel) const {
    return pixelRect().contains(pixel);
}

float RectangleMeasurement::area() const {
    const QRect r = pixelRect();
    return float(r.width()) * float(r.height());
}

std::vector<float> RectangleMeasurement::values(const MeasureData& picture) const {
    // The right column and the bottom row of the pixel rectangle are not read.
    const QRect r = pixelRect();
    std::vector<float> out;
    for (int x = r.left(); x < r.right(); ++x)
        for (int y = r.top(); y < r.bottom(); ++y) {
            float s = 0.0f;
            if (validSample(picture, x, y, s)) out.push_back(s);
        }
    return out;
}

// ---- polygon -----------------------------------------------------------------------------------

PolygonMeasurement::PolygonMeasurement(QString label, const QPoint& firstVertex)
    : Measurement(std::move(label)) {
    vertices_.emplace_back(double(firstVertex.x()), double(firstVertex.y()), 0.0);
}

bool PolygonMeasurement::segmentIsFree(const vornVector& from, const vornVector& to) const {
    vornVector d = to - from;
    const double length = d.length();
    // Coinciding ends make no edge, and the division by the length below needs it above zero.
    if (length < 1e-8) return false;
    // Starting just beside `from` keeps the edges that meet there from counting as crossings.
    const vornVector start = from + d * (1e-6 / length);
    std::vector<double> positions;
    return polygon::line_intersections(vertices_, to, start, positions) == 0;
}

// Tests both edges the new point brings, the closing one to the first vertex and the one from the
// last. This happens before the append, so the edges are compared with the outline as it was. An
// empty outline accepts any point.
bool PolygonMeasurement::addVertex(const QPoint& point) {
    const vornVector p(double(point.x()), double(point.y()), 0.0);
    bool ok = true;
    if (vertices_.size() == 1)
        ok = (p - vertices_.front()).length() > 1e-8;
    else if (vertices_.size() >= 2)
        ok = segmentIsFree(vertices_.front(), p) && segmentIsFree(vertices_.back(), p);
    vertices_.push_back(p);
    valid_ = ok;
    return ok;
}

// Appending the kept vertex again runs its test anew, so the flag no longer reflects the removed
// one. A, B, C, D becomes A, B and then C is added; a lone vertex leaves an empty, valid outline.
void PolygonMeasurement::revalidateSecondToLast() {
    if (vertices_.size() < 2) {
        vertices_.clear();
        valid_ = true;
        return;
    }
    // A copy, because the resize destroys the element.
    const vornVector keep = vertices_[vertices_.size() - 2];
    vertices_.resize(vertices_.size() - 2);
    addVertex(QPoint(int(keep.x), int(keep.y)));
}

void PolygonMeasurement::moveLastVertex(const QPoint& point) {
    // This drops the old last vertex, so the append replaces it; a lone vertex is replaced the
    // same way.
    revalidateSecondToLast();
    addVertex(point);
}

void PolygonMeasurement::dropLastVertex() {
    revalidateSecondToLast();
}

bool PolygonMeasurement::contains(const QPoint& pixel) const {
    return polygon::contains_point(vertices_, vornVector(double(pixel.x()), double(pixel.y()), 0.0));
}

float PolygonMeasurement::area() const {
    if (vertices_.size() < 3) return 0.0f;
    // The sign depends on the direction in which the vertices were placed, so it is dropped.
    return float(std::fabs(polygon::signed_area(vertices_)));
}

std::vector<float> PolygonMeasurement::values(const MeasureData& picture) const {
    if (vertices_.size() <= 2 || area() < 1e-8f || !picture.pixels || picture.width == 0 ||
        picture.height == 0)
        return {};
    const plan_rect box = polygon::bounding_rect(vertices_);
    const int y0 = std::max(int(std::trunc(box.y)), 0);
    const int y1 = std::min(int(picture.height) - 1, y0 + int(std::trunc(box.height)));
    const int x0 = std::max(int(std::trunc(box.x)), 0);
    const int x1 = std::min(int(picture.width) - 1, x0 + int(std::trunc(box.width)));
    // The distance from p.x to q.x below, which turns a pixel's centre into a fraction of the scan
    // line.
    const double length = double(x1 - x0 + 2);

    std::vector<float> out;
    std::vector<double> crossings;
    for (int y = y0; y <= y1; ++y) {
        // Each scan line passes through pixel centres, from that of column x0 - 1 to that of x1 +
        // 1. Vertices have whole coordinates, so the half keeps the line between them.
        const vornVector p(double(x0) - 0.5, double(y) + 0.5, 0.0);
        const vornVector q(double(x1) + 1.5, double(y) + 0.5, 0.0);
        const int n = polygon::line_intersections(vertices_, p, q, crossings);
        if (n == 0) continue;
        // A line through a vertex meets the outline an odd number of times: the scan cannot tell
        // inside from outside, so the measurement gives nothing rather than a wrong average.
        if (n % 2 != 0) return {};
        bool inside = false;
        // Walks from right to left and takes crossings off the end of the list, which relies on
        // ascending order. For an outline from x = 2 to 6 the line runs from 1.5 to 7.5 with
        // crossings at 0.083 and 0.75: column 6 (0.833) is outside, column 5 (0.667) passes the
        // second crossing, and columns 5 to 2 are read.
        for (int x = x1; x >= x0; --x) {
            const double t = std::clamp((double(x) + 0.5 - p.x) / length, 0.0, 1.0);
            while (!crossings.empty() && t - crossings.back() < 1e-8) {
                crossings.pop_back();
                inside = !inside;
            }
            float s = 0.0f;
            if (inside && validSample(picture, x, y, s)) out.push_back(s);
            // The count is even, so once the last crossing is used up the rest of the row lies
            // outside.
            if (crossings.empty()) break;
        }
    }
    return out;
}

void PolygonMeasurement::draw(QPainter& painter, const MeasurementDrawParams& params) const {
    if (vertices_.empty()) return;
    painter.save();
    painter.setFont(labelFont(params));
    QPolygon outline;
    for (const vornVector& v : vertices_)
        outline << QPoint(params.offsetX + int(params.scaleX * float(v.x)),
                          params.offsetY + int(params.scaleY * float(v.y)));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(kDark);
    painter.drawPolygon(outline.translated(-1, -1));
    // Red shows the user that the last vertex tested made the outline cross itself or coincided
    // with another it joins.
    painter.setPen(valid_ ? kLight : kInvalid);
    painter.drawPolygon(outline);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The label goes to the vertex nearest the picture's origin, its top left corner; on a tie the
    // earlier vertex keeps it.
    const vornVector* anchor = &vertices_.front();
    for (const vornVector& v : vertices_)
        if (v.length() < anchor->length()) anchor = &v;
    const int d = int(5.0f * params.scaleX);
    drawLabel(painter,
              QPoint(params.offsetX + int(params.scaleX * float(anchor->x)) + d,
                     params.offsetY + int(params.scaleY * float(anchor->y)) - d),
              label_);
    painter.restore();
}

}  // namespace render_output
