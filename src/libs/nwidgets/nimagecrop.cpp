/*
 * Lets the user move and resize a selection of fixed aspect ratio over a picture and cut the
 * picture down to it. The widget hands its mouse points to the selector unconverted, as picture
 * coordinates, and redraws from the position and size that result. Hovering decides which edge or
 * corner the next press takes hold of, and that choice stays until the drag ends. A selection
 * changes what getImage() returns only once cropImage() has run, which the dialog ties to its Crop
 * button.
 */
#include "nimagecrop.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "nbasicwidgets.h"

// ---------------------------------------------------------------------------------------------
// NSubRectSelector

NSubRectSelector::NSubRectSelector(const QSize& cropSize) : m_cropSize(cropSize) {
    // Without an area the ratio keeps its default of 1, so the drag code can still divide by it.
    if (cropSize.width() > 0 && cropSize.height() > 0)
        m_aspectRatio = float(cropSize.width()) / float(cropSize.height());
}

void NSubRectSelector::setImageSize(const QSize& size) {
    m_imageSize = size;
    m_position = QPoint(0, 0);
    // A crop size without area would make every clamp meaningless: take the picture's.
    if ((m_cropSize.width() <= 0 || m_cropSize.height() <= 0) && size.width() > 0 && size.height() > 0) {
        qWarning() << "NSubRectSelector: crop size" << m_cropSize << "has no area, using the picture's size"
                   << size;
        m_cropSize = size;
        m_aspectRatio = float(size.width()) / float(size.height());
    }
}

// Records position, size and pointer at the press. Drags are worked out from this snapshot and not
// from the previous move, so rounding does not add up.
void NSubRectSelector::mousePress(const QPoint& point) {
    if (m_hitFlags == 0) m_hitFlags = Move;
    m_startPosition = m_position;
    m_pressPoint = point;
    m_startSize = m_cropSize;
    m_dragging = true;
}

// During a drag the hit flags are left alone, so an edge stays held even when the pointer leaves
// its band. The offset is press minus current point, positive to the left and up: from (50, 50) to
// (40, 45) it is (10, 5).
void NSubRectSelector::mouseMove(const QPoint& point) {
    if (m_dragging)
        handleDrag(m_pressPoint - point);
    else
        handleHover(point);
}

void NSubRectSelector::mouseRelease() {
    m_dragging = false;
}

Qt::CursorShape NSubRectSelector::cursorShape() const {
    const int f = m_hitFlags;
    if (f & Move) return Qt::ClosedHandCursor;
    // Corners set two flags, so the pairs have to be tested before the single edges.
    if ((f & Top) && (f & Left)) return Qt::SizeFDiagCursor;
    if ((f & Top) && (f & Right)) return Qt::SizeBDiagCursor;
    if (f & Top) return Qt::SizeVerCursor;
    if ((f & Bottom) && (f & Left)) return Qt::SizeBDiagCursor;
    if ((f & Bottom) && (f & Right)) return Qt::SizeFDiagCursor;
    if (f & Bottom) return Qt::SizeVerCursor;
    if (f & (Left | Right)) return Qt::SizeHorCursor;
    return Qt::ArrowCursor;
}

QRect NSubRectSelector::startingRect() const {
    return QRect(m_startPosition, m_startSize);
}

// Clamps the wanted top left corner and returns the part that was cut off. With a picture 200 wide
// and a selection 50 wide, x = -10 becomes 0 and returns -10, and x = 170 becomes 150 and returns
// 20.
QPoint NSubRectSelector::setPosition(const QPoint& q) {
    const int x = q.x() < 0 ? 0 : std::min(q.x(), m_imageSize.width() - m_cropSize.width());
    const int y = q.y() < 0 ? 0 : std::min(q.y(), m_imageSize.height() - m_cropSize.height());
    m_position = QPoint(x, y);
    return q - m_position;
}

// Limits each side on its own and ignores the ratio, which the callers restore afterwards.
void NSubRectSelector::setSize(const QSize& s) {
    const int w = s.width() < minSize() ? minSize() : std::min(s.width(), m_imageSize.width());
    const int h = s.height() < minSize() ? minSize() : std::min(s.height(), m_imageSize.height());
    m_cropSize = QSize(w, h);
}

