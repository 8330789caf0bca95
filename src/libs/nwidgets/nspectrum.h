#pragma once

#include <NColor.h>

#include <QPixmap>
#include <QSlider>
#include <QWidget>

#include "nwidgets_export.h"

class QTimer;

// The saturation-value picture of one hue: 256 x 256, white at the top left, the pure hue at
// the top right, black along the bottom; display gamma applied when the gamma policy asks.
NWIDGETS_EXPORT QImage makeSaturationValueImage(float hue);
NWIDGETS_EXPORT QPixmap makeSaturationValuePixmap(float hue);

// A colour display that reports the colours the user picks.
class NWIDGETS_EXPORT NSpectrumDisplay : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void colorChanged(NColor color);

public slots:
    virtual void setColor(NColor color) = 0;
};

// The saturation-value square of one hue, with a cursor at the current colour.
class NWIDGETS_EXPORT NRGBSpectrum : public QWidget {
    Q_OBJECT

public:
    explicit NRGBSpectrum(const NColor& color);
    ~NRGBSpectrum() override;

    QSize sizeHint() const override { return QSize(200, 200); }
    int heightForWidth(int width) const override { return width; }
    const NColor& color() const { return m_color; }
    float hue() const { return m_hue; }

signals:
    void colorChanged(float s, float v);

public slots:
    void setColor(NColor color);
    // Rebuilds the picture after 50 ms without further hue changes.
    void setHue(float hue);

protected slots:
    void updateTimerEvent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(QPoint p);

    NColor m_color;
    float m_hue = 0.0f;
    QPixmap m_picture;
    QTimer* m_updateTimer = nullptr;
};

// A vertical hue slider (0 to 359, hue 359 at the top) painted as a strip of hues.
class NWIDGETS_EXPORT NHueSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(QColor cursorColor MEMBER m_cursorColor DESIGNABLE true SCRIPTABLE true STORED true)

public:
    NHueSlider();
    ~NHueSlider() override;

    QSize sizeHint() const override { return QSize(20, 200); }
    // The hue of a point at height y.
    int valueAt(int y) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_strip;
    bool m_dragging = false;
    QColor m_cursorColor;
};

// A saturation-value square beside a hue slider.
class NWIDGETS_EXPORT NRGBSpectrumDisplay : public NSpectrumDisplay {
    Q_OBJECT

public:
    NRGBSpectrumDisplay(const NColor& color, QWidget* parent);
    ~NRGBSpectrumDisplay() override;

    const NColor& color() const { return m_color; }
    NRGBSpectrum* spectrum() const { return m_spectrum; }
    NHueSlider* hueSlider() const { return m_hueSlider; }

public slots:
    void setColor(NColor color) override;

protected slots:
    void hueChanged(int hue);
    void colorChanged(float s, float v);

protected:
    void showEvent(QShowEvent* event) override;

private:
    NColor m_color;
    NRGBSpectrum* m_spectrum = nullptr;
    NHueSlider* m_hueSlider = nullptr;
};
