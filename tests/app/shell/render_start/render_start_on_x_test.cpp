// Render and Simulate through the main window on the X server: the window room with the Mannheim
// weather year and three sensor points, simulated over the year and rendered as a still image on
// the real renderer core, daylight plug-in and gendaymtx (photon module: the black stand-in); and
// the windows that an annual result opens, part by part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <functional>
#include <utility>

#include "annual_illuminance.h"
#include "annual_window_room.h"
#include "cbdm_metric_selection_widget.h"
#include "cbdm_toolset.h"
#include "custom_object.h"
#include "edit_modes.h"
#include "evaluation_task.h"
#include "furniture_item.h"
#include "info_widget.h"
#include "io/sensor_point_set.h"
#include "main_frame.h"
#include "main_tool_bar.h"
#include "main_window_on_x.h"
#include "measurement.h"
#include "p_tab_bar.h"
#include "plan_gl.h"
#include "platform_display.h"
#include "plugin_folder.h"
#include "product_model.h"
#include "project_file.h"
#include "render_edit.h"
#include "render_start.h"
#include "render_toolbox.h"
#include "scene.h"
#include "sensor_point_report_window.h"
#include "small_widgets.h"
#include "solmere_test_paths.h"
#include "start_up.h"
#include "toolbox_widget.h"
#include "user_prompts.h"
#include "value_statistics.h"
#include "vorn/plugin.h"
#include "window.h"
#include "window_room.h"
#include "zone_image_manager_wrapper.h"
#include "zone_info.h"

namespace {

using render_output::SensorPointReportWindow;
using render_output::Window;

class RecordingPrompts : public user_prompts {
public:
    std::vector<message_box> boxes;
    QMessageBox::StandardButton answer = QMessageBox::No;  // to every question
    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        boxes.push_back(box);
        return answer;
    }
    QString open_path;
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return open_path;
    }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return QDialog::Rejected; }
};

class UrlReceiver : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

bool wait_for(const std::function<bool()>& done, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (done()) return true;
        QTest::qWait(20);
    }
    return done();
}

template <class W>
std::vector<W*> top_level(const QString& title) {
    std::vector<W*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<W*>(w); typed && typed->isVisible() && typed->windowTitle() == title)
            found.push_back(typed);
    return found;
}

// The photon stand-in is black, so the indirect coefficients are black: the calculation the
// tool box built runs with those left black rather than traced, which takes seconds, not minutes.
void quick_annual_launcher(QRunnable* started) {
    using namespace sensor_point_evaluation;
    auto* task = dynamic_cast<Task<AnnualIlluminance>*>(started);
    const auto* calc =
        task ? dynamic_cast<const ComponentAnnualIlluminanceCalculation*>(task->evaluation()) : nullptr;
    if (!calc) {
        QThreadPool::globalInstance()->start(started);
        return;
    }
    auto* quick = new Task<AnnualIlluminance>(
        task->document(), front_end_test::black_indirect_calculation(
                              calc->weather(), calc->longitude(), calc->latitude(), calc->northAngle(),
                              calc->visible(), calc->sunPositionApproximation(), calc->fixedDewPoint()));
    quick->evaluateSensorPoints = task->evaluateSensorPoints;
    quick->evaluateZones = task->evaluateZones;
    quick->evaluateWorkplane = task->evaluateWorkplane;
    quick->hasWorkplaneArea = task->hasWorkplaneArea;
    quick->workplaneArea = task->workplaneArea;
    quick->progressReceiver = task->progressReceiver;
    quick->resultReceiver = task->resultReceiver;
    delete task;
    QThreadPool::globalInstance()->start(quick);
}

