// Render and Simulate as the render tool box runs them, offscreen: the checks before anything
// starts, the task it builds, its progress dialog and the slots that end an evaluation. The layers
// above (main window, movie dialog, results windows) are recorded by stand-in start hooks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRunnable>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QUrl>

#include "annual_illuminance.h"
#include "evaluation_task.h"
#include "render_edit.h"
#include "render_start_hooks.h"
#include "render_toolbox.h"
#include "scene.h"
#include "small_widgets.h"
#include "solmere_test_paths.h"
#include "toolbox_widget.h"
#include "user_prompts.h"

namespace {

using sensor_point_evaluation::AnnualIlluminance;
using sensor_point_evaluation::Task;

// The record lives in the fixture and not in the hooks, because the tool box owns the hooks. The
// two vectors keep the order of calls: {false, true} means locked and then unlocked. acceptMovie
// and movie are set by a test and read by the hooks; the rest is written by them.
struct Calls {
    std::vector<bool> mainWindowEnabled;
    std::vector<bool> centralEnabled;
    int movieDialogs = 0;
    bool acceptMovie = false;
    movie_choice movie;
    int annualOverviews = 0;
    int movies = 0;
    int stillResults = 0;
    bool stillPlanView = false;
    render_start_hooks::InstantResult still;
    int annualResults = 0;
};

class RecordingHooks : public render_start_hooks {
public:
    explicit RecordingHooks(Calls& calls) : calls_(calls) {}
    void set_main_window_enabled(render_toolbox&, bool enabled) override {
        calls_.mainWindowEnabled.push_back(enabled);
    }
    void set_central_widget_enabled(render_toolbox&, bool enabled) override {
        calls_.centralEnabled.push_back(enabled);
    }
    // A refused dialog leaves the caller's choice untouched. An accepted one overwrites it with
    // the values the test prepared.
    bool movie_settings(render_toolbox&, scene&, movie_choice& choice) override {
        ++calls_.movieDialogs;
        if (calls_.acceptMovie) choice = calls_.movie;
        return calls_.acceptMovie;
    }
    void start_annual_overview(render_toolbox&, scene&) override { ++calls_.annualOverviews; }
    void start_movie(render_toolbox&, scene&) override { ++calls_.movies; }
    void open_still_results(render_toolbox&, scene&, bool planView, InstantResult result) override {
        ++calls_.stillResults;
        calls_.stillPlanView = planView;
        // The result arrives by value and is moved into the record, where a test can look at it
        // after the slot has returned.
        calls_.still = std::move(result);
    }
    void open_annual_results(render_toolbox&, scene&, AnnualResult) override { ++calls_.annualResults; }

private:
    Calls& calls_;
};

// Records every box and answers questions with a chosen button.
class RecordingPrompts : public user_prompts {
public:
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::vector<message_box> boxes;
    // The chosen answer is given only if the box offers that button, otherwise Ok. With the
    // default Cancel, a plain warning with an Ok button is answered Ok, while a Yes/Cancel
    // question is cancelled.
    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        boxes.push_back(box);
        return box.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
    }
    // An empty name is what a cancelled file dialog gives.
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return 0; }
};

