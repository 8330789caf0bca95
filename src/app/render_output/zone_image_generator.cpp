/*
 * Turns the sampled values of zones into grey float pictures with inside masks. run() builds a
 * grid, a view and an outline per usable zone, cuts the zone's pixel rectangle into ranges and
 * starts pool tasks that point into those lists and into the caller's images. Tasks report through
 * queued signals into taskStates, which emitProgress() sums on a timer; when all are done it frees
 * the lists and sends the final signal. A new generation must wait for that signal, because run()
 * clears the lists that running tasks read.
 */
#include "zone_image_generator.h"

#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace render_output {

namespace {

// Neighbouring tasks share words of the mask: a bit is changed without touching the others.
void setMaskBit(std::vector<bool>& mask, std::size_t i, bool value) {
#if defined(__GLIBCXX__)
    // The libstdc++ iterator exposes the storage word and the bit offset in it: with 64-bit words,
    // i = 70 is bit 6 of word 1.
    const auto it = mask.begin() + std::ptrdiff_t(i);
    // Two tasks may hit the same word at once, so the change must be one atomic step. Relaxed
    // order is enough for that, since the finished mask is announced later by the progress signals
    // and running_.
    std::atomic_ref<std::_Bit_type> word(*it._M_p);
    const std::_Bit_type bit = std::_Bit_type(1) << it._M_offset;
    if (value)
        word.fetch_or(bit, std::memory_order_relaxed);
    else
        word.fetch_and(~bit, std::memory_order_relaxed);
#else
    // One lock serves all masks: without atomic access to the words, neighbouring bits can only be
    // written one after another.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    mask[i] = value;
#endif
}

// Clamps before the cast, since converting an out-of-range double to int is undefined. With size
// 100, 250.7 gives 99 and -3 gives 0; NaN and infinities give 0.
int pixelCoordinate(double p, int size) {
    if (!std::isfinite(p)) return 0;
    return int(std::clamp(std::floor(p), 0.0, double(std::max(0, size - 1))));
}

}  // namespace

// Here a point without any sampled corner reads as 0; callers who must tell it from a real 0 use
// the other overload.
float ZoneGrid::bilinear(double u, double v) const {
    float value = 0.0f;
    return bilinear(u, v, value) ? value : 0.0f;
}

// u and v run from 0 to 1 across the grid, with node i at i / (columns - 1). Each corner is
// weighted by the area opposite to it: with 5 columns and u = 0.3, i is 1, the cell spans 0.25 to
// 0.5, and wl = 0.2 against wr = 0.05 gives the left side 80 percent.
bool ZoneGrid::bilinear(double u, double v, float& value) const {
    // A single row or column has no cell to interpolate in. The result is 0 but still true, so the
    // pixel stays in the mask.
    if (columns < 2 || rows < 2 || values.empty()) {
        value = 0.0f;
        return true;
    }
    const double cu = double(columns - 1), cv = double(rows - 1);
    const double i = std::floor(cu * u), j = std::floor(cv * v);
    const double uLow = i / cu, uHigh = (i + 1) / cu, vLow = j / cv, vHigh = (j + 1) / cv;
    const double du = uHigh - uLow, dv = vHigh - vLow;
    if (!(du * dv > 1e-8)) {
        value = 0.0f;
        return true;
    }
    const double wl = std::clamp(uHigh - u, 0.0, du), wr = std::clamp(u - uLow, 0.0, du);
    const double wb = std::clamp(vHigh - v, 0.0, dv), wt = std::clamp(v - vLow, 0.0, dv);
    const std::int64_t last = std::int64_t(values.size()) - 1;
    // A presence list that does not match the values in size, such as an empty one, is ignored and
    // all corners count.
    const bool all = present.size() != values.size();
    double sum = 0.0, weight = 0.0;
    auto add = [&](double c, double r, double w) {
        const std::int64_t k = std::int64_t(c) * std::int64_t(rows) + std::int64_t(r);
        // At u = 1 or v = 1 the far corner lies beyond the grid. Its weight is 0 there, so the
        // clamp only has to keep the index readable.
        const std::size_t at = std::size_t(std::clamp<std::int64_t>(k, 0, last));
        if (!all && !present[at]) return;
        sum += double(values[at]) * w;
        weight += w;
    };
    add(i, j, wl * wb);
    add(i + 1, j, wr * wb);
    add(i, j + 1, wl * wt);
    add(i + 1, j + 1, wr * wt);
    if (all) {
        value = float(sum / (du * dv));
        return true;
    }
    // A corner of no weight (the pixel lies on the far edge) says nothing either way.
    if (!(weight > 1e-12 * du * dv)) return false;
    // Dividing by the weight actually used spreads the missing corners' share over the others:
    // values 2 and 4 with shares 0.6 and 0.2 give 2.0 / 0.8 = 2.5.
    value = float(sum / weight);
    return true;
}