void NSubRectSelector::clampSizeToAspectRatio() {
    // The largest rectangle of the ratio inside the current one, so that the selection never
    // grows out of the room it was limited to; only when that would fall below the smallest
    // size does the other side grow instead.
    const int w = m_cropSize.width();
    const int h = m_cropSize.height();
    const bool tooWide = float(w) > float(h) * m_aspectRatio;
    // With a ratio of 2, 100 x 40 is too wide and becomes 80 x 40, while 100 x 80 becomes 100 x
    // 50.
    QSize fitted = tooWide ? QSize(static_cast<int>(float(h) * m_aspectRatio), h)
                           : QSize(w, static_cast<int>(float(w) / m_aspectRatio));
    // With a ratio of 2, 12 x 50 would shrink to 12 x 6, so the height is kept and the width grows
    // to 100.
    if (fitted.width() < minSize() || fitted.height() < minSize())
        fitted = tooWide ? QSize(w, static_cast<int>(float(w) / m_aspectRatio))
                         : QSize(static_cast<int>(float(h) * m_aspectRatio), h);
    m_cropSize = fitted;
}

// The anchor is a function because it depends on m_cropSize, which changes between the two calls.
// The first call finds how far the corner lies past the left or top border, a negative remainder
// that shrinks the size; the second places the corner again once the ratio is restored.
void NSubRectSelector::adjustSizeAndPosition(const std::function<QPoint()>& anchor) {
    const QPoint r = setPosition(anchor());
    m_cropSize += QSize(r.x(), r.y());
    clampSizeToAspectRatio();
    setPosition(anchor());
}

// The bands reach 5 pixels to either side of an edge, so near a corner two of them match. With
// sides of at least 10, opposite bands do not overlap. Any other point, even outside the
// selection, means a move.
void NSubRectSelector::handleHover(const QPoint& p) {
    const int x = m_position.x(), y = m_position.y(), w = m_cropSize.width(), h = m_cropSize.height();
    const int k = interactionSize();
    m_hitFlags = 0;
    if (QRect(x - k, y - k, w + 2 * k, 2 * k).contains(p)) m_hitFlags |= Top;
    if (QRect(x + w - k, y - k, 2 * k, h + 2 * k).contains(p)) m_hitFlags |= Right;
    if (QRect(x - k, y - k, 2 * k, h + 2 * k).contains(p)) m_hitFlags |= Left;
    if (QRect(x - k, y + h - k, w + 2 * k, 2 * k).contains(p)) m_hitFlags |= Bottom;
    if (m_hitFlags == 0) m_hitFlags = Move;
}

void NSubRectSelector::handleDrag(const QPoint& d) {
    const int f = m_hitFlags;
    if (f & Move) {
        setPosition(m_startPosition - d);
        return;
    }
    if ((f & Top) && (f & Left))
        handleTopLeftMove(d);
    else if ((f & Top) && (f & Right))
        handleTopRightMove(d);
    else if (f & Top)
        handleTopMove(d);
    else if ((f & Bottom) && (f & Left))
        handleBottomLeftMove(d);
    else if ((f & Bottom) && (f & Right))
        handleBottomRightMove(d);
    else if (f & Bottom)
        handleBottomMove(d);
    else if (f & Right)
        handleRightMove(d);
    else if (f & Left)
        handleLeftMove(d);
}

// Holds the bottom right corner. From 100 x 100 at (20, 20), ratio 1, in a 200 x 200 picture, an
// offset of (30, 30) asks for 130 x 130 at (-10, -10); taking off the overshoot leaves 120 x 120
// at (0, 0).
void NSubRectSelector::handleTopLeftMove(const QPoint& d) {
    const QRect s = startingRect();
    setSize(QSize(s.width() + d.x(), s.height() + d.y()));
    adjustSizeAndPosition([this, s] {
        return QPoint(s.x() + s.width() - m_cropSize.width(), s.y() + s.height() - m_cropSize.height());
    });
}

// Holds the bottom left corner. The size is cut at the top and right borders before the ratio is
// applied.
void NSubRectSelector::handleTopRightMove(const QPoint& d) {
    const QRect s = startingRect();
    setSize(QSize(s.width() - d.x(), s.height() + d.y()));
    m_position = QPoint(s.x(), s.y() + s.height() - m_cropSize.height());
    if (m_position.y() < 0) m_cropSize.setHeight(m_cropSize.height() + m_position.y());
    if (m_position.x() + m_cropSize.width() > m_imageSize.width())
        m_cropSize.setWidth(m_imageSize.width() - m_position.x());
    clampSizeToAspectRatio();
    // The ratio step may have changed the height, so the top is worked out again to keep the
    // bottom edge in place.
    m_position = QPoint(s.x(), s.y() + s.height() - m_cropSize.height());
}

