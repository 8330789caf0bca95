#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <functional>

#include "nwidgets_export.h"

class NImageCropWidget;

// The geometry and mouse logic of a crop selection of fixed aspect ratio inside an image.
class NWIDGETS_EXPORT NSubRectSelector {
public:
    explicit NSubRectSelector(const QSize& cropSize);

    // Stores the size and puts the selection back at (0, 0); the crop size is not adjusted.
    void setImageSize(const QSize& size);
    void mousePress(const QPoint& point);
    void mouseMove(const QPoint& point);
    void mouseRelease();

    bool isDragging() const { return m_dragging; }
    QPoint position() const { return m_position; }
    QSize cropSize() const { return m_cropSize; }
    float aspectRatio() const { return m_aspectRatio; }
    int hitFlags() const { return m_hitFlags; }
    Qt::CursorShape cursorShape() const;

    static int minSize() { return 10; }
    static int interactionSize() { return 5; }

private:
    friend class NImageCropWidget;

    enum Hit { Move = 1, Top = 2, Right = 4, Left = 8, Bottom = 16 };

    QRect startingRect() const;
    QPoint setPosition(const QPoint& wanted);
    void setSize(const QSize& wanted);
    void clampSizeToAspectRatio();
    void adjustSizeAndPosition(const std::function<QPoint()>& anchor);
    void handleDrag(const QPoint& offset);
    void handleHover(const QPoint& point);
    void handleTopMove(const QPoint& d);
    void handleBottomMove(const QPoint& d);
    void handleLeftMove(const QPoint& d);
    void handleRightMove(const QPoint& d);
    void handleTopLeftMove(const QPoint& d);
    void handleTopRightMove(const QPoint& d);
    void handleBottomLeftMove(const QPoint& d);
    void handleBottomRightMove(const QPoint& d);

    QSize m_imageSize;
    int m_hitFlags = 0;
    bool m_dragging = false;
    QPoint m_position;
    QPoint m_startPosition;
    QPoint m_pressPoint;
    QSize m_cropSize;
    QSize m_startSize;
    float m_aspectRatio = 1.0f;
};

// Shows a picture darkened outside the selection and lets the mouse move and resize it.
class NWIDGETS_EXPORT NImageCropWidget : public QLabel {
public:
    NImageCropWidget(const QPixmap& picture, const QSize& cropSize);

    void cropImage();
    QImage getImage() const;
    const NSubRectSelector& selector() const { return m_selector; }
    QPixmap displayPicture() const { return m_display; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateImage();
    void updateImageSize();
    void updateOverrideCursor();

    QPixmap m_image;
    QPixmap m_display;
    NSubRectSelector m_selector;
};

// A modal dialog around the crop widget with "Crop", Cancel and Apply.
class NWIDGETS_EXPORT NImageCropDialog : public QDialog {
    Q_OBJECT

public:
    NImageCropDialog(const QPixmap& picture, const QSize& cropSize);

    QImage getImage() const;
    NImageCropWidget* cropWidget() const { return m_widget; }

private:
    void createLayout(const QPixmap& picture, const QSize& cropSize);

    NImageCropWidget* m_widget = nullptr;
};
