// The painter object, its configuration, and the paint pass over rows on oneTBB.

#include "painter.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "background.h"
#include "pins.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/progress.h"
#include "vorn/sky.h"

namespace vorn::hdri {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

// The objects allocated here hold F8 members, whose eight lanes need 32-byte addresses. A failed
// allocation throws, because new would otherwise run the constructor at a null address.
void* AlignedObject::operator new(size_t bytes) {
    void* p = vorn_malloc_aligned(bytes, 32);
    if (!p) throw std::bad_alloc();
    return p;
}

void AlignedObject::operator delete(void* p) {
    vorn_free_aligned(p);
}

Painter::~Painter() {
    destroyPins();
    delete background_;
}

void Painter::destroyPins() {
    for (PinEntry& p : pins_) {
        delete p.shape;
        delete p.brush;
    }
    pins_.clear();
}

namespace {
// The image, its blocked working copies and the sky buffer all stay below 2^31 elements.
bool sizeAllowed(int32_t w, int32_t h) {
    const int64_t W = std::max(w, 0), H = std::max(h, 0);
    // Products are 64-bit, so they can't overflow before the comparison. The second test counts
    // the width rounded up to whole blocks of 8: 65535 x 32768 passes the first, but its
    // 65536-wide working copy holds exactly 2^31 pixels and is refused.
    if (W * H < Painter::kMaxPixels && ((W + 7) & ~int64_t(7)) * H < Painter::kMaxPixels) return true;
    vorn_critical("Environment size %d x %d is too large\n", w, h);
    return false;
}
}  // namespace

void Painter::setResolution(int32_t w, int32_t h) {
    if (!sizeAllowed(w, h)) return;
    if (w != width_ || h != height_) prepared_ = false;
    width_ = std::max(w, 0);
    height_ = std::max(h, 0);
}

vornImage* Painter::loadImage(const std::string& name) {
    vornImage* image = vorn_image_load(scene_, name.c_str(), true, nullptr);
    if (!image) vorn_critical("Failed to find image '%s' used environment painter\n", name.c_str());
    return image;
}

void Painter::freeImage(vornImage* image) {
    vorn_image_free_mode(scene_, true, false);
    vorn_image_free(scene_, image, false);
    vorn_image_free_mode(scene_, false, false);
}

bool Painter::setResolutionFromImage(const std::string& name) {
    vornImage* image = vorn_image_load(scene_, name.c_str(), true, nullptr);
    if (!image) {
        vorn_critical("Failed to find image '%s' used environment painter\n", name.c_str());
        return false;
    }
    // setResolution returns nothing, so the size is tested here first to let the caller learn of a
    // refusal.
    if (!sizeAllowed(image->width, image->height)) return false;
    setResolution(image->width, image->height);
    return true;
}

void Painter::progressSet(const char* text) {
    if (scene_) vorn_progress_set(scene_, text, 0.0f);
}
void Painter::progressAdd(float value) {
    if (scene_) vorn_progress_add(scene_, value);
}
void Painter::progressAddFraction(float a, float b) {
    if (scene_) vorn_progress_add(scene_, a / b);
}

void Painter::replaceBackground(Background* b) {
    delete background_;
    background_ = b;
}

// Blur and tilt are kept in the painter, with the tilt turned from degrees into radians (90
// becomes 1.5708). Clearing prepared_ makes the next paint prepare the background even with
// caching on. The static_casts rely on kind() naming the description's real class.
bool Painter::setBackground(const std::shared_ptr<EnvBrush>& d) {
    if (!d) return false;
    blur_ = d->blur();
    tiltAzimuth_ = d->tiltAzimuth() * kPi / 180.0f;
    tiltAngle_ = d->tiltAngle() * kPi / 180.0f;
    prepared_ = false;
    switch (d->kind()) {
        case 2:
            replaceBackground(new ColorBackground(static_cast<const EnvColorBrush&>(*d)));
            return true;
        case 3:
            replaceBackground(new GradientBackground(static_cast<const EnvGradientBrush&>(*d)));
            return true;
        case 4: {
            vornSky* sky = scene_ ? vorn_get_sky(scene_) : nullptr;
            if (!sky) {
                vorn_critical("No skylight api found\n");
                // Without a sky the call reports failure, yet a solid red background is installed,
                // so paint() still has something to work with.
                replaceBackground(new ColorBackground(EnvColorBrush(1.0f, 0.0f, 0.0f)));
                return false;
            }
            const auto& s = static_cast<const EnvSkyBrush&>(*d);
            s.applyToSky(sky);
            replaceBackground(new SkyBackground(s.adjustment(), scene_, sky));
            return true;
        }
        case 5:
            replaceBackground(new ImageBackground(static_cast<const EnvImageBrush&>(*d)));
            return true;
        default:
            return false;
    }
}

bool Painter::addRectanglePin(const RectanglePinGeometry& geometry,
                              const std::shared_ptr<EnvBrush>& description) {
    if (!description) return false;
    // Half sizes of a quarter turn or more no longer bound one region.
    for (float side : {geometry.halfWidth, geometry.halfHeight})
        if (!(side < kPi / 2)) {
            // Written as a negated less-than, the test also catches NaN. A half size of 1.5
            // passes, 1.6 ends here.
            vorn_critical("Rectangle pin half size %f is not below a quarter turn\n", double(side));
            return false;
        }
    PinFalloff* falloff = makeRectangleFalloff(geometry);
    if (!falloff) {
        vorn_critical("Unknown pin falloff kind %d\n", geometry.falloffKind);
        return false;
    }
    return addPin(new RectanglePinShape(geometry, filterAngle(), falloff), description, 1);
}

float Painter::filterAngle() const {
    // One and a half pixels as an angle: 1000 x 1000 gives 0.0094 from the width and 0.0047 from
    // the height, so 0.0094 is used. Shapes store the value when a pin is added; a resolution set
    // later doesn't reach pins already in the list.
    return std::max(1.5f * 2.0f * kPi / float(width_), 1.5f * kPi / float(height_));
}

bool Painter::addCirclePin(const CirclePinGeometry& geometry, const std::shared_ptr<EnvBrush>& description) {
    if (!description) return false;
    PinFalloff* falloff = makeCircleFalloff(geometry);
    if (!falloff) {
        vorn_critical("Unknown pin falloff kind %d\n", geometry.falloffKind);
        return false;
    }
    return addPin(new CirclePinShape(geometry, filterAngle(), falloff), description, 0);
}

// Takes ownership of the shape, so it's deleted here when the description has no pin brush, as
// with a sky (kind 4). shapeType is 1 for rectangles and 0 for circles.
bool Painter::addPin(PinShape* shape, const std::shared_ptr<EnvBrush>& description, int shapeType) {
    PinBrush* brush = makePinBrush(*description, shapeType);
    if (!brush) {
        delete shape;
        return false;
    }
    PinEntry entry;
    entry.shape = shape;
    entry.brush = brush;
    pins_.push_back(entry);
    return true;
}

PinBrush* Painter::makePinBrush(const EnvBrush& d, int shapeType) {
    switch (d.kind()) {
        case 2:
            return new ColorPinBrush(static_cast<const EnvColorBrush&>(d));
        case 3:
            return new GradientPinBrush(static_cast<const EnvGradientBrush&>(d), shapeType);
        case 6:
            hasEnvironmentPins_ = true;
            // This brush samples the painter's background, so unless that already reports itself
            // ready, the next paint must prepare it again, cached or not.
            if (!(background_ && background_->isReady())) prepared_ = false;
            return new EnvironmentPinBrush(static_cast<const EnvCopyBrush&>(d));
        case 5:
            return new ImagePinBrush(static_cast<const EnvImageBrush&>(d));
        default:
            return nullptr;
    }
}

void Painter::clear() {
    hasEnvironmentPins_ = false;
    destroyPins();
    // With caching on, the background and its prepared state outlive the pins. Otherwise both go,
    // and paint() returns null until setBackground is called again.
    if (!cacheBackground_) {
        delete background_;
        background_ = nullptr;
        prepared_ = false;
    }
}

// One thread's state for a pass: its row of blocks and the packet of a pin.
class RowWorker {
public:
    RowWorker(Painter* painter, EnvironmentImage* image)
        : painter_(painter),
          image_(image),
          invW_(1.0f / float(painter->width())),
          invH_(1.0f / float(painter->height())),
          flags_(painter->smoothEdges() ? 0x10 : 0),
          count_((painter->width() + 7) / 8) {
        spans_.reserve(16);
        // A block is 8 red, 8 green and 8 blue floats. A width of 1001 needs 126 blocks, or 3024
        // floats; the last 7 lanes lie past the right edge and storeRow drops them.
        if (count_ > 0)
            blocks_ = static_cast<float*>(vorn_malloc_aligned(size_t(count_) * 24 * sizeof(float), 32));
    }
    ~RowWorker() { vorn_free_aligned(blocks_); }
    RowWorker(const RowWorker&) = delete;
    RowWorker& operator=(const RowWorker&) = delete;

