// What plan pictures leave out: off the floor, in inner walls, inside and under objects over the
// work plane; one grey hatch for all of it, in rendered and annual pictures, named in the legend.
#include "left_out_areas.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <set>

#include "../model/plan_test_util.h"
#include "cbdm_zone_manager.h"
#include "custom_object.h"
#include "dovuvuda_autonomy_toolset.h"
#include "false_color_map.h"
#include "false_color_settings.h"
#include "location_settings.h"
#include "render_settings.h"
#include "result_image.h"
#include "scene.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"
#include "weather_data.h"

using namespace render_output;

namespace {

// The 10 x 4 m test house with an inner wall at x = 7 and a 1.2 x 0.6 m cupboard, 1.8 m tall,
// standing at (4, 2); a 0.5 m stool at (2, 3) stays below the plane.
void furnish(scene& document) {
    house& h = document.building;
    plan_test_rectangle(h, false);
    auto* inner = new wall(7.0f, 0.0f, 2.5f);
    inner->end_x = 7.0f;
    inner->end_y = 4.0f;
    inner->thickness = 0.2f;
    h.append_inner_wall(inner);
    custom_object cupboard;
    cupboard.x = 4.0f;
    cupboard.y = 2.0f;
    cupboard.length = 1.2f;
    cupboard.thickness = 0.6f;
    cupboard.height = 1.8f;
    h.custom_objects.push_back(cupboard);
    custom_object stool = cupboard;
    stool.x = 2.0f;
    stool.y = 3.0f;
    stool.height = 0.5f;
    h.custom_objects.push_back(stool);
}

// One of the hatch's two greys.
bool isHatch(QRgb p) {
    p |= 0xFF000000u;
    return p == qRgb(120, 120, 120) || p == qRgb(200, 200, 200);
}

// The 12 x 9 m plan from (-1, -2.5) at 100 pixels a metre.
constexpr int kWidth = 1200, kHeight = 900;
QPoint pixelOf(double x, double y) {
    return QPoint(int((x + 1.0) * 100.0), int((6.5 - y) * 100.0));
}

}  // namespace

TEST(LeftOutAreas, RenderedPlanHatchesOffTheFloorInnerWallsAndWhatRisesAboveThePlane) {
    scene document;
    furnish(document);
    const LeftOutAreas areas = LeftOutAreas::ofScene(document, 0.85);
    ASSERT_FALSE(areas.empty());
    const QTransform toImage = LeftOutAreas::renderedPicture(-1.0, 11.0, -2.5, 6.5, kWidth, kHeight);
    const QImage hatch = areas.overlay(toImage, kWidth, kHeight, true).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(hatch.isNull());
    struct Case {
        double x, y;
        bool leftOut;
        const char* what;
    } cases[] = {{2.0, 1.0, false, "the floor"},
                 {-0.5, -0.5, true, "outside the house"},
                 {7.0, 2.0, true, "the inner wall"},
                 {4.0, 2.0, true, "the cupboard"},
                 {4.55, 2.25, true, "the cupboard's corner"},
                 {4.7, 2.0, false, "beside the cupboard"},
                 {2.0, 3.0, false, "over the stool"},
                 {10.5, 2.0, true, "beyond the last wall"}};
    for (const Case& c : cases) {
        const QRgb p = hatch.pixel(pixelOf(c.x, c.y));
        EXPECT_EQ(qAlpha(p) != 0, c.leftOut) << c.what;
        if (c.leftOut) {
            EXPECT_TRUE(isHatch(p)) << c.what;
        }
    }
    // The cupboard by its outline: 1.2 x 0.6 m is 7,200 pixels, whatever grid the samples had.
    int cupboard = 0;
    for (int y = pixelOf(0, 3.0).y(); y < pixelOf(0, 1.0).y(); ++y)
        for (int x = pixelOf(3.0, 0).x(); x < pixelOf(5.0, 0).x(); ++x)
            if (qAlpha(hatch.pixel(x, y)) != 0) ++cupboard;
    EXPECT_NEAR(cupboard, 7200, 150);

    // A zone's own picture shows only its zone: the objects are hatched, the world about it not.
    const QImage zone = areas.overlay(toImage, kWidth, kHeight, false).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(zone.isNull());
    EXPECT_NE(qAlpha(zone.pixel(pixelOf(4.0, 2.0))), 0);
    EXPECT_EQ(qAlpha(zone.pixel(pixelOf(-0.5, -0.5))), 0);
    // An empty house leaves nothing to hatch in a zone's picture.
    scene bare;
    plan_test_rectangle(bare.building, false);
    EXPECT_TRUE(LeftOutAreas::ofScene(bare, 0.85).overlay(toImage, kWidth, kHeight, false).isNull());
}

