// Showing the main window on the X server for the tests that drive it with the mouse.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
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
#include "main_panel.h"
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

// Shows the window and waits until the start-up dialog (run one event-loop turn after the first
// show) has come and gone and the canvas's size has reached the document: a late start-up dialog
// would start a new project over the house a test has begun to draw, and a canvas size not yet
// in the document would move the plan under the simulated mouse. Each wait is on the state
// itself, not on time.
inline void show_main_window(main_frame& window) {
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Only the program's first window has the start-up dialog.
    QTRY_VERIFY_WITH_TIMEOUT(!window.start_up_dialog_pending(), 30000);
    // Pending layouts place the (possibly rebuilt) panel; its canvas reports its size in device
    // pixels through its resize.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene& doc = window.document();
    const auto* panel = static_cast<const main_panel*>(window.panel());
    ASSERT_NE(panel, nullptr);
    const QWidget* canvas = panel->plan_view();
    ASSERT_NE(canvas, nullptr);
    const auto size_reached = [&] {
        const double r = canvas->devicePixelRatioF();
        return canvas->isVisible() && canvas->width() > 0 &&
               doc.canvas_width == static_cast<float>(static_cast<int>(canvas->width() * r)) &&
               doc.canvas_height == static_cast<float>(static_cast<int>(canvas->height() * r));
    };
    QTRY_VERIFY_WITH_TIMEOUT(size_reached(), 30000);
    ASSERT_GT(doc.canvas_width, 0.0f);
    ASSERT_GT(doc.visible_height, 12.0f) << "room for the house";
    ASSERT_EQ(doc.edit_mode_number, 1);
}
