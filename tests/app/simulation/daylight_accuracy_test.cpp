// Accuracy of daylight factors through the sensor-point path on the delivered plug-ins.
// - A black room (reflectance 0) with an unglazed opening in the roof, and one with an unglazed
//   window: the daylight factor is the sky component, which has a closed form: the configuration
//   factor of the opening (uniform sky; corner rectangles, parallel and perpendicular, added with
//   signs) and a numeric integral of the luminance over the opening under the CIE overcast sky.
// - The grey side-lit room of tests/data/grey_room.csv, a converged reference of an established
//   tool, where the interreflected light dominates at the back.

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "dcm_simulations.h"
#include "engine_test_support.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "mesh/renderer_materials.h"
#include "opening.h"
#include "pane_model.h"
#include "product_model.h"
#include "project_file.h"
#include "project_geometry_source.h"
#include "render_output.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "sky_illuminance.h"
#include "solmere_test_paths.h"
#include "surface_material.h"
#include "vorn/scene.h"
#include "wall.h"
#include "weather/sky_division.h"

namespace {

using engine_test::PluginFolder;
constexpr double kPi = 3.14159265358979323846;

// ---- closed forms ----------------------------------------------------------------------------------

// Configuration factor from a horizontal element to a rectangle a x b in a parallel plane at
// distance c, with one corner straight above the element.
double parallel_corner(double a, double b, double c) {
    const double X = a / c, Y = b / c;
    const double sx = std::sqrt(1 + X * X), sy = std::sqrt(1 + Y * Y);
    return (X / sx * std::atan(Y / sx) + Y / sy * std::atan(X / sy)) / (2 * kPi);
}

// From a horizontal element to a rectangle in a vertical plane at distance c: width a along the
// wall from the foot of the element's normal plane, height b above the element's height.
double perpendicular_corner(double a, double b, double c) {
    const double s = std::sqrt(b * b + c * c);
    return (std::atan(a / c) - c / s * std::atan(a / s)) / (2 * kPi);
}

struct Opening {
    bool roof;              // in the plane z = height (roof), else in the wall y = 0
    double u0, u1, v0, v1;  // x range, then y range (roof) or z range (window)
    double height;          // plane of a roof opening
};

// Sky component in % under a uniform sky, by superposition of corner rectangles.
double uniform_sky_component(const Opening& o, const vornVector& p) {
    auto sgn = [](double x) { return x < 0 ? -1.0 : 1.0; };
    double f = 0.0;
    if (o.roof) {
        const double c = o.height - p.z;
        auto G = [&](double u, double v) {
            return sgn(u) * sgn(v) * parallel_corner(std::fabs(u), std::fabs(v), c);
        };
        const double x0 = o.u0 - p.x, x1 = o.u1 - p.x, y0 = o.v0 - p.y, y1 = o.v1 - p.y;
        f = G(x1, y1) - G(x0, y1) - G(x1, y0) + G(x0, y0);
    } else {
        const double c = p.y;  // the wall is y = 0, the room at y > 0
        auto G = [&](double u, double h) { return sgn(u) * perpendicular_corner(std::fabs(u), h, c); };
        const double x0 = o.u0 - p.x, x1 = o.u1 - p.x, h0 = o.v0 - p.z, h1 = o.v1 - p.z;
        f = G(x1, h1) - G(x0, h1) - G(x1, h0) + G(x0, h0);
    }
    return 100.0 * f;
}

// Sky component in % under the CIE overcast sky (1 + 2 sin(altitude)) / 3, over 7 pi / 9.
double overcast_sky_component(const Opening& o, const vornVector& p) {
    constexpr int n = 400;
    double e = 0.0;
    const double du = (o.u1 - o.u0) / n, dv = (o.v1 - o.v0) / n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double u = o.u0 + (i + 0.5) * du, v = o.v0 + (j + 0.5) * dv;
            const vornVector q = o.roof ? vornVector(u, v, o.height) : vornVector(u, 0.0, v);
            vornVector d = q - p;
            const double r2 = d.dot(d), r = std::sqrt(r2);
            const double up = d.z / r;
            const double source = o.roof ? up : std::fabs(d.y) / r;
            e += (1 + 2 * up) / 3.0 * up * source / r2 * du * dv;
        }
    return 100.0 * e / (7.0 * kPi / 9.0);
}

// The accuracy tables are made by running these tests with SOLMERE_ACCURACY_TABLE set, at the
// quality SOLMERE_ACCURACY_QUALITY (0 to 10; 0 when unset).
float table_quality() {
    const char* q = std::getenv("SOLMERE_ACCURACY_QUALITY");
    return q ? static_cast<float>(std::atof(q)) : 0.0f;
}

// ---- rooms -----------------------------------------------------------------------------------------

render::TriangleList quad(vornVector a, vornVector b, vornVector c, vornVector d) {
    return {a, b, c, a, c, d};
}