vornVector ZoneImageView::toPixel(const vornVector& w) const {
    const vornMatrix& m = worldToPixel;
    return {m[0] * w.x + m[1] * w.y + m[2] * w.z + m[3], m[4] * w.x + m[5] * w.y + m[6] * w.z + m[7], 0.0};
}

vornVector ZoneImageView::toWorld(double px, double py) const {
    const vornMatrix& m = pixelToWorld;
    return {m[0] * px + m[1] * py + m[3], m[4] * px + m[5] * py + m[7], 0.0};
}

// Computes the centre (cx, cy) and half extents (hx, hy) of the visible plan area, then derives
// both matrices and the zone's pixel rectangle. Picture sides, zoom and the resulting half extents
// must not be zero, since they are divisors.
ZoneImageView makeZoneImageView(const ZoneGrid& grid, int width, int height,
                                const ZoneImageFraming& framing) {
    ZoneImageView view;
    view.width = width;
    view.height = height;
    const double W = width, H = height;
    double cx, cy, hx, hy;
    if (framing.kind == ZoneImageFraming::Fit) {
        const double z = framing.zoom;
        const double gx = grid.sizeX / z / 2.0, gy = grid.sizeY / z / 2.0;
        // The longer grid side sets the scale first; if the other side would then be cut off, that
        // one sets it instead. A 10 × 4 grid in a 400 × 100 picture at zoom 1 starts with hx = 5,
        // hy = 1.25; as 4 > 2.5, it becomes hx = 8, hy = 2, which is 25 pixels per unit both ways.
        if (grid.sizeX >= grid.sizeY) {
            hx = gx;
            hy = gx * H / W;
            if (grid.sizeY > 2.0 * hy) {
                hx = gy * W / H;
                hy = gy;
            }
        } else {
            hx = gy * W / H;
            hy = gy;
            if (grid.sizeX > 2.0 * hx) {
                hx = gx;
                hy = gx * H / W;
            }
        }
        cx = grid.origin.x + grid.sizeX / 2.0;
        cy = grid.origin.y + grid.sizeY / 2.0;
    } else {
        // The area is taken as given, so the scales in x and y differ when its proportions are not
        // those of the picture.
        cx = (framing.left + framing.right) / 2.0;
        cy = (framing.top + framing.bottom) / 2.0;
        hx = (framing.right - framing.left) / 2.0;
        hy = (framing.top - framing.bottom) / 2.0;
    }
    // px = (x - cx) / hx · W/2 + W/2, likewise for y; the height is dropped.
    const double sx = W / 2.0 / hx, sy = H / 2.0 / hy;
    vornMatrix& m = view.worldToPixel;
    m.e[0] = sx;
    m.e[3] = W / 2.0 - cx * sx;
    m.e[5] = sy;
    m.e[7] = H / 2.0 - cy * sy;
    m.e[10] = 0.0;
    vornMatrix& inv = view.pixelToWorld;
    // Inverts the scale and shift by hand. With W = 400, cx = 5 and sx = 25, world 0 maps to pixel
    // 75, and 75 / 25 - 3 leads back to 0.
    inv.e[0] = 1.0 / sx;
    inv.e[3] = cx - W / 2.0 / sx;
    inv.e[5] = 1.0 / sy;
    inv.e[7] = cy - H / 2.0 / sy;
    inv.e[10] = 0.0;

    const vornVector a = view.toPixel(grid.origin);
    const vornVector b = view.toPixel(grid.origin + vornVector(grid.sizeX, grid.sizeY, 0.0));
    view.x0 = pixelCoordinate(a.x, width);
    view.y0 = pixelCoordinate(a.y, height);
    // The far corner may not fall below the near one: the differences are later cast to unsigned,
    // and a negative one would become a huge pixel count.
    view.x1 = std::max(view.x0, pixelCoordinate(b.x, width));
    view.y1 = std::max(view.y0, pixelCoordinate(b.y, height));
    return view;
}

