// The render step through the main window on the X server: a project opened, the Render tab
// clicked, "High" chosen and the annual simulation switched on; the project saved and opened again
// keeps those choices and opens the Render step in the same mode.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "base_edit.h"
#include "config.h"
#include "edit_modes.h"
#include "gl_view.h"
#include "main_frame.h"
#include "main_panel.h"
#include "main_tool_bar.h"
#include "main_window_on_x.h"
#include "p_tab_bar.h"
#include "project_file.h"
#include "render_edit.h"
#include "render_toolbox.h"
#include "scene.h"
#include "small_widgets.h"
#include "solmere_test_paths.h"
#include "start_up.h"
#include "toolbox_widget.h"
#include "user_prompts.h"

namespace {

// Answers every question with "No", every dialog with "cancel" and a save with the given path.
class quiet_prompts : public user_prompts {
public:
    QString save_path;
    QMessageBox::StandardButton ask(QWidget*, const message_box&) override { return QMessageBox::No; }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return save_path;
    }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return QDialog::Rejected; }
};

class RenderStepOnX : public main_window_on_x<quiet_prompts> {
protected:
    // Clicks the Render tab on the tool bar and returns the render step's tool box.
    static render_toolbox* open_render_step(main_frame& window) {
        MainToolBar* tools = window.tool_bar();
        if (!tools->is_tab_enabled(MainToolBar::Render)) return nullptr;
        QTabBar* bar = tools->tab_bar();
        const int tab = static_cast<int>(tools->tabs().indexOf(MainToolBar::Render));
        if (tab < 0) return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTest::qWait(50);  // the new tool box is shown by the event loop
        scene& doc = window.document();
        if (doc.edit_mode_number != 8) return nullptr;
        auto* mode = dynamic_cast<render_edit*>(doc.edit_mode(8));
        return mode ? mode->controller() : nullptr;
    }
};

QAbstractButton* button_with_text(const QButtonGroup* group, const QString& text) {
    for (QAbstractButton* b : group->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

// The example house with every design step done up to the camera, so Render is open, saved at
// path after `adjust` has had its say.
void write_ready_example(const QString& path, const std::function<void(scene&)>& adjust = {}) {
    scene example;
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &example));
    example.set_step_flags(design_step::outline_closed | design_step::roof_made | design_step::model_locked |
                           design_step::products_placed | design_step::camera_set);
    if (adjust) adjust(example);
    ASSERT_TRUE(project_file::write(path, &example));
}

TEST_F(RenderStepOnX, HighAnnualSimulationIsKeptInTheProject) {
    const QString path = home.filePath("house.vuo");
    ASSERT_NO_FATAL_FAILURE(write_ready_example(path));
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        ASSERT_NO_FATAL_FAILURE(show_main_window(window));
        window.on_load_model(path);
        ASSERT_EQ(window.document().project_path, path);
        render_toolbox* tb = open_render_step(window);
        ASSERT_NE(tb, nullptr) << "the Render step opens";
        scene& doc = window.document();
        ASSERT_TRUE(tb->still_button->isChecked());
        EXPECT_TRUE(tb->render_group->isVisible());
        EXPECT_FALSE(tb->simulation_group->isVisible());

        // "High" chosen in the resolution list with the mouse and the keyboard.
        const int high = tb->resolution_combo->findText(QStringLiteral("High"));
        ASSERT_GE(high, 0);
        tb->resolution_combo->setFocus();
        while (tb->resolution_combo->currentIndex() < high)
            QTest::keyClick(tb->resolution_combo, Qt::Key_Down);
        while (tb->resolution_combo->currentIndex() > high) QTest::keyClick(tb->resolution_combo, Qt::Key_Up);
        EXPECT_EQ(doc.render.width, 1920);
        EXPECT_EQ(doc.render.height, 1200);
        EXPECT_FLOAT_EQ(doc.render.quality, 5.0f);

        QTest::mouseClick(tb->annual_simulation_button, Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_TRUE(tb->annual_simulation_button->isChecked());
        EXPECT_EQ(doc.render.simulation_kind, 3);
        EXPECT_FALSE(tb->render_group->isVisible());
        ASSERT_TRUE(tb->simulation_group->isVisible());
        for (const char* text : {"Plan View", "Zones", "Sensor Points"}) {
            QAbstractButton* b = button_with_text(tb->evaluation_results, QString::fromLatin1(text));
            ASSERT_NE(b, nullptr) << text;
            EXPECT_TRUE(b->isVisible()) << text;
        }
        EXPECT_TRUE(tb->simulate_button->isVisible());
        EXPECT_EQ(tb->simulate_button->text(), QStringLiteral("Simulate"));
        EXPECT_FALSE(tb->render_button->isVisible());
        EXPECT_FALSE(window.is_saved());

        window.on_save_model();
        ASSERT_TRUE(window.is_saved());
    }

    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    const scene& doc = window.document();
    ASSERT_EQ(doc.project_path, path);
    EXPECT_EQ(doc.render.width, 1920);
    EXPECT_EQ(doc.render.height, 1200);
    EXPECT_FLOAT_EQ(doc.render.quality, 5.0f);
    EXPECT_EQ(doc.render.simulation_kind, 3);
    // The annual step keeps the still image's scale: the daylight factor's stays at 0 to 8 %.
    EXPECT_EQ(doc.colour_scale.minimum(false_color_settings::daylight_factor), 0.0);
    EXPECT_EQ(doc.colour_scale.maximum(false_color_settings::daylight_factor), 8.0);
    EXPECT_EQ(doc.colour_scale.maximum(false_color_settings::daylight_autonomy), 100.0);

    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    EXPECT_TRUE(tb->annual_simulation_button->isChecked());
    auto* panel = static_cast<main_panel*>(window.panel());
    EXPECT_EQ(panel->tool_box()->title(), QStringLiteral("Render specifications"));
    EXPECT_TRUE(
        panel->information()->toPlainText().contains(QStringLiteral("Creating an annual simulation")));
    EXPECT_TRUE(tb->simulation_group->isVisible());
    EXPECT_FALSE(tb->render_group->isVisible());
    EXPECT_EQ(doc.render.simulation_kind, 3);
    EXPECT_EQ(doc.render.width, 1920);
    EXPECT_EQ(doc.render.height, 1200);
}

// In the program's own style the render-type list shows "Daylight factor" whole.
TEST_F(RenderStepOnX, RenderTypeListShowsItsLongestEntryWhole) {
    ASSERT_TRUE(apply_style_sheet(QStringLiteral(":dark.style")));
    const QString path = home.filePath("house.vuo");
    ASSERT_NO_FATAL_FAILURE(write_ready_example(path, [](scene& example) {
        example.current_camera.type = 0;
        example.render.result_type = 2;
    }));
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    render_toolbox* tb = open_render_step(window);
    ASSERT_NE(tb, nullptr);
    QComboBox* types = tb->render_type_combo;
    ASSERT_EQ(types->currentText(), QStringLiteral("Daylight factor"));
    // The style's arrow takes about 25 pixels at the right, its frame a few at the left.
    const int text = types->fontMetrics().horizontalAdvance(types->currentText());
    EXPECT_GE(types->width(), text + 35) << text << " in " << types->width();
    // A picture of the tool box for a look by eye, when asked for.
    if (const QString folder = qEnvironmentVariable("SOLMERE_WALK_SHOTS"); !folder.isEmpty())
        window.grab().save(folder + QStringLiteral("/render_step_still.png"));
    qApp->setStyleSheet(QString());
}

}  // namespace
