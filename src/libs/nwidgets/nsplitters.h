#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSplitter>
#include <QWidget>
#include <memory>

#include "nwidgets_export.h"

// A small grip that turns mouse drags into signals with the distance dragged from the press,
// along x for Qt::Horizontal and along y otherwise.
class NWIDGETS_EXPORT NSplitterHandle : public QWidget {
    Q_OBJECT

public:
    NSplitterHandle(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~NSplitterHandle() override;

    QSize minimumSizeHint() const override;

signals:
    void dragStarted();
    void dragged(int pixels);
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSizePolicy makeSizePolicy(Qt::Orientation orientation) const;

    Qt::Orientation m_orientation;
    std::unique_ptr<QPointF> m_dragStart;
    QIcon m_icon;
};

// A splitter strip placed next to another widget whose handle sets the fixed height of that
// widget within limits; the height is remembered in the "ui" settings.
class NWIDGETS_EXPORT NStableSplitter : public QSplitter {
    Q_OBJECT

public:
    NStableSplitter(QWidget* managed, Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
    ~NStableSplitter() override;

    void saveSplitterState();
    void setHeightRange(int min, int max);
    int minimumHeightLimit() const { return m_minHeight; }
    int maximumHeightLimit() const { return m_maxHeight; }
    // The settings key in the "ui" group.
    QString settingsKey() const;

private slots:
    void setWidgetSize();

private:
    int m_minHeight = 100;
    int m_maxHeight = 400;
    QPointer<QWidget> m_managed;
};
