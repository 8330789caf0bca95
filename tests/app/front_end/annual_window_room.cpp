/*
 * Runs one annual illuminance task on a room or stored project and copies the weather, sky matrix,
 * points and zones out into a plain struct. The public entry points share one evaluating function
 * and differ in the loader they pass, the sensor-point lines and whether zones are asked for. A
 * failed step ends the run early with a message in the error field, so read that field before the
 * results. The autonomy helpers then reduce an hourly series to a share of chosen hours.
 */
#include "annual_window_room.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "annual_illuminance.h"
#include "dcm_simulations.h"
#include "dovuvuda_metric.h"
#include "epw_reader.h"
#include "evaluation_task.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "occupancy_filter.h"
#include "plugin_folder.h"
#include "project_file.h"
#include "project_geometry_source.h"
#include "run_task.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "solmere_test_paths.h"
#include "task_receivers.h"
#include "vorn/plugin.h"
#include "weather/sky_division.h"
#include "window_room.h"

namespace front_end_test {

using namespace sensor_point_evaluation;

namespace {

// The whole calculation with the real sky matrix and the real direct coefficients; the indirect
// coefficients stay black, as the black photon-mapping stand-in would give them. Keeps a copy of
// the sky matrix it made.
class BlackIndirectCalculation : public ComponentAnnualIlluminanceCalculation {
public:
    using ComponentAnnualIlluminanceCalculation::ComponentAnnualIlluminanceCalculation;
    // Allocated with the object and filled through the pointer, so whoever copies the pointer
    // before the run sees the columns written during it. It stays an empty vector if no sky matrix
    // was made.
    std::shared_ptr<std::vector<sky_matrix::Column>> matrix =
        std::make_shared<std::vector<sky_matrix::Column>>();

protected:
    sky_matrix::Result createSkyMatrix(const weather_data& weather, float rotation) override {
        sky_matrix::Result result = ComponentAnnualIlluminanceCalculation::createSkyMatrix(weather, rotation);
        *matrix = result.columns;
        return result;
    }