// An imported model has no walls of its own kind: where the plane cuts its solids (a wall here)
// is left out, and so is what lies off its work plane; the room beside the wall is computed.
TEST(LeftOutAreas, ImportedSolidsCutByThePlaneAreLeftOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString obj = dir.filePath("wall.obj");
    {
        QFile f(obj);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two walls 0.3 x 4 x 2.5 m, at x 0..0.3 and 5.7..6, and a floor between them.
        int first = 1;
        for (const double x0 : {0.0, 5.7}) {
            const double x1 = x0 + 0.3;
            for (int k = 0; k < 8; ++k)
                f.write(QStringLiteral("v %1 %2 %3\n")
                            .arg(k & 1 ? x1 : x0)
                            .arg(k & 2 ? 4.0 : 0.0)
                            .arg(k & 4 ? 2.5 : 0.0)
                            .toLatin1());
            const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
            for (const auto& q : faces)
                f.write(QStringLiteral("f %1 %2 %3 %4\n")
                            .arg(first + q[0])
                            .arg(first + q[1])
                            .arg(first + q[2])
                            .arg(first + q[3])
                            .toLatin1());
            first += 8;
        }
        f.write("v 0 0 0\nv 6 0 0\nv 6 4 0\nv 0 4 0\nf 17 18 19 20\n");
    }
    scene document;
    ASSERT_TRUE(document.imported.import_obj(obj));
    document.imported_flag = 1;
    const LeftOutAreas areas = LeftOutAreas::ofScene(document, 0.85);
    const QTransform toImage = LeftOutAreas::renderedPicture(-1.0, 11.0, -2.5, 6.5, kWidth, kHeight);
    const QImage hatch = areas.overlay(toImage, kWidth, kHeight, true).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(hatch.isNull());
    EXPECT_TRUE(isHatch(hatch.pixel(pixelOf(0.15, 2.0)))) << "inside the wall";
    EXPECT_EQ(qAlpha(hatch.pixel(pixelOf(3.0, 2.0))), 0) << "the room";
    EXPECT_TRUE(isHatch(hatch.pixel(pixelOf(8.0, 2.0)))) << "off the work plane";
}

// A room 4 x 3 m inside walls 0.3 m thick whose south wall has an opening at the work plane
// (x 1.5 to 2.5), glazed by a pane 2 cm thick in the middle of the wall: the plane in the opening
// outside the pane is outdoors and hatched, that inside it and the room are computed. A doorway
// without a door (in the north wall) leaves the room beyond it computed past the opening's depth.
TEST(LeftOutAreas, ImportedOpeningsOutsideTheGlassAreLeftOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString obj = dir.filePath("room.obj");
    {
        QFile f(obj);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        struct Box {
            double x0, y0, x1, y1;
        };
        const Box boxes[] = {{-0.3, -0.3, 1.5, 0.0}, {2.5, -0.3, 4.3, 0.0}, {1.5, -0.16, 2.5, -0.14},
                             {-0.3, 0.0, 0.0, 3.0},  {4.0, 0.0, 4.3, 3.0},  {-0.3, 3.0, 1.0, 3.3},
                             {2.0, 3.0, 4.3, 3.3}};
        int first = 1;
        for (const Box& b : boxes) {
            for (int k = 0; k < 8; ++k)
                f.write(QStringLiteral("v %1 %2 %3\n")
                            .arg(k & 1 ? b.x1 : b.x0)
                            .arg(k & 2 ? b.y1 : b.y0)
                            .arg(k & 4 ? 2.5 : 0.0)
                            .toLatin1());
            const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
            for (const auto& q : faces)
                f.write(QStringLiteral("f %1 %2 %3 %4\n")
                            .arg(first + q[0])
                            .arg(first + q[1])
                            .arg(first + q[2])
                            .arg(first + q[3])
                            .toLatin1());
            first += 8;
        }
    }
    scene document;
    ASSERT_TRUE(document.imported.import_obj(obj));
    document.imported_flag = 1;
    const LeftOutAreas areas = LeftOutAreas::ofScene(document, 0.85);
    const QTransform toImage = LeftOutAreas::renderedPicture(-1.0, 11.0, -2.5, 6.5, kWidth, kHeight);
    const QImage hatch = areas.overlay(toImage, kWidth, kHeight, true).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(hatch.isNull());
    EXPECT_TRUE(isHatch(hatch.pixel(pixelOf(2.0, -0.25)))) << "the opening outside the pane";
    EXPECT_TRUE(isHatch(hatch.pixel(pixelOf(2.0, -0.15)))) << "the pane";
    EXPECT_EQ(qAlpha(hatch.pixel(pixelOf(2.0, -0.05))), 0) << "the opening inside the pane";
    EXPECT_EQ(qAlpha(hatch.pixel(pixelOf(2.0, 1.5))), 0) << "the room";
    EXPECT_TRUE(isHatch(hatch.pixel(pixelOf(1.5, 3.2)))) << "the doorway";
    EXPECT_EQ(qAlpha(hatch.pixel(pixelOf(1.5, 2.0))), 0) << "the room beyond the doorway";
    // A zone's picture hatches only what is cut: the openings are part of what lies off the plane.
    const QImage zone = areas.overlay(toImage, kWidth, kHeight, false).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(zone.pixel(pixelOf(2.0, -0.25))), 0);
}

