/*
 * Shows a gradient as a bar with a marker per stop and turns mouse, drop and button input into
 * changes of those stops. NGradientDisplay maps locations to pixels and back through one
 * rectangle; painting also records the neighbours and handle rectangles that the mouse methods
 * read later. NGradientView sets that bar above sliders, a colour swatch and buttons, and writes
 * edits into the selected stop, whose record all handles to it share. The gradient's own signals
 * run pull(), which refills the controls, while the widgets' separate gradientChanged signals
 * follow an edit made through them.
 */
#include "ngradientview.h"

#include <NColorBridge.h>
#include <NGammaPolicy.h>
#include <NMimeTypes.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

#include "ncolordrag.h"
#include "ncolorwidget.h"
#include "ndoubleslideredit.h"
#include "nstyleicon.h"
#include "ntoolbutton.h"

namespace {

// Rounds halves away from zero on both sides, where a plain cast would cut towards zero: 2.5 gives
// 3 and -2.5 gives -3.
int roundAway(float v) {
    return int(v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f));
}
float clampTo(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Where the handle between the selected stop and a neighbour sits, as a location.
void quarterPoints(const NGradientStop& s, const NGradientStop& n, float& q1, float& q3) {
    // q3 is the point nearer the selected stop, whichever side the neighbour is on, so q1 can be
    // the larger of the two. With s at 0.8 and n at 0.4 they are 0.5 and 0.7; with s at 0.4 and n
    // at 0.8 they are 0.7 and 0.5.
    const float S = s.location(), N = n.location();
    q1 = N + 0.25f * (S - N);
    q3 = N + 0.75f * (S - N);
}

// The library's stop pictures ":/res/<base>_inactive.svg" with their hover, active and disabled
// forms where the library has them.
QIcon stopIcon(const QString& base) {
    QIcon icon;
    const struct {
        const char* suffix;
        QIcon::Mode mode;
        QIcon::State state;
    } forms[] = {{"_inactive", QIcon::Normal, QIcon::Off},
                 {"_hover", QIcon::Active, QIcon::Off},
                 {"_active", QIcon::Normal, QIcon::On},
                 {"_disabled", QIcon::Disabled, QIcon::Off}};
    for (const auto& form : forms) {
        const QString file =
            QStringLiteral(":/res/") + base + QLatin1String(form.suffix) + QStringLiteral(".svg");
        // A form without a file is left out, so QIcon falls back on the forms that were added.
        if (QFile::exists(file)) icon.addFile(file, QSize(), form.mode, form.state);
    }
    return icon;
}

// A neighbour on the left shares the segment that enters the stop, so its handle shows slopeIn;
// one on the right shows slopeOut.
float shownSlope(const NGradientStop& s, const NGradientStop& n) {
    return n.location() < s.location() ? s.slopeIn() : s.slopeOut();
}

}  // namespace

// The pixmap holds one 2 by 2 tile of the checkerboard in squares of 10 pixels; used as a brush it
// repeats over the whole bar.
NGradientDisplay::NGradientDisplay() : m_checkerPixmap(20, 20) {
    setAcceptDrops(true);
    setMinimumHeight(90);
    QPainter painter(&m_checkerPixmap);
    painter.fillRect(0, 0, 10, 10, Qt::lightGray);
    painter.fillRect(10, 10, 10, 10, Qt::lightGray);
    painter.fillRect(0, 10, 10, 10, Qt::darkGray);
    painter.fillRect(10, 0, 10, 10, Qt::darkGray);
    painter.end();
    NGammaPolicy* policy = NGammaPolicy::get();
    // The marker colours are gamma corrected while painting, so a changed policy needs a repaint
    // although the gradient is the same. qOverload<> picks the update() without arguments.
    connect(policy, &NGammaPolicy::gammaChanged, this, qOverload<>(&QWidget::update));
    connect(policy, &NGammaPolicy::gammaCorrectChanged, this, qOverload<>(&QWidget::update));
}

NGradientDisplay::~NGradientDisplay() = default;