// Catches the file links that would otherwise open in the desktop's browser. The handler is found
// by the slot's name, so the class needs Q_OBJECT, and this source includes its own moc output at
// the end.
class UrlReceiver : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// Runs the tool box without evaluating anything: hooks record what would open, prompts record the
// boxes, and the launcher collects tasks without running them. A test therefore plays the task's
// part itself, by emitting progress, done, error or cancelled on the tool box's receivers.
struct RenderStartSlots : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        s.set_mode_widgets(&container);
        s.set_information_widget(&info);
        // install() takes ownership, so the raw pointer kept here is good until TearDown installs
        // something else.
        auto owned = std::make_unique<RecordingPrompts>();
        prompts = owned.get();
        user_prompts::install(std::move(owned));
        render_toolbox::set_start_hooks(std::make_unique<RecordingHooks>(calls));
        // The launcher owns each task from here on. Keeping them in the fixture lets a test
        // inspect a task after the slot has returned.
        render_toolbox::set_task_launcher([this](QRunnable* task) { launched.emplace_back(task); });
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    }
    // These are settings of the whole program that refer to members of this fixture, so they have
    // to go before the members do.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        render_toolbox::set_task_launcher({});
        render_toolbox::set_start_hooks(nullptr);
        user_prompts::install(nullptr);
    }
    // The mode needs its container before it is activated, and the controller is asked for after
    // that. Tests that change the scene beforehand see those values taken up by the opening tool
    // box.
    render_toolbox& open() {
        mode.set_toolbox_widget(&container);
        mode.activate();
        return *mode.controller();
    }
    void useWeather() {
        ASSERT_TRUE(s.weather_record.import_epw(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"),
                                                nullptr));
    }
    // Each call overwrites the same file, so the scene's path can stay while the content changes.
    // The file is closed when the helper returns and can then be read in full.
    QString writePoints(const QByteArray& text) {
        const QString path = home.filePath("points.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    template <typename T>
    Task<T>* launchedTask(std::size_t i = 0) {
        // Gives null for a missing task as well as for one of another value type, so a single
        // ASSERT_NE covers both.
        return i < launched.size() ? dynamic_cast<Task<T>*>(launched[i].get()) : nullptr;
    }

    QTemporaryDir home;
    scene s;
    toolbox_widget container;
    QTextEdit info;
    // The mode keeps a pointer to the scene, so it is declared after it and destroyed before it.
    // The launched tasks come last and are the first to go.
    render_edit mode{&s};
    Calls calls;
    RecordingPrompts* prompts = nullptr;
    UrlReceiver urls;
    std::vector<std::unique_ptr<QRunnable>> launched;
};

TEST_F(RenderStartSlots, SimulateWithoutWeatherFileWarnsAndStartsNothing) {
    render_toolbox& tb = open();
    tb.annual_simulation_button->click();
    // The slot is called directly after the button has chosen the annual simulation. The weather
    // check comes before the editor is locked, hence no call to enable or disable it.
    tb.simulateCBDM_selected();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, "Calculation failed");
    EXPECT_EQ(prompts->boxes[0].text, "No EPW file available.");
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(tb.current_progress_dialog(), nullptr);
    EXPECT_TRUE(calls.centralEnabled.empty());
}

TEST_F(RenderStartSlots, SunPositionApproximationSwitchesBothCalculationFlags) {
    useWeather();
    render_toolbox& tb = open();
    tb.annual_simulation_button->click();
    // The value 1 must turn on both the patch centres and the fixed dew point, and 0 and 2
    // neither. Ending on a value other than 1 also shows that the flags don't stick from an
    // earlier run.
    for (int value : {1, 0, 2}) {
        s.render.cbdm_sun_pos_approximation = value;
        // Emptying the list makes index 0 the task of this pass.
        launched.clear();
        tb.simulateCBDM_selected();
        auto* task = launchedTask<AnnualIlluminance>();
        ASSERT_NE(task, nullptr) << value;
        auto* calc = dynamic_cast<const sensor_point_evaluation::ComponentAnnualIlluminanceCalculation*>(
            task->evaluation());
        ASSERT_NE(calc, nullptr);
        // Comparing the two conditions with each other checks both directions: the approximation
        // for 1, and its absence for the other values.
        EXPECT_EQ(calc->sunPositionApproximation() ==
                      sensor_point_evaluation::SunPositionApproximation::patchCentres,
                  value == 1)
            << value;
        EXPECT_EQ(calc->fixedDewPoint(), value == 1) << value;
        EXPECT_TRUE(calc->visible());
        EXPECT_EQ(task->progressReceiver, tb.annual_progress_receiver());
        EXPECT_EQ(task->resultReceiver, tb.annual_result_receiver());
    }
}

