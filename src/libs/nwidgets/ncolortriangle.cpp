/*
 * Shows a hue ring around a triangle with the pure hue, black and white at its corners, and turns
 * mouse and key input into a colour. The current colour, the hue, the three corner angles, the
 * corner points and the selector point describe one state, so a change runs in a fixed order: hue,
 * angles, corners, selector. One method maps a colour to its point in the triangle and another
 * maps a point back by blending the corner colours. Mouse input emits colorChanged, while keys and
 * setColor stay silent. Points are held in widget coordinates and shifted to image coordinates for
 * painting, where the triangle is drawn over a cached picture of the ring.
 */
#include "ncolortriangle.h"

#include <NColorBridge.h>
#include <NGammaPolicy.h>

#include <QConicalGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Hue 0 (red) at the top, hues growing clockwise.
double angleOfHue(int hue) {
    // Angles are in radians, counterclockwise from the right. Hue 0 gives 360 + 90 = 450 degrees,
    // wrapped to 90, the top; hue 120 gives 240 + 90 = 330 degrees, the lower right.
    double angle = (360 - hue) * kTwoPi / 360.0 + kPi / 2.0;
    if (angle > kTwoPi) angle -= kTwoPi;
    return angle;
}

// Straight above the centre gives 360, which colours take as 0.
int hueOfAngle(double angle) {
    double a = angle - kPi / 2.0;
    if (a < 0.0) a += kTwoPi;
    // The top gives a = 0 and so 360, while the left side (180 degrees) gives 360 - 90 = 270. The
    // stored hue can therefore be 360, which is why users of it take it modulo 360 before
    // QColor::fromHsv, whose hues end at 359.
    return 360 - int(a * 360.0 / kTwoPi);
}

double wrapAngle(double angle) {
    // One subtraction is enough: callers add at most two thirds of a turn to an angle of at most
    // one turn.
    return angle > kTwoPi ? angle - kTwoPi : angle;
}

QPointF onCircle(const QPointF& centre, double angle, double radius) {
    // The sine is subtracted because y grows downwards on the screen; this keeps angles
    // counterclockwise to the eye.
    return {centre.x() + std::cos(angle) * radius, centre.y() - std::sin(angle) * radius};
}

double cross(const QPointF& a, const QPointF& b) {
    // The sign tells on which side of the direction a the vector b lies; keptInside() compares two
    // such signs.
    return a.x() * b.y() - a.y() * b.x();
}

double dot(const QPointF& a, const QPointF& b) {
    return a.x() * b.x() + a.y() * b.y();
}

struct Corner {
    QPointF p;
    // Red, green and blue from 0 to 255, held as doubles so that blending does not round at each
    // step.
    std::array<double, 3> c;
};

Corner corner(const QPointF& p, const QColor& color) {
    return {p, {double(color.red()), double(color.green()), double(color.blue())}};
}

struct Boundary {
    double x;
    std::array<double, 3> c;
};

// x and colour along the edge a-b at height y.
Boundary along(const Corner& a, const Corner& b, double y) {
    const double h = b.p.y() - a.p.y();
    // A level edge has no slope to divide by and yields the colour and x of its first corner. A y
    // beyond the ends extrapolates, so results can leave 0 to 255 until clampChannel() cuts them.
    const double t = h != 0.0 ? (y - a.p.y()) / h : 0.0;
    Boundary r{a.p.x() + (b.p.x() - a.p.x()) * t, {}};
    for (int i = 0; i < 3; ++i) r.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
    return r;
}

// Corners sorted by height: top, middle, bottom.
std::array<Corner, 3> sortedByY(std::array<Corner, 3> corners) {
    // Corners at equal height keep the order they were passed in, so painting and picking, which
    // pass them alike, agree on which is the middle one.
    std::stable_sort(corners.begin(), corners.end(),
                     [](const Corner& a, const Corner& b) { return a.p.y() < b.p.y(); });
    return corners;
}

// Dark colours get a white marker, light ones a black marker.
QColor markerColor(const QColor& color) {
    // The weights add up to 100, so the sum runs from 0 to 25500. Pure blue gives 11 * 255 = 2805
    // and a white marker; pure green gives 59 * 255 = 15045 and a black one.
    return 30 * color.red() + 59 * color.green() + 11 * color.blue() < 12801 ? Qt::white : Qt::black;
}