// The stored connections are cut first, so a gradient shown earlier no longer repaints this
// widget. The gradient is not owned: the QPointer turns null when it is deleted, which is why the
// event handlers test it each time.
void NGradientDisplay::setGradient(NGradient* gradient) {
    for (const QMetaObject::Connection& c : m_connections) disconnect(c);
    m_connections.clear();
    m_gradient = gradient;
    if (gradient) {
        m_connections << connect(gradient, &NGradient::gradientChanged, this, qOverload<>(&QWidget::update));
        m_connections << connect(gradient, &NGradient::selectionChanged, this, qOverload<>(&QWidget::update));
        update();
    }
}

// Leaves 8 pixels at the sides for half a marker, and 25 above only when there are opacity markers
// to draw. Both corners belong to the QRect, so a widget 215 wide gives left 8, right 207 and a
// width of 200.
QRect NGradientDisplay::computeGradientRect() const {
    const int top = m_gradient && m_gradient->hasAlpha() ? 25 : 1;
    return QRect(QPoint(8, top), QPoint(width() - 8, height() - 25));
}

QRect NGradientDisplay::gradientRect() const {
    return computeGradientRect();
}

// Location 0.5 on a bar with left 8 and width 200 gives column 108. Location 1 gives 208, one
// column past right().
int NGradientDisplay::stopLocationToPixel(float location) const {
    const QRect r = computeGradientRect();
    return roundAway(float(r.left()) + float(r.width()) * location);
}

// Inverse of stopLocationToPixel() up to rounding: column 108 gives 0.5 again. Nothing is clamped,
// so a column left of the bar gives a negative location and callers that accept such points must
// clamp.
float NGradientDisplay::pixelToLocation(int x) const {
    const QRect r = computeGradientRect();
    return float(x - r.left()) / float(r.width());
}

// A 12 pixel square centred 18 pixels off the bar, where paintColorStop() draws its circle and
// paintAlphaStop() its square. These offsets must change together or clicks will miss the markers.
QRect NGradientDisplay::stopHitRect(const NGradientStop& stop) const {
    const QRect r = computeGradientRect();
    const int x = stopLocationToPixel(stop.location());
    const int y = stop.isColor() ? r.bottom() + 18 : r.top() - 18;
    return QRect(x - 6, y - 6, 12, 12);
}

NGradientStop NGradientDisplay::stopAt(const QPoint& point) const {
    if (!m_gradient) return NGradientStop();
    // Where markers overlap, the first in the gradient's list wins.
    for (const NGradientStop& stop : m_gradient->stops())
        if (stopHitRect(stop).contains(point)) return stop;
    return NGradientStop();
}

// Spreads slopes 0 to 4 evenly from q1 to q3, so a steeper slope moves the handle towards the
// selected stop; slopes outside that range park at the ends. With s at 0.8 and n at 0.4, slope 1
// sits at 0.5 + 0.2 * 1 / 4 = 0.55.
int NGradientDisplay::slopeToPixel(float slope, const NGradientStop& s, const NGradientStop& n) const {
    float q1, q3;
    quarterPoints(s, n, q1, q3);
    float location;
    if (slope < 0.0f)
        location = q1;
    else if (slope > 4.0f)
        location = q3;
    else
        location = q1 + (q3 - q1) * slope / 4.0f;
    return stopLocationToPixel(location);
}

int NGradientDisplay::handlePixel(const NGradientStop& s, const NGradientStop& n) const {
    return slopeToPixel(shownSlope(s, n), s, n);
}

// Undoes slopeToPixel(), so a dragged handle stays under the mouse; the range 0 to 4 has to match
// there.
float NGradientDisplay::pixelToSlope(int x, const NGradientStop& s, const NGradientStop& n) const {
    float q1, q3;
    quarterPoints(s, n, q1, q3);
    const float f = pixelToLocation(x);
    // The neighbour is on the left here. With q1 0.5 and q3 0.7, location 0.55 gives 4 * 0.05 /
    // 0.2 = 1.
    if (q3 > q1) {
        if (f < q1) return 0.0f;
        if (f <= q3) return 4.0f * (f - q1) / (q3 - q1);
        return 4.0f;
    }
    // The neighbour is on the right, so the slope falls as the location grows. With q1 0.7 and q3
    // 0.5, location 0.55 gives 4 - 4 * 0.05 / 0.2 = 3.
    if (f < q3) return 4.0f;
    if (f > q1) return 0.0f;
    return 4.0f - 4.0f * (f - q3) / (q1 - q3);
}

