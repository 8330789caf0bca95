// Reading the plan canvas's pixels inside its paint, for the window tests that check how the plan
// draws. The views of these tests draw into a plain framebuffer (main_window_on_x with
// plain_framebuffer): a multisampled one cannot be read back inside the paint.
#pragma once

#include <gtest/gtest.h>
#include <qopengl.h>

#include <QColor>
#include <QOpenGLContext>
#include <QTest>
#include <cstdlib>

#include "gl_view.h"
#include "scene.h"

// Whether the plan's paint left a pixel of the colour (each channel within a tolerance, which
// absorbs the rounding of the framebuffer's format) near a plan point.
struct plan_pixel_probe {
    float x = 0.0f, y = 0.0f;
    QColor colour;
    int radius = 4;
    int reads = 0;
    bool found = false;
    bool read_failed = false;

    void read(const scene& doc) {
        if (!QOpenGLContext::currentContext()) return;
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        const int px = vp[0] + static_cast<int>((x - doc.x_offset) / doc.visible_width * vp[2]);
        const int py = vp[1] + static_cast<int>((y - doc.y_offset) / doc.visible_height * vp[3]);
        constexpr int max_r = 4, max_n = 2 * max_r + 1;
        const int r = radius < max_r ? radius : max_r, n = 2 * r + 1;
        unsigned char rgba[max_n * max_n * 4] = {};
        while (glGetError() != GL_NO_ERROR) {
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(px - r, py - r, n, n, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        read_failed = glGetError() != GL_NO_ERROR;
        const int want[3] = {colour.red(), colour.green(), colour.blue()};
        found = false;
        for (int i = 0; i < n * n && !read_failed; ++i) {
            bool same = true;
            for (int k = 0; k < 3; ++k) same = same && std::abs(rgba[i * 4 + k] - want[k]) <= tolerance;
            found = found || same;
        }
        ++reads;
    }

    // Asks the view for a paint and waits for it: the paint comes from the event loop, however
    // long a loaded machine takes to get there.
    void paint(gl_view* view) {
        reads = 0;
        view->update();
        for (int i = 0; i < 6000 && reads == 0; ++i) QTest::qWait(10);
        ASSERT_GT(reads, 0) << "the plan painted";
        ASSERT_FALSE(read_failed) << "the plan's pixels could be read";
    }

    static constexpr int tolerance = 8;
};
