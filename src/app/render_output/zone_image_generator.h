#pragma once
// Plan pictures of zones: every pixel inside a zone holds the bilinearly interpolated value of
// the zone's samples; a mask tells which pixels lie inside. The work runs on the global pool.

#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "color_mapper.h"
#include "geometry/triangle_cells.h"
#include "vorn/matrix.h"
#include "vorn/vector.h"
#include "zone.h"

namespace render_output {

// A zone's sampling grid with its values, for the pixels: unsigned counts and double extents for
// the pixel arithmetic (zoneGridOf fills it from the zone's grid).
struct ZoneGrid {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    vornVector origin;
    double sizeX = 0.0;
    double sizeY = 0.0;
    std::vector<float> values;  // index column * rows + row
    // Which cells hold a sample (same index); empty: all do. A cell without one (under furniture,
    // beyond the zone) never lends its value to the pixels about it.
    std::vector<std::uint8_t> present;

    float bilinear(double u, double v) const;
    // The same over the corners that hold a sample, their weights scaled up to one; false (and
    // nothing written) when none of the four does.
    bool bilinear(double u, double v, float& value) const;
};

struct ZoneImageView {
    int width = 0;
    int height = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // half-open pixel rectangle
    vornMatrix worldToPixel;
    vornMatrix pixelToWorld;

    vornVector toPixel(const vornVector& w) const;
    vornVector toWorld(double px, double py) const;
};

struct ZoneImageFraming {
    enum Kind { Fit, Area };
    Kind kind = Fit;
    double zoom = 1.0;
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;

    static ZoneImageFraming fit(double zoom) { return {Fit, zoom, 0, 0, 0, 0}; }
    static ZoneImageFraming area(double left, double right, double top, double bottom) {
        return {Area, 1.0, left, right, top, bottom};
    }
};

// The grid's counts and extents, no values yet.
inline ZoneGrid zoneGridOf(const ZoneSamplingGrid& zone) {
    ZoneGrid grid;
    grid.columns = std::uint32_t(std::max(0, zone.gridColumns));
    grid.rows = std::uint32_t(std::max(0, zone.gridRows));
    grid.origin = zone.gridOrigin;
    grid.sizeX = zone.gridWidth;
    grid.sizeY = zone.gridDepth;
    return grid;
}

// Grid, view and pixel rectangle of one zone for a picture of width × height.
ZoneImageView makeZoneImageView(const ZoneGrid& grid, int width, int height, const ZoneImageFraming& framing);

// The view of a zone's picture (its grid's extent, the values left aside).
template <typename T>
ZoneImageView zonePictureView(const Zone<T>& zone, int width, int height, const ZoneImageFraming& framing) {
    return makeZoneImageView(zoneGridOf(zone.grid()), width, height, framing);
}

// Side of a pixel of a zone's picture on the plan, in metres (0 for a zone without extent): what
// the measurements of the picture read their footprint by.
template <typename T>
float zonePictureMetresPerPixel(const Zone<T>& zone, int width, int height, const ZoneImageFraming& framing) {
    if (width <= 0 || height <= 0 ||
        (framing.kind == ZoneImageFraming::Fit && !(zone.gridWidth > 0.0 && zone.gridDepth > 0.0)))
        return 0.0f;
    const ZoneImageView view = zonePictureView(zone, width, height, framing);
    const double sx = view.worldToPixel.e[0], sy = view.worldToPixel.e[5];
    if (!(std::fabs(sx) > 0.0) || !(std::fabs(sy) > 0.0)) return 0.0f;
    const double m = std::max(1.0 / std::fabs(sx), 1.0 / std::fabs(sy));
    return std::isfinite(m) ? float(m) : 0.0f;
}

class ZoneMeasurementImageGeneratorTask : public QObject, public QRunnable {
    Q_OBJECT
public:
    ZoneMeasurementImageGeneratorTask(unsigned taskNo, const triangle_cells* outline, const ZoneGrid* grid,
                                      const ZoneImageView* view, std::uint64_t first, std::uint64_t end,
                                      std::vector<Rgb>* image, std::vector<bool>* mask,
                                      std::atomic<int>* running = nullptr);
    void run() override;

signals:
    void progress(uint taskNo, double progress, bool done);

private:
    unsigned taskNo_;
    const triangle_cells* outline_;  // the zone's triangles, by cells of its grid
    const ZoneGrid* grid_;
    const ZoneImageView* view_;
    std::uint64_t first_, end_;
    std::vector<Rgb>* image_;
    std::vector<bool>* mask_;
    std::atomic<int>* running_;
};

class ZoneMeasurementImageGenerator : public QObject {
    Q_OBJECT
public:
    explicit ZoneMeasurementImageGenerator(QObject* parent = nullptr);
    ~ZoneMeasurementImageGenerator() override;

