#pragma once
// The colour legend strip beside a false-coloured picture: title, unit, value labels and a
// continuous bar or a column of colour boxes.

#include <QFont>
#include <QPoint>
#include <QString>

#include "render_output/false_color_map.h"

class QPainter;

namespace color_legend {

struct Legend {
    QString title;
    QString unit;
    FalseColorMap map;
    QPoint topLeft;
    int width = 0;
    int height = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
    int decimals = 0;
    // A swatch of the left-out areas' hatch at the foot, with its name.
    bool notComputed = false;
};

// Layout derived from the strip's size, in whole pixels.
struct Geometry {
    int marginX, marginY;
    int x0, y0;
    int innerWidth, innerHeight;
    int barWidth, gap;
    int labelWidth;
    int barLeft;
};
Geometry geometry(const Legend& legend);

void paintContinuous(QPainter& painter, const Legend& legend);
void paintBanded(QPainter& painter, const Legend& legend, int bands);
void fitFontPixelSize(QFont& font, int maximumWidth, const QString& text, int minimumSize, int startSize);
int paintHeader(QPainter& painter, const QPoint& position, int width, const QString& title,
                int titleStartSize, const QString& unit, int unitStartSize);

}  // namespace color_legend
