#pragma once
// Render and Simulate as the program runs them: the render tool box's start hooks over the main
// window, the movie settings dialog and the results windows with their image and zone managers.

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "render_start_hooks.h"

class QImage;
class QWidget;
class main_frame;
class scene;
class sensor_point_set;
struct location_settings;
struct weather_data;

namespace render_output {
class ColorMappingToolset;
class Window;
class ZoneManager;
}  // namespace render_output

class render_start : public render_start_hooks {
public:
    // The zone manager of a still image's evaluated sensor-point zones.
    using ZoneManagerFactory = std::function<std::unique_ptr<render_output::ZoneManager>(
        int resultType, const std::array<float, 3>& diffuseHorizontal, float externalIlluminance,
        const location_settings& location, int width, int height,
        std::unique_ptr<render_output::ColorMappingToolset> toolset, std::vector<Zone<float>> zones,
        std::int32_t sessionValue)>;
    // The window that exports the sensor points' annual report; it takes the series over.
    using ReportWindowFactory = std::function<QWidget*(
        const QString& title, const QString& projectName, const weather_data& weather,
        const sensor_point_set& points, std::vector<sensor_point_evaluation::AnnualIlluminance> series,
        QWidget* parent)>;

    static ZoneManagerFactory& zone_manager_factory();
    static ReportWindowFactory& report_window_factory();

    // The main window showing the scene, or null.
    static main_frame* window_of(const scene& document);
    // The results window last opened by Render or Simulate (null when closed).
    static render_output::Window* last_window();

    void set_main_window_enabled(render_toolbox& box, bool enabled) override;
    void set_central_widget_enabled(render_toolbox& box, bool enabled) override;
    bool movie_settings(render_toolbox& box, scene& document, movie_choice& choice) override;
    void start_annual_overview(render_toolbox& box, scene& document) override;
    void start_movie(render_toolbox& box, scene& document) override;
    void open_still_results(render_toolbox& box, scene& document, bool planView, InstantResult result) override;
    void open_annual_results(render_toolbox& box, scene& document, AnnualResult result) override;
};

// Installs render_start into the render tool box.
void install_render_start();