void append(render::TriangleList& to, const render::TriangleList& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// A W x D x H box room; the opening is left out of the ceiling or of the wall y = 0 (cut into
// the rectangles round it).
void build_box(sim_test::TestGeometry& g, double W, double D, double H, const Opening& o, bool glazed) {
    using sim_test::rectangle;
    g.floor = rectangle(0, 0, W, D, 0);
    auto wall_y0 = [&](double x0, double x1, double z0, double z1) {
        return quad({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1});
    };
    append(g.outer_walls, quad({W, 0, 0}, {W, D, 0}, {W, D, H}, {W, 0, H}));
    append(g.outer_walls, quad({W, D, 0}, {0, D, 0}, {0, D, H}, {W, D, H}));
    append(g.outer_walls, quad({0, D, 0}, {0, 0, 0}, {0, 0, H}, {0, D, H}));
    if (o.roof) {
        append(g.outer_walls, wall_y0(0, W, 0, H));
        for (auto r : {rectangle(0, 0, o.u0, D, H), rectangle(o.u1, 0, W, D, H),
                       rectangle(o.u0, 0, o.u1, o.v0, H), rectangle(o.u0, o.v1, o.u1, D, H)})
            append(g.ceiling, r);
    } else {
        g.ceiling = rectangle(0, 0, W, D, H);
        for (auto w : {wall_y0(0, o.u0, 0, H), wall_y0(o.u1, W, 0, H), wall_y0(o.u0, o.u1, 0, o.v0),
                       wall_y0(o.u0, o.u1, o.v1, H)})
            append(g.outer_walls, w);
        if (glazed) g.outer_wall_windows = wall_y0(o.u0, o.u1, o.v0, o.v1);
    }
}

class DaylightAccuracy : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        if (!PluginFolder::delivered_plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
        scene& d = project.document;
        d.location.latitude = 48.0f;
        d.location.longitude = -11.0f;
        d.location.month = 3;
        d.location.day = 21;
        d.location.hour = 12;
        d.location.minute = 0;
        d.render.result_type = 2;  // daylight factor
        d.render.quality = 0.0f;
    }

    // Daylight factors (%) at the points, facing up, through the sensor-point path.
    std::vector<float> daylight_factors(const std::vector<vornVector>& positions, int sky_type, float quality,
                                        bool gather_smoothing = true) {
        project.document.location.sky_type = sky_type;
        project.document.render.quality = quality;
        render::ExportModel model(project.document, *project.geometry);
        const std::vector<size_t> indices(positions.size(), 0);
        const std::vector<vornVector> normals{{0, 0, 1}};
        std::vector<float> values;
        float diffuse[3] = {0, 0, 0};
        float sky = 0.0f;
        auto options = [gather_smoothing](vornOptions* o) {
            if (o && !gather_smoothing) o->first_bounce_smoothing = 0;
        };
        EXPECT_TRUE(render::compute_sensor_point_illuminance(model, positions, indices, normals, values,
                                                             diffuse, sky, nullptr, {}, options));
        values.resize(positions.size(), 0.0f);
        return values;
    }

    engine_test::Project project;
    PluginFolder folder{PluginFolder::Kind::delivered};
};

// ---- black room ------------------------------------------------------------------------------------

const Opening kRoofOpening{true, 1.5, 2.5, 2.0, 3.5, 3.0};
const Opening kWindow{false, 1.0, 3.0, 1.0, 2.5, 0.0};
const std::vector<vornVector> kRoofPoints{
    {2.0, 2.75, 0.85}, {1.6, 2.2, 0.85}, {3.2, 2.75, 0.85}, {2.0, 5.0, 0.85}};
const std::vector<vornVector> kWindowPoints{
    {2.0, 1.0, 0.85}, {2.0, 2.5, 0.85}, {1.0, 1.5, 0.85}, {3.5, 3.0, 0.85}};

struct ClosedFormCase {
    const char* name;
    const Opening* opening;
    const std::vector<vornVector>* points;
    int sky_type;  // 5 uniform, 16 CIE overcast
};

class BlackRoom : public DaylightAccuracy, public ::testing::WithParamInterface<ClosedFormCase> {
protected:
    void SetUp() override {
        DaylightAccuracy::SetUp();
        if (IsSkipped()) return;
        for (float& r : project.geometry->reflectance) r = 0.0f;
        for (float& g : project.geometry->ground) g = 0.0f;
        build_box(*project.geometry, 4, 6, 3, *GetParam().opening, false);
    }
    double expected(const vornVector& p) const {
        const ClosedFormCase& c = GetParam();
        return c.sky_type == 16 ? overcast_sky_component(*c.opening, p)
                                : uniform_sky_component(*c.opening, p);
    }
};

// The closed forms themselves: an opening that covers the whole roof far above gives the full
// hemisphere; the two ways of integrating agree under a uniform sky.
TEST(DaylightClosedForms, CornerRectanglesAddUp) {
    const Opening huge{true, -1e4, 1e4, -1e4, 1e4, 1.0};
    EXPECT_NEAR(uniform_sky_component(huge, {0, 0, 0}), 100.0, 0.02);
    // A wall infinitely wide and high in front of a horizontal element: half the hemisphere.
    const Opening wall{false, -1e5, 1e5, 0.0, 1e5, 0.0};
    EXPECT_NEAR(uniform_sky_component(wall, {0, 1, 0}), 50.0, 0.02);
}

// Within 2 % of the closed form at the default quality, and the run is repeatable.
TEST_P(BlackRoom, SkyComponentMatchesTheClosedForm) {
    const std::vector<vornVector>& points = *GetParam().points;
    const float quality = table_quality();
    const std::vector<float> df = daylight_factors(points, GetParam().sky_type, quality);
    for (size_t i = 0; i < points.size(); ++i) {
        const double e = expected(points[i]);
        RecordProperty("point" + std::to_string(i), std::to_string(df[i]) + " vs " + std::to_string(e));
        if (std::getenv("SOLMERE_ACCURACY_TABLE"))
            std::printf("ACC %s %zu %.4f %.4f %+.2f%%\n", GetParam().name, i, df[i], e,
                        100.0 * (df[i] / e - 1));
        EXPECT_NEAR(df[i], e, (quality >= 10.0f ? 0.01 : 0.02) * e) << "point " << i;
    }
    if (GetParam().sky_type == 16 && GetParam().opening->roof) {
        EXPECT_EQ(daylight_factors(points, GetParam().sky_type, quality), df) << "a run is repeatable";
    }
}

