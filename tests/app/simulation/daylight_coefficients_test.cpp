// Daylight coefficients on the renderer core with the delivered daylight plug-in (uniform sky
// patches, manual sun) and a photon-mapping stand-in that answers every ray with one colour:
// the visibility parts against closed forms, the indirect parts where nothing reflects light to
// the points, the patch bookkeeping and the set-up checks. The indirect parts trace their own
// paths and never ask the photon-mapping module.
#include <gtest/gtest.h>
#include <link.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "dcm_simulations.h"
#include "plugin_folder.h"
#include "sensor_point_dcm.h"
#include "simulation_test_support.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "weather/sky_division.h"

using namespace sim_test;

namespace {

constexpr double pi = 3.141592653589793;
constexpr int dc = sky_division::patches_145_dc;

void ensure_application() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "obrant_simulation_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// The build's plug-ins with the stand-in photon module as "vornappm.so".
class PluginFolder : public vorn_test::DeliveredPluginsWithAppm {
public:
    PluginFolder() : DeliveredPluginsWithAppm(QStringLiteral(SOLMERE_TEST_BIN_DIR "/vornsim_test_appm.so")) {}
};

std::vector<vornVector> patch_centres() {
    std::vector<vornVector> centres;
    for (int p = 1; p <= sky_division::patch_count(dc); ++p) {
        const sky_division::angles a = sky_division::patch_centre(p, dc);
        centres.push_back(sky_division::direction(a.theta, a.phi));
    }
    return centres;
}

struct Matrices {
    render::DirectionCoefficientMatrix direct_sun, indirect_sun;
    render::DcmRecordMatrix direct_sky, indirect;
};

class DaylightCoefficients : public ::testing::Test {
protected:
    DaylightCoefficients() : model(document, geometry) {
        ensure_application();
        document.render.quality = 0.0f;
        document.render.new_rendering_method = 1;
    }
    void SetUp() override {
        if (!plugins.valid()) GTEST_SKIP() << "plug-ins not built";
    }

    bool compute(const std::vector<vornVector>& positions, const std::vector<std::size_t>& indices,
                 const std::vector<vornVector>& normals, const std::vector<vornVector>& suns,
                 const std::vector<vornVector>& centres, Matrices& m) {
        QObject context;
        return render::compute_sensor_point_dcm(
            model, positions, indices, normals, suns, centres, m.direct_sun, m.indirect_sun, m.direct_sky,
            m.indirect, &context, [this](double p) { progress.push_back(p); },
            [this](vornOptions* o) { options_seen.push_back(o); });
    }

