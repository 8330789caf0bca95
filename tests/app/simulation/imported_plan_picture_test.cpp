// The daylight-factor plan picture of an imported model at the default quality, end to end on the
// delivered plug-ins: a room 4 x 3 m inside walls, floor and ceiling slabs 0.25 m thick (closed
// solids, as a building model's converter writes them), lit through one small window in its north
// wall above the work plane. At 16 samples a pixel a quarter of such a room's rendered pixels read
// no light at all, and a picture that took them for walls was speckled black.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "io/imported_floor.h"
#include "io/imported_model.h"
#include "project_file.h"
#include "scene.h"
#include "solmere_test_paths.h"

namespace {

using engine_test::PluginFolder;

struct Box {
    double x0, y0, z0, x1, y1, z1;
};

// The room as an OBJ file with its MTL file in `dir`; returns the OBJ file's path.
QString write_room(const QTemporaryDir& dir) {
    const double t = 0.25, w = 4.0, d = 3.0, h = 2.6;
    const std::vector<Box> solids = {
        {-t, -t, -t, w + t, d + t, 0.0},   // floor slab
        {-t, -t, h, w + t, d + t, h + t},  // ceiling slab
        {-t, -t, 0.0, w + t, 0.0, h},      // south wall
        {-t, 0.0, 0.0, 0.0, d, h},         // west wall
        {w, 0.0, 0.0, w + t, d, h},        // east wall
        {-t, d, 0.0, 1.6, d + t, h},       // north wall, west of the window
        {2.4, d, 0.0, w + t, d + t, h},    // east of it
        {1.6, d, 0.0, 2.4, d + t, 1.0},    // under it
        {1.6, d, 2.2, 2.4, d + t, h},      // over it
    };
    QFile mtl(dir.filePath("room.mtl"));
    EXPECT_TRUE(mtl.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream(&mtl)
        << "newmtl wall_mat\nKd 0.5 0.5 0.5\n\nnewmtl glass_mat\nKd 0 0 0\nTf 0.6 0.6 0.6\nd 0.4\n";
    const QString path = dir.filePath("room.obj");
    QFile obj(path);
    EXPECT_TRUE(obj.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&obj);
    out << "mtllib room.mtl\n";
    int base = 0, index = 0;
    for (const Box& b : solids) {
        out << "g solid" << index++ << "\nusemtl wall_mat\n";
        for (int k = 0; k < 8; ++k)
            out << "v " << (k & 1 ? b.x1 : b.x0) << ' ' << (k & 2 ? b.y1 : b.y0) << ' '
                << (k & 4 ? b.z1 : b.z0) << '\n';
        // Six faces, counter-clockwise seen from outside.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces)
            out << "f " << base + f[0] + 1 << ' ' << base + f[1] + 1 << ' ' << base + f[2] + 1 << ' '
                << base + f[3] + 1 << '\n';
        base += 8;
    }
    out << "g pane\nusemtl glass_mat\n";
    out << "v 1.6 3.1 1.0\nv 2.4 3.1 1.0\nv 2.4 3.1 2.2\nv 1.6 3.1 2.2\n";
    out << "f " << base + 1 << ' ' << base + 2 << ' ' << base + 3 << ' ' << base + 4 << '\n';
    return path;
}

class ImportedPlanPicture : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        if (!PluginFolder::delivered_plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(document.imported.import_obj(write_room(dir)));
        document.imported_flag = 1;
        document.location.sky_type = 1;  // CIE overcast
        document.render.simulation_kind = 0;
        document.render.result_type = 2;  // daylight factor
        document.render.quality = 0.0f;
        document.current_camera.type = 0;
        document.current_camera.plan_area.set = 0;
        // As an import sets it: the work plane 0.85 m over the lowest floor.
        const float z = lowest_floor_height(document.imported) + 0.85f;
        EXPECT_NEAR(z, 0.85f, 1e-4f);
        document.current_camera.plan_view_height = document.current_camera.section_height =
            document.current_camera.third_height = z;
    }

    QTemporaryDir dir;
    scene document;
    PluginFolder folder{PluginFolder::Kind::delivered};
};

// At two sizes: beyond the window's light pool and 0.3 m and more from the walls, neighbouring
// pixels differ by no more than 0.05 points of daylight factor, and no pixel of the room reads
// less than a fifth of its median.
TEST_P(ImportedPlanPicture, IsSmoothAtTheDefaultQuality) {
    const int width = GetParam(), height = width * 5 / 8;
    document.render.width = width;
    document.render.height = height;
    bool completed = false;
    const std::vector<float> df = engine_test::render_luma_percent(document, width, height, completed);
    ASSERT_TRUE(completed);
    auto at = [&](int x, int y) { return df[static_cast<size_t>(y) * width + x]; };

    // The room: the lit run of the middle row and of the middle column through the picture's centre.
    const int cx = width / 2, cy = height / 2;
    ASSERT_GT(at(cx, cy), 0.0f);
    int x0 = cx, x1 = cx, y0 = cy, y1 = cy;
    while (x0 > 0 && at(x0 - 1, cy) > 0.0f) --x0;
    while (x1 < width - 1 && at(x1 + 1, cy) > 0.0f) ++x1;
    while (y0 > 0 && at(cx, y0 - 1) > 0.0f) --y0;
    while (y1 < height - 1 && at(cx, y1 + 1) > 0.0f) ++y1;
    const double per_metre = (x1 - x0 + 1) / 4.0;
    EXPECT_NEAR((y1 - y0 + 1) / per_metre, 3.0, 0.1) << "the room's depth";

    std::vector<float> room;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) room.push_back(at(x, y));
    std::nth_element(room.begin(), room.begin() + room.size() / 2, room.end());
    const float median = room[room.size() / 2];
    ASSERT_GT(median, 0.1f);
    // The pixels at the walls' faces lie partly inside the walls.
    int dark = 0;
    for (int y = y0 + 1; y < y1; ++y)
        for (int x = x0 + 1; x < x1; ++x) dark += at(x, y) < median / 5.0f;
    EXPECT_EQ(dark, 0) << "of " << room.size() << " pixels below " << median / 5.0f << " %";