INSTANTIATE_TEST_SUITE_P(Openings, BlackRoom,
                         ::testing::Values(ClosedFormCase{"RoofUniform", &kRoofOpening, &kRoofPoints, 5},
                                           ClosedFormCase{"RoofOvercast", &kRoofOpening, &kRoofPoints, 16},
                                           ClosedFormCase{"WindowUniform", &kWindow, &kWindowPoints, 5},
                                           ClosedFormCase{"WindowOvercast", &kWindow, &kWindowPoints, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// The direct sky's coefficients of the black room's window under a uniform sky against its
// configuration factor, at points placed so that one of the window's jambs runs through a column
// of the lowest bands' samples (the columns are meridians: a vertical edge cuts every row of a
// patch at the same place), and at one point anywhere; the samples traced one by one or aimed at
// the edges alike. Each within 0.3 % (the aimed samples miss the tip of the window's corner in a
// patch none of whose pilots sees it: 0.24 % at the point 0.17 m from the side wall); with the
// jamb counted at the samples' halfway marks, the points by the jambs read 1 to 2 % off (the
// other 0.4 %).
TEST_F(DaylightAccuracy, DirectSkyCoefficientsOfAWindowMatchTheClosedForm) {
    for (float& r : project.geometry->reflectance) r = 0.0f;
    for (float& g : project.geometry->ground) g = 0.0f;
    build_box(*project.geometry, 4, 6, 3, kWindow, false);
    constexpr int scheme = sky_division::patches_145_dc;
    using Simulation = sensor_point_simulation::DirectSkyDcmSimulation<scheme>;
    // The azimuth of a column of samples of the lowest band's patches round 200 and 340 degrees
    // (the jambs seen from points near the window wall, east and west of the window).
    auto column_azimuth = [](double wanted) {
        double best = 0.0;
        for (int p = 1; p <= sky_division::bands(scheme)[0].patch_count; ++p)
            for (const vornVector& d : Simulation::directions().samples[p]) {
                double phi = std::atan2(d.y, d.x);
                if (phi < 0.0) phi += 2.0 * kPi;
                if (std::fabs(phi - wanted) < std::fabs(best - wanted)) best = phi;
            }
        return best;
    };
    std::vector<vornVector> points;
    for (const double y : {0.2, 0.3}) {
        // The line from the point along the column's azimuth meets the wall y = 0 at the jamb.
        const double east = column_azimuth(200.0 * kPi / 180.0), west = column_azimuth(340.0 * kPi / 180.0);
        points.push_back({kWindow.u1 + y / std::tan(east), y, 0.85});
        points.push_back({kWindow.u0 + y / std::tan(west), y, 0.85});
    }
    points.push_back({2.3, 1.7, 0.85});
    const std::vector<std::size_t> indices(points.size(), 0);
    const std::vector<vornVector> normals{{0, 0, 1}};
    const render::EvaluationPointLists lists{points, indices, normals};
    render::ExportModel model(project.document, *project.geometry);
    render::DcmSession session(model, scheme, lists);
    ASSERT_TRUE(session.usable());
    QObject context;
    const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
    for (const bool every_ray : {false, true}) {
        render::DcmRecordMatrix sky;
        ASSERT_TRUE(
            render::compute_direct_sky_dcm(session.session(), table, lists, sky, &context, {}, every_ray));
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Under a uniform sky of radiance L a patch emits L times its solid angle.
            double e = 0.0;
            for (int p = 1; p < render::dcm_patch_slots; ++p)
                e += sky[i][p] * sky_division::patch_solid_angle(p, scheme);
            const double df = 100.0 * e / kPi, expected = uniform_sky_component(kWindow, points[i]);
            if (std::getenv("SOLMERE_ACCURACY_TABLE"))
                std::printf("COEFFICIENTS %s %.4f %.4f %.4f %.4f %+.2f%%\n", every_ray ? "every" : "aimed",
                            points[i].x, points[i].y, df, expected, 100.0 * (df / expected - 1));
            EXPECT_NEAR(df, expected, 0.003 * expected)
                << (every_ray ? "every ray, " : "aimed, ") << points[i].x << " " << points[i].y;
        }
    }
}

// The plan-view daylight-factor rendering over the same room: 0.1 m pixels, each point on a pixel
// corner, read as the mean of the four pixels round it. Its daylight factors are divided by the
// rendered sky's own horizontal illuminance (before, that sky found its own sun on another day and
// the whole image read 11 % high on 21 March).
TEST_F(DaylightAccuracy, PlanViewRenderingOfTheRoofOpeningMatchesTheClosedForm) {
    for (float& r : project.geometry->reflectance) r = 0.0f;
    for (float& g : project.geometry->ground) g = 0.0f;
    build_box(*project.geometry, 4, 6, 3, kRoofOpening, false);
    constexpr int W = 40, H = 60;
    scene& d = project.document;
    d.location.sky_type = 5;
    d.render.width = W;
    d.render.height = H;
    d.current_camera.type = 0;
    d.current_camera.plan_view_height = 0.85f;
    d.current_camera.plan_area.set = 1;
    d.current_camera.plan_area.x1 = 0.0f;
    d.current_camera.plan_area.y1 = 0.0f;
    d.current_camera.plan_area.x2 = 4.0f;
    d.current_camera.plan_area.y2 = 6.0f;

    bool completed = false;
    const std::vector<float> image = engine_test::render_luma_percent(project.document, W, H, completed);
    ASSERT_TRUE(completed);

    const std::vector<vornVector> points{
        {2.0, 2.8, 0.85}, {1.6, 2.2, 0.85}, {3.2, 2.8, 0.85}, {2.0, 5.0, 0.85}};
    for (const vornVector& p : points) {
        const int col = static_cast<int>(std::lround(p.x * 10.0)),
                  row = static_cast<int>(std::lround((6.0 - p.y) * 10.0));
        double sum = 0.0;
        for (int r = row - 1; r <= row; ++r)
            for (int c = col - 1; c <= col; ++c) sum += image[static_cast<size_t>(r * W + c)];
        const double rendered = sum / 4.0, expected = uniform_sky_component(kRoofOpening, p);
        if (std::getenv("SOLMERE_ACCURACY_TABLE"))
            std::printf("PLAN %.1f %.1f %.4f %.4f %+.2f%%\n", p.x, p.y, rendered, expected,
                        100.0 * (rendered / expected - 1));
        // The far point sees the opening as 2.5 % of the sky: with 16 samples a pixel its four
        // pixels carry about 1.5 % of noise of their own.
        const double tolerance = p.y > 4.0 ? 0.035 : 0.02;
        EXPECT_NEAR(rendered, expected, tolerance * expected) << p.x << " " << p.y;
    }
}

// ---- grey room -------------------------------------------------------------------------------------

struct GreyRoomRow {
    double y, overcast, uniform;
};

std::vector<GreyRoomRow> read_grey_room() {
    std::vector<GreyRoomRow> rows;
    QFile f(QStringLiteral(SOLMERE_TEST_DATA_DIR "/grey_room.csv"));
    if (!f.open(QIODevice::ReadOnly)) return rows;
    f.readLine();  // header
    while (!f.atEnd()) {
        const QStringList cells = QString::fromUtf8(f.readLine()).trimmed().split(',');
        if (cells.size() < 5) continue;
        rows.push_back({cells[0].toDouble(), cells[1].toDouble(), cells[3].toDouble()});
    }
    return rows;
}

// The grey room drawn as the program draws a house: four outer walls whose inner faces bound
// 0 <= x <= 4, 0 <= y <= 6, 3 m high under a flat roof, one facade window 2.4 m x 1.5 m with its
// sill at 0.9 m in the middle of the wall y = 0, its product model one pane of transmittance 0.6.
// The walls are 2 mm thick: the reference room has no reveal at the opening (with 1 cm walls the
// points near the window read 0.5 % lower).
constexpr float kWallThickness = 0.002f;

void set_grey(surface_material& m, float reflectance) {
    m = surface_material();
    m.set_name(QStringLiteral("Grey %1").arg(static_cast<double>(reflectance)));
    m.user_defined = true;  // a plain colour, no library textures, kept when the project is read
    for (float& c : m.colour) c = reflectance;
    for (float& c : m.specular) c = 0.0f;
}

// The project is written and read back, so the test sees it as the program does after opening it.
bool build_grey_room(const QString& project_path, scene& target) {
    scene s;
    house& h = s.building;
    h.wall_height = 3.0f;
    // Clockwise: west, north, east and south walls.
    const float corners[5][2] = {{0, 0}, {0, 6}, {4, 6}, {4, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], 3.0f);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->thickness = kWallThickness;
        w->update_normal();
        h.append_outer_wall(w);
    }
    wall* south = h.outer_walls->next->next->next;  // from (4, 0) to (0, 0)
    auto* window = new opening;
    window->x = 0.8f;
    window->y = 0.9f;
    window->width = 2.4f;
    window->height = 1.5f;
    window->setback = 0.0f;
    window->lining_depth = kWallThickness;
    window->kind = 0x802;
    window->name = QStringLiteral("Grey room window");
    window->model = test_model::one_pane(2.4f, 1.5f, -0.5f * kWallThickness);
    south->add_opening(window);

    surface_material_set& m = h.surface_materials;
    set_grey(m.surfaces[surface_material_set::floor], 0.2f);
    set_grey(m.surfaces[surface_material_set::wall], 0.5f);
    set_grey(m.surfaces[surface_material_set::ceiling], 0.7f);
    set_grey(m.surfaces[surface_material_set::facade_window_lining], 0.5f);
    set_grey(m.surfaces[surface_material_set::facade_window_frame], 0.5f);
    set_grey(m.surfaces[surface_material_set::exterior_ground], 0.2f);
    glass_material& pane = m.glass[surface_material_set::facade_pane];
    pane.set_name(QStringLiteral("Grey room pane"));
    pane.user_defined = true;  // kept as it is when the project is read
    for (float& t : pane.transmittance) t = 0.6f;

    h.the_roof.type = 0;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 3.0f;
    s.raise_wall = south;
    h.update_wall_faces();
    if (!h.the_roof.build(s, false)) return false;
    h.update_bounds();
    s.set_step_flags(3);
    return project_file::write(project_path, &s) && project_file::read(project_path, &target);
}

// The grey room's reference was computed with a pane whose transmittance falls off at a slant by
// its faces' reflection alone: its pane keeps that law (the shader's "pane law" 1), not the
// absorbing slab the program's panes use.
class FresnelPaneMaterials : public render::ModelRendererMaterials {
public:
    int thin_glass(vornScene_api& api, const float transmittance[3]) override {
        return model_export::add_thin_glass(api, transmittance, 1);
    }
};

class GreyRoom : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        if (!PluginFolder::delivered_plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
        render::set_geometry_source_factory(
            [](scene& project) -> std::unique_ptr<render::ModelGeometrySource> {
                static FresnelPaneMaterials materials;
                return std::make_unique<render::ProjectGeometrySource>(
                    project, materials, [](scene& p) { p.building.mesh().build(p.building); });
            });
        rows = read_grey_room();
        ASSERT_EQ(rows.size(), 6u) << "tests/data/grey_room.csv";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(build_grey_room(dir.filePath("grey_room.vuo"), document));
        document.location.latitude = 48.0f;
        document.location.longitude = -11.0f;
        document.location.month = 3;
        document.location.day = 21;
        document.location.hour = 12;
        document.location.minute = 0;
        document.render.result_type = 2;  // daylight factor
        for (const GreyRoomRow& r : rows) points.push_back({2.0, r.y, 0.85});
    }
    void TearDown() override { render::set_geometry_source_factory({}); }

    // Daylight factors (%) at the points, facing up, through the sensor-point path on the
    // project's own geometry source.
    std::vector<float> daylight_factors(const std::vector<vornVector>& at, int sky_type, float quality,
                                        const render::SensorPointRun& run = {}, bool gather_smoothing = true,
                                        std::vector<float>* errors = nullptr) {
        document.location.sky_type = sky_type;
        document.render.quality = quality;
        std::unique_ptr<render::ModelGeometrySource> geometry = render::make_geometry_source(document);
        EXPECT_TRUE(geometry);
        if (!geometry) return std::vector<float>(at.size(), 0.0f);
        render::ExportModel model(document, *geometry);
        const std::vector<size_t> indices(at.size(), 0);
        const std::vector<vornVector> normals{{0, 0, 1}};
        std::vector<float> values;
        float diffuse[3] = {0, 0, 0};
        float sky = 0.0f;
        auto options = [gather_smoothing](vornOptions* o) {
            if (o && !gather_smoothing) o->first_bounce_smoothing = 0;
        };
        EXPECT_TRUE(render::compute_sensor_point_illuminance(model, at, indices, normals, values, diffuse,
                                                             sky, nullptr, {}, options, run, errors));
        values.resize(at.size(), 0.0f);
        return values;
    }

    double reference(size_t i, int sky) const { return sky == 16 ? rows[i].overcast : rows[i].uniform; }

    PluginFolder folder{PluginFolder::Kind::delivered};
    QTemporaryDir dir;
    scene document;
    std::vector<GreyRoomRow> rows;
    std::vector<vornVector> points;
};

