#pragma once
// The view state that the plan, section and preview canvases share: which canvas is drawing, the
// part of the plan the plan canvas shows and the canvases' sizes, zooms and offsets, the plan's
// marker size and the cursor the edit modes ask for. It is no part of the project's document;
// the scene carries it so that the canvases and the edit modes reach it under the names they use.

#include <cstdint>
#include <functional>

class QObject;

struct scene_view_state {
    // A plan canvas pixel (in device-independent pixels) in plan metres.
    void screen_to_model(float px, float py, float& x, float& y) const;
    // The main window's device pixel ratio, asked at every pixel conversion.
    void set_pixel_ratio_source(std::function<double()> source) { pixel_ratio_ = std::move(source); }

    std::int32_t drawing_view = 0;  // 0 plan canvas, 1 or 2 cross-section, 3 3D preview
    float visible_height = 0.0f;
    float visible_width = 20.0f;
    float x_offset = 0.0f, y_offset = 0.0f;
    float canvas_width = 0.0f, canvas_height = 0.0f;
    float preview_width = 0.0f, preview_height = 0.0f;
    float preview_zoom = 1.0f;
    float section_width = 0.0f, section_height = 0.0f;
    float section_x_offset = 0.0f, section_y_offset = 0.0f;
    float section_zoom = 1.0f;
    float marker_size_x = 0.0f, marker_size_y = 0.0f;

    std::int32_t cursor_shape = 0;
    QObject* repaint_canvas = nullptr;
    QObject* section_view = nullptr;  // the cross-section canvas, repainted after site changes
    std::uint8_t section_lines_shown = 1;
    std::int32_t preview_display_modes[2] = {0, 0};

private:
    std::function<double()> pixel_ratio_;
};
