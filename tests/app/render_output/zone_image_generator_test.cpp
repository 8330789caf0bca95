#include "zone_image_generator.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace render_output;

namespace {

// A rectangular zone of two triangles with a cols × rows grid of samples of value f(col, row).
Zone<float> rectangleZone(double w, double d, int cols, int rows, float (*f)(int, int), bool valid = true) {
    Zone<float> z;
    z.name = "Room";
    z.triangles = {{vornVector(0, 0, 0), vornVector(w, 0, 0), vornVector(w, d, 0)},
                   {vornVector(0, 0, 0), vornVector(w, d, 0), vornVector(0, d, 0)}};
    z.gridOrigin = vornVector(0, 0, 0.8);
    z.gridWidth = float(w);
    z.gridDepth = float(d);
    z.gridColumns = cols;
    z.gridRows = rows;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            ZoneMeasurementSample<float> s;
            s.position = vornVector(w * c / std::max(1, cols - 1), d * r / std::max(1, rows - 1), 0.8);
            s.value = f(c, r);
            s.column = c;
            s.row = r;
            s.inside = valid;
            z.samples.push_back(s);
        }
    return z;
}

struct Progress {
    double value;
    bool done;
};

// Runs one generation to its end and returns every progress report.
std::vector<Progress> generateAndWait(ZoneMeasurementImageGenerator& gen,
                                      const std::vector<Zone<float>>& zones, int W, int H,
                                      const ZoneImageFraming& framing, std::vector<std::vector<Rgb>>& images,
                                      std::vector<std::vector<bool>>& masks, double scale = 1.0) {
    std::vector<Progress> reports;
    QObject::connect(&gen, &ZoneMeasurementImageGenerator::progress, &gen, [&reports](double p, bool done) {
        reports.push_back({p, done});
    });
    QSignalSpy spy(&gen, &ZoneMeasurementImageGenerator::progress);
    gen.generate(zones, scale, W, H, framing, images, masks);
    QElapsedTimer timer;
    timer.start();
    while ((reports.empty() || !reports.back().done) && timer.elapsed() < 20000) spy.wait(50);
    QObject::disconnect(&gen, nullptr, &gen, nullptr);
    return reports;
}

float ramp(int c, int) {
    return float(c);
}

}  // namespace

TEST(ZoneImages, TheGridTakesTheZonesCountsAndExtents) {
    const ZoneSamplingGrid zone{vornVector(1, 2, 0.8), 3.5f, 1.25f, -2, 7};
    const ZoneGrid grid = zoneGridOf(zone);
    EXPECT_EQ(grid.columns, 0u);  // a negative count is none
    EXPECT_EQ(grid.rows, 7u);
    EXPECT_EQ(grid.origin, zone.gridOrigin);
    EXPECT_EQ(grid.sizeX, 3.5);
    EXPECT_EQ(grid.sizeY, 1.25);
    EXPECT_TRUE(grid.values.empty());
    EXPECT_TRUE(grid.present.empty());
}

TEST(ZoneImages, BilinearCentreOfTwoByTwo) {
    ZoneGrid g;
    g.columns = 2;
    g.rows = 2;
    g.values = {0, 1, 2, 3};  // column * rows + row
    EXPECT_FLOAT_EQ(g.bilinear(0.5, 0.5), 1.5f);
    EXPECT_FLOAT_EQ(g.bilinear(0.0, 0.0), 0.0f);
    EXPECT_FLOAT_EQ(g.bilinear(1.0, 1.0), 3.0f);
    EXPECT_FLOAT_EQ(g.bilinear(1.0, 0.0), 2.0f);
}

TEST(ZoneImages, NoZonesReportsDoneAfterThePoll) {
    ZoneMeasurementImageGenerator gen;
    std::vector<std::vector<Rgb>> images;
    std::vector<std::vector<bool>> masks;
    QElapsedTimer timer;
    timer.start();
    const auto reports = generateAndWait(gen, {}, 10, 10, ZoneImageFraming::fit(1.0), images, masks);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].value, 0.0);
    EXPECT_FALSE(reports[0].done);
    EXPECT_EQ(reports[1].value, 1.0);
    EXPECT_TRUE(reports[1].done);
    EXPECT_GE(timer.elapsed(), 90);
}

