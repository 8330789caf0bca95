#pragma once
// An image loader over Qt's image readers, as a host application provides one: 8-bit colour
// images give Rgb8 or Rgba8 pixels, grey images GreyFloat, and a loader made with a forced type
// reports Grey8. Rows are handed over bottom row first, as the renderer's pictures are.

#include <QColor>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "NImageCache.h"

class QtImageLoader : public NImageLoader {
    Q_OBJECT

public:
    // With Grey8 every image is read as 8-bit grey; with None the type follows the file.
    explicit QtImageLoader(PixelType forced = None) : forced_(forced) {}

    std::unique_ptr<NLoadedImage> openImage(const QString& filename) override;
    QString resolveFilename(const QString& filename) override;
    bool isReady() const override { return true; }

    std::atomic<int> opened{0};
    std::atomic<int> pixelLoads{0};

private:
    PixelType forced_;
};

// Writes a w × h image filled by `colour(x, y)` (ARGB) in the format given by the suffix.
bool writeTestImage(const QString& path, int width, int height,
                    const std::function<QColor(int x, int y)>& colour, bool alpha = false);