// Relative spread (one standard deviation) of a single run at quality 0, in %, by distance from
// the window (0.5 ... 5.5 m), measured with RepeatedRunsForTheTables over eight seeds (1 to 8) for
// each sky. Through the photon-mapping module the means were -0.2 -0.4 -0.3 -0.2 +0.0 -1.0 %
// (overcast) and -0.3 -0.5 -0.2 -0.1 +0.1 -0.7 % (uniform); before its second gather drew the sky
// with the measuring budget the spread was 0.2 0.7 0.9 2.7 2.0 2.1 % (overcast) and 0.2 0.8 2.7
// 1.6 2.4 8.1 % (uniform, with a heavy tail at the back: one run in five read +19 %).
constexpr std::array<double, 6> kPhotonSpreadOvercast{0.1, 0.2, 0.6, 0.6, 1.1, 1.4};
// The paths traced from the points (the program's way): means -0.2 -0.3 -0.2 +0.2 -0.1 +0.2 %
// (overcast) and -0.3 -0.4 -0.4 +0.2 +0.0 -0.3 % (uniform). The tolerance is three spreads, never
// below 3 %.
constexpr std::array<double, 6> kSpreadOvercast{0.1, 0.2, 0.3, 0.4, 1.1, 1.1};
constexpr std::array<double, 6> kSpreadUniform{0.1, 0.3, 0.4, 0.6, 0.7, 1.0};