TEST_F(RenderStartSlots, SimulateTakesTheOutputAreaAndShowsAProgressDialogThatCancels) {
    useWeather();
    // The corners run from (1, 2) to (5, 3). Below, left and right are 1 and 5, while top is the
    // larger y, 3, and bottom the smaller, 2.
    s.current_camera.plan_area.set = 1;
    s.current_camera.plan_area.x1 = 1.0f;
    s.current_camera.plan_area.y1 = 2.0f;
    s.current_camera.plan_area.x2 = 5.0f;
    s.current_camera.plan_area.y2 = 3.0f;
    // The file must be known before the tool box opens, so that the sensor points are on offer and
    // checked when Simulate runs.
    s.sensor_point_file_path = writePoints("1 1 1 0 0 1\n");
    render_toolbox& tb = open();
    tb.annual_simulation_button->click();
    tb.simulateCBDM_selected();
    auto* task = launchedTask<AnnualIlluminance>();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->evaluateWorkplane);
    EXPECT_TRUE(task->evaluateZones);
    EXPECT_TRUE(task->evaluateSensorPoints);
    EXPECT_TRUE(task->hasWorkplaneArea);
    EXPECT_EQ(task->workplaneArea.left, 1.0f);
    EXPECT_EQ(task->workplaneArea.right, 5.0f);
    EXPECT_EQ(task->workplaneArea.top, 3.0f);
    EXPECT_EQ(task->workplaneArea.bottom, 2.0f);

    QProgressDialog* dialog = tb.current_progress_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), "Simulating annual illuminance");
    EXPECT_EQ(dialog->windowTitle(), "Solmere") << "not the program's internal name";
    ASSERT_EQ(dialog->findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(dialog->findChildren<QPushButton*>()[0]->text(), "Cancel");
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << "closing it cancels";
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    ASSERT_NE(task->stopToken, nullptr);
    // The task and the tool box share one stop token. That is how the dialog's Cancel reaches a
    // task already handed to the launcher.
    EXPECT_EQ(task->stopToken, tb.running_evaluation());
    EXPECT_FALSE(task->stopToken->requested());
    EXPECT_GE(dialog->minimumWidth(), 300);
    EXPECT_EQ(dialog->maximum(), 1000);
    ASSERT_EQ(calls.centralEnabled, std::vector<bool>{false});

    // Progress is scaled to the maximum of 1000 and cut: 0.4567 gives 456 and 0.9999 gives 999.
    // Rounding up to 1000 would make a progress dialog with its default settings reset itself
    // before the task has ended.
    emit tb.annual_progress_receiver()->progress(0.4567);
    EXPECT_EQ(dialog->value(), 456);
    emit tb.annual_progress_receiver()->progress(0.9999);
    EXPECT_EQ(dialog->value(), 999);

    // Cancel asks the task to stop; its end unlocks the editor and says how far it came.
    QPointer<QProgressDialog> watched = dialog;
    dialog->findChildren<QPushButton*>()[0]->click();
    EXPECT_TRUE(task->stopToken->requested());
    // The dialog is deleted later, through the event loop. Sending the pending deletions makes
    // that happen now, and the guarded pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(tb.current_progress_dialog(), nullptr);
    EXPECT_EQ(calls.centralEnabled, std::vector<bool>{false}) << "locked until the task has ended";
    prompts->boxes.clear();
    // Since no task runs here, the test sends the signal with which a stopped one reports its end.
    // The fraction 0.42 becomes the 42 % of the message.
    emit tb.annual_progress_receiver()->cancelled(0.42);
    EXPECT_EQ(calls.centralEnabled, (std::vector<bool>{false, true}));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, "Evaluation cancelled");
    EXPECT_TRUE(prompts->boxes[0].text.contains("after 42 % of its work"))
        << prompts->boxes[0].text.toStdString();

    // Without an output area the workplane is not limited; unchecked boxes leave their parts out.
    s.current_camera.plan_area.set = 0;
    // Button 2 stands for the sensor points. Their file is still set, so it is the unchecked box
    // that leaves them out.
    tb.evaluation_results->button(2)->setChecked(false);
    // This destroys the earlier task, so the task pointer must not be used again until it is
    // assigned below.
    launched.clear();
    tb.simulateCBDM_selected();
    task = launchedTask<AnnualIlluminance>();
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(task->hasWorkplaneArea);
    EXPECT_FALSE(task->evaluateSensorPoints);
}