int clampChannel(double v) {
    // Written as a negation so that NaN also ends as 0. The result is always a valid index into
    // the 256-entry gamma table.
    if (!(v > 0.0)) return 0;
    return v >= 255.0 ? 255 : int(std::floor(v));
}

}  // namespace

NColorTriangle::NColorTriangle(const NColor& color, QWidget* parent)
    : NSpectrumDisplay(parent), m_background(100, 100, QImage::Format_RGB32) {
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setFocusPolicy(Qt::StrongFocus);
    m_backgroundDirty = true;
    // Corners found here are provisional; the first resize event works them out again from the
    // real size.
    setColor(color);
}

NColorTriangle::~NColorTriangle() = default;

QPointF NColorTriangle::centre() const {
    // QRect::center() gives whole pixels. Hit testing, corners and painting all start from this
    // one point, so they share its rounding.
    return QPointF(contentsRect().center());
}

double NColorTriangle::angleAt(const QPointF& point) const {
    const QPointF d = point - centre();
    const double distance = std::hypot(d.x(), d.y());
    if (distance == 0.0) return 0.0;
    // acos covers the upper half turn only; the next line mirrors points level with or below the
    // centre. A point straight below has acos = 90 degrees and becomes 270. The clamp keeps a
    // rounding error just beyond 1 from producing NaN.
    double angle = std::acos(std::clamp(d.x() / distance, -1.0, 1.0));
    if (d.y() >= 0.0) angle = kTwoPi - angle;
    return angle;
}

// Black follows the hue corner by a third of a turn and white by two thirds. With the hue at the
// top (90 degrees), black is at 210, lower left, and white at 330, lower right. Only angles change
// here: updateCorners() and then pointOfColor() have to follow.
void NColorTriangle::setHueAngle(double angle) {
    m_hueAngle = angle;
    m_blackAngle = wrapAngle(angle + kTwoPi / 3.0);
    m_whiteAngle = wrapAngle(angle + 2.0 * kTwoPi / 3.0);
}

void NColorTriangle::updateCorners() {
    const QPointF o = centre();
    // With a radius of 100 the corners lie at 80, the ring's inner edge, and the hue marker at 90,
    // the middle of the ring.
    const double inner = m_radius - m_radius / 5.0;
    m_hueVertex = onCircle(o, m_hueAngle, inner);
    m_blackVertex = onCircle(o, m_blackAngle, inner);
    m_whiteVertex = onCircle(o, m_whiteAngle, inner);
    m_hueMarker = onCircle(o, m_hueAngle, m_radius - m_radius / 10.0);
}

void NColorTriangle::updateGeometry() {
    const QRect contents = contentsRect();
    // Half the shorter side, and 0 when the contents are empty. Contents of 201 by 151 give a
    // radius of 75, a pen width of 1 and a marker size of 6.
    m_radius = std::max(0, std::min((contents.width() - 1) / 2, (contents.height() - 1) / 2));
    m_penWidth = int(std::floor(m_radius / 50.0));
    m_markerSize = int(std::floor(m_radius / 12.5));
    updateCorners();
    // The old selector point belongs to the old corners, so it is found again from the colour.
    m_selector = pointOfColor(m_current);
}

void NColorTriangle::setColor(NColor col) {
    setCurrent(toQColor(col));
}

void NColorTriangle::setCurrent(const QColor& color) {
    if (color == m_current) return;
    m_current = color;
    // Greys report hue -1. Keeping the last hue stops the triangle from swinging round when the
    // colour passes through grey.
    if (color.hsvHue() != -1) m_hue = color.hsvHue();
    setHueAngle(angleOfHue(m_hue));
    updateCorners();
    m_selector = pointOfColor(m_current);
    if (!isHidden()) update();
}