    void paintRow(int32_t y) {
        if (!blocks_) return;
        const float theta = (0.5f - (float(y) + 0.5f) * invH_) * kPi;
        latitude_ = F8(theta);
        sin_ = F8(std::sin(theta));
        cos_ = F8(std::cos(theta));
        // The background fills the row before the pins, which blend over it in the order they were
        // added.
        painter_->background_->fillRow(y, theta, blocks_, count_);
        for (const Painter::PinEntry& pin : painter_->pins_)
            if (pin.firstRow <= y && y <= pin.lastRow) paintPinSpans(pin, theta);
        storeRow(y);
        painter_->progressAddFraction(1.0f, float(painter_->height()));
    }

private:
    void paintPinSpans(const Painter::PinEntry& pin, float theta) {
        PixelPacket& p = packet_;
        p.flags = pin.brush->requirements() | flags_;
        p.latitude = latitude_;
        p.sinLatitude = sin_;
        p.cosLatitude = cos_;
        // Circle shapes leave the derivatives alone while the image brush reads them, so values of
        // an earlier pin must not remain.
        for (F8& d : p.derivatives) d = F8(0.0f);
        spans_.clear();
        pin.shape->rowSpans(theta, spans_);
        const int32_t W = painter_->width();
        for (const auto& [phi0, phi1] : spans_) {
            // Longitudes become pixel columns, widened to whole blocks. At width 1000 a span from
            // 0 to 0.1 gives columns 496 to 516, so blocks 62 to 64 are visited; the shape's mask
            // removes the extra pixels.
            const int32_t x0 = int32_t(std::floor((kPi + phi0) / (2.0f * kPi) * float(W))) & ~7;
            const int32_t x1 = int32_t(std::ceil((kPi + phi1) / (2.0f * kPi) * float(W)));
            for (int32_t k = std::max(0, x0 / 8); k < std::min(count_, (x1 + 7) / 8); ++k) {
                alignas(32) float lon[8];
                for (int l = 0; l < 8; ++l) lon[l] = ((float(8 * k + l) + 0.5f) * invW_ - 0.5f) * 2.0f * kPi;
                p.longitude = F8::load(lon);
                pin.shape->evaluate(p);
                const F8 factor = pin.shape->falloff().evaluate(p);
                // The mask is all ones or all zeros per lane, so the AND keeps the falloff inside
                // the pin and makes it 0 outside. The product with the edge coverage is what the
                // brush receives.
                p.coverage = vand(p.mask, factor) * p.coverage;
                float* b = blocks_ + 24 * k;
                p.R = F8::load(b);
                p.G = F8::load(b + 8);
                p.B = F8::load(b + 16);
                pin.brush->blend(p);
                p.R.store(b);
                p.G.store(b + 8);
                p.B.store(b + 16);
            }
        }
    }

