// End to end on the real renderer core and the delivered plug-ins: a plan-view illuminance
// rendering of the example house arrives in a still image manager and is shown, measured and
// saved through the results window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <deque>
#include <functional>

#include "color_mapping_toolset.h"
#include "left_out_areas.h"
#include "measurement.h"
#include "mesh/model_mesh.h"
#include "p_tab_bar.h"
#include "plan_gl.h"
#include "project_file.h"
#include "render_job.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "still_image_manager.h"
#include "tool_containers.h"
#include "user_prompts.h"
#include "vorn/plugin.h"
#include "window.h"

using namespace render_output;

namespace {

// Answers the program's dialogs without a user: save names come from a queue and message texts go
// into a list. Both are borrowed pointers to locals of the test, so the prompts have to be
// uninstalled before those locals end.
class SavePrompts : public user_prompts {
public:
    explicit SavePrompts(std::deque<QString>* names, QStringList* warnings)
        : names_(names), warnings_(warnings) {}
    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        *warnings_ << box.text;
        // Every message is recorded and answered with Ok, so an unexpected one does not block the
        // run but shows up in the check for empty warnings.
        return QMessageBox::Ok;
    }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        // An empty queue acts like a cancelled file dialog. Each name serves one save.
        if (names_->empty()) return {};
        const QString name = names_->front();
        names_->pop_front();
        return name;
    }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return 0; }

private:
    std::deque<QString>* names_;
    QStringList* warnings_;
};

// Both plug-ins have to be present for a rendering; the tests skip themselves otherwise.
bool pluginsBuilt() {
    const QString bin = QStringLiteral(SOLMERE_BIN_DIR);
    return QFile::exists(bin + "/vornObrant_dovuvuda.so") && QFile::exists(bin + "/vornappm.so");
}

// The example house with the program's colour maps.
void loadExample(scene& document) {
    installPredefinedFalseColorMapNames();
    // A failing ASSERT only leaves this function, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document));
}

}  // namespace

