#pragma once
// All images of a content manager in one composite picture (the twelve months of an annual
// overview side by side), with the cell of each image so that a click can find it.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

#include "color_mapper.h"

class QPainter;

namespace render_output {

class ImageOverview {
public:
    // No cells and a 0 x 0 black picture.
    static ImageOverview empty();

    // Draws the composite scaled to `size`, aspect kept, smoothly, at `position`.
    void paint(QPainter& painter, const QPoint& position, const QSize& size) const;
    // Index of the first cell containing the point (edges included), in composite pixels; with
    // none, found is false and the index 0.
    std::size_t hitTest(const QPoint& point, bool& found) const;

    std::vector<QRect> cells;  // one per image, in image order
    QImage image;              // RGB888
};

// The images on a grid of `columns` cells per row, 10 black pixels between and around them; each
// frame is colour-mapped through its own mapper (a missing mapper leaves its cell black).
ImageOverview composeOverview(const std::vector<std::vector<Rgb>>& frames, int width, int height, int columns,
                              const std::vector<std::unique_ptr<ColorMapper>>& mappers,
                              const std::vector<QImage>& overlays);
// No cells and a black picture of that size.
ImageOverview emptyOverview(int width, int height);

// What content managers hand the results window as the overview of their items.
using OverviewPicture = ImageOverview;

inline OverviewPicture composeOverviewPicture(const std::vector<std::vector<Rgb>>& frames, int width,
                                              int height, int columns,
                                              const std::vector<std::unique_ptr<ColorMapper>>& chains,
                                              const std::vector<QImage>& overlays) {
    return composeOverview(frames, width, height, columns, chains, overlays);
}

}  // namespace render_output
