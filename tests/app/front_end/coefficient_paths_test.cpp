// The two paths of the program agree on the same room: the daylight coefficients of an annual
// study, applied to one sky or one sun, and the paths traced under that sky or sun alone. The
// room is the side-lit room of the outside reference (tests/data/sidelit_room), imported from its
// OBJ file; its 117 points are compared row by row (distance from the window).
// - The sky: the coefficients applied through the annual combination to the patch luminances of
//   one CIE overcast sky as the annual sky matrix holds them (each patch's luminance at its
//   centre, scaled so that the patches seen from their centres give the diffuse horizontal
//   illuminance), against the sensor-point path under the program's own overcast sky.
// - The sun: the indirect sun from the sun's own direction, as the annual evaluation takes it,
//   against the paths traced under that sun with a black sky.
// - The annual evaluation's sun: hours whose suns stand between the directions of the hemisphere
//   rings (one grazing the pane, one low), through the whole annual evaluation, against the paths
//   traced under each of those suns.
// - The sun-position approximation (patch centres, four blended), against each hour's own sun, over
//   the Mannheim year: printed for the accuracy tables, run by hand (DISABLED_).
// With SOLMERE_ACCURACY_TABLE set the tests print each row (lines PATHS); for the sky,
// SOLMERE_ACCURACY_QUALITY (0 to 10) sets the coefficients' render quality instead of the highest,
// SOLMERE_ACCURACY_SEEDS averages their interreflected part over so many seeds and
// SOLMERE_ACCURACY_ANNUAL takes the annual metrics' settings instead of each patch's target.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QStringList>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "annual_illuminance.h"
#include "dcm_sky_illuminance.h"
#include "direct_sun.h"
#include "direction_sets.h"
#include "epw_reader.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "one_sky_points.h"
#include "plugin_folder.h"
#include "render_session.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "sky_illuminance.h"
#include "sky_sun.h"
#include "solmere_test_paths.h"
#include "spherical_point_set.h"
#include "sun_position.h"
#include "surface_material.h"
#include "weather/sky_division.h"

