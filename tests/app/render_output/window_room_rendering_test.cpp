// End to end on the real renderer core and the delivered daylight and photon-mapping plug-ins: a
// plan-view illuminance rendering of the window room, collected block by block from the job's
// output provider and shown through the colour-mapping tool set, its tools in a tool box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "annual_overview_image_manager.h"
#include "color_mapping_toolset.h"
#include "frame_feed.h"
#include "movie_image_manager.h"
#include "p_widgets.h"
#include "render_job.h"
#include "render_output.h"
#include "result_image.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "tool_containers.h"
#include "tool_widgets.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"
#include "window_room.h"

using namespace render_output;

namespace {

// Width and height serve as the size asked of the engine, the size of the pixel buffer and mask,
// and the row stride in the block copy, so these places have to stay in step. The two later tests
// overwrite the render size in the document and don't use this buffer.
constexpr int kWidth = 160;
constexpr int kHeight = 100;

struct Rendering {
    // Starts black, so a spot that no block delivers stays black and pulls the measured means
    // down.
    std::vector<Rgb> pixels = std::vector<Rgb>(std::size_t(kWidth) * kHeight, Rgb{0.0f, 0.0f, 0.0f});
    // Holds until the job announces its options, which replace it with the engine's own gamma.
    float gamma = 2.2f;
    QString error;
    int blocks = 0;
};

// Mean colour of the picture's rows [y0, y1).
std::array<double, 3> meanOfRows(const QImage& image, int y0, int y1) {
    // Channel values run from 0 to 255, so the means do too. The upper row is excluded: 78 to 88
    // reads ten rows, 78 up to 87.
    std::array<double, 3> sum{0.0, 0.0, 0.0};
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
            ++n;
        }
    // An empty row range leaves n at 0. Dividing by at least 1 then gives a mean of 0 instead of
    // NaN.
    for (double& s : sum) s /= std::max(n, 1);
    return sum;
}

// Averages the three channels with equal weight, on the 0 to 255 scale. It serves to compare two
// pictures and isn't a luminance.
double meanBrightness(const QImage& image) {
    const auto m = meanOfRows(image, 0, image.height());
    return (m[0] + m[1] + m[2]) / 3.0;
}

// SetUp prepares the document, render() or runToTheEnd() runs a job on it, and picture() maps the
// pixels that render() left in result. The jobs are handed the document's address, so it lives in
// the fixture and outlasts them.
class WindowRoomRendering : public ::testing::Test {
protected:
    void SetUp() override {
        const QString bin = QStringLiteral(SOLMERE_BIN_DIR);
        // The skip comes before the assertions, so a build without the plug-ins reports the tests
        // as skipped and not as failed. A skip in SetUp also keeps the test body from running.
        if (!QFile::exists(bin + "/vornObrant_dovuvuda.so") || !QFile::exists(bin + "/vornappm.so"))
            GTEST_SKIP() << "the daylight plug-ins are not built";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(front_end_test::load_window_room(dir.filePath("window_room.vuo"), document));
        document.location.sky_type = 1;  // CIE overcast
        document.render.simulation_kind = 0;
        document.render.result_type = 1;  // illuminance
        document.render.quality = 0.0f;
        document.render.width = kWidth;
        document.render.height = kHeight;
        document.current_camera.type = 0;
        document.current_camera.plan_view_height = 0.85f;
        document.current_camera.plan_area.set = 1;
        document.current_camera.plan_area.x1 = 0.0f;
        document.current_camera.plan_area.y1 = 0.0f;
        document.current_camera.plan_area.x2 = 6.0f;
        document.current_camera.plan_area.y2 = 4.0f;
        document.colour_scale.reset_illuminance();
    }