class GreyRoomSky : public GreyRoom, public ::testing::WithParamInterface<int> {};

TEST_P(GreyRoomSky, DaylightFactorsMatchTheReference) {
    const int sky = GetParam();
    const std::vector<float> df = daylight_factors(points, sky, table_quality());
    for (size_t i = 0; i < rows.size(); ++i) {
        const double ref = reference(i, sky);
        const double spread = (sky == 16 ? kSpreadOvercast : kSpreadUniform)[i];
        if (std::getenv("SOLMERE_ACCURACY_TABLE"))
            std::printf("GREY %d %.1f %.4f %.4f %+.2f%%\n", sky, rows[i].y, df[i], ref,
                        100.0 * (df[i] / ref - 1));
        RecordProperty("y" + std::to_string(rows[i].y), std::to_string(df[i]) + " vs " + std::to_string(ref));
        EXPECT_NEAR(df[i], ref, std::max(3.0, 3.0 * spread) / 100.0 * ref)
            << "sky " << sky << " y " << rows[i].y;
    }
}

INSTANTIATE_TEST_SUITE_P(Skies, GreyRoomSky, ::testing::Values(16, 5), [](const auto& info) {
    return info.param == 16 ? std::string("Overcast") : std::string("Uniform");
});

// The paths traced from the points and the photon-mapping module agree at every distance from
// the window within three spreads of the two single runs together (never below 2 %). The traced
// run repeats exactly, though its guide of where the sky lies is learnt by all threads at once.
TEST_F(GreyRoom, TracedPathsAgreeWithThePhotonMaps) {
    render::SensorPointRun photon;
    photon.photon_maps = true;
    const std::vector<float> traced = daylight_factors(points, 16, 0.0f);
    EXPECT_EQ(daylight_factors(points, 16, 0.0f), traced) << "a run is repeatable";
    const std::vector<float> mapped = daylight_factors(points, 16, 0.0f, photon);
    for (size_t i = 0; i < points.size(); ++i) {
        const double spread = std::hypot(kSpreadOvercast[i], kPhotonSpreadOvercast[i]);
        RecordProperty("y" + std::to_string(rows[i].y),
                       std::to_string(traced[i]) + " vs " + std::to_string(mapped[i]));
        EXPECT_NEAR(traced[i], mapped[i], std::max(2.0, 3.0 * spread) / 100.0 * mapped[i])
            << "y " << rows[i].y;
    }
}

// The deep points: 3.5, 4.5 and 5.5 m from the window, where interreflected light dominates.
std::vector<vornVector> deep_points(const std::vector<vornVector>& points) {
    return std::vector<vornVector>(points.begin() + 3, points.end());
}