namespace {

constexpr int kScheme = sky_division::patches_145_dc;

double luminance(const vornColor& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

bool printing() {
    return std::getenv("SOLMERE_ACCURACY_TABLE") != nullptr;
}

// The reference's points (x y z of each line of its table), in its order.
std::vector<vornVector> referencePoints() {
    std::vector<vornVector> out;
    QFile f(QStringLiteral(SOLMERE_TEST_DATA_DIR "/sidelit_room/df_reference_sharp_horizon.csv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    bool head = true;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (head) {
            head = false;
            continue;
        }
        const QStringList v = line.split(',');
        if (v.size() >= 3) out.push_back({v[0].toDouble(), v[1].toDouble(), v[2].toDouble()});
    }
    return out;
}

// One sky patch row of the annual sky matrix under the CIE overcast sky of unit diffuse
// horizontal illuminance, as gendaymtx scales its patches, over a ground of 0.2.
sky_matrix::Column overcastColumn() {
    double horizontal = 0.0;
    std::vector<double> shape(146, 0.0);
    for (int p = 1; p < 146; ++p) {
        const double z = std::cos(sky_division::patch_centre(p, kScheme).theta);
        shape[p] = (1.0 + 2.0 * z) / 3.0;
        horizontal += shape[p] * sky_division::patch_solid_angle(p, kScheme) * z;
    }
    sky_matrix::Column column{};
    for (int k = 0; k < 3; ++k) column[k] = static_cast<float>(0.2 / M_PI);
    for (int p = 1; p < 146; ++p)
        for (int k = 0; k < 3; ++k) column[3 * p + k] = static_cast<float>(shape[p] / horizontal);
    return column;
}

// Per row of the reference's grid: the means of two lists of values.
struct Row {
    double y = 0, a = 0, b = 0;
    int n = 0;
};
std::vector<Row> rows(const std::vector<vornVector>& points, const std::vector<double>& a,
                      const std::vector<double>& b) {
    std::map<double, Row> by_y;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Row& r = by_y[points[i].y];
        r.y = points[i].y;
        r.a += a[i];
        r.b += b[i];
        ++r.n;
    }
    std::vector<Row> out;
    for (auto& [y, r] : by_y) out.push_back(r);
    return out;
}

// The precision of a comparison: the test's, a few seconds on the build machine; the accuracy
// run's (SOLMERE_ACCURACY_PRECISE set), converged further on both sides (minutes).
struct Precision {
    double traced;  // the traced paths' reflected part, relative standard error
    const char* name;
    bool coefficients_converged;  // the coefficients' paths at 0.4 % instead of the highest quality's
};

class CoefficientPaths : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plugins.valid()) GTEST_SKIP() << "plug-ins not built";
        points = referencePoints();
        ASSERT_EQ(points.size(), 117u);
        ASSERT_TRUE(
            document.imported.import_obj(QStringLiteral(SOLMERE_TEST_DATA_DIR "/sidelit_room/room.obj")));
        document.imported_flag = 1;
        for (float& c :
             document.building.surface_materials.surfaces[surface_material_set::exterior_ground].colour)
            c = 0.2f;
        document.location.sky_type = 16;  // CIE overcast
        document.render.result_type = 2;  // daylight factor
        document.render.new_rendering_method = 1;
        document.render.quality = 10.0f;
        geometry = render::make_geometry_source(document);
        ASSERT_TRUE(geometry);
        model = std::make_unique<render::ExportModel>(document, *geometry);
    }

    static Precision precision() {
        if (std::getenv("SOLMERE_ACCURACY_PRECISE")) return {0.002, "precise", true};
        return {0.006, "test", false};
    }

    // The traced paths' settings for a comparison: the reflected part's own error.
    static void tight(render::OneSkySettings& s, double target) {
        s.reflected.total_weights.clear();
        s.reflected.error_target = target;
        s.reflected.max_chunks = 8192;
    }

    // The coefficients of the points (the session's own: the room's model at the highest
    // quality, or converged further): direct sky and sun, indirect records with their moments,
    // and the indirect sun of the given directions.
    struct Coefficients {
        render::DirectionCoefficientMatrix direct_sun, indirect_sun;
        render::DcmRecordMatrix direct_sky, indirect_sky;
        render::DcmMomentMatrix moments, direct_moments;
    };
    bool coefficients(const std::vector<vornVector>& at, const std::vector<std::size_t>& indices,
                      const std::vector<vornVector>& directions, const std::vector<vornVector>& suns,
                      bool converged, Coefficients& out, std::uint64_t seed = 0, double quality = -1.0,
                      render::IndirectDcmStatistics* statistics = nullptr) {
        const render::EvaluationPointLists lists{at, indices, directions};
        render::DcmSession session(*model, kScheme, lists);
        if (!session.usable()) return false;
        if (quality < 0.0) quality = session.quality();
        QObject context;
        const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
        if (!render::compute_direct_dcm(session.session(), table, lists, suns, out.direct_sun, out.direct_sky,
                                        &context, {}, &out.direct_moments))
            return false;
        render::IndirectDcmSettings settings = std::getenv("SOLMERE_ACCURACY_ANNUAL")
                                                   ? render::annual_indirect_dcm_settings(quality)
                                                   : render::indirect_dcm_settings(quality);
        if (converged) {
            settings.error_target = 0.004;
            settings.max_chunks = 4096;
        }
        if (seed) settings.seed = seed;
        return render::compute_indirect_all_dcm(session.session(), lists, sky_division::patch_centres(3),
                                                quality, out.indirect_sky, out.indirect_sun, &context, {},
                                                statistics, static_cast<std::size_t>(-1), &suns, &out.moments,
                                                &settings, &out.direct_sky);
    }

    vorn_test::DeliveredPluginsWithAppm plugins{QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so")};
    scene document;
    std::unique_ptr<render::ModelGeometrySource> geometry;
    std::unique_ptr<render::ExportModel> model;
    std::vector<vornVector> points;
    const std::vector<vornVector> normals{{0, 0, 1}};
};

