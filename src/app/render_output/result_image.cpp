#include "result_image.h"

#include <Imath/half.h>
#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <ImfStdIO.h>
#include <ImfThreading.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <exception>
#include <variant>

#include "NPictureFormat.h"
#include "NSaveFile.h"
#include "color_legend.h"

#if defined(__SANITIZE_THREAD__)
#define SOLMERE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SOLMERE_TSAN 1
#endif
#endif
#ifdef SOLMERE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Qt's thread pool hands the tasks over and waits for them in code built without ThreadSanitizer,
// which so sees no order between the setup, the tasks and the result: it is told. Without the
// order every pixel showed up as a race, each report costing far more than the pixel.
void handOver([[maybe_unused]] void* token) {
#ifdef SOLMERE_TSAN
    __tsan_release(token);
#endif
}

void takeOver([[maybe_unused]] void* token) {
#ifdef SOLMERE_TSAN
    __tsan_acquire(token);
#endif
}

}  // namespace

namespace render_output {

QString legendTitle(const dovuvuda_metric::Metric& metric) {
    const auto words = [](const char* text) {
        return QCoreApplication::translate("render_output::LegendDescription", text);
    };
    using namespace dovuvuda_metric;
    if (std::holds_alternative<Luminance>(metric)) return words("Luminance");
    if (std::holds_alternative<Illuminance>(metric)) return words("Illuminance");
    if (std::holds_alternative<DovuvudaFactor>(metric)) return words("Daylight factor");
    if (std::holds_alternative<DovuvudaAutonomy>(metric)) return words("Daylight autonomy");
    if (std::holds_alternative<UsefulDovuvudaIlluminance>(metric))
        return words("Useful daylight illuminance");
    if (std::holds_alternative<AnnualHourlyIlluminance>(metric)) return words("Annual hourly illuminance");
    if (std::holds_alternative<TotalAnnualIlluminance>(metric)) return words("Total annual illuminance");
    return QString();
}

LegendDescription::LegendDescription(QString title_, QString unit_, int mode_, FalseColorMap map_,
                                     float minimum_, float maximum_, int decimals_)
    : title(std::move(title_)),
      unit(std::move(unit_)),
      mode(mode_),
      map(std::move(map_)),
      minimum(minimum_),
      maximum(maximum_),
      decimals(decimals_) {}

LegendDescription LegendDescription::none() {
    return LegendDescription(QString(), QString(), NoMapping, predefinedFalseColorMaps().front(), 0.0f, 1.0f,
                             0);
}

void LegendDescription::paint(QPainter& painter, const QPoint& topLeft, int width, int height) const {
    if (mode == NoMapping) return;
    color_legend::Legend legend;
    legend.title = title;
    legend.unit = unit;
    legend.map = map;
    legend.topLeft = topLeft;
    legend.width = width;
    legend.height = height;
    legend.minimum = minimum;
    legend.maximum = maximum;
    legend.decimals = decimals;
    legend.notComputed = notComputed;
    legend.aboveRange = aboveRange && mode == FalseColor;
    if (mode == IsoContour) {
        // The same bands as the contour mapper draws: eight unless the map gives a usable count.
        const int bands = map.numLabels() < 2 ? 8 : map.numLabels();
        color_legend::paintBanded(painter, legend, bands);
    } else {
        color_legend::paintContinuous(painter, legend);
    }
}

bool valuesAboveRange(const std::vector<Rgb>& values, const std::vector<bool>* mask, float maximum) {
    // A float's rounding on the scale's own top is no value above it.
    const float top = maximum + std::fabs(maximum) * 1e-6f;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (mask && (i >= mask->size() || !(*mask)[i])) continue;
        if (pixelValue(values[i]) > top) return true;
    }
    return false;
}

DisplayImage blankDisplayImage(unsigned width, unsigned height) {
    DisplayImage out;
    out.image = QImage(int(width), int(height), QImage::Format_RGB888);
    out.image.fill(Qt::black);
    out.pixmap = QPixmap::fromImage(out.image);
    return out;
}