    bool computeCoefficients(scene* document, const std::vector<vornVector>& positions,
                             const std::vector<std::size_t>& normalIndex,
                             const std::vector<vornVector>& normals,
                             const std::vector<vornVector>& sunDirections,
                             const std::vector<vornVector>& /*patchCentres*/, Coefficients& out,
                             const ProgressFunction& progress, std::int32_t&) override {
        if (!document) return false;
        const auto geometry = render::make_geometry_source(*document);
        if (!geometry) return false;
        // The session is built on the model and the model on the geometry, so this order of
        // declaration also tears them down in the right order.
        render::ExportModel model(*document, *geometry);
        const render::EvaluationPointLists points{positions, normalIndex, normals};
        render::DcmSession session(model, sky_division::patches_145_dc, points);
        if (!session.usable()) return false;
        // The first part reports the sun pass and the second the sky pass, so the caller sees one
        // progress running over both.
        const std::vector<ProgressFunction> parts = split_progress_at(progress, 0.5);
        if (!render::compute_direct_sun_dcm(session.session(), points, sunDirections, out.directSun, this,
                                            parts[0]))
            return false;
        const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
        if (!render::compute_direct_sky_dcm(session.session(), table, points, out.directSky, this, parts[1],
                                            false, nullptr, &out.directSkyMoments))
            return false;
        // The shapes must match the direct parts: one row per position, with one coefficient per
        // sun direction. Three points and 2000 suns give three rows of 2000 zeros.
        out.indirectSun.assign(positions.size(), std::vector<float>(sunDirections.size(), 0.0f));
        out.indirectSky.assign(positions.size(), render::DcmRecord{});
        return true;
    }
};

// The build's plug-ins with the stand-in photon module as "vornappm.so".
class BlackIndirectPlugins : public vorn_test::DeliveredPluginsWithAppm {
public:
    BlackIndirectPlugins()
        : DeliveredPluginsWithAppm(QStringLiteral(SOLMERE_TEST_BIN_DIR "/vornfront_test_black_appm.so")) {}
};

// Loads the project into the document; false when it cannot be read.
using ProjectLoader = std::function<bool(const QTemporaryDir& dir, scene& document)>;

AnnualWindowRoom evaluate(const ProjectLoader& load, const QByteArray& pointLines, bool zones) {
    AnnualWindowRoom room;
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    // Only a status of 2 or more stops the run; a status of 1 goes on and its message is dropped.
    if (read.status >= 2) {
        room.error = QStringLiteral("weather: ") + read.message;
        return room;
    }
    room.weather = read.weather;
    // These are indices into the hourly series. They depend on the weather alone, so they are
    // filled even when a later step fails.
    room.daylightHours = cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(
        room.weather.time_stamps, room.weather.diffuse_horizontal_illuminance);

    BlackIndirectPlugins plugins;
    if (!plugins.valid()) {
        room.error = QStringLiteral("plug-ins not built");
        return room;
    }
    // The folder is deleted when this object goes out of scope, so it has to live until the task
    // has finished with the files in it.
    QTemporaryDir dir;
    scene document;
    if (!dir.isValid() || !load(dir, document)) {
        room.error = QStringLiteral("the project could not be loaded");
        return room;
    }
    // Set after loading, so that it replaces whatever quality the project brought with it.
    document.render.quality = 0.0f;
    const QString points = dir.filePath("points.txt");
    {
        // The inner scope closes the file, which flushes it to disk before the task opens it by
        // path. Comparing the byte count catches a partial write.
        QFile f(points);
        if (!f.open(QIODevice::WriteOnly) || f.write(pointLines) != pointLines.size()) {
            room.error = QStringLiteral("the sensor-point file could not be written");
            return room;
        }
    }
    document.sensor_point_file_path = points;

    // Longitude west-positive, as the project stores it.
    auto* calculation = new BlackIndirectCalculation(room.weather, -8.55f, 49.52f, 0.0f, true,
                                                     SunPositionApproximation::none, false);
    // Taken before the task receives the calculation, so the columns can be read afterwards
    // without touching that object again.
    const auto matrix = calculation->matrix;
    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<AnnualIlluminance>>();
    // Connected before the task starts so that no error is missed. Without a context object the
    // lambda runs in the thread that emits the signal, and a later message replaces an earlier
    // one.
    QObject::connect(progress.get(), &TaskProgressReceiver::error, [&room](QString m) { room.error = m; });
    auto* task = new Task<AnnualIlluminance>(&document, calculation);
    task->evaluateSensorPoints = true;
    task->evaluateZones = zones;
    task->evaluateWorkplane = zones;
    task->progressReceiver = progress;
    task->resultReceiver = result;
    front_end_test::run_task_until_done(task, progress);

    // A message reported by the task comes first, so the general one below does not overwrite it.
    if (!room.error.isEmpty()) return room;
    // The copies below dereference these pointers. The zone pointers are required only when zones
    // were asked for.
    if (!result->hasResult || !result->points || (zones && (!result->zones || !result->workplaneZones))) {
        room.error = QStringLiteral("the task gave no result");
        return room;
    }
    room.skyMatrix = *matrix;
    room.sensorPoints = *result->points;
    if (zones) {
        room.zones = *result->zones;
        room.workplane = *result->workplaneZones;
    }
    return room;
}

// Each line holds a position and then a facing direction: "300 2 22.6 0 -1 0" stands at x 300 and
// faces -y, which is south. Results keep to this order of points.
AnnualWindowRoom evaluateWindowRoom(bool divided) {
    return evaluate(
        [divided](const QTemporaryDir& dir, scene& document) {
            const QString project = dir.filePath("window_room.vuo");
            return divided ? load_divided_window_room(project, document)
                           : load_window_room(project, document);
        },
        QByteArrayLiteral("3 2 22.6 0 0 1\n300 2 22.6 0 0 -1\n300 2 22.6 0 -1 0\n"), true);
}

}  // namespace

Evaluation<AnnualIlluminance>* black_indirect_calculation(const weather_data& weather, float longitude,
                                                          float latitude, float northAngle, bool visible,
                                                          SunPositionApproximation sunPositionApproximation,
                                                          bool fixedDewPoint) {
    return new BlackIndirectCalculation(weather, longitude, latitude, northAngle, visible,
                                        sunPositionApproximation, fixedDewPoint);
}

const AnnualWindowRoom& annual_window_room() {
    // Initialised once, even with several threads calling. A failed run is kept as well, so later
    // calls return the same error without trying again.
    static const AnnualWindowRoom room = evaluateWindowRoom(false);
    return room;
}

const AnnualWindowRoom& annual_divided_window_room() {
    static const AnnualWindowRoom room = evaluateWindowRoom(true);
    return room;
}

AnnualWindowRoom annual_project_sensor_points(const QString& projectFile, const QByteArray& pointLines) {
    // The project is read from its own path, so the temporary folder holds just the sensor-point
    // file.
    return evaluate([projectFile](const QTemporaryDir&,
                                  scene& document) { return project_file::read(projectFile, &document); },
                    pointLines, false);
}

// An hour beyond the end of the series counts as not above the target but stays in the divisor.
// With series 100, 400, 500, hours 0, 1, 2, 7 and target 300, two of four count, giving 0.5.
float daylight_autonomy(const std::vector<float>& series, const std::vector<std::size_t>& hours,
                        double target) {
    // Avoids dividing zero by zero, which would give NaN.
    if (hours.empty()) return 0.0f;
    const auto above = dovuvuda_metric::hourPredicate(dovuvuda_metric::DovuvudaAutonomy(target));
    std::size_t count = 0;
    for (std::size_t h : hours)
        if (h < series.size() && above(static_cast<double>(series[h]))) ++count;
    return static_cast<float>(count) / static_cast<float>(hours.size());
}

// The sample must cover the same weather year, since the hours index its series. The first call
// may run the whole shared evaluation; if the weather could not be read, there are no hours and
// the result is 0.
float daylight_autonomy_300(const AnnualIlluminance& sample) {
    return daylight_autonomy(sample.total, annual_window_room().daylightHours, 300.0);
}

}  // namespace front_end_test
