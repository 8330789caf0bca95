#include "zone_sample_gen.h"

#include <QPolygon>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "furniture_item.h"
#include "geometry/polygon.h"
#include "geometry/triangle_cells.h"
#include "mesh/model_mesh.h"
#include "mesh/object_bodies.h"
#include "product_model.h"
#include "scene.h"
#include "vorn/matrix.h"
#include "wall.h"
#include "zones/zone_finder.h"

namespace sensor_point_evaluation::zone_sample_gen {

namespace {

// Plan regions are combined in whole millimetres, in ints: a project may hold coordinates up to
// 10,000 km, beyond an int's millimetres, so they are held within 1,000 km, where a rectangle's
// width between two of them still fits (no building reaches that far).
constexpr double plan_reach = 1.0e9;  // millimetres
int millimetres(double metres) {
    const double mm = metres * 1000.0;
    if (!(mm == mm)) return 0;
    return static_cast<int>(std::clamp(mm, -plan_reach, plan_reach));
}

// A length from a side at `from` millimetres, held so that the far side stays within reach.
int millimetres_from(int from, double metres) {
    const double mm = std::trunc(metres * 1000.0);
    if (!(mm == mm)) return 0;
    return static_cast<int>(std::clamp(mm, 0.0, plan_reach - from));
}

QRegion regionOf(const std::vector<vornVector>& ring) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(ring.size()));
    for (const vornVector& p : ring) polygon.append(QPoint(millimetres(p.x), millimetres(p.y)));
    return QRegion(polygon, Qt::WindingFill);
}

std::int64_t boundingArea(const QRegion& region) {
    const QRect r = region.boundingRect();
    return static_cast<std::int64_t>(r.width()) * r.height();
}

// Two triangles per rectangle of the region; bounds from its bounding rectangle.
ZoneOutline outlineOfRegion(const QString& name, const QRegion& region, double height) {
    ZoneOutline outline;
    outline.name = name;
    for (const QRect& r : region) {
        const double x0 = r.x() / 1000.0;
        const double y0 = r.y() / 1000.0;
        const double x1 = x0 + r.width() / 1000.0;
        const double y1 = y0 + r.height() / 1000.0;
        outline.triangles.push_back(
            {vornVector(x0, y0, height), vornVector(x1, y0, height), vornVector(x0, y1, height)});
        outline.triangles.push_back(
            {vornVector(x0, y1, height), vornVector(x1, y0, height), vornVector(x1, y1, height)});
    }
    const QRect b = region.boundingRect();
    const double x0 = b.x() / 1000.0;
    const double y0 = b.y() / 1000.0;
    outline.boundsMin = vornVector(x0, y0, height);
    outline.boundsMax = vornVector(x0 + b.width() / 1000.0, y0 + b.height() / 1000.0, height);
    return outline;
}

// A wall's body in plan: along d from its start over its length, across m between near and far.
struct WallBand {
    double sx, sy, dx, dy, mx, my, length, near, far;
    bool outer;  // the room lies on the near side only
};

std::vector<WallBand> wallBands(const house& building) {
    std::vector<WallBand> bands;
    const auto add = [&bands](const wall* w, bool outer) {
        const double dx = w->end_x - w->start_x, dy = w->end_y - w->start_y;
        const double length = std::hypot(dx, dy);
        if (!(length > 1e-6) || !(w->thickness > 0.0f)) return;
        WallBand b{w->start_x, w->start_y, dx / length, dy / length, 0.0, 0.0, length, 0.0, 0.0, outer};
        if (outer) {
            // An outer wall stands on the outside of its line, along its outward normal.
            const double n = std::hypot(w->normal.x, w->normal.y);
            if (!(n > 1e-9)) return;
            b.mx = w->normal.x / n;
            b.my = w->normal.y / n;
            b.near = 0.0;
            b.far = w->thickness;
        } else {
            b.mx = -b.dy;
            b.my = b.dx;
            b.near = -w->thickness / 2.0;
            b.far = w->thickness / 2.0;
        }
        bands.push_back(b);
    };
    for (const wall* w = building.outer_walls; w; w = w->next) add(w, true);
    for (const wall* w = building.inner_walls; w; w = w->next) add(w, false);
    return bands;
}