    // Beyond the window's light pool (the back half of the room), where the light changes by less
    // than the bound from one pixel to the next.
    const int margin = static_cast<int>(std::ceil(0.3 * per_metre));
    double worst = 0.0;
    for (int y = (y0 + y1) / 2; y <= y1 - margin; ++y)
        for (int x = x0 + margin; x <= x1 - margin; ++x) {
            worst = std::max(worst, double(std::fabs(at(x, y) - at(x + 1, y))));
            worst = std::max(worst, double(std::fabs(at(x, y) - at(x, y + 1))));
        }
    RecordProperty("median_df_percent", std::to_string(median));
    RecordProperty("largest_neighbour_difference", std::to_string(worst));
    EXPECT_LE(worst, 0.05);
}

INSTANTIATE_TEST_SUITE_P(TwoSizes, ImportedPlanPicture, ::testing::Values(320, 480));

// The example house's daylight-factor plan at the default quality, at the Low preset's size and at
// a smaller custom one (the guide's picture): along every wall the plane ends at, the column or row
// at the wall's face reads within 10 % of the two beside it (at 960 x 600 the columns at the west
// and east walls' faces read about half of them: the light there times the part of the pixel over
// the plane), and the rooms' corners hold no blocks of false light.
class HousePlanPicture : public ::testing::TestWithParam<int> {};