void NGradientDisplay::paintColorStop(QPainter& painter, const NGradientStop& stop) {
    const int x = stopLocationToPixel(stop.location());
    const int b = m_gradientRect.bottom();
    QPolygon triangle({QPoint(x, b + 1), QPoint(x + 6, b + 18), QPoint(x - 6, b + 18)});
    painter.setPen(Qt::darkGray);
    painter.setBrush(stop == m_gradient->selected() ? Qt::blue : Qt::white);
    painter.drawPolygon(triangle);
    QColor c = toGammaCorrectedQColor(stop.color());
    // The circle shows the plain colour, so any transparency it carries is dropped.
    c.setAlpha(255);
    painter.setBrush(c);
    painter.drawEllipse(QPoint(x, b + 18), 6, 6);
}

void NGradientDisplay::paintAlphaStop(QPainter& painter, const NGradientStop& stop) {
    const int x = stopLocationToPixel(stop.location());
    const int t = m_gradientRect.top();
    QPolygon triangle({QPoint(x + 6, t - 18), QPoint(x - 6, t - 18), QPoint(x, t)});
    painter.setPen(Qt::darkGray);
    painter.setBrush(stop == m_gradient->selected() ? Qt::blue : Qt::white);
    painter.drawPolygon(triangle);
    // Opacity is shown as a grey, 0 black and 1 white. The clamp is needed because fromHsvF()
    // takes values from 0 to 1 only.
    painter.setBrush(QColor::fromHsvF(0.0f, 0.0f, clampTo(stop.alpha(), 0.0f, 1.0f)));
    painter.drawRect(x - 6, t - 24, 12, 12);
}

// Draws the slope handle towards one neighbour and returns the area in which a press grabs it.
// Without a neighbour the result is an empty rectangle, which contains no point, so the end stops
// have no handle on their outer side.
QRect NGradientDisplay::paintShapeMarker(QPainter& painter, const NGradientStop& neighbour) {
    const NGradientStop s = m_gradient->selected();
    if (neighbour.isNull()) return QRect();
    const int hx = handlePixel(s, neighbour);
    const bool colour = s.isColor();
    const int base = colour ? m_gradientRect.bottom() : m_gradientRect.top();
    const int apex = colour ? base + 2 : base - 2;
    const int corner = colour ? base + 12 : base - 12;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygon({QPoint(hx, apex), QPoint(hx + 6, corner), QPoint(hx - 6, corner)}));
    // For an opacity stop the handle points down and its corners lie above the apex, for example
    // 13 against 23, so the rectangle must be normalized to have its top above its bottom.
    return QRect(QPoint(hx - 6, apex), QPoint(hx + 6, corner)).normalized();
}

void NGradientDisplay::paintEvent(QPaintEvent*) {
    if (!m_gradient) return;
    // The marker methods below read this member, so it must be set before they are called.
    m_gradientRect = computeGradientRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::darkGray);
    painter.setBrush(QBrush(m_checkerPixmap));
    painter.drawRect(m_gradientRect);
    const QImage strip = m_gradient->paint(m_gradientRect.width());
    // The strip is requested at the bar's width and tiling repeats it downwards, so its own height
    // does not matter. It is drawn after the checkerboard, which shows through where the gradient
    // is translucent.
    if (!strip.isNull()) painter.drawTiledPixmap(m_gradientRect, QPixmap::fromImage(strip), QPoint(0, 0));
    for (const NGradientStop& stop : m_gradient->stops()) {
        if (stop.isColor())
            paintColorStop(painter, stop);
        else
            paintAlphaStop(painter, stop);
    }
    const NGradientStop selected = m_gradient->selected();
    // Slopes matter only for a blended gradient, and handles belong to the selected stop. The
    // neighbours are kept with the rectangles because mouseMoveEvent() measures the slope against
    // them.
    if (m_gradient->blend() && !selected.isNull()) {
        m_previousStop = m_gradient->before(selected);
        m_previousHandleRect = paintShapeMarker(painter, m_previousStop);
        m_nextStop = m_gradient->after(selected);
        m_nextHandleRect = paintShapeMarker(painter, m_nextStop);
    }
}