    // Images and masks: one each per zone, sized width × height and cleared by the caller; they
    // must stay alive until progress(1, true).
    void generate(const std::vector<Zone<float>>& zones, double scale, int width, int height,
                  const ZoneImageFraming& framing, std::vector<std::vector<Rgb>>& images,
                  std::vector<std::vector<bool>>& masks);

    template <typename T>
    void generate(const std::vector<Zone<T>>& zones, const std::function<float(const T&)>& value,
                  double scale, int width, int height, const ZoneImageFraming& framing,
                  std::vector<std::vector<Rgb>>& images, std::vector<std::vector<bool>>& masks);

    // Tasks started by the last generation (for progress bookkeeping and tests).
    std::size_t taskCount() const { return taskCount_; }

signals:
    void progress(double progress, bool done);

private slots:
    void taskProgress(uint taskNo, double currentProgress, bool done);
    void emitProgress();

private:
    struct ZoneInput {
        const std::vector<ZoneTriangle>* triangles;
        ZoneGrid grid;
        bool valid;
    };
    void run(std::vector<ZoneInput>&& inputs, int width, int height, const ZoneImageFraming& framing,
             std::vector<std::vector<Rgb>>& images, std::vector<std::vector<bool>>& masks);

    struct TaskState {
        double progress = 0.0;
        bool done = false;
    };
    std::vector<ZoneGrid> grids;
    std::vector<ZoneImageView> views;
    std::vector<triangle_cells> outlines;
    std::vector<TaskState> taskStates;
    std::size_t taskCount_ = 0;
    QMutex mutex_;
    std::atomic<int> running_{0};  // tasks not yet finished; the destructor waits for them
};

template <typename T>
void ZoneMeasurementImageGenerator::generate(const std::vector<Zone<T>>& zones,
                                             const std::function<float(const T&)>& value, double scale,
                                             int width, int height, const ZoneImageFraming& framing,
                                             std::vector<std::vector<Rgb>>& images,
                                             std::vector<std::vector<bool>>& masks) {
    std::vector<ZoneInput> inputs;
    inputs.reserve(zones.size());
    for (const Zone<T>& zone : zones) {
        ZoneInput in{&zone.triangles, {}, false};
        for (const auto& s : zone.samples)
            if (s.inside) in.valid = true;
        if (in.valid) {
            in.grid = zoneGridOf(zone.grid());
            ZoneGrid& g = in.grid;
            const std::size_t cells = std::size_t(g.columns) * g.rows;
            g.values.assign(cells, 0.0f);
            g.present.assign(cells, 0);
            if (cells > 0)
                for (const auto& s : zone.samples) {
                    const std::int64_t c = std::int64_t(s.column) * g.rows + s.row;
                    const std::size_t cell =
                        std::size_t(std::clamp<std::int64_t>(c, 0, std::int64_t(cells) - 1));
                    g.values[cell] = float(double(value(s.value)) * scale);
                    g.present[cell] = 1;
                }
        }
        inputs.push_back(std::move(in));
    }
    run(std::move(inputs), width, height, framing, images, masks);
}

}  // namespace render_output
