#pragma once
// What the render tool box needs of the layers above it when Render or Simulate runs: the main
// window (locking it, locking its editor), the movie settings dialog and the results windows with
// their image and zone managers. The program installs the real ones at start-up; without them
// the tool box still evaluates but opens nothing.

#include <QString>
#include <cstdint>

#include "evaluation.h"
#include "task_receivers.h"

class render_toolbox;
class scene;

// The values an accepted movie settings dialog hands back.
struct movie_choice {
    QString movie_file;
    std::int32_t frame_rate = 0;
    std::int32_t duration = 0;
    float exposure = 0.0f;
};

class render_start_hooks {
public:
    using InstantResult = sensor_point_evaluation::TaskResultReceiver<float>;
    using AnnualResult =
        sensor_point_evaluation::TaskResultReceiver<sensor_point_evaluation::AnnualIlluminance>;

    virtual ~render_start_hooks() = default;

    // The whole main window, locked while Render sets a rendering up.
    virtual void set_main_window_enabled(render_toolbox& box, bool enabled) = 0;
    // The main window's editor, locked while an evaluation runs.
    virtual void set_central_widget_enabled(render_toolbox& box, bool enabled) = 0;
    // Runs the movie settings dialog over the scene; false when it was not accepted.
    virtual bool movie_settings(render_toolbox& box, scene& document, movie_choice& choice) = 0;
    // An annual overview or a movie of the scene's current settings in a new results window.
    virtual void start_annual_overview(render_toolbox& box, scene& document) = 0;
    virtual void start_movie(render_toolbox& box, scene& document) = 0;
    // The end of a still image's evaluation (at once, with an empty result, when nothing is
    // evaluated): the results window with the plan-view rendering (planView) and the evaluated zones.
    virtual void open_still_results(render_toolbox& box, scene& document, bool planView,
                                    InstantResult result) = 0;
    // The end of an annual simulation: the sensor-point report window and the results window.
    virtual void open_annual_results(render_toolbox& box, scene& document, AnnualResult result) = 0;
};
