#include "qtthumbwheel.h"

#include <qdrawutil.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

struct QtThumbWheel::Private {
    int cogCount = 17;
    bool wrapsAround = false;
    bool limitedDrag = true;
    double transmissionRatio = 1.0;
    int lastDragValue = -1;
    bool dragging = false;
    QPixmap frameBuffer;
    QPixmap background;
    bool backgroundStale = true;
};

namespace {

constexpr double pi = 3.14159265358979323846;

// The shading of a column (or row) at fraction f across the wheel.
double shade(double f) {
    return std::min(1.0, std::fabs(std::sin(pi * f)) / 2.0 + 0.5);
}

QColor hsv(int h, int s, double v) {
    return QColor::fromHsv(h, s, std::clamp(static_cast<int>(v), 0, 255));
}

}  // namespace

QtThumbWheel::QtThumbWheel(int minimum, int maximum, int pageStep, int value, Qt::Orientation orientation,
                           QWidget* parent)
    : QAbstractSlider(parent), d(std::make_unique<Private>()) {
    setObjectName(QStringLiteral("QtThumbWheel"));
    setRange(minimum, maximum);
    setValue(value);
    setSingleStep(1);
    setPageStep(pageStep);
    setOrientation(orientation);
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    init();
}

QtThumbWheel::QtThumbWheel(QWidget* parent) : QAbstractSlider(parent), d(std::make_unique<Private>()) {
    setOrientation(Qt::Horizontal);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    init();
}

QtThumbWheel::~QtThumbWheel() = default;

void QtThumbWheel::init() {
    d->frameBuffer = QPixmap(size());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
}

int QtThumbWheel::cogCount() const {
    return d->cogCount;
}

void QtThumbWheel::setCogCount(int count) {
    if (count > 0) d->cogCount = count;
    update();
}

bool QtThumbWheel::limitedDrag() const {
    return d->limitedDrag;
}

void QtThumbWheel::setLimitedDrag(bool limited) {
    d->limitedDrag = limited;
}

bool QtThumbWheel::wrapsAround() const {
    return d->wrapsAround;
}

void QtThumbWheel::setWrapsAround(bool wraps) {
    d->wrapsAround = wraps;
}

double QtThumbWheel::transmissionRatio() const {
    return d->transmissionRatio;
}

void QtThumbWheel::setTransmissionRatio(double ratio) {
    d->transmissionRatio = ratio;
}

QSize QtThumbWheel::sizeHint() const {
    return orientation() == Qt::Horizontal ? QSize(150, 20) : QSize(20, 150);
}

bool QtThumbWheel::event(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) d->backgroundStale = true;
    return QAbstractSlider::event(event);
}

int QtThumbWheel::valueFromPosition(const QPoint& position) const {
    const QRect r = contentsRect();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int p = horizontal ? position.x() : position.y();
    const int a = horizontal ? r.left() : r.top();
    const int b = horizontal ? r.right() : r.bottom();
    const double ratio = d->transmissionRatio;
    const double span = static_cast<double>(maximum()) - minimum();
    // A wheel without length or a range without width maps no position to a value: the last
    // drag value comes back, so a drag leaves the value as it is.
    if (b <= a || span <= 0.0 || ratio == 0.0) return d->lastDragValue;
    double angle = 0.0;
    if (p < a || p > b) {
        if (!d->limitedDrag) {
            const double pixelsPerUnit = 2.0 * (b - a) * ratio / span;
            const double v = p < a ? minimum() - (a - p) / pixelsPerUnit
                                   : maximum() / (2.0 * ratio) + (p - b) / pixelsPerUnit;
            return static_cast<int>(std::round(v));
        }
        angle = p < a ? 0.0 : pi;
    } else {
        angle = std::acos(1.0 - 2.0 * (p - a) / static_cast<double>(b - a));
    }
    const double degrees = angle * 57.29577951308232;
    return minimum() + static_cast<int>(span * (degrees / ratio) / 360.0);
}

void QtThumbWheel::setValueWrapped(int v) {
    const int span = maximum() - minimum();
    if (d->wrapsAround && span > 0) {
        while (v < minimum()) v += span;
        while (v > maximum()) v -= span;
    } else {
        v = std::clamp(v, minimum(), maximum());
    }
    setValue(v);
}

void QtThumbWheel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setSliderDown(true);
    d->dragging = true;
    d->lastDragValue = valueFromPosition(event->position().toPoint());
}

void QtThumbWheel::mouseMoveEvent(QMouseEvent* event) {
    if (!d->dragging || !hasTracking()) return;
    const int v = valueFromPosition(event->position().toPoint());
    setValueWrapped(v + value() - d->lastDragValue);
    d->lastDragValue = v;
}

void QtThumbWheel::mouseReleaseEvent(QMouseEvent* event) {
    const int v = valueFromPosition(event->position().toPoint());
    setValueWrapped(v + value() - d->lastDragValue);
    d->lastDragValue = v;
    d->dragging = false;
    setSliderDown(false);
}

void QtThumbWheel::wheelEvent(QWheelEvent* event) {
    const int step = (event->modifiers() & Qt::ControlModifier) ? singleStep() : pageStep();
    setValue(value() - step * event->angleDelta().y() / 600);
    event->accept();
}