TEST(ZoneImages, ZoneWithoutValidSamplesIsLeftAlone) {
    ZoneMeasurementImageGenerator gen;
    std::vector<std::vector<Rgb>> images(1, std::vector<Rgb>(100, Rgb{7, 7, 7}));
    std::vector<std::vector<bool>> masks(1, std::vector<bool>(100, true));
    const auto reports = generateAndWait(gen, {rectangleZone(4, 2, 5, 3, ramp, false)}, 10, 10,
                                         ZoneImageFraming::fit(1.0), images, masks);
    EXPECT_EQ(gen.taskCount(), 0u);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().done);
    for (const Rgb& p : images[0]) EXPECT_EQ(p[0], 7.0f);
    for (bool b : masks[0]) EXPECT_TRUE(b);
}

TEST(ZoneImages, EmptyPixelRectangleRunsOneEmptyTask) {
    // A zone far narrower than a pixel: all of it lands in one column.
    Zone<float> z = rectangleZone(0.001, 2, 2, 3, ramp);
    ZoneMeasurementImageGenerator gen;
    std::vector<std::vector<Rgb>> images(1, std::vector<Rgb>(100));
    std::vector<std::vector<bool>> masks(1, std::vector<bool>(100, false));
    const auto reports =
        generateAndWait(gen, {z}, 10, 10, ZoneImageFraming::area(-10, 10, 10, -10), images, masks);
    EXPECT_EQ(gen.taskCount(), 1u);
    EXPECT_TRUE(reports.back().done);

    // The task alone: (0, false), then (1, true).
    ZoneGrid grid;
    ZoneImageView view;
    const triangle_cells outline({}, 0.0, 0.0, 0.0, 0.0);
    std::vector<Rgb> image;
    std::vector<bool> mask;
    ZoneMeasurementImageGeneratorTask* task =
        new ZoneMeasurementImageGeneratorTask(0, &outline, &grid, &view, 0, 0, &image, &mask);
    task->setAutoDelete(false);
    std::vector<Progress> seen;
    QObject::connect(
        task, &ZoneMeasurementImageGeneratorTask::progress, task,
        [&seen](uint, double p, bool done) {
            seen.push_back({p, done});
        },
        Qt::DirectConnection);
    task->run();
    delete task;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].value, 0.0);
    EXPECT_FALSE(seen[0].done);
    EXPECT_EQ(seen[1].value, 1.0);
    EXPECT_TRUE(seen[1].done);
}

TEST(ZoneImages, PaintsInterpolatedValuesInsideTheZone) {
    // A 4 m × 2 m room; values rise with the column (0 at x = 0 to 4 at x = 4).
    const int W = 80, H = 60;
    ZoneMeasurementImageGenerator gen;
    std::vector<std::vector<Rgb>> images(1, std::vector<Rgb>(std::size_t(W * H)));
    std::vector<std::vector<bool>> masks(1, std::vector<bool>(std::size_t(W * H), false));
    const auto reports = generateAndWait(gen, {rectangleZone(4, 2, 5, 3, ramp)}, W, H,
                                         ZoneImageFraming::fit(0.9), images, masks, 10.0);
    ASSERT_TRUE(reports.back().done);
    // Progress runs 0, at most 0.2 while preparing, 0.2 to 0.8 while the tasks run, then (1, true).
    EXPECT_EQ(reports.front().value, 0.0);
    bool tasksStarted = false;
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_FALSE(reports[i].done);
        if (reports[i].value > 0.2) tasksStarted = true;
        if (tasksStarted) {
            EXPECT_GE(reports[i].value, 0.2);
            EXPECT_LE(reports[i].value, 0.8);
        } else {
            EXPECT_LE(reports[i].value, 0.2);
        }
    }
    EXPECT_EQ(reports.back().value, 1.0);

    // Framing: grid width 4 / 0.9 over 80 pixels; the zone is centred.
    std::size_t inside = 0;
    float leftMost = 1e9f, rightMost = -1e9f;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t d = std::size_t(x + y * W);
            if (!masks[0][d]) {
                EXPECT_EQ(images[0][d][0], 0.0f);
                continue;
            }
            ++inside;
            EXPECT_GE(images[0][d][0], 0.0f);
            EXPECT_LE(images[0][d][0], 40.0f);
            if (x == 20) leftMost = std::min(leftMost, images[0][d][0]);
            if (x == 60) rightMost = std::max(rightMost, images[0][d][0]);
        }
    // 4 m are 72 pixels, 2 m 36 pixels (half-open rectangle, one row and column short).
    EXPECT_GT(inside, 2000u);
    EXPECT_LT(inside, 72u * 37u);
    EXPECT_LT(leftMost, rightMost);
    // Pixel column 20 lies at x = (20 - 40) / 40 * 4/0.9/2 + 2 ≈ 0.889 m: value 10 × 0.889.
    EXPECT_NEAR(leftMost, 8.889f, 0.01f);
}