// A sensor-point file with a line the renderer could not place (or that does not read) is
// refused by Simulate and by Render before anything starts, naming the file and the line.
TEST_F(RenderStartSlots, ASensorPointFileWithABadLineStartsNoEvaluation) {
    useWeather();
    s.current_camera.type = 0;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    // In order: a position that is not a number, an infinite one, a direction of zero length, a
    // direction that is not a number, a position too far out, a word for a number, a value beyond
    // the range of a float, and a line with five numbers instead of six.
    const QByteArray lines[] = {"nan 2 0.85 0 0 1", "inf 2 0.85 0 0 1", "2 2 0.85 0 0 0", "2 2 0.85 0 nan 1",
                                "2 2 2e7 0 0 1",    "2 2 0.85 0 0 one", "2 2 1e39 0 0 1", "2 2 0.85 0 0"};
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.constData());
        s.sensor_point_file_path = writePoints("1 1 1 0 0 1\n" + line + "\n3 3 1 0 0 1\n");
        mode.update_toolbox();  // as after loading the file
        const QString expected = "Sensor-point file \"" + s.sensor_point_file_path + "\", line 2: ";
        for (bool simulate : {true, false}) {
            // Boxes and lock calls are cleared for each pass, so the single expected box belongs
            // to this slot and this line.
            prompts->boxes.clear();
            calls.centralEnabled.clear();
            if (simulate) {
                tb.annual_simulation_button->click();
                tb.simulateCBDM_selected();
            } else {
                tb.still_button->click();
                tb.render_selected();
            }
            EXPECT_TRUE(launched.empty()) << "never evaluated";
            EXPECT_EQ(tb.current_progress_dialog(), nullptr);
            EXPECT_TRUE(calls.centralEnabled.empty()) << "the editor stays open";
            ASSERT_EQ(prompts->boxes.size(), 1u);
            EXPECT_EQ(prompts->boxes[0].title, "Evaluation failed");
            EXPECT_TRUE(prompts->boxes[0].text.startsWith(expected)) << prompts->boxes[0].text.toStdString();
        }
    }
    // The sound file starts both.
    s.sensor_point_file_path = writePoints("1 1 1 0 0 1\n3 3 1 0 0 1\n");
    prompts->boxes.clear();
    tb.annual_simulation_button->click();
    tb.simulateCBDM_selected();
    ASSERT_NE(launchedTask<AnnualIlluminance>(), nullptr);
    EXPECT_TRUE(launchedTask<AnnualIlluminance>()->evaluateSensorPoints);
    tb.still_button->click();
    tb.render_selected();
    // The annual task is still at index 0, so the render task is the second one. It holds plain
    // floats, where the annual one holds AnnualIlluminance.
    ASSERT_NE(launchedTask<float>(1), nullptr);
    EXPECT_TRUE(launchedTask<float>(1)->evaluateSensorPoints);
    EXPECT_TRUE(prompts->boxes.empty());
}

// Loading or clearing a sensor-point file while the Render step is open offers the points at once.
TEST_F(RenderStartSlots, SensorPointFileIsOfferedAsSoonAsItIsLoaded) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    // Without a file the points can't be chosen in either group, which is the state that the
    // refresh has to change.
    ASSERT_FALSE(tb.render_results->button(2)->isEnabled());
    ASSERT_FALSE(tb.evaluation_results->button(2)->isEnabled());
    s.sensor_point_file_path = writePoints("1 1 1 0 0 1\n");
    mode.update_toolbox();  // the main window refreshes the current mode after loading the file
    EXPECT_TRUE(tb.render_results->button(2)->isEnabled());
    EXPECT_TRUE(tb.render_results->button(2)->isChecked());
    EXPECT_TRUE(tb.evaluation_results->button(2)->isEnabled());
    EXPECT_TRUE(tb.evaluation_results->button(2)->isChecked());
    // Clearing the path must also take back the check mark. Otherwise a later run would still ask
    // for points that have no file.
    s.sensor_point_file_path.clear();
    mode.update_toolbox();
    EXPECT_FALSE(tb.render_results->button(2)->isEnabled());
    EXPECT_FALSE(tb.evaluation_results->button(2)->isChecked());
}

