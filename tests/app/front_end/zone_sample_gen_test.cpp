// Zone and workplane samples: grid layout against hand-computed numbers, border samples, offsets,
// degenerate zones, house zones with islands and the imported model's zone materials.
#include "zone_sample_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "custom_object.h"
#include "furniture_item.h"
#include "product_model.h"
#include "scene.h"
#include "wall.h"
#include "window_room.h"

using namespace sensor_point_evaluation;
using namespace sensor_point_evaluation::zone_sample_gen;

namespace {

ZoneOutline rectangleOutline(double x0, double y0, double x1, double y1, double z) {
    ZoneOutline o;
    o.name = QStringLiteral("R");
    o.triangles.push_back({vornVector(x0, y0, z), vornVector(x1, y0, z), vornVector(x0, y1, z)});
    o.triangles.push_back({vornVector(x0, y1, z), vornVector(x1, y0, z), vornVector(x1, y1, z)});
    o.boundsMin = vornVector(x0, y0, z);
    o.boundsMax = vornVector(x1, y1, z);
    return o;
}

void expectConsistent(const EvaluationPoints& p) {
    EXPECT_EQ(p.normalIndex.size(), p.positions.size());
    EXPECT_EQ(p.inside.size(), p.positions.size());
    EXPECT_EQ(p.gridCell.size(), p.positions.size());
    for (std::size_t i : p.normalIndex) EXPECT_LT(i, p.normals.size());
}

void addWall(house& h, double x0, double y0, double x1, double y1, float thickness, bool outer) {
    auto* w = new wall(static_cast<float>(x0), static_cast<float>(y0), h.wall_height);
    w->end_x = static_cast<float>(x1);
    w->end_y = static_cast<float>(y1);
    w->thickness = thickness;
    w->update_normal();
    if (outer)
        h.append_outer_wall(w);
    else
        h.append_inner_wall(w);
}

void addRectangle(house& h, double width, double depth) {
    const double c[5][2] = {{0, 0}, {0, depth}, {width, depth}, {width, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) addWall(h, c[i][0], c[i][1], c[i + 1][0], c[i + 1][1], 0.3f, true);
    h.orient_outline();
    h.update_wall_faces();
}

// Whether one of an outline's triangles holds the plan point.
bool covers(const ZoneOutline& o, double x, double y) {
    for (const auto& t : o.triangles)
        if (triangle_contains_point(t[0], t[1], t[2], vornVector(x, y, 0))) return true;
    return false;
}

}  // namespace

struct GridCase {
    double quality;
    int columns, rows;
};

TEST(ZoneSampling, GridOfAFourByThreeZone) {
    for (const GridCase c : {GridCase{0, 14, 11}, GridCase{10, 41, 31}}) {
        EvaluationPoints points;
        const SampleSet set =
            sampleZones(points, {rectangleOutline(0, 0, 4, 3, 0.85)}, Spacing{0.1, 0.3}, c.quality, {});
        ASSERT_EQ(set.grids.size(), 1u);
        const GridDescriptor& g = set.grids[0];
        EXPECT_EQ(g.columns, c.columns) << c.quality;
        EXPECT_EQ(g.rows, c.rows) << c.quality;
        EXPECT_EQ(points.positions.size(), std::size_t(c.columns * c.rows));
        EXPECT_DOUBLE_EQ(g.origin.x, 0.021);
        EXPECT_DOUBLE_EQ(g.origin.y, 0.021);
        EXPECT_DOUBLE_EQ(g.origin.z, 0.85);
        EXPECT_FLOAT_EQ(g.width, 3.958f);
        EXPECT_FLOAT_EQ(g.depth, 2.958f);
        double maxX = 0, maxY = 0;
        for (const vornVector& p : points.positions) {
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_EQ(maxX, 4.0 - 0.021);  // the last column exactly on the inset bound
        EXPECT_EQ(maxY, 3.0 - 0.021);
        for (bool in : points.inside) EXPECT_TRUE(in);
        expectConsistent(points);
        if (c.quality == 0) {
            // Steps 3.958 / 13 and 2.958 / 10; cells (row, column) in column-major order.
            EXPECT_NEAR(points.positions[1].y - points.positions[0].y, 0.2958, 1e-9);
            EXPECT_NEAR(points.positions[11].x - points.positions[0].x, 0.304462, 1e-6);
            EXPECT_EQ(points.gridCell[11], (std::pair<std::int32_t, std::int32_t>(0, 1)));
            EXPECT_EQ(points.gridCell[1], (std::pair<std::int32_t, std::int32_t>(1, 0)));
        }
    }
}

TEST(ZoneSampling, ShortSideGetsFiveSteps) {
    EvaluationPoints points;
    // Inset sides 1.2 m and 2.958 m: the short one below 5 x 0.3 m is divided into 5 steps.
    const SampleSet set =
        sampleZones(points, {rectangleOutline(0, 0, 1.242, 3, 0)}, Spacing{0.1, 0.3}, 0, {});
    EXPECT_EQ(set.grids[0].columns, 6);
    EXPECT_EQ(set.grids[0].rows, 11);
}

TEST(ZoneSampling, BorderSamplesWithinOneStep) {
    // The outline covers x up to 1.0; the grid runs to 1.979 with a step of 0.304462 (the bounds
    // are wider than the triangles).
    ZoneOutline o = rectangleOutline(0, 0, 1.0, 3, 0);
    o.boundsMax.x = 2.0;
    // Bounds (0, 0)-(2, 3): inset width 1.958 -> 7 steps of 0.279714.
    EvaluationPoints points;
    sampleZones(points, {o}, Spacing{0.1, 0.3}, 0, {});
    expectConsistent(points);
    std::set<int> insideColumns, borderColumns;
    for (std::size_t i = 0; i < points.positions.size(); ++i)
        (points.inside[i] ? insideColumns : borderColumns).insert(points.gridCell[i].second);
    // Columns at x = 0.021 + k * 0.279714: 0..3 inside (x <= 1.0), 4 (x = 1.14) within one step,
    // 5 (x = 1.42) two steps away.
    EXPECT_EQ(insideColumns, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(borderColumns, (std::set<int>{4}));
}

// An L-shaped zone of many small triangles, as an imported room's floor comes: the samples cover
// the L and its border, never the missing quarter of its bounds. Triangles without area (three
// points on a line, or a sliver thinner than a nanometre, as triangulations leave them) cover
// nothing; one used to take in every sample of the grid.
TEST(ZoneSampling, ManyTrianglesAndTrianglesWithoutArea) {
    ZoneOutline l;
    l.name = QStringLiteral("L");
    const auto square = [&l](double x, double y, double side) {
        l.triangles.push_back(
            {vornVector(x, y, 0), vornVector(x + side, y, 0), vornVector(x + side, y + side, 0)});
        l.triangles.push_back(
            {vornVector(x, y, 0), vornVector(x + side, y + side, 0), vornVector(x, y + side, 0)});
    };
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            if (i < 20 || j < 20) square(0.1 * i, 0.1 * j, 0.1);
    l.boundsMin = vornVector(0, 0, 0);
    l.boundsMax = vornVector(4, 4, 0);
    ZoneOutline flat = l;
    flat.triangles.push_back({vornVector(0, 0, 0), vornVector(1, 0, 0), vornVector(3, 0, 0)});
    flat.triangles.push_back({vornVector(4, 4, 0), vornVector(4, 4, 0), vornVector(4, 4, 0)});
    // A sliver 10^-11 m wide along the diagonal, through the missing quarter.
    flat.triangles.push_back({vornVector(0, 0, 0), vornVector(4, 4, 0), vornVector(2, 2 + 1e-11, 0)});
    for (const ZoneOutline* o : {&l, &flat}) {
        SCOPED_TRACE(o == &l ? "the L" : "the L with triangles without area");
        EvaluationPoints points;
        const SampleSet set = sampleZones(points, {*o}, Spacing{0.1, 0.3}, 0, {});
        expectConsistent(points);
        const GridDescriptor& g = set.grids[0];
        std::size_t inside = 0, border = 0;
        for (std::size_t i = 0; i < points.positions.size(); ++i) {
            const vornVector& p = points.positions[i];
            const bool inL = p.x <= 2.0 || p.y <= 2.0;
            if (points.inside[i]) {
                ++inside;
                EXPECT_TRUE(inL) << p.x << ", " << p.y;
            } else {
                ++border;
                EXPECT_FALSE(inL) << p.x << ", " << p.y;
                EXPECT_TRUE(p.x <= 2.0 + 0.31 || p.y <= 2.0 + 0.31) << p.x << ", " << p.y;
            }
        }
        // Steps of 3.958 / 13: columns and rows 0-6 lie within the L's arms (x or y <= 2), 7 within a step.
        EXPECT_EQ(g.columns, 14);
        EXPECT_EQ(inside, std::size_t(14 * 14 - 7 * 7));
        EXPECT_EQ(border, std::size_t(7 * 2 - 1));
    }
    // A 4 m square as a fan of 400 triangles from one corner, many of them over much of the square.
    ZoneOutline fan;
    fan.name = QStringLiteral("Fan");
    for (int k = 0; k < 400; ++k) {
        const auto rim = [](int i) {
            return i <= 200 ? vornVector(4, 0.02 * i, 0) : vornVector(4 - 0.02 * (i - 200), 4, 0);
        };
        fan.triangles.push_back({vornVector(0, 0, 0), rim(k), rim(k + 1)});
    }
    fan.boundsMin = vornVector(0, 0, 0);
    fan.boundsMax = vornVector(4, 4, 0);
    EvaluationPoints points;
    sampleZones(points, {fan}, Spacing{0.1, 0.3}, 10, {});
    EXPECT_EQ(points.positions.size(), std::size_t(41 * 41));
    EXPECT_EQ(std::count(points.inside.begin(), points.inside.end(), true), 41 * 41);
}

TEST(ZoneSampling, OffsetsAndDegenerateZones) {
    EvaluationPoints points;
    points.positions.push_back({9, 9, 9});  // an earlier sensor point
    points.normals.push_back({0, 0, 1});
    points.normalIndex.push_back(0);
    points.inside.push_back(true);
    points.gridCell.push_back({0, 0});
    // A zone narrower than its inset (0.04 m) has nothing to sample but keeps its grid and offset.
    const SampleSet set = sampleZones(points,
                                      {rectangleOutline(0, 0, 2, 2, 0), rectangleOutline(0, 0, 0.04, 2, 0),
                                       ZoneOutline{}, rectangleOutline(5, 5, 6, 6, 1)},
                                      Spacing{0.1, 0.3}, 0, {});
    ASSERT_EQ(set.zones.size(), 4u);
    ASSERT_EQ(set.grids.size(), 4u);
    ASSERT_EQ(set.offsets.size(), 5u);
    EXPECT_EQ(set.offsets[0], 1u);
    EXPECT_EQ(set.offsets[1], set.offsets[2]);
    EXPECT_EQ(set.offsets[2], set.offsets[3]);
    EXPECT_GT(set.offsets[4], set.offsets[3]);
    EXPECT_EQ(set.offsets.back(), points.positions.size());
    EXPECT_EQ(points.normals.size(), 5u);  // one per zone after the sensor point's
    EXPECT_EQ(set.grids[1].columns, 0);
    EXPECT_FLOAT_EQ(set.grids[1].width, -0.002f);
    expectConsistent(points);
}

// A zone whose grid would hold more samples than an evaluation can keep (a site 100 km across, or
// one of a few km at the fine spacing) is refused before anything is reserved, naming the zone,
// its size, the spacing and the spacing it would need (it threw std::bad_alloc, or reserved tens
// of GB); the points gathered so far stay as they were.
TEST(ZoneSampling, AZoneTooLargeForItsSpacingIsRefusedBeforeAnythingIsReserved) {
    const struct {
        double size;
        Spacing spacing;
        double quality;
        const char* spacing_text;
        const char* remedy;
    } cases[] = {
        {100000.0, Spacing{0.1, 0.3}, 10, "spacing of 0.1 m", "at least 15 m, beyond the coarsest"},
        {100000.0, Spacing{0.1, 0.3}, 0, "spacing of 0.3 m", "at least 15 m, beyond the coarsest"},
        {3000.0, Spacing{0.1, 0.3}, 10, "spacing of 0.1 m", "at least 0.43 m, beyond the coarsest"},
        {800.0, Spacing{0.1, 0.3}, 10, "spacing of 0.1 m", "at least 0.12 m, which a lower render quality"},
        {1000.0, Spacing{0.05, 0.05}, 0, "spacing of 0.05 m", "at least 0.15 m, beyond the coarsest"},
    };
    for (const auto& c : cases) {
        EvaluationPoints points;
        points.normals.push_back({0, 0, 1});
        ZoneOutline zone = rectangleOutline(0, 0, c.size, c.size, 0.85);
        zone.name = QStringLiteral("w_site");
        try {
            sampleZones(points, {zone}, c.spacing, c.quality, {});
            ADD_FAILURE() << c.size << " m was sampled";
        } catch (const ZoneTooLarge& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("\"w_site\""), std::string::npos) << text;
            EXPECT_NE(text.find(c.spacing_text), std::string::npos) << text;
            EXPECT_NE(text.find(QString::number(c.size - 0.042, 'f', 1).toStdString() + " m by"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(c.remedy), std::string::npos) << text;
        }
        EXPECT_EQ(points.normals.size(), 1u);
        EXPECT_TRUE(points.positions.empty());
        EXPECT_EQ(points.positions.capacity(), 0u);
    }
}

TEST(ZoneSampling, ProgressStaysWithinItsRange) {
    EvaluationPoints points;
    std::vector<double> seen;
    sampleZones(points, {rectangleOutline(0, 0, 4, 3, 0), rectangleOutline(0, 0, 2, 2, 0)}, Spacing{0.1, 0.3},
                10, [&](double p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 0.0);
        EXPECT_LE(seen[i], 1.0);
        if (i) {
            EXPECT_GE(seen[i], seen[i - 1]);
        }
    }
}

// A room with a free-standing square of inner walls: the find_zones zones are the room and the
// square's inside; the islands the square's outer and inner rings.
TEST(ZoneSampling, HouseZonesAreNumberedAndIslandsSubtracted) {
    scene document;
    house& h = document.building;
    addRectangle(h, 10, 8);
    addWall(h, 4, 3, 6, 3, 0.2f, false);
    addWall(h, 6, 3, 6, 5, 0.2f, false);
    addWall(h, 6, 5, 4, 5, 0.2f, false);
    addWall(h, 4, 5, 4, 3, 0.2f, false);
    const std::vector<ZoneOutline> outlines = houseZoneOutlines(document, 0.85);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].name, QStringLiteral("Zone 1"));
    EXPECT_EQ(outlines[1].name, QStringLiteral("Zone 2"));
    for (const auto& t : outlines[0].triangles) EXPECT_DOUBLE_EQ(t[0].z, 0.85);
    // The room loses the square; the square's inside, smaller than either island, keeps its area.
    EXPECT_TRUE(covers(outlines[0], 1.0, 1.0));
    EXPECT_FALSE(covers(outlines[0], 5.0, 4.0));
    EXPECT_FALSE(covers(outlines[0], 3.6, 4.0));
    EXPECT_TRUE(covers(outlines[1], 5.0, 4.0));
    EXPECT_NEAR(outlines[0].boundsMin.x, 0.5, 1e-3);
    EXPECT_NEAR(outlines[0].boundsMax.y, 7.5, 1e-3);

    EvaluationPoints points;
    const SampleSet set = zonesFromHouse(points, document, 0.85, 0, {});
    ASSERT_EQ(set.zones.size(), 2u);
    EXPECT_GT(set.offsets[1], set.offsets[0]);
    EXPECT_GT(set.offsets[2], set.offsets[1]);
}

TEST(ZoneSampling, HouseWorkplaneLeavesOutInnerWallsAndKeepsToTheArea) {
    scene document;
    house& h = document.building;
    addRectangle(h, 6, 4);
    addWall(h, 3, 0, 3, 4, 0.2f, false);
    EvaluationPoints points;
    const SampleSet set = workplaneFromHouse(points, document, 0.85, nullptr, 0, {});
    ASSERT_EQ(set.zones.size(), 1u);
    EXPECT_EQ(set.zones[0].name, QStringLiteral("Workplane"));
    ASSERT_FALSE(points.positions.empty());
    bool onWall = false;
    for (std::size_t i = 0; i < points.positions.size(); ++i)
        if (points.inside[i] && std::fabs(points.positions[i].x - 3.0) < 0.09) onWall = true;
    EXPECT_FALSE(onWall);
    EXPECT_FALSE(covers(houseWorkplaneOutline(document, nullptr, 0.85)[0], 3.0, 2.0));

    // An area thousands of kilometres wide (a project may hold lengths up to 10,000 km): its
    // width in millimetres is beyond an int, and it still holds the whole house.
    for (const float half : {1.5e6f, 9.0e6f}) {
        const WorkplaneArea wide{-half, half, half, -half};
        const std::vector<ZoneOutline> outline = houseWorkplaneOutline(document, &wide, 0.85);
        ASSERT_EQ(outline.size(), 1u);
        EXPECT_TRUE(covers(outline[0], 1.0, 2.0)) << half;
        EXPECT_FALSE(covers(outline[0], 3.0, 2.0)) << half;
    }

    WorkplaneArea area{1.0f, 2.0f, 2.0f, 1.0f};
    EvaluationPoints limited;
    const SampleSet cut = workplaneFromHouse(limited, document, 0.85, &area, 0, {});
    ASSERT_EQ(cut.zones.size(), 1u);
    EXPECT_NEAR(cut.zones[0].boundsMin.x, 1.0, 1e-3);
    EXPECT_NEAR(cut.zones[0].boundsMax.y, 2.0, 1e-3);

    scene empty;
    EvaluationPoints none;
    EXPECT_TRUE(workplaneFromHouse(none, empty, 0.85, nullptr, 0, {}).zones.empty());
}

// Distance of a point from a wall's body in plan (0 inside), for walls along x or y.
double distanceFromWall(const wall& w, bool outer, const vornVector& p) {
    double x0 = std::min(w.start_x, w.end_x), x1 = std::max(w.start_x, w.end_x);
    double y0 = std::min(w.start_y, w.end_y), y1 = std::max(w.start_y, w.end_y);
    if (outer) {  // on the outside of its line
        const double tx = w.normal.x * w.thickness, ty = w.normal.y * w.thickness;
        x0 = std::min(x0, x0 + tx), x1 = std::max(x1, x1 + tx);
        y0 = std::min(y0, y0 + ty), y1 = std::max(y1, y1 + ty);
    } else if (std::fabs(w.start_y - w.end_y) < 1e-6) {
        y0 -= w.thickness / 2.0, y1 += w.thickness / 2.0;
    } else {
        x0 -= w.thickness / 2.0, x1 += w.thickness / 2.0;
    }
    const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
    const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
    return std::hypot(dx, dy);
}

TEST(ZoneSampling, HouseSamplesKeepClearOfEveryWall) {
    for (const double quality : {0.0, 10.0}) {
        SCOPED_TRACE(quality);
        scene document;
        house& h = document.building;
        addRectangle(h, 6, 4);
        addWall(h, 0, 2, 6, 2, 0.15f, false);  // divides the house into two rooms
        addWall(h, 3, 0, 3, 2, 0.1f, false);
        for (int kind = 0; kind < 2; ++kind) {
            EvaluationPoints points;
            const SampleSet set = kind == 0 ? workplaneFromHouse(points, document, 0.85, nullptr, quality, {})
                                            : zonesFromHouse(points, document, 0.85, quality, {});
            ASSERT_FALSE(points.positions.empty());
            double closest = 1e9;
            for (const vornVector& p : points.positions) {
                for (const wall* w = h.outer_walls; w; w = w->next)
                    closest = std::min(closest, distanceFromWall(*w, true, p));
                for (const wall* w = h.inner_walls; w; w = w->next)
                    closest = std::min(closest, distanceFromWall(*w, false, p));
                EXPECT_GT(p.x, 0.0);  // inside the house's inner faces
                EXPECT_LT(p.x, 6.0);
                EXPECT_GT(p.y, 0.0);
                EXPECT_LT(p.y, 4.0);
            }
            EXPECT_GE(closest, wallClearance - 1e-6) << (kind == 0 ? "workplane" : "zones");
            EXPECT_LT(closest, 0.6) << "samples reach up to the walls";
        }
    }
}

TEST(ZoneSampling, ImportedZoneMaterialsAndWorkplane) {
    imported_model model;
    model.materials().resize(3);
    model.materials()[0].name = "wall";
    model.materials()[1].name = "w_kitchen";
    model.materials()[1].zone = 1;
    model.materials()[2].name = "w_empty";
    model.materials()[2].zone = 1;
    model.meshes().resize(3);
    // A wall crossing 0.85 m from x 0 to 4 at y 0, and a zone square at 0.1 m sloping up to 0.2 m.
    model.meshes()[0].triangles = {{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 0}, {4, 0, 2}, {0, 3, 2}};
    model.meshes()[1].triangles = {{1, 1, 0.1}, {2, 1, 0.1}, {2, 2, 0.2},
                                   {1, 1, 0.1}, {2, 2, 0.2}, {1, 2, 0.1}};
    const auto zones = importZoneOutlines(model);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].name, QStringLiteral("w_kitchen"));
    EXPECT_EQ(zones[0].triangles.size(), 2u);
    EXPECT_DOUBLE_EQ(zones[0].boundsMin.z, 0.2);
    EXPECT_DOUBLE_EQ(zones[0].boundsMax.x, 2.0);

    const ZoneOutline plane = importWorkplaneOutline(model, nullptr, 0.85);
    EXPECT_EQ(plane.name, QStringLiteral("Workplane"));
    EXPECT_NEAR(plane.boundsMin.x, 0.0, 1e-6);
    EXPECT_GT(plane.boundsMax.x, 3.5);
    EXPECT_DOUBLE_EQ(plane.boundsMax.z, 0.85);

    // The imported workplane always uses 0.05 m: a 1 m square area gives 20 steps each way.
    WorkplaneArea area{0.0f, 1.042f, 1.042f, 0.0f};
    EvaluationPoints points;
    const SampleSet set = workplaneFromImport(points, model, 0.85, &area, 0, {});
    EXPECT_EQ(set.grids[0].columns, 21);
    EXPECT_EQ(set.grids[0].rows, 21);
}