void NGradientDisplay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_gradient) return;
    const QPoint p = event->position().toPoint();
    // Markers are tested before handles, so a stop stays selectable where the two overlap. The
    // drag mode chosen here decides what later moves change: 0 the location, -1 slopeIn, 1
    // slopeOut.
    const NGradientStop stop = stopAt(p);
    if (!stop.isNull()) {
        m_gradient->setSelected(stop);
        m_dragMode = 0;
    } else if (m_previousHandleRect.contains(p)) {
        m_dragMode = -1;
    } else if (m_nextHandleRect.contains(p)) {
        m_dragMode = 1;
    } else {
        m_gradient->clearSelection();
    }
}

void NGradientDisplay::mouseMoveEvent(QMouseEvent* event) {
    if (!m_gradient) return;
    // This handle shares its record with the gradient's stop, so the setters below change the
    // gradient itself.
    NGradientStop s = m_gradient->selected();
    if (s.isNull()) return;
    const int x = event->position().toPoint().x();
    if (m_dragMode == 0) {
        // The mouse can leave the bar during a drag, and the clamp then holds the stop at 0 or 1.
        s.setLocation(clampTo(pixelToLocation(x), 0.0f, 1.0f));
    } else if (m_dragMode == -1 && !m_previousStop.isNull()) {
        s.setSlopeIn(clampTo(pixelToSlope(x, s, m_previousStop), 0.0f, 4.0f));
    } else if (m_dragMode == 1 && !m_nextStop.isNull()) {
        s.setSlopeOut(clampTo(pixelToSlope(x, s, m_nextStop), 0.0f, 4.0f));
    }
    emit gradientChanged();
    event->accept();
}

void NGradientDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_gradient) return;
    const QPoint p = event->position().toPoint();
    // No clamp is needed for a point inside the bar: with width 200 its columns give 0 to 199 /
    // 200.
    if (computeGradientRect().contains(p)) {
        m_gradient->addColorStop(pixelToLocation(p.x()));
        emit gradientChanged();
        event->accept();
        return;
    }
    const NGradientStop selected = m_gradient->selected();
    // The first click of the double click has already gone through mousePressEvent() and selected
    // the stop under it, so testing the selected stop is enough.
    if (!selected.isNull() && QRectF(stopHitRect(selected)).contains(event->position()))
        emit stopDoubleClicked(selected);
}

// Qt delivers the drop only if the drag was accepted here, so this test and the one in dropEvent()
// must name the same formats.
void NGradientDisplay::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasColor() || data->hasFormat(NMimeTypes::COLOR))
        event->acceptProposedAction();
    else
        event->ignore();
}

void NGradientDisplay::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!m_gradient || !(data->hasColor() || data->hasFormat(NMimeTypes::COLOR))) {
        event->ignore();
        return;
    }
    // Qt's own colour data is preferred when the drag carries both formats.
    const nsg::Color dropped =
        data->hasColor() ? colorFromQtColorData(*data) : colorFromColorRecord(data->data(NMimeTypes::COLOR));
    const NColor colour = dropped.getActive();
    const QPoint p = event->position().toPoint();
    NGradientStop hit = stopAt(p);
    // A drop on a marker changes only the colour of that stop. Elsewhere it adds a stop with gain
    // 1, at a clamped location since the whole widget accepts drops: column 0 would give -8 / 200
    // = -0.04 and becomes 0.
    if (!hit.isNull())
        hit.setColor(colour);
    else
        m_gradient->addColorStop(clampTo(pixelToLocation(p.x()), 0.0f, 1.0f), colour, 1.0f);
    emit gradientChanged();
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------------------------

NGradientView::NGradientView(QWidget* extraWidget) : m_extraWidget(extraWidget) {
    makeLayout();
}

NGradientView::~NGradientView() = default;