// Moves the samples appended from `first` on out of every wall and at least the clearance away
// from its faces, across the wall to the room's side: a point in or against a wall would read
// the dark inside of the wall, and the picture would show a dark band along it.
void keepClearOfWalls(EvaluationPoints& points, std::size_t first, const house& building) {
    const std::vector<WallBand> bands = wallBands(building);
    if (bands.empty()) return;
    constexpr double margin = wallClearance + 0.001;  // lands safely beyond the clearance
    for (std::size_t i = first; i < points.positions.size(); ++i) {
        vornVector& p = points.positions[i];
        // A sample pushed out of one wall may land in another at a corner: a few rounds settle it.
        for (int round = 0; round < 4; ++round) {
            bool moved = false;
            for (const WallBand& b : bands) {
                const double rx = p.x - b.sx, ry = p.y - b.sy;
                const double u = rx * b.dx + ry * b.dy;
                const double v = rx * b.mx + ry * b.my;
                if (u < -wallClearance || u > b.length + wallClearance) continue;
                if (v < b.near - wallClearance || v > b.far + wallClearance) continue;
                const bool toNear = b.outer || (v - b.near) < (b.far - v);
                const double target = toNear ? b.near - margin : b.far + margin;
                p.x += (target - v) * b.mx;
                p.y += (target - v) * b.my;
                moved = true;
            }
            if (!moved) break;
        }
    }
}

// Drops the samples appended from `first` on that lie inside or under furniture or a custom
// object, and renumbers the set's offsets. The picture of the zone then shows nothing over such
// an object, and its neighbours take no light from inside or below it.
void dropCoveredSamples(EvaluationPoints& points, SampleSet& set, std::size_t first, const house& building) {
    const std::vector<object_body> bodies = object_bodies(building);
    if (bodies.empty()) return;
    std::size_t to = first;
    std::size_t zone = 0;
    std::vector<std::size_t> offsets = set.offsets;
    for (std::size_t from = first; from < points.positions.size(); ++from) {
        while (zone + 1 < set.offsets.size() && set.offsets[zone + 1] <= from) offsets[++zone] = to;
        const vornVector& p = points.positions[from];
        bool covered = false;
        for (const object_body& body : bodies)
            if ((covered = body.covers(p))) break;
        if (covered) continue;
        if (to != from) {
            points.positions[to] = points.positions[from];
            points.normalIndex[to] = points.normalIndex[from];
            points.inside[to] = points.inside[from];
            points.gridCell[to] = points.gridCell[from];
        }
        ++to;
    }
    while (zone + 1 < set.offsets.size()) offsets[++zone] = to;
    points.positions.resize(to);
    points.normalIndex.resize(to);
    points.inside.resize(to);
    points.gridCell.resize(to);
    set.offsets = std::move(offsets);
}

// The message for a zone whose grid at spacing `at` would hold more than largestZoneSamples
// samples (`samples` counts them at a spacing), with the least spacing that would do.
template <typename Count>
std::string tooLarge(const QString& name, double width, double depth, double at, double coarsest,
                     const Count& samples) {
    double needed = std::sqrt(width * depth / largestZoneSamples);
    while (samples(needed) > largestZoneSamples) needed *= 1.01;
    // Rounded up to two figures.
    const double unit = std::pow(10.0, std::floor(std::log10(needed)) - 1.0);
    needed = std::ceil(needed / unit) * unit;
    const QString remedy =
        needed <= coarsest
            ? QStringLiteral("which a lower render quality gives (quality 0 gives %1 m)")
            : QStringLiteral(
                  "beyond the coarsest of %1 m (render quality 0): a smaller zone would do, or "
                  "for the workplane an area to keep to");
    return QStringLiteral(
               "The zone \"%1\" is %2 m by %3 m: at a sample spacing of %4 m it would take %5 samples, "
               "more than the %6 a zone may have. It needs a spacing of at least %7 m, %8.")
        .arg(name)
        .arg(width, 0, 'f', 1)
        .arg(depth, 0, 'f', 1)
        .arg(at, 0, 'g', 3)
        .arg(samples(at), 0, 'f', 0)
        .arg(largestZoneSamples, 0, 'f', 0)
        .arg(needed, 0, 'g', 3)
        .arg(remedy.arg(coarsest, 0, 'g', 3))
        .toStdString();
}

}  // namespace

