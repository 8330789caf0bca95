#pragma once
// Colour-mapped pictures of results, with overlays, and saving them with a legend strip.

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "color_mapper.h"
#include "dovuvuda_metric.h"

class QPainter;

namespace render_output {

struct DisplayImage {
    QImage image;
    QPixmap pixmap;
};

// Read-only view of the values behind one picture; the buffer belongs to its manager.
struct MeasureData {
    const std::vector<Rgb>* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    dovuvuda_metric::Metric metric{};
    // Side of a picture pixel in metres on the work plane; 0 when the picture has no plan scale
    // (a perspective view).
    float metresPerPixel = 0.0f;
    // Angle a pixel of a perspective picture spans at its centre, in radians; 0 for other pictures.
    float radiansPerPixel = 0.0f;
    // The pixels that hold a value of the result (a zone's inside), one flag per pixel; null for a
    // rendering, whose black pixels show nothing measured.
    const std::vector<bool>* mask = nullptr;
};

// The legend's title of a metric in words ("Illuminance", "Daylight factor", "Daylight autonomy",
// ...): the short symbols ("I", "DF") stay with the reports and the information panel.
QString legendTitle(const dovuvuda_metric::Metric& metric);

struct LegendDescription {
    LegendDescription(QString title, QString unit, int mode, FalseColorMap map, float minimum, float maximum,
                      int decimals);
    static LegendDescription none();
    void paint(QPainter& painter, const QPoint& topLeft, int width, int height) const;

    QString title;
    QString unit;
    int mode = NoMapping;
    FalseColorMap map;
    float minimum = 0.0f;
    float maximum = 1.0f;
    int decimals = 0;
    // The picture shows areas that are not computed (see LeftOutAreas): the legend names them.
    bool notComputed = false;
    // Values of the picture lie above its scale's top: the legend says so at its top label.
    bool aboveRange = false;
};

// Whether a false-coloured picture of these values (masked pixels only, when a mask is given)
// holds values above maximum.
bool valuesAboveRange(const std::vector<Rgb>& values, const std::vector<bool>* mask, float maximum);

DisplayImage renderDisplayImage(const std::vector<Rgb>& pixels, unsigned width, unsigned height,
                                const ColorMapper& chain, const std::vector<QImage>& overlays);
DisplayImage blankDisplayImage(unsigned width, unsigned height);
void drawImageScaled(const QImage& image, QPainter& painter, const QPoint& position, const QSize& size);

// fileType: 0 JPEG, 1 PNG, 2 OpenEXR. Returns whether the file was written; error gets why not
// (the encoder's or the writer's reason).
bool saveImageWithLegend(const QString& path, int fileType, const QImage& image,
                         const LegendDescription& legend, QString* error = nullptr);
bool writeExrImage(const QByteArray& path, const QImage& image, QString* error = nullptr);

}  // namespace render_output