    PluginFolder plugins;
    scene document;
    TestGeometry geometry;
    render::ExportModel model;
    std::vector<double> progress;
    std::vector<vornOptions*> options_seen;
};

// Three points in one computation (every computation lights the 145 patch centres one by one):
// A unobstructed and facing up, B shut in a box below A's horizon (off its centre, so that no
// sample runs exactly along the box's edges), C facing down.
TEST_F(DaylightCoefficients, UnobstructedEnclosedAndDownwardPoints) {
    const double cx = 50, cz = -20;
    for (const auto& face :
         {rectangle(cx - 1, -1, cx + 1, 1, cz - 1), rectangle(cx - 1, -1, cx + 1, 1, cz + 1)})
        geometry.roof.insert(geometry.roof.end(), face.begin(), face.end());
    const auto side = [&](double x0, double y0, double x1, double y1) {
        return render::TriangleList{{x0, y0, cz - 1}, {x1, y1, cz - 1}, {x1, y1, cz + 1},
                                    {x0, y0, cz - 1}, {x1, y1, cz + 1}, {x0, y0, cz + 1}};
    };
    for (const auto& face : {side(cx - 1, -1, cx + 1, -1), side(cx + 1, -1, cx + 1, 1),
                             side(cx + 1, 1, cx - 1, 1), side(cx - 1, 1, cx - 1, -1)})
        geometry.outer_walls.insert(geometry.outer_walls.end(), face.begin(), face.end());

    const double s60 = std::sqrt(3.0) / 2.0;
    const std::vector<vornVector> suns{{0, 0, 1}, {s60, 0, 0.5}, {0, -s60, 0.5}, {0, 0, -1}};
    const std::vector<vornVector> positions{{0.0, 0.0, 0.8}, {cx + 0.13, 0.07, cz - 0.21}, {-50.0, 0.0, 5.0}};
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}, {0.0, 0.0, -1.0}};
    Matrices m;
    ASSERT_TRUE(compute(positions, {0, 0, 1}, normals, suns, patch_centres(), m));
    ASSERT_EQ(m.direct_sun.size(), 3u);
    ASSERT_EQ(m.direct_sky.size(), 3u);
    ASSERT_EQ(m.indirect.size(), 3u);
    ASSERT_EQ(m.indirect_sun.size(), 3u);

    // Direct sun: the cosine to the normal where nothing blocks the way, 0 for a sun behind the
    // surface.
    const std::vector<std::vector<float>> expected_sun{
        {1.0f, 0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(m.direct_sun[i].size(), suns.size());
        for (std::size_t k = 0; k < suns.size(); ++k)
            EXPECT_NEAR(m.direct_sun[i][k], expected_sun[i][k], 1e-5f) << i << " " << k;
    }

    // Direct sky of A: each record is the mean cosine over its patch, so a uniform sky of
    // luminance L gives sum_p c_p * L * omega_p = pi * L. C sees no sky in front of it, but the
    // whole ground: its mean cosine over the lower hemisphere is 1/2, so 2 pi x 1/2 x Lg = pi Lg.
    double illuminance_per_luminance = 0.0;
    for (int p = 1; p <= 145; ++p) {
        const double omega = sky_division::patch_solid_angle(p, dc);
        const double cosine = std::cos(sky_division::patch_centre(p, dc).theta);
        EXPECT_NEAR(m.direct_sky[0][p], cosine, 0.02 * cosine + 1e-3) << p;
        EXPECT_EQ(m.direct_sky[1][p], 0.0f) << p;
        EXPECT_EQ(m.direct_sky[2][p], 0.0f) << p;  // C has the sky behind its surface
        illuminance_per_luminance += m.direct_sky[0][p] * omega;
    }
    EXPECT_NEAR(illuminance_per_luminance, pi, 0.02 * pi);
    EXPECT_EQ(m.direct_sky[0][0], 0.0f);
    EXPECT_EQ(m.direct_sky[1][0], 0.0f);
    EXPECT_NEAR(m.direct_sky[2][0], 0.5f, 0.005f);

    // Indirect: nothing near A and C reflects light to them, and nothing reaches B, so every
    // indirect coefficient is 0; A sees the sky and C the ground only directly, which the direct
    // step counts. The records copy the indirect-sun matrix at the sky patches.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m.indirect[i][0], 0.0f) << i;
        ASSERT_EQ(m.indirect_sun[i].size(), 145u);
        for (int p = 1; p <= 145; ++p) {
            EXPECT_EQ(m.indirect[i][p], 0.0f) << i << " " << p;
            EXPECT_EQ(m.indirect[i][p], m.indirect_sun[i][p - 1]) << i << " " << p;
        }
    }

    // One look at the options before the steps; progress through the four ranges up to the end.
    EXPECT_EQ(options_seen.size(), 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_NEAR(progress.back(), 1.0, 1e-9);
}

// Unobstructed points facing every way, in an empty scene. Only what lies in front of a point
// counts, by its cosine: under a uniform sky of luminance L and over a ground of luminance Lg a
// surface tilted by beta from the zenith gets pi L (1 + cos beta) / 2 from the sky and
// pi Lg (1 - cos beta) / 2 from the ground (the ground coefficient times 2 pi), and from a sun of
// normal illuminance 1 the cosine to it, or nothing when it is behind the surface.
TEST_F(DaylightCoefficients, EveryDirectionGetsOnlyTheLightInFrontOfIt) {
    const double h = std::sqrt(0.5);
    const std::vector<vornVector> normals{{0, 0, 1},  {0, 0, -1}, {0, 1, 0},  {1, 0, 0},
                                          {0, -1, 0}, {-1, 0, 0}, {0, -h, h}, {h, 0, -h}};
    std::vector<vornVector> positions;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < normals.size(); ++i) {
        positions.push_back({10.0 * static_cast<double>(i), 0.0, 1.0});
        indices.push_back(i);
    }
    const double s60 = std::sqrt(3.0) / 2.0;
    const std::vector<vornVector> suns{{0, 0, 1}, {0, -s60, 0.5}, {s60, 0, 0.5}, {0, 0.6, 0.8}};
    Matrices m;
    ASSERT_TRUE(compute(positions, indices, normals, suns, patch_centres(), m));
    ASSERT_EQ(m.direct_sky.size(), normals.size());
    for (std::size_t i = 0; i < normals.size(); ++i) {
        const double cos_beta = normals[i].z;
        double sky = 0.0;
        for (int p = 1; p <= 145; ++p) {
            EXPECT_GE(m.direct_sky[i][p], 0.0f) << i << " " << p;
            sky += m.direct_sky[i][p] * sky_division::patch_solid_angle(p, dc);
        }
        const double expected_sky = pi * (1.0 + cos_beta) / 2.0;
        const double expected_ground = pi * (1.0 - cos_beta) / 2.0;
        EXPECT_NEAR(sky, expected_sky, 0.01 * expected_sky + 1e-4) << "normal " << i;
        EXPECT_NEAR(m.direct_sky[i][0] * 2.0 * pi, expected_ground, 0.01 * expected_ground + 1e-4)
            << "normal " << i;
        for (std::size_t k = 0; k < suns.size(); ++k)
            EXPECT_NEAR(m.direct_sun[i][k], std::max(0.0, normals[i].dot(suns[k])), 1e-5) << i << " " << k;
    }
}

