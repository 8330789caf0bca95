#include "neyedropper.h"

#include <NColorBridge.h>
#include <NGammaPolicy.h>

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "nwindowplacement.h"

namespace {

NEyeDropper::GrabFunction& grabFunction() {
    static NEyeDropper::GrabFunction grab;
    return grab;
}

int roundAway(double v) {
    return int(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

}  // namespace

void NEyeDropper::setGrabFunction(GrabFunction grab) {
    grabFunction() = std::move(grab);
}

NEyeDropper::NEyeDropper(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    grabScreens();
    resize(m_windowSize);
    m_timer = new QTimer;
    connect(m_timer, &QTimer::timeout, this, &NEyeDropper::trackCursor);
    m_timer->start(50);
    QPixmap blank(11, 11);
    blank.fill(Qt::transparent);
    QGuiApplication::setOverrideCursor(QCursor(blank, 5, 5));
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &NEyeDropper::grabScreens);
}

NEyeDropper::~NEyeDropper() {
    m_timer->stop();
    m_timer->deleteLater();
    QGuiApplication::restoreOverrideCursor();
}

void NEyeDropper::grabScreens() {
    m_grabs.clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QPixmap grab =
            grabFunction() ? grabFunction()(screens[i], i) : screens[i]->grabWindow(0, 0, 0, -1, -1);
        QImage image = grab.toImage();
        m_grabs.append({std::move(grab), std::move(image)});
    }
}

bool NEyeDropper::locate(const QPoint& globalPos, int& index, QPoint& pixel) const {
    QScreen* screen = screenAtOrPrimary(globalPos);
    if (!screen) return false;
    index = int(QGuiApplication::screens().indexOf(screen));
    if (index < 0 || index >= m_grabs.size()) index = 0;
    const double r = screen->devicePixelRatio();
    const QPoint t = screen->geometry().topLeft();
    pixel = QPoint(roundAway((globalPos.x() - t.x()) * r), roundAway((globalPos.y() - t.y()) * r));
    return !m_grabs.isEmpty();
}

QColor NEyeDropper::pixelColor(int index, const QPoint& pixel) const {
    if (index < 0 || index >= m_grabs.size()) return QColor(Qt::black);
    const QImage& image = m_grabs[index].second;
    if (!image.valid(pixel)) return QColor(Qt::black);
    return QColor::fromRgb(image.pixel(pixel));
}

QColor NEyeDropper::averageColor(int index, const QPoint& pixel) const {
    if (index < 0 || index >= m_grabs.size()) return QColor(Qt::black);
    const QImage& image = m_grabs[index].second;
    if (image.width() < 3 || image.height() < 3) return pixelColor(index, pixel);
    const int x0 = std::clamp(pixel.x() - 1, 0, image.width() - 3);
    const int y0 = std::clamp(pixel.y() - 1, 0, image.height() - 3);
    int r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + 3; ++y) {
        for (int x = x0; x < x0 + 3; ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    return QColor(r / 9, g / 9, b / 9, 255);
}

void NEyeDropper::trackCursor() {
    trackPosition(QCursor::pos(), QGuiApplication::queryKeyboardModifiers());
}

void NEyeDropper::trackPosition(const QPoint& p, Qt::KeyboardModifiers modifiers) {
    int index = 0;
    QPoint pixel;
    const bool known = locate(p, index, pixel);
    m_screenIndex = index;
    m_pixelPos = pixel;
    const QPoint topLeft(p.x() - roundAway(width() * 0.5), p.y() - roundAway(height() * 0.5));
    if (pos() == topLeft && !m_magnified.isNull()) return;
    updateMagnifier(p);
    if (!known) return;
    const QColor c = modifiers == Qt::ControlModifier ? averageColor(index, pixel) : pixelColor(index, pixel);
    emit colorSelected(NGammaPolicy::get()->inverseGammaCorrect(colorFromQColor(c, QString())));
}

void NEyeDropper::updateMagnifier(const QPoint& cursorPos) {
    if (m_screenIndex >= 0 && m_screenIndex < m_grabs.size()) {
        const QRect sample(m_pixelPos.x() - m_sampleSize.width() / 2,
                           m_pixelPos.y() - m_sampleSize.height() / 2, m_sampleSize.width(),
                           m_sampleSize.height());
        m_magnified = m_grabs[m_screenIndex].first.copy(sample).scaled(m_windowSize, Qt::KeepAspectRatio,
                                                                       Qt::FastTransformation);
    }
    move(cursorPos - QPoint(roundAway(width() * 0.5), roundAway(height() * 0.5)));
    update();
}

void NEyeDropper::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->globalPosition().toPoint();
    int index = 0;
    QPoint pixel;
    if (locate(p, index, pixel)) {
        emit colorSelected(
            NGammaPolicy::get()->inverseGammaCorrect(colorFromQColor(pixelColor(index, pixel), QString())));
    }
    done(QDialog::Accepted);
}

QString NEyeDropper::caption() const {
    return QStringLiteral("(%1, %2)").arg(m_pixelPos.x()).arg(m_pixelPos.y());
}

void NEyeDropper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), Qt::red);
    painter.drawPixmap(QRect(-6, -6, w + 6, h + 6), m_magnified);
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
    painter.drawLine(0, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, 0);
    QFont font = this->font();
    font.setPointSize(8);
    painter.setFont(font);
    const QString text = caption();
    const QRect bounds = painter.fontMetrics().boundingRect(text);
    painter.drawText(QPoint((w - bounds.width()) / 2, h - 5), text);
}