// The gather cache smooths what a camera sees; a measured value (a sensor point) takes its gathers
// unsmoothed, so switching the smoothing off changes nothing at the deep points, where the rare
// bright gathers carry most of the light (with the smoothing, these points read 3 to 12 % low).
TEST_F(GreyRoom, GatherSmoothingLeavesSensorPointsAlone) {
    const std::vector<vornVector> deep = deep_points(points);
    render::SensorPointRun photon;
    photon.photon_maps = true;
    const std::vector<float> smoothed = daylight_factors(deep, 16, 0.0f, photon, true);
    const std::vector<float> plain = daylight_factors(deep, 16, 0.0f, photon, false);
    // The photon passes run on several threads and may differ in the last digits.
    ASSERT_EQ(smoothed.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(smoothed[i], plain[i], 1e-3 * plain[i]);
}

// From pass 64 on, the photon visibility filter would keep photons only where camera paths met
// surfaces; sensor points keep every photon, so a pass after 64 sees the same light as one
// before. Quality 2 runs 102 passes. Over four seeds (1 cm walls) the late/early ratio of the
// deep points' sum was 0.98, 0.99, 0.98 and 1.06; with the filter on 0.95, 0.96, 0.95 and 1.03,
// and the mean over the seeds 1.0 to 1.3 % lower at the deep points than without it.
TEST_F(GreyRoom, PerPassMeansDoNotStepDownAtTheFilterPass) {
    const std::vector<vornVector> deep = deep_points(points);
    double early = 0.0, late = 0.0;
    int early_passes = 0, late_passes = 0;
    render::SensorPointRun run;
    run.pass_observer = [&](int pass, const std::vector<vornColor>& values) {
        double sum = 0.0;
        for (const vornColor& c : values) sum += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        (pass < 63 ? early : late) += sum;
        (pass < 63 ? early_passes : late_passes) += 1;
    };
    const std::vector<float> df = daylight_factors(deep, 16, 2.0f, run);
    ASSERT_EQ(early_passes, 63);
    ASSERT_EQ(late_passes, 39);
    ASSERT_GT(early, 0.0);
    const double ratio = (late / late_passes) / (early / early_passes);
    RecordProperty("late_over_early", std::to_string(ratio));
    EXPECT_GT(ratio, 0.94);
    EXPECT_LT(ratio, 1.08);
    for (float v : df) EXPECT_GT(v, 0.0f);
}

// Measurement aid (not a check): with SOLMERE_ACCURACY_RUNS=n, n runs of other seeds at
// SOLMERE_ACCURACY_QUALITY print every point's error per run. With SOLMERE_ACCURACY_PHOTON the
// runs go through the photon-mapping module (with SOLMERE_ACCURACY_FILTER also with the photon
// visibility filter on) and print the per-pass means after the filter's start pass over those
// before.
TEST_F(GreyRoom, RepeatedRunsForTheTables) {
    const char* n = std::getenv("SOLMERE_ACCURACY_RUNS");
    if (!n) GTEST_SKIP() << "set SOLMERE_ACCURACY_RUNS to measure";
    const int runs = std::atoi(n);
    for (int sky : {16, 5})
        for (bool filter : {false, true}) {
            if (filter && (sky == 5 || !std::getenv("SOLMERE_ACCURACY_FILTER"))) continue;
            for (int k = 1; k <= runs; ++k) {
                render::SensorPointRun run;
                run.seed = static_cast<uint32_t>(k);
                run.photon_maps = filter || std::getenv("SOLMERE_ACCURACY_PHOTON") != nullptr;
                run.photon_visibility_filter = filter;
                std::vector<double> early(points.size(), 0.0), late(points.size(), 0.0);
                int n_early = 0, n_late = 0;
                if (run.photon_maps)
                    run.pass_observer = [&](int pass, const std::vector<vornColor>& v) {
                        auto& into = pass < 63 ? early : late;
                        (pass < 63 ? n_early : n_late) += 1;
                        for (size_t i = 0; i < v.size() && i < into.size(); ++i)
                            into[i] += 0.299 * v[i].r + 0.587 * v[i].g + 0.114 * v[i].b;
                    };
                const auto t0 = std::chrono::steady_clock::now();
                const std::vector<float> df = daylight_factors(points, sky, table_quality(), run);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                std::printf("RUN sky %d filter %d seed %d time %.1f s:", sky, filter ? 1 : 0, k, seconds);
                for (size_t i = 0; i < df.size(); ++i)
                    std::printf(" %+.2f%%", 100.0 * (df[i] / reference(i, sky) - 1));
                std::printf("\n  late/early per-pass:");
                for (size_t i = 0; i < df.size(); ++i)
                    std::printf(" %.3f",
                                n_late && early[i] > 0 ? (late[i] / n_late) / (early[i] / n_early) : 0.0);
                std::printf("\n");
                std::fflush(stdout);
            }
        }
}

}  // namespace

namespace {

// Copies of the back-row point (5.5 m from the window) draw their own random streams over the same
// photon maps. Where the photon lookups at the end of the gathers shrank with the last segment,
// most of them came back empty and a rare one held a photon over a tiny disc: at quality 0 over
// seed 0 the copies read -1.7 +0.9 -7.2 -0.6 +16.5 %. With the disc sized by the whole path, 12
// copies still spread by 1.9 % (from -4.1 to +2.5 %; 2.8 % over 64 copies, 1.9 % at quality
// 10): the second gather drew the sky at its hit once, and from a wall deep in the room the
// window is a small part of the sky. With the measuring budget there too they spread by 1.2 %
// (from -2.5 to +1.6 %; 1.3 % over 64 copies, mean -0.9 %; 0.6 % at quality 10, mean -1.1 %).
// The traced paths share a path's first hit among all points that see it, so copies in one run
// read nearly alike: the point takes 12 runs of its own on other seeds instead, and each run's
// own error estimate tells their scatter (the point's daylight factor lies below 1 %: its target
// is 0.0032 points, 0.49 % of it).
TEST_F(GreyRoom, BackRowCopiesAgree) {
    const std::vector<vornVector> point{points.back()};
    const double ref = reference(rows.size() - 1, 16);
    double sum = 0.0, squares = 0.0, estimates = 0.0;
    constexpr int runs = 12;
    for (int k = 0; k < runs; ++k) {
        render::SensorPointRun run;
        run.seed = static_cast<uint32_t>(k + 1);
        std::vector<float> errors;
        const std::vector<float> df = daylight_factors(point, 16, 0.0f, run, true, &errors);
        ASSERT_EQ(errors.size(), 1u);
        const double e = 100.0 * (df[0] / ref - 1.0);
        sum += e;
        squares += e * e;
        estimates += 100.0 * errors[0] / df[0];
        EXPECT_NEAR(df[0], ref, 0.03 * ref) << "run " << k;
    }
    const double mean = sum / runs;
    const double spread = std::sqrt(std::max(0.0, (squares - runs * mean * mean) / (runs - 1)));
    RecordProperty("spread_percent", std::to_string(spread));
    RecordProperty("estimate_percent", std::to_string(estimates / runs));
    EXPECT_LT(spread, 1.5) << "% (one standard deviation of a run)";
    EXPECT_LT(std::fabs(mean), 1.5) << "% (mean error of the runs)";
    EXPECT_LT(spread, 2.0 * estimates / runs) << "% (the runs' own estimate)";
}

// Measurement aid (not a check): with SOLMERE_ACCURACY_COPIES=n, n copies of the back-row point
// at SOLMERE_ACCURACY_QUALITY under the overcast sky, each copy's error and its per-pass means in
// bins of 16 passes.
TEST_F(GreyRoom, BackRowCopiesForTheTables) {
    const char* n = std::getenv("SOLMERE_ACCURACY_COPIES");
    if (!n) GTEST_SKIP() << "set SOLMERE_ACCURACY_COPIES to measure";
    const int count = std::max(1, std::atoi(n));
    const std::vector<vornVector> copies(static_cast<size_t>(count), points.back());
    render::SensorPointRun run;
    std::vector<std::vector<double>> bins(copies.size(), std::vector<double>(16, 0.0));
    std::vector<int> passes(16, 0);
    run.pass_observer = [&](int pass, const std::vector<vornColor>& v) {
        const int b = std::min(15, pass / 16);
        for (size_t c = 0; c < copies.size() && c < v.size(); ++c)
            bins[c][b] += 0.299 * v[c].r + 0.587 * v[c].g + 0.114 * v[c].b;
        passes[b] += 1;
    };
    const std::vector<float> df = daylight_factors(copies, 16, table_quality(), run);
    for (size_t c = 0; c < copies.size(); ++c) {
        std::printf("COPY %zu %+.2f%%:", c, 100.0 * (df[c] / reference(rows.size() - 1, 16) - 1));
        for (int b = 0; b < 16; ++b)
            if (passes[b]) std::printf(" %.4f", bins[c][b] / passes[b]);
        std::printf("\n");
    }
}

}  // namespace

