#include "left_out_areas.h"

#include <QBrush>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "io/imported_model.h"
#include "mesh/model_mesh.h"
#include "mesh/object_bodies.h"
#include "scene.h"
#include "wall.h"
#include "zone_image_generator.h"
#include "zone_sample_gen.h"

namespace render_output {

namespace {

// Counter-clockwise, so that overlapping pieces add up under the winding rule instead of
// cancelling where one runs the other way.
void addTriangle(QPainterPath& path, const vornVector& a, const vornVector& b, const vornVector& c) {
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(cross) > 1e-12)) return;  // on edge in plan: no area
    QPolygonF t;
    t << QPointF(a.x, a.y);
    if (cross > 0)
        t << QPointF(b.x, b.y) << QPointF(c.x, c.y);
    else
        t << QPointF(c.x, c.y) << QPointF(b.x, b.y);
    t << QPointF(a.x, a.y);
    path.addPolygon(t);
}

void addRectangle(QPainterPath& path, double x0, double y0, double x1, double y1) {
    path.addRect(
        QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1))));
}

// The closed loops in which the plane at `z` cuts the model's triangles, as polygons: the cross
// sections of its walls and other solids there. Chains that do not close (open meshes) are left
// out; zone layers, which are not rendered, too.
void addSectionLoops(QPainterPath& path, const imported_model& model, double z) {
    struct Segment {
        QPointF a, b;
        std::int64_t ka, kb;
    };
    std::vector<Segment> segments;
    auto key = [](const QPointF& p) {  // 0.1 mm cells
        return (std::llround(p.x() * 1e4) * 73856093) ^ (std::llround(p.y() * 1e4) * 19349663);
    };
    const auto& materials = model.materials();
    for (std::size_t t = 0; t < model.vertex_indices.size() && t < model.triangle_materials.size(); ++t) {
        const std::size_t m = model.triangle_materials[t];
        if (m < materials.size() && materials[m].zone != 0) continue;
        const auto& vi = model.vertex_indices[t];
        if (std::any_of(vi.begin(), vi.end(), [&](std::int32_t v) {
                return v < 0 || static_cast<std::size_t>(v) >= model.vertices.size();
            }))
            continue;
        QPointF crossings[3];
        int n = 0;
        for (int e = 0; e < 3; ++e) {
            const vornVectorf& p = model.vertices[std::size_t(vi[e])];
            const vornVectorf& q = model.vertices[std::size_t(vi[(e + 1) % 3])];
            const double dp = double(p.z) - z, dq = double(q.z) - z;
            // A corner on the plane counts as above it, so that a cut through it is made once.
            if ((dp < 0.0) == (dq < 0.0)) continue;
            const double f = dp / (dp - dq);
            if (n < 3) crossings[n++] = QPointF(p.x + f * (q.x - p.x), p.y + f * (q.y - p.y));
        }
        if (n != 2) continue;
        segments.push_back({crossings[0], crossings[1], key(crossings[0]), key(crossings[1])});
    }
    std::unordered_multimap<std::int64_t, std::size_t> at;
    at.reserve(segments.size() * 2);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        at.emplace(segments[i].ka, i);
        at.emplace(segments[i].kb, i);
    }
    std::vector<bool> used(segments.size(), false);
    for (std::size_t first = 0; first < segments.size(); ++first) {
        if (used[first]) continue;
        used[first] = true;
        QPolygonF loop;
        loop << segments[first].a << segments[first].b;
        const std::int64_t start = segments[first].ka;
        std::int64_t end = segments[first].kb;
        bool closed = false;
        while (true) {
            if (end == start) {
                closed = true;
                break;
            }
            std::size_t next = segments.size();
            const auto range = at.equal_range(end);
            for (auto it = range.first; it != range.second; ++it)
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            if (next == segments.size()) break;  // an open chain
            used[next] = true;
            const Segment& s = segments[next];
            const bool forward = s.ka == end;
            loop << (forward ? s.b : s.a);
            end = forward ? s.kb : s.ka;
        }
        if (closed && loop.size() >= 4) path.addPolygon(loop);
    }
}

