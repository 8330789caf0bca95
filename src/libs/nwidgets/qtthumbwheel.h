#pragma once
// A slider drawn as a ribbed wheel seen edge-on: dragging along it turns it, the keys and the
// mouse wheel step it, and the ribs move with the value. A full range is one full turn.

#include <QAbstractSlider>
#include <QPixmap>
#include <memory>

#include "nwidgets_export.h"

class NWIDGETS_EXPORT QtThumbWheel : public QAbstractSlider {
    Q_OBJECT
    Q_PROPERTY(double transmissionRatio READ transmissionRatio WRITE setTransmissionRatio)
    Q_PROPERTY(bool wrapsAround READ wrapsAround WRITE setWrapsAround)
    Q_PROPERTY(int cogCount READ cogCount WRITE setCogCount)
    Q_PROPERTY(bool limitedDrag READ limitedDrag WRITE setLimitedDrag)

public:
    QtThumbWheel(int minimum, int maximum, int pageStep, int value, Qt::Orientation orientation,
                 QWidget* parent = nullptr);
    explicit QtThumbWheel(QWidget* parent = nullptr);
    ~QtThumbWheel() override;

    int cogCount() const;
    void setCogCount(int count);
    bool limitedDrag() const;
    void setLimitedDrag(bool limited);
    bool wrapsAround() const;
    void setWrapsAround(bool wraps);
    double transmissionRatio() const;
    virtual void setTransmissionRatio(double ratio);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Private;
    void init();
    int valueFromPosition(const QPoint& p) const;
    void setValueWrapped(int value);
    void rebuildBackground();

    std::unique_ptr<Private> d;
};