QPointF NColorTriangle::pointOfColor(const QColor& color) const {
    const int v = color.value();
    const int s = color.hsvSaturation();
    // At value 0 the line of equal value shrinks to the black corner and would have no direction
    // to intersect.
    if (v == 0) return m_blackVertex;
    if (s == 0 && v == 255) return m_whiteVertex;
    // Points p1 and p2 span the line of equal value, parallel to the hue-white edge; the ray from
    // black through p3 holds the points of equal saturation. Their crossing is the colour's place.
    // For a grey, s = 0 puts p3 on the white corner, so the crossing lies on the black-white edge.
    const QPointF p1 = m_hueVertex + (m_blackVertex - m_hueVertex) * ((255 - v) / 255.0);
    const QPointF p2 = m_blackVertex + (m_whiteVertex - m_blackVertex) * (v / 255.0);
    const QPointF p3 = m_hueVertex + (m_whiteVertex - m_hueVertex) * ((255 - s) / 255.0);
    if (p1.x() == p2.x()) {
        // The line of equal value is vertical: its x on the line of equal saturation.
        const double dx = m_blackVertex.x() - p3.x();
        const double t = dx != 0.0 ? (p1.x() - p3.x()) / dx : 0.0;
        return {p1.x(), p3.y() + (m_blackVertex.y() - p3.y()) * t};
    }
    QPointF meet;
    // A crossing beyond the ends of the segments is accepted, as rounding can push it there; only
    // lines without a crossing fall back to p2.
    if (QLineF(p1, p2).intersects(QLineF(m_blackVertex, p3), &meet) == QLineF::NoIntersection) return p2;
    return meet;
}

QColor NColorTriangle::colorAt(const QPointF& point) const {
    const std::array<Corner, 3> sorted =
        sortedByY({corner(m_hueVertex, QColor::fromHsv(m_hue % 360, 255, 255)),
                   corner(m_blackVertex, QColor(0, 0, 0)), corner(m_whiteVertex, QColor(255, 255, 255))});
    const Corner& top = sorted[0];
    const Corner& mid = sorted[1];
    const Corner& bottom = sorted[2];
    const double y = point.y();
    // The edge from the top to the bottom corner bounds the triangle on one side at any height.
    // The other side is one of the two edges meeting at the middle corner, chosen by whether y is
    // above it.
    const Boundary longEdge = along(top, bottom, y);
    const bool upper = y < mid.p.y();
    const Corner& s0 = upper ? top : mid;
    const Corner& s1 = upper ? mid : bottom;
    // The short edges lie right of the long one when the middle corner does.
    const bool shortRight = mid.p.x() > along(top, bottom, mid.p.y()).x;
    Boundary shortEdge;
    // An edge less than one pixel high has no dependable slope, so the corner farther out on its
    // side stands in: the right one when the short edges lie right, otherwise the left one.
    if (std::floor(s1.p.y() - s0.p.y()) == 0.0) {
        const Corner& out = shortRight == (s0.p.x() >= s1.p.x()) ? s0 : s1;
        shortEdge = {out.p.x(), out.c};
    } else {
        shortEdge = along(s0, s1, y);
    }
    const Boundary& left = shortRight ? longEdge : shortEdge;
    const Boundary& right = shortRight ? shortEdge : longEdge;
    std::array<double, 3> c;
    // At a tip both boundaries meet and the division below would be by zero.
    if (left.x == right.x) {
        for (int i = 0; i < 3; ++i) c[i] = (left.c[i] + right.c[i]) / 2.0;
    } else {
        const double t = (point.x() - left.x) / (right.x - left.x);
        for (int i = 0; i < 3; ++i) c[i] = left.c[i] + (right.c[i] - left.c[i]) * t;
    }
    return QColor(clampChannel(c[0]), clampChannel(c[1]), clampChannel(c[2]), 255);
}

QPointF NColorTriangle::keptInside(const QPointF& point) const {
    struct Edge {
        QPointF a, b;
        double angleA, angleB;
    };
    // Listed counterclockwise, so each edge covers the angles from its first corner to its second.
    // The sector search below depends on this order.
    const Edge edges[3] = {{m_hueVertex, m_blackVertex, m_hueAngle, m_blackAngle},
                           {m_blackVertex, m_whiteVertex, m_blackAngle, m_whiteAngle},
                           {m_whiteVertex, m_hueVertex, m_whiteAngle, m_hueAngle}};
    const double angle = angleAt(point);
    const Edge* facing = nullptr;
    for (const Edge& e : edges) {
        const double lo = e.angleA;
        // Unwraps a sector that crosses angle 0. White at 330 and hue at 90 degrees become 330 to
        // 450, and a point at 30 is tested as 390 and found inside.
        const double hi = e.angleB < lo ? e.angleB + kTwoPi : e.angleB;
        const double a = angle < lo ? angle + kTwoPi : angle;
        if (a >= lo && a <= hi) {
            facing = &e;
            break;
        }
    }
    if (!facing) {
        // Only rounding at a corner's own angle gets here: take the nearest edge line.
        double best = 0.0;
        for (const Edge& e : edges) {
            const QPointF ab = e.b - e.a;
            const double len = std::hypot(ab.x(), ab.y());
            const double distance = len > 0.0 ? std::fabs(cross(ab, point - e.a)) / len : 0.0;
            if (!facing || distance < best) {
                facing = &e;
                best = distance;
            }
        }
    }
    const QPointF ab = facing->b - facing->a;
    const double length2 = dot(ab, ab);
    // With a radius of 0 the corners coincide, and the projection below would divide by zero.
    if (length2 == 0.0) return facing->a;
    const double pointSide = cross(ab, point - facing->a);
    const double centreSide = cross(ab, centre() - facing->a);
    // The same sign means the point is on the centre's side of the edge it faces, so it is already
    // inside and is returned unchanged.
    if (pointSide * centreSide >= 0.0) return point;
    // Position of the perpendicular foot along the edge, 0 at a and 1 at b. Outside that range the
    // nearest point of the triangle is the corner itself.
    const double t = dot(point - facing->a, ab) / length2;
    if (t < 0.0) return facing->a;
    if (t > 1.0) return facing->b;
    return facing->a + ab * t;
}