TEST_F(RenderStartSlots, ImportedModelWithoutZoneMaterialsNeverEvaluatesZones) {
    useWeather();
    render_toolbox& tb = open();
    tb.annual_simulation_button->click();
    // The flag is set after the tool box opened, so the decision has to be made when Simulate
    // runs, not when the boxes are filled.
    s.imported_flag = 1;
    ASSERT_FALSE(s.imported.has_zone_materials());
    for (bool checked : {true, false}) {
        // Button 1 stands for the zones. Even while checked it must not bring them into the task
        // of such a model.
        tb.evaluation_results->button(1)->setChecked(checked);
        launched.clear();
        tb.simulateCBDM_selected();
        auto* task = launchedTask<AnnualIlluminance>();
        ASSERT_NE(task, nullptr);
        EXPECT_FALSE(task->evaluateZones) << checked;
    }
}

TEST_F(RenderStartSlots, EmptyAnimationTimeRangeIsRefused) {
    render_toolbox& tb = open();
    tb.animation_button->click();
    // Start and end are both 10:00, so no time lies between them. The check comes before the movie
    // dialog is asked.
    s.render.range_from_hour = s.render.range_to_hour = 10;
    s.render.range_from_minute = s.render.range_to_minute = 0;
    tb.render_selected();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, "Invalid time range");
    EXPECT_EQ(prompts->boxes[0].text,
              "The time range for the animation is invalid. Set different start and end times.");
    EXPECT_EQ(calls.movieDialogs, 0);
    EXPECT_EQ(calls.movies, 0);
    // Render locks the main window first and must unlock it on every way out, a refusal included.
    // Simulate locks the central widget instead.
    EXPECT_EQ(calls.mainWindowEnabled, (std::vector<bool>{false, true}));
}

TEST_F(RenderStartSlots, OddAnimationResolutionIsAdjustedOnlyOnYes) {
    render_toolbox& tb = open();
    tb.animation_button->click();
    // From 9 to 11 is a valid range, so the test gets past the time check and reaches the
    // resolution.
    s.render.range_from_hour = 9;
    s.render.range_to_hour = 11;
    tb.width_spin->setValue(328);
    s.render.width = 328;
    // The width of 328 is even and stays, while the height of 205 is odd and is raised to 206.
    // Each odd dimension has to be settled before a movie can start.
    s.render.height = 205;
    const int modified_before = s.render.frame_rate;

    prompts->answer = QMessageBox::Cancel;
    tb.render_selected();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, "Odd resolution");
    EXPECT_EQ(prompts->boxes[0].text,
              "The resolution for animation output must be even in both dimensions. Adjust resolution to 328 "
              "x 206?");
    EXPECT_EQ(prompts->boxes[0].buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(s.render.width, 328);
    EXPECT_EQ(s.render.height, 205);
    EXPECT_EQ(calls.movieDialogs, 0);

    // Yes: the even size is stored; a cancelled movie dialog then starts nothing.
    prompts->answer = QMessageBox::Yes;
    // The new size goes into both the scene and the spin boxes. The movie dialog comes next, and
    // as it is refused here, the size stays changed while no movie starts.
    tb.render_selected();
    EXPECT_EQ(s.render.width, 328);
    EXPECT_EQ(s.render.height, 206);
    EXPECT_EQ(tb.width_spin->value(), 328);
    EXPECT_EQ(tb.height_spin->value(), 206);
    EXPECT_EQ(calls.movieDialogs, 1);
    EXPECT_EQ(calls.movies, 0);
    EXPECT_EQ(s.render.frame_rate, modified_before);

    // Accepted: the dialog's values are stored and the movie starts.
    calls.acceptMovie = true;
    // The values are in the order of the choice's fields: file, frame rate, duration and exposure.
    // They are compared one by one below, after the slot has stored them in the scene.
    calls.movie = {home.filePath("m.mp4"), 25, 12, 1.5f};
    tb.render_selected();
    EXPECT_EQ(calls.movies, 1);
    EXPECT_EQ(s.render.simulation_kind, 2);
    EXPECT_EQ(s.render.movie_file, home.filePath("m.mp4"));
    EXPECT_EQ(s.render.frame_rate, 25);
    EXPECT_EQ(s.render.duration, 12);
    EXPECT_FLOAT_EQ(s.render.exposure, 1.5f);
}