ZoneMeasurementImageGeneratorTask::ZoneMeasurementImageGeneratorTask(
    unsigned taskNo, const triangle_cells* outline, const ZoneGrid* grid, const ZoneImageView* view,
    std::uint64_t first, std::uint64_t end, std::vector<Rgb>* image, std::vector<bool>* mask,
    std::atomic<int>* running)
    : taskNo_(taskNo),
      outline_(outline),
      grid_(grid),
      view_(view),
      first_(first),
      end_(end),
      image_(image),
      mask_(mask),
      running_(running) {
    // The pool deletes the task after run(), so its pointer must not be used once it has been
    // started.
    setAutoDelete(true);
}

// Handles the pixels first_ to end_ - 1 of the zone's rectangle, numbered row by row. Ranges of
// different tasks do not overlap, so image pixels need no lock.
void ZoneMeasurementImageGeneratorTask::run() {
    emit progress(taskNo_, 0.0, false);
    const std::uint64_t count = end_ - first_;
    // Limits the signals to one per tenth of the range or per 64 pixels, whichever is shorter: 500
    // pixels give a step of 50, 10000 give 64, and fewer than 20 give 1.
    const std::uint64_t step = count / 10 < 2 ? 1 : std::min<std::uint64_t>(count / 10, 64);
    const ZoneImageView& v = *view_;
    const ZoneGrid& g = *grid_;
    const std::uint64_t columns = std::uint64_t(v.x1 - v.x0);
    const triangle_cells& outline = *outline_;
    for (std::uint64_t k = first_; k < end_; ++k) {
        // An empty rectangle gives an empty range, so the loop body does not run with columns = 0.
        // With x0 = 75, y0 = 0 and 250 columns, k = 600 is x = 175, y = 2.
        const int x = int(k % columns) + v.x0;
        const int y = int(k / columns) + v.y0;
        const vornVector w = v.toWorld(x, y);
        // y counts upwards from the bottom while the image stores its top row first. For a 400 ×
        // 100 picture, x = 175, y = 2 lands at 97 * 400 + 175 = 38975.
        const std::size_t d = std::size_t(x) + std::size_t(v.height - 1 - y) * std::size_t(v.width);
        bool inside = w.x >= g.origin.x && w.x <= g.origin.x + g.sizeX && w.y >= g.origin.y &&
                      w.y <= g.origin.y + g.sizeY;
        // The triangle search runs only for points that passed the cheaper rectangle test.
        if (inside) inside = outline.holds(w);
        float value = 0.0f;
        if (inside) {
            const double u = std::clamp((w.x - g.origin.x) / g.sizeX, 0.0, 1.0);
            const double vv = std::clamp((w.y - g.origin.y) / g.sizeY, 0.0, 1.0);
            // Pixels with no sample at any corner (over furniture) stay off the picture.
            inside = g.bilinear(u, vv, value);
        }
        if (d < image_->size()) {
            if (inside) {
                (*image_)[d] = {value, value, value};
            } else {
                (*image_)[d] = {0.0f, 0.0f, 0.0f};
            }
        }
        if (d < mask_->size()) setMaskBit(*mask_, d, inside);
        if (k % step == 0) emit progress(taskNo_, double(k - first_) / double(count), false);
    }
    emit progress(taskNo_, 1.0, true);
    // Must stay the last step: once the count reaches 0 the destructor may go on and free the
    // grid, view and outline. The release pairs with its acquire load.
    if (running_) running_->fetch_sub(1, std::memory_order_release);
}

ZoneMeasurementImageGenerator::ZoneMeasurementImageGenerator(QObject* parent) : QObject(parent) {}

ZoneMeasurementImageGenerator::~ZoneMeasurementImageGenerator() {
    // The tasks read the grids and views of this object.
    while (running_.load(std::memory_order_acquire) > 0) QThread::msleep(1);
}

void ZoneMeasurementImageGenerator::generate(const std::vector<Zone<float>>& zones, double scale, int width,
                                             int height, const ZoneImageFraming& framing,
                                             std::vector<std::vector<Rgb>>& images,
                                             std::vector<std::vector<bool>>& masks) {
    // The explicit float is needed, as T cannot be deduced from a lambda passed for a
    // std::function.
    generate<float>(
        zones, [](const float& v) { return v; }, scale, width, height, framing, images, masks);
}