class RenderStartOnX : public main_window_on_x<RecordingPrompts> {
protected:
    void SetUp() override {
        main_window_on_x::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        install_render_start();
        render_start::window_observer() = [this](Window& w) {
            opened.push_back(&w);
            main_window_enabled_at_open.push_back(frame && frame->isEnabled());
        };
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        render_start::window_observer() = {};
        render_toolbox::set_start_hooks(nullptr);
        render_toolbox::set_task_launcher({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Window*>(w) || qobject_cast<SensorPointReportWindow*>(w)) w->close();
        QTest::qWait(20);
        QThreadPool::globalInstance()->waitForDone();
        main_window_on_x::TearDown();
    }

    // The window room saved with the weather year, three sensor points on the workplane and
    // small, quick renderings; every design step done, so Render is open.
    QString write_project() {
        const QString path = home.filePath("window_room.vuo");
        scene room;
        EXPECT_TRUE(front_end_test::load_window_room(path, room));
        room.set_step_flags(design_step::outline_closed | design_step::roof_made | design_step::model_locked |
                            design_step::products_placed | design_step::camera_set);
        EXPECT_TRUE(room.weather_record.import_epw(
            QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"), nullptr));
        QFile f(points_path());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1;1;0.85;0;0;1\n3;2;0.85;0;0;1\n5;3;0.85;0;0;1\n");
        f.close();
        room.location.sky_type = 1;
        room.render.quality = 0.0f;
        room.render.width = 160;
        room.render.height = 100;
        room.render.result_type = 1;
        room.current_camera.type = 0;
        EXPECT_TRUE(project_file::write(path, &room));
        return path;
    }

    QString points_path() const { return home.filePath("points.csv"); }

    static render_toolbox* open_render_step(main_frame& window) {
        MainToolBar* tools = window.tool_bar();
        if (!tools->is_tab_enabled(MainToolBar::Render)) return nullptr;
        QTabBar* bar = tools->tab_bar();
        const int tab = static_cast<int>(tools->tabs().indexOf(MainToolBar::Render));
        if (tab < 0) return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTest::qWait(50);
        scene& doc = window.document();
        if (doc.edit_mode_number != 8) return nullptr;
        auto* mode = dynamic_cast<render_edit*>(doc.edit_mode(8));
        return mode ? mode->controller() : nullptr;
    }

    // A still picture of the result type (the render type's index) over the whole plan at quality
    // 0: the results window it opens, null when none opens within two minutes. A clock, when
    // given, starts at the click on Render.
    Window* render_still_plan(render_toolbox* tb, int result_type, int width, int height,
                              QElapsedTimer* clock = nullptr) {
        scene& doc = frame->document();
        QTest::mouseClick(tb->still_button, Qt::LeftButton);
        QTest::qWait(20);
        tb->render_type_combo->setCurrentIndex(result_type);
        doc.render.quality = 0.0f;
        doc.render.width = width;
        doc.render.height = height;
        doc.current_camera.type = 0;
        doc.current_camera.plan_area.set = 0;
        const std::size_t before = opened.size();
        if (clock) clock->start();
        QTest::mouseClick(tb->render_button, Qt::LeftButton);
        if (!wait_for([&] { return opened.size() > before; }, 120000)) return nullptr;
        return opened.back();
    }

    main_frame* frame = nullptr;
    std::vector<QPointer<Window>> opened;
    std::vector<bool> main_window_enabled_at_open;
    UrlReceiver urls;
};

TEST_F(RenderStartOnX, SimulateThenRenderTheWindowRoom) {
    vorn_test::DeliveredPluginsWithAppm plugins(
        QStringLiteral(SOLMERE_TEST_BIN_DIR "/vornfront_test_black_appm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";
    const QString path = write_project();
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    prompts->open_path = points_path();
    window.on_load_sensor_points();
    prompts->boxes.clear();  // the question whether to save the empty project first, the count of points
    scene& doc = window.document();
    ASSERT_EQ(doc.project_path, path);
    ASSERT_FALSE(doc.weather_record.path().empty());
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QWidget* central = window.centralWidget();

    // The annual simulation.
    QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    QTest::qWait(20);
    doc.render.quality = 0.0f;
    ASSERT_TRUE(tb->simulate_button->isVisible());
    render_toolbox::set_task_launcher(quick_annual_launcher);
    QTest::mouseClick(tb->simulate_button, Qt::LeftButton);
    render_toolbox::set_task_launcher({});
    QPointer<QProgressDialog> dialog = tb->current_progress_dialog();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->labelText(), "Simulating annual illuminance");
    EXPECT_FALSE(central->isEnabled());
    ASSERT_TRUE(wait_for([&] { return !opened.empty(); }, 25000)) << "a results window opens";
    EXPECT_TRUE(prompts->boxes.empty())
        << prompts->boxes.front().title.toStdString() << ": " << prompts->boxes.front().text.toStdString();
    EXPECT_TRUE(wait_for([&] { return dialog.isNull(); }, 1000)) << "the progress dialog goes away";
    ASSERT_EQ(top_level<SensorPointReportWindow>("Sensor Point Report Export").size(), 1u);
    Window* annual = opened.back();
    ASSERT_NE(annual, nullptr);
    EXPECT_EQ(annual->windowTitle(), "Render");
    ASSERT_NE(annual->zoneManager(), nullptr);
    ASSERT_NE(annual->cameraManager(), nullptr) << "the workplane";
    EXPECT_GT(annual->cameraManager()->metresPerPixel(), 0.0f) << "points read a footprint on the plan";
    ASSERT_TRUE(wait_for([&] { return annual->zoneManager()->isGenerated(); }, 15000));
    ASSERT_GE(annual->zoneManager()->zoneCount(), 1u);
    const value_statistics& da = annual->zoneManager()->zoneInfo(0).statistics;
    EXPECT_GE(da.minimum(), 0.0f);
    EXPECT_LE(da.maximum(), 1.0f);
    EXPECT_LE(da.minimum(), da.maximum());
    EXPECT_TRUE(wait_for([&] { return central->isEnabled(); }, 5000)) << "the editor is open again";

    // A still illuminance image with its sensor-point report.
    annual->close();
    QTest::mouseClick(tb->still_button, Qt::LeftButton);
    QTest::qWait(20);
    tb->render_type_combo->setCurrentIndex(1);
    doc.render.quality = 0.0f;
    doc.render.width = 160;
    doc.render.height = 100;
    ASSERT_EQ(doc.render.result_type, 1);
    ASSERT_TRUE(tb->render_results->button(2)->isChecked()) << "sensor points are offered";
    const std::size_t before = opened.size();
    QTest::mouseClick(tb->render_button, Qt::LeftButton);
    EXPECT_TRUE(window.isEnabled()) << "enabled again once Render has returned";
    ASSERT_TRUE(wait_for([&] { return opened.size() > before; }, 25000)) << "a results window opens";
    EXPECT_TRUE(prompts->boxes.empty());
    const QString report = home.filePath("window_room.sensor_points.html");
    ASSERT_TRUE(QFile::exists(report));
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(report));
    QFile page(report);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_EQ(html.count(QStringLiteral("<td class=\"right\">")), 3) << "three point rows";
    Window* still = opened.back();
    ASSERT_NE(still, nullptr);
    // The window says where the values went, once, under the picture: not a box each time.
    EXPECT_TRUE(still->noteLabel()->isVisibleTo(still));
    EXPECT_TRUE(still->noteLabel()->text().contains(QDir::toNativeSeparators(report)))
        << still->noteLabel()->text().toStdString();
    ASSERT_NE(still->cameraManager(), nullptr);
    ASSERT_TRUE(wait_for([&] { return still->cameraManager()->isFinished(); }, 20000));
    EXPECT_TRUE(still->cameraManager()->isImageReady(0));
    // A plan view: the picture's scale is the plan frame's over the output size.
    const plan_extent frame = plan_view_extent(doc);
    EXPECT_NEAR(still->cameraManager()->metresPerPixel(),
                std::max((frame.x1 - frame.x0) / 160.0f, (frame.y1 - frame.y0) / 100.0f), 1e-6f);
    EXPECT_GT(still->cameraManager()->metresPerPixel(), 0.0f);
    QTest::qWait(100);
    // A picture of the window for a look by eye, when asked for.
    const QString shot = qEnvironmentVariable("SOLMERE_RESULTS_WINDOW_SHOT");
    if (!shot.isEmpty()) {
        EXPECT_TRUE(still->grab().save(shot));
    }
}

// What the screen shows over the widget's window, its OpenGL views included, as folder/name.png.
void shoot_into(const QString& folder, QWidget* widget, const char* name, bool raise = true) {
    if (folder.isEmpty() || !widget) return;
    QDir().mkpath(folder);
    QWidget* window = widget->window();
    if (raise) {
        window->raise();
        window->activateWindow();
        QTest::qWait(200);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .save(QDir(folder).filePath(QString::fromLatin1(name) + ".png")))
        << name;
}

// Shots of a walk, saved when SOLMERE_WALK_SHOTS names a folder, for a look by eye.
void shoot(QWidget* widget, const char* name, bool raise = true) {
    shoot_into(qEnvironmentVariable("SOLMERE_WALK_SHOTS"), widget, name, raise);
}

// The designer's walk over the smaller faults: the sensor points on the plan and their values in
// the report window, the annual results window under every metric with the legend, labels and
// statistics box the data give, and a plan picture without zones.
TEST_F(RenderStartOnX, WalkThroughTheResultsOfTheWindowRoom) {
    vorn_test::DeliveredPluginsWithAppm plugins(
        QStringLiteral(SOLMERE_TEST_BIN_DIR "/vornfront_test_black_appm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";
    const QString path = write_project();
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.resize(1400, 900);
    window.on_load_model(path);
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    scene& doc = window.document();

    // Loading the points offers them at once and draws them on the plan.
    QTest::mouseClick(tb->still_button, Qt::LeftButton);
    tb->render_type_combo->setCurrentIndex(1);
    ASSERT_FALSE(tb->render_results->button(2)->isEnabled());
    prompts->open_path = points_path();
    window.on_load_sensor_points();
    prompts->boxes.clear();
    EXPECT_TRUE(tb->render_results->button(2)->isEnabled()) << "without a change of tab";
    QTest::qWait(300);
    shoot(&window, "01_plan_with_sensor_points");

    // The annual simulation, at the weather station's place.
    doc.location.latitude = 49.52f;
    doc.location.longitude = -8.55f;
    QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    QTest::qWait(20);
    doc.render.quality = 0.0f;
    render_toolbox::set_task_launcher(quick_annual_launcher);
    QTest::mouseClick(tb->simulate_button, Qt::LeftButton);
    render_toolbox::set_task_launcher({});
    ASSERT_TRUE(wait_for([&] { return !opened.empty(); }, 25000)) << "a results window opens";
    const auto reports = top_level<SensorPointReportWindow>("Sensor Point Report Export");
    ASSERT_EQ(reports.size(), 1u);
    SensorPointReportWindow* report = reports.front();
    QTableWidget* values = report->valueTable();
    ASSERT_EQ(values->rowCount(), 3);
    ASSERT_EQ(report->shownValues().size(), 3u);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(values->item(row, 3)->text(),
                  QLocale().toString(double(report->shownValues()[std::size_t(row)]), 'f', 1));
        EXPECT_GE(report->shownValues()[std::size_t(row)], 0.0f);
        EXPECT_LE(report->shownValues()[std::size_t(row)], 100.0f);
    }
    EXPECT_EQ(values->item(1, 0)->text(), QLocale().toString(3.0, 'f', 2)) << "the file's second point";
    report->raise();
    QTest::qWait(100);
    shoot(report, "02_sensor_point_report_window");

    Window* annual = opened.back();
    ASSERT_NE(annual, nullptr);
    annual->resize(1300, 900);
    annual->raise();
    ASSERT_TRUE(wait_for([&] { return annual->zoneManager()->isGenerated(); }, 15000));
    ASSERT_TRUE(wait_for([&] { return annual->cameraManager()->currentImage().image.width() > 0; }, 15000));
    QTest::qWait(200);
    // The weather file's site, not "Custom", at the place the evaluation used.
    const QString info = annual->infoWidget()->textView()->toPlainText();
    EXPECT_FALSE(info.contains("Custom")) << info.toStdString();
    EXPECT_TRUE(annual->infoWidget()->rowValue(1).startsWith(
        QStringLiteral("Mannheim, lat %1 N").arg(QLocale().toString(49.5, 'f', 1))))
        << annual->infoWidget()->rowValue(1).toStdString();
    shoot(annual, "03_annual_da");

    // Every metric of the tool box: the legend's unit is the metric's, the colours span the data
    // for total annual illuminance, and a rectangle's label follows the metric shown.
    // The tools of the picture shown (the Camera page, the workplane).
    ASSERT_NE(annual->toolboxes()->currentWidget(), nullptr);
    auto* selection =
        annual->toolboxes()->currentWidget()->findChild<render_output::CbdmMetricSelectionWidget*>();
    ASSERT_NE(selection, nullptr);
    QLabel* picture = annual->imageLabel();
    const QPoint a(picture->width() / 3, picture->height() / 3),
        b(picture->width() * 2 / 3, picture->height() * 2 / 3);
    QTest::mousePress(picture, Qt::LeftButton, {}, a);
    QTest::mouseMove(picture, b);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, b);
    ASSERT_EQ(annual->measurements().size(), 1u);
    struct Shown {
        int button;
        const char* symbol;
        const char* unit;
        const char* shot;
    } const metrics[] = {{1, "Useful daylight illuminance", "%", "04_annual_udi"},
                         {3, "Total annual illuminance", "klux h", "05_annual_tai"},
                         {0, "Daylight autonomy", "%", "06_annual_da_again"}};
    for (const Shown& m : metrics) {
        SCOPED_TRACE(m.shot);
        QAbstractButton* button = selection->group()->button(m.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(wait_for(
            [&] {
                return selection->isEnabled() &&
                       annual->currentManager()->legendDescription().title == QString::fromLatin1(m.symbol) &&
                       annual->cameraManager()->currentImage().image.width() > 0;
            },
            15000));
        QTest::qWait(300);
        const render_output::LegendDescription legend = annual->currentManager()->legendDescription();
        EXPECT_TRUE(legend.unit.startsWith(QString::fromUtf8(m.unit))) << legend.unit.toStdString();
        const QString label = annual->measurements().front()->label();
        EXPECT_TRUE(label.endsWith(QString::fromUtf8(m.unit) + " average")) << label.toStdString();
        // The label is the mean of the picture now on screen.
        const render_output::MeasureData data = annual->currentManager()->currentMeasureData();
        const std::vector<float> inside = annual->measurements().front()->values(data);
        ASSERT_FALSE(inside.empty());
        double sum = 0.0;
        for (float v : inside) sum += v;
        EXPECT_TRUE(label.startsWith(QLocale().toString(100.0 * sum / double(inside.size()), 'f', 1)))
            << label.toStdString();
        if (m.button == 3) {
            // 0 to the 98th percentile of the samples, rounded up: the range is neither
            // saturated nor mostly empty.
            auto* workplane = dynamic_cast<render_output::ZoneImageManagerWrapper*>(annual->cameraManager());
            ASSERT_NE(workplane, nullptr);
            const render_output::ZoneManager& shown = workplane->zoneManager();
            std::vector<float> all;
            for (std::size_t z = 0; z < shown.zoneCount(); ++z) {
                const ZoneInfo info = shown.zoneInfo(z);  // a copy: its samples must outlive the loop body
                const auto& samples = info.statistics.samples();
                all.insert(all.end(), samples.begin(), samples.end());
            }
            ASSERT_FALSE(all.empty());
            std::sort(all.begin(), all.end());
            // The range holds the bulk of the data and lies at most 25 % above its 98th percentile.
            const float top = 100.0f * all[std::size_t(0.98 * double(all.size() - 1) + 0.5)];
            EXPECT_GE(legend.maximum, top);
            EXPECT_LE(legend.maximum, 1.25f * top * 1.0001f);
            EXPECT_FLOAT_EQ(legend.minimum, 0.0f);
            EXPECT_FLOAT_EQ(legend.maximum, render_output::niceRangeMaximum(all));
        } else {
            EXPECT_FLOAT_EQ(legend.maximum, 100.0f);
        }
        shoot(annual, m.shot);
    }

    // The statistics box of a measurement near the window's right edge stays inside the window.
    const int left = picture->width() * 82 / 100, right = picture->width() * 90 / 100;
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(left, picture->height() / 3));
    QTest::mouseMove(picture, QPoint(right, picture->height() / 2));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(right, picture->height() / 2));
    ASSERT_EQ(annual->measurements().size(), 2u);
    EXPECT_FALSE(annual->measurements().back()->label().isEmpty()) << "it lies on the workplane";
    QTest::mouseMove(picture, QPoint(right - 4, picture->height() * 5 / 12));
    render_output::FloatingInfoWidget* box = nullptr;  // a plain widget class: found by its type
    for (QWidget* child : annual->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<render_output::FloatingInfoWidget*>(child)) box = found;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(wait_for([&] { return box->isVisible(); }, 3000)) << "the box shows on a resting cursor";
    QTest::qWait(300);
    ASSERT_TRUE(box->isVisible());
    const QRect frame(annual->mapToGlobal(QPoint(0, 0)), annual->size());
    EXPECT_TRUE(frame.contains(box->frameGeometry()))
        << "box " << box->frameGeometry().x() << "," << box->frameGeometry().width() << " in " << frame.x()
        << "," << frame.width();
    EXPECT_LT(box->frameGeometry().right(), picture->mapToGlobal(QPoint(right, 0)).x())
        << "on the cursor's left, where there is room; cursor " << QCursor::pos().x() << ","
        << QCursor::pos().y() << " box " << box->geometry().x() << "," << box->geometry().y() << " "
        << box->width() << "x" << box->height() << " window " << frame.x() << "," << frame.y() << " "
        << frame.width() << "x" << frame.height();
    shoot(annual, "07_statistics_box_at_the_edge", false);
    annual->close();
    report->close();

    // A plan picture without zones names the sky's real external illuminance.
    const std::size_t before = opened.size();
    render_start().open_still_results(*tb, doc, true, render_start_hooks::InstantResult{});
    ASSERT_EQ(opened.size(), before + 1);
    Window* still = opened.back();
    ASSERT_TRUE(wait_for([&] { return still->cameraManager()->isFinished(); }, 20000));
    QTest::qWait(200);
    const QString external = still->infoWidget()->rowValue(5);
    EXPECT_TRUE(external.endsWith(" lux")) << external.toStdString();
    EXPECT_GT(QLocale().toDouble(external.section(' ', 0, 0)), 1000.0) << external.toStdString();
    shoot(still, "08_plan_picture_without_zones");
    still->close();
}

namespace {

// The picture's values (hundredths of the unit) at the plan points of a band, by the window's
// plan frame: the mean over the band's pixels on the picture.
double band_mean(const render_output::MeasureData& data, const plan_extent& area, double x0, double x1,
                 double y0, double y1, int* count = nullptr) {
    double sum = 0.0;
    int n = 0;
    for (std::uint32_t py = 0; py < data.height; ++py)
        for (std::uint32_t px = 0; px < data.width; ++px) {
            const double x = area.x0 + (px + 0.5) / data.width * (area.x1 - area.x0);
            const double y = area.y1 - (py + 0.5) / data.height * (area.y1 - area.y0);
            if (x < x0 || x > x1 || y < y0 || y > y1) continue;
            const float v = render_output::measurementSample((*data.pixels)[py * data.width + px]);
            if (v > 0.0f) {
                sum += v;
                ++n;
            }
        }
    if (count) *count = n;
    return n ? sum / n : 0.0;
}

}  // namespace

// The designer's walk over the mended faults in the real window: sensor points from a file with a
// header and commas, kept with the project over save and reopen; annual results with a desk below
// the work plane and a tall cabinet; point readings over their footprint, labels at the edge and
// the range of total annual illuminance; a quiet terminal through the weather import and the
// simulation; the still rendering's progress with its Cancel; the 3D view of a room with an inner
// wall. Screenshots go to SOLMERE_WALK_SHOTS when it names a folder.
TEST_F(RenderStartOnX, WalkOverTheMendedResults) {
    set_up_logging({});
    // What the session writes to the terminal, up to the end of the simulations.
    struct TerminalCapture {
        TerminalCapture() { testing::internal::CaptureStderr(); }
        ~TerminalCapture() { take(); }
        std::string take() {
            if (!capturing) return std::string();
            capturing = false;
            return testing::internal::GetCapturedStderr();
        }
        bool capturing = true;
    } capture;
    const auto terminal = [&capture] { return capture.take(); };
    vorn_test::DeliveredPluginsWithAppm plugins(
        QStringLiteral(SOLMERE_TEST_BIN_DIR "/vornfront_test_black_appm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";

    // The window room divided by an inner wall; the weather year comes in as the user imports it.
    const QString path = home.filePath("walk.vuo");
    {
        scene room;
        ASSERT_TRUE(front_end_test::load_divided_window_room(path, room));
        room.set_step_flags(design_step::outline_closed | design_step::roof_made | design_step::model_locked |
                            design_step::products_placed | design_step::camera_set);
        room.location.sky_type = 1;
        room.location.latitude = 49.52f;
        room.location.longitude = -8.55f;
        room.render.quality = 0.0f;
        room.render.width = 300;
        room.render.height = 200;
        room.render.result_type = 1;
        room.current_camera.type = 0;
        ASSERT_TRUE(project_file::write(path, &room));
    }
    const QString points = home.filePath("points.csv");
    {
        QFile f(points);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x,y,z,dx,dy,dz\n1,1,0.85,0,0,1\n3;3;0.85;0;0;1\n5\t1 0.85, 0, 0, 1\n");
    }
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    scene& doc = window.document();
    ASSERT_TRUE(doc.weather_record.import_epw(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"),
                                              nullptr));
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QTest::qWait(300);
    shoot(&window, "01_divided_room_plan_section_3d");

    // Sensor points with a header line and every separator: three points, the header noted.
    prompts->boxes.clear();
    prompts->open_path = points;
    window.on_load_sensor_points();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_TRUE(prompts->boxes[0].text.startsWith("Loaded 3 sensor points"))
        << prompts->boxes[0].text.toStdString();
    EXPECT_TRUE(prompts->boxes[0].text.contains("line 1: taken as a header and skipped"))
        << prompts->boxes[0].text.toStdString();
    ASSERT_EQ(doc.kept_sensor_points.size(), 3u);
    EXPECT_EQ(doc.kept_sensor_points[2], (sensor_point_set::point{5, 1, 0.85f, 0, 0, 1}));
    prompts->boxes.clear();

    // Kept with the project: saved with the annual "Sensor Points" output off, a new project, the
    // walk's project again.
    tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    QTest::qWait(20);
    QAbstractButton* annual_points = tb->evaluation_results->button(2);
    ASSERT_TRUE(annual_points->isEnabled() && annual_points->isChecked());
    annual_points->click();
    EXPECT_FALSE(doc.sensor_point_simulation_output);
    window.on_save_model();
    ASSERT_TRUE(window.is_saved());
    window.on_new_layout(false);
    EXPECT_TRUE(doc.sensor_point_file_path.isEmpty());
    window.on_load_model(path);
    ASSERT_EQ(doc.project_path, path);
    EXPECT_EQ(doc.sensor_point_file_path, points);
    EXPECT_EQ(doc.kept_sensor_points.size(), 3u);
    EXPECT_FALSE(doc.sensor_point_simulation_output);
    EXPECT_TRUE(doc.sensor_point_render_output);
    tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    QTest::qWait(20);
    annual_points = tb->evaluation_results->button(2);
    EXPECT_TRUE(annual_points->isEnabled());
    EXPECT_FALSE(annual_points->isChecked()) << "the output's state came back with the project";
    annual_points->click();
    ASSERT_TRUE(doc.sensor_point_simulation_output);
    QTest::qWait(300);
    shoot(&window, "02_reopened_with_sensor_points");
    doc.weather_record.import_epw(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"), nullptr);

    // The annual simulation twice: without furniture, then with a desk below the work plane in
    // front of the window and a tall cabinet in the north room.
    const auto picture_area = [&] {
        const std::array<float, 4> box = render_start::workplane_rectangle(doc, nullptr);
        return plan_extent{box[0], box[1], box[2], box[3]};
    };
    const auto simulate = [&](const char* shot) -> Window* {
        const std::size_t before = opened.size();
        doc.render.quality = 10.0f;  // workplane samples 0.1 m apart
        render_toolbox::set_task_launcher(quick_annual_launcher);
        QTest::mouseClick(tb->simulate_button, Qt::LeftButton);
        render_toolbox::set_task_launcher({});
        if (!wait_for([&] { return opened.size() > before; }, 60000)) return nullptr;
        Window* w = opened.back();
        if (!w || !wait_for([&] { return w->zoneManager() && w->zoneManager()->isGenerated(); }, 30000) ||
            !wait_for([&] { return w->cameraManager()->currentImage().image.width() > 0; }, 30000))
            return nullptr;
        w->resize(1300, 900);
        w->raise();
        QTest::qWait(300);
        shoot(w, shot);
        return w;
    };
    for (SensorPointReportWindow* r : top_level<SensorPointReportWindow>("Sensor Point Report Export"))
        r->close();
    const plan_extent plain_area = picture_area();
    Window* plain = simulate("03_annual_da_without_furniture");
    ASSERT_NE(plain, nullptr);
    auto desk = std::make_unique<furniture_item>();
    desk->model = front_end_test::office_desk();
    ASSERT_EQ(desk->model->groups.size(), 1u);
    desk->x = 3.0f;  // edges at x 2.2 and 3.8, y 0.6 and 1.4
    desk->y = 1.0f;
    doc.building.furniture.push_back(std::move(desk));
    custom_object cabinet;
    cabinet.x = 1.5f;
    cabinet.y = 3.6f;
    cabinet.length = 1.0f;
    cabinet.thickness = 0.4f;
    cabinet.height = 1.8f;
    doc.building.custom_objects.push_back(cabinet);
    window.update();
    const plan_extent area = picture_area();
    Window* furnished = simulate("04_annual_da_with_desk_and_cabinet");
    ASSERT_NE(furnished, nullptr);
    EXPECT_TRUE(terminal().empty()) << "the weather import and two simulations print nothing";

    // The desk's neighbourhood reads as without it, 5 to 30 cm off each edge, within the noise
    // of the picture (the spread of the plain picture's values over the same band).
    const render_output::MeasureData without = plain->cameraManager()->currentMeasureData();
    const render_output::MeasureData with = furnished->cameraManager()->currentMeasureData();
    ASSERT_NE(without.pixels, nullptr);
    ASSERT_NE(with.pixels, nullptr);
    ASSERT_EQ(without.width, with.width);
    struct Band {
        double x0, x1, y0, y1;
    } const bands[] = {{2.3, 3.7, 0.30, 0.55},   // south of the desk
                       {2.3, 3.7, 1.45, 1.70},   // north
                       {1.90, 2.15, 0.7, 1.3},   // west
                       {3.85, 4.10, 0.7, 1.3}};  // east
    for (const Band& b : bands) {
        int n = 0;
        const double a = band_mean(without, plain_area, b.x0, b.x1, b.y0, b.y1, &n);
        const double c = band_mean(with, area, b.x0, b.x1, b.y0, b.y1);
        ASSERT_GT(n, 10) << b.x0 << " " << b.y0;
        EXPECT_NEAR(c, a, 0.02 * a + 0.01) << "band at " << b.x0 << ", " << b.y0;
    }
    // Over the cabinet the picture holds nothing; beside the desk's top it holds the plane.
    int over = 0;
    EXPECT_EQ(band_mean(with, area, 1.1, 1.9, 3.5, 3.7, &over), 0.0);
    EXPECT_GT(band_mean(with, area, 2.4, 3.6, 0.8, 1.2), 0.0);
    plain->close();

    // Points read a footprint: two neighbours agree, their labels say over what, and a label at
    // the right edge stays in the window.
    QLabel* picture = furnished->imageLabel();
    for (const QPoint at : {QPoint(picture->width() * 40 / 100, picture->height() * 70 / 100),
                            QPoint(picture->width() * 40 / 100 + 3, picture->height() * 70 / 100),
                            QPoint(picture->width() - 6, picture->height() / 3)}) {
        QTest::mouseClick(picture, Qt::RightButton, {}, at);
        QTest::qWait(50);
    }
    ASSERT_EQ(furnished->measurements().size(), 3u);
    const render_output::MeasureData data = furnished->cameraManager()->currentMeasureData();
    const float p0 = furnished->measurements()[0]->values(data).front();
    const float p1 = furnished->measurements()[1]->values(data).front();
    EXPECT_NEAR(p0, p1, 0.05f * std::max(p0, p1) + 0.005f);
    EXPECT_TRUE(furnished->measurements()[0]->label().endsWith(
        QStringLiteral(" (%1 m)").arg(QLocale().toString(0.2, 'f', 1))))
        << furnished->measurements()[0]->label().toStdString();
    EXPECT_EQ(furnished->measureWidget()->footprintLabel()->text(),
              QStringLiteral("Points: mean over %1 m").arg(QLocale().toString(0.2, 'f', 1)));
    QTest::qWait(200);
    shoot(furnished, "05_points_over_their_footprint_and_at_the_edge");

    // Total annual illuminance: the colours span the data, at most 25 % above their 98th
    // percentile, by the rule zonecbdm follows.
    auto* selection =
        furnished->toolboxes()->currentWidget()->findChild<render_output::CbdmMetricSelectionWidget*>();
    ASSERT_NE(selection, nullptr);
    QTest::mouseClick(selection->group()->button(3), Qt::LeftButton);
    ASSERT_TRUE(wait_for(
        [&] {
            return selection->isEnabled() &&
                   furnished->currentManager()->legendDescription().title == "Total annual illuminance";
        },
        15000));
    QTest::qWait(300);
    {
        auto* workplane = dynamic_cast<render_output::ZoneImageManagerWrapper*>(furnished->cameraManager());
        ASSERT_NE(workplane, nullptr);
        std::vector<float> all;
        for (std::size_t z = 0; z < workplane->zoneManager().zoneCount(); ++z) {
            const ZoneInfo info = workplane->zoneManager().zoneInfo(z);
            all.insert(all.end(), info.statistics.samples().begin(), info.statistics.samples().end());
        }
        ASSERT_FALSE(all.empty());
        std::vector<float> sorted = all;
        std::sort(sorted.begin(), sorted.end());
        const float top = 100.0f * sorted[std::size_t(0.98 * double(sorted.size() - 1) + 0.5)];
        const render_output::LegendDescription legend = furnished->currentManager()->legendDescription();
        EXPECT_GE(legend.maximum, top);
        EXPECT_LE(legend.maximum, 1.25f * top * 1.0001f);
        EXPECT_FLOAT_EQ(legend.maximum, render_output::niceRangeMaximum(all));
    }
    shoot(furnished, "06_annual_tai_range");
    furnished->close();
    for (SensorPointReportWindow* r : top_level<SensorPointReportWindow>("Sensor Point Report Export"))
        r->close();

    // A still rendering's image phase shows its progress with Cancel in the results window, and
    // Cancel stops it within a second.
    QTest::mouseClick(tb->still_button, Qt::LeftButton);
    QTest::qWait(20);
    tb->render_type_combo->setCurrentIndex(1);
    tb->render_results->button(1)->setChecked(false);
    tb->render_results->button(2)->setChecked(false);
    doc.render.quality = 10.0f;
    doc.render.width = 1200;
    doc.render.height = 800;
    const std::size_t before = opened.size();
    QTest::mouseClick(tb->render_button, Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return opened.size() > before; }, 20000)) << "a results window opens";
    Window* still = opened.back();
    ASSERT_NE(still, nullptr);
    still->resize(1300, 900);
    ASSERT_TRUE(wait_for([&] { return still->renderProgressRow()->isVisible(); }, 20000));
    ASSERT_TRUE(wait_for([&] { return still->renderProgressBar()->value() >= 1; }, 60000))
        << "the engine is at work";
    EXPECT_FALSE(window.centralWidget()->isEnabled()) << "the editor waits for the rendering";
    shoot(still, "07_still_rendering_progress_with_cancel");
    ASSERT_FALSE(still->cameraManager()->isFinished()) << "a rendering long enough to cancel";
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(still->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(1000)) << "no thread keeps rendering";
    const qint64 stopped = clock.elapsed();
    RecordProperty("cancel_ms", std::to_string(stopped));
    EXPECT_LT(stopped, 1000);
    EXPECT_FALSE(still->renderProgressRow()->isVisible());
    EXPECT_TRUE(still->statusLabel()->isVisible());
    EXPECT_TRUE(still->statusLabel()->text().startsWith("Rendering cancelled at "))
        << still->statusLabel()->text().toStdString();
    EXPECT_TRUE(window.centralWidget()->isEnabled()) << "the editor is free again";
    EXPECT_TRUE(prompts->boxes.empty());
    QTest::qWait(200);
    shoot(still, "08_still_rendering_cancelled");
    still->close();
}

struct AnnualPartsCase {
    const char* name;
    bool points, zones, workplane, readablePoints;
    bool reportWindow, resultsWindow, contentManager, zoneManager, warning;
};

// The windows an annual result opens, part by part, from the shared evaluation of the window room.
TEST_F(RenderStartOnX, AnnualResultsOpenTheWindowsOfTheirParts) {
    const front_end_test::AnnualWindowRoom& room = front_end_test::annual_window_room();
    ASSERT_TRUE(room.error.isEmpty()) << room.error.toStdString();
    const QString path = write_project();
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    prompts->open_path = points_path();
    window.on_load_sensor_points();
    scene& doc = window.document();
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QWidget* central = window.centralWidget();

    const AnnualPartsCase cases[] = {
        {"sensor points only", true, false, false, true, true, false, false, false, false},
        {"workplane only", false, false, true, true, false, true, true, false, false},
        {"zones only", false, true, false, true, false, true, false, true, false},
        {"unreadable points with zones", true, true, false, false, false, true, false, true, true},
        {"nothing", false, false, false, true, false, false, false, false, false},
    };
    for (const AnnualPartsCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->boxes.clear();
        opened.clear();
        doc.sensor_point_file_path = c.readablePoints ? points_path() : home.filePath("gone.csv");
        using sensor_point_evaluation::AnnualIlluminance;
        auto points = c.points
                          ? std::make_shared<std::vector<AnnualIlluminance>>(
                                3, room.sensorPoints.empty() ? AnnualIlluminance{} : room.sensorPoints[0])
                          : nullptr;
        auto zones = c.zones ? std::make_shared<std::vector<Zone<AnnualIlluminance>>>(room.zones) : nullptr;
        auto workplane =
            c.workplane ? std::make_shared<std::vector<Zone<AnnualIlluminance>>>(room.workplane) : nullptr;
        const float diffuse[3] = {0.0f, 0.0f, 0.0f};
        central->setEnabled(false);
        tb->annual_result_receiver()->setResult(points, zones, workplane, diffuse, 0.0f, 0);
        emit tb->annual_progress_receiver()->done();
        EXPECT_FALSE(tb->annual_result_receiver()->hasResult);
        EXPECT_EQ(top_level<SensorPointReportWindow>("Sensor Point Report Export").size(),
                  c.reportWindow ? 1u : 0u);
        ASSERT_EQ(opened.size(), c.resultsWindow ? 1u : 0u);
        if (c.resultsWindow) {
            Window* w = opened.back();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), "Render");
            EXPECT_EQ(w->cameraManager() != nullptr, c.contentManager);
            EXPECT_EQ(w->zoneManager() != nullptr, c.zoneManager);
            if (w->zoneManager()) {
                EXPECT_TRUE(wait_for([w] { return w->zoneManager()->isGenerated(); }, 10000));
            }
            if (w->cameraManager()) {
                EXPECT_TRUE(
                    wait_for([w] { return w->cameraManager()->currentImage().image.width() > 0; }, 10000));
            }
        }
        if (c.warning) {
            ASSERT_EQ(prompts->boxes.size(), 1u);
            EXPECT_EQ(prompts->boxes[0].title, "Sensor Point Simulation failed");
            EXPECT_EQ(prompts->boxes[0].text, "Could not read the sensor points: Sensor-point file \"" +
                                                  QDir::toNativeSeparators(home.filePath("gone.csv")) +
                                                  "\": No such file or directory.");
        } else {
            EXPECT_TRUE(prompts->boxes.empty());
        }
        EXPECT_TRUE(wait_for([central] { return central->isEnabled(); }, 5000)) << "the editor is open again";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Window*>(w) || qobject_cast<SensorPointReportWindow*>(w)) w->close();
        QTest::qWait(20);
    }
}