// The sky: the coefficients' interreflected part within 0.5 % of the traced paths' on every row.
// Before, each sky patch's indirect light came from a sun at its centre and the matrix's patches
// were read as uniform over their plain solid angles. At the test's precision (the highest
// quality's coefficients) the rows scatter by up to 0.7 %: the test holds them to 1 %, the
// accuracy run (SOLMERE_ACCURACY_PRECISE) to 0.5 %. The direct parts agree within 0.5 % too: with
// the patches read as uniform they were 1.3 % apart far from the window, where the points see a
// strip of sky low over the horizon (a patch's darker part), and the interreflected 1 % (the
// walls deep in the room see it so).
TEST_F(CoefficientPaths, OvercastSkyThroughTheCoefficientsMatchesTheTracedPaths) {
    const Precision p = precision();
    const std::vector<std::size_t> indices(points.size(), 0);
    // The traced paths under the program's overcast sky, in daylight-factor percent.
    std::vector<float> values;
    float diffuse[3] = {0, 0, 0};
    float sky = 0.0f;
    render::OneSkyStatistics statistics;
    render::SensorPointRun run;
    run.adjust_one_sky = [&p](render::OneSkySettings& s) { tight(s, p.traced); };
    run.one_sky_statistics = &statistics;
    ASSERT_TRUE(render::compute_sensor_point_illuminance(*model, points, indices, normals, values, diffuse,
                                                         sky, nullptr, {}, {}, run));
    ASSERT_EQ(statistics.direct.size(), points.size());
    const double open = luminance(vornColor(diffuse[0], diffuse[1], diffuse[2]));
    ASSERT_GT(open, 0.0);

    // The coefficients, through the annual combination, under unit diffuse horizontal illuminance.
    const char* quality_text = std::getenv("SOLMERE_ACCURACY_QUALITY");
    const double quality = quality_text ? std::clamp(std::atof(quality_text) / 10.0, 0.0, 1.0) : -1.0;
    const char* seeds_text = std::getenv("SOLMERE_ACCURACY_SEEDS");
    const int seeds = seeds_text ? std::max(1, std::atoi(seeds_text)) : 1;
    // A quality of its own takes the coefficients at that quality's settings, never converged further.
    const bool converged = p.coefficients_converged && !quality_text;
    Coefficients c;
    render::IndirectDcmStatistics first_run;
    ASSERT_TRUE(coefficients(points, indices, normals, {}, converged, c, 0, quality, &first_run));
    if (printing())
        std::printf("PATHS %s sky coefficients' paths per point %.0f\n", p.name,
                    static_cast<double>(first_run.paths) / static_cast<double>(points.size()));
    ASSERT_EQ(c.moments.size(), points.size());
    std::vector<Coefficients> more(static_cast<std::size_t>(seeds - 1));
    for (std::size_t k = 0; k < more.size(); ++k)
        ASSERT_TRUE(coefficients(points, indices, normals, {}, converged, more[k], 1001 + k, quality));
    weather_data weather;
    weather.diffuse_horizontal_illuminance = {1.0f};
    const sensor_point_evaluation::SkyLuminanceMatrix matrix({overcastColumn()}, weather);
    auto applied = [&](const render::DcmRecord& record, const render::DcmMoments* m) {
        float e = 0.0f;
        const float* d = record.data();
        const float* first = m ? m->data() : nullptr;
        float* out = &e;
        sensor_point_evaluation::accumulateSkyIlluminance(matrix, &d, &first, &out, 1, 1);
        return 100.0 * e;
    };

    std::vector<double> traced_direct, traced_inter, coefficient_direct, coefficient_inter, uniform_patches;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double direct = 100.0 * luminance(statistics.direct[i]) / open;
        traced_direct.push_back(direct);
        traced_inter.push_back(values[i] - direct);
        coefficient_direct.push_back(applied(c.direct_sky[i], &c.direct_moments[i]));
        double inter = applied(c.indirect_sky[i], &c.moments[i]);
        for (const Coefficients& m : more) inter += applied(m.indirect_sky[i], &m.moments[i]);
        coefficient_inter.push_back(inter / seeds);
        uniform_patches.push_back(applied(c.indirect_sky[i], nullptr));
    }
    // Every point's direct sky within 0.5 %: where a window's jamb ran through a column of the
    // direct sky's samples, the points nearest the window's corners read 2 to 3.4 % high.
    double squares = 0.0, worst = 0.0;
    std::size_t worst_point = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double e = coefficient_direct[i] / traced_direct[i] - 1.0;
        squares += e * e;
        if (std::fabs(e) > std::fabs(worst)) {
            worst = e;
            worst_point = i;
        }
        EXPECT_NEAR(coefficient_direct[i], traced_direct[i], 0.005 * traced_direct[i])
            << "direct, point " << points[i].x << " " << points[i].y;
    }
    if (printing())
        std::printf("PATHS %s sky direct per point rms %.2f%% largest %+.2f%% at %.1f %.1f\n", p.name,
                    100.0 * std::sqrt(squares / static_cast<double>(points.size())), 100.0 * worst,
                    points[worst_point].x, points[worst_point].y);
    const std::vector<Row> inter = rows(points, coefficient_inter, traced_inter);
    const std::vector<Row> direct = rows(points, coefficient_direct, traced_direct);
    const std::vector<Row> flat = rows(points, uniform_patches, traced_inter);
    const double tolerance = converged ? 0.005 : 0.01;
    for (std::size_t k = 0; k < inter.size(); ++k) {
        if (printing())
            std::printf(
                "PATHS %s sky y %.1f interreflected %.4f %.4f %+.2f%% (low patches uniform %+.2f%%) "
                "direct %.4f %.4f %+.2f%%\n",
                p.name, inter[k].y, inter[k].a / inter[k].n, inter[k].b / inter[k].n,
                100.0 * (inter[k].a / inter[k].b - 1.0), 100.0 * (flat[k].a / flat[k].b - 1.0),
                direct[k].a / direct[k].n, direct[k].b / direct[k].n,
                100.0 * (direct[k].a / direct[k].b - 1.0));
        EXPECT_NEAR(inter[k].a, inter[k].b, tolerance * inter[k].b) << "interreflected, row y " << inter[k].y;
        EXPECT_NEAR(direct[k].a, direct[k].b, 0.005 * direct[k].b) << "direct, row y " << direct[k].y;
    }
}