void NColorTriangle::turnRing(const QPointF& point, bool press) {
    const int previousHue = m_hue;
    // The exact pointer angle is kept, so the triangle turns smoothly while the colour's hue moves
    // in whole degrees.
    setHueAngle(angleAt(point));
    m_hue = hueOfAngle(m_hueAngle);
    // A grey has hue -1 and so differs here; it is rebuilt with its saturation and value
    // unchanged.
    if (m_hue != m_current.hsvHue())
        m_current = QColor::fromHsv(m_hue % 360, m_current.hsvSaturation(), m_current.value());
    updateCorners();
    m_selector = pointOfColor(m_current);
    // A press announces the colour even when the hue stays the same; a drag does so only when the
    // whole-degree hue changes.
    if (press || m_hue != previousHue) emit colorChanged(colorFromQColor(m_current));
    update();
}

void NColorTriangle::pickInTriangle(const QPointF& point, bool press) {
    m_selector = keptInside(point);
    const QColor picked = colorAt(m_selector);
    // A drag keeps the stored hue, so that greys on the way do not lose it.
    const QColor next = press ? picked : QColor::fromHsv(m_hue % 360, picked.hsvSaturation(), picked.value());
    // Compares plain RGB, because QColor's own comparison also sees a difference between an HSV
    // and an RGB form of the same colour.
    if (next.rgb() != m_current.rgb()) {
        m_current = next;
        emit colorChanged(colorFromQColor(m_current));
    }
    update();
}

void NColorTriangle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = event->position();
    const QPointF d = p - centre();
    // Everything beyond the inner circle turns the ring, even outside the outer one. Inside the
    // circle but beside the triangle, the pick is pulled onto the nearest edge.
    if (std::hypot(d.x(), d.y()) > m_radius - m_radius / 5) {
        m_dragMode = 1;
        turnRing(p, true);
    } else {
        m_dragMode = 2;
        pickInTriangle(p, true);
    }
}

void NColorTriangle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragMode = 0;
}

void NColorTriangle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // The part grabbed at the press decides, not the pointer's present place, so a drag may cross
    // from ring to triangle without switching.
    if (m_dragMode == 1)
        turnRing(event->position(), false);
    else
        pickInTriangle(event->position(), false);
}

void NColorTriangle::keyPressEvent(QKeyEvent* event) {
    int h = m_hue;
    int s = m_current.hsvSaturation();
    int v = m_current.value();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Up and Down change the value, or with Shift the saturation, in steps of 5 held within 0 to
    // 255: Up takes 3 to 0, and Down takes 251 to 255.
    int& stepped = shift ? s : v;
    switch (event->key()) {
        case Qt::Key_Left:
            h = h - 1 < 0 ? 359 : h - 1;
            break;
        case Qt::Key_Right:
            h = h + 1 >= 360 ? 0 : h + 1;
            break;
        case Qt::Key_Up:
            stepped = stepped < 6 ? 0 : stepped - 5;
            break;
        case Qt::Key_Down:
            stepped = stepped >= 250 ? 255 : stepped + 5;
            break;
        default:
            // Leaves other keys to the parent widget.
            event->ignore();
            return;
    }
    // Keys change the colour without announcing it.
    m_hue = h;
    setCurrent(QColor::fromHsv(h, s, v));
    update();
}