TEST_F(RenderStartSlots, AnnualOverviewGoesStraightToItsWindow) {
    render_toolbox& tb = open();
    // The kind is set in the scene directly, without a button, so the slot must go by the stored
    // value. The overview has its own window and needs no task from here.
    s.render.simulation_kind = 1;
    tb.render_selected();
    EXPECT_EQ(calls.annualOverviews, 1);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(calls.mainWindowEnabled, (std::vector<bool>{false, true}));
}

TEST_F(RenderStartSlots, StillImageWithoutPlanViewAndNothingEvaluatedOpensNothing) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    tb.still_button->click();
    // Buttons 0 and 1 are the plan view and the zones. With no sensor-point file button 2 is off
    // as well, so nothing is left to do.
    tb.render_results->button(0)->setChecked(false);
    tb.render_results->button(1)->setChecked(false);
    tb.render_selected();
    EXPECT_EQ(tb.current_progress_dialog(), nullptr) << "nothing to evaluate, no dialog";
    EXPECT_TRUE(launched.empty()) << "nothing to evaluate, no task";
    EXPECT_EQ(calls.stillResults, 0);
    // Even with nothing to do, the main window is locked and then released.
    EXPECT_EQ(calls.mainWindowEnabled, (std::vector<bool>{false, true}));

    // With "Plan View" the plan-view window opens at once, with nothing evaluated.
    tb.render_results->button(0)->setChecked(true);
    tb.render_selected();
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(calls.stillResults, 1);
    EXPECT_TRUE(calls.stillPlanView);
    // The window gets a result with neither points nor zones and an illuminance of 0, so it has to
    // cope with empty pointers.
    EXPECT_FALSE(calls.still.points);
    EXPECT_FALSE(calls.still.zones);
    EXPECT_EQ(calls.still.externalIlluminance, 0.0f);
}

TEST_F(RenderStartSlots, EvaluationErrorRemovesTheDialogAndOpensNothing) {
    render_toolbox& tb = open();
    // The dialog is shown directly, without a task behind it. Showing it locks the central widget,
    // and the error signal must both remove it and unlock the editor.
    tb.show_progress_dialog(QStringLiteral("Simulating sensor points..."), tb.instant_progress());
    QPointer<QProgressDialog> dialog = tb.current_progress_dialog();
    ASSERT_NE(dialog, nullptr);
    emit tb.instant_progress()->error(QStringLiteral("The renderer core could not start."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(calls.centralEnabled, (std::vector<bool>{false, true}));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, "Evaluation failed");
    EXPECT_EQ(prompts->boxes[0].text, "The renderer core could not start.");
    EXPECT_EQ(calls.stillResults, 0);
}

TEST_F(RenderStartSlots, SensorPointValuesGiveTheReportNextToTheProject) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    // Three points in the file go with the three values handed over below.
    s.sensor_point_file_path = writePoints("1 1 0.8 0 0 1\n2 1 0.8 0 0 1\n3 1 0.8 0 0 1\n");
    // The upper-case suffix has to be recognised too. If it were not replaced, the report would be
    // named after the whole file name.
    s.project_path = home.filePath("House.VUO");
    {
        QFile project(s.project_path);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write("project");
    }
    render_toolbox& tb = open();
    // Without the plan view, and with no zones in the result, the report is the one thing that
    // opens.
    tb.render_results->button(0)->setChecked(false);
    const float diffuse[3] = {1.0f, 2.0f, 3.0f};
    auto values = std::make_shared<std::vector<float>>(std::vector<float>{100.0f, 250.0f, 400.0f});
    // The result has to be stored before done() is emitted, because the slot behind done() takes
    // it from this receiver.
    tb.instant_result()->setResult(values, nullptr, nullptr, diffuse, 10000.0f, 0);
    emit tb.instant_progress()->done();

    const QString report = home.filePath("House.sensor_points.html");
    ASSERT_TRUE(QFile::exists(report));
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(report));
    QFile project(s.project_path);
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    EXPECT_EQ(project.readAll(), "project") << "the project file is never replaced";
    EXPECT_EQ(calls.stillResults, 0) << "no plan view, no zones";
    // The slot uses the result up. That is why a repeated done() neither writes nor opens the
    // report a second time.
    EXPECT_FALSE(tb.instant_result()->hasResult);

    // A second done() without a new result does nothing.
    emit tb.instant_progress()->done();
    EXPECT_EQ(urls.urls.size(), 1);
}