// The zone coefficients' entry is the same computation: a sensor point and a zone sample after
// it give the matrices compute_sensor_point_dcm gives them.
TEST_F(DaylightCoefficients, TheZoneEntryGivesTheSameMatrices) {
    const std::vector<vornVector> positions{{0.0, 0.0, 0.8}, {3.0, 2.0, 0.8}};
    const std::vector<std::size_t> indices{0, 0};
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    const std::vector<vornVector> suns{{0, 0, 1}, {0.6, 0, 0.8}};
    QObject context;
    Matrices shared, zone;
    ASSERT_TRUE(render::compute_sensor_point_dcm(model, positions, indices, normals, suns, patch_centres(),
                                                 shared.direct_sun, shared.indirect_sun, shared.direct_sky,
                                                 shared.indirect, &context, {}, {}, 1));
    ASSERT_TRUE(render::compute_zone_dcm(model, {positions, indices, normals}, 1, suns, patch_centres(),
                                         zone.direct_sun, zone.indirect_sun, zone.direct_sky, zone.indirect,
                                         &context, {}, {}));
    EXPECT_EQ(zone.direct_sun, shared.direct_sun);
    EXPECT_EQ(zone.indirect_sun, shared.indirect_sun);
    EXPECT_EQ(zone.direct_sky, shared.direct_sky);
    EXPECT_EQ(zone.indirect, shared.indirect);
    ASSERT_EQ(zone.direct_sun.size(), 2u);
}