void NColorTriangle::resizeEvent(QResizeEvent* event) {
    NSpectrumDisplay::resizeEvent(event);
    // The geometry comes before the repaint because the ring is drawn from the new radius and
    // centre.
    updateGeometry();
    m_backgroundDirty = true;
    update();
}

void NColorTriangle::showEvent(QShowEvent* event) {
    NSpectrumDisplay::showEvent(event);
    setColor(colorFromQColor(m_current));
}

void NColorTriangle::changeEvent(QEvent* event) {
    NSpectrumDisplay::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The cached picture is filled with the palette's window brush, so a palette change makes
        // it stale.
        m_backgroundDirty = true;
        update();
    }
}

void NColorTriangle::buildBackground() {
    const QRect contents = contentsRect();
    // At least one pixel each way, because QPainter cannot paint on a null image.
    QImage image(contents.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), palette().brush(palette().currentColorGroup(), QPalette::Window));

    const QPointF c = centre() - QPointF(contents.topLeft());
    const int r = m_radius;
    const int d = r - r / 5;
    const QRectF innerCircle(c.x() - d, c.y() - d, 2 * d + 1, 2 * d + 1);
    const QRectF outerCircle(c.x() - r, c.y() - r, 2 * r + 1, 2 * r + 1);

    QConicalGradient gradient(c, 90.0);
    for (int i = 0; i <= 360; ++i) {
        const double t = i / 360.0;
        // The gradient runs counterclockwise from the top while hues grow clockwise, hence 1 - t.
        // At t = 0.25, the left side, it gives hue 270, matching angleOfHue().
        gradient.setColorAt(t, QColor::fromHsvF(float(1.0 - t), 1.0f, 1.0f));
    }
    // Two ellipses in one path leave the inner one empty under the default odd-even fill, so the
    // clip is just the ring.
    QPainterPath ring;
    ring.addEllipse(outerCircle);
    ring.addEllipse(innerCircle);
    painter.save();
    painter.setClipPath(ring);
    painter.fillRect(image.rect(), gradient);
    painter.restore();

    // A bevel: the ring's edges lit from the top left.
    const qreal width = image.width() / 400.0;
    // drawArc() counts in sixteenths of a degree, 5760 to the circle. Each step draws 1.25
    // degrees, starting at the top (1440) and going clockwise as the hue does.
    for (int l = 0; l <= 5760; l += 20) {
        const double m = std::cos((l - 1800) / 5760.0 * kTwoPi);
        const int o = int(l / 5760.0 * 360.0);
        // At shade 255, towards the lower right, the outer edge has saturation 255 and value 192,
        // dark, and the inner edge 128 and 255, light. Shade 0 on the opposite side swaps the two.
        const int shade = int((0.5 * m + 0.5) * 255.0);
        painter.setPen(QPen(QColor::fromHsv(o % 360, (255 - shade) / 2 + 128, 255 - (255 - shade) / 4), width,
                            Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawArc(innerCircle, 1440 - l, 20);
        painter.setPen(QPen(QColor::fromHsv(o % 360, shade / 2 + 128, 255 - shade / 4), width, Qt::SolidLine,
                            Qt::SquareCap, Qt::BevelJoin));
        painter.drawArc(outerCircle, 1440 - l, 20);
    }
    painter.end();
    m_background = image;
}

void NColorTriangle::paintEvent(QPaintEvent* event) {
    const QRect contents = contentsRect();
    QPainter widgetPainter(this);
    if (event->rect().intersects(contents))
        widgetPainter.setClipRegion(event->region().intersected(contents));
    if (m_backgroundDirty) {
        buildBackground();
        m_backgroundDirty = false;
    }

    // Drawing on a copy keeps the cache free of triangle and markers, so turning the hue does not
    // require the ring to be rebuilt.
    QImage image = m_background.copy();
    const QPointF offset(contents.topLeft());
    const std::array<Corner, 3> sorted =
        sortedByY({corner(m_hueVertex - offset, QColor::fromHsv(m_hue % 360, 255, 255)),
                   corner(m_blackVertex - offset, QColor(0, 0, 0)),
                   corner(m_whiteVertex - offset, QColor(255, 255, 255))});
    const Corner& top = sorted[0];
    const Corner& mid = sorted[1];
    const Corner& bottom = sorted[2];

    // Display gamma per channel value, looked up.
    NGammaPolicy* policy = NGammaPolicy::get();
    std::array<int, 256> lut;
    const bool gamma = policy->isGammaCorrectionEnabled();
    const double invGamma = policy->getInvGamma();
    // The table saves a pow() for each channel of each pixel. With an inverse gamma of 0.5, value
    // 128 becomes int(255 * 0.7085) = 180.
    for (int v = 0; v < 256; ++v) lut[size_t(v)] = gamma ? int(255.0 * std::pow(v / 255.0, invGamma)) : v;

    // Each edge starts at its first corner on its first row and steps by its slope per row.
    struct Walker {
        double x;
        std::array<double, 3> c;
        double dx;
        std::array<double, 3> dc;
        void start(const Corner& a, const Corner& b) {
            const double h = b.p.y() - a.p.y();
            x = a.p.x();
            c = a.c;
            dx = h != 0.0 ? (b.p.x() - a.p.x()) / h : 0.0;
            for (int i = 0; i < 3; ++i) dc[i] = h != 0.0 ? (b.c[i] - a.c[i]) / h : 0.0;
        }
        void step() {
            x += dx;
            for (int i = 0; i < 3; ++i) c[i] += dc[i];
        }
    };
    const int firstRow = int(std::floor(top.p.y()));
    const int midRow = int(std::floor(mid.p.y()));
    const int lastRow = int(std::floor(bottom.p.y()));
    Walker longEdge, shortEdge;
    longEdge.start(top, bottom);
    shortEdge.start(top, mid);
    const int w = image.width();
    const int h = image.height();
    // Rows above the image are walked too, without drawing, so that both edges arrive at the first
    // visible row with the right x and colour.
    for (int row = firstRow; row < lastRow; ++row) {
        // Has to come before the edges are used for this row. If the top edge is level, the middle
        // row is the first row and the switch happens at once.
        if (row == midRow) shortEdge.start(mid, bottom);
        const Walker* left = &longEdge;
        const Walker* right = &shortEdge;
        // Which edge is on the left depends on how the triangle is turned.
        if (left->x > right->x) std::swap(left, right);
        if (row >= 0 && row < h) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            const double span = right->x - left->x;
            std::array<double, 3> dc{};
            if (span > 0.0)
                for (int i = 0; i < 3; ++i) dc[i] = (right->c[i] - left->c[i]) / span;
            const int x0 = std::max(0, int(std::floor(left->x)));
            const int x1 = std::min(w, int(std::floor(right->x)));
            for (int x = x0; x < x1; ++x) {
                // Measured from the unclipped edge, so a row cut off at the image's left side
                // keeps its colours. At the first pixel t can lie just below 0, and clampChannel()
                // keeps the table index in range.
                const double t = x - left->x;
                line[x] = qRgb(lut[size_t(clampChannel(left->c[0] + dc[0] * t))],
                               lut[size_t(clampChannel(left->c[1] + dc[1] * t))],
                               lut[size_t(clampChannel(left->c[2] + dc[2] * t))]);
            }
        }
        longEdge.step();
        shortEdge.step();
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen edgePen(QColor(0, 0, 0, 128));
    // Stays one pixel wide under any painter scaling; the half-transparent line softens the
    // stepped sides left by the whole-pixel fill.
    edgePen.setCosmetic(true);
    painter.setPen(edgePen);
    const QPointF hueCorner = m_hueVertex - offset, blackCorner = m_blackVertex - offset,
                  whiteCorner = m_whiteVertex - offset;
    painter.drawLine(hueCorner, blackCorner);
    painter.drawLine(blackCorner, whiteCorner);
    painter.drawLine(whiteCorner, hueCorner);

    painter.setBrush(Qt::NoBrush);
    // Chosen from the pure hue under the ring marker, while the selector's pen below goes by the
    // current colour; one can be black while the other is white.
    painter.setPen(QPen(markerColor(QColor::fromHsv(m_hue % 360, 255, 255)), m_penWidth));
    painter.drawEllipse(m_hueMarker - offset, m_markerSize / 2.0, m_markerSize / 2.0);
    painter.setPen(QPen(markerColor(m_current), m_penWidth));
    const QPointF corner = m_selector - offset - QPointF(m_markerSize / 2.0, m_markerSize / 2.0);
    painter.drawEllipse(QRectF(corner, QSizeF(m_markerSize + 0.5, m_markerSize + 0.5)));
    painter.end();

    widgetPainter.drawImage(contents.topLeft(), image);
}