// The sun: the indirect sun of the sun's own direction, as the annual evaluation takes it, within
// 1 % of the paths traced under that sun alone on every row (at the test's precision the rows
// scatter by up to 1.5 %: it holds them to 2 %, the accuracy run to 1 %); the sky patch nearest the sun,
// which the annual evaluation took before, reads it 2 to 6 % high. The direct sun agrees too.
TEST_F(CoefficientPaths, SunThroughTheCoefficientsMatchesTheTracedPaths) {
    const Precision p = precision();
    // A sun 30 degrees high, 20 degrees east of south, through the window (the room lies at y > 0).
    const double altitude = 30.0 * M_PI / 180.0, azimuth = 20.0 * M_PI / 180.0;
    const vornVector sun(std::sin(azimuth) * std::cos(altitude), -std::cos(azimuth) * std::cos(altitude),
                         std::sin(altitude));
    // The room's points, and one outside facing the sun, which gets its normal irradiance.
    std::vector<vornVector> at = points;
    at.push_back({3.5, -20.0, 1.0});
    std::vector<std::size_t> indices(points.size(), 0);
    indices.push_back(1);
    const std::vector<vornVector> directions{{0, 0, 1}, sun};

    // The coefficients with the indirect sun of the sun's direction and of the centre of the
    // patch nearest it.
    SphericalPointSet centres;
    centres.points = sky_division::patch_centres(3);
    const std::vector<vornVector> suns{sun, centres.points[centres.nearestIndex(sun)]};
    Coefficients c;
    ASSERT_TRUE(coefficients(at, indices, directions, suns, p.coefficients_converged, c));

    // The paths under that sun, the sky black.
    const render::EvaluationPointLists lists{at, indices, directions};
    render::DcmSession session(*model, kScheme, lists);
    ASSERT_TRUE(session.usable());
    render::RenderSession& s = session.session();
    auto* sky = dynamic_cast<DiscretizedUniformSkyShader*>(s.sky);
    ASSERT_TRUE(sky);
    ASSERT_TRUE(sky->setPatchIndex(0) && sky->setUseCustomGroundPatchIllum(true) &&
                sky->setCustomGroundPatchIllum(0.0f) && sky->setCustomGroundPatchIllumSourceEmittance(0.0f));
    render::reinitialize_shader(s, sky->shader());
    ASSERT_TRUE(render::set_sun_direction(s.sun, sun) &&
                render::set_sun_emittance(s.sun, render::dcm_sun_emittance));
    render::reinitialize_shader(s, s.sun);
    render::reset_illumination(s);
    render::OneSkySettings settings = render::one_sky_settings(1.0);
    tight(settings, p.traced);
    std::vector<vornColor> irradiance;
    render::OneSkyStatistics statistics;
    QObject context;
    ASSERT_TRUE(render::compute_one_sky_irradiance(s, at, indices, directions, settings, irradiance, &context,
                                                   {}, &statistics));
    const double normal = luminance(statistics.direct.back());
    ASSERT_GT(normal, 0.0);

    std::vector<double> traced, own, patch, traced_direct, coefficient_direct;
    for (std::size_t i = 0; i < points.size(); ++i) {
        traced.push_back(luminance(irradiance[i]) - luminance(statistics.direct[i]));
        own.push_back(c.indirect_sun[i][0] * normal);
        patch.push_back(c.indirect_sun[i][1] * normal);
        traced_direct.push_back(luminance(statistics.direct[i]));
        coefficient_direct.push_back(c.direct_sun[i][0] * normal);
    }
    const std::vector<Row> by_own = rows(points, own, traced), by_patch = rows(points, patch, traced);
    const std::vector<Row> direct = rows(points, coefficient_direct, traced_direct);
    const double tolerance = p.coefficients_converged ? 0.01 : 0.02;
    double largest_patch_error = 0.0;
    for (std::size_t k = 0; k < by_own.size(); ++k) {
        const Row& r = by_own[k];
        const double patch_error = by_patch[k].a / by_patch[k].b - 1.0;
        largest_patch_error = std::max(largest_patch_error, std::fabs(patch_error));
        if (printing())
            std::printf(
                "PATHS %s sun y %.1f indirect traced %.2f own direction %+.2f%% nearest patch centre "
                "%+.2f%% direct %+.2f%%\n",
                p.name, r.y, r.b / r.n, 100.0 * (r.a / r.b - 1.0), 100.0 * patch_error,
                direct[k].b > 0.0 ? 100.0 * (direct[k].a / direct[k].b - 1.0) : 0.0);
        EXPECT_NEAR(r.a, r.b, tolerance * r.b) << "indirect sun, row y " << r.y;
        EXPECT_NEAR(direct[k].a, direct[k].b, 0.01 * direct[k].b + 1e-6 * normal)
            << "direct sun, row y " << r.y;
    }
    EXPECT_GT(largest_patch_error, 0.02);
}