// The progress dialog's own Cancel button, found as the user sees it.
QPushButton* cancel_button(QProgressDialog* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QStringLiteral("Cancel")) return b;
    return nullptr;
}

// The example house's plan-view daylight-factor picture at the default quality and size through
// the window on the real photon module. The picture the results window shows once the frame is
// finished is filtered on the work plane: neighbouring pixels agree (unfiltered they scattered by
// about 80 %, salt and pepper). A shot of the results window is saved for a look by eye when
// SOLMERE_WALK_SHOTS names a folder.
TEST_F(RenderStartOnX, ExampleHousePlanDaylightFactorPictureIsSmooth) {
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";
    const QString path = home.filePath("house.vuo");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), path));
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    prompts->boxes.clear();
    scene& doc = window.document();
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr) << "the example house is ready to render";
    QElapsedTimer clock;
    Window* still = render_still_plan(tb, 2, 1280, 800, &clock);
    ASSERT_NE(still, nullptr) << "a results window opens";
    ASSERT_EQ(doc.render.result_type, 2);
    ASSERT_NE(still->cameraManager(), nullptr);
    ASSERT_TRUE(wait_for([&] { return still->cameraManager()->isFinished(); }, 300000));
    // From the click to the finished picture: what the designer waits for (recorded, not judged).
    RecordProperty("seconds_to_picture", std::to_string(clock.elapsed() / 1000.0));
    ASSERT_TRUE(still->cameraManager()->isImageReady(0));
    const render_output::MeasureData data = still->cameraManager()->measureData(0);
    ASSERT_NE(data.pixels, nullptr);
    ASSERT_EQ(data.width, 1280u);
    ASSERT_EQ(data.height, 800u);
    // The relative difference of horizontal neighbours over the lit plane.
    std::vector<double> differences;
    const std::vector<render_output::Rgb>& pixels = *data.pixels;
    for (std::uint32_t y = 0; y < data.height; ++y)
        for (std::uint32_t x = 0; x + 1 < data.width; ++x) {
            const float a = pixels[y * data.width + x][1], b = pixels[y * data.width + x + 1][1];
            if (a > 0.0f && b > 0.0f) differences.push_back(std::fabs(a - b) / (0.5 * (a + b)));
        }
    ASSERT_GT(differences.size(), 100000u) << "the plane is lit";
    std::sort(differences.begin(), differences.end());
    RecordProperty("neighbours_median_percent", std::to_string(100.0 * differences[differences.size() / 2]));
    RecordProperty("neighbours_p99_percent",
                   std::to_string(100.0 * differences[differences.size() * 99 / 100]));
    EXPECT_LT(differences[differences.size() / 2], 0.01) << "median";
    EXPECT_LT(differences[differences.size() * 99 / 100], 0.1) << "99th percentile";
    QTest::qWait(200);
    shoot(still, "house_plan_daylight_factor");
    EXPECT_TRUE(prompts->boxes.empty())
        << prompts->boxes.front().title.toStdString() << ": " << prompts->boxes.front().text.toStdString();
}