// The same room as an imported floor of many small triangles, with triangles of no area among
// them (three points on a line, as triangulations leave them): the same picture to the pixel.
TEST(ZoneImages, ManyTrianglesPaintTheSamePictureAsTwo) {
    const int W = 80, H = 60;
    Zone<float> two = rectangleZone(4, 2, 5, 3, ramp), many = two;
    many.triangles.clear();
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 20; ++j) {
            const double x0 = 0.1 * i, x1 = x0 + 0.1, y0 = 0.1 * j, y1 = y0 + 0.1;
            many.triangles.push_back({vornVector(x0, y0, 0), vornVector(x1, y0, 0), vornVector(x1, y1, 0)});
            many.triangles.push_back({vornVector(x0, y0, 0), vornVector(x1, y1, 0), vornVector(x0, y1, 0)});
        }
    many.triangles.push_back({vornVector(0, 0, 0), vornVector(1, 0, 0), vornVector(3, 0, 0)});
    std::vector<std::vector<Rgb>> images(2, std::vector<Rgb>(std::size_t(W * H)));
    std::vector<std::vector<bool>> masks(2, std::vector<bool>(std::size_t(W * H), false));
    ZoneMeasurementImageGenerator gen;
    ASSERT_TRUE(
        generateAndWait(gen, {two, many}, W, H, ZoneImageFraming::fit(0.9), images, masks, 10.0).back().done);
    EXPECT_GT(std::count(masks[0].begin(), masks[0].end(), true), 2000);
    EXPECT_EQ(masks[1], masks[0]);
    EXPECT_EQ(images[1], images[0]);
}

TEST(ZoneImages, ExplicitAreaAndEdgesCountAsInside) {
    // A 10 × 10 picture of the area 0..10 × 0..10: pixel corners fall on whole metres, so the
    // zone's diagonal edge passes exactly through pixel corners.
    const int W = 10, H = 10;
    Zone<float> z;
    z.triangles = {{vornVector(0, 0, 0), vornVector(8, 0, 0), vornVector(0, 8, 0)}};
    z.gridOrigin = vornVector(0, 0, 0);
    z.gridWidth = 8;
    z.gridDepth = 8;
    z.gridColumns = 2;
    z.gridRows = 2;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) {
            ZoneMeasurementSample<float> s;
            s.value = 1.0f;
            s.column = c;
            s.row = r;
            s.inside = true;
            z.samples.push_back(s);
        }
    ZoneMeasurementImageGenerator gen;
    std::vector<std::vector<Rgb>> images(1, std::vector<Rgb>(100));
    std::vector<std::vector<bool>> masks(1, std::vector<bool>(100, false));
    generateAndWait(gen, {z}, W, H, ZoneImageFraming::area(0, 10, 10, 0), images, masks);
    auto in = [&](int x, int y) { return bool(masks[0][std::size_t(x + (H - 1 - y) * W)]); };
    EXPECT_TRUE(in(0, 0));
    EXPECT_TRUE(in(4, 4));  // on the edge x + y = 8
    EXPECT_TRUE(in(7, 1));  // on the edge
    EXPECT_TRUE(in(0, 7));  // on the edge
    EXPECT_FALSE(in(5, 4));
    EXPECT_FALSE(in(8, 0));  // beyond the half-open rectangle
    EXPECT_FLOAT_EQ(images[0][std::size_t(4 + (H - 1 - 4) * W)][0], 1.0f);
}

