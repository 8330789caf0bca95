#include "qt_image_loader.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstring>
#include <vector>

namespace {

class QtLoadedImage : public NLoadedImage {
public:
    QtLoadedImage(QString filename, QSize size, NImageLoader::PixelType forced, QtImageLoader* loader)
        : filename_(std::move(filename)), size_(size), forced_(forced), loader_(loader) {}

    QSizeF physicalSize() const override { return QSizeF(); }
    QSize size() const override { return size_; }
    NImageLoader::PixelType pixelType() const override { return type_; }
    const void* pixels() const override { return bytes_.empty() ? nullptr : bytes_.data(); }

    bool loadPixels() override {
        ++loader_->pixelLoads;
        QImageReader reader(filename_);
        QImage image = reader.read();
        if (image.isNull() || image.size() != size_) return false;
        image = image.mirrored();  // bottom row first
        if (forced_ == NImageLoader::Grey8) {
            pack(image.convertToFormat(QImage::Format_Grayscale8), 1, NImageLoader::Grey8);
        } else if (image.isGrayscale() && !image.hasAlphaChannel()) {
            const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
            type_ = NImageLoader::GreyFloat;
            bytes_.resize(size_t(grey.width()) * grey.height() * sizeof(float));
            auto* out = reinterpret_cast<float*>(bytes_.data());
            for (int y = 0; y < grey.height(); ++y) {
                const uchar* line = grey.constScanLine(y);
                for (int x = 0; x < grey.width(); ++x) *out++ = line[x] / 255.0f;
            }
        } else if (image.hasAlphaChannel()) {
            pack(image.convertToFormat(QImage::Format_RGBA8888), 4, NImageLoader::Rgba8);
        } else {
            pack(image.convertToFormat(QImage::Format_RGB888), 3, NImageLoader::Rgb8);
        }
        return true;
    }

private:
    // Scan lines are padded to four bytes; the cache wants them packed.
    void pack(const QImage& image, int channels, NImageLoader::PixelType type) {
        type_ = type;
        const size_t row = size_t(image.width()) * channels;
        bytes_.resize(row * image.height());
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(bytes_.data() + row * y, image.constScanLine(y), row);
    }

    QString filename_;
    QSize size_;
    NImageLoader::PixelType forced_;
    QtImageLoader* loader_;
    NImageLoader::PixelType type_ = NImageLoader::None;
    std::vector<unsigned char> bytes_;
};

}  // namespace

std::unique_ptr<NLoadedImage> QtImageLoader::openImage(const QString& filename) {
    ++opened;
    QImageReader reader(filename);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) return nullptr;
    return std::make_unique<QtLoadedImage>(filename, size, forced_, this);
}

QString QtImageLoader::resolveFilename(const QString& filename) {
    return QFileInfo(filename).absoluteFilePath();
}

bool writeTestImage(const QString& path, int width, int height,
                    const std::function<QColor(int x, int y)>& colour, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, colour(x, y));
    return image.save(path);
}