void NGradientView::makeLayout() {
    m_display = new NGradientDisplay;
    // Each edit gets the address of a member of this view. pull() writes the member before
    // updateValue(), and the changed slots read it back, so these floats are the only path for the
    // numbers.
    m_opacityEdit = new NDoubleSliderEdit(tr("Stop Opacity"), 0.0, 1.0, &m_opacity, 0.0f, 1.0f);
    m_brightnessEdit = new NDoubleSliderEdit(tr("Stop Brightness"), 0.0, 5.0, &m_brightness, 0.0f, FLT_MAX);
    m_colorWidget = new NColorWidget(nsg::Color(1.0f, 1.0f, 1.0f), QSize(64, 24), true);
    auto button = [this](const QString& tip, const char* icon) {
        auto* b = new NToolButton(NToolButton::Flat, this);
        b->setToolTip(tip);
        // Buttons created with a null icon get theirs from stopIcon() afterwards.
        if (icon) b->setIcon(NStyleIcon(QString::fromLatin1(icon)));
        return b;
    };
    m_deleteButton = button(tr("Delete Stop"), ":ui/icons/delete");
    m_addStopButton = button(tr("Add Stop"), nullptr);
    m_addStopButton->setIcon(stopIcon(QStringLiteral("color_stop")));
    m_addOpacityStopButton = button(tr("Add Opacity Stop"), nullptr);
    m_addOpacityStopButton->setIcon(stopIcon(QStringLiteral("opacity_stop")));
    m_smoothButton = button(tr("Smooth Stop"), nullptr);
    m_smoothButton->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(m_addStopButton);
    row->addWidget(m_addOpacityStopButton);
    row->addWidget(m_smoothButton);
    row->addWidget(m_deleteButton);
    row->addStretch();
    row->addWidget(m_colorWidget, 0, Qt::AlignRight);
    // The layout belongs to this widget, so everything added to it, directly or through the row,
    // becomes a child of the view and is deleted with it. That includes the extra widget handed in
    // by the caller.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_display);
    layout->addLayout(row);
    layout->addWidget(m_brightnessEdit);
    layout->addWidget(m_opacityEdit);
    if (m_extraWidget) layout->addWidget(m_extraWidget);

    connect(m_opacityEdit, &NDoubleSliderEdit::valueUpdated, this, &NGradientView::alphaChanged);
    connect(m_brightnessEdit, &NDoubleSliderEdit::valueUpdated, this, &NGradientView::gainChanged);
    connect(m_colorWidget, &NColorWidget::colorUpdated, this, &NGradientView::colorChanged);
    connect(m_addStopButton, &QToolButton::clicked, this, &NGradientView::addColorStop);
    connect(m_addOpacityStopButton, &QToolButton::clicked, this, &NGradientView::addAlphaStop);
    connect(m_deleteButton, &QToolButton::clicked, this, &NGradientView::deleteStop);
    connect(m_smoothButton, &QToolButton::clicked, this, &NGradientView::smoothStop);
    connect(m_display, &NGradientDisplay::stopDoubleClicked, this, &NGradientView::editStopColor);
    // Forwards edits made in the bar, so a listener needs to connect only to the view.
    connect(m_display, &NGradientDisplay::gradientChanged, this, &NGradientView::gradientChanged);
}

NGradientStop NGradientView::selectedStop() const {
    return m_gradient ? m_gradient->selected() : NGradientStop();
}

// Moves the view and its bar to another gradient. Null only releases the old one; the slots then
// find no gradient or selected stop and do nothing.
void NGradientView::setGradient(NGradient* gradient) {
    for (const QMetaObject::Connection& c : m_connections) disconnect(c);
    m_connections.clear();
    m_gradient = gradient;
    m_display->setGradient(gradient);
    if (!gradient) return;
    // Gives the controls a stop to work on: the first colour stop, or the first opacity stop if
    // there are no colours. A selection the gradient already has is kept.
    if (gradient->selected().isNull()) {
        if (gradient->colorStops() == 0) {
            if (gradient->alphaStops() > 0) gradient->setSelected(gradient->alphaStop(0));
        } else {
            gradient->setSelected(gradient->colorStop(0));
        }
    }
    m_connections << connect(gradient, &NGradient::gradientChanged, this, &NGradientView::pull);
    m_connections << connect(gradient, &NGradient::selectionChanged, this, &NGradientView::selectionChanged);
    m_addOpacityStopButton->setVisible(gradient->hasAlpha());
    m_opacityEdit->setVisible(gradient->hasAlpha());
    m_brightnessEdit->setVisible(gradient->hasHdrColors());
    // The initial selection was made before the connections above, so the controls have to be
    // filled explicitly.
    pull();
    update();
}