TEST(ZoneImages, ManyTasksOfOneZoneKeepEveryMaskBit) {
    // An odd width makes neighbouring task ranges share words of the mask.
    const int W = 333, H = 211;
    ZoneMeasurementImageGenerator gen;
    std::vector<std::vector<Rgb>> images(1, std::vector<Rgb>(std::size_t(W * H)));
    std::vector<std::vector<bool>> masks(1, std::vector<bool>(std::size_t(W * H), false));
    generateAndWait(gen, {rectangleZone(5, 3, 6, 4, ramp)}, W, H, ZoneImageFraming::area(-1, 6, 4, -1),
                    images, masks);
    const ZoneGrid grid{6, 4, vornVector(0, 0, 0), 5, 3, {}, {}};
    const ZoneImageView view = makeZoneImageView(grid, W, H, ZoneImageFraming::area(-1, 6, 4, -1));
    std::size_t expected = 0, actual = 0;
    for (int y = view.y0; y < view.y1; ++y)
        for (int x = view.x0; x < view.x1; ++x) {
            const vornVector w = view.toWorld(x, y);
            if (w.x >= 0 && w.x <= 5 && w.y >= 0 && w.y <= 3) ++expected;
        }
    for (bool b : masks[0]) actual += b ? 1 : 0;
    EXPECT_GT(expected, 10000u);
    EXPECT_EQ(actual, expected);
}

// A cell without a sample (under furniture) lends nothing: the pixels about it take the samples
// that are there, with their weights scaled up, and pixels with none at any corner stay off.
TEST(ZoneImages, CellsWithoutASampleLendNoValue) {
    ZoneGrid g;
    g.columns = 2;
    g.rows = 2;
    g.values = {0, 1, 2, 3};
    g.present = {1, 1, 1, 0};
    float value = -1.0f;
    ASSERT_TRUE(g.bilinear(0.5, 0.5, value));
    EXPECT_FLOAT_EQ(value, 1.0f);  // (0 + 1 + 2) / 3
    ASSERT_TRUE(g.bilinear(1.0, 0.0, value));
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_FALSE(g.bilinear(1.0, 1.0, value)) << "the missing corner alone";
    g.present = {0, 0, 0, 0};
    EXPECT_FALSE(g.bilinear(0.5, 0.5, value));

    // A 4 m x 2 m room at 10 with samples 0.5 m apart, a 1 m x 1 m block of them (columns 3 to 5,
    // rows 1 to 3) missing: every painted pixel reads 10, and the block's middle is left off.
    const int W = 80, H = 60;
    Zone<float> zone = rectangleZone(4, 2, 9, 5, [](int, int) { return 10.0f; });
    std::erase_if(zone.samples, [](const ZoneMeasurementSample<float>& s) {
        return s.column >= 3 && s.column <= 5 && s.row >= 1 && s.row <= 3;
    });
    ZoneMeasurementImageGenerator gen;
    std::vector<std::vector<Rgb>> images(1, std::vector<Rgb>(std::size_t(W * H)));
    std::vector<std::vector<bool>> masks(1, std::vector<bool>(std::size_t(W * H), false));
    ASSERT_TRUE(generateAndWait(gen, {zone}, W, H, ZoneImageFraming::fit(0.9), images, masks).back().done);
    std::size_t painted = 0;
    for (std::size_t d = 0; d < masks[0].size(); ++d) {
        if (!masks[0][d]) continue;
        ++painted;
        EXPECT_FLOAT_EQ(images[0][d][0], 10.0f) << d;
    }
    EXPECT_GT(painted, 1500u);
    // The room's centre (2 m, 1 m) lies in the block.
    EXPECT_FALSE(masks[0][std::size_t(W / 2 + (H / 2) * W)]);
}