TEST(HouseRenderingInTheWindow, RendersMeasuresAndSaves) {
    if (!pluginsBuilt()) GTEST_SKIP() << "the daylight plug-ins are not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    scene document;
    ASSERT_NO_FATAL_FAILURE(loadExample(document));
    document.render.simulation_kind = 0;
    document.render.result_type = 1;  // illuminance
    document.render.quality = 0.0f;
    // The grid positions, the frame buffer index and the saved sizes below all count on 320 x 200.
    document.render.width = 320;
    document.render.height = 200;
    document.current_camera.type = 0;  // plan view
    document.colour_scale.reset_illuminance();

    // The same folder that pluginsBuilt() looks in.
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    std::deque<QString> names;
    QStringList warnings;
    user_prompts::install(std::make_unique<SavePrompts>(&names, &warnings));

    auto manager = std::make_unique<StillImageManager>(
        1, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, document.location, 320, 200,
        std::make_unique<ColorMappingToolset>(document.colour_scale, document.render),
        std::make_unique<RenderTaskJob<RenderTaskImage>>(QStringLiteral("house"), &document));
    // Taken before the manager moves into the window, which owns it from then on; the pointer must
    // not be used after the window is deleted.
    StillImageManager* still = manager.get();
    // A QPointer becomes null if the window is destroyed elsewhere, so the delete at the end then
    // does nothing.
    QPointer<Window> window =
        new Window(QStringLiteral("Render"), QStringLiteral("house"), true, std::move(manager), nullptr);
    // Both spies are attached before start(), so a signal sent during that call is counted too.
    QSignalSpy started(window.data(), &Window::startEvaluation);
    QSignalSpy done(window.data(), &Window::doneEvaluation);
    QStringList tabTexts;
    // Connected after the window, so the tab already shows this step.
    QObject::connect(still, &CameraImageManager::renderProgress, window.data(), [&] {
        tabTexts << window->modeBar()->tabBar()->tabText(window->modeBar()->tabForMode(ModeBar::Camera));
    });
    QString failure;
    // Keeps the job's message, so that a failed rendering is reported with its reason.
    QObject::connect(still, &CameraImageManager::renderJobFailed, [&](const QString& m) { failure = m; });

    window->resize(1300, 900);
    window->start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(started.count(), 1);
    // Waits up to eight minutes, with the event loop running so that progress and results reach
    // the window.
    ASSERT_TRUE(done.wait(480000)) << "the rendering did not end";
    // Work on the pool may outlast the signal. Once it has ended, the short wait lets the event
    // loop deliver what the threads queued.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(20);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(still->isFinished());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FLOAT_EQ(still->gamma(), 2.0f);  // the scene writer's
    ASSERT_FALSE(tabTexts.isEmpty());
    bool sawProgress = false;
    for (const QString& t : tabTexts) {
        // Each recorded text is either the plain title or the title with a whole percentage; at
        // least one of the second kind must have appeared, and the plain title must be back at the
        // end.
        EXPECT_TRUE(t == QStringLiteral("Camera") ||
                    QRegularExpression(QStringLiteral("^Camera \\[\\d+%\\]$")).match(t).hasMatch())
            << t.toStdString();
        sawProgress = sawProgress || t.startsWith(QStringLiteral("Camera ["));
    }
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(window->modeBar()->tabBar()->tabText(window->modeBar()->tabForMode(ModeBar::Camera)),
              QStringLiteral("Camera"));

    // The grid: 8 x 6 points over the picture, each labelled with its illuminance.
    window->measureWidget()->checkBox()->setChecked(true);
    ASSERT_EQ(window->measurements().size(), 48u);
    const std::vector<Rgb>& frame = still->frameBuffer();
    double lit = 0.0;
    for (std::size_t k = 0; k < 48; ++k) {
        const auto* point = dynamic_cast<const PointMeasurement*>(window->measurements()[k].get());
        ASSERT_NE(point, nullptr);
        // The points run row by row: k = 10 is i = 2, j = 1 at (100, 49), and the last, k = 47, is
        // at (300, 181), still inside the picture.
        const int i = int(k % 8), j = int(k / 8);
        EXPECT_EQ(point->position(), QPoint(20 + 40 * i, 16 + 33 * j));
        // The frame buffer is stored row by row, 320 pixels to a row.
        const Rgb& p = frame[std::size_t(point->position().y()) * 320 + std::size_t(point->position().x())];
        const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        // The label is the weighted sum of the channels times 100 with one decimal, written in the
        // window's locale: a sum of 3.456 reads 345.6 where the decimal sign is a point.
        EXPECT_EQ(point->label(), window->locale().toString(luma * 100.0, 'f', 1)) << k;
        lit = std::max(lit, luma);
    }
    RecordProperty("brightest_grid_point_lux", std::to_string(lit * 100.0));
    // An all-black picture would pass the label checks with zeros, so at least one point has to be
    // lit.
    EXPECT_GT(lit, 0.0);

    // Optional: writes a picture of the window to the path in the variable and has no part in the
    // checks.
    if (qEnvironmentVariableIsSet("RESULTS_WINDOW_SHOT")) {
        QTest::qWait(200);
        window->grab().save(qEnvironmentVariable("RESULTS_WINDOW_SHOT"));
    }

    // Saved with false colour the legend strip stands beside the picture; without mapping not.
    auto* mapping = [&]() -> ColorMappingWidget* {
        // Gives null when the toolbox has no mapping tool, hence the check that follows.
        for (Tool* t : window->cameraToolbox()->tools())
            if (auto* m = qobject_cast<ColorMappingWidget*>(t)) return m;
        return nullptr;
    }();
    ASSERT_NE(mapping, nullptr);
    mapping->setMapping(FalseColor, true);
    ASSERT_EQ(still->toolset().mapping(), FalseColor);
    EXPECT_FALSE(window->legendLabel()->isHidden());
    // Queued before the click, because the prompt takes the name while the click is being handled.
    names = {dir.filePath("house.png")};
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // 342 is the picture's 320 plus 22 for the legend strip; the height stays the same.
    EXPECT_EQ(QImage(dir.filePath("house.png")).size(), QSize(342, 200));
    mapping->setMapping(NoMapping, true);
    EXPECT_TRUE(window->legendLabel()->isHidden());
    names = {dir.filePath("plain.png")};
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    EXPECT_EQ(QImage(dir.filePath("plain.png")).size(), QSize(320, 200));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    window->close();
    // Closing after the end of the rendering must not report the end a second time.
    EXPECT_EQ(done.count(), 1);
    // The window goes first, while the prompts it may use are still installed; uninstalling them
    // then drops the pointers to names and warnings.
    delete window.data();
    user_prompts::install(nullptr);
    vorn_set_program_folder(nullptr);
}