// The annual evaluation with a sky matrix of black skies (the sun alone). With `converged` set,
// the coefficients of the directions the evaluation asks for come from it instead of the
// session's quality (the accuracy run's precision).
class SunOnlyCalculation : public sensor_point_evaluation::ComponentAnnualIlluminanceCalculation {
public:
    using ComponentAnnualIlluminanceCalculation::ComponentAnnualIlluminanceCalculation;
    std::function<bool(const std::vector<vornVector>&, Coefficients&)> converged;

protected:
    sky_matrix::Result createSkyMatrix(const weather_data& weather, float) override {
        sky_matrix::Result r;
        r.status = sky_matrix::Status::Ok;
        r.columns.assign(weather.time_stamps.size(), sky_matrix::Column{});
        return r;
    }
    bool computeCoefficients(scene* document, const std::vector<vornVector>& positions,
                             const std::vector<std::size_t>& normalIndex,
                             const std::vector<vornVector>& normals,
                             const std::vector<vornVector>& sunDirections,
                             const std::vector<vornVector>& patchCentres, Coefficients& out,
                             const ProgressFunction& progress, std::int32_t& sessionValue) override {
        if (converged) return converged(sunDirections, out);
        return ComponentAnnualIlluminanceCalculation::computeCoefficients(
            document, positions, normalIndex, normals, sunDirections, patchCentres, out, progress,
            sessionValue);
    }
};

