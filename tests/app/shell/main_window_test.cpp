/*
 * Drives complete main windows without a user: the tests open, save, import, export and quit, then
 * check the titles, tabs, menu entries, files and messages that result. A test queues answers and
 * file names in the scripted prompts before it gives a command, because the questions are answered
 * inside the call, and reads the recorded questions afterwards. The replaced global operator new
 * and delete serve the whole test program and act as malloc and free until a test arms them to
 * make one large allocation fail.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileOpenEvent>
#include <QGraphicsScene>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <new>

#include "diagnostics.h"
#include "gl_view.h"
#include "house.h"
#include "main_frame.h"
#include "main_panel.h"
#include "p_tab_bar.h"
#include "project_file.h"
#include "solmere_test_paths.h"
#include "splash_screen_dialog.h"
#include "test_support.h"
#include "wall.h"

// While armed, a model short of memory: the first large allocation that is smaller than one
// before it (the copy of a finished block, not its growing buffer) fails.
namespace {
// 1 << 20 is 1,048,576 bytes. Smaller requests pass without being looked at, so the many small
// allocations of a save neither fail nor change the recorded maximum.
constexpr std::size_t large = std::size_t{1} << 20;
// Both variables are atomic because operator new can be called from several threads of the program
// at the same time.
std::atomic<bool> armed{false};
// The greatest large request seen since arming. It has to be set to 0 before each arming, or a
// size left from an earlier run could make the very first large allocation fail.
std::atomic<std::size_t> largest{0};
// Serves the operators below. While armed, requests of 2, 4 and 8 MiB each raise the maximum and
// succeed; a following request of 5 MiB is below 8 and throws. A request equal to the maximum
// still succeeds.
void* allocate(std::size_t n) {
    if (n >= large && armed.load(std::memory_order_relaxed)) {
        if (n < largest.load()) {
            // Disarmed before the throw, so that only one allocation fails and the error handling
            // that follows can allocate again. The test also takes the cleared flag as proof that
            // the failure happened.
            armed = false;
            throw std::bad_alloc();
        }
        largest = n;
    }
    // malloc may return null for a size of 0 without having failed, whereas operator new must
    // return a valid pointer, so at least one byte is requested.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Replaces the operator for everything linked into this program, not only for the tests in this
// namespace. The library's nothrow forms call the ordinary ones by default, so they are covered
// too.
void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
// The memory comes from malloc, so each matching delete has to be replaced as well and hand it to
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// Compilers may call the sized forms when they know the size. free does not need it, so it is
// ignored.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// The window appends " - " and the project's file name to this text.
const QString title = QStringLiteral("Skorbel Solmere 3.1");
using Tab = MainToolBar::Tab;

// Collects the enabled tabs in the order of the bar. A divider is listed among the tabs too, but
// it is expected to count as disabled, so the lists compared below leave it out.
QList<Tab> enabled_tabs(const MainToolBar* bar) {
    QList<Tab> result;
    for (Tab tab : bar->tabs())
        if (bar->is_tab_enabled(tab)) result.append(tab);
    return result;
}

class MainWindow : public private_home {
protected:
    // An example project file in the private home.
    QString write_project(const QString& name, std::int32_t steps = 0) {
        scene s;
        s.set_step_flags(steps);
        const QString path = home.filePath(name);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns a string.
        EXPECT_TRUE(project_file::write(path, &s));
        return path;
    }
};

TEST_F(MainWindow, StartsUntitledWithTheNineTabsOfADrawnHouse) {
    main_frame window(title, QString());
    EXPECT_EQ(window.windowTitle(), "Skorbel Solmere 3.1 - untitled.vuo");
    EXPECT_EQ(the_main_frame, &window);
    EXPECT_GE(window.minimumWidth(), 1280);

    const MainToolBar* bar = window.tool_bar();
    ASSERT_NE(bar, nullptr);
    const QList<Tab> expected = {Tab::FloorWalls,   Tab::RoofCeiling,     Tab::Divider,
                                 Tab::WindowsDoors, Tab::LocationWeather, Tab::Surfaces,
                                 Tab::Furniture,    Tab::Camera,          Tab::Render};
    EXPECT_EQ(bar->tabs(), expected);
    const QStringList texts = {"Floor/Walls", "Roof/Ceiling", "",       "Windows/Doors", "Location/Weather",
                               "Surfaces",    "Furniture",    "Camera", "Render"};
    for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(bar->tab_bar()->tabText(i), texts[i]);
    EXPECT_TRUE(bar->tab_bar()->is_divider(2));
    EXPECT_EQ(enabled_tabs(bar), QList<Tab>{Tab::FloorWalls});
    EXPECT_EQ(bar->current_tab(), Tab::FloorWalls);
    // Saved and pristine are separate states. A window just built is pristine without being saved;
    // it stops being pristine once a project is opened or the start dialog has led to an empty
    // one, as tests further down check.
    EXPECT_FALSE(window.is_saved());
    EXPECT_TRUE(window.is_pristine());
}

// Opening a project and starting a new one fit the model into the plan with square cells, whatever
// window shape the project was saved with.
TEST_F(MainWindow, OpenAndNewFrameThePlanWithSquareCells) {
    scene saved;
    // The last point repeats the first, so wall i can run from corner i to corner i + 1 for all
    // four walls. They enclose a rectangle of 10 by 4.
    const float corners[5][2] = {{40, 10}, {40, 14}, {50, 14}, {50, 10}, {40, 10}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], 2.5f);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->thickness = 0.3f;
        saved.building.append_outer_wall(w);
    }
    saved.visible_width = 20.0f;
    saved.visible_height = 3.0f;  // a very wide window when it was saved
    saved.x_offset = 500.0f;
    const QString path = home.filePath("wide.vuo");
    ASSERT_TRUE(project_file::write(path, &saved));

    main_frame window(title, QString());
    scene& s = window.document();
    s.canvas_width = 800.0f;
    s.canvas_height = 600.0f;
    ASSERT_TRUE(window.open_project(path));
    // Each side is the model length that one canvas pixel covers. The saved 20 by 3 would give 20
    // / 800 = 0.025 across but 3 / 600 = 0.005 down. After the fit the width is 13, or 0.01625 per
    // pixel, so the height has to be 9.75.
    EXPECT_FLOAT_EQ(s.visible_width / s.canvas_width, s.visible_height / s.canvas_height);
    EXPECT_NEAR(s.x_offset + s.visible_width / 2, 45.0f, 1e-4f);  // centred on the house
    EXPECT_NEAR(s.y_offset + s.visible_height / 2, 12.0f, 1e-4f);
    EXPECT_NEAR(s.visible_width, 13.0f, 1e-4f);

    // Spoils the proportions again, so that the check after the new project cannot pass on what
    // opening the file had already set right.
    s.visible_height = 3.0f;
    window.on_new_layout(false);
    EXPECT_FLOAT_EQ(s.visible_width / s.canvas_width, s.visible_height / s.canvas_height);
}

// A new grid spacing shows at once: the plan view's picture is invalidated, not just the panel.
TEST_F(MainWindow, GridSpacingRepaintsThePlan) {
    main_frame window(title, QString());
    auto* panel = qobject_cast<main_panel*>(window.panel());
    ASSERT_NE(panel, nullptr);
    // The scene's own signal is watched because it tells that the picture itself is out of date,
    // which a change in the panel beside it would not cause.
    QSignalSpy repaint(panel->plan_view()->scene(), &QGraphicsScene::changed);
    // QGraphicsScene reports changes when control returns to the event loop. The changes left from
    // building the window are delivered and cleared first, or they would be counted as the
    // repaint.
    QCoreApplication::processEvents();
    repaint.clear();
    // A true answer accepts the scripted spacing dialog, which then yields 0.5; false cancels it.
    prompts->grid_answers = {true};
    window.on_modify_layout();
    EXPECT_FLOAT_EQ(window.document().plan.grid_step, 0.5f);
    // The change is not reported until events are processed, so the count would still be 0 without
    // this.
    QCoreApplication::processEvents();
    EXPECT_GE(repaint.count(), 1);
}

// Records, for every message, whether a busy box was on screen, or would come up over it while the
// message box waits: a progress box left alone shows itself from its own timer.
class busy_watching_prompts : public scripted_prompts {
public:
    // Holds one entry for each message, in the order they were asked.
    QList<bool> busy_shown;
    // Looks at the widgets first and then passes the box on, so the question is still recorded and
    // answered as by the base class.
    QMessageBox::StandardButton ask(QWidget* parent, const message_box& box) override {
        bool busy = false;
        // The list includes hidden top-level widgets, so a progress box that is not visible yet
        // but has a running timer is found as well.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!qobject_cast<QProgressDialog*>(w)) continue;
            if (w->isVisible()) busy = true;
            for (const QTimer* timer : w->findChildren<QTimer*>())
                if (timer->isActive()) busy = true;
        }
        busy_shown.append(busy);
        return scripted_prompts::ask(parent, box);
    }
};

// A bad start file: the "Loading" box is gone before the message says what is wrong, and a
// missing file and a damaged one get different messages.
TEST_F(MainWindow, BadStartFilesAreToldAfterTheBusyBoxCloses) {
    auto owned = std::make_unique<busy_watching_prompts>();
    // The pointer is taken before ownership moves to the installed prompts. From here on the test
    // has to read this object, because it is the one that receives the questions.
    busy_watching_prompts* watch = owned.get();
    user_prompts::install(std::move(owned));
    const QString damaged = home.filePath("damaged.vuo");
    {
        // The inner block closes the file, which writes its buffered content to disk before a
        // window reads it.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("VUO2FILE but nothing a project holds");
    }
    const QString junk = home.filePath("junk.obj");
    {
        QFile f(junk);
        // Opening for writing creates the file, and nothing is written: an empty OBJ file has no
        // vertices.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString comma = home.filePath("comma.obj");
    {
        QFile f(comma);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // With commas as decimal signs, "1,5" is not a number the OBJ format knows, so the file
        // gets a message of its own and is not reported as one without vertices.
        f.write("v 0 0 0\nv 1,5 0 0\nv 0 1,5 0\nf 1 2 3\n");
    }
    const struct {
        QString path;
        const char* says;
    } cases[] = {{home.filePath("gone.vuo"), "does not exist"},
                 {damaged, "is damaged or is not an Obrant project"},
                 {junk, "holds no vertices"},
                 {comma, "has commas inside its numbers"}};
    for (const auto& c : cases) {
        main_frame window(title, c.path);
        // Forgets whatever building the window may have asked, so the single message expected
        // below belongs to load_file.
        watch->asked.clear();
        watch->busy_shown.clear();
        EXPECT_FALSE(window.load_file(c.path));
        ASSERT_EQ(watch->asked.size(), 1) << c.says;
        EXPECT_TRUE(watch->asked[0].text.contains(c.says)) << watch->asked[0].text.toStdString();
        EXPECT_TRUE(watch->asked[0].text.contains(QDir::toNativeSeparators(c.path)));
        // The comparison with a list of exactly one false checks two things: one message came, and
        // no busy box was visible or waiting to appear at that moment.
        EXPECT_EQ(watch->busy_shown, QList<bool>{false}) << c.says;
    }
}

// A project whose weather file cannot be used opens without weather and says which file and why;
// its next save still names the file.
TEST_F(MainWindow, AProjectWhoseWeatherIsRefusedOpensWithoutItAndSaysWhy) {
    const QString epw = home.filePath("site.epw");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"), epw));
    scene saved;
    ASSERT_TRUE(saved.weather_record.import_epw(epw, nullptr));
    const QString path = home.filePath("weather.vuo");
    ASSERT_TRUE(project_file::write(path, &saved));
    // The weather file has to exist while the project is made, because it is imported there.
    // Removing it afterwards leaves a project that names a file which is gone.
    ASSERT_TRUE(QFile::remove(epw));

    main_frame window(title, QString());
    ASSERT_TRUE(window.open_project(path));
    ASSERT_EQ(prompts->asked.size(), 1) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(prompts->asked[0].title, "Weather file not used");
    EXPECT_TRUE(prompts->asked[0].text.contains("\"" + QDir::toNativeSeparators(epw) + "\" cannot be used"));
    EXPECT_TRUE(prompts->asked[0].text.endsWith("File not found.")) << prompts->asked[0].text.toStdString();
    EXPECT_FALSE(window.document().weather_record.has_weather_file());

    window.on_save_model();
    EXPECT_TRUE(window.is_saved());
    scene back;
    // With keep_path the path comes back although the file no longer exists, so the test can see
    // what the save has stored.
    ASSERT_TRUE(project_file::read(path, &back, nullptr, project_file::weather_file::keep_path));
    EXPECT_EQ(QString::fromStdString(back.weather_record.path()), epw);
}

// Works out from the expected lists which bit opens which tab: 1 opens Roof/Ceiling, 2
// Windows/Doors, 16 Render, and 8 opens Windows/Doors, Location/Weather, Surfaces, Furniture and
// Camera. Bits 4 and 32 open nothing, and Floor/Walls is open with any value. So 3 is 1 + 2 and
// gives three tabs.
TEST_F(MainWindow, StepFlagsEnableTheTabs) {
    main_frame window(title, QString());
    struct Case {
        std::int32_t bits;
        QList<Tab> enabled;
    };
    const Case cases[] = {
        {0, {Tab::FloorWalls}},
        {1, {Tab::FloorWalls, Tab::RoofCeiling}},
        {2, {Tab::FloorWalls, Tab::WindowsDoors}},
        {3, {Tab::FloorWalls, Tab::RoofCeiling, Tab::WindowsDoors}},
        {4, {Tab::FloorWalls}},
        {8,
         {Tab::FloorWalls, Tab::WindowsDoors, Tab::LocationWeather, Tab::Surfaces, Tab::Furniture,
          Tab::Camera}},
        {16, {Tab::FloorWalls, Tab::Render}},
        {32, {Tab::FloorWalls}},
        {0x1f,
         {Tab::FloorWalls, Tab::RoofCeiling, Tab::WindowsDoors, Tab::LocationWeather, Tab::Surfaces,
          Tab::Furniture, Tab::Camera, Tab::Render}},
    };
    // All cases use one window, so tabs have to close again as well as open: the value 3 enables
    // three tabs, and the 4 after it leaves only Floor/Walls. Setting the flags in the document
    // has to be enough; the test does not tell the tool bar.
    for (const Case& c : cases) {
        window.document().set_step_flags(c.bits);
        EXPECT_EQ(enabled_tabs(window.tool_bar()), c.enabled) << "bits " << c.bits;
        // The greyed Render tab says what opens it.
        EXPECT_EQ(window.tool_bar()->tab_tool_tip(Tab::Render).isEmpty(), bool(c.bits & 16))
            << "bits " << c.bits;
    }
    EXPECT_EQ(window.tool_bar()->tab_tool_tip(Tab::Render).toStdString(), "");
    // 0x0f is 1 + 2 + 4 + 8, everything below the bit for Render, so that tab is grey and has to
    // give its reason.
    window.document().set_step_flags(0x0f);
    EXPECT_EQ(window.tool_bar()->tab_tool_tip(Tab::Render),
              "Render opens once the view to render is chosen in the Camera tab.");
}

TEST_F(MainWindow, AnImportedModelShowsFiveTabsAllEnabled) {
    main_frame window(title, QString());
    window.document().imported_flag = 1;
    window.document().edit_mode_number = 9;
    // The two fields are set directly, without an import, so the central widget has to be built
    // again before the tool bar shows the tabs of an imported model.
    window.build_central_widget(false);
    const QList<Tab> expected = {Tab::ScaleUnits, Tab::Surfaces, Tab::LocationWeather, Tab::Camera,
                                 Tab::Render};
    EXPECT_EQ(window.tool_bar()->tabs(), expected);
    EXPECT_EQ(enabled_tabs(window.tool_bar()), expected);
    EXPECT_EQ(window.tool_bar()->current_tab(), Tab::ScaleUnits);
    // Building the tool bar and selecting its first tab must not overwrite the mode the document
    // already had.
    EXPECT_EQ(window.document().edit_mode_number, 9);
}

// The menu entries follow the kind of project each command leaves behind: a drawn house has the
// grid and the EIC export, an imported model its update.
TEST_F(MainWindow, MenuEntriesFollowTheProjectAfterEachCommand) {
    const QString drawn = write_project("drawn.vuo", 1);
    const QString model = QStringLiteral(SOLMERE_TEST_DATA_DIR "/obj/building.obj");
    main_frame window(title, QString());
    const auto expect_drawn = [&window](const char* after) {
        EXPECT_TRUE(window.grid_spacing_action()->isEnabled()) << after;
        EXPECT_TRUE(window.eic_export_action()->isEnabled()) << after;
        EXPECT_FALSE(window.update_project_action()->isEnabled()) << after;
    };
    const auto expect_imported = [&window](const char* after) {
        EXPECT_FALSE(window.grid_spacing_action()->isEnabled()) << after;
        EXPECT_FALSE(window.eic_export_action()->isEnabled()) << after;
        EXPECT_TRUE(window.update_project_action()->isEnabled()) << after;
    };
    ASSERT_TRUE(window.import_model_file(model, false));
    expect_imported("an import");
    // The import has not been saved, so starting a new project asks first. The answer has to be
    // queued before the command.
    prompts->answers = {QMessageBox::No};  // the import is not kept
    window.on_new_layout(false);
    expect_drawn("a new project after an import");

    ASSERT_TRUE(window.import_model_file(model, false));
    const QString saved = home.filePath("imported.vuo");
    // The name already ends in .vuo, so it is used as it is. The same file is opened at the end to
    // check that the kind of project survives a save.
    prompts->file_names = {saved};
    window.on_save_as_model();
    ASSERT_TRUE(window.is_saved());
    ASSERT_TRUE(window.open_project(drawn));
    expect_drawn("opening a drawn project after an import");
    ASSERT_TRUE(window.open_project(saved));
    expect_imported("opening an imported project");
}

TEST_F(MainWindow, LocationLocksAndGoingBackAsksToUnlock) {
    main_frame window(title, QString());
    scene& s = window.document();
    // 8 + 2 + 1 = 11: the Location/Weather tab is open, but bit 4, which marks the model as
    // locked, is not set yet.
    s.set_step_flags(8 | 2 | 1);
    MainToolBar* bar = window.tool_bar();

    bar->select_tab(Tab::WindowsDoors, true);  // no lock
    EXPECT_EQ(s.step_flags(), 11);
    bar->select_tab(Tab::LocationWeather, true);
    // Entering Location/Weather adds bit 4, so 11 becomes 15. From then on the tabs that come
    // before it ask for an unlock.
    EXPECT_EQ(s.step_flags(), 15);
    EXPECT_EQ(s.edit_mode_number, 3);

    // Cancel: back to the previous tab, nothing changed.
    prompts->answers = {QMessageBox::Cancel};
    bar->select_tab(Tab::FloorWalls, true);
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, "Unlock model");
    // What the unlock removes (house::remove_products), and what it leaves.
    EXPECT_EQ(
        prompts->asked[0].text,
        "The doors, windows and wall openings of the outer walls, the roof windows and all furniture "
        "will be removed from the scene. The inner walls with their holes and the custom objects stay.");
    EXPECT_EQ(prompts->asked[0].labels.value(QMessageBox::Save), "Save as..");
    EXPECT_EQ(bar->current_tab(), Tab::LocationWeather);
    EXPECT_EQ(s.step_flags(), 15);
    EXPECT_EQ(s.edit_mode_number, 3);

    // "Save as.." whose dialog is cancelled counts as Cancel.
    prompts->answers = {QMessageBox::Save};
    bar->select_tab(Tab::RoofCeiling, true);
    // No file name is queued, so the file dialog opens once and returns nothing.
    EXPECT_EQ(prompts->file_captions, QStringList{"Save Obrant model"});
    EXPECT_EQ(bar->current_tab(), Tab::LocationWeather);
    EXPECT_EQ(s.step_flags(), 15);

    // OK unlocks: the first two steps stay.
    prompts->answers = {QMessageBox::Ok};
    bar->select_tab(Tab::FloorWalls, true);
    // Unlocking takes bits 8 and 4 out of 15 and leaves 3. Windows/Doors stays enabled through bit
    // 2, while Location/Weather and the tabs after it close.
    EXPECT_EQ(s.step_flags(), 3);
    EXPECT_EQ(s.edit_mode_number, 1);
    EXPECT_EQ(enabled_tabs(bar), (QList<Tab>{Tab::FloorWalls, Tab::RoofCeiling, Tab::WindowsDoors}));
}

// A project saved after Location/Weather is locked: opening it must not ask to unlock (the
// question's default answer removes every window, door and piece of furniture).
TEST_F(MainWindow, OpeningALockedProjectKeepsItsProducts) {
    // 0x3f sets all six step bits, among them bit 4, the lock.
    const QString path = write_project("locked.vuo", 0x3f);
    main_frame window(title, QString());
    ASSERT_TRUE(window.open_project(path));
    EXPECT_TRUE(prompts->asked.isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(window.document().step_flags(), 0x3f);
    // Floor/Walls would raise the unlock question on a locked project, so it opens on
    // Windows/Doors, whose mode number is 4.
    EXPECT_EQ(window.tool_bar()->current_tab(), Tab::WindowsDoors);
    EXPECT_EQ(window.document().edit_mode_number, 4);

    // An unlocked project opens on its walls as before.
    ASSERT_TRUE(window.open_project(write_project("open.vuo", 3)));
    EXPECT_TRUE(prompts->asked.isEmpty());
    EXPECT_EQ(window.tool_bar()->current_tab(), Tab::FloorWalls);
}

TEST_F(MainWindow, QuitGoesAheadOnlyWhenNothingIsLost) {
    const QString good = QDir(home.path()).filePath("saved");  // ".vuo" is appended
    // The folder does not exist, so the save fails at the writer, after the name has been
    // accepted.
    const QString unwritable = QDir(home.path()).filePath("missing-folder/x.vuo");
    struct Case {
        const char* name;
        bool saved_before;
        QMessageBox::StandardButton answer;
        QString save_as_name;  // empty: the dialog is cancelled
        bool quits;
    };
    // The first case saves the project beforehand. In the others it has never been saved, so
    // quitting asks, and only "No" or a save that succeeds lets it go ahead.
    const Case cases[] = {
        {"no question when saved", true, QMessageBox::NoButton, {}, true},
        {"No quits without saving", false, QMessageBox::No, {}, true},
        {"Cancel stays", false, QMessageBox::Cancel, {}, false},
        {"closing the box stays", false, QMessageBox::NoButton, {}, false},
        {"Yes but Save as cancelled stays", false, QMessageBox::Yes, {}, false},
        {"Yes but the save fails stays", false, QMessageBox::Yes, unwritable, false},
        {"Yes and saved quits", false, QMessageBox::Yes, good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_frame window(title, QString());
        if (c.saved_before) {
            prompts->file_names = {QDir(home.path()).filePath("first.vuo")};
            window.on_save_model();
            ASSERT_TRUE(window.is_saved());
        }
        // The save above may have added to the record, and the checks below read its first entry
        // or expect it to be empty.
        prompts->asked.clear();
        prompts->answers = {c.answer};
        if (!c.save_as_name.isEmpty()) prompts->file_names = {c.save_as_name};
        // Quitting is observed through this signal. It has to come once if the window may go, and
        // not at all if the user stays.
        QSignalSpy quit(&window, &main_frame::quit_confirmed);
        window.on_quit();
        EXPECT_EQ(quit.count(), c.quits ? 1 : 0);
        if (!c.saved_before) {
            // The test stops here if nothing was asked, since the next lines read the first
            // question.
            ASSERT_FALSE(prompts->asked.isEmpty());
            EXPECT_EQ(prompts->asked[0].title, "Obrant");
            EXPECT_EQ(prompts->asked[0].text, "Do you want to save before quitting?");
        } else {
            EXPECT_TRUE(prompts->asked.isEmpty());
        }
        if (c.save_as_name == unwritable) {
            // The message names the file and the writer's reason.
            EXPECT_TRUE(prompts->texts().contains("Failed to save the VUO2 model.\n\nCould not write \"" +
                                                  QDir::toNativeSeparators(unwritable) +
                                                  "\": No such file or directory"))
                << prompts->texts().join(" | ").toStdString();
        }
        if (c.save_as_name == good) {
            EXPECT_TRUE(QFileInfo::exists(good + ".vuo"));
            EXPECT_EQ(window.windowTitle(), title + " - " + good + ".vuo");
            EXPECT_EQ(window.recent_files().value(0), QDir::toNativeSeparators(good + ".vuo"));
            // The project has to be in the configuration too, not only in the list the window
            // holds, because the next start reads it from there.
            EXPECT_EQ(config::instance()->get_string("recent0", QString()),
                      QDir::toNativeSeparators(good + ".vuo"));
        }
        // A name that a case did not use would otherwise be taken by the file dialog of the next
        // one.
        prompts->file_names.clear();
    }
}

TEST_F(MainWindow, ClosingTheWindowAsksLikeExit) {
    main_frame window(title, QString());
    prompts->answers = {QMessageBox::Cancel};
    QSignalSpy quit(&window, &main_frame::quit_confirmed);
    // A close event starts out accepted, so finding it not accepted shows that the window turned
    // the close down. sendEvent delivers it before returning, so the flag can be read at once.
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(quit.count(), 0);
    EXPECT_EQ(prompts->texts(), QStringList{"Do you want to save before quitting?"});
}

TEST_F(MainWindow, StartFileOpensWithoutTheStartDialog) {
    const QString path = write_project("start.vuo", 1);
    // The path given here is not checked until the start screen would be shown: show_splash_screen
    // then opens the file and runs no dialog, which the count of 0 confirms.
    main_frame window(title, path);
    window.show_splash_screen();
    EXPECT_EQ(prompts->runs, 0);
    EXPECT_EQ(window.windowTitle(), title + " - " + path);
    EXPECT_FALSE(window.is_pristine());
    EXPECT_EQ(enabled_tabs(window.tool_bar()), (QList<Tab>{Tab::FloorWalls, Tab::RoofCeiling}));
    EXPECT_EQ(window.recent_files(), QStringList{QDir::toNativeSeparators(path)});
}

TEST_F(MainWindow, AMissingStartFileFallsBackToTheStartDialog) {
    main_frame window(title, home.filePath("missing.vuo"));
    window.show_splash_screen();  // the dialog is rejected: an empty project
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->texts()[0].startsWith("Failed to open VUO model.\n\n"));
    EXPECT_TRUE(prompts->texts()[0].contains("does not exist"));
    // The message about the file comes first, and then the start dialog runs once, as it would
    // without a start file.
    EXPECT_EQ(prompts->runs, 1);
    EXPECT_EQ(window.windowTitle(), "Skorbel Solmere 3.1 - untitled.vuo");
    EXPECT_FALSE(window.is_pristine());
}

TEST_F(MainWindow, StartDialogChoicesReachTheWindow) {
    const QString path = write_project("recent.vuo", 3);
    // The window reads the recent list when it is built, so the entries have to be in the
    // configuration before that.
    config::instance()->set_string("recent0", path);
    config::instance()->set_string("recent1", home.filePath("gone.vuo"));  // dropped: no such file
    main_frame window(title, QString());
    EXPECT_EQ(window.recent_files(), QStringList{QDir::toNativeSeparators(path)});

    // Stands in for running the dialog: it makes the choice a user would make and returns the
    // dialog's result, from which the window decides whether an empty project has to follow.
    prompts->on_run = [&](QDialog* dialog) {
        auto* splash = qobject_cast<splash_screen_dialog*>(dialog);
        EXPECT_NE(splash, nullptr);
        EXPECT_EQ(splash->recent_list()->count(), 1);
        splash->choose_open(path);
        return dialog->result();
    };
    window.show_splash_screen();
    EXPECT_EQ(window.windowTitle(), title + " - " + path);
    EXPECT_EQ(enabled_tabs(window.tool_bar()),
              (QList<Tab>{Tab::FloorWalls, Tab::RoofCeiling, Tab::WindowsDoors}));

    // The import server's request closes the dialog as accepted: no empty project follows.
    prompts->on_run = [&](QDialog* dialog) {
        emit window.splashSreenIsDone(QDialog::Accepted);
        return dialog->result();
    };
    window.show_splash_screen();
    // The title still names the project opened before. An empty project would have changed it to
    // untitled.vuo.
    EXPECT_EQ(window.windowTitle(), title + " - " + path);
}

// Quitting writes the list it holds, and an earlier, longer list leaves its last entries in the
// configuration: the list read at the next start holds each project once.
TEST_F(MainWindow, RecentProjectsAreListedOnceAfterOneWasDeleted) {
    QStringList paths;
    for (const char* name : {"a.vuo", "b.vuo", "c.vuo", "d.vuo", "e.vuo"}) paths.append(write_project(name));
    for (int i = 0; i < paths.size(); ++i)
        config::instance()->set_string(QStringLiteral("recent%1").arg(i), paths[i]);
    // The third of five is deleted after the list was stored, so the entry stays in the
    // configuration while its file is gone.
    ASSERT_TRUE(QFile::remove(paths[2]));
    const QStringList kept = {paths[0], paths[1], paths[3], paths[4]};
    {
        main_frame window(title, QString());
        EXPECT_EQ(window.recent_files(), kept);
        prompts->answers = {QMessageBox::No};
        // Writes the four remaining projects to recent0 to recent3. The old recent4 is not
        // overwritten and still names e.vuo, which recent3 now names too.
        window.on_quit();
    }
    // Reads a, b, d, e and e again from the configuration, and has to list e.vuo once. The first
    // window is destroyed by now, so the list cannot come from it.
    main_frame again(title, QString());
    EXPECT_EQ(again.recent_files(), kept);
}

TEST_F(MainWindow, NewProjectTakesTheChosenSpacingAndLeavesTheOldViewsBehind) {
    const QString path = write_project("work.vuo", 3);
    main_frame window(title, QString());
    ASSERT_TRUE(window.open_project(path));
    // The pointer to the saved views can be null, so the map is created before a view is put in
    // it. The checks after the new project accept either a null pointer or an empty map.
    window.document().saved_views = std::make_shared<QMap<QString, camera>>();
    window.document().saved_views->insert("Kitchen", camera());

    prompts->grid_answers = {false};  // spacing cancelled: new project with the old step
    window.on_new_layout(true);
    EXPECT_TRUE(prompts->asked.isEmpty()) << "an unchanged project is on disk as it is";
    EXPECT_EQ(window.windowTitle(), "Skorbel Solmere 3.1 - untitled.vuo");
    EXPECT_FLOAT_EQ(window.document().plan.grid_step, 1.0f);
    EXPECT_TRUE(!window.document().saved_views || window.document().saved_views->isEmpty());

    // Opened again so that the second new project also starts from a document with steps done: its
    // flags have to fall from 3 to 0, which an empty project would not show.
    ASSERT_TRUE(window.open_project(path));
    prompts->grid_answers = {true};
    window.on_new_layout(true);
    EXPECT_FLOAT_EQ(window.document().plan.grid_step, 0.5f);
    EXPECT_EQ(window.document().step_flags(), 0);
    EXPECT_EQ(enabled_tabs(window.tool_bar()), QList<Tab>{Tab::FloorWalls});
    EXPECT_TRUE(window.is_saved()) << "an empty project holds nothing to save";
}

TEST_F(MainWindow, NewProjectNeverDropsUnsavedWorkWithoutAsking) {
    const QString good = QDir(home.path()).filePath("kept");  // ".vuo" is appended
    const QString unwritable = QDir(home.path()).filePath("missing-folder/x.vuo");
    struct Case {
        const char* name;
        bool spacing_dialog;
        QMessageBox::StandardButton answer;
        QString save_as_name;  // empty: the dialog is cancelled
        bool replaced;
    };
    const Case cases[] = {
        {"File > New, Cancel keeps everything", false, QMessageBox::Cancel, {}, false},
        {"closing the box keeps everything", false, QMessageBox::NoButton, {}, false},
        {"Discard starts anew", false, QMessageBox::No, {}, true},
        {"Save as cancelled keeps everything", false, QMessageBox::Yes, {}, false},
        {"a failed save keeps everything", false, QMessageBox::Yes, unwritable, false},
        {"Save then start anew", false, QMessageBox::Yes, good, true},
        {"after the spacing dialog too", true, QMessageBox::Cancel, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_frame window(title, QString());
        window.on_new_layout(false);  // the start dialog's empty project
        window.document().saved_views = std::make_shared<QMap<QString, camera>>();
        window.document().saved_views->insert("Kitchen", camera());
        // A latitude that differs from the empty project's own marks this document. Together with
        // the saved view it tells later whether the document was kept or replaced.
        const float latitude = window.document().location.latitude + 7.5f;
        window.document().location.latitude = latitude;
        // An empty project counts as having nothing to save. Without this call no question would
        // be asked, and the changes above would be replaced at once.
        window.on_modified();
        prompts->asked.clear();
        prompts->answers = {c.answer};
        if (c.spacing_dialog) prompts->grid_answers = {true};
        if (!c.save_as_name.isEmpty()) prompts->file_names = {c.save_as_name};

        window.on_new_layout(c.spacing_dialog);
        // A save that fails adds its own message to the question, which makes two. In the other
        // cases the question is the only one.
        ASSERT_EQ(prompts->asked.size(), c.save_as_name == unwritable ? 2u : 1u);
        EXPECT_EQ(prompts->asked[0].text, "Do you want to save before creating a new project?");
        EXPECT_EQ(prompts->asked[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        const scene& doc = window.document();
        if (c.replaced) {
            // The new project has its own latitude again, which is 7.5 below the marked one.
            EXPECT_NE(doc.location.latitude, latitude);
            EXPECT_TRUE(!doc.saved_views || doc.saved_views->isEmpty());
            EXPECT_EQ(window.windowTitle(), "Skorbel Solmere 3.1 - untitled.vuo");
        } else {
            EXPECT_EQ(doc.location.latitude, latitude);
            ASSERT_TRUE(doc.saved_views);
            EXPECT_TRUE(doc.saved_views->contains("Kitchen"));
            EXPECT_FALSE(window.is_saved());
        }
        if (c.save_as_name == unwritable) {
            EXPECT_EQ(prompts->asked[1].text, "Failed to save the VUO2 model.\n\nCould not write \"" +
                                                  QDir::toNativeSeparators(unwritable) +
                                                  "\": No such file or directory");
        }
        if (c.save_as_name == good) {
            scene written;
            ASSERT_TRUE(project_file::read(good + ".vuo", &written));
            // The value is compared exactly, because the float has to come back from the file
            // unchanged.
            EXPECT_EQ(written.location.latitude, latitude);
            ASSERT_TRUE(written.saved_views);
            EXPECT_TRUE(written.saved_views->contains("Kitchen"));
        }
        // Clears what this case did not use, so the next case meets only its own answers.
        prompts->file_names.clear();
        prompts->grid_answers.clear();
    }
}

TEST_F(MainWindow, AFileOpenEventOpensTheFileOnce) {
    const QString path = write_project("event.vuo");
    main_frame window(title, QString());
    QFileOpenEvent event(path);
    // The event goes to the application object and not to the window, which has to learn of the
    // file from there. It is handled before sendEvent returns.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    EXPECT_EQ(window.start_file(), path);
    EXPECT_EQ(window.windowTitle(), title + " - " + path);
    EXPECT_EQ(window.recent_files().size(), 1);
}

// Two programs saving one project: a save over a file another program has saved since it was
// opened or last saved asks first; No keeps the other's file, Yes saves over it.
TEST_F(MainWindow, ASaveOverAProjectChangedOnDiskAsksFirst) {
    const QString path = write_project("shared.vuo");
    main_frame window(title, QString());
    ASSERT_TRUE(window.open_project(path));
    prompts->asked.clear();
    window.on_modified();
    window.on_save_model();
    EXPECT_TRUE(window.is_saved());
    EXPECT_TRUE(prompts->asked.isEmpty()) << "the file was as it was opened";

    scene theirs;
    // Different step flags make sure the other program's file differs in content from the one this
    // window opened.
    theirs.set_step_flags(0x3f);
    ASSERT_TRUE(project_file::write(path, &theirs));
    // Reads the file anew at each call, so that its content can be compared before and after a
    // save.
    const auto bytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray their_bytes = bytes();
    window.on_modified();
    prompts->answers = {QMessageBox::No};
    window.on_save_model();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_TRUE(prompts->asked[0].text.contains("was changed on disk since it was opened or last saved"))
        << prompts->asked[0].text.toStdString();
    EXPECT_TRUE(prompts->asked[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(prompts->asked[0].default_button, QMessageBox::No);
    EXPECT_FALSE(window.is_saved());
    // Equal bytes show that the refused save did not touch the file, not even by writing the same
    // project again.
    EXPECT_EQ(bytes(), their_bytes);

    prompts->answers = {QMessageBox::Yes};
    window.on_save_model();
    // The record has not been cleared since the first refusal, so 2 means that this save asked
    // once more.
    EXPECT_EQ(prompts->asked.size(), 2);
    EXPECT_TRUE(window.is_saved());
    EXPECT_NE(bytes(), their_bytes);
    // Saving over the other file makes it the known state. The next save therefore finds the file
    // as it was left and asks nothing, so the count stays at 2.
    window.on_modified();
    window.on_save_model();  // nothing changed since this save
    EXPECT_EQ(prompts->asked.size(), 2);
    EXPECT_TRUE(window.is_saved());
}

TEST_F(MainWindow, SaveOfAnUntitledProjectAlwaysAsksForAName) {
    main_frame window(title, QString());
    // ".VUO" does not count as the suffix ".vuo", so the file is written as HOUSE.VUO.vuo.
    const QString upper = home.filePath("HOUSE.VUO");
    prompts->file_names = {upper};
    window.on_save_model();
    EXPECT_EQ(prompts->file_captions, QStringList{"Save Obrant model"});
    EXPECT_TRUE(QFileInfo::exists(upper + ".vuo"));  // the suffix test is case-sensitive
    EXPECT_TRUE(window.has_project_name());

    // Emptied so that any entry found after the second save could only come from that save.
    prompts->file_captions.clear();
    window.on_modified();
    EXPECT_FALSE(window.is_saved());
    window.on_save_model();  // named now: no dialog
    EXPECT_TRUE(prompts->file_captions.isEmpty());
    EXPECT_TRUE(window.is_saved());
}

// A save that runs short of memory keeps the work and the old file, and its message names the
// file and the reason, by "Save" as by "Save as".
TEST_F(MainWindow, ASaveShortOfMemoryNamesTheFileAndTheReason) {
    const QString path = write_project("kept.vuo");
    const QString points = home.filePath("points.txt");
    for (const bool save_as : {false, true}) {
        SCOPED_TRACE(save_as ? "Save as" : "Save");
        main_frame window(title, QString());
        ASSERT_TRUE(window.open_project(path));
        scene& doc = window.document();
        doc.sensor_point_file_path = points;  // 100,000 points: a block of some megabytes
        // 100,000 points of six doubles take 100,000 * 6 * 8 = 4,800,000 bytes, well above the
        // limit of 1,048,576 from which allocations are watched.
        doc.keep_sensor_points(points, std::vector<std::array<double, 6>>(100000, {1, 2, 0.85, 0, 0, 1}));
        window.on_modified();
        prompts->asked.clear();
        prompts->file_captions.clear();
        // Only "Save as" asks for this name. It is the file already open, so both ways of saving
        // aim at the same project.
        prompts->file_names = {path};
        // The maximum is reset before arming, and arming is the last step before the save. The
        // points built above are therefore not measured and cannot be the allocation that fails.
        largest = 0;
        armed = true;
        if (save_as)
            window.on_save_as_model();
        else
            window.on_save_model();
        // Still being armed would mean that no allocation failed, and then the checks below would
        // say nothing about a shortage of memory.
        EXPECT_FALSE(armed) << "no block was copied";
        // Disarmed in any case, or a later allocation in the test itself could throw.
        armed = false;
        EXPECT_FALSE(window.is_saved());
        EXPECT_EQ(prompts->file_captions.size(), save_as ? 1 : 0);
        ASSERT_EQ(prompts->asked.size(), 1u);
        EXPECT_EQ(prompts->asked[0].text, "Failed to save the VUO2 model.\n\nCould not write \"" +
                                              QDir::toNativeSeparators(path) +
                                              "\": there is not enough memory to store the model")
            << prompts->asked[0].text.toStdString();
        scene old;
        EXPECT_TRUE(project_file::read(path, &old));
        // The project on disk was written before the points were added, so an empty path shows
        // that the old content is still there.
        EXPECT_TRUE(old.sensor_point_file_path.isEmpty());
        // The project is the only file listed, so the failed save has left no partly written file
        // beside it. points.txt was only named and never created.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"kept.vuo"});
    }
}

// The file dialog asks before replacing the name typed; a name the program completes with its
// suffix is asked about here, so an existing project or export is never replaced unasked.
TEST_F(MainWindow, ANameCompletedWithItsSuffixIsNotReplacedUnasked) {
    struct Case {
        const char* suffix;
        // A pointer to the command, so that saving a project and exporting one go through the same
        // steps with their own suffix.
        void (main_frame::*command)();
    };
    for (const Case& c :
         {Case{".vuo", &main_frame::on_save_as_model}, Case{".exp", &main_frame::on_eic_export}}) {
        SCOPED_TRACE(c.suffix);
        // The typed name has no suffix and no such file exists, so a file dialog would have
        // nothing to ask about. The file at risk is the one with the suffix added.
        const QString typed = home.filePath("existing");
        const QString target = typed + c.suffix;
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the earlier file");
        }
        const auto bytes = [&target] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        main_frame window(title, QString());
        prompts->asked.clear();
        prompts->file_names = {typed};
        prompts->answers = {QMessageBox::No};
        (window.*c.command)();
        ASSERT_EQ(prompts->asked.size(), 1);
        EXPECT_TRUE(prompts->asked[0].text.contains(QDir::toNativeSeparators(target)))
            << prompts->asked[0].text.toStdString();
        EXPECT_EQ(prompts->asked[0].default_button, QMessageBox::No);
        EXPECT_EQ(bytes(), "the earlier file");
        // A refused "Save as" must not give the project the new name either. For the export the
        // title stays the same in any case.
        EXPECT_EQ(window.windowTitle(), title + " - untitled.vuo");

        // The first attempt has used up the queued name and answer, so both are given again.
        prompts->file_names = {typed};
        prompts->answers = {QMessageBox::Yes};
        (window.*c.command)();
        EXPECT_EQ(prompts->asked.size(), 2);
        EXPECT_NE(bytes(), "the earlier file");
        ASSERT_TRUE(QFile::remove(target));
    }
}

TEST_F(MainWindow, EicExportWritesTheFileOrSaysItFailed) {
    main_frame window(title, QString());
    prompts->file_names = {home.filePath("model")};
    window.on_eic_export();
    EXPECT_TRUE(QFileInfo::exists(home.filePath("model.exp")));
    EXPECT_TRUE(prompts->asked.isEmpty());

    // The message names the file and why it could not be written; an old file stays as it was.
    const QString kept = home.filePath("kept.exp");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier export");
    }
    // The file can be read but not written, while its folder stays writable. The export has to
    // respect that and not replace the file.
    ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner));
    const QString missing = home.filePath("missing-folder/model.exp");
    // Two different failures, a folder that does not exist and a file that is write-protected,
    // have to produce a message of the same form. Both names already have the suffix, so nothing
    // is added to them.
    for (const QString& target : {missing, kept}) {
        prompts->asked.clear();
        prompts->file_names = {target};
        window.on_eic_export();
        ASSERT_EQ(prompts->asked.size(), 1);
        const QString text = prompts->asked[0].text;
        EXPECT_TRUE(text.startsWith("Failed to export to EIC model!\n\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\"" + QDir::toNativeSeparators(target) + "\": ")) << text.toStdString();
        // The reason comes from the system and its wording is not fixed. The text has to be longer
        // than the fixed part plus the file name, which shows that some reason follows.
        EXPECT_GT(
            text.size(),
            QStringLiteral("Failed to export to EIC model!\n\nCould not write \"\": ").size() + target.size())
            << text.toStdString();
    }
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "an earlier export");
}

TEST_F(MainWindow, EachSkyGroupKeepsOneType) {
    struct Case {
        QList<int> on;        // indices switched on before
        QList<int> expected;  // indices switched on after
    };
    // Where a group has nothing switched on, its first entry is: 0, 6 or 11. With 1 and 3 on, the
    // first group is left alone and keeps both, and 6 and 11 are added. Index 14 satisfies the
    // third group, but 15 does not, so 11 is switched on beside it.
    const Case cases[] = {
        {{}, {0, 6, 11}},
        {{2, 7, 14}, {2, 7, 14}},
        {{1, 3}, {1, 3, 6, 11}},
        {{15}, {0, 6, 11, 15}},
    };
    for (const Case& c : cases) {
        std::int32_t flags[16] = {};
        for (int i : c.on) flags[i] = 1;
        sky_types::apply_group_rule(flags);
        QList<int> on;
        for (int i = 0; i < 16; ++i)
            if (flags[i]) on.append(i);
        EXPECT_EQ(on, c.expected);
    }
    // Read from the configuration at start.
    config::instance()->set_int("cie3", 1);
    // cie3 fills index 3 of the sky types. The first group then has an entry, so index 0 stays
    // off, while the empty second group gets its first entry, 6.
    main_frame window(title, QString());
    EXPECT_EQ(window.document().render.sky_types[3], 1);
    EXPECT_EQ(window.document().render.sky_types[0], 0);
    EXPECT_EQ(window.document().render.sky_types[6], 1);
}

TEST_F(MainWindow, CentralWidgetLockAndMenus) {
    main_frame window(title, QString());
    window.set_central_widget_enabled(false);
    EXPECT_FALSE(window.tool_bar()->isEnabled());
    window.set_central_widget_enabled(true);
    EXPECT_TRUE(window.tool_bar()->isEnabled());
    // A new window holds a drawn house, so the entry for updating an imported model is off even
    // after the lock is released.
    EXPECT_FALSE(window.update_project_action()->isEnabled());
    EXPECT_TRUE(window.eic_export_action()->isEnabled());
    EXPECT_EQ(window.grid_spacing_action()->text(), "Grid spacing...\tCtrl+G");
    QStringList menus;
    for (QAction* a : window.menuBar()->actions()) menus.append(a->text());
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "Help"}));
}

// A simulation or rendering task reads the project on its own thread while it runs: what would
// replace or change the project goes off with the editor, what reads it or quits stays on, and
// each entry comes back as the window had it (Update project only for an imported model).
TEST_F(MainWindow, AJobHoldingTheEditorTurnsOffWhatChangesTheProject) {
    const QString other = write_project("other.vuo");
    main_frame window(title, QString());
    // Finds each entry by its full text, including the shortcut after the tab character. The
    // actions are collected once, so the same objects are checked before, during and after the
    // lock.
    QMap<QString, QAction*> entries;
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (!a->isSeparator()) entries[a->text()] = a;
    const QStringList changing = {"New project",
                                  "Project properties",
                                  "Open",
                                  "Import project",
                                  "Update project",
                                  "Select sensor points file",
                                  "Clear sensor points",
                                  "&Paste",
                                  "Grid spacing...\tCtrl+G",
                                  "Preferences...\tCtrl+P"};
    const QStringList staying = {"Save", "Save as", "Export to EIC Obrant", "Exit", "&Copy", "About"};
    // The test stops if a text is not in the menus. The [] of a QMap would insert a null pointer
    // for it, and the checks below would call through that pointer.
    for (const QString& name : changing + staying) ASSERT_TRUE(entries.contains(name)) << name.toStdString();

    window.set_central_widget_enabled(false);
    for (const QString& name : changing) EXPECT_FALSE(entries[name]->isEnabled()) << name.toStdString();
    for (const QString& name : staying) EXPECT_TRUE(entries[name]->isEnabled()) << name.toStdString();
    // A file handed to the program meanwhile is refused, and the user told which and why.
    QFileOpenEvent event(other);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    // The document is still the one that was there before. Opening the file now would replace the
    // project while a task is reading it.
    EXPECT_NE(window.document().project_path, other);
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_TRUE(prompts->asked[0].text.contains(QDir::toNativeSeparators(other)))
        << prompts->asked[0].text.toStdString();
    EXPECT_TRUE(prompts->asked[0].text.contains("is running")) << prompts->asked[0].text.toStdString();

    window.set_central_widget_enabled(true);
    // Entries return to the state they had, not simply to enabled: "Update project" was off before
    // the lock, because this project is drawn and not imported.
    for (const QString& name : changing)
        EXPECT_EQ(entries[name]->isEnabled(), name != "Update project") << name.toStdString();
    for (const QString& name : staying) EXPECT_TRUE(entries[name]->isEnabled()) << name.toStdString();
}

}  // namespace

// The IFC converter's remark on design values names no tab (a command mode prints it as it is);
// in the window it says where they are shown and changed.
TEST_F(MainWindow, ImportRemarksOnDesignValuesNameTheSurfacesTab) {
    main_frame window(title, QString());
    const QString remark = QStringLiteral(
        "The model was imported with these remarks:\n6 of 8 surfaces state no reflectance and take design "
        "values (floors and slab tops 0.2, walls 0.5, ceilings and slab undersides 0.7, roofs and the site "
        "0.2, furniture and frames 0.5).");
    show_user_message(message_kind::warning, QStringLiteral("Import"), remark);
    ASSERT_EQ(prompts->asked.size(), 1);
    // The remark has to arrive word for word, with the sentence about the tab added on a line of
    // its own.
    EXPECT_EQ(prompts->asked[0].text, remark + "\nThe Surfaces tab shows and changes them.");
    // This remark has the same kind and title but does not speak of design values, so it passes
    // unchanged. The addition depends on the text itself.
    show_user_message(message_kind::warning, QStringLiteral("Import"),
                      QStringLiteral("Opening A is not cut."));
    ASSERT_EQ(prompts->asked.size(), 2);
    EXPECT_EQ(prompts->asked[1].text, "Opening A is not cut.");
}