// The user guide's pictures: the main path of a daylight design on the example house through the
// program's own window and look, on the real photon module, saved as PNG files of fixed sizes into
// the folder SOLMERE_GUIDE_SHOTS names (scripts/screenshots sets it and checks the files).
TEST_F(RenderStartOnX, GuidePicturesOfTheExampleHouse) {
    const QString folder = qEnvironmentVariable("SOLMERE_GUIDE_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "only run by scripts/screenshots";
    ASSERT_TRUE(apply_style_sheet(QStringLiteral(":dark.style")));
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";
    const QString path = home.filePath("house.vuo");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.move(0, 0);
    window.resize(1280, 800);
    window.on_load_model(path);
    prompts->boxes.clear();
    scene& doc = window.document();
    ASSERT_EQ(doc.project_path, path);
    const auto open_tab = [&](MainToolBar::Tab tab) {
        MainToolBar* tools = window.tool_bar();
        QTabBar* bar = tools->tab_bar();
        const int index = static_cast<int>(tools->tabs().indexOf(tab));
        ASSERT_GE(index, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QTRY_COMPARE_WITH_TIMEOUT(doc.edit_mode_number, static_cast<int>(tab), 5000);
        QTest::qWait(300);
    };
    const auto shoot_main = [&](const char* name) {
        ASSERT_EQ(window.size(), QSize(1280, 800));
        shoot_into(folder, &window, name);
    };
    const auto shoot_results = [&](Window* w, const char* name) {
        w->move(0, 0);
        w->resize(1280, 800);
        QTest::qWait(400);
        ASSERT_EQ(w->size(), QSize(1280, 800));
        shoot_into(folder, w, name);
    };

    // The plan's dimension labels are drawn with the OpenGL utility layer, as the program does.
    {
        static int argc = 1;
        static char name[] = "obrant";
        static char* argv[] = {name, nullptr};
        static const bool glut = (init_glut(argc, argv), true);
        ASSERT_TRUE(glut);
    }

    // The model: the floor plan with its walls, the roof, the openings. The house opens locked
    // (its products placed); going back to the walls asks to unlock it, which removes them, as
    // the window does for a designer, so the walls' and roof's pictures show it without products.
    prompts->answer = QMessageBox::Ok;
    ASSERT_NO_FATAL_FAILURE(open_tab(MainToolBar::FloorWalls));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes.back().title, "Unlock model");
    prompts->answer = QMessageBox::No;
    prompts->boxes.clear();
    ASSERT_NO_FATAL_FAILURE(shoot_main("guide-1-floor-plan"));
    ASSERT_NO_FATAL_FAILURE(open_tab(MainToolBar::RoofCeiling));
    ASSERT_NO_FATAL_FAILURE(shoot_main("guide-2-roof"));
    // The openings on the house as saved: opened again, it starts at Windows/Doors.
    window.on_load_model(path);
    prompts->boxes.clear();  // whether to save the unlocked house first: no
    ASSERT_EQ(doc.project_path, path);
    QTRY_COMPARE_WITH_TIMEOUT(doc.edit_mode_number, static_cast<int>(MainToolBar::WindowsDoors), 5000);
    QTest::qWait(300);
    ASSERT_NO_FATAL_FAILURE(shoot_main("guide-3-openings"));

    // The site and its weather year.
    doc.location.latitude = 49.52f;
    doc.location.longitude = -8.55f;
    ASSERT_TRUE(doc.weather_record.import_epw(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"),
                                              nullptr));
    ASSERT_NO_FATAL_FAILURE(open_tab(MainToolBar::LocationWeather));
    ASSERT_NO_FATAL_FAILURE(shoot_main("guide-4-location-weather"));

    // A daylight-factor plan under the overcast sky.
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr) << "the example house is ready to render";
    Window* still = render_still_plan(tb, 2, 960, 600);
    ASSERT_NE(still, nullptr) << "a results window opens";
    ASSERT_TRUE(
        wait_for([&] { return still->cameraManager() && still->cameraManager()->isFinished(); }, 300000));
    ASSERT_NO_FATAL_FAILURE(shoot_results(still, "guide-5-daylight-factor-plan"));
    still->close();

    // Sensor points from a file: under each facade window and at the back of each room.
    const std::array<float, 4> box = render_start::workplane_rectangle(doc, nullptr);
    const float x0 = box[0], x1 = box[1], y0 = box[2], y1 = box[3];
    const QString points = home.filePath("house_points.csv");
    {
        QFile f(points);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const auto& [u, v] : {std::pair{0.3f, 0.15f}, std::pair{0.72f, 0.15f}, std::pair{0.12f, 0.8f},
                                   std::pair{0.75f, 0.8f}})
            f.write(QStringLiteral("%1;%2;0.85;0;0;1\n")
                        .arg(double(x0 + u * (x1 - x0)))
                        .arg(double(y0 + v * (y1 - y0)))
                        .toLatin1());
    }
    prompts->open_path = points;
    window.on_load_sensor_points();
    prompts->boxes.clear();
    ASSERT_EQ(doc.kept_sensor_points.size(), 4u);
    tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    QTest::qWait(300);
    ASSERT_NO_FATAL_FAILURE(shoot_main("guide-6-sensor-points"));

    // The annual simulation: daylight autonomy over the plan and the zones, the points' report.
    doc.render.quality = 0.0f;
    doc.render.width = 960;
    doc.render.height = 600;
    const std::size_t before = opened.size();
    QTest::mouseClick(tb->simulate_button, Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return opened.size() > before; }, 300000)) << "a results window opens";
    Window* annual = opened.back();
    ASSERT_NE(annual, nullptr);
    ASSERT_TRUE(
        wait_for([&] { return annual->zoneManager() && annual->zoneManager()->isGenerated(); }, 60000));
    ASSERT_TRUE(wait_for([&] { return annual->cameraManager()->currentImage().image.width() > 0; }, 60000));
    ASSERT_NO_FATAL_FAILURE(shoot_results(annual, "guide-7-annual-daylight-autonomy"));
    const auto reports = top_level<SensorPointReportWindow>("Sensor Point Report Export");
    ASSERT_EQ(reports.size(), 1u);
    SensorPointReportWindow* report = reports.front();
    report->move(0, 0);
    report->resize(1000, 640);
    QTest::qWait(300);
    ASSERT_EQ(report->size(), QSize(1000, 640));
    shoot_into(folder, report, "guide-8-sensor-point-report");
    EXPECT_TRUE(prompts->boxes.empty())
        << prompts->boxes.front().title.toStdString() << ": " << prompts->boxes.front().text.toStdString();
}