    // Runs one image job to its end and leaves pixels, gamma, block count and error text in
    // result. The signals are connected before the job starts, so an early block or failure isn't
    // missed. The loop ends on renderJobFinished; renderJobFailed merely records its message.
    void render() {
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        RenderTaskJob<RenderTaskImage> job(QStringLiteral("window_room"), &document);
        auto provider = job.outputProvider();
        QEventLoop loop;
        // The lambdas are connected without a context object, so Qt calls them directly in
        // whichever thread emits the signal.
        QObject::connect(provider.get(), &RenderJobOutputProvider::newRenderOptions,
                         [this](vornOptions* options) { result.gamma = options->gamma; });
        QObject::connect(provider.get(), &RenderJobOutputProvider::putBlock,
                         [this](RenderOutputImageBlock block, float) {
                             // Counts deliveries even when the clipping below drops all their
                             // pixels. The test uses the count to tell a picture that arrived from
                             // a buffer that is still black.
                             ++result.blocks;
                             for (int j = 0; j < block.height; ++j)
                                 for (int i = 0; i < block.width; ++i) {
                                     const int x = block.x + i, y = block.y + j;
                                     // Clips a block that reaches past the picture. For a block at
                                     // x = 150 with a width of 32, the columns i = 0 to 9 land in
                                     // 150 to 159 and the rest are skipped; without this the write
                                     // would run into the next row or past the buffer.
                                     if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                                     const auto& p = block.pixels[std::size_t(j) * block.width + i];
                                     // The block is read with its own width as stride and written
                                     // with the picture's. In a block at (32, 16), pixel i = 3, j
                                     // = 2 goes to (35, 18), which is index 18 * 160 + 35 = 2915.
                                     result.pixels[std::size_t(y) * kWidth + x] = {p.r, p.g, p.b};
                                 }
                         });
        QObject::connect(provider.get(), &RenderJobOutputProvider::renderJobFailed,
                         [this](QString message) { result.error = message; });
        QObject::connect(provider.get(), &RenderJobOutputProvider::renderJobFinished, &loop,
                         &QEventLoop::quit);
        // The engine reaches this thread while it renders: keep its events going.
        job.start();
        loop.exec();
        // Waits for tasks of the global pool before the program folder is taken back, so that a
        // task still winding down finds the folder set.
        QThreadPool::globalInstance()->waitForDone();
        vorn_set_program_folder(nullptr);
    }

    // Runs a camera image manager's job until the manager has all its images.
    QString runToTheEnd(CameraImageManager& manager, RenderJobOutputProvider& provider) {
        // The folder has to be set before start() and stays set until the pool is idle, as in
        // render().
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        QString error;
        QEventLoop loop;
        QObject::connect(&provider, &RenderJobOutputProvider::renderJobFailed,
                         [&error](QString message) { error = message; });
        QObject::connect(&manager, &CameraImageManager::doneRenderingAllImages, &loop, &QEventLoop::quit);
        manager.start();
        loop.exec();
        QThreadPool::globalInstance()->waitForDone();
        vorn_set_program_folder(nullptr);
        // Empty when no failure was signalled, which is what the callers assert. The wait ends on
        // doneRenderingAllImages, not on the error.
        return error;
    }

    // Maps the stored pixels afresh with the tool set's present settings. Two calls around a tool
    // change therefore compare the same rendering, and a difference comes from the tools and not
    // from the engine's noise.
    QImage picture(const ColorMappingToolset& set) const {
        auto chain = set.createColorMapper(1, Rgb{1.0f, 1.0f, 1.0f}, result.gamma, &result.pixels, &mask,
                                           kWidth, kHeight);
        return renderDisplayImage(result.pixels, kWidth, kHeight, *chain, {}).image;
    }

    QTemporaryDir dir;
    scene document;
    Rendering result;
    // Has one entry per picture pixel, all true. The mapper chain receives it by address, as it
    // does the pixels, so both are members that outlive the chain.
    const std::vector<bool> mask = std::vector<bool>(std::size_t(kWidth) * kHeight, true);
};

}  // namespace