// The part of the rectangle (x0, y0, x1, y1) its edge reaches without crossing `solids`, no
// farther than `depth` in from the edge, on a grid of cells of about a centimetre (at most 2,000
// a side).
QPainterPath outdoorsOf(const QPainterPath& solids, double x0, double y0, double x1, double y1,
                        double depth) {
    QPainterPath outdoors;
    if (!(x1 > x0) || !(y1 > y0)) return outdoors;
    const double cell = std::max(0.01, std::max(x1 - x0, y1 - y0) / 2000.0);
    const int width = std::max(1, static_cast<int>(std::ceil((x1 - x0) / cell)));
    const int height = std::max(1, static_cast<int>(std::ceil((y1 - y0) / cell)));
    // Cell (i, j) spans x0 + i cell to x0 + (i + 1) cell and, from the top row, y1 - j cell down.
    const QTransform toCells(1.0 / cell, 0.0, 0.0, -1.0 / cell, -x0 / cell, y1 / cell);
    QImage solid(width, height, QImage::Format_Grayscale8);
    solid.fill(0);
    {
        QPainter painter(&solid);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(toCells.map(solids), QColor(255, 255, 255));
    }
    const int steps = std::max(1, static_cast<int>(std::floor(depth / cell)));
    std::vector<int> reached(static_cast<size_t>(width) * height, -1);
    std::vector<std::pair<int, int>> front;
    auto free_cell = [&](int i, int j) { return solid.constScanLine(j)[i] == 0; };
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if ((i == 0 || j == 0 || i == width - 1 || j == height - 1) && free_cell(i, j)) {
                reached[static_cast<size_t>(j) * width + i] = 0;
                front.emplace_back(i, j);
            }
    for (int step = 1; step <= steps && !front.empty(); ++step) {
        std::vector<std::pair<int, int>> next;
        for (const auto& [i, j] : front)
            for (const auto& [di, dj] :
                 {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int u = i + di, v = j + dj;
                if (u < 0 || v < 0 || u >= width || v >= height || !free_cell(u, v)) continue;
                int& r = reached[static_cast<size_t>(v) * width + u];
                if (r >= 0) continue;
                r = step;
                next.emplace_back(u, v);
            }
        front = std::move(next);
    }
    QRegion region;
    for (int j = 0; j < height; ++j) {
        int i = 0;
        while (i < width) {
            if (reached[static_cast<size_t>(j) * width + i] < 0) {
                ++i;
                continue;
            }
            int end = i;
            while (end < width && reached[static_cast<size_t>(j) * width + end] >= 0) ++end;
            region += QRect(i, j, end - i, 1);
            i = end;
        }
    }
    QPainterPath cells;
    cells.addRegion(region);
    return toCells.inverted().map(cells);
}

}  // namespace

LeftOutAreas LeftOutAreas::ofScene(scene& document, double planeHeight, const float* area) {
    LeftOutAreas areas;
    areas.plane_.setFillRule(Qt::WindingFill);
    areas.walls_.setFillRule(Qt::WindingFill);
    areas.covered_.setFillRule(Qt::WindingFill);
    if (document.imported_flag != 0) {
        using namespace sensor_point_evaluation::zone_sample_gen;
        WorkplaneArea limits;
        if (area) limits = {area[0], area[1], area[3], area[2]};
        const ZoneOutline plane =
            importWorkplaneOutline(document.imported, area ? &limits : nullptr, planeHeight);
        if (plane.boundsMax.x > plane.boundsMin.x && plane.boundsMax.y > plane.boundsMin.y)
            addRectangle(areas.plane_, plane.boundsMin.x, plane.boundsMin.y, plane.boundsMax.x,
                         plane.boundsMax.y);
        areas.cut_.setFillRule(Qt::OddEvenFill);
        addSectionLoops(areas.cut_, document.imported, planeHeight);
        if (!areas.plane_.isEmpty() && !areas.cut_.isEmpty())
            areas.outdoors_ = outdoorsOf(areas.cut_, plane.boundsMin.x, plane.boundsMin.y, plane.boundsMax.x,
                                         plane.boundsMax.y, kOpeningDepth);
        return areas;
    }
    areas.wallsDrawnOver_ = true;
    house& building = document.building;
    std::vector<object_body> bodies;
    {
        // The window may draw from the floor or rebuild it meanwhile.
        std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
        building.mesh().build_floor(building);
        const auto& floor = building.mesh().floor;
        for (std::size_t t = 0; t + 2 < floor.size(); t += 3)
            addTriangle(areas.plane_, floor[t], floor[t + 1], floor[t + 2]);
        bodies = object_bodies(building);
    }
    // Each inner wall's footprint along its axis, as the work plane leaves it out.
    for (const wall* w = building.inner_walls; w; w = w->next) {
        const double half = w->thickness / 2.0;
        if (std::fabs(w->start_y - w->end_y) < 0.001)
            addRectangle(areas.walls_, w->start_x, w->start_y - half, w->end_x, w->start_y + half);
        else
            addRectangle(areas.walls_, w->start_x - half, w->start_y, w->start_x + half, w->end_y);
    }
    // The plan outline of what rises above the plane: the faces of a body with a corner above it.
    for (const object_body& body : bodies) {
        if (!(body.max_z > planeHeight)) continue;
        const auto& v = body.triangles;
        for (std::size_t t = 0; t + 2 < v.size(); t += 3)
            if (std::max({v[t].z, v[t + 1].z, v[t + 2].z}) > planeHeight)
                addTriangle(areas.covered_, v[t], v[t + 1], v[t + 2]);
    }
    if (area) {
        // The work plane is cut to the area; what lies beyond it is not computed.
        QPainterPath limits;
        addRectangle(limits, area[0], area[2], area[1], area[3]);
        areas.plane_ = areas.plane_.intersected(limits);
    }
    return areas;
}

