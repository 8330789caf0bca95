#include "zone_annual_illuminance.h"

#include <QtConcurrent/QtConcurrentMap>
#include <memory>
#include <utility>

#include "NFileCheck.h"
#include "annual_illuminance.h"
#include "dcm_sky_illuminance.h"
#include "direct_sun.h"
#include "epw_reader.h"

ZoneCbdmInput loadZoneCbdmInput(const QString& weatherPath, int orientation, bool usePerez,
                                QTextStream& out) {
    ZoneCbdmInput input;
    // The reader says only that it found no file: what the path is instead (missing, a folder, a
    // pipe) is said here. The reason begins with the path.
    if (QString why; !NFileCheck::isRegularFile(weatherPath, &why)) {
        out << "Error: Weather file " << weatherPath
            << (why.startsWith(weatherPath) ? why.mid(weatherPath.size()) : ": " + why) << Qt::endl;
        out << "Error: Could not read weather file." << Qt::endl;
        return input;
    }
    epw_read_result read = read_epw_file(weatherPath);
    // The lines that were not read, and every header problem, are named: a refused file must say
    // why, and an accepted one what it lacks. The filled gaps are named together, in one line. A
    // file that is no weather file at all would name each of its lines: the first ten say enough.
    constexpr std::size_t namedLines = 10;
    for (std::size_t i = 0; i < read.refused.size() && i < namedLines; ++i)
        out << "Warning: Weather file " << weatherPath << ", line " << read.refused[i].line << ": "
            << read.refused[i].reason << Qt::endl;
    if (read.refused.size() > namedLines)
        out << "Warning: Weather file " << weatherPath << ": " << read.refused.size() - namedLines
            << " more lines not read" << Qt::endl;
    if (read.status == 2) {
        for (const QString& problem : read.message.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << "Error: Weather file " << weatherPath << ": " << problem << Qt::endl;
        out << "Error: Could not read weather file." << Qt::endl;
        return input;
    }
    if (read.status == 1) {
        for (const QString& problem : read.message.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            // The refused lines are named above.
            if (!problem.startsWith(QLatin1String("Found ")))
                out << "Warning: Weather file " << weatherPath << ": " << problem << Qt::endl;
    }
    // The annual metrics count a whole year of hours, as the window's evaluation does.
    if (const QString short_year = sensor_point_evaluation::annualWeatherProblem(read.weather, weatherPath);
        !short_year.isEmpty()) {
        out << "Error: " << short_year << Qt::endl;
        out << "Error: Could not read weather file." << Qt::endl;
        return input;
    }
    const weather_data copy = read.weather;
    sky_matrix::Result matrix =
        sky_matrix::create(copy, static_cast<float>(orientation), sky_matrix::SkyOnly, usePerez);
    if (matrix.status != sky_matrix::Status::Ok) {
        out << "Error: Could not create sky matrix: " << sky_matrix::failureReason(matrix.status) << "."
            << Qt::endl;
        return input;
    }
    input.weather = std::move(read.weather);
    input.skyMatrix = std::move(matrix.columns);
    input.ok = true;
    return input;
}

namespace {

ZoneMeasurementSample<std::vector<float>> convertSample(
    const ZoneMeasurementSample<DCMData>& sample,
    const std::function<std::vector<float>(const DCMData&)>& perSample) {
    ZoneMeasurementSample<std::vector<float>> converted;
    converted.position = sample.position;
    converted.column = sample.column;
    converted.row = sample.row;
    converted.inside = sample.inside;
    converted.value = perSample(sample.value);
    return converted;
}

cbdm::DirectSunPlan sunPlan(const weather_data& weather, const AnnualIlluminanceParameters& p,
                            const SphericalPointSet& directions) {
    return cbdm::planDirectSun(weather, p.latitude, p.negatedLongitude, static_cast<float>(p.orientation),
                               directions, p.usePerez, p.interpolateSunPosition, p.fixedDewPoint);
}

// The year's sun plan of each direction set the zones' samples hold, made once before the samples:
// a plan depends on the weather and the directions alone, and made for every sample (twice) it
// took most of a zone's time. Sets are told apart by their points.
class SunPlans {
public:
    SunPlans(const std::vector<Zone<DCMData>>& zones, const weather_data& weather,
             const AnnualIlluminanceParameters& p) {
        for (const Zone<DCMData>& zone : zones)
            for (const auto& sample : zone.samples)
                for (const auto* sun : {&sample.value.directSun, &sample.value.indirectSun})
                    if (sun->directions && !find(*sun->directions))
                        plans_.emplace_back(sun->directions, sunPlan(weather, p, *sun->directions));
    }
    const cbdm::DirectSunPlan* find(const SphericalPointSet& set) const {
        for (const auto& [directions, plan] : plans_)
            if (directions.get() == &set || *directions == set) return &plan;
        return nullptr;
    }

private:
    std::vector<std::pair<std::shared_ptr<const SphericalPointSet>, cbdm::DirectSunPlan>> plans_;
};

void addSun(std::vector<float>& series, const weather_data& weather, const AnnualIlluminanceParameters& p,
            const sensor_point_evaluation::SunDCMData& sun, const SunPlans* plans = nullptr) {
    // A sample stored without a direction set has no sun part.
    if (!sun.directions || series.empty()) return;
    const cbdm::DirectSunPlan* plan = plans ? plans->find(*sun.directions) : nullptr;
    if (plan)
        cbdm::accumulateDirectSunIlluminance(series, *plan, sun.coefficients);
    else
        cbdm::accumulateDirectSunIlluminance(series, sunPlan(weather, p, *sun.directions), sun.coefficients);
}

std::vector<float> sampleIlluminance(const DCMData& coefficients, const weather_data& weather,
                                     const sensor_point_evaluation::SkyLuminanceMatrix& skyLuminance,
                                     const AnnualIlluminanceParameters& parameters, const SunPlans* plans) {
    std::vector<float> series(weather.time_stamps.size(), 0.0f);
    addSun(series, weather, parameters, coefficients.directSun, plans);
    addSun(series, weather, parameters, coefficients.indirectSun, plans);
    // The direct and the indirect sky into the same series: the two lists in one pass over the
    // matrix would add them in another order, so they go one after the other as before.
    float* output = series.data();
    const float* direct = coefficients.directSky.data();
    const float* indirect = coefficients.indirectSky.data();
    sensor_point_evaluation::accumulateSkyIlluminance(skyLuminance, &direct, &output, 1, series.size());
    sensor_point_evaluation::accumulateSkyIlluminance(skyLuminance, &indirect, &output, 1, series.size());
    return series;
}

}  // namespace

Zone<std::vector<float>> convertZone(const Zone<DCMData>& zone,
                                     const std::function<std::vector<float>(const DCMData&)>& perSample,
                                     bool parallel) {
    Zone<std::vector<float>> converted;
    if (parallel) {
        // Sized first: every task writes its own element in place.
        converted.samples.resize(zone.samples.size());
        auto* first = converted.samples.data();
        QtConcurrent::blockingMap(converted.samples, [&zone, &perSample, first](auto& element) {
            element = convertSample(zone.samples[static_cast<std::size_t>(&element - first)], perSample);
        });
    } else {
        converted.samples.reserve(zone.samples.size());
        for (const auto& sample : zone.samples) converted.samples.push_back(convertSample(sample, perSample));
    }
    converted.name = zone.name;
    converted.triangles = zone.triangles;
    converted.grid() = zone.grid();
    return converted;
}

std::vector<float> sampleAnnualIlluminance(const DCMData& coefficients, const weather_data& weather,
                                           const std::vector<sky_matrix::Column>& skyMatrix,
                                           const AnnualIlluminanceParameters& parameters) {
    std::vector<float> series(weather.time_stamps.size(), 0.0f);
    addSun(series, weather, parameters, coefficients.directSun);
    addSun(series, weather, parameters, coefficients.indirectSun);
    sensor_point_evaluation::accumulateSkyIlluminance(series, skyMatrix, weather,
                                                      coefficients.directSky.data());
    sensor_point_evaluation::accumulateSkyIlluminance(series, skyMatrix, weather,
                                                      coefficients.indirectSky.data());
    return series;
}

std::vector<float> sampleAnnualIlluminance(const DCMData& coefficients, const weather_data& weather,
                                           const sensor_point_evaluation::SkyLuminanceMatrix& skyLuminance,
                                           const AnnualIlluminanceParameters& parameters) {
    return sampleIlluminance(coefficients, weather, skyLuminance, parameters, nullptr);
}

std::vector<Zone<std::vector<float>>> computeZoneAnnualIlluminance(
    const std::vector<Zone<DCMData>>& zones, const weather_data& weather,
    const std::vector<sky_matrix::Column>& skyMatrix, const AnnualIlluminanceParameters& parameters,
    QTextStream& out) {
    const sensor_point_evaluation::SkyLuminanceMatrix skyLuminance(skyMatrix, weather);
    const SunPlans plans(zones, weather, parameters);
    const auto perSample = [&](const DCMData& coefficients) {
        return sampleIlluminance(coefficients, weather, skyLuminance, parameters, &plans);
    };
    std::vector<Zone<std::vector<float>>> converted;
    converted.reserve(zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        converted.push_back(convertZone(zones[i], perSample, true));
        out << "Computed annual illuminance for zone " << zones[i].name << " (" << (i + 1) << " of "
            << zones.size() << ")" << Qt::endl;
    }
    return converted;
}
