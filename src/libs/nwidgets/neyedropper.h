#pragma once

#include <NColor.h>

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <functional>
#include <utility>

#include "nwidgets_export.h"

class QScreen;
class QTimer;

// A frameless magnifying glass that follows the cursor over all screens and shows the pixels
// around it 16 times enlarged. Reports the colour under the cursor while it moves; a click picks
// it (Accepted), Escape ends without a pick (Rejected). The screens are grabbed once when it
// opens (and again when a screen is added), so the magnifier never sees itself.
class NWIDGETS_EXPORT NEyeDropper : public QDialog {
    Q_OBJECT

public:
    explicit NEyeDropper(QWidget* parent);
    ~NEyeDropper() override;

    // Test hook: the grab of a screen comes from this function instead of the window system
    // while it is set (an empty function restores the real grabs).
    using GrabFunction = std::function<QPixmap(QScreen* screen, int index)>;
    static void setGrabFunction(GrabFunction grab);

    // One tracking step at a global position with the given keyboard modifiers; the timer runs
    // it with the cursor position and the application's modifiers.
    void trackPosition(const QPoint& globalPos, Qt::KeyboardModifiers modifiers);

    QPoint pixelPosition() const { return m_pixelPos; }
    int screenIndex() const { return m_screenIndex; }
    // The caption the magnifier paints: the sampled pixel's position.
    QString caption() const;
    const QPixmap& magnified() const { return m_magnified; }
    int grabCount() const { return int(m_grabs.size()); }

signals:
    void colorSelected(NColor color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void grabScreens();
    void trackCursor();
    void updateMagnifier(const QPoint& cursorPos);
    // Screen index and device pixel of a global position; returns false without a grab to read.
    bool locate(const QPoint& globalPos, int& index, QPoint& pixel) const;
    QColor pixelColor(int index, const QPoint& pixel) const;
    QColor averageColor(int index, const QPoint& pixel) const;

    QPixmap m_magnified;
    QList<std::pair<QPixmap, QImage>> m_grabs;
    QTimer* m_timer = nullptr;
    QSize m_windowSize{240, 240};
    QSize m_sampleSize{15, 15};
    QPoint m_pixelPos;
    int m_screenIndex = 0;
};