void ZoneMeasurementImageGenerator::run(std::vector<ZoneInput>&& inputs, int width, int height,
                                        const ZoneImageFraming& framing,
                                        std::vector<std::vector<Rgb>>& images,
                                        std::vector<std::vector<bool>>& masks) {
    emit progress(0.0, false);
    grids.clear();
    views.clear();
    outlines.clear();
    // The tasks keep pointers into these lists: no reallocation once they are filled.
    grids.reserve(inputs.size());
    views.reserve(inputs.size());
    outlines.reserve(inputs.size());

    std::vector<ZoneMeasurementImageGeneratorTask*> tasks;
    const std::uint64_t threads = std::uint64_t(std::max(1, QThread::idealThreadCount()));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ZoneInput& in = inputs[i];
        // Zones without an inside sample get no task, so their picture stays as the caller left
        // it. The lists then hold fewer entries than inputs, while images and masks keep the
        // zone's index i.
        if (in.valid && i < images.size() && i < masks.size()) {
            grids.push_back(std::move(in.grid));
            views.push_back(makeZoneImageView(grids.back(), width, height, framing));
            const ZoneGrid& grid = grids.back();
            outlines.emplace_back(*in.triangles, grid.origin.x, grid.origin.y, grid.origin.x + grid.sizeX,
                                  grid.origin.y + grid.sizeY);
            const ZoneImageView& view = views.back();
            const std::uint64_t n = std::uint64_t(view.x1 - view.x0) * std::uint64_t(view.y1 - view.y0);
            auto add = [&](std::uint64_t first, std::uint64_t end) {
                tasks.push_back(new ZoneMeasurementImageGeneratorTask(
                    unsigned(tasks.size()), &outlines.back(), &grids.back(), &view, first, end, &images[i],
                    &masks[i], &running_));
            };
            // Also covers n = 0: the one task with an empty range still reports done.
            if (n < threads) {
                add(0, n);
            } else {
                // Rounded up so that the ranges cover all pixels. With n = 9 and 8 threads, m is
                // 2: four full ranges, then 8 to 9, and the clamp leaves the last three empty.
                const std::uint64_t m = (n + threads - 1) / threads;
                for (std::uint64_t k = 0; k < threads; ++k) add(std::min(k * m, n), std::min((k + 1) * m, n));
            }
        }
        emit progress(double(i + 1) / double(inputs.size()) * 0.2, false);
    }

    {
        QMutexLocker lock(&mutex_);
        // Sized before any task starts, because taskProgress() drops numbers beyond the list.
        taskStates.assign(tasks.size(), TaskState{});
    }
    taskCount_ = tasks.size();
    // The whole count is added before the first start; counting one by one could let it touch 0
    // while tasks are still to come.
    running_.fetch_add(int(tasks.size()), std::memory_order_acq_rel);
    for (ZoneMeasurementImageGeneratorTask* task : tasks) {
        // Tasks emit on pool threads; the queued connection moves the slot to this object's
        // thread, which therefore needs a running event loop.
        connect(task, &ZoneMeasurementImageGeneratorTask::progress, this,
                &ZoneMeasurementImageGenerator::taskProgress, Qt::QueuedConnection);
        QThreadPool::globalInstance()->start(task);
    }
    // Without tasks, the first timer call finds an empty list, counts it as done and sends the
    // final signal.
    QTimer::singleShot(100, this, &ZoneMeasurementImageGenerator::emitProgress);
}

void ZoneMeasurementImageGenerator::taskProgress(uint taskNo, double currentProgress, bool done) {
    QMutexLocker lock(&mutex_);
    if (taskNo >= taskStates.size()) return;
    taskStates[taskNo] = done ? TaskState{1.0, true} : TaskState{currentProgress, false};
}

void ZoneMeasurementImageGenerator::emitProgress() {
    double sum = 0.0;
    bool allDone = true;
    std::size_t count = 0;
    {
        QMutexLocker lock(&mutex_);
        for (const TaskState& s : taskStates) {
            sum += s.progress;
            allDone = allDone && s.done;
        }
        count = taskStates.size();
        if (allDone) taskStates.clear();
    }
    if (allDone) {
        // A task's done signal follows its last pixel, so nothing reads these lists any more. They
        // are emptied before the signal, which lets a receiver start the next generation from it.
        grids.clear();
        views.clear();
        outlines.clear();
        emit progress(1.0, true);
        return;
    }
    // Preparation takes the first 0.2 and the tasks the next 0.6: 8 tasks with a sum of 4 give
    // 0.5. The count is not 0 here, since an empty list has returned above.
    emit progress(0.2 + 0.6 * sum / double(count), false);
    QTimer::singleShot(100, this, &ZoneMeasurementImageGenerator::emitProgress);
}

}  // namespace render_output