TEST_F(WindowRoomRendering, ColourMappingToolsReshapeThePicture) {
    render();
    // Checked before the block count, so a failed job reports its own message first.
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_GT(result.blocks, 0);

    ColorMappingToolset set(document.colour_scale, document.render);
    // Illuminance opens in false colour; the tools start from the plain picture here.
    ASSERT_EQ(set.mapping(), FalseColor);
    ToolboxWidget box;
    set.setupTools(1, box);
    // The tools are taken by position: range, mapping, exposure. If the order changes,
    // qobject_cast gives null and the assertion below stops the test before a null pointer is
    // used.
    ASSERT_EQ(box.tools().size(), 3);
    auto* range = qobject_cast<MinMaxWidget*>(box.tools()[0]);
    auto* mapping = qobject_cast<ColorMappingWidget*>(box.tools()[1]);
    auto* exposure = qobject_cast<ExposureWidget*>(box.tools()[2]);
    ASSERT_TRUE(range && mapping && exposure);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The mapping boxes toggle, as the second iso-contour click further down shows. Starting from
    // NoMapping makes the click on the false-colour box switch that mapping on.
    mapping->setMapping(NoMapping, true);
    ASSERT_EQ(set.mapping(), NoMapping);

    range->setMaximum(500.0, true);
    range->setMinimum(0.0, true);
    ASSERT_TRUE(mapping->setFalseColorMap(QStringLiteral("Obrant"), true));
    QTest::mouseClick(mapping->falseColorBox(), Qt::LeftButton);
    ASSERT_EQ(set.mapping(), FalseColor);
    EXPECT_EQ(set.map().name(), QStringLiteral("Obrant"));
    // Choosing a map and clicking the box must leave the range set above alone.
    EXPECT_FLOAT_EQ(set.maximum(), 500.0f);

    // The window is in the south wall, at the bottom of the plan picture; the outermost rows
    // show the walls.
    const QImage falseColour = picture(set);
    // The two bands mirror each other: rows 78 to 87 lie as far from the bottom edge as rows 12 to
    // 21 lie from the top, so both keep the same distance from the outer walls.
    const auto nearWindow = meanOfRows(falseColour, 78, 88);
    const auto atTheBack = meanOfRows(falseColour, 12, 22);
    // Redder: further from yellow towards red, the red channel ahead of the green one.
    RecordProperty("red_minus_green_near_window", std::to_string(nearWindow[0] - nearWindow[1]));
    RecordProperty("red_minus_green_at_back", std::to_string(atTheBack[0] - atTheBack[1]));
    // The margin of 40 is on the 0 to 255 scale. With differences of 120 near the window and 30 at
    // the back the check holds, since 120 is above 70; a mere trace of a gradient would not pass.
    EXPECT_GT(nearWindow[0] - nearWindow[1], atTheBack[0] - atTheBack[1] + 40.0);

    // Created just before the click, so it counts the signals of that one click and none from the
    // set-up above.
    QSignalSpy parameters(&set, &ColorMappingToolset::parameterChanged);
    QTest::mouseClick(mapping->isoContourBox(), Qt::LeftButton);
    EXPECT_EQ(set.mapping(), IsoContour);
    EXPECT_EQ(parameters.count(), 1);
    EXPECT_NE(picture(set), falseColour);

    QTest::mouseClick(mapping->isoContourBox(), Qt::LeftButton);
    ASSERT_EQ(set.mapping(), NoMapping);
    // Exposure is judged on the plain picture, so the second iso-contour click has to bring the
    // mapping back to NoMapping first.
    const double before = meanBrightness(picture(set));
    exposure->slider()->setValue(exposure->slider()->value() + 2000);
    const double after = meanBrightness(picture(set));
    RecordProperty("brightness_before", std::to_string(before));
    RecordProperty("brightness_after", std::to_string(after));
    EXPECT_GT(after, before + 5.0);
}

namespace {

// Mean pixel value of a frame, in its metric's unit.
double meanValue(const MeasureData& data) {
    // Sums in double, and divides by at least 1 so that an empty frame gives 0.
    double sum = 0.0;
    for (const Rgb& p : *data.pixels) sum += pixelValue(p);
    return sum / double(std::max<std::size_t>(data.pixels->size(), 1));
}

}  // namespace