TEST_P(HousePlanPicture, PixelsAtTheWallsReadAsTheirNeighbours) {
    engine_test::ensure_application();
    if (!PluginFolder::delivered_plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
    PluginFolder folder{PluginFolder::Kind::delivered};
    scene document;
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document));
    const int width = GetParam(), height = width * 5 / 8;
    document.location.sky_type = 1;
    document.render.simulation_kind = 0;
    document.render.result_type = 2;
    document.render.quality = 0.0f;
    document.render.width = width;
    document.render.height = height;
    document.current_camera.type = 0;
    document.current_camera.plan_area.set = 0;
    bool completed = false;
    const std::vector<float> df = engine_test::render_luma_percent(document, width, height, completed);
    ASSERT_TRUE(completed);
    auto at = [&](int x, int y) { return df[static_cast<size_t>(y) * width + x]; };
    // Every run of at least 20 lit pixels along the middle half of the rows and of the columns,
    // checked at both ends; furniture (off the plane) ends runs too.
    int ends = 0;
    auto check = [&](int count, const auto& value, const char* what, int line) {
        int k = 0;
        while (k < count) {
            if (!(value(k) > 0.0f)) {
                ++k;
                continue;
            }
            int end = k;
            while (end < count && value(end) > 0.0f) ++end;
            if (end - k >= 20)
                for (const auto& [edge, step] : {std::pair{k, 1}, std::pair{end - 1, -1}}) {
                    const double beside = 0.5 * (value(edge + step) + value(edge + 2 * step));
                    EXPECT_NEAR(value(edge) / beside, 1.0, 0.1) << what << " " << line << " at " << edge;
                    ++ends;
                }
            k = end;
        }
    };
    for (int y = height / 4; y < 3 * height / 4; y += 7)
        check(
            width, [&](int x) { return at(x, y); }, "row", y);
    for (int x = width / 4; x < 3 * width / 4; x += 7)
        check(
            height, [&](int y) { return at(x, y); }, "column", x);
    EXPECT_GT(ends, 40);

    // In the rooms' corners the light changes smoothly: one pixel whose samples had found a bright
    // spot of the photon maps, spread by the filter and cut off by the two walls, lit blocks there
    // (in the bottom-left corner of the left room at 960 x 600) whose edges stepped by 0.4 points.
    int corners = 0;
    for (int x = 0; x < width;) {
        const int y = height / 10;  // above the door between the rooms and the table
        if (!(at(x, y) > 0.0f)) {
            ++x;
            continue;
        }
        int x1 = x;
        while (x1 + 1 < width && at(x1 + 1, y) > 0.0f) ++x1;
        if (x1 - x + 1 >= width / 8) {
            const int cx = x + (x1 - x) / 4;
            int y0 = y, y1 = y;
            while (y0 > 0 && at(cx, y0 - 1) > 0.0f) --y0;
            while (y1 + 1 < height && at(cx, y1 + 1) > 0.0f) ++y1;
            const int side = (x1 - x + 1) / 8;
            for (const auto& [qx, qy] :
                 {std::pair{x, y0}, std::pair{x1 - side + 1, y0}, std::pair{x, y1 - side + 1},
                  std::pair{x1 - side + 1, y1 - side + 1}}) {
                double worst = 0.0;
                for (int v = qy; v < qy + side; ++v)
                    for (int u = qx; u < qx + side; ++u) {
                        if (!(at(u, v) > 0.0f)) continue;
                        if (u + 1 < qx + side && at(u + 1, v) > 0.0f)
                            worst = std::max(worst, double(std::fabs(at(u, v) - at(u + 1, v))));
                        if (v + 1 < qy + side && at(u, v + 1) > 0.0f)
                            worst = std::max(worst, double(std::fabs(at(u, v) - at(u, v + 1))));
                    }
                EXPECT_LE(worst, 0.25) << "the corner at " << qx << " " << qy;
                ++corners;
            }
        }
        x = x1 + 1;
    }
    EXPECT_EQ(corners, 8) << "two rooms";
}

INSTANTIATE_TEST_SUITE_P(TwoSizes, HousePlanPicture, ::testing::Values(960, 1280));

}  // namespace