std::vector<ZoneOutline> houseZoneOutlines(const scene& document, double height) {
    const found_zones found = document.building.find_zones();
    std::vector<QRegion> islands;
    islands.reserve(found.islands.size());
    for (const polygon& island : found.islands) islands.push_back(regionOf(island));

    std::vector<ZoneOutline> outlines;
    outlines.reserve(found.zones.size());
    for (std::size_t i = 0; i < found.zones.size(); ++i) {
        QRegion region = regionOf(found.zones[i]);
        // An island larger than the room is a room of its own around it, not a hole in it.
        for (const QRegion& island : islands)
            if (boundingArea(island) < boundingArea(region)) region -= island;
        outlines.push_back(
            outlineOfRegion(ZoneSampleGenTranslationContext::tr("Zone %1").arg(i + 1), region, height));
    }
    return outlines;
}

std::vector<ZoneOutline> houseWorkplaneOutline(const scene& document, const WorkplaneArea* area,
                                               double height) {
    const house& building = document.building;
    const auto& floor = building.mesh().floor;
    if (floor.size() < 3) return {};
    QRegion region;
    for (std::size_t t = 0; t + 2 < floor.size(); t += 3)
        region += regionOf({floor[t], floor[t + 1], floor[t + 2]});
    // Each inner wall's footprint along its axis, nothing added at its ends.
    for (const wall* w = building.inner_walls; w; w = w->next) {
        const double half = w->thickness / 2.0;
        double ax, bx, ay, by;
        if (std::fabs(w->start_y - w->end_y) < 0.001) {
            ax = w->start_x, bx = w->end_x, ay = w->start_y - half, by = w->start_y + half;
        } else {
            ax = w->start_x - half, bx = w->start_x + half, ay = w->start_y, by = w->end_y;
        }
        const int left = millimetres(std::min(ax, bx)), right = millimetres(std::max(ax, bx));
        const int bottom = millimetres(std::min(ay, by)), top = millimetres(std::max(ay, by));
        region -= QRegion(left, bottom, right - left, top - bottom);
    }
    if (area) {
        const int left = millimetres(area->left), bottom = millimetres(area->bottom);
        region &= QRegion(left, bottom, millimetres_from(left, area->right - area->left),
                          millimetres_from(bottom, area->top - area->bottom));
    }
    return {outlineOfRegion(ZoneSampleGenTranslationContext::tr("Workplane"), region, height)};
}

ZoneOutline importWorkplaneOutline(const imported_model& model, const WorkplaneArea* area, double height) {
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest(), maxY = std::numeric_limits<double>::lowest();
    if (area) {
        minX = area->left;
        maxX = area->right;
        minY = area->bottom;
        maxY = area->top;
    } else {
        for (const material_mesh& group : model.meshes()) {
            const auto& v = group.triangles;
            for (std::size_t t = 0; t + 2 < v.size(); t += 3) {
                const vornVector* corners[4] = {&v[t], &v[t + 1], &v[t + 2], &v[t]};
                for (int e = 0; e < 3; ++e) {
                    vornVector crossing;
                    if (!corners[e]->intersect_at_z(*corners[e + 1], static_cast<float>(height), crossing))
                        continue;
                    minX = std::min(minX, crossing.x);
                    maxX = std::max(maxX, crossing.x);
                    minY = std::min(minY, crossing.y);
                    maxY = std::max(maxY, crossing.y);
                }
            }
        }
    }
    ZoneOutline outline;
    outline.name = ZoneSampleGenTranslationContext::tr("Workplane");
    outline.triangles.push_back(
        {vornVector(minX, maxY, height), vornVector(minX, minY, height), vornVector(maxX, maxY, height)});
    outline.triangles.push_back(
        {vornVector(minX, minY, height), vornVector(maxX, minY, height), vornVector(maxX, maxY, height)});
    outline.boundsMin = vornVector(minX, minY, height);
    outline.boundsMax = vornVector(maxX, maxY, height);
    return outline;
}

