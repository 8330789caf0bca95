// The floor-plan mode through the main window on the X server: a house drawn with the mouse on the
// plan canvas, saved and opened again.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "config.h"
#include "edit_modes.h"
#include "edit_test_support.h"
#include "gl_view.h"
#include "main_frame.h"
#include "main_panel.h"
#include "model/zones/zone_finder.h"

namespace {

class file_prompts : public answering_prompts {
public:
    QString save_path;
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return save_path;
    }
};

using segment = std::array<float, 4>;

// Wall lines without their direction or list order.
std::vector<segment> segments(const wall* head) {
    std::vector<segment> result;
    for (const wall* w = head; w; w = w->next) {
        segment s{w->start_x, w->start_y, w->end_x, w->end_y};
        if (std::make_pair(s[2], s[3]) < std::make_pair(s[0], s[1])) s = {s[2], s[3], s[0], s[1]};
        result.push_back(s);
    }
    std::sort(result.begin(), result.end());
    return result;
}

class plan_driver {
public:
    explicit plan_driver(main_frame& window)
        : doc(window.document()), view(static_cast<main_panel*>(window.panel())->plan_view()) {}

    // Plan metres to the canvas's logical pixels, the inverse of scene::screen_to_model.
    QPoint pixel(float x, float y) const {
        const double r = view->devicePixelRatioF();
        const double px = (x - doc.x_offset) / doc.visible_width * doc.canvas_width / r;
        const double py =
            (doc.visible_height - (y - doc.y_offset)) / doc.visible_height * doc.canvas_height / r;
        return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    }
    void move(float x, float y) { QTest::mouseMove(view->viewport(), pixel(x, y)); }
    void press(float x, float y) {
        move(x, y);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pixel(x, y));
    }
    void release(float x, float y) { QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pixel(x, y)); }
    void click(float x, float y) {
        press(x, y);
        release(x, y);
    }
    // Moves in steps with the button held.
    void drag(float x0, float y0, float x1, float y1) {
        for (int i = 1; i <= 10; ++i) {
            const float t = static_cast<float>(i) / 10.0f;
            move(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
        }
    }

    scene& doc;
    gl_view* view;
};

class EditOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !gl_view::gl_widgets_available())
            GTEST_SKIP() << "no X server with OpenGL";
        ASSERT_TRUE(home.isValid());
        old_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(".config"));
        delete config::instance();
        auto owned = std::make_unique<file_prompts>();
        prompts = owned.get();
        user_prompts::install(std::move(owned));
        install_edit_modes();
    }
    void TearDown() override {
        if (!prompts) return;
        user_prompts::install(nullptr);
        delete config::instance();
        qputenv("HOME", old_home);
    }

    // Shows a window and waits for the start dialog (answered "new project") and the canvas size.
    static void show(main_frame& window) {
        window.resize(1400, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        scene& doc = window.document();
        // Wait until the canvas has its size and keeps it: a late resize under load would move
        // the plan under the simulated mouse.
        int stable = 0;
        float last_width = -1.0f, last_height = -1.0f;
        for (int i = 0; i < 200 && stable < 4; ++i) {
            QTest::qWait(50);
            const bool same = doc.canvas_width == last_width && doc.visible_height == last_height;
            stable = (same && doc.canvas_width > 0.0f && doc.visible_height > 0.0f) ? stable + 1 : 0;
            last_width = doc.canvas_width;
            last_height = doc.visible_height;
        }
        ASSERT_GT(doc.canvas_width, 0.0f);
        ASSERT_GT(doc.visible_height, 12.0f) << "room for the house";
        ASSERT_EQ(doc.edit_mode_number, 1);
    }

    QTemporaryDir home;
    QByteArray old_home;
    file_prompts* prompts = nullptr;
};

TEST_F(EditOnX, DrawnHouseWithAnInnerWallComesBackFromItsFile) {
    const QString path = home.filePath("drawn.vuo");
    std::vector<segment> outer, inner;
    found_zones zones;
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        ASSERT_NO_FATAL_FAILURE(show(window));
        scene& doc = window.document();
        auto* mode = dynamic_cast<floor_plan_edit*>(doc.edit_mode(1));
        ASSERT_NE(mode, nullptr);
        plan_driver plan(window);

        // 10 m x 8 m: four clicks and a move onto the first corner.
        const float x0 = doc.x_offset + 2.0f, y0 = doc.y_offset + 2.0f;
        plan.click(x0, y0);
        plan.move(x0 + 10.0f, y0);
        plan.click(x0 + 10.0f, y0);
        plan.move(x0 + 10.0f, y0 + 8.0f);
        plan.click(x0 + 10.0f, y0 + 8.0f);
        plan.move(x0, y0 + 8.0f);
        plan.click(x0, y0 + 8.0f);
        plan.move(x0, y0);
        ASSERT_TRUE(wall::chain_is_closed(doc.building.outer_walls));
        EXPECT_EQ(doc.step_flags() & design_step::outline_closed, design_step::outline_closed);
        EXPECT_FALSE(window.tool_bar()->is_tab_enabled(MainToolBar::WindowsDoors));
        EXPECT_TRUE(window.tool_bar()->is_tab_enabled(MainToolBar::RoofCeiling))
            << "the closed outline opens the roof";
        doc.building.update_bounds();
        EXPECT_FLOAT_EQ(doc.building.size[0], 10.0f);
        EXPECT_FLOAT_EQ(doc.building.size[1], 8.0f);

        // An inner wall 3 m from the west wall across the house, off the section lines.
        QTest::mouseClick(mode->controller()->inner_button(), Qt::LeftButton);
        ASSERT_EQ(doc.floor_plan_target, 1);
        const float wx = doc.building.centre[0] - 2.0f;
        const float south = doc.building.centre[1] - 4.0f, north = doc.building.centre[1] + 4.0f;
        plan.press(wx, south + 0.04f);
        plan.drag(wx, south + 0.04f, wx, north - 0.04f);
        plan.release(wx, north - 0.04f);
        ASSERT_NE(doc.building.inner_walls, nullptr);
        EXPECT_EQ(doc.building.inner_walls->next, nullptr);
        EXPECT_NEAR(doc.building.inner_walls->length(), 8.0f, 0.01f);
        EXPECT_FALSE(window.is_saved());

        outer = segments(doc.building.outer_walls);
        inner = segments(doc.building.inner_walls);
        zones = find_zones(doc.building);
        ASSERT_EQ(zones.zones.size(), 2u) << "the inner wall splits the house in two rooms";

        prompts->save_path = path;
        window.on_save_as_model();
        ASSERT_TRUE(window.is_saved());
    }

    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show(window));
    window.on_load_model(path);
    const scene& doc = window.document();
    EXPECT_EQ(doc.step_flags() & design_step::outline_closed, design_step::outline_closed);
    EXPECT_EQ(segments(doc.building.outer_walls), outer);
    EXPECT_EQ(segments(doc.building.inner_walls), inner);
    const found_zones again = find_zones(doc.building);
    ASSERT_EQ(again.zones.size(), zones.zones.size());
    EXPECT_EQ(again.islands.size(), zones.islands.size());
    for (std::size_t i = 0; i < zones.zones.size(); ++i)
        EXPECT_TRUE(polygon::same_points(again.zones[i], zones.zones[i])) << "zone " << i;
}

}  // namespace