namespace {

// The plan-view daylight-factor rendering of the grey room against its sensor points: a strip
// 0.4 m wide along the room's middle, 0.1 m pixels, read round each sensor as the mean of the
// 4 x 2 pixels about it; the sensor points sit at the centres of the same pixels, so both read
// the same area.
class GreyRoomPlanView : public GreyRoom {
protected:
    static constexpr int kColumns = 4, kRows = 60;
    static constexpr double kPixel = 0.1;
    // The strip's left edge: 1.8 m centres it; 1.6 and 2.0 m are mirror images of each other.
    double kX0 = 1.8;
    // Rows of the image beyond the back wall (y > 6 m): they move the strip's pixels to other rows
    // of the image, and so to other random streams.
    int kPad = 0;

    // The rendered image, row 0 at y = 6 m.
    std::vector<float> render_strip(int sky, float quality) {
        document.location.sky_type = sky;
        document.render.quality = quality;
        document.render.width = kColumns;
        document.render.height = kRows + kPad;
        document.current_camera.type = 0;
        document.current_camera.plan_view_height = 0.85f;
        document.current_camera.plan_area.set = 1;
        document.current_camera.plan_area.x1 = static_cast<float>(kX0);
        document.current_camera.plan_area.y1 = 0.0f;
        document.current_camera.plan_area.x2 = static_cast<float>(kX0 + kColumns * kPixel);
        document.current_camera.plan_area.y2 = static_cast<float>(6.0 + kPad * kPixel);
        bool completed = false;
        std::vector<float> image =
            engine_test::render_luma_percent(document, kColumns, kRows + kPad, completed);
        EXPECT_TRUE(completed);
        return image;
    }

    // The 4 x 2 pixel centres about the sensor at y.
    std::vector<vornVector> pixel_centres(double y) const {
        std::vector<vornVector> at;
        for (int c = 0; c < kColumns; ++c)
            for (double dy : {-0.5 * kPixel, 0.5 * kPixel})
                at.push_back({kX0 + (c + 0.5) * kPixel, y + dy, 0.85});
        return at;
    }
    double image_mean(const std::vector<float>& image, double y) const {
        const int row = static_cast<int>(std::lround((6.0 - y) / kPixel)) + kPad;
        double sum = 0.0;
        for (int r = row - 1; r <= row; ++r)
            for (int c = 0; c < kColumns; ++c) sum += image[static_cast<size_t>(r * kColumns + c)];
        return sum / (2.0 * kColumns);
    }
};

// Measurement aid (not a check): with SOLMERE_ACCURACY_PLAN set, the rendering and the sensor
// points at SOLMERE_ACCURACY_QUALITY, both skies.
TEST_F(GreyRoomPlanView, ForTheTables) {
    if (!std::getenv("SOLMERE_ACCURACY_PLAN")) GTEST_SKIP() << "set SOLMERE_ACCURACY_PLAN to measure";
    if (std::getenv("SOLMERE_ACCURACY_PLAN_ONLY")) {
        // SOLMERE_ACCURACY_PLAN_PADS="0,7,13" renders each strip with those rows added beyond the
        // back wall: the same room on other random streams.
        std::vector<int> pads;
        for (const QString& p : QString::fromLocal8Bit(std::getenv("SOLMERE_ACCURACY_PLAN_PADS")).split(','))
            if (!p.trimmed().isEmpty()) pads.push_back(p.trimmed().toInt());
        if (pads.empty()) pads.push_back(0);
        // SOLMERE_ACCURACY_PLAN_ONE: the overcast sky and the middle strip only.
        const bool one = std::getenv("SOLMERE_ACCURACY_PLAN_ONE") != nullptr;
        for (int sky : {16, 5})
            for (double x0 : {1.6, 1.8, 2.0})
                for (int pad : pads) {
                    if (one && (sky != 16 || x0 != 1.8)) continue;
                    kX0 = x0;
                    kPad = pad;
                    const auto t0 = std::chrono::steady_clock::now();
                    const std::vector<float> image = render_strip(sky, table_quality());
                    std::printf("PLANONLY sky %d x0 %.1f pad %d %.1f s:", sky, x0, pad,
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                    for (size_t i = 0; i < rows.size(); ++i)
                        std::printf(" %+.2f%%",
                                    100.0 * (image_mean(image, rows[i].y) / reference(i, sky) - 1));
                    std::printf("\n");
                    std::fflush(stdout);
                }
        return;
    }
    for (int sky : {16, 5}) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::vector<float> image = render_strip(sky, table_quality());
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<vornVector> at;
        for (const GreyRoomRow& r : rows) {
            const std::vector<vornVector> c = pixel_centres(r.y);
            at.insert(at.end(), c.begin(), c.end());
        }
        const std::vector<float> df = daylight_factors(at, sky, table_quality());
        const auto t2 = std::chrono::steady_clock::now();
        std::printf("PLANGREY sky %d rendering %.1f s, sensors %.1f s\n", sky,
                    std::chrono::duration<double>(t1 - t0).count(),
                    std::chrono::duration<double>(t2 - t1).count());
        for (size_t i = 0; i < rows.size(); ++i) {
            double sensors = 0.0;
            for (int k = 0; k < 2 * kColumns; ++k) sensors += df[i * 2 * kColumns + static_cast<size_t>(k)];
            sensors /= 2 * kColumns;
            const double rendered = image_mean(image, rows[i].y);
            std::printf("PLANGREY %d %.1f rendered %.4f sensors %.4f ref %.4f: %+.2f%% (sensors %+.2f%%)\n",
                        sky, rows[i].y, rendered, sensors, reference(i, sky),
                        100.0 * (rendered / sensors - 1), 100.0 * (sensors / reference(i, sky) - 1));
        }
        std::fflush(stdout);
    }
}

}  // namespace