// Holds the top right corner, so here it is x that depends on the width and is set again after the
// ratio step.
void NSubRectSelector::handleBottomLeftMove(const QPoint& d) {
    const QRect s = startingRect();
    setSize(QSize(s.width() + d.x(), s.height() - d.y()));
    m_position = QPoint(s.x() + s.width() - m_cropSize.width(), s.y());
    if (m_position.x() < 0) m_cropSize.setWidth(m_cropSize.width() + m_position.x());
    if (m_position.y() + m_cropSize.height() > m_imageSize.height())
        m_cropSize.setHeight(m_imageSize.height() - m_position.y());
    clampSizeToAspectRatio();
    m_position = QPoint(s.x() + s.width() - m_cropSize.width(), s.y());
}

// Holds the top left corner, so m_position stays and the limits are the room to its right and
// below it.
void NSubRectSelector::handleBottomRightMove(const QPoint& d) {
    const QRect s = startingRect();
    const int W = s.width() - d.x();
    const int H = s.height() - d.y();
    const int w = W < minSize() ? minSize() : std::min(W, m_imageSize.width() - m_position.x());
    const int h = H < minSize() ? minSize() : std::min(H, m_imageSize.height() - m_position.y());
    m_cropSize = QSize(w, h);
    clampSizeToAspectRatio();
}

// Holds the bottom edge and the horizontal centre; the width follows the height.
void NSubRectSelector::handleTopMove(const QPoint& d) {
    const QRect s = startingRect();
    const float a = m_aspectRatio;
    setSize(QSize(s.width(), s.height() + d.y()));
    const int cx = s.x() + s.width() / 2;
    int h = static_cast<int>(std::floor(2.0f * cx / a));
    h = std::min(h, static_cast<int>(std::floor(2.0f * (m_imageSize.width() - cx) / a)));
    // In a 200 x 100 picture with a ratio of 2, 80 x 40 at (40, 50) has its centre at 80 and its
    // bottom at 90. Pulling the top up by 60 asks for a height of 100; the left border allows 80,
    // the right 120 and the bottom edge 90, so the result is 160 x 80 at (0, 10).
    h = std::min({h, s.y() + s.height(), m_cropSize.height()});
    const int w = static_cast<int>(h * a);
    m_cropSize = QSize(w, h);
    setPosition(QPoint(cx - w / 2, s.y() + s.height() - h));
}

void NSubRectSelector::handleBottomMove(const QPoint& d) {
    const QRect s = startingRect();
    const float a = m_aspectRatio;
    setSize(QSize(s.width(), s.height() - d.y()));
    const int cx = s.x() + s.width() / 2;
    int h = static_cast<int>(std::floor(2.0f * cx / a));
    h = std::min(h, static_cast<int>(std::floor(2.0f * (m_imageSize.width() - cx) / a)));
    h = std::min({h, m_imageSize.height() - s.y(), m_cropSize.height()});
    const int w = static_cast<int>(h * a);
    m_cropSize = QSize(w, h);
    setPosition(QPoint(cx - w / 2, s.y()));
}

// Holds the right edge and the vertical centre. The width leads here, and the nearer of the top
// and bottom borders limits it through the ratio.
void NSubRectSelector::handleLeftMove(const QPoint& d) {
    const QRect s = startingRect();
    const float a = m_aspectRatio;
    setSize(QSize(s.width() + d.x(), s.height()));
    const int cy = s.y() + s.height() / 2;
    int w = static_cast<int>(std::floor(2.0f * cy * a));
    w = std::min(w, static_cast<int>(std::floor(2.0f * (m_imageSize.height() - cy) * a)));
    w = std::min({w, s.x() + s.width(), m_cropSize.width()});
    const int h = static_cast<int>(std::floor(w / a));
    m_cropSize = QSize(w, h);
    setPosition(QPoint(s.x() + s.width() - w, cy - h / 2));
}

void NSubRectSelector::handleRightMove(const QPoint& d) {
    const QRect s = startingRect();
    const float a = m_aspectRatio;
    setSize(QSize(s.width() - d.x(), s.height()));
    const int cy = s.y() + s.height() / 2;
    int w = static_cast<int>(std::floor(2.0f * cy * a));
    w = std::min(w, static_cast<int>(std::floor(2.0f * (m_imageSize.height() - cy) * a)));
    w = std::min({w, m_imageSize.width() - s.x(), m_cropSize.width()});
    const int h = static_cast<int>(std::floor(w / a));
    m_cropSize = QSize(w, h);
    setPosition(QPoint(s.x(), cy - h / 2));
}