TEST(LeftOutAreas, TheHatchIsNoColourOfAnyMap) {
    installPredefinedFalseColorMapNames();
    QImage tile(16, 16, QImage::Format_RGB32);
    QPainter(&tile).fillRect(tile.rect(), LeftOutAreas::hatch());
    std::set<QRgb> hatch;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) hatch.insert(tile.pixel(x, y));
    ASSERT_EQ(hatch.size(), 2u) << "two greys, so it reads as a pattern";
    for (const FalseColorMap& map : predefinedFalseColorMaps())
        for (int i = 0; i <= 256; ++i) {
            const auto c = map.colorAt(float(i) / 256.0f);
            const int r = int(c[0] * 255.0f), g = int(c[1] * 255.0f), b = int(c[2] * 255.0f);
            EXPECT_GT(std::abs(r - g) + std::abs(g - b) + std::abs(r - b), 20)
                << map.name().toStdString() << ' ' << i;
        }
}

// The annual work plane: the cupboard is hatched by its outline over the interpolated values, the
// values about it stay, and the legend names what is hatched.
TEST(LeftOutAreas, AnnualPlanPictureShowsTheCupboardByItsOutline) {
    installPredefinedFalseColorMapNames();
    scene document;
    furnish(document);
    weather_data weather;
    for (int h = 0; h < 24; ++h) {
        weather.time_stamps.push_back(QDateTime(QDate(2026, 6, 1), QTime(h, 0)));
        weather.diffuse_horizontal_illuminance.push_back(h >= 6 && h < 18 ? 10000.0f : 0.0f);
    }
    // One zone over the floor's left part, 0.3 m cells, every sample lit all day.
    AnnualZone plane;
    plane.name = QStringLiteral("Workplane");
    plane.triangles = {{vornVector(0, 0, 0), vornVector(6.9, 0, 0), vornVector(6.9, 4, 0)},
                       {vornVector(0, 0, 0), vornVector(6.9, 4, 0), vornVector(0, 4, 0)}};
    plane.gridOrigin = vornVector(0, 0, 0.85);
    plane.gridWidth = 6.9f;
    plane.gridDepth = 4.0f;
    plane.gridColumns = 24;
    plane.gridRows = 14;
    for (int c = 0; c < 24; ++c)
        for (int r = 0; r < 14; ++r) {
            AnnualSample s;
            s.position = vornVector(0.3 * c, 0.3 * r, 0.85);
            s.column = c;
            s.row = r;
            s.inside = true;
            s.value.assign(24, 1000.0f);
            plane.samples.push_back(std::move(s));
        }
    false_color_settings scale;
    render_settings settings;
    location_settings where;
    CbdmZoneManager manager(
        kWidth, kHeight, -1.0f, 11.0f, 6.5f, -2.5f, weather, where, {plane},
        CbdmToolsets{
            .dovuvudaAutonomy = std::make_unique<DovuvudaAutonomyToolset>(scale, settings),
            .udi = std::make_unique<UdiToolset>(scale, settings),
            .totalAnnualIlluminance = std::make_unique<TotalAnnualIlluminanceToolset>(scale, settings)},
        QImage());
    manager.setLeftOutAreas(LeftOutAreas::ofScene(document, 0.85));
    QSignalSpy done(&manager, &ZoneManager::doneGeneratingZones);
    manager.start();
    ASSERT_TRUE(done.wait(20000) || done.count() > 0);
    const QImage picture = manager.zoneImage(0).image;
    // The zone's picture sits half a pixel off the rendered one: read the middles of areas.
    EXPECT_TRUE(isHatch(picture.pixel(pixelOf(4.0, 2.0)))) << "the cupboard";
    EXPECT_TRUE(isHatch(picture.pixel(pixelOf(3.6, 2.0)))) << "inside its outline, where no cell is empty";
    EXPECT_FALSE(isHatch(picture.pixel(pixelOf(4.8, 2.0)))) << "beside it";
    EXPECT_FALSE(isHatch(picture.pixel(pixelOf(1.0, 1.0)))) << "the lit floor";
    EXPECT_TRUE(isHatch(picture.pixel(pixelOf(-0.5, 2.0)))) << "off the floor: the same hatch";
    EXPECT_TRUE(manager.legendDescription().notComputed);
}

TEST(LeftOutAreas, LegendNamesTheHatchOnlyWhenThePictureHasIt) {
    installPredefinedFalseColorMapNames();
    for (bool notComputed : {false, true}) {
        LegendDescription legend(QStringLiteral("DF"), QStringLiteral("%"), FalseColor,
                                 predefinedFalseColorMaps().front(), 0.0f, 8.0f, 2);
        legend.notComputed = notComputed;
        QImage strip(120, 700, QImage::Format_RGB32);
        strip.fill(Qt::black);
        {
            QPainter painter(&strip);
            legend.paint(painter, QPoint(0, 0), strip.width(), strip.height());
        }
        int hatch = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                if (isHatch(strip.pixel(x, y))) ++hatch;
        EXPECT_EQ(hatch > 20, notComputed);
    }
}
