#include "nspectrum.h"

#include <NColorBridge.h>
#include <NGammaPolicy.h>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

QImage makeSaturationValueImage(float hue) {
    NGammaPolicy* policy = NGammaPolicy::get();
    const float invGamma = policy->getInvGamma();
    const bool correct = policy->isGammaCorrectionEnabled();
    QImage image(256, 256, QImage::Format_RGB888);
    for (int row = 0; row < 256; ++row) {
        const int n = 255 - row;
        uchar* line = image.scanLine(row);
        for (int i = 0; i < 256; ++i) {
            NColor::Float3 rgb = hsvToRgb(hue, float(i) / 255.0f, float(n) / 255.0f);
            for (float& c : rgb) {
                if (correct) c = std::pow(c, invGamma);
                *line++ = uchar(int(c * 255.0f));
            }
        }
    }
    return image;
}

QPixmap makeSaturationValuePixmap(float hue) {
    return QPixmap::fromImage(makeSaturationValueImage(hue));
}

// --- NRGBSpectrum ---

NRGBSpectrum::NRGBSpectrum(const NColor& color)
    : QWidget(nullptr), m_color(color), m_hue(color.toHsv()[0]), m_updateTimer(new QTimer) {
    m_picture = makeSaturationValuePixmap(m_hue);
    connect(m_updateTimer, &QTimer::timeout, this, &NRGBSpectrum::updateTimerEvent);
}

NRGBSpectrum::~NRGBSpectrum() {
    m_updateTimer->deleteLater();
}

void NRGBSpectrum::setColor(NColor color) {
    if (!color.isDifferentColor(m_color)) return;
    m_color = color;
    update();
}

void NRGBSpectrum::setHue(float hue) {
    m_hue = hue;
    m_updateTimer->start(50);
}

void NRGBSpectrum::updateTimerEvent() {
    m_picture = makeSaturationValuePixmap(m_hue);
    m_updateTimer->stop();
    update();
}

void NRGBSpectrum::pick(QPoint p) {
    p.setX(std::clamp(p.x(), 0, width() - 1));
    p.setY(std::clamp(p.y(), 0, height() - 1));
    const float s = width() > 1 ? float(p.x()) / float(width() - 1) : 0.0f;
    const float v = height() > 1 ? 1.0f - float(p.y()) / float(height() - 1) : 1.0f;
    emit colorChanged(s, v);
    m_color = NColor::fromHsv(m_color.toHsv()[0], s, v);
    update();
}

void NRGBSpectrum::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pick(event->position().toPoint());
    setAttribute(Qt::WA_MouseTracking, true);
}

void NRGBSpectrum::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) pick(event->position().toPoint());
}

void NRGBSpectrum::mouseReleaseEvent(QMouseEvent*) {
    setAttribute(Qt::WA_MouseTracking, false);
}

void NRGBSpectrum::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const NColor::Float3 hsv = m_color.toHsv();
    const QPoint centre(qRound(width() * hsv[1]), qRound((1.0f - hsv[2]) * height()));
    const NColor::Float3 rgb = m_color.toRgb();
    const bool bright = 30 * rgb[0] * 255 + 59 * rgb[1] * 255 + 11 * rgb[2] * 255 > 12800;
    painter.setPen(QPen(bright ? Qt::black : Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 5, 5);
}

// --- NHueSlider ---

NHueSlider::NHueSlider() : QSlider(Qt::Vertical, nullptr) {
    setRange(0, 359);
    setFixedWidth(int(16 / devicePixelRatioF()));
}

NHueSlider::~NHueSlider() = default;

int NHueSlider::valueAt(int y) const {
    return 360 - qRound(double(y) * 360.0 / double(height()));
}

void NHueSlider::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && rect().contains(p)) {
        setValue(valueAt(p.y()));
        m_dragging = true;
    }
}

void NHueSlider::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && rect().contains(p) && m_dragging) setValue(valueAt(p.y()));
}

void NHueSlider::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}

void NHueSlider::paintEvent(QPaintEvent*) {
    if (m_strip.isNull()) {
        QImage strip(2, 360, QImage::Format_RGB32);
        for (int i = 0; i < 360; ++i) {
            const QColor c = toGammaCorrectedQColor(NColor::fromHsv(float(359 - i), 1.0f, 1.0f));
            strip.setPixelColor(0, i, c);
            strip.setPixelColor(1, i, c);
        }
        m_strip = QPixmap::fromImage(strip);
    }
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    painter.setBrush(QBrush(m_strip.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    painter.drawRoundedRect(rect(), w / 2, w / 2);

    const int D = int(std::floor(0.75 * w)) - 1;
    const double t = double(value() - minimum()) / double(maximum() - minimum());
    const int y = qRound(double(h) / 360.0 * (360 - value()) - (D - D * t - 2 * t + 1));
    const int x = int(0.125 * w) + 1 + rect().x();
    painter.setPen(QPen(Qt::black, 3));
    painter.drawEllipse(x, y, D, D);
    const NColor::Float3 rgb = NColor::fromHsv(float(value()), 1.0f, 1.0f).toRgb();
    painter.setPen(QPen(m_cursorColor, 2));
    painter.setBrush(QColor(int(rgb[0] * 255), int(rgb[1] * 255), int(rgb[2] * 255), 255));
    painter.drawEllipse(x, y, D, D);
}

// --- NRGBSpectrumDisplay ---

NRGBSpectrumDisplay::NRGBSpectrumDisplay(const NColor& color, QWidget* parent)
    : NSpectrumDisplay(parent), m_color(color) {
    m_spectrum = new NRGBSpectrum(m_color);
    m_hueSlider = new NHueSlider;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spectrum);
    layout->addWidget(m_hueSlider);

    blockSignals(true);
    m_color = color;
    if (!isHidden()) {
        m_spectrum->setColor(m_color);
        m_hueSlider->setValue(qRound(m_color.toHsv()[0]));
    }
    blockSignals(false);
    connect(m_spectrum, &NRGBSpectrum::colorChanged, this,
            qOverload<float, float>(&NRGBSpectrumDisplay::colorChanged));
    connect(m_hueSlider, &QSlider::valueChanged, this, &NRGBSpectrumDisplay::hueChanged);
}

NRGBSpectrumDisplay::~NRGBSpectrumDisplay() = default;

void NRGBSpectrumDisplay::setColor(NColor color) {
    blockSignals(true);
    m_color = color;
    if (!isHidden()) {
        m_spectrum->setColor(color);
        m_hueSlider->setValue(qRound(color.toHsv()[0]));
    }
    blockSignals(false);
}

void NRGBSpectrumDisplay::hueChanged(int hue) {
    const NColor::Float3 hsv = m_color.toHsv();
    m_color = NColor::fromHsv(float(hue), hsv[1], hsv[2]);
    m_spectrum->setColor(m_color);
    m_spectrum->setHue(float(hue));
    emit NSpectrumDisplay::colorChanged(m_color);
}

void NRGBSpectrumDisplay::colorChanged(float s, float v) {
    m_color = NColor::fromHsv(float(m_hueSlider->value()), s, v);
    m_spectrum->setColor(m_color);
    emit NSpectrumDisplay::colorChanged(m_color);
}

void NRGBSpectrumDisplay::showEvent(QShowEvent* event) {
    NSpectrumDisplay::showEvent(event);
    setColor(m_color);
}