namespace {

// The plan-view rendering at quality 0 against the reference, from the window to the back wall.
// A strip's 16 samples a pixel scatter, so four strips on other random streams (rows added beyond
// the back wall) are read together. Measured with ForTheTables over 24 such strips (overcast sky,
// the middle strip), one strip's error had a spread of 0.4, 1.4, 2.7, 3.6, 6.0 and 3.3 % at 0.5
// to 5.5 m, and means of -0.3, +0.1, +0.8, +0.5, +1.8 and -0.5 %. Near the window the strip reads
// within 2 %, as the sensor points there do. Before, the photon lookups of a plan view took the
// image's pixel (0.1 m) as their footprint and the camera's distance into the path: the strip
// read from -2 % at the window to +50 % at the back; and before the gathers that cross the work
// plane kept their measuring mark, the spreads from 2.5 m on were 5.0, 9.1, 9.4 and 12.5 %: the
// light beyond the plane was drawn with a single sky direction. (Strips at other places or under
// the other sky on the same rows reuse the same random streams: they are not independent runs.)
TEST_F(GreyRoomPlanView, RenderingMatchesTheReferenceFromWindowToBackWall) {
    constexpr std::array<int, 4> kPads{0, 7, 13, 21};
    std::array<double, 6> mean{};
    double squares = 0.0;
    for (int pad : kPads) {
        kPad = pad;
        const std::vector<float> image = render_strip(16, 0.0f);
        for (size_t i = 0; i < mean.size(); ++i) {
            const double e = 100.0 * (image_mean(image, rows[i].y) / reference(i, 16) - 1.0);
            mean[i] += e / kPads.size();
            if (i >= 3) squares += e * e;
        }
    }
    const double rms = std::sqrt(squares / (3.0 * kPads.size()));
    RecordProperty("rms_percent", std::to_string(rms));
    // Near the window 2 %; deeper, three spreads of a mean of four strips, rounded up.
    constexpr std::array<double, 6> kTolerance{2.0, 2.0, 4.0, 6.0, 9.0, 10.0};
    for (size_t i = 0; i < mean.size(); ++i) {
        RecordProperty("mean_percent_y" + std::to_string(rows[i].y), std::to_string(mean[i]));
        EXPECT_LT(std::fabs(mean[i]), kTolerance[i]) << "% at y " << rows[i].y << " (mean of the strips)";
    }
    // Root mean square error of the rows from 3.5 m on: about 5 % by the spreads above; before,
    // about 10 %.
    EXPECT_LT(rms, 7.5) << "%";
}

}  // namespace

namespace {

// The plan-view rendering at quality 0 with pixels of 5 cm (a strip 0.4 m wide along the room's
// middle), twice on other random streams. The work plane's picture is filtered within 0.1 m (two
// pixels either side here): its pixels agree between the runs, and the means about the sensor
// rows still match the reference.
class GreyRoomFinePlanView : public GreyRoom {
protected:
    static constexpr int kColumns = 8, kRows = 120;
    static constexpr double kPixel = 0.05, kX0 = 1.8;

    std::vector<float> render(uint32_t seed) {
        document.location.sky_type = 16;
        document.render.quality = 0.0f;
        document.render.width = kColumns;
        document.render.height = kRows;
        document.current_camera.type = 0;
        document.current_camera.plan_view_height = 0.85f;
        document.current_camera.plan_area.set = 1;
        document.current_camera.plan_area.x1 = static_cast<float>(kX0);
        document.current_camera.plan_area.y1 = 0.0f;
        document.current_camera.plan_area.x2 = static_cast<float>(kX0 + kColumns * kPixel);
        document.current_camera.plan_area.y2 = 6.0f;
        bool completed = false;
        std::vector<float> image =
            engine_test::render_luma_percent(document, kColumns, kRows, completed, seed);
        EXPECT_TRUE(completed);
        return image;
    }
};

TEST_F(GreyRoomFinePlanView, PixelsAgreeAcrossRandomStreamsAndKeepTheMean) {
    const std::vector<float> a = render(1), b = render(2);
    ASSERT_EQ(a.size(), b.size());
    double squares = 0.0;
    int lit = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double m = 0.5 * (a[i] + b[i]);
        if (m <= 1.0) continue;
        const double s = (a[i] - b[i]) / (std::sqrt(2.0) * m);
        squares += s * s;
        ++lit;
    }
    ASSERT_GT(lit, kColumns * kRows / 2);
    const double spread = 100.0 * std::sqrt(squares / lit);
    RecordProperty("spread_percent", std::to_string(spread));
    // Unfiltered, a pixel's spread here was 6.8 %; filtered 2.7 %.
    EXPECT_LT(spread, 4.5) << "% (root mean square over the pixels above 1 %)";

    // Each reference row read over the 8 x 2 pixels about it, in both runs (unfiltered -0.3, -0.7,
    // -1.2, -1.2, -1.9 and -2.3 %; filtered -0.4, -0.4, -1.2, -0.5, -1.7 and -2.3 %).
    constexpr std::array<double, 6> kTolerance{2.0, 2.0, 4.0, 6.0, 9.0, 10.0};
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(std::lround((6.0 - rows[i].y) / kPixel));
        double sum = 0.0;
        int n = 0;
        for (int r = row - 1; r < row + 1; ++r)
            for (int c = 0; c < kColumns; ++c, n += 2)
                sum += a[static_cast<size_t>(r * kColumns + c)] + b[static_cast<size_t>(r * kColumns + c)];
        const double e = 100.0 * (sum / n / reference(i, 16) - 1.0);
        RecordProperty("mean_percent_y" + std::to_string(rows[i].y), std::to_string(e));
        EXPECT_LT(std::fabs(e), kTolerance[i]) << "% at y " << rows[i].y;
    }
}

}  // namespace