void QtThumbWheel::keyPressEvent(QKeyEvent* event) {
    const bool horizontal = orientation() == Qt::Horizontal;
    switch (event->key()) {
        case Qt::Key_Home:
            setValue(minimum());
            break;
        case Qt::Key_End:
            setValue(maximum());
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (!horizontal) return event->accept();
            triggerAction(event->key() == Qt::Key_Left ? SliderSingleStepSub : SliderSingleStepAdd);
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (horizontal) return event->accept();
            triggerAction(event->key() == Qt::Key_Up ? SliderSingleStepSub : SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            triggerAction(SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            triggerAction(SliderPageStepAdd);
            break;
        default:
            event->ignore();
            return;
    }
    event->accept();
    emit sliderReleased();
}

void QtThumbWheel::resizeEvent(QResizeEvent*) {
    d->backgroundStale = true;
}

void QtThumbWheel::rebuildBackground() {
    d->frameBuffer = QPixmap(size());
    d->background = QPixmap(size());
    d->background.fill(palette().color(QPalette::Window));
    const QColor base = palette().color(QPalette::Window);
    int h = 0, s = 0, v = 0;
    base.getHsv(&h, &s, &v);
    const QColor light = hsv(h, s, 200);
    QPainter p(&d->background);
    const QRect r = contentsRect();
    if (orientation() == Qt::Horizontal) {
        const int w = width(), t = r.top(), u = r.bottom();
        for (int x = 0; x < w; ++x) {
            const double g = shade(static_cast<double>(x) / w);
            p.setPen(light);
            p.drawPoint(x, t + 1);
            p.setPen(hsv(h, s, v * g));
            p.drawLine(x, t + 2, x, t + 4);
            p.setPen(hsv(h, s, v * 0.8 * g));
            p.drawPoint(x, t + 4);
            p.setPen(hsv(h, s, v * 0.99 * g));
            p.drawLine(x, t + 5, x, u - 4);
            p.setPen(hsv(h, s, v * g));
            p.drawLine(x, u - 3, x, u - 2);
            p.setPen(light);
            p.drawPoint(x, u - 1);
        }
    } else {
        const int hh = height(), l = r.left(), rr = r.right();
        for (int y = 0; y < hh; ++y) {
            const double g = shade(static_cast<double>(y) / hh);
            p.setPen(light);
            p.drawPoint(l + 1, y);
            p.setPen(hsv(h, s, v * g));
            p.drawLine(l + 2, y, l + 4, y);
            p.setPen(hsv(h, s, v * 0.5 * g));
            p.drawPoint(l + 4, y);
            p.setPen(hsv(h, s, v * 0.75 * g));
            p.drawLine(l + 5, y, rr - 4, y);
            p.setPen(hsv(h, s, v * g));
            p.drawLine(rr - 4, y, rr - 2, y);
            p.setPen(light);
            p.drawPoint(rr - 1, y);
        }
    }
}

void QtThumbWheel::paintEvent(QPaintEvent*) {
    if (d->backgroundStale || d->frameBuffer.size() != size()) {
        d->backgroundStale = false;
        rebuildBackground();
    }
    QPainter p(&d->frameBuffer);
    p.drawPixmap(0, 0, d->background);
    const QRect r = contentsRect();
    const int n = d->cogCount;
    const double beta = pi / n;
    const double span = static_cast<double>(maximum()) - minimum();
    // An empty range stands still.
    const double phase = span > 0.0 ? std::fmod((value() - minimum()) * 2.0 * pi / span, beta) : 0.0;
    int h = 0, s = 0, v = 0;
    palette().color(QPalette::Window).getHsv(&h, &s, &v);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const int origin = horizontal ? r.left() : r.top();
    const int last = horizontal ? r.right() : r.bottom();
    const int near = (horizontal ? r.top() : r.left()) + 1;
    const int far = (horizontal ? r.bottom() : r.right()) - 1;
    const double shade1 = horizontal ? 0.9 : 0.5, shade2 = horizontal ? 0.85 : 0.75;
    auto line = [&](int along, int from, int to, const QColor& c) {
        p.setPen(c);
        if (horizontal)
            p.drawLine(along, from, along, to);
        else
            p.drawLine(from, along, to, along);
    };
    for (int i = 0; i <= n; ++i) {
        const int start =
            origin + (i > 0 ? static_cast<int>((1.0 - std::cos((i - 1) * beta + phase)) * length * 0.5) : 0);
        const int end =
            i == n ? last : origin + static_cast<int>((1.0 - std::cos(i * beta + phase)) * length * 0.5);
        const int stop = horizontal ? end : end - 1;
        for (int x = start; x <= stop; ++x) {
            const double g = shade(length > 0 ? static_cast<double>(x) / length : 0.0);
            if (x == start) {
                line(x, near + 3, far - 3, hsv(h, s, v * g));
            } else if (x == start + 1) {
                line(x, near + 3, near + 4, hsv(h, s, v * shade1 * g));
                line(x, near + 4, far - 3, hsv(h, s, std::clamp(v * 1.2 * g, 0.0, 255.0)));
            } else if (x > end - 2) {
                line(x, near + 3, far - 4, hsv(h, s, v * shade1 * g));
                line(x, far - 4, far - 3, hsv(h, s, v * shade2 * g));
            }
        }
    }
    qDrawShadePanel(&p, r, palette(), false, 1, nullptr);
    p.end();
    QPainter widget(this);
    widget.drawPixmap(0, 0, d->frameBuffer);
}