std::vector<ZoneOutline> importZoneOutlines(const imported_model& model) {
    std::vector<ZoneOutline> outlines;
    const auto& materials = model.materials();
    const auto& groups = model.meshes();
    for (std::size_t m = 0; m < materials.size() && m < groups.size(); ++m) {
        const auto& v = groups[m].triangles;
        if (!materials[m].zone || v.size() < 3) continue;
        ZoneOutline outline;
        outline.name = QString::fromStdString(materials[m].name);
        double minX = v[0].x, minY = v[0].y, maxX = v[0].x, maxY = v[0].y, maxZ = v[0].z;
        outline.triangles.reserve(v.size() / 3);
        for (std::size_t t = 0; t + 2 < v.size(); t += 3)
            outline.triangles.push_back({v[t], v[t + 1], v[t + 2]});
        for (const vornVector& p : v) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            maxZ = std::max(maxZ, p.z);
        }
        outline.boundsMin = vornVector(minX, minY, maxZ);
        outline.boundsMax = vornVector(maxX, maxY, maxZ);
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

GridDescriptor sampleZone(EvaluationPoints& points, const ZoneOutline& outline, Spacing spacing,
                          double quality, const Progress& progress) {
    constexpr double inset = 0.021;
    const double x0 = outline.boundsMin.x + inset;
    const double y0 = outline.boundsMin.y + inset;
    const double x1 = outline.boundsMax.x - inset;
    const double y1 = outline.boundsMax.y - inset;
    const double z = outline.boundsMax.z;
    const double width = x1 - x0;
    const double depth = y1 - y0;

    GridDescriptor grid;
    grid.origin = vornVector(x0, y0, z);
    grid.width = static_cast<float>(width);
    grid.depth = static_cast<float>(depth);

    // A zone narrower than its inset has no grid to lay out.
    const bool hasGrid = width > 0.0 && depth > 0.0 && std::isfinite(width) && std::isfinite(depth);
    const double t = std::clamp(quality / 10.0, 0.0, 1.0);
    const double s = (1.0 - t) * spacing.coarse + t * spacing.fine;
    // Steps across and along the zone at a spacing (a narrow side takes five steps whatever it is).
    const auto steps = [&](double at, double side) {
        return std::max(1.0, std::round(side / (5.0 * spacing.coarse > side ? side / 5.0 : at)));
    };
    const auto samples = [&](double at) { return (steps(at, width) + 1.0) * (steps(at, depth) + 1.0); };
    // Counted before anything is reserved: a zone of kilometres at the fine spacing would take
    // tens of GB.
    if (hasGrid && samples(s) > largestZoneSamples)
        throw ZoneTooLarge(tooLarge(outline.name, width, depth, s, spacing.coarse, samples));

    // Every zone adds its normal, also one without samples, so the normals stay one per zone.
    points.normals.push_back(vornVector(0.0, 0.0, 1.0));
    const std::size_t normal = points.normals.size() - 1;
    if (!hasGrid) return grid;

    const auto nx = static_cast<std::int64_t>(steps(s, width));
    const auto ny = static_cast<std::int64_t>(steps(s, depth));
    const std::int64_t columns = nx + 1;
    const std::int64_t rows = ny + 1;
    grid.columns = static_cast<std::int32_t>(columns);
    grid.rows = static_cast<std::int32_t>(rows);
    const double stepX = width / static_cast<double>(nx);
    const double stepY = depth / static_cast<double>(ny);

    const double ox = stepX * 1.00001;
    const double oy = stepY * 1.00001;
    const vornVector neighbours[8] = {{-ox, -oy, 0}, {0, -oy, 0},  {ox, -oy, 0}, {-ox, 0, 0},
                                      {ox, 0, 0},    {-ox, oy, 0}, {0, oy, 0},   {ox, oy, 0}};

    const auto cells = static_cast<std::size_t>(columns * rows);
    points.positions.reserve(points.positions.size() + cells);
    points.normalIndex.reserve(points.normalIndex.size() + cells);
    points.inside.reserve(points.inside.size() + cells);
    points.gridCell.reserve(points.gridCell.size() + cells);

    // The cells take in the neighbours a step beyond the grid's bounds too.
    const triangle_cells index(outline.triangles, x0 - ox, y0 - oy, x1 + ox, y1 + oy);
    std::size_t appended = 0;
    for (std::int64_t i = 0; i < columns; ++i) {
        const double x = i + 1 == columns ? x1 : std::min(x0 + static_cast<double>(i) * stepX, x1);
        for (std::int64_t j = 0; j < rows; ++j) {
            const double y = j + 1 == rows ? y1 : std::min(y0 + static_cast<double>(j) * stepY, y1);
            const vornVector p(x, y, z);
            // Inside a triangle, or (a border sample) with a neighbour inside one.
            const bool inside = index.holds(p);
            bool border = false;
            for (int n = 0; n < 8 && !inside && !border; ++n) border = index.holds(p + neighbours[n]);
            if (!inside && !border) continue;
            points.positions.push_back(p);
            points.normalIndex.push_back(normal);
            points.inside.push_back(inside);
            points.gridCell.emplace_back(static_cast<std::int32_t>(j), static_cast<std::int32_t>(i));
            ++appended;
        }
        if (progress && appended % 15 == 0)
            progress(std::clamp(static_cast<double>(appended) / static_cast<double>(cells), 0.0, 1.0));
    }
    return grid;
}

SampleSet sampleZones(EvaluationPoints& points, std::vector<ZoneOutline> outlines, Spacing spacing,
                      double quality, const Progress& progress) {
    SampleSet set;
    const std::size_t count = outlines.size();
    set.offsets.reserve(count + 1);
    set.grids.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        set.offsets.push_back(points.positions.size());
        Progress zoneProgress;
        if (progress)
            zoneProgress = [&progress, k, count](double f) {
                progress((static_cast<double>(k) + f) / static_cast<double>(count));
            };
        set.grids.push_back(sampleZone(points, outlines[k], spacing, quality, zoneProgress));
    }
    set.offsets.push_back(points.positions.size());
    set.zones = std::move(outlines);
    return set;
}