// The annual simulation of the example house at its own quality with the real photon module,
// started from the tool box as the designer starts it: it ends in a results window whose zones
// are made, with no message on the way.
TEST_F(RenderStartOnX, ExampleHouseAnnualSimulationOpensItsResults) {
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";
    const QString path = home.filePath("house.vuo");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), path));
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    prompts->boxes.clear();
    scene& doc = window.document();
    if (doc.weather_record.path().empty()) {
        ASSERT_TRUE(doc.weather_record.import_epw(
            QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"), nullptr));
    }
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr) << "the example house is ready to render";
    QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    QTest::qWait(20);
    ASSERT_TRUE(tb->simulate_button->isVisible());
    const std::size_t before = opened.size();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(tb->simulate_button, Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return opened.size() > before; }, 300000)) << "a results window opens";
    Window* annual = opened.back();
    ASSERT_NE(annual, nullptr);
    ASSERT_NE(annual->zoneManager(), nullptr);
    ASSERT_TRUE(wait_for([&] { return annual->zoneManager()->isGenerated(); }, 60000));
    // From the click to the finished results: what the designer waits for (recorded, not judged).
    RecordProperty("seconds_to_results", std::to_string(clock.elapsed() / 1000.0));
    ASSERT_GE(annual->zoneManager()->zoneCount(), 1u);
    const value_statistics& da = annual->zoneManager()->zoneInfo(0).statistics;
    EXPECT_GE(da.minimum(), 0.0f);
    EXPECT_LE(da.maximum(), 1.0f);
    std::string means;
    for (std::size_t z = 0; z < annual->zoneManager()->zoneCount(); ++z)
        means += std::to_string(annual->zoneManager()->zoneInfo(z).statistics.mean()) + " ";
    RecordProperty("zone_mean_da", means);
    EXPECT_TRUE(prompts->boxes.empty())
        << prompts->boxes.front().title.toStdString() << ": " << prompts->boxes.front().text.toStdString();
}

