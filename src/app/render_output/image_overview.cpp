#include "image_overview.h"

#include <QPainter>
#include <algorithm>

#include "result_image.h"

namespace render_output {

namespace {
constexpr int kGap = 10;
}

ImageOverview emptyOverview(int width, int height) {
    ImageOverview out;
    out.image = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB888);
    out.image.fill(Qt::black);
    return out;
}

ImageOverview ImageOverview::empty() {
    return emptyOverview(0, 0);
}

ImageOverview composeOverview(const std::vector<std::vector<Rgb>>& frames, int width, int height, int columns,
                              const std::vector<std::unique_ptr<ColorMapper>>& mappers,
                              const std::vector<QImage>& overlays) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    columns = std::max(columns, 1);
    const int n = int(frames.size());
    // A partly filled last row still gets its row, so every cell lies inside the picture.
    const int rows = (n + columns - 1) / columns;
    ImageOverview out = emptyOverview(columns * (width + kGap) + kGap, rows * (height + kGap) + kGap);
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QImage scratch(width, height, QImage::Format_RGB888);
    for (int i = 0; i < n; ++i) {
        const QRect cell((i % columns) * (width + kGap) + kGap, (i / columns) * (height + kGap) + kGap, width,
                         height);
        out.cells.push_back(cell);
        const ColorMapper* mapper = std::size_t(i) < mappers.size() ? mappers[std::size_t(i)].get() : nullptr;
        if (!mapper || width == 0 || height == 0) continue;
        const DisplayImage picture =
            renderDisplayImage(frames[std::size_t(i)], unsigned(width), unsigned(height), *mapper, overlays);
        scratch.fill(Qt::black);
        {
            QPainter sp(&scratch);
            sp.setRenderHint(QPainter::SmoothPixmapTransform, true);
            drawImageScaled(picture.image, sp, QPoint(0, 0), QSize(width, height));
        }
        painter.drawImage(cell.topLeft(), scratch);
    }
    return out;
}

void ImageOverview::paint(QPainter& painter, const QPoint& position, const QSize& size) const {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    drawImageScaled(image, painter, position, size);
    painter.restore();
}

std::size_t ImageOverview::hitTest(const QPoint& point, bool& found) const {
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].contains(point)) {
            found = true;
            return i;
        }
    found = false;
    return 0;
}

}  // namespace render_output
