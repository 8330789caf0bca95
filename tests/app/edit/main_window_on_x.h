// Showing the main window on the X server for the tests that drive it with the mouse.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include "main_frame.h"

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
