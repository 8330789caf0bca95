// viewzonecbdm: the zones of a zone daylight-coefficient file, with a weather year, in the
// results window.

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <memory>

#include "cbdm_zone_manager.h"
#include "dovuvuda_autonomy_toolset.h"
#include "false_color_map.h"
#include "input_parser.h"
#include "mode_output.h"
#include "stop_cleanup.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"
#include "window.h"
#include "zone_annual_illuminance.h"
#include "zone_cbdm.h"
#include "zone_modes.h"

namespace zone_modes {

QStringList viewZoneCbdmHelp() {
    QStringList help = {QStringLiteral("Opens CBDM output viewer for a zdcm file"),
                        QStringLiteral("Options:"), QStringLiteral("  Input:")};
    // The shared lines are built in zone_cbdm.cpp, so an option that both modes take reads the
    // same in both helps.
    help << zoneWeatherInputHelp() << zdcmInputHelp();
    return help;
}

const std::vector<OptionSpec>& viewZoneCbdmOptions() {
    // Built at the first call and kept for the life of the process, so the returned reference
    // stays valid. Only -i is added to the shared list.
    static const std::vector<OptionSpec> options = withZoneWeatherInputOptions({{"-i", 1}});
    return options;
}

}  // namespace zone_modes

// Answers a help request without needing a QApplication, so it can be called before one exists.
// True means that the help was printed and the mode has nothing left to do.
bool showViewZoneCbdmHelp(int argc, char** argv) {
    zone_modes::ModeOutput device;
    QTextStream out(&device);
    const InputParser parser(argc, argv, true);
    return zone_modes::bannerAndHelp(out, QStringLiteral("viewzonecbdm"), parser,
                                     zone_modes::viewZoneCbdmHelp());
}

bool viewZoneCbdm(QApplication& app, int argc, char** argv) {
    // A stop while the sky matrix is made leaves none of its temporary files behind.
    zone_modes::removeOnStopSignal();
    // Declared before the stream that writes to it, so it is destroyed after the stream and is
    // still there for a last flush.
    zone_modes::ModeOutput device;
    QTextStream out(&device);
    const bool ok = viewZoneCbdm(app, argc, argv, out);
    out.flush();
    return ok;
}

bool viewZoneCbdm(QApplication& app, int argc, char** argv, QTextStream& out) {
    const InputParser parser(argc, argv, true);
    // Help counts as success, so true is returned although no window was opened.
    if (zone_modes::bannerAndHelp(out, QStringLiteral("viewzonecbdm"), parser,
                                  zone_modes::viewZoneCbdmHelp()))
        return true;
    if (!zone_modes::refuseUnknownOptions(parser, QStringLiteral("viewzonecbdm"),
                                          zone_modes::viewZoneCbdmOptions(), out))
        return false;
    if (!parser.optionExists(QStringLiteral("-w"))) {
        out << "Error: No weather file provided. See -w option." << Qt::endl;
        return false;
    }
    const QString weatherPath = parser.optionValue(QStringLiteral("-w"));
    const bool usePerez = !parser.optionExists(QStringLiteral("-fle"));
    const bool interpolateSunPosition = parser.optionExists(QStringLiteral("-isp"));
    int orientation = 0, width = 1200, height = 800;
    if (!zone_modes::orientationOption(parser, out, orientation)) return false;
    if (!zone_modes::imageSizeOptions(parser, out, width, height)) return false;
    if (!parser.optionExists(QStringLiteral("-i"))) {
        out << "Error: No zdcm file provided. See -i option." << Qt::endl;
        return false;
    }
    const QString zdcmPath = parser.optionValue(QStringLiteral("-i"));

    // Missing options are reported above, before any file is read. The sky matrix made here is
    // already turned by the orientation, and annualZones gets the same orientation for the sun:
    // with two different values, sun and sky would no longer belong together.
    const ZoneCbdmInput input = loadZoneCbdmInput(weatherPath, orientation, usePerez, out);
    if (!input.ok) return false;
    std::vector<Zone<std::vector<float>>> annual;
    // interpolateSunPosition is passed twice because the second one fills fixedDewPoint: -isp
    // switches on both, as it does in parseZoneCbdmOptions.
    if (!zone_modes::annualZones(zdcmPath, input, orientation, usePerez, interpolateSunPosition,
                                 interpolateSunPosition, out, annual))
        return false;

    out << "Preparing report generation..." << Qt::endl;
    // One map and one exposure serve all three toolsets. front() needs the list of predefined maps
    // to hold at least one.
    const FalseColorMap& map = predefinedFalseColorMaps().front();
    constexpr float exposure = 0.02f;
    // The zones' series are moved into the manager, so annual must not be read afterwards. The
    // longitude changes sign as in annualZones: 8.5 in the weather record is passed as -8.5.
    auto manager = std::make_unique<render_output::CbdmZoneManager>(
        width, height, input.weather, input.weather.latitude, -input.weather.longitude, float(orientation),
        std::move(annual),
        render_output::CbdmToolsets{
            .dovuvudaAutonomy = std::make_unique<render_output::DovuvudaAutonomyToolset>(
                300.0f, render_output::FalseColor, map, exposure),
            .udi = std::make_unique<render_output::UdiToolset>(100.0f, 300.0f, 2000.0f,
                                                               dovuvuda_metric::UdiMap::autonomous,
                                                               render_output::FalseColor, map, exposure),
            .totalAnnualIlluminance = std::make_unique<render_output::TotalAnnualIlluminanceToolset>(
                render_output::FalseColor, map, exposure)},
        QImage());
    // The window deletes itself when closed; one still standing when the loop ends goes here.
    QPointer<render_output::Window> window = new render_output::Window(
        QStringLiteral("Render"), QFileInfo(zdcmPath).completeBaseName(), false, nullptr, std::move(manager));
    window->start();  // the zones' pictures are made from the file; showing the window starts nothing
    window->show();
    out.flush();
    const int code = app.exec();
    // The QPointer turns null once the window has deleted itself, and deleting null does nothing,
    // so the window is freed once either way, while the application object still exists.
    delete window.data();
    return code == 0;
}