// How a running evaluation is stopped from the progress dialog.
enum class StopBy { CancelButton, CloseButton };

struct CancelCase {
    const char* name;
    bool annual;
    StopBy how;
};

class CancelOnX : public RenderStartOnX, public ::testing::WithParamInterface<CancelCase> {};

// The real photon module on a fine quality runs for minutes: Cancel must end it within a second,
// keep the project as it was and open nothing.
TEST_P(CancelOnX, StopsTheEvaluationAtOnce) {
    const CancelCase& c = GetParam();
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";
    const QString path = write_project();
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    scene& doc = window.document();
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QWidget* central = window.centralWidget();
    if (c.annual) {
        QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    } else {
        QTest::mouseClick(tb->still_button, Qt::LeftButton);
        tb->render_type_combo->setCurrentIndex(1);
    }
    QTest::qWait(20);
    doc.render.quality = 10.0f;
    const bool saved = window.is_saved();
    prompts->boxes.clear();

    QTest::mouseClick(c.annual ? tb->simulate_button : tb->render_button, Qt::LeftButton);
    QPointer<QProgressDialog> dialog = tb->current_progress_dialog();
    ASSERT_FALSE(dialog.isNull()) << "zones are evaluated before the picture";
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_NE(tb->running_evaluation(), nullptr);
    // Into the engine's work proper.
    ASSERT_TRUE(wait_for([&] { return dialog && dialog->value() >= 100; }, 60000)) << dialog->value();
    QTest::qWait(500);
    ASSERT_TRUE(prompts->boxes.empty());

    QElapsedTimer clock;
    clock.start();
    switch (c.how) {
        case StopBy::CancelButton: {
            QPushButton* cancel = cancel_button(dialog);
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        }
        case StopBy::CloseButton:
            dialog->close();
            break;
    }
    EXPECT_TRUE(wait_for([&] { return dialog.isNull(); }, 200)) << "the dialog goes at once";
    ASSERT_TRUE(wait_for([&] { return !prompts->boxes.empty(); }, 5000)) << "the job reports its end";
    const qint64 stopped = clock.elapsed();
    EXPECT_LT(stopped, 1000) << "stopped within a second";
    EXPECT_EQ(prompts->boxes[0].title, "Evaluation cancelled");
    EXPECT_TRUE(prompts->boxes[0].text.contains(" % of its work")) << prompts->boxes[0].text.toStdString();
    EXPECT_EQ(prompts->boxes.size(), 1u) << "no failure is reported";
    EXPECT_TRUE(central->isEnabled());
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(1000)) << "no thread keeps computing";
    QTest::qWait(100);
    EXPECT_TRUE(opened.empty()) << "no results window";
    EXPECT_TRUE(top_level<SensorPointReportWindow>("Sensor Point Report Export").empty());
    EXPECT_FALSE(c.annual ? tb->annual_result_receiver()->hasResult : tb->instant_result()->hasResult);
    EXPECT_EQ(window.is_saved(), saved) << "the project is unchanged";
    EXPECT_EQ(doc.project_path, path);
}

