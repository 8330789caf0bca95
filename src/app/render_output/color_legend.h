#pragma once
// The colour legend strip beside a false-coloured picture: title, unit, value labels and a
// continuous bar or a column of colour boxes.

#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

#include "false_color_map.h"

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
    // Values of the picture lie above the top of the scale (drawn in its top colour): the top
    // label reads "≥ max".
    bool aboveRange = false;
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

// Where a continuous legend puts a value label: the label's text, its value and the row of its
// vertical centre, at which the bar shows the colour of that value.
struct LabelRow {
    QString text;
    double value;
    double y;
};
std::vector<LabelRow> continuousLabelRows(const Legend& legend, int header, int notComputedHeight,
                                          int fontHeight);

void paintContinuous(QPainter& painter, const Legend& legend);
void paintBanded(QPainter& painter, const Legend& legend, int bands);
void fitFontPixelSize(QFont& font, int maximumWidth, const QString& text, int minimumSize, int startSize);
// The title over the unit, right-aligned; the height both take with the space below them. A title
// too long for one readable line goes on lines of its own word by word (titleLines).
int paintHeader(QPainter& painter, const QPoint& position, int width, const QString& title,
                int titleStartSize, const QString& unit, int unitStartSize);
// The title's words gathered on lines no wider than width in the font (a word wider than width
// has a line of its own).
QStringList titleLines(const QString& title, int width, const QFont& font);

}  // namespace color_legend