// The sun of each hour where it stands: three hours whose suns lie between the ring directions
// (each at least 0.6 degrees from the nearest), through the annual evaluation, give every row the
// direct and the indirect sun of the paths traced under that sun within 1 % (the indirect sun at
// the test's precision, each patch's coefficients to the highest quality's target, within 3 %; the accuracy
// run converges the coefficients the evaluation asks for further), and every point the direct coefficient of
// the hour's own direction. With the hour's sun taken at the nearest ring direction,
// the direct sun read 3 % low on lit rows and 17 % at the sun patch's edge, and the indirect sun of the sun
// 60 degrees high and 60 degrees off the window's normal 24 % low (the pane passes far less at 77.5 degrees
// than at 75.5).
TEST_F(CoefficientPaths, AnnualSunBetweenTheRingDirectionsMatchesTheTracedPaths) {
    const Precision p = precision();
    // Latitude 30 N on the prime meridian (longitude west-positive, as projects store it).
    const float latitude = 30.0f, longitude = 0.0f;
    SphericalPointSet rings;
    rings.points = hemisphere_ring_directions(28);
    const auto direction = [&](const QDateTime& stamp) {
        return render::direction_from_azimuth_altitude(
            render::sun_position(latitude, -longitude, stamp.addSecs(1800).toUTC()));
    };
    const auto degrees = [](double radians) { return radians * 180.0 / M_PI; };
    // The window faces -y: the pane sees a sun at the angle whose cosine is -d.y.
    struct Wanted {
        const char* name;
        bool (*fits)(double altitude, double incidence);
    };
    const Wanted wanted[] = {
        {"high, 60 degrees off the normal",
         [](double a, double i) { return std::fabs(a - 60.0) < 3.0 && std::fabs(i - 75.5) < 2.0; }},
        {"grazing the pane", [](double a, double i) { return a > 15.0 && a < 35.0 && i > 78.0 && i < 84.0; }},
        {"low", [](double a, double i) { return a > 4.0 && a < 10.0 && i < 65.0; }},
    };
    weather_data weather;
    std::vector<vornVector> suns;
    std::vector<std::string> names;
    const QDateTime start(QDate(2021, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const Wanted& w : wanted) {
        for (int h = 0; h < 8760; ++h) {
            const QDateTime stamp = start.addSecs(3600LL * h);
            const vornVector d = direction(stamp);
            if (d.z <= 0.0 || -d.y <= 0.0) continue;
            const double altitude = degrees(std::asin(d.z)), incidence = degrees(std::acos(-d.y));
            const vornVector ring = rings.points[rings.nearestIndex(d)];
            if (!w.fits(altitude, incidence) || degrees(std::acos(std::min(1.0, ring.dot(d)))) < 0.6)
                continue;
            weather.time_stamps.push_back(stamp);
            suns.push_back(d);
            names.push_back(w.name);
            break;
        }
        ASSERT_EQ(suns.size(), names.size()) << "no hour of the year has a sun " << w.name;
        ASSERT_TRUE(!names.empty() && names.back() == w.name) << "no hour of the year has a sun " << w.name;
    }
    constexpr float directNormal = 100.0f;  // W/m2, 95 lm/W without the efficacy model
    weather.direct_normal_radiation.assign(suns.size(), directNormal);
    weather.diffuse_horizontal_radiation.assign(suns.size(), 0.0f);
    weather.diffuse_horizontal_illuminance.assign(suns.size(), 0.0f);
    weather.dew_point_temperature.assign(suns.size(), 11.0f);

    const std::vector<std::size_t> indices(points.size(), 0);
    SunOnlyCalculation calculation(weather, longitude, latitude, 0.0f, false,
                                   sensor_point_evaluation::SunPositionApproximation::none, true);
    // Each sky patch's coefficients to the highest quality's target: the annual metrics' own target
    // holds a point's whole sky, which leaves a single hour's indirect sun noisier (rows up to
    // 11 % off at the highest quality).
    calculation.setIndirectPaths(0, render::indirect_dcm_settings(1.0));
    if (p.coefficients_converged)
        calculation.converged = [&](const std::vector<vornVector>& directions,
                                    SunOnlyCalculation::Coefficients& out) {
            Coefficients c;
            if (!coefficients(points, indices, normals, directions, true, c)) return false;
            out.directSun = std::move(c.direct_sun);
            out.indirectSun = std::move(c.indirect_sun);
            out.directSky = std::move(c.direct_sky);
            out.indirectSky = std::move(c.indirect_sky);
            out.indirectSkyMoments = std::move(c.moments);
            out.directSkyMoments = std::move(c.direct_moments);
            return true;
        };
    QFutureWatcher<sensor_point_evaluation::EvaluationResult<sensor_point_evaluation::AnnualIlluminance>>
        watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(
        QtConcurrent::run([&] { return calculation.evaluate(&document, points, indices, normals, {}, {}); }));
    if (!watcher.isFinished()) loop.exec();
    const auto result = watcher.result();
    ASSERT_TRUE(result.errorMessage.isEmpty()) << result.errorMessage.toStdString();
    ASSERT_EQ(result.values->size(), points.size());

    // With SOLMERE_ACCURACY_RINGS as well: what a zone file's suns give, the coefficients of the
    // ring directions as zonecbdm reads them (the nearest alone, and the four about the sun blended
    // as with -isp), against the same traced paths.
    const bool ring_rows = printing() && std::getenv("SOLMERE_ACCURACY_RINGS");
    const auto ring_plan = [&](bool blend) {
        return ring_rows ? cbdm::planDirectSun(weather, latitude, longitude, 0.0f, rings, false, blend, true)
                         : cbdm::DirectSunPlan{};
    };
    const cbdm::DirectSunPlan nearest_rings = ring_plan(false), blended_rings = ring_plan(true);
    for (std::size_t h = 0; h < suns.size(); ++h) {
        const vornVector& sun = suns[h];
        // The paths under that sun, the sky black, and a point outside facing it for its normal
        // irradiance.
        std::vector<vornVector> at = points;
        at.push_back({3.5, -20.0, 1.0});
        std::vector<std::size_t> traced_indices = indices;
        traced_indices.push_back(1);
        const std::vector<vornVector> directions{{0, 0, 1}, sun};
        const render::EvaluationPointLists lists{at, traced_indices, directions};
        render::DcmSession session(*model, kScheme, lists);
        ASSERT_TRUE(session.usable());
        render::RenderSession& s = session.session();
        auto* sky = dynamic_cast<DiscretizedUniformSkyShader*>(s.sky);
        ASSERT_TRUE(sky);
        ASSERT_TRUE(sky->setPatchIndex(0) && sky->setUseCustomGroundPatchIllum(true) &&
                    sky->setCustomGroundPatchIllum(0.0f) &&
                    sky->setCustomGroundPatchIllumSourceEmittance(0.0f));
        render::reinitialize_shader(s, sky->shader());
        ASSERT_TRUE(render::set_sun_direction(s.sun, sun) &&
                    render::set_sun_emittance(s.sun, render::dcm_sun_emittance));
        render::reinitialize_shader(s, s.sun);
        render::reset_illumination(s);
        render::OneSkySettings settings = render::one_sky_settings(1.0);
        tight(settings, p.traced);
        std::vector<vornColor> irradiance;
        render::OneSkyStatistics statistics;
        QObject context;
        ASSERT_TRUE(render::compute_one_sky_irradiance(s, at, traced_indices, directions, settings,
                                                       irradiance, &context, {}, &statistics));
        const double normal = luminance(statistics.direct.back());
        ASSERT_GT(normal, 0.0);

        // The direct coefficient of the hour's own direction, as the evaluation should have read it.
        render::DirectionCoefficientMatrix own;
        render::DcmRecordMatrix own_sky;
        ASSERT_TRUE(render::compute_direct_dcm(s, render::sky_patch_emission_table(s), lists, {sun}, own,
                                               own_sky, &context, {}));
        // Both sides per unit normal illuminance.
        const double lux = 95.0 * directNormal;
        std::vector<double> traced_direct, traced_indirect, annual_direct, annual_indirect;
        double lit = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            traced_direct.push_back(luminance(statistics.direct[i]) / normal);
            traced_indirect.push_back((luminance(irradiance[i]) - luminance(statistics.direct[i])) / normal);
            annual_direct.push_back((*result.values)[i].directSun[h] / lux);
            annual_indirect.push_back((*result.values)[i].indirectSun[h] / lux);
            EXPECT_NEAR(annual_direct.back(), own[i][0], 1e-5 * own[i][0] + 1e-9)
                << names[h] << ", point " << i;
            lit = std::max(lit, static_cast<double>(own[i][0]));
        }
        const std::vector<Row> direct = rows(points, annual_direct, traced_direct);
        std::vector<double> lit_flags;
        for (std::size_t i = 0; i < points.size(); ++i) lit_flags.push_back(own[i][0] > 0.0f ? 1.0 : 0.0);
        const std::vector<Row> lit_points = rows(points, lit_flags, lit_flags);
        const std::vector<Row> indirect = rows(points, annual_indirect, traced_indirect);
        if (ring_rows) {
            ASSERT_EQ(nearest_rings.hours.size(), suns.size());
            ASSERT_EQ(blended_rings.hours.size(), suns.size());
            const cbdm::DirectSunHour& blend = blended_rings.hours[h];
            std::vector<vornVector> at_rings{rings.points[nearest_rings.hours[h].index[0]]};
            for (int k = 0; k < blend.count; ++k) at_rings.push_back(rings.points[blend.index[k]]);
            Coefficients c;
            ASSERT_TRUE(
                coefficients(points, indices, normals, at_rings, p.coefficients_converged, c, 0, 1.0));
            std::vector<double> near_direct, near_indirect, blend_direct, blend_indirect;
            for (std::size_t i = 0; i < points.size(); ++i) {
                near_direct.push_back(c.direct_sun[i][0]);
                near_indirect.push_back(c.indirect_sun[i][0]);
                double d = 0.0, r = 0.0;
                for (int k = 0; k < blend.count; ++k) {
                    d += blend.weight[k] * c.direct_sun[i][k + 1];
                    r += blend.weight[k] * c.indirect_sun[i][k + 1];
                }
                blend_direct.push_back(d);
                blend_indirect.push_back(r);
            }
            const std::vector<Row> rows_of[4] = {
                rows(points, near_direct, traced_direct), rows(points, blend_direct, traced_direct),
                rows(points, near_indirect, traced_indirect), rows(points, blend_indirect, traced_indirect)};
            const auto percent = [](const Row& r) { return r.b > 0.0 ? 100.0 * (r.a / r.b - 1.0) : 0.0; };
            for (std::size_t k = 0; k < direct.size(); ++k)
                std::printf(
                    "RINGS %s annual sun %s y %.1f direct nearest %+.2f%% blended %+.2f%% indirect "
                    "nearest %+.2f%% blended %+.2f%%\n",
                    p.name, names[h].c_str(), direct[k].y, percent(rows_of[0][k]), percent(rows_of[1][k]),
                    percent(rows_of[2][k]), percent(rows_of[3][k]));
        }
        // At the test's precision the indirect sun's dim rows far from the window scatter by up
        // to 3 %; converged further, the back row under the grazing sun read 1.1 % low.
        const double tolerance = p.coefficients_converged ? 0.015 : 0.03;
        for (std::size_t k = 0; k < direct.size(); ++k) {
            if (printing())
                std::printf("PATHS %s annual sun %s y %.1f direct %.4f %+.2f%% indirect %.4f %+.2f%%\n",
                            p.name, names[h].c_str(), direct[k].y, direct[k].b / direct[k].n,
                            direct[k].b > 0.0 ? 100.0 * (direct[k].a / direct[k].b - 1.0) : 0.0,
                            indirect[k].b / indirect[k].n, 100.0 * (indirect[k].a / indirect[k].b - 1.0));
            // The traced sun is a disc 0.27 degrees in radius, of which each point takes one
            // direction at random: on a level point, a low sun's cosine varies over it by
            // spread = 0.0047 / tan(altitude) (4.5 % at 6 degrees), and a row of n lit points
            // scatters by about spread / 2 sqrt(n) of a lit point's light.
            const double spread = 0.004675 / std::tan(std::asin(sun.z));
            EXPECT_NEAR(direct[k].a, direct[k].b,
                        0.01 * direct[k].b + spread * lit * std::sqrt(lit_points[k].a))
                << names[h] << ": direct sun, row y " << direct[k].y;
            EXPECT_NEAR(indirect[k].a, indirect[k].b, tolerance * indirect[k].b)
                << names[h] << ": indirect sun, row y " << indirect[k].y;
        }
    }
}