INSTANTIATE_TEST_SUITE_P(Evaluations, CancelOnX,
                         ::testing::Values(CancelCase{"AnnualCancelButton", true, StopBy::CancelButton},
                                           CancelCase{"AnnualCloseButton", true, StopBy::CloseButton},
                                           CancelCase{"StillZonesCancelButton", false, StopBy::CancelButton}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

// How the program is ended while an annual simulation runs.
enum class QuitBy { Menu, WindowClose, Terminate };

// The program's main loop over the main window, as the program runs it, in a process of its own:
// the parent below starts this test binary again with the child's variables set. It opens the
// project, starts an annual simulation on the real photon module, says "simulating" on its
// output once the engine is at work and then quits the way it was asked to.
TEST(QuitWhileSimulating, Child) {
    const QString project = qEnvironmentVariable("SOLMERE_QUIT_CHILD_PROJECT");
    if (project.isEmpty()) GTEST_SKIP() << "only started by QuitWhileSimulating.ProcessEndsAtOnce";
    const int how = qEnvironmentVariableIntValue("SOLMERE_QUIT_CHILD_HOW");
    class no_prompts : public user_prompts {
    public:
        QMessageBox::StandardButton ask(QWidget*, const message_box&) override { return QMessageBox::No; }
        QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
            return {};
        }
        QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
            return {};
        }
        bool grid_spacing(QWidget*, float&) override { return false; }
        int run(QDialog*) override { return QDialog::Rejected; }
    };
    user_prompts::install(std::make_unique<no_prompts>());
    install_edit_modes();
    install_render_start();
    quit_on_termination_signals();
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(project);
    render_toolbox* tb = nullptr;
    {
        MainToolBar* tools = window.tool_bar();
        QTabBar* bar = tools->tab_bar();
        const int tab = static_cast<int>(tools->tabs().indexOf(MainToolBar::Render));
        ASSERT_GE(tab, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTest::qWait(50);
        auto* mode = dynamic_cast<render_edit*>(window.document().edit_mode(8));
        ASSERT_NE(mode, nullptr);
        tb = mode->controller();
    }
    ASSERT_NE(tb, nullptr);
    QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
    window.document().render.quality = 10.0f;
    QTest::mouseClick(tb->simulate_button, Qt::LeftButton);
    QPointer<QProgressDialog> dialog = tb->current_progress_dialog();
    ASSERT_FALSE(dialog.isNull());
    ASSERT_TRUE(wait_for([&] { return dialog && dialog->value() >= 100; }, 60000));
    QTest::qWait(500);
    QTimer::singleShot(0, &window, [&window, how] {
        std::printf("simulating\n");
        std::fflush(stdout);
        if (how == static_cast<int>(QuitBy::Menu)) window.on_quit();
        if (how == static_cast<int>(QuitBy::WindowClose)) window.close();
        // Terminate: the parent sends the signal.
    });
    const int code = QApplication::exec();
    std::printf("loop ended %d\n", code);
    std::fflush(stdout);
    end_running_jobs(code);
    std::printf("ended %d\n", code);
    std::fflush(stdout);
    std::_Exit(0);  // the process's end is what the parent measures
}

class QuitWhileSimulating : public RenderStartOnX, public ::testing::WithParamInterface<QuitBy> {};

TEST_P(QuitWhileSimulating, ProcessEndsAtOnce) {
    const QString path = write_project();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SOLMERE_QUIT_CHILD_PROJECT", path);
    env.insert("SOLMERE_QUIT_CHILD_HOW", QString::number(static_cast<int>(GetParam())));
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QuitWhileSimulating.Child"});
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray output;
    while (!output.contains("simulating\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("simulating\n"))
        << output.toStdString() << child.readAllStandardError().toStdString();
    QElapsedTimer clock;
    clock.start();
    if (GetParam() == QuitBy::Terminate) ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(5000);
    const qint64 took = clock.elapsed();
    output += child.readAllStandardOutput();
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_LT(took, 2000) << "the process is gone within 2 s";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // The jobs ended in time by themselves: the hard end was not needed.
    EXPECT_TRUE(output.contains(GetParam() == QuitBy::Terminate ? "\nended 143" : "\nended 0"))
        << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWhileSimulating,
                         ::testing::Values(QuitBy::Menu, QuitBy::WindowClose, QuitBy::Terminate),
                         [](const ::testing::TestParamInfo<QuitBy>& info) {
                             switch (info.param) {
                                 case QuitBy::Menu:
                                     return std::string("Menu");
                                 case QuitBy::WindowClose:
                                     return std::string("WindowClose");
                                 default:
                                     return std::string("Terminate");
                             }
                         });

TEST(RenderStartFlags, ViewpointFlagOnlyForPerspectiveResultsOtherThanDaylightFactor) {
    struct Case {
        int camera, result;
        bool flag;
    } const cases[] = {{2, 0, true},  {2, 1, true},  {2, 2, false},
                       {0, 1, false}, {1, 0, false}, {0, 2, false}};
    for (const Case& c : cases) {
        scene s;
        s.current_camera.type = c.camera;
        s.render.result_type = c.result;
        EXPECT_EQ(render_start::perspective_flag(s), c.flag) << c.camera << " " << c.result;
    }
}

TEST(RenderStartFlags, ImportedWorkplaneFollowsTheFirstGridWidenedToTheOutput) {
    scene s;
    s.render.width = 160;
    s.render.height = 100;
    Zone<std::vector<float>> first;
    first.gridOrigin = vornVector(1.0, 2.0, 0.85);
    first.gridWidth = 4.0f;
    first.gridDepth = 5.0f;
    const std::array<float, 4> house = render_start::workplane_rectangle(s, &first);
    s.imported_flag = 1;
    // 4 x 5 m widened to 16:10 around its centre (3, 4.5): 8 x 5 m.
    const std::array<float, 4> imported = render_start::workplane_rectangle(s, &first);
    EXPECT_FLOAT_EQ(imported[0], -1.0f);
    EXPECT_FLOAT_EQ(imported[1], 7.0f);
    EXPECT_FLOAT_EQ(imported[2], 2.0f);
    EXPECT_FLOAT_EQ(imported[3], 7.0f);
    EXPECT_NE(house, imported) << "a drawn house keeps the plan view's extent";
}

}  // namespace

#include "render_start_on_x_test.moc"

namespace {

// The process's resident memory in KiB, -1 when it cannot be read.
long resident_kib() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

}  // namespace

// Still plans of the example house rendered one after another, each results window closed before
// the next: no image manager (with its float frame, mask and pictures) outlives its window, and
// the process gives the renderings' memory back (it had grown by about 90 MB a picture, kept in
// the allocator's arenas). SOLMERE_MEMORY_RENDERS sets how many (3 unless told; the README's
// figure is of ten).
TEST_F(RenderStartOnX, ClosedStillResultsGiveTheirMemoryBack) {
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    ASSERT_TRUE(plugins.valid()) << "the daylight plug-ins are built";
    const QString path = home.filePath("house.vuo");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), path));
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    frame = &window;
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    prompts->boxes.clear();
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr) << "the example house is ready to render";
    const int wanted = qEnvironmentVariableIntValue("SOLMERE_MEMORY_RENDERS");
    const int n = wanted > 0 ? wanted : 3;
    const auto settle = [] {
        QTest::qWait(200);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
    };
    settle();
    const int managers_before = render_output::ContentManager::liveCount();
    const long before = resident_kib();
    for (int i = 0; i < n; ++i) {
        QPointer<Window> still = render_still_plan(tb, 2, 1280, 800);
        ASSERT_NE(still.data(), nullptr) << "a results window opens";
        ASSERT_TRUE(wait_for([&] { return still->cameraManager()->isFinished(); }, 300000));
        EXPECT_GT(render_output::ContentManager::liveCount(), managers_before) << "the picture's managers";
        still->close();
        settle();
        EXPECT_TRUE(still.isNull()) << "the closed window is deleted";
        EXPECT_EQ(render_output::ContentManager::liveCount(), managers_before) << "after picture " << i + 1;
    }
    const long after = resident_kib();
    RecordProperty("renders", n);
    RecordProperty("resident_mb_before", std::to_string(before / 1024.0));
    RecordProperty("resident_mb_after", std::to_string(after / 1024.0));
    std::fprintf(stderr, "resident memory: %.0f MB before, %.0f MB after %d closed pictures\n",
                 before / 1024.0, after / 1024.0, n);
    // Kept in the arenas it had grown by about 90 MB a picture.
    ASSERT_GT(before, 0);
    ASSERT_GT(after, 0);
    EXPECT_LT(after - before, 100 * 1024) << "KiB";
    EXPECT_TRUE(prompts->boxes.empty())
        << prompts->boxes.front().title.toStdString() << ": " << prompts->boxes.front().text.toStdString();
}