TEST_F(RenderStartSlots, UnreadableSensorPointFileGivesNoReportButTheWindow) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    // The path is set but no file exists there, so the values can't be matched with their points.
    // The report is left out without a message, and the plan view still opens.
    s.sensor_point_file_path = home.filePath("gone.txt");
    s.project_path = home.filePath("house.vuo");
    render_toolbox& tb = open();
    const float diffuse[3] = {0.0f, 0.0f, 0.0f};
    tb.instant_result()->setResult(std::make_shared<std::vector<float>>(3, 1.0f), nullptr, nullptr, diffuse,
                                   0.0f, 0);
    emit tb.instant_progress()->done();
    EXPECT_FALSE(QFile::exists(home.filePath("house.sensor_points.html")));
    EXPECT_TRUE(urls.urls.isEmpty());
    EXPECT_TRUE(prompts->boxes.empty());
    EXPECT_EQ(calls.stillResults, 1) << "Plan View is checked";
    // No progress dialog was shown in this test, so there is no locking call before the unlocking
    // one.
    EXPECT_EQ(calls.centralEnabled, std::vector<bool>{true});
}

TEST_F(RenderStartSlots, ValuelessAnnualReceiverOnlyEnablesTheEditor) {
    render_toolbox& tb = open();
    // No result was set on the receiver, so done() finds nothing to show and merely unlocks the
    // editor.
    emit tb.annual_progress_receiver()->done();
    EXPECT_EQ(calls.centralEnabled, std::vector<bool>{true});
    EXPECT_EQ(calls.annualResults, 0);
}

struct ReportPathCase {
    const char* project;
    const char* report;
};

TEST(SensorPointReportPath, ReplacesOnlyATrailingProjectSuffix) {
    // The suffix is replaced in either case, but only at the end: a folder named a.vuo.d keeps its
    // name. A name without the suffix is extended, and so is .vuo, where cutting the suffix would
    // leave no name at all.
    const ReportPathCase cases[] = {
        {"/p/House.VUO", "/p/House.sensor_points.html"},
        {"/p/a.vuo.d/x.vuo", "/p/a.vuo.d/x.sensor_points.html"},
        {"/p/house.vuo", "/p/house.sensor_points.html"},
        {"/p/older", "/p/older.sensor_points.html"},
        {"/p/.vuo", "/p/.vuo.sensor_points.html"},
    };
    for (const ReportPathCase& c : cases)
        EXPECT_EQ(render_toolbox::sensor_point_report_path(QString::fromUtf8(c.project)),
                  QString::fromUtf8(c.report))
            << c.project;
}

TEST(SensorPointReportPath, UntitledProjectsGetAFreshPrivateName) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray old = qgetenv("XDG_CACHE_HOME");
    // The cache folder is moved into the temporary one, so the test leaves nothing in the user's
    // own cache. It has to be set before the first path is asked for.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    const QString first = render_toolbox::sensor_point_report_path(QString());
    const QString second = render_toolbox::sensor_point_report_path(QString());
    qputenv("XDG_CACHE_HOME", old);
    ASSERT_FALSE(first.isEmpty());
    // Two untitled projects must not share a report, so each call gives another name.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(home.path())) << first.toStdString();
    EXPECT_FALSE(first.startsWith(QDir::tempPath() + "/untitled"));
    EXPECT_TRUE(first.endsWith(".sensor_points.html"));
    const QFileInfo folder(QFileInfo(first).path());
    // The mask keeps the read bits of the group and of others. Comparing with an empty set of
    // permissions means neither may list the folder that holds the report.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

}  // namespace

#include "render_start_slots_test.moc"