// Run by hand for the tables (it prints and asserts nothing):
//   obrant_front_end_tests --gtest_also_run_disabled_tests --gtest_filter='*ApproximationOverAYear'
// The sun of every hour of the Mannheim year at the highest quality, per row: each hour's own sun
// through the annual evaluation, against the suns a zone file keeps, the coefficients of the 145
// patch centres (the sun-position approximation, `genzonedcm -spc`) and of the 2,056 ring
// directions (`genzonedcm`'s own), each read blended from the four about the sun (`zonecbdm
// -isp`, and for the centres the annual evaluation's approximation) or at the nearest alone. Printed: the
// annual sums' difference, and of the hours that give the row at least a tenth of its brightest
// hour's light, the hourly differences' RMS and the largest below and above.
TEST_F(CoefficientPaths, DISABLED_SunPositionApproximationOverAYear) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_LT(read.status, 2);
    const std::vector<std::size_t> indices(points.size(), 0);
    SunOnlyCalculation calculation(read.weather, -8.55f, 49.52f, 0.0f, false,
                                   sensor_point_evaluation::SunPositionApproximation::none, false);
    QFutureWatcher<sensor_point_evaluation::EvaluationResult<sensor_point_evaluation::AnnualIlluminance>>
        watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(
        QtConcurrent::run([&] { return calculation.evaluate(&document, points, indices, normals, {}, {}); }));
    if (!watcher.isFinished()) loop.exec();
    const auto result = watcher.result();
    ASSERT_TRUE(result.errorMessage.isEmpty()) << result.errorMessage.toStdString();
    const std::vector<sensor_point_evaluation::AnnualIlluminance>& own = *result.values;

    SphericalPointSet centres, rings;
    centres.points = sky_division::patch_centres(3);
    rings.points = hemisphere_ring_directions(28);
    Coefficients centre_coefficients, ring_coefficients;
    ASSERT_TRUE(coefficients(points, indices, normals, centres.points, false, centre_coefficients));
    ASSERT_TRUE(coefficients(points, indices, normals, rings.points, false, ring_coefficients, 1));
    const std::size_t hours = read.weather.time_stamps.size();
    std::map<double, std::vector<std::size_t>> by_row;
    for (std::size_t i = 0; i < points.size(); ++i) by_row[points[i].y].push_back(i);
    // And a second run of the hours' own directions, of other paths: the differences between the
    // two give the noise of one run's hourly indirect sun (printed as "replicate").
    std::vector<vornVector> hours_own;
    const cbdm::DirectSunPlan own_plan =
        cbdm::planDirectSunOwnDirections(read.weather, 49.52f, -8.55f, 0.0f, false, false, hours_own);
    Coefficients replicate;
    ASSERT_TRUE(coefficients(points, indices, normals, hours_own, false, replicate, 2));
    const auto planned = [&](const SphericalPointSet& set, bool blend) {
        return cbdm::planDirectSun(read.weather, 49.52f, -8.55f, 0.0f, set, false, blend, blend);
    };
    struct Variant {
        const char* name;
        cbdm::DirectSunPlan plan;
        const Coefficients& coefficients;
    };
    const Variant variants[] = {
        {"blended", planned(centres, true), centre_coefficients},
        {"nearest", planned(centres, false), centre_coefficients},
        {"replicate", own_plan, replicate},
        {"rings-blended", planned(rings, true), ring_coefficients},
        {"rings-nearest", planned(rings, false), ring_coefficients},
    };
    for (const Variant& variant : variants) {
        const cbdm::DirectSunPlan& plan = variant.plan;
        const Coefficients& c = variant.coefficients;
        for (int part = 0; part < 2; ++part) {
            for (const auto& [y, members] : by_row) {
                std::vector<double> exact(hours, 0.0), approximate(hours, 0.0);
                for (std::size_t i : members) {
                    const std::vector<float>& mine = part == 0 ? own[i].directSun : own[i].indirectSun;
                    const std::vector<float> theirs =
                        cbdm::directSunIlluminance(plan, part == 0 ? c.direct_sun[i] : c.indirect_sun[i]);
                    for (std::size_t h = 0; h < hours; ++h) {
                        exact[h] += mine[h];
                        approximate[h] += theirs[h];
                    }
                }
                double year_exact = 0.0, year_approximate = 0.0, brightest = 0.0;
                for (std::size_t h = 0; h < hours; ++h) {
                    year_exact += exact[h];
                    year_approximate += approximate[h];
                    brightest = std::max(brightest, exact[h]);
                }
                double squares = 0.0, low = 0.0, high = 0.0;
                int counted = 0;
                for (std::size_t h = 0; h < hours; ++h) {
                    if (!(brightest > 0.0) || !(exact[h] >= 0.1 * brightest)) continue;
                    const double e = approximate[h] / exact[h] - 1.0;
                    squares += e * e;
                    low = std::min(low, e);
                    high = std::max(high, e);
                    ++counted;
                }
                std::printf(
                    "PATHS approximation %s %s y %.1f year %+.2f%% hours %d rms %.1f%% low %+.1f%% high "
                    "%+.1f%%\n",
                    variant.name, part == 0 ? "direct" : "indirect", y,
                    year_exact > 0.0 ? 100.0 * (year_approximate / year_exact - 1.0) : 0.0, counted,
                    counted ? 100.0 * std::sqrt(squares / counted) : 0.0, 100.0 * low, 100.0 * high);
            }
        }
    }
}

}  // namespace