// ---------------------------------------------------------------------------------------------
// NImageCropWidget

NImageCropWidget::NImageCropWidget(const QPixmap& picture, const QSize& cropSize)
    : QLabel(nullptr), m_image(picture), m_selector(cropSize) {
    m_selector.setImageSize(m_image.size());
    // Without tracking, moves arrive only while a button is down and the cursor could not change
    // on hover.
    setMouseTracking(true);
}

void NImageCropWidget::cropImage() {
    m_image = m_image.copy(QRect(m_selector.position(), m_selector.cropSize()));
    m_selector.setImageSize(m_image.size());
    updateImage();
}

QImage NImageCropWidget::getImage() const {
    return m_image.toImage();
}

void NImageCropWidget::updateImageSize() {
    m_selector.setImageSize(m_image.size());
}

// Scales the stored picture itself, so getImage() returns the reduced one, and the selection goes
// back to (0, 0). With 1000 pixels of available screen height the limit is 900; the width follows
// in proportion.
void NImageCropWidget::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    const int limit =
        screen() ? static_cast<int>(std::floor(0.9 * screen()->availableGeometry().height())) : 512;
    if (m_image.height() > limit) {
        m_image = m_image.scaledToHeight(limit, Qt::SmoothTransformation);
        updateImageSize();
    }
    updateImage();
}

void NImageCropWidget::mousePressEvent(QMouseEvent* event) {
    m_selector.mousePress(event->position().toPoint());
}

// Calls the selector's two branches directly because each needs its own follow-up: a drag changes
// the picture shown, a hover only the cursor.
void NImageCropWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_selector.isDragging()) {
        m_selector.handleDrag(m_selector.m_pressPoint - event->position().toPoint());
        updateImage();
    } else {
        m_selector.handleHover(event->position().toPoint());
        updateOverrideCursor();
    }
}

void NImageCropWidget::mouseReleaseEvent(QMouseEvent*) {
    m_selector.m_dragging = false;
}

// Multiplying by white leaves the picture as it is and multiplying by the dark fill dims it. The
// white rectangle therefore has to be painted before the switch to multiply mode, and the picture
// after it.
void NImageCropWidget::updateImage() {
    QPixmap display(m_image.size());
    display.fill(QColor(70, 50, 50, 200));
    {
        // The block ends the painter before the pixmap is copied and shown.
        QPainter painter(&display);
        const QRect selection(m_selector.position(), m_selector.cropSize());
        painter.fillRect(selection, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawPixmap(0, 0, m_image);
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(selection);
    }
    m_display = display;
    setPixmap(m_display);
}

void NImageCropWidget::updateOverrideCursor() {
    if (m_selector.hitFlags() == 0) {
        unsetCursor();
        return;
    }
    const Qt::CursorShape shape = m_selector.cursorShape();
    if (cursor().shape() != shape) setCursor(shape);
}

// ---------------------------------------------------------------------------------------------
// NImageCropDialog

NImageCropDialog::NImageCropDialog(const QPixmap& picture, const QSize& cropSize) : QDialog(nullptr) {
    createLayout(picture, cropSize);
    resize(800, 800);
}

QImage NImageCropDialog::getImage() const {
    return m_widget->getImage();
}

void NImageCropDialog::createLayout(const QPixmap& picture, const QSize& cropSize) {
    auto* layout = new QVBoxLayout(this);
    // Ties the dialog to its size hint, so it follows the picture when a crop makes it smaller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_widget = new NImageCropWidget(picture, cropSize);
    layout->addWidget(m_widget);
    auto* row = new QHBoxLayout;
    auto* crop = new NPushButton(QStringLiteral("Crop"));
    crop->setObjectName(QStringLiteral("CropButton"));
    auto* box = new QDialogButtonBox;
    box->addButton(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    box->addButton(QDialogButtonBox::Ok)->setText(tr("Apply"));
    row->addWidget(crop);
    row->addWidget(box);
    layout->addLayout(row);
    // Crop leaves the dialog open, so it can be used several times before Apply.
    connect(crop, &QPushButton::clicked, m_widget, &NImageCropWidget::cropImage);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