SampleSet zonesFromHouse(EvaluationPoints& points, const scene& document, double workplaneHeight,
                         double quality, const Progress& progress) {
    const std::size_t first = points.positions.size();
    SampleSet set = sampleZones(points, houseZoneOutlines(document, workplaneHeight), Spacing{0.1, 0.3},
                                quality, progress);
    keepClearOfWalls(points, first, document.building);
    dropCoveredSamples(points, set, first, document.building);
    return set;
}

SampleSet zonesFromImport(EvaluationPoints& points, const imported_model& model, double quality,
                          const Progress& progress) {
    return sampleZones(points, importZoneOutlines(model), Spacing{0.1, 0.3}, quality, progress);
}

SampleSet workplaneFromHouse(EvaluationPoints& points, scene& document, double workplaneHeight,
                             const WorkplaneArea* area, double quality, const Progress& progress) {
    std::vector<ZoneOutline> outlines;
    {
        // On the evaluation's thread, while the window may draw from the floor or rebuild it.
        std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
        document.building.mesh().build_floor(document.building);
        outlines = houseWorkplaneOutline(document, area, workplaneHeight);
    }
    const std::size_t first = points.positions.size();
    SampleSet set = sampleZones(points, std::move(outlines), Spacing{0.1, 0.3}, quality, progress);
    keepClearOfWalls(points, first, document.building);
    dropCoveredSamples(points, set, first, document.building);
    return set;
}

SampleSet workplaneFromImport(EvaluationPoints& points, const imported_model& model, double workplaneHeight,
                              const WorkplaneArea* area, double quality, const Progress& progress) {
    return sampleZones(points, {importWorkplaneOutline(model, area, workplaneHeight)}, Spacing{0.05, 0.05},
                       quality, progress);
}

}  // namespace sensor_point_evaluation::zone_sample_gen