namespace {

// A table: a top 3 cm thick at `height` over (x0, y0)-(x1, y1) in the piece's own frame, on no legs.
std::shared_ptr<product_model> tableTop(double x0, double y0, double x1, double y1, double height) {
    return front_end_test::box_model({{x0, x1, y0, y1, height - 0.03, height}});
}

void addFurniture(house& h, std::shared_ptr<product_model> model, float x, float y, float rotation) {
    auto item = std::make_unique<furniture_item>();
    item->model = std::move(model);
    item->x = x;
    item->y = y;
    item->rotation = rotation;
    h.furniture.push_back(std::move(item));
}

}  // namespace

// Samples inside or under furniture or a custom object reaching above the work plane are left
// out (their light is not the plane's); a desk below the plane leaves the samples above it.
TEST(ZoneSampling, NoSampleLiesInsideOrUnderAnObjectAboveTheWorkPlane) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "workplane" : "zones");
        scene document;
        house& h = document.building;
        addRectangle(h, 6, 4);
        EvaluationPoints bare;
        const SampleSet all = kind == 0 ? workplaneFromHouse(bare, document, 0.85, nullptr, 10, {})
                                        : zonesFromHouse(bare, document, 0.85, 10, {});

        addFurniture(h, tableTop(-0.8, -0.4, 0.8, 0.4, 0.72), 1.5f, 1.0f, 0.0f);   // a desk below the plane
        addFurniture(h, tableTop(-0.5, -0.3, 0.5, 0.3, 1.05), 4.5f, 1.0f, 90.0f);  // a counter above it
        custom_object cabinet;
        cabinet.x = 3.0f;
        cabinet.y = 3.2f;
        cabinet.length = 1.0f;
        cabinet.thickness = 0.4f;
        cabinet.height = 1.8f;
        h.custom_objects.push_back(cabinet);
        EvaluationPoints points;
        const SampleSet set = kind == 0 ? workplaneFromHouse(points, document, 0.85, nullptr, 10, {})
                                        : zonesFromHouse(points, document, 0.85, 10, {});
        expectConsistent(points);
        ASSERT_EQ(set.offsets.size(), set.zones.size() + 1);
        EXPECT_EQ(set.offsets.back(), points.positions.size());
        std::set<std::pair<int, int>> cells;
        for (std::size_t i = 0; i < points.positions.size(); ++i) {
            const vornVector& p = points.positions[i];
            // The counter turned by 90 degrees covers 0.6 m along x and 1 m along y.
            EXPECT_FALSE(std::fabs(p.x - 4.5) < 0.3 && std::fabs(p.y - 1.0) < 0.5) << p.x << ' ' << p.y;
            EXPECT_FALSE(std::fabs(p.x - 3.0) < 0.5 && std::fabs(p.y - 3.2) < 0.2) << p.x << ' ' << p.y;
            cells.insert(points.gridCell[i]);
        }
        EXPECT_EQ(cells.size(), points.positions.size()) << "one sample a cell";
        // What is left out is exactly the two objects' footprints (1 m x 0.6 m and 1 m x 0.4 m at
        // 0.1 m spacing: about 60 and 40 samples); the desk leaves all of its samples.
        const std::size_t dropped = bare.positions.size() - points.positions.size();
        EXPECT_GE(dropped, 70u);
        EXPECT_LE(dropped, 140u);
        bool aboveDesk = false;
        for (const vornVector& p : points.positions)
            if (std::fabs(p.x - 1.5) < 0.7 && std::fabs(p.y - 1.0) < 0.3) aboveDesk = true;
        EXPECT_TRUE(aboveDesk);
        EXPECT_EQ(all.grids.size(), set.grids.size());
    }
}
