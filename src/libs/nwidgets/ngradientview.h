#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "ngradient.h"
#include "nwidgets_export.h"

class NColorWidget;
class NDoubleSliderEdit;
class NToolButton;
class QPainter;

// A gradient as a bar over a checkerboard with a marker per stop (colour stops below, opacity
// stops above) and, when blending, two curve handles beside the selected stop. Stops are selected
// and dragged, handles change the slopes, a double click adds a colour stop, dropped colours
// recolour a stop or add one.
class NWIDGETS_EXPORT NGradientDisplay : public QWidget {
    Q_OBJECT

public:
    NGradientDisplay();
    ~NGradientDisplay() override;

    void setGradient(NGradient* gradient);
    NGradient* gradient() const { return m_gradient.data(); }

    // Geometry, as the last paint (or a fresh computation) places it.
    QRect gradientRect() const;
    int stopLocationToPixel(float location) const;
    float pixelToLocation(int x) const;
    QRect stopHitRect(const NGradientStop& stop) const;
    NGradientStop stopAt(const QPoint& point) const;
    // The pixel column of the handle between the selected stop and a neighbour.
    int handlePixel(const NGradientStop& selected, const NGradientStop& neighbour) const;
    QRect previousHandleRect() const { return m_previousHandleRect; }
    QRect nextHandleRect() const { return m_nextHandleRect; }

signals:
    void stopDoubleClicked(NGradientStop stop);
    void gradientChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRect computeGradientRect() const;
    int slopeToPixel(float slope, const NGradientStop& selected, const NGradientStop& neighbour) const;
    float pixelToSlope(int x, const NGradientStop& selected, const NGradientStop& neighbour) const;
    void paintColorStop(QPainter& painter, const NGradientStop& stop);
    void paintAlphaStop(QPainter& painter, const NGradientStop& stop);
    QRect paintShapeMarker(QPainter& painter, const NGradientStop& neighbour);

    QPointer<NGradient> m_gradient;
    QPixmap m_checkerPixmap;
    QRect m_gradientRect;
    NGradientStop m_previousStop;
    NGradientStop m_nextStop;
    QRect m_previousHandleRect;
    QRect m_nextHandleRect;
    int32_t m_dragMode = 0;
    QList<QMetaObject::Connection> m_connections;
};

// The gradient editor: the bar, buttons to add and delete stops, the selected colour stop's
// colour swatch and brightness, the selected opacity stop's opacity.
class NWIDGETS_EXPORT NGradientView : public QWidget {
    Q_OBJECT

public:
    // `extraWidget` is no parent: it is shown last and enabled only while a stop is selected.
    explicit NGradientView(QWidget* extraWidget = nullptr);
    ~NGradientView() override;

    void setGradient(NGradient* gradient);
    NGradient* gradient() const { return m_gradient.data(); }

    NGradientDisplay* display() const { return m_display; }
    NDoubleSliderEdit* opacityEdit() const { return m_opacityEdit; }
    NDoubleSliderEdit* brightnessEdit() const { return m_brightnessEdit; }
    NColorWidget* colorWidget() const { return m_colorWidget; }
    NToolButton* deleteButton() const { return m_deleteButton; }
    NToolButton* addStopButton() const { return m_addStopButton; }
    NToolButton* addOpacityStopButton() const { return m_addOpacityStopButton; }
    float* opacityValue() { return &m_opacity; }
    float* brightnessValue() { return &m_brightness; }

signals:
    void gradientChanged();

private slots:
    void addColorStop();
    void addAlphaStop();
    void deleteStop();
    void smoothStop();
    void alphaChanged();
    void gainChanged();
    void colorChanged();
    void editStopColor(NGradientStop stop);
    void selectionChanged();
    void pull();

private:
    void makeLayout();
    NGradientStop selectedStop() const;

    QPointer<NGradient> m_gradient;
    NGradientDisplay* m_display = nullptr;
    NDoubleSliderEdit* m_opacityEdit = nullptr;
    NDoubleSliderEdit* m_brightnessEdit = nullptr;
    NColorWidget* m_colorWidget = nullptr;
    NToolButton* m_deleteButton = nullptr;
    NToolButton* m_addStopButton = nullptr;
    NToolButton* m_addOpacityStopButton = nullptr;
    NToolButton* m_smoothButton = nullptr;
    QWidget* m_extraWidget = nullptr;
    float m_opacity = 0.0f;
    float m_brightness = 1.0f;
    QList<QMetaObject::Connection> m_connections;
};