// Copies the selected stop into the controls. First everything is enabled by whether a stop is
// selected, then the kind of stop switches off the controls that do not apply, so that order
// matters.
void NGradientView::pull() {
    if (!m_gradient) return;
    const NGradientStop s = m_gradient->selected();
    const bool live = !s.isNull();
    m_opacityEdit->setEnabled(live);
    m_colorWidget->setEnabled(live);
    m_smoothButton->setEnabled(live);
    if (m_extraWidget) m_extraWidget->setEnabled(live);
    // Both kinds of stop count together: two colour stops and one opacity stop make 3 and enable
    // the button.
    m_deleteButton->setEnabled(live && m_gradient->stops().size() > 2);
    if (live && s.isColor()) {
        m_opacityEdit->setEnabled(false);
        m_brightnessEdit->setEnabled(true);
        m_colorWidget->setActiveColor(s.color());
        m_brightness = s.gain();
        m_brightnessEdit->updateValue();
    } else if (live) {
        m_opacity = s.alpha();
        m_opacityEdit->updateValue();
        m_brightnessEdit->setEnabled(false);
        m_colorWidget->setEnabled(false);
    }
}

void NGradientView::addColorStop() {
    if (!m_gradient) return;
    m_gradient->addColorStop();
    emit gradientChanged();
}

void NGradientView::addAlphaStop() {
    if (!m_gradient) return;
    // The controls follow the selection, so the new stop is selected to make its opacity editable
    // at once.
    m_gradient->setSelected(m_gradient->addAlphaStop());
    emit gradientChanged();
}

void NGradientView::deleteStop() {
    NGradientStop s = selectedStop();
    // A live stop also implies a gradient, since selectedStop() answers an empty handle without
    // one. The minimum number of stops is not tested here but in pull(), through the button.
    if (s.isNull()) return;
    m_gradient->removeStop(s);
    emit gradientChanged();
}

void NGradientView::smoothStop() {
    NGradientStop s = selectedStop();
    if (s.isNull()) return;
    // Both sides get the mean, held to the range the handles can show: slopes 1 and 3 both become
    // 2.
    const float m = clampTo((s.slopeIn() + s.slopeOut()) * 0.5f, 0.0f, 4.0f);
    s.setSlopeIn(m);
    s.setSlopeOut(m);
    emit gradientChanged();
}

void NGradientView::alphaChanged() {
    NGradientStop s = selectedStop();
    // The edit works for opacity stops only; the two slots after this one make the opposite test
    // for colour stops.
    if (s.isNull() || !s.isAlpha()) return;
    s.setAlpha(clampTo(m_opacity, 0.0f, 1.0f));
    emit gradientChanged();
}

void NGradientView::gainChanged() {
    NGradientStop s = selectedStop();
    if (s.isNull() || !s.isColor()) return;
    // Not clamped here, unlike the opacity, so the gain may exceed the slider's 5.
    s.setGain(m_brightness);
    emit gradientChanged();
}

void NGradientView::colorChanged() {
    NGradientStop s = selectedStop();
    if (s.isNull() || !s.isColor()) return;
    s.setColor(m_colorWidget->getNColor());
    emit gradientChanged();
}

// The argument only decides whether the dialog opens. The chosen colour comes back through
// colorChanged() and goes to the selected stop, which is the one the bar reports.
void NGradientView::editStopColor(NGradientStop stop) {
    if (stop.isNull() || selectedStop().isNull() || !stop.isColor()) return;
    m_colorWidget->showColorDialog();
}

void NGradientView::selectionChanged() {
    const NGradientStop s = selectedStop();
    // Without a selected colour stop an open dialog would have nothing to write to.
    if (s.isNull() || !s.isColor()) m_colorWidget->cancelColorDialog();
    pull();
}