    void storeRow(int32_t y) {
        const int32_t W = image_->width;
        // Pixel 13 lies in block 1, lane 5, so its colour comes from floats 29, 37 and 45. The
        // offset is 64-bit since three floats per pixel can pass 2^31. Rows don't overlap, so
        // threads write without a lock.
        float* row = image_->pixels.data() + 3 * int64_t(y) * W;
        for (int32_t x = 0; x < W; ++x) {
            const float* b = blocks_ + 24 * (x / 8);
            const int l = x & 7;
            row[3 * x] = b[l];
            row[3 * x + 1] = b[8 + l];
            row[3 * x + 2] = b[16 + l];
        }
    }

    Painter* painter_;
    EnvironmentImage* image_;
    float invW_, invH_;
    int32_t flags_;
    int32_t count_;
    F8 latitude_, sin_, cos_;
    SpanList spans_;
    float* blocks_ = nullptr;
    PixelPacket packet_;
};

void Painter::paintPins(EnvironmentImage* image) {
    progressSet("Painting Pins");
    for (PinEntry& pin : pins_) {
        float lo = 0.0f, hi = 0.0f;
        pin.shape->latitudeRange(lo, hi);
        // Row numbers grow downwards, so the highest latitude gives the first row. With 1000 rows,
        // latitudes 0.1 to 0.3 give rows 404 to 468, and paintRow skips the pin elsewhere.
        pin.firstRow = std::max(0, int32_t(std::floor((kPi / 2 - hi) / kPi * float(height_ - 1))));
        pin.lastRow = std::min(height_ - 1, int32_t(std::ceil((kPi / 2 - lo) / kPi * float(height_ - 1))));
        // Preparation runs on the calling thread before the pass, since the rows then share the
        // brushes. A brush that fails, for instance because its image can't be loaded, is replaced
        // for good by solid red.
        if (!pin.brush->prepare(*this)) {
            delete pin.brush;
            pin.brush = new ColorPinBrush(EnvColorBrush(1.0f, 0.0f, 0.0f));
        }
    }
    if (image && width_ > 0 && height_ > 0) {
        // A worker is made the first time a thread takes a row and is reused for its later rows,
        // so packets and block buffers aren't shared between threads.
        tbb::enumerable_thread_specific<std::unique_ptr<RowWorker>> workers;
        tbb::task_group_context context;
        tbb::parallel_for(
            tbb::blocked_range<int>(0, height_, 1),
            [&](const tbb::blocked_range<int>& rows) {
                std::unique_ptr<RowWorker>& w = workers.local();
                if (!w) w = std::make_unique<RowWorker>(this, image);
                for (int y = rows.begin(); y != rows.end(); ++y) w->paintRow(y);
            },
            tbb::auto_partitioner(), context);
    }
    // Brushes release their resources here, after the last row has been shaded. This also runs
    // when there is no image, because prepare() did too.
    for (PinEntry& pin : pins_) pin.brush->finish(*this);
}

std::shared_ptr<EnvironmentImage> Painter::paint() {
    if (!background_) return nullptr;
    std::shared_ptr<EnvironmentImage> image;
    if (width_ > 0 && height_ > 0) {
        try {
            image = std::make_shared<EnvironmentImage>(width_, height_);
        } catch (const std::bad_alloc&) {
            vorn_critical("Failed allocating the environment image of %d x %d\n", width_, height_);
            return nullptr;
        }
    }
    if (!(prepared_ && cacheBackground_)) {
        if (!background_->prepare(*this)) {
            vorn_critical("Background painting failed, using white instead\n");
            replaceBackground(new ColorBackground(1.0f, 1.0f, 1.0f));
            background_->prepare(*this);
        }
        prepared_ = true;
    }
    // Handed over after the preparation, because a failed one deletes the old background and a
    // pointer taken earlier would dangle.
    if (hasEnvironmentPins_)
        for (PinEntry& pin : pins_)
            if (pin.brush->kind() == 6) pin.brush->useBackground(background_);
    paintPins(image.get());
    return image;
}

namespace blockedAVX2 {
IPainter* createPainter(PainterType type) {
    try {
        return new Painter(type);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace blockedAVX2

}  // namespace vorn::hdri

extern "C" __attribute__((visibility("default"))) vorn::hdri::IPainter* createAVX2Painter() {
    return vorn::hdri::blockedAVX2::createPainter(vorn::hdri::kPainterAVX2);
}

extern "C" __attribute__((visibility("default"))) void destroyAVX2Painter(vorn::hdri::IPainter* painter) {
    // The virtual destructor makes this delete use Painter's aligned operator delete, matching the
    // allocation in createPainter.
    delete painter;
}
