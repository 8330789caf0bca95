#pragma once

#include <NColor.h>

#include <QColor>
#include <QImage>
#include <QPointF>

#include "nspectrum.h"
#include "nwidgets_export.h"

// A hue ring around an equilateral triangle whose corners are the full hue, black and white.
// Dragging on the ring turns the hue, dragging in the triangle picks saturation and value; the
// arrow keys step hue, value and (with Shift) saturation without announcing it.
class NWIDGETS_EXPORT NColorTriangle : public NSpectrumDisplay {
    Q_OBJECT

public:
    explicit NColorTriangle(const NColor& color, QWidget* parent = nullptr);
    ~NColorTriangle() override;

    QSize sizeHint() const override { return QSize(100, 100); }
    int heightForWidth(int width) const override { return width; }

    QColor currentColor() const { return m_current; }
    int hue() const { return m_hue; }
    int radius() const { return m_radius; }
    int penWidth() const { return m_penWidth; }
    int markerSize() const { return m_markerSize; }
    QPointF hueVertex() const { return m_hueVertex; }
    QPointF blackVertex() const { return m_blackVertex; }
    QPointF whiteVertex() const { return m_whiteVertex; }
    QPointF hueMarker() const { return m_hueMarker; }
    QPointF selector() const { return m_selector; }

    // The interpolated colour of the triangle at a point (widget coordinates).
    QColor colorAt(const QPointF& point) const;
    // The point itself when it lies in the triangle, else the nearest point of the facing edge
    // (or the corner beyond the edge's end).
    QPointF keptInside(const QPointF& point) const;

public slots:
    void setColor(NColor col) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The ring's backdrop is the palette's window colour: rebuilt when palette or style change.
    void changeEvent(QEvent* event) override;

private:
    void setCurrent(const QColor& color);
    void updateGeometry();
    void updateCorners();
    void setHueAngle(double angle);
    QPointF pointOfColor(const QColor& color) const;
    QPointF centre() const;
    double angleAt(const QPointF& point) const;
    void buildBackground();
    void turnRing(const QPointF& point, bool press);
    void pickInTriangle(const QPointF& point, bool press);

    QImage m_background;
    QPointF m_hueVertex, m_blackVertex, m_whiteVertex;
    QPointF m_hueMarker;
    QColor m_current;
    int m_hue = 0;
    double m_hueAngle = 0.0, m_blackAngle = 0.0, m_whiteAngle = 0.0;
    int m_penWidth = 0;
    int m_markerSize = 0;
    int m_radius = 0;
    QPointF m_selector;
    int m_dragMode = 0;
    bool m_backgroundDirty = true;
};
