#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QScrollArea>
#include <QSize>
#include <QSplitter>
#include <QString>
#include <QWidget>

#include "nwidgets_export.h"

class NDoubleSliderEdit;
class QDrag;
class NFlipLabel;

// A push button that carries the style-sheet properties "rank" ("Secondary") and "dimension"
// ("Medium"); callers overwrite them with setProperty to pick other rules.
class NWIDGETS_EXPORT NPushButton : public QPushButton {
    Q_OBJECT

public:
    NPushButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    NPushButton(const QString& text, QWidget* parent = nullptr);
    explicit NPushButton(QWidget* parent = nullptr);

private:
    void setStyleProperties();
};

// A fixed-size picture frame showing a pixmap scaled into it, with an optional soft border, an
// optional hover highlight and an optional drag source.
class NWIDGETS_EXPORT NPixmapLabel : public QWidget {
    Q_OBJECT

public:
    explicit NPixmapLabel(const QSize& size);
    ~NPixmapLabel() override;

    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    void clear();
    void setDragMimeData(const QString& type, const QByteArray& data);
    void setDrawBorder(bool draw);
    void setHighlightHover(bool highlight);
    bool highlightHover() const { return m_highlightHover; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Runs the drag; a hook so that tests can see the drag without a drag-and-drop loop.
    virtual void execDrag(QDrag* drag);

private:
    bool hasMimeData() const;
    QPixmap placeholder() const;

    bool m_pressed = false;
    QPoint m_pressPosition;
    QString m_dragMimeType;
    QByteArray m_dragData;
    QPixmap m_pixmap;
    QSize m_size;
    bool m_underMouse = false;
    bool m_highlightHover = false;
    bool m_drawBorder = true;
};

// An editor of a two-dimensional scale: one slider for a uniform scale that unfolds into
// separate X and Y sliders.
class NWIDGETS_EXPORT NScaleWidget : public QWidget {
    Q_OBJECT

public:
    explicit NScaleWidget(const QString& label);
    ~NScaleWidget() override;

    void set(float x, float y, float aspectRatio);
    void setAspectRatio(float aspectRatio);
    void setLimits(bool enabled, float xMin, float yMin, float xMax, float yMax);
    void setAutoScaleRange(bool enabled, bool rounded);
    void open(bool open);
    bool keepAspectRatio() const;

    float x() const { return m_x; }
    float y() const { return m_y; }
    NDoubleSliderEdit* uniformSlider() const { return m_uniformSlider; }
    NDoubleSliderEdit* xSlider() const { return m_xSlider; }
    NDoubleSliderEdit* ySlider() const { return m_ySlider; }
    QWidget* xyPanel() const { return m_xyPanel; }

signals:
    void scaleUpdated(float x, float y);

protected slots:
    void xyUpdated();
    void xUpdated();
    void yUpdated();
    void widgetOpen();
    void widgetClose();

private:
    void setScaleSliderLimits();

    float m_x = 1.0f;
    float m_y = 1.0f;
    float m_aspectRatio = 1.0f;
    float m_xyRatio = 1.0f;
    bool m_limitsEnabled = false;
    float m_xMin = 0.0f;
    float m_xMax = 0.0f;
    float m_yMin = 0.0f;
    float m_yMax = 0.0f;
    NFlipLabel* m_openLabel = nullptr;
    NFlipLabel* m_closedLabel = nullptr;
    NDoubleSliderEdit* m_uniformSlider = nullptr;
    NDoubleSliderEdit* m_xSlider = nullptr;
    NDoubleSliderEdit* m_ySlider = nullptr;
    QWidget* m_xyPanel = nullptr;
};

// A frameless, vertically scrolling scroll area whose size hints leave room for the vertical bar.
class NWIDGETS_EXPORT NScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit NScrollArea(QWidget* widget = nullptr, QWidget* parent = nullptr);
    ~NScrollArea() override;

    void setWidget(QWidget* widget);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize viewportSizeHint() const override;
    void addRemoveSpaceForScrollbarMac();
};

// A splitter that remembers its section sizes under its name in the "ui" settings: read at
// every show, written when destroyed.
class NWIDGETS_EXPORT NPersistentSplitter : public QSplitter {
public:
    NPersistentSplitter(const QString& name, Qt::Orientation orientation, QWidget* parent = nullptr);
    ~NPersistentSplitter() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_name;
};
