#pragma once
// Render and Simulate as the program runs them: the render tool box's start hooks over the main
// window, the movie settings dialog and the results windows with their image and zone managers.

#include <array>
#include <functional>
#include <vector>

#include "render_start_hooks.h"

class project_window;
class scene;

namespace render_output {
class Window;
}  // namespace render_output

class render_start : public render_start_hooks {
public:
    // The main window showing the scene, or null.
    static project_window* window_of(const scene& document);
    // The results window last opened by Render or Simulate (null when closed).
    static render_output::Window* last_window();
    // The process's allocator gives a rendering's large buffers back to the system when they are
    // freed (glibc; elsewhere nothing).
    static void keep_large_buffers_returnable();
    // Returns what the allocator holds freed to the system; run when a results window has gone.
    static void give_back_freed_memory();
    // Called with every results window just before it is shown (tests watch its managers).
    static std::function<void(render_output::Window&)>& window_observer();
    // The results window's viewpoint flag: a perspective camera showing anything but daylight factor.
    static bool perspective_flag(const scene& document);
    // The plan rectangle (left, right, bottom, top) of an annual workplane picture: the plan view's
    // extent over a drawn house; over an imported model the first workplane zone's grid widened
    // to the rendering's width-to-height ratio.
    static std::array<float, 4> workplane_rectangle(const scene& document,
                                                    const Zone<std::vector<float>>* first);

    void set_main_window_enabled(render_toolbox& box, bool enabled) override;
    void set_central_widget_enabled(render_toolbox& box, bool enabled) override;
    bool movie_settings(render_toolbox& box, scene& document, movie_choice& choice) override;
    void start_annual_overview(render_toolbox& box, scene& document) override;
    void start_movie(render_toolbox& box, scene& document) override;
    void open_still_results(render_toolbox& box, scene& document, bool planView,
                            InstantResult result) override;
    void open_annual_results(render_toolbox& box, scene& document, AnnualResult result) override;
};

// Installs render_start into the render tool box, and keeps large buffers returnable.
void install_render_start();
