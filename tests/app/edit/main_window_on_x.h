// Showing the main window on the X server for the tests that drive it with the mouse.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "config.h"
#include "edit_modes.h"
#include "gl_view.h"
#include "main_frame.h"
#include "user_prompts.h"

// The fixture of the window tests: skipped without an X server that draws OpenGL; HOME, the
// configuration file and the platform settings in a fresh folder; the test's own prompts; the
// edit modes installed. With plain_framebuffer the views draw without multisampling, so tests
// can read their pixels.
template <class Prompts, bool plain_framebuffer = false>
class main_window_on_x : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !gl_view::gl_widgets_available())
            GTEST_SKIP() << "no X server with OpenGL";
        ASSERT_TRUE(home.isValid());
        old_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(".config"));
        delete config::instance();  // the next one reads the fresh home
        auto owned = std::make_unique<Prompts>();
        prompts = owned.get();
        user_prompts::install(std::move(owned));
        install_edit_modes();
        if (plain_framebuffer) gl_view::set_sample_count_override(0);
    }
    void TearDown() override {
        if (!prompts) return;
        if (plain_framebuffer) gl_view::set_sample_count_override(-1);
        user_prompts::install(nullptr);
        delete config::instance();
        qputenv("HOME", old_home);
    }

    QTemporaryDir home;
    QByteArray old_home;
    Prompts* prompts = nullptr;
};

// Shows the window and waits until its canvas has its size and keeps it, and the start-up
// dialog (run one event-loop turn after the first show) has come and gone: a late resize under
// load would move the plan under the simulated mouse, and a late start-up dialog would start a
// new project over the house a test has begun to draw.
inline void show_main_window(main_frame& window) {
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    scene& doc = window.document();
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