namespace {

// First and last index along a line of `count` pixels for which `lit` holds; {-1, -1} for none.
std::pair<int, int> litSpan(int count, const std::function<bool(int)>& lit) {
    // Dark pixels between the ends do not matter: with 3, 4 and 9 lit the result is {3, 9}, a
    // length of 7. An unlit line gives {-1, -1}, which the length formula used below turns into 1,
    // not 0.
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i)
        if (lit(i)) {
            if (first < 0) first = i;
            last = i;
        }
    return {first, last};
}

}  // namespace

// A plan picture keeps the model's shape: the example house's interior spans as many pixels a
// metre across as up, in the renderer's own picture and in the picture saved from the window.
TEST(HouseRenderingInTheWindow, SavedPlanKeepsTheModelsShape) {
    if (!pluginsBuilt()) GTEST_SKIP() << "the daylight plug-ins are not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    scene document;
    ASSERT_NO_FATAL_FAILURE(loadExample(document));
    constexpr int W = 960, H = 600;
    document.render.simulation_kind = 0;
    document.render.result_type = 2;  // daylight factor
    document.render.quality = 0.0f;
    document.render.width = W;
    document.render.height = H;
    document.current_camera.type = 0;
    document.current_camera.plan_area.set = 0;
    document.location.sky_type = 1;

    // The known room: the house's floor inside its outer walls.
    document.building.mesh().build_floor(document.building);
    const auto& floor = document.building.mesh().floor;
    ASSERT_GE(floor.size(), 3u);
    // The limits start reversed, so the first floor point replaces all four.
    double fx0 = 1e9, fx1 = -1e9, fy0 = 1e9, fy1 = -1e9;
    for (const vornVector& p : floor) {
        fx0 = std::min(fx0, p.x), fx1 = std::max(fx1, p.x);
        fy0 = std::min(fy0, p.y), fy1 = std::max(fy1, p.y);
    }
    // The part of the model, in metres, that the picture shows; it converts between model and
    // pixel positions below.
    const plan_extent frame = plan_view_extent(document);

    vorn_set_program_folder(SOLMERE_BIN_DIR);
    std::deque<QString> names;
    QStringList warnings;
    user_prompts::install(std::make_unique<SavePrompts>(&names, &warnings));
    auto manager = std::make_unique<StillImageManager>(
        2, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, document.location, W, H,
        std::make_unique<ColorMappingToolset>(document.colour_scale, document.render),
        std::make_unique<RenderTaskJob<RenderTaskImage>>(QStringLiteral("house"), &document));
    StillImageManager* still = manager.get();
    // Set before the start and at the picture's own size. The hatch drawn from it is what marks
    // everything but the interior in the saved picture.
    still->setLeftOut(
        LeftOutAreas::ofScene(document, document.current_camera.plan_view_height)
            .overlay(LeftOutAreas::renderedPicture(frame.x0, frame.x1, frame.y0, frame.y1, W, H), W, H,
                     true));
    QPointer<Window> window =
        new Window(QStringLiteral("Render"), QStringLiteral("house"), false, std::move(manager), nullptr);
    QSignalSpy done(window.data(), &Window::doneEvaluation);
    window->resize(1300, 900);
    window->start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    ASSERT_TRUE(done.wait(480000)) << "the rendering did not end";
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(still->isFinished());

    // The row and the column through the middle of the left room.
    const double mx = fx0 + 0.25 * (fx1 - fx0), my = 0.5 * (fy0 + fy1);
    const int column = int((mx - frame.x0) / (frame.x1 - frame.x0) * W);
    // Picture rows count downwards while y grows upwards, so the distance is measured from the
    // frame's top: with y from 0 to 10 and my = 7.5, the row is 2.5 / 10 * 600 = 150.
    const int row = int((frame.y1 - my) / (frame.y1 - frame.y0) * H);
    // Measures the lit length along the chosen row and column and returns pixels a metre, across
    // and up. The offset shifts x only, for pictures that have something standing to their left.
    const auto spans = [&](const std::function<bool(int, int)>& lit, int offset) {
        const auto across = litSpan(W, [&](int x) { return lit(offset + x, row); });
        const auto up = litSpan(H, [&](int y) { return lit(offset + column, y); });
        // Both ends belong to the span, hence the + 1.
        return std::pair{double(across.second - across.first + 1) / (fx1 - fx0),
                         double(up.second - up.first + 1) / (fy1 - fy0)};
    };
    const std::vector<Rgb>& pixels = still->frameBuffer();
    const auto rendered = spans(
        [&](int x, int y) {
            const Rgb& p = pixels[std::size_t(y) * W + std::size_t(x)];
            // Any pixel that is not black counts as part of the interior.
            return p[0] + p[1] + p[2] > 0.0f;
        },
        0);
    // The scale the frame promises; the measured one has to agree with it, not only be equal in
    // both directions.
    const double nominal = W / double(frame.x1 - frame.x0);
    RecordProperty("rendered_pixels_a_metre_across", std::to_string(rendered.first));
    RecordProperty("rendered_pixels_a_metre_up", std::to_string(rendered.second));
    // Half a percent is 3 pixels on a span of 600, room for edges that fall between pixels.
    EXPECT_NEAR(rendered.first / rendered.second, 1.0, 0.005);
    EXPECT_NEAR(rendered.first / nominal, 1.0, 0.005);
    EXPECT_NEAR(H / double(frame.y1 - frame.y0) / nominal, 1.0, 1e-4) << "the frame has the picture's shape";

    // Saved with its legend strip on the left: the interior is what the hatch leaves free.
    names = {dir.filePath("plan.png")};
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    const QImage saved(dir.filePath("plan.png"));
    ASSERT_FALSE(saved.isNull());
    // What the saved picture has beyond the rendered width is the legend strip. Its width is the
    // offset for the second measurement, so the picture has to be saved with a legend.
    const int strip = saved.width() - W;
    ASSERT_GT(strip, 0);
    const auto hatch = [](QRgb p) {
        // qRgb() gives opaque colours, so the alpha byte is set before comparing. The exact
        // comparison works because PNG keeps colours without loss.
        p |= 0xFF000000u;
        return p == qRgb(120, 120, 120) || p == qRgb(200, 200, 200);
    };
    // Here a pixel counts when it is not one of the two hatch greys, the reverse of looking for
    // light, and both ways must find the same interior.
    const auto picture = spans([&](int x, int y) { return !hatch(saved.pixel(x, y)); }, strip);
    EXPECT_NEAR(picture.first / picture.second, 1.0, 0.005);
    EXPECT_NEAR(picture.first / rendered.first, 1.0, 0.005);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    window->close();
    // As in the test above, the window is deleted before its prompts, and these before the locals
    // they point to.
    delete window.data();
    user_prompts::install(nullptr);
    vorn_set_program_folder(nullptr);
}