TEST_F(DaylightCoefficients, NoEvaluationPointsLeaveTheMatricesEmpty) {
    Matrices m;
    EXPECT_TRUE(compute({}, {}, {}, {{0, 0, 1}}, patch_centres(), m));
    EXPECT_TRUE(m.direct_sun.empty());
    EXPECT_TRUE(m.indirect_sun.empty());
    EXPECT_TRUE(m.direct_sky.empty());
    EXPECT_TRUE(m.indirect.empty());
    EXPECT_EQ(options_seen.size(), 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_NEAR(progress.back(), 1.0, 1e-9);
}

TEST_F(DaylightCoefficients, OtherThanTheSkyPatchCentresAreRefusedBeforeAnyWork) {
    std::vector<vornVector> centres = patch_centres();
    for (std::size_t count : {std::size_t{144}, std::size_t{146}}) {
        centres.resize(count, vornVector(0, 0, 1));
        Matrices m;
        EXPECT_FALSE(compute({{0, 0, 0.8}}, {0}, {{0, 0, 1}}, {{0, 0, 1}}, centres, m)) << count;
        EXPECT_TRUE(m.direct_sun.empty()) << count;
        EXPECT_TRUE(m.indirect.empty()) << count;
        EXPECT_TRUE(options_seen.empty()) << count;
    }
}

TEST_F(DaylightCoefficients, InconsistentPointListsAreRefused) {
    Matrices m;
    MessageCapture messages;
    EXPECT_FALSE(compute({{0, 0, 0.8}, {1, 0, 0.8}}, {0, 3}, {{0, 0, 1}}, {}, patch_centres(), m));
    EXPECT_EQ(messages.count_containing("Normal index 3 outside the 1 normals"), 1);
    EXPECT_TRUE(m.direct_sky.empty());
}

TEST_F(DaylightCoefficients, IndirectSunAloneForAnyDirections) {
    QObject context;
    for (std::size_t directions : {std::size_t{0}, std::size_t{3}}) {
        const std::vector<vornVector> suns(directions, vornVector(0.0, 0.6, 0.8));
        render::DirectionCoefficientMatrix indirect_sun;
        int options = 0;
        ASSERT_TRUE(render::compute_sensor_point_indirect_sun_dcm(
            model, {{0, 0, 0.8}, {1, 1, 0.8}}, {0, 0}, {{0, 0, 1}}, suns, indirect_sun, &context, {},
            [&options](vornOptions*) { ++options; }))
            << directions;
        EXPECT_EQ(options, 1);
        ASSERT_EQ(indirect_sun.size(), 2u);
        for (const std::vector<float>& entry : indirect_sun) {
            ASSERT_EQ(entry.size(), directions);
            for (float c : entry) EXPECT_EQ(c, 0.0f);  // nothing reflects the sun to the points
        }
    }
}

// A shader parameter's value as the session holds it.
template <class T>
T parameter(vornShader* shader, const char* name) {
    const int index = vorn_shader_parameter_find(shader, name);
    const char* found = nullptr;
    int type = 0, offset = -1;
    T value{};
    if (index >= 0 && vorn_shader_parameter_data(shader, index, &found, &type, &offset) && offset >= 0)
        std::memcpy(&value, reinterpret_cast<const char*>(shader) + offset, sizeof(T));
    return value;
}

// The steps one by one on the computation's session: the lights pass through the states the
// computation relies on, and the scene's flag word is restored after the traced steps.
TEST_F(DaylightCoefficients, StepsLeaveTheLightsInTheirStates) {
    const std::vector<vornVector> positions{{0.0, 0.0, 0.8}};
    const std::vector<std::size_t> indices{0};
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    const render::EvaluationPointLists points{positions, indices, normals};
    render::DcmSession dcm(model, dc, points);
    ASSERT_TRUE(dcm.usable());
    render::RenderSession& session = dcm.session();
    vornShader* sky = session.sky->shader();
    QObject context;

    // After opening: all patches, the sun straight up with its full emittance.
    EXPECT_EQ(parameter<int32_t>(sky, "patch_index"), -1);
    EXPECT_EQ(parameter<float>(session.sun, "emittance"), render::dcm_sun_emittance);
    const uint32_t flags = session.scene->options.flags;

    render::DirectionCoefficientMatrix direct_sun;
    ASSERT_TRUE(render::compute_direct_sun_dcm(session, points, {{0, 0, 1}}, direct_sun, &context, {}));
    EXPECT_EQ(session.scene->options.flags, flags);

    const render::PatchEmissionTable table = render::sky_patch_emission_table(session);
    for (int p = 1; p <= 145; ++p)
        EXPECT_NEAR(table[p].g / sky_division::patch_solid_angle(p, dc),
                    table[145].g / sky_division::patch_solid_angle(145, dc), 1e-3 * table[145].g)
            << p;
    render::DcmRecordMatrix direct_sky;
    ASSERT_TRUE(render::compute_direct_sky_dcm(session, table, points, direct_sky, &context, {}));
    EXPECT_EQ(session.scene->options.flags, flags);
    EXPECT_EQ(parameter<float>(session.sun, "emittance"), 0.0f);

    // The ground alone, seen only indirectly; left so for the next step.
    render::DcmRecordMatrix indirect;
    ASSERT_TRUE(render::compute_indirect_ground_dcm(session, table, 0.0, points, dcm.geometry(), indirect,
                                                    &context, {}));
    EXPECT_EQ(parameter<int32_t>(sky, "patch_index"), 0);
    EXPECT_NE(parameter<int32_t>(sky, "only_indirect"), 0);

    // The sun through the directions, then the ground patch back to normal.
    render::DirectionCoefficientMatrix indirect_sun;
    std::vector<double> reports;
    const std::vector<vornVector> suns{{0.0, 0.6, 0.8}, {0.8, 0.0, 0.6}};
    ASSERT_TRUE(render::compute_indirect_sun_dcm(session, points, dcm.geometry(), suns, 0.0, indirect_sun,
                                                 &context, [&reports](double p) { reports.push_back(p); }));
    EXPECT_EQ(parameter<float>(session.sun, "emittance"), render::dcm_sun_emittance);
    EXPECT_EQ(parameter<int32_t>(sky, "patch_index"), -1);
    EXPECT_EQ(parameter<int32_t>(sky, "use_custom_ground_patch_illum"), 0);
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
}

TEST(DaylightCoefficientParts, QualityIsTheRenderQualityOverTenClamped) {
    const std::pair<float, double> cases[] = {
        {0.0f, 0.0}, {5.0f, 0.5}, {10.0f, 1.0}, {12.0f, 1.0}, {-1.0f, 0.0}};
    for (const auto& [quality, f] : cases) EXPECT_DOUBLE_EQ(render::dcm_quality(quality), f) << quality;
}

TEST(DaylightCoefficientParts, DirectSkySamplesCoverEachPatchWithItsSolidAngle) {
    render::DcmRecordMatrix matrix(2);
    matrix[1][7] = 3.0f;
    render::PatchEmissionTable table{};
    for (int p = 0; p < render::dcm_patch_slots; ++p) table[p] = vornColor(2.0f);
    sensor_point_simulation::DirectSkyDcmSimulation<3> simulation(matrix, table);
    // The ground: the lower hemisphere in 60 x 60 cells of equal solid angle.
    ASSERT_EQ(simulation.samples(0).size(), 3600u);
    EXPECT_NEAR(simulation.weight(0) * 3600.0, 2.0 * pi, 1e-5);
    double mean_z = 0.0;
    for (const vornVector& d : simulation.samples(0)) {
        EXPECT_LT(d.z, 0.0);
        EXPECT_NEAR(d.length(), 1.0, 1e-9);
        mean_z += d.z / 3600.0;
    }
    EXPECT_NEAR(mean_z, -0.5, 1e-6);
    for (int p = 1; p <= 145; ++p) {
        const std::size_t expected = p == 145 ? 901u : 900u;
        ASSERT_EQ(simulation.samples(p).size(), expected) << p;
        EXPECT_NEAR(simulation.weight(p) * expected, sky_division::patch_solid_angle(p, dc), 1e-6) << p;
    }
    // Growing the matrix keeps the records there and adds zero records.
    vornScene scene;
    EXPECT_TRUE(simulation.prepare(scene, 3));
    ASSERT_EQ(matrix.size(), 3u);
    EXPECT_EQ(matrix[1][7], 3.0f);
    EXPECT_EQ(matrix[2][7], 0.0f);

    // The direct-sun matrix is zeroed whole, one coefficient per direction.
    render::DirectionCoefficientMatrix sun{{5.0f}};
    const std::vector<vornVector> directions{{0, 0, 1}, {1, 0, 0}};
    sensor_point_simulation::DirectSunDcmSimulation direct_sun(sun, directions);
    EXPECT_TRUE(direct_sun.prepare(scene, 2));
    EXPECT_EQ(sun, (render::DirectionCoefficientMatrix{{0.0f, 0.0f}, {0.0f, 0.0f}}));
}

// Whether a shared library whose file name contains `part` is loaded into the process.
bool library_loaded(const char* part) {
    struct Search {
        const char* part;
        bool found = false;
    } search{part};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// A computation writes no image file: its session loads the output plug-in (every new scene
// does) but not the image writers and OpenImageIO behind them. In a process of its own, since
// other tests may have written image files.
TEST(DaylightCoefficientLibraries, ASessionLoadsNoImageLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        ensure_application();
        const auto bin = [](const char* name) { return QStringLiteral(SOLMERE_BIN_DIR "/") + name; };
        vorn_test::LinkedPluginFolder plugins(
            {{"vornbsdf.so", bin("vornbsdf.so")},
             {"vornObrant_materials.so", bin("vornObrant_materials.so")},
             {"vornObrant_dovuvuda.so", bin("vornObrant_dovuvuda.so")},
             {"vornoutput.so", bin("vornoutput.so")},
             {"vornoutput_images.so", bin("vornoutput_images.so")},
             {"vornappm.so", QStringLiteral(SOLMERE_TEST_BIN_DIR "/vornsim_test_appm.so")}});
        if (!plugins.valid()) std::_Exit(2);
        scene document;
        document.render.quality = 0.0f;
        document.render.new_rendering_method = 1;
        TestGeometry geometry;
        render::ExportModel model(document, geometry);
        const std::vector<vornVector> positions{{0.0, 0.0, 0.8}};
        const std::vector<std::size_t> indices{0};
        const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
        const render::EvaluationPointLists points{positions, indices, normals};
        render::DcmSession dcm(model, dc, points);
        if (!dcm.usable()) std::_Exit(3);
        QObject context;
        render::DirectionCoefficientMatrix direct_sun;
        if (!render::compute_direct_sun_dcm(dcm.session(), points, {{0, 0, 1}}, direct_sun, &context, {}))
            std::_Exit(4);
        if (!library_loaded("/vornoutput.so")) std::_Exit(5);
        std::_Exit(library_loaded("libOpenImageIO") || library_loaded("vornoutput_images") ? 6 : 0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