TEST_F(WindowRoomRendering, AnnualOverviewShowsTwelveMonths) {
    // The same 40 by 25 is passed to the manager below; the two sizes have to agree.
    document.render.width = 40;
    document.render.height = 25;
    document.location.hour = 12;
    document.location.minute = 0;
    auto job =
        std::make_unique<RenderTaskJob<RenderTaskAnnualOverview>>(QStringLiteral("window_room"), &document);
    // Fetched before the job is moved into the manager. The shared pointer keeps the provider
    // usable for the error connection afterwards.
    const std::shared_ptr<RenderJobOutputProvider> provider = job->outputProvider();
    AnnualOverviewImageManager manager(
        1, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, document.location, 40, 25,
        std::make_unique<ColorMappingToolset>(document.colour_scale, document.render), std::move(job));
    const QString error = runToTheEnd(manager, *provider);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    EXPECT_TRUE(manager.isFinished());
    ASSERT_EQ(manager.imageCount(), 12u);
    const OverviewPicture overview = manager.overviewPicture();
    // Four columns and three rows of 40 by 25 cells with gaps of 10: 4 * 40 + 5 * 10 = 210 wide
    // and 3 * 25 + 4 * 10 = 115 high.
    EXPECT_EQ(overview.image.size(), QSize(210, 115));
    EXPECT_EQ(overview.cells.size(), 12u);
    // The site lies at 48.5 degrees north: the overcast sky at noon is brighter in June.
    const double june = meanValue(manager.measureData(5));
    const double december = meanValue(manager.measureData(11));
    RecordProperty("june_mean_lux", std::to_string(june));
    RecordProperty("december_mean_lux", std::to_string(december));
    EXPECT_GT(june, december);
    // Without this, a December frame that came out black would satisfy the comparison above.
    EXPECT_GT(december, 0.0);
}

TEST_F(WindowRoomRendering, MovieBecomesAnMp4File) {
    render_output_test::OpenedUrls opened;
    auto owned = std::make_unique<render_output_test::RecordingPrompts>();
    // Ownership moves to user_prompts on the next line. This plain pointer is for reading the
    // recorded boxes, which has to happen before install(nullptr) takes the prompts away.
    const render_output_test::RecordingPrompts* prompts = owned.get();
    user_prompts::install(std::move(owned));

    document.render.width = 64;
    document.render.height = 40;
    document.render.frame_rate = 4;
    document.render.duration = 1;
    document.render.range_from_hour = 10;
    document.render.range_from_minute = 0;
    document.render.range_to_hour = 14;
    document.render.range_to_minute = 0;
    document.render.exposure = 0.5f;
    // Given without an ending; the finished movie is expected as room.mp4.
    document.render.movie_file = dir.filePath(QStringLiteral("room"));
    // Copied from the document field by field, so that the job, which reads the document, and the
    // manager, which gets this struct, work from the same values. A rate of 4 over a duration of 1
    // gives the 4 frames counted below.
    const movie_job_parameters movie{document.render.movie_file,      document.render.frame_rate,
                                     document.render.duration,        document.render.range_from_hour,
                                     document.render.range_to_hour,   document.render.range_from_minute,
                                     document.render.range_to_minute, document.render.exposure};
    auto job = std::make_unique<RenderTaskJob<RenderTaskMovie>>(QStringLiteral("window_room"), &document);
    const std::shared_ptr<RenderJobOutputProvider> provider = job->outputProvider();
    QString frames;
    {
        // The inner scope destroys the manager before the last checks, so they look at what
        // remains on disk once it is gone.
        MovieImageManager manager(1, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, document.location, 64,
                                  40, std::move(job), QImage(), movie);
        frames = manager.frameFolder();
        ASSERT_FALSE(frames.isEmpty());
        QSignalSpy saved(&manager, &CameraImageManager::doneRenderingImage);
        const QString error = runToTheEnd(manager, *provider);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(saved.count(), 4);
        // The folder of single frames has to be gone as soon as the movie is done, while the
        // manager still exists; the check after the scope makes sure its destruction doesn't bring
        // the folder back.
        EXPECT_FALSE(QFileInfo::exists(frames));
    }
    // No failure was reported.
    EXPECT_TRUE(prompts->boxes.isEmpty());
    user_prompts::install(nullptr);
    // QFileInfo gives size 0 for a file that doesn't exist, so this covers a missing movie as well
    // as an empty one.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("room.mp4"))).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(frames));
    // Exactly one address is opened, and it is the folder that holds the movie, not the movie
    // file.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}