QImage LeftOutAreas::overlay(const QTransform& planToImage, int width, int height, bool wholePlan) const {
    if (width <= 0 || height <= 0) return {};
    const bool offPlane = wholePlan && !plane_.isEmpty();
    if (!offPlane && covered_.isEmpty() && walls_.isEmpty() && cut_.isEmpty()) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        // A drawn house's walls are drawn over the hatch, their edges rasterised their own way:
        // the hatch about the plane's edge and the inner walls keeps a pixel and a half back, or
        // a dashed sliver of it would line the walls' faces.
        QPainterPathStroker edge;
        edge.setWidth(3.0);
        // Mapped into pixels first: the hatch then lies on the pixel grid in every picture.
        if (offPlane) {
            const QPainterPath plane = planToImage.map(plane_);
            painter.fillRect(image.rect(), hatch());
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(plane, Qt::black);
            if (wallsDrawnOver_) painter.fillPath(edge.createStroke(plane), Qt::black);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (!walls_.isEmpty()) {
            const QPainterPath walls = planToImage.map(walls_);
            painter.fillPath(walls, hatch());
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(edge.createStroke(walls), Qt::black);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (!covered_.isEmpty()) painter.fillPath(planToImage.map(covered_), hatch());
        if (!cut_.isEmpty()) painter.fillPath(planToImage.map(cut_), hatch());
        // An imported model's openings outside the glass are outdoors, like what lies off the plane.
        if (offPlane && !outdoors_.isEmpty()) painter.fillPath(planToImage.map(outdoors_), hatch());
    }
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + width, [](QRgb p) { return qAlpha(p) != 0; })) return image;
    }
    return {};
}

QTransform LeftOutAreas::renderedPicture(double x0, double x1, double y0, double y1, int width, int height) {
    if (!(x1 != x0) || !(y1 != y0)) return {};
    const double sx = width / (x1 - x0), sy = height / (y1 - y0);
    return QTransform(sx, 0.0, 0.0, -sy, -x0 * sx, y1 * sy);
}

QTransform LeftOutAreas::zonePicture(const ZoneImageView& view) {
    // A zone picture's pixel (x, y) shows the plan point at view pixel (x, height - 1 - y).
    const vornMatrix& m = view.worldToPixel;
    return QTransform(m.e[0], 0.0, 0.0, -m.e[5], m.e[3] + 0.5, view.height - 0.5 - m.e[7]);
}

QBrush LeftOutAreas::hatch() {
    static const QImage tile = [] {
        QImage t(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                t.setPixel(x, y, (x + y) % 8 < 2 ? qRgb(120, 120, 120) : qRgb(200, 200, 200));
        return t;
    }();
    return QBrush(tile);
}

QString LeftOutAreas::legendText() {
    return QCoreApplication::translate("render_output::LeftOutAreas", "not computed");
}

bool hasLeftOut(const std::vector<QImage>& hatches) {
    return std::any_of(hatches.begin(), hatches.end(), [](const QImage& h) { return !h.isNull(); });
}

std::vector<QImage> withLeftOut(const std::vector<QImage>& hatches, std::size_t index,
                                const std::vector<QImage>& others) {
    if (index >= hatches.size() || hatches[index].isNull()) return others;
    std::vector<QImage> all;
    all.reserve(others.size() + 1);
    all.push_back(hatches[index]);
    all.insert(all.end(), others.begin(), others.end());
    return all;
}

}  // namespace render_output