DisplayImage renderDisplayImage(const std::vector<Rgb>& pixels, unsigned width, unsigned height,
                                const ColorMapper& chain, const std::vector<QImage>& overlays) {
    DisplayImage out;
    out.image = QImage(int(width), int(height), QImage::Format_RGB888);
    out.image.fill(Qt::black);
    if (width == 0 || height == 0 || out.image.isNull()) {
        out.pixmap = QPixmap::fromImage(out.image);
        return out;
    }
    // Overlays are read as straight ARGB so that their alpha decides pixel by pixel.
    std::vector<QImage> stamps;
    stamps.reserve(overlays.size());
    for (const QImage& o : overlays) stamps.push_back(o.convertToFormat(QImage::Format_ARGB32));

    // Detach once on this thread; the tasks then write only their own bytes.
    uchar* const bits = out.image.bits();
    const qsizetype stride = out.image.bytesPerLine();
    const int bytesPerPixel = out.image.hasAlphaChannel() ? 4 : 3;
    const std::size_t count = std::min<std::size_t>(pixels.size(), std::size_t(width) * height);
    const Rgb* const base = pixels.data();

    int order = 0;
    auto mapPixel = [&](const Rgb& pixel) {
        takeOver(&order);
        const std::size_t i = std::size_t(&pixel - base);
        const int x = int(i % width);
        const int y = int(i / width);
        const std::array<int, 3> c = chain.mapToRgb8(pixel, x, y);
        uchar* p = bits + y * stride + x * bytesPerPixel;
        p[0] = uchar(std::clamp(c[0], 0, 255));
        p[1] = uchar(std::clamp(c[1], 0, 255));
        p[2] = uchar(std::clamp(c[2], 0, 255));
        for (const QImage& stamp : stamps) {
            if (x >= stamp.width() || y >= stamp.height()) continue;
            const QRgb o = reinterpret_cast<const QRgb*>(stamp.constScanLine(y))[x];
            if (o > 0xFFFFFFu) {
                p[0] = uchar(qRed(o));
                p[1] = uchar(qGreen(o));
                p[2] = uchar(qBlue(o));
            }
        }
        handOver(&order);
    };
    handOver(&order);
    QtConcurrent::blockingMap(pixels.begin(), pixels.begin() + std::ptrdiff_t(count), mapPixel);
    takeOver(&order);
    out.pixmap = QPixmap::fromImage(out.image);
    return out;
}

void drawImageScaled(const QImage& image, QPainter& painter, const QPoint& position, const QSize& size) {
    if (image.isNull()) return;
    const QImage scaled =
        image.size() == size ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(position, scaled);
}

namespace {

// The picture as an OpenEXR file in memory; empty (and the library's reason in error) when it
// cannot be encoded.
QByteArray encodeExr(const QImage& image, QString* error = nullptr) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    if (w <= 0 || h <= 0) {
        if (error) *error = QStringLiteral("the picture is empty");
        return {};
    }
    std::vector<Imf::Rgba> data(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            Imf::Rgba& px = data[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            px.r = half(float(line[3 * x]) / 255.0f);
            px.g = half(float(line[3 * x + 1]) / 255.0f);
            px.b = half(float(line[3 * x + 2]) / 255.0f);
            px.a = half(1.0f);
        }
    }
    try {
        Imf::StdOSStream stream;
        {
            Imf::Header header(w, h, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                               Imf::PIZ_COMPRESSION);
            Imf::RgbaOutputFile file(stream, header, Imf::WRITE_RGBA, Imf::globalThreadCount());
            file.setFrameBuffer(data.data(), 1, std::size_t(w));
            file.writePixels(h);
        }  // the file's end is written when it closes
        const std::string bytes = stream.str();
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    } catch (const std::exception& e) {
        if (error) *error = QString::fromLocal8Bit(e.what());
        return {};
    }
}

// The picture encoded by Qt's writer for format; empty (and the writer's reason) when it cannot be
// encoded.
QByteArray encodeQt(const QImage& image, const char* format, QString* error = nullptr) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    if (!buffer.open(QIODevice::WriteOnly) || !writer.write(image)) {
        if (error) *error = writer.errorString();
        return {};
    }
    return bytes;
}

}  // namespace

// Pictures are encoded in memory and saved through NSaveFile: a failed or cut save leaves an older
// picture at the path whole.
bool writeExrImage(const QByteArray& path, const QImage& image, QString* error) {
    const QByteArray bytes = encodeExr(image, error);
    return !bytes.isEmpty() && NSaveFile::save(QString::fromUtf8(path), bytes, error);
}

bool saveImageWithLegend(const QString& path, int fileType, const QImage& image,
                         const LegendDescription& legend, QString* error) {
    const NPictureFormat* format = NPictureFormats::fromPictureType(fileType);
    if (!format) {
        if (error) *error = QStringLiteral("no picture format %1").arg(fileType);
        return false;
    }
    const int strip = legend.mode != NoMapping ? int(image.width() * 0.07) : 0;
    QImage canvas(image.width() + strip, image.height(), QImage::Format_RGB888);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        drawImageScaled(image, painter, QPoint(strip, 0), image.size());
        if (legend.mode != NoMapping) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            // Antialiased outlines must not reach into the picture.
            painter.setClipRect(QRect(0, 0, strip, image.height()));
            legend.paint(painter, QPoint(0, 0), strip, image.height());
        }
    }
    // OpenEXR has no writer in Qt: the program writes it itself.
    const QByteArray bytes =
        format->qtWriter ? encodeQt(canvas, format->qtWriter, error) : encodeExr(canvas, error);
    return !bytes.isEmpty() && NSaveFile::save(path, bytes, error);
}

}  // namespace render_output
