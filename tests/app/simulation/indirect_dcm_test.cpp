// Indirect daylight coefficients from backward paths, on the delivered plug-ins: closed forms
// (a closed room under uniform direct light, a grey plane under the sun), the default quality of
// a daylit room against a stored converged run, and a stop request.
//
// tests/data/simulation holds two references of the daylit room, each saying how it was made:
// the converged run (DISABLED_WriteConvergedReference) and the per-direction photon-map runs at
// the highest quality of the earlier way (DISABLED_WritePhotonMapReference, run at the commit
// that still had them). DISABLED_AgainstThePhotonMapReference compares with the latter.

#include "indirect_dcm.h"

#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "export_model.h"
#include "one_sky_points.h"
#include "render_session.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "solmere_test_paths.h"
#include "vorn/bsdf.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"
#include "weather/sky_division.h"

namespace {

using render::TriangleList;

void wall(TriangleList& out, double x0, double y0, double x1, double y1, double z0, double z1) {
    const TriangleList t{{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z0}, {x1, y1, z1}, {x0, y0, z1}};
    out.insert(out.end(), t.begin(), t.end());
}

void horizontal(TriangleList& out, double x0, double y0, double x1, double y1, double z) {
    const TriangleList t{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x0, y1, z}};
    out.insert(out.end(), t.begin(), t.end());
}

// The benchmark's room: 6 x 4 x 3 m, floor 0.3, ceiling 0.8, walls 0.6, a glazed opening
// (transmittance 0.8) from x 1 to 5 and z 0.9 to 2.2 in the south wall.
class Room : public render::ModelGeometrySource {
public:
    static constexpr double W = 6, D = 4, H = 3;

    // Without the opening and in one grey, a closed room.
    explicit Room(bool opening = true, float grey = 0.0f) : opening_(opening), grey_(grey) {
        if (!opening) {
            horizontal(floor_, 0, 0, W, D, 0);
            horizontal(ceiling_, 0, 0, W, D, H);
            wall(walls_, W, 0, W, D, 0, H);
            wall(walls_, W, D, 0, D, 0, H);
            wall(walls_, 0, D, 0, 0, 0, H);
            wall(walls_, 0, 0, W, 0, 0, H);
            return;
        }
        horizontal(floor_, 0, 0, W, D, 0);
        horizontal(ceiling_, 0, 0, W, D, H);
        wall(walls_, W, 0, W, D, 0, H);
        wall(walls_, W, D, 0, D, 0, H);
        wall(walls_, 0, D, 0, 0, 0, H);
        wall(walls_, 0, 0, 1, 0, 0, H);
        wall(walls_, 5, 0, W, 0, 0, H);
        wall(walls_, 1, 0, 5, 0, 0, 0.9);
        wall(walls_, 1, 0, 5, 0, 2.2, H);
        wall(glass_, 1, 0, 5, 0, 0.9, 2.2);
    }

    void build_house_mesh() override {}
    render::HouseMeshView house_mesh() const override {
        render::HouseMeshView v;
        v.floor = &floor_;
        v.ceiling = &ceiling_;
        v.outer_walls = &walls_;
        v.outer_wall_windows = &glass_;
        return v;
    }
    int define_surface_material(vornScene_api& api, render::HouseSurface surface) override {
        const float grey = !opening_                                  ? grey_
                           : surface == render::HouseSurface::floor   ? 0.3f
                           : surface == render::HouseSurface::ceiling ? 0.8f
                                                                      : 0.6f;
        const float c[3] = {grey, grey, grey};
        const int id = api.shader_new("vorn_plastic");
        api.parameter("diffuse", VORN_TYPE_COLOR, c);
        api.shader_end();
        return id;
    }
    int define_glass(vornScene_api& api, render::HouseGlass) override {
        const float c[3] = {0.8f, 0.8f, 0.8f};
        const int id = api.shader_new("vorn_thin_glass");
        api.parameter("transmittance", VORN_TYPE_COLOR, c);
        api.shader_end();
        return id;
    }
    std::size_t furniture_count() const override { return 0; }
    render::FurnitureView furniture(std::size_t) override { return {}; }
    int imported_length_unit() const override { return 0; }
    std::size_t imported_material_count() const override { return 0; }
    std::string imported_material_name(std::size_t) const override { return {}; }
    bool imported_material_is_zone(std::size_t) const override { return false; }
    const TriangleList& imported_triangles(std::size_t) const override { return none_; }
    int define_imported_material(vornScene_api&, std::size_t) override { return 0; }
    void exterior_ground_colour(float out[3]) const override { out[0] = out[1] = out[2] = 0.2f; }

    // Only a floor.
    void floor_only(double half) {
        floor_.clear();
        ceiling_.clear();
        walls_.clear();
        glass_.clear();
        horizontal(floor_, -half, -half, half, half, 0);
    }

    // The whole room moved by (dx, dy) on the ground.
    void shift(double dx, double dy) {
        for (TriangleList* list : {&floor_, &ceiling_, &walls_, &glass_})
            for (vornVector& v : *list) {
                v.x += dx;
                v.y += dy;
            }
    }

private:
    bool opening_;
    float grey_;
    TriangleList floor_, ceiling_, walls_, glass_, none_;
};

const std::string photon_map_reference =
    std::string(SOLMERE_TEST_DATA_DIR) + "/simulation/indirect_dcm_photon_map_reference.txt";
const std::string converged_reference =
    std::string(SOLMERE_TEST_DATA_DIR) + "/simulation/indirect_dcm_converged_reference.txt";

// The reduced case: six work-plane points, and every twelfth sky patch (13 suns, some through the
// opening, some behind the walls).
struct Case {
    std::vector<vornVector> positions{{1.0, 1.0, 0.8}, {3.0, 1.0, 0.8}, {5.0, 1.0, 0.8},
                                      {1.5, 3.0, 0.8}, {3.0, 3.0, 0.8}, {4.5, 3.0, 0.8}};
    std::vector<std::size_t> indices = std::vector<std::size_t>(6, 0);
    std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    std::vector<int> patches;
    std::vector<vornVector> suns;
    Case() {
        const int dc = sky_division::patches_145_dc;
        for (int p = 1; p <= sky_division::patch_count(dc); p += 12) {
            const sky_division::angles a = sky_division::patch_centre(p, dc);
            patches.push_back(p);
            suns.push_back(sky_division::direction(a.theta, a.phi));
        }
    }
};

struct Coefficients {
    std::vector<float> ground;            // per point
    std::vector<std::vector<float>> sun;  // per point, per sun
};

// Ground patch and suns of the case through the computation's indirect steps at the given render
// quality.
bool compute(const Case& c, float quality, Coefficients& out) {
    scene document;
    document.render.quality = quality;
    document.render.new_rendering_method = 1;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    if (!session.usable()) return false;
    QObject context;
    const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
    render::DcmRecordMatrix indirect;
    render::DirectionCoefficientMatrix indirect_sun;
    if (!render::compute_indirect_ground_dcm(session.session(), table, session.quality(), points,
                                             session.geometry(), indirect, &context, {}) ||
        !render::compute_indirect_sun_dcm(session.session(), points, session.geometry(), c.suns,
                                          session.quality(), indirect_sun, &context, {}))
        return false;
    out.ground.clear();
    for (const render::DcmRecord& r : indirect) out.ground.push_back(r[0]);
    out.sun = indirect_sun;
    return true;
}

bool read_reference(const std::string& path, const Case& c, Coefficients& out) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        float g = 0;
        if (!(row >> g)) return false;
        out.ground.push_back(g);
        std::vector<float> values(c.patches.size());
        for (float& v : values)
            if (!(row >> v)) return false;
        out.sun.push_back(values);
    }
    return out.ground.size() == c.positions.size();
}

class IndirectDcmAccuracy : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        if (!engine_test::PluginFolder::delivered_plugins_present())
            GTEST_SKIP() << "the daylight plug-ins are not built";
    }
    engine_test::PluginFolder folder{engine_test::PluginFolder::Kind::delivered};
};

void write_reference(const char* path, const char* how, const Coefficients& r) {
    std::ofstream out(path);
    out.precision(7);
    out << "# Indirect daylight coefficients of the benchmark room (indirect_dcm_test.cpp) at six\n"
           "# work-plane points: per line the ground patch, then the indirect sun at the centres of\n"
           "# sky patches 1, 13, 25, ..., 145 (every twelfth).\n"
        << how;
    for (std::size_t i = 0; i < r.ground.size(); ++i) {
        out << r.ground[i];
        for (float v : r.sun[i]) out << ' ' << v;
        out << '\n';
    }
}

// Writes to the file named by SOLMERE_DCM_REFERENCE_OUT.
TEST_F(IndirectDcmAccuracy, DISABLED_WritePhotonMapReference) {
    const char* path = std::getenv("SOLMERE_DCM_REFERENCE_OUT");
    ASSERT_NE(path, nullptr);
    const Case c;
    Coefficients r;
    ASSERT_TRUE(compute(c, 10.0f, r));
    write_reference(path,
                    "# Made by DISABLED_WritePhotonMapReference at commit b126808: one photon-map run per\n"
                    "# source (256 passes, render quality 10) through the indirect steps.\n",
                    r);
}

// The backward paths with a tenth of the default error and up to 4,000 chunks of 256 paths.
TEST_F(IndirectDcmAccuracy, DISABLED_WriteConvergedReference) {
    const char* path = std::getenv("SOLMERE_DCM_REFERENCE_OUT");
    ASSERT_NE(path, nullptr);
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    render::IndirectDcmSettings settings;
    settings.error_target = 0.003;
    settings.max_chunks = 4000;
    settings.seed = 20261218;
    std::vector<std::vector<float>> values;
    QObject context;
    ASSERT_TRUE(render::compute_indirect_dcm(session.session(), c.positions, c.indices, c.normals,
                                             render::SunDirections(c.suns), true, settings, values, &context,
                                             {}));
    Coefficients r;
    for (const std::vector<float>& v : values) {
        r.ground.push_back(v.back());
        r.sun.emplace_back(v.begin(), v.end() - 1);
    }
    write_reference(path,
                    "# Made by DISABLED_WriteConvergedReference: backward paths to a relative error of\n"
                    "# 0.3 % (root mean square over the coefficients that carry light), seed 20261218.\n",
                    r);
}

// The new coefficients at render quality 0 against a reference, over the ground patch and the
// suns that carry light (at least 1 % of the largest reference value): the mean within 3 %, and
// 95 % of them within 10 %.
void expect_agreement(const std::string& path) {
    const Case c;
    Coefficients reference, now;
    ASSERT_TRUE(read_reference(path, c, reference)) << path;
    ASSERT_TRUE(compute(c, 0.0f, now));
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        pairs.emplace_back(reference.ground[i], now.ground[i]);
        for (std::size_t k = 0; k < c.suns.size(); ++k)
            pairs.emplace_back(reference.sun[i][k], now.sun[i][k]);
    }
    double largest = 0.0;
    for (const auto& [r, v] : pairs) largest = std::max(largest, r);
    ASSERT_GT(largest, 0.0);
    std::vector<double> deviations;
    double sum_reference = 0.0, sum_now = 0.0;
    for (const auto& [r, v] : pairs) {
        if (r < 0.01 * largest) continue;
        deviations.push_back(std::fabs(v / r - 1.0));
        sum_reference += r;
        sum_now += v;
    }
    ASSERT_GE(deviations.size(), 20u);
    std::sort(deviations.begin(), deviations.end());
    const double p95 = deviations[static_cast<std::size_t>(0.95 * (deviations.size() - 1))];
    // The figures the README gives.
    std::printf("sum against the reference %.4f, 95th percentile of deviations %.4f (%zu coefficients)\n",
                sum_now / sum_reference, p95, deviations.size());
    EXPECT_NEAR(sum_now / sum_reference, 1.0, 0.03);
    EXPECT_LE(p95, 0.10);
}

TEST_F(IndirectDcmAccuracy, DaylitRoomAgreesWithAConvergedRun) {
    expect_agreement(converged_reference);
}

// The direct sky aimed at what each point sees against every sample of every patch traced, in the
// daylit room: points on the work plane near the opening and at the back, one facing the opening,
// one facing away from it (which sees no sky) and one tilted towards it. Each point's sky (and
// ground) sum agrees within 0.5 %, each coefficient within 0.01; points sharing a normal get what
// each would alone, and the direct sun and sky in one job what each gives alone.
TEST_F(IndirectDcmAccuracy, DirectSkyAimedAtWhatThePointsSeeAgreesWithEverySampleTraced) {
    scene document;
    document.render.quality = 0.0f;
    document.render.new_rendering_method = 1;
    Room room;
    render::ExportModel model(document, room);
    const double h = std::sqrt(0.5);
    const std::vector<vornVector> positions{{1.0, 0.5, 0.8}, {3.0, 1.5, 0.8}, {5.5, 3.7, 0.8},
                                            {3.0, 2.0, 1.5}, {2.0, 1.0, 1.2}, {4.0, 3.0, 1.0}};
    const std::vector<std::size_t> indices{0, 0, 0, 1, 2, 3};
    const std::vector<vornVector> normals{{0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, -h, h}};
    const render::EvaluationPointLists points{positions, indices, normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    QObject context;
    const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
    render::DcmRecordMatrix aimed, every;
    ASSERT_TRUE(render::compute_direct_sky_dcm(session.session(), table, points, aimed, &context, {}));
    ASSERT_TRUE(render::compute_direct_sky_dcm(session.session(), table, points, every, &context, {}, true));
    ASSERT_EQ(aimed.size(), positions.size());
    // The cells' cosine sums kept for a normal several points share are those each point takes
    // for itself: the same points, each with a normal of its own, get the same records.
    std::vector<vornVector> own_normals;
    for (std::size_t n : indices) own_normals.push_back(normals[n]);
    const std::vector<std::size_t> own{0, 1, 2, 3, 4, 5};
    render::DcmRecordMatrix alone;
    ASSERT_TRUE(render::compute_direct_sky_dcm(session.session(), table, {positions, own, own_normals}, alone,
                                               &context, {}));
    for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(alone[i], aimed[i]) << "point " << i;
    // Both direct parts in one job give what each gives alone.
    const std::vector<vornVector> suns{{0.0, -0.6, 0.8}, {0.3, -0.9, 0.3}, {0.0, 0.6, 0.8}, {0.5, -0.5, 0.7}};
    render::DirectionCoefficientMatrix sun_alone, sun_both;
    render::DcmRecordMatrix sky_both;
    ASSERT_TRUE(render::compute_direct_sun_dcm(session.session(), points, suns, sun_alone, &context, {}));
    ASSERT_TRUE(
        render::compute_direct_dcm(session.session(), table, points, suns, sun_both, sky_both, &context, {}));
    EXPECT_EQ(sun_both, sun_alone);
    EXPECT_EQ(sky_both, aimed);
    double lit = 0.0;
    for (const std::vector<float>& point : sun_both)
        for (float v : point) lit += v;
    EXPECT_GT(lit, 0.0);  // some sun reaches some point
    for (std::size_t i = 0; i < positions.size(); ++i) {
        double sky_aimed = 0.0, sky_every = 0.0;
        for (int p = 1; p < render::dcm_patch_slots; ++p) {
            const double omega = sky_division::patch_solid_angle(p, sky_division::patches_145_dc);
            sky_aimed += aimed[i][p] * omega;
            sky_every += every[i][p] * omega;
            EXPECT_NEAR(aimed[i][p], every[i][p], 0.01) << "point " << i << " patch " << p;
        }
        // The point facing away from the opening sees no sky; the others do.
        EXPECT_EQ(sky_every > 0.01, normals[indices[i]].y <= 0.0) << i;
        EXPECT_NEAR(sky_aimed, sky_every, 0.005 * sky_every) << i;
        EXPECT_NEAR(aimed[i][0], every[i][0], 0.005 * every[i][0] + 1e-6) << "ground of point " << i;
    }
}

// The photon-map runs give the sun about 0.6 of what the paths find in this room, glazed or not
// (where both meet the grey plane's closed form), and the ground patch about 0.85 behind the glass;
// to be run again once they are mended.
TEST_F(IndirectDcmAccuracy, DISABLED_AgainstThePhotonMapReference) {
    expect_agreement(photon_map_reference);
}

// Direct irradiance 1 at every surface of the scene, as one source: what a vertex reflects of it.
class UniformIrradiance : public render::IndirectSources {
public:
    std::size_t size() const override { return 1; }
    void reflect(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay&,
                 double* out) const override {
        vornDirection_record record;
        record.direction = -vertex.normal;
        vornColor f;
        for (int i = 0; i < bsdf.count(); ++i) {
            vornBSDF_sampler* s = bsdf.sampler(i);
            vornColor value;
            if ((s->flags & VORN_BSDF_DIRECT) && s->evaluate(value, record)) f += value;
        }
        const vornColor c = throughput * f;
        out[0] += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    }
};

struct Points {
    std::vector<vornVector> positions;
    std::vector<std::size_t> indices;
    std::vector<vornVector> normals;
    render::EvaluationPointLists lists() const { return {positions, indices, normals}; }
};

// Points facing up 0.3 m apart on the work plane of the daylit room, columns x rows from
// (2.7, 2.1) shifted by `offset` along both axes.
Points work_plane_group(int columns, int rows, double offset = 0.0) {
    Points points{{}, {}, {{0.0, 0.0, 1.0}}};
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            points.positions.push_back({offset + 2.7 + 0.3 * i, offset + 2.1 + 0.3 * j, 0.8});
            points.indices.push_back(0);
        }
    return points;
}

// The indirect coefficients of the points in the closed room of reflectance rho under uniform
// direct light.
void closed_room_coefficients(const Points& points, float rho, std::vector<std::vector<float>>& c) {
    scene document;
    Room room(false, rho);
    render::ExportModel model(document, room);
    render::DcmSession session(model, sky_division::patches_145_dc, points.lists());
    ASSERT_TRUE(session.usable());
    render::IndirectDcmSettings settings;
    settings.error_target = 0.004;
    settings.max_chunks = 400;
    QObject context;
    ASSERT_TRUE(render::compute_indirect_dcm(session.session(), points.positions, points.indices,
                                             points.normals, UniformIrradiance(), false, settings, c,
                                             &context, {}));
}

// Where every surface of a closed room of reflectance rho gets the same direct irradiance E, so
// does every point, and the interreflections add rho / (1 - rho) E everywhere.
TEST_F(IndirectDcmAccuracy, ClosedRoomUnderUniformDirectLightGivesRhoOverOneMinusRho) {
    const Points points{
        {{1.0, 1.0, 0.8}, {4.5, 2.5, 2.0}, {3.0, 2.0, 1.5}}, {0, 0, 1}, {{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}}};
    for (float rho : {0.3f, 0.6f}) {
        std::vector<std::vector<float>> c;
        ASSERT_NO_FATAL_FAILURE(closed_room_coefficients(points, rho, c));
        const double expected = rho / (1.0 - rho);
        ASSERT_EQ(c.size(), 3u);
        for (std::size_t i = 0; i < c.size(); ++i) {
            ASSERT_EQ(c[i].size(), 1u);
            EXPECT_NEAR(c[i][0], expected, 0.02 * expected) << rho << " " << i;
        }
    }
}

// Points close together share their paths' first hits; the closed room's closed form holds for
// each of them, whether the points face up or sideways.
TEST_F(IndirectDcmAccuracy, NeighbouringPointsSharingTheirPathsKeepTheClosedForm) {
    const Points points{{{2.0, 1.5, 0.8},
                         {2.3, 1.5, 0.8},
                         {2.0, 1.8, 0.8},
                         {2.3, 1.8, 0.9},
                         {2.6, 1.6, 1.5},
                         {2.6, 1.9, 1.6}},
                        {0, 0, 0, 0, 1, 1},
                        {{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}}};
    const float rho = 0.5f;
    std::vector<std::vector<float>> c;
    ASSERT_NO_FATAL_FAILURE(closed_room_coefficients(points, rho, c));
    const double expected = rho / (1.0 - rho);
    ASSERT_EQ(c.size(), points.positions.size());
    for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i][0], expected, 0.015 * expected) << i;
}

// Four points of the daylit room within half a metre, with and without sharing their paths, to
// a small error: both ways are unbiased, so they agree within their noise.
TEST_F(IndirectDcmAccuracy, SharedPathsAgreeWithEachPointsOwnInTheDaylitRoom) {
    const Case c;
    const Points points{{{2.0, 1.0, 0.8}, {2.3, 1.0, 0.8}, {2.0, 1.3, 0.8}, {2.3, 1.3, 0.8}},
                        {0, 0, 0, 0},
                        {{0.0, 0.0, 1.0}}};
    scene document;
    Room room;
    render::ExportModel model(document, room);
    render::DcmSession session(model, sky_division::patches_145_dc, points.lists());
    ASSERT_TRUE(session.usable());
    std::vector<std::vector<float>> runs[2];
    for (int shared = 0; shared < 2; ++shared) {
        render::IndirectDcmSettings settings;
        settings.error_target = 0.01;
        settings.max_chunks = 600;
        settings.group_size = shared ? 8 : 1;
        QObject context;
        ASSERT_TRUE(render::compute_indirect_dcm(session.session(), points.positions, points.indices,
                                                 points.normals, render::SunDirections(c.suns), true,
                                                 settings, runs[shared], &context, {}));
    }
    double largest = 0.0, own = 0.0, shared = 0.0;
    for (const auto& point : runs[0])
        for (float v : point) largest = std::max(largest, static_cast<double>(v));
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        for (std::size_t k = 0; k < runs[0][i].size(); ++k) {
            const double a = runs[0][i][k], b = runs[1][i][k];
            if (a < 0.05 * largest) continue;
            own += a;
            shared += b;
            EXPECT_NEAR(b, a, 0.06 * a) << i << " " << k;
        }
    EXPECT_NEAR(shared / own, 1.0, 0.015);
}

// Points far from the scene's origin, whose squares stand off them by more than near ones', share
// their paths as near ones do: a group of work-plane points in the daylit room, and the same in the
// room moved 40 m away, take about as many paths and agree.
TEST_F(IndirectDcmAccuracy, PointsFarFromTheOriginShareTheirPathsAsNearOnesDo) {
    const Case c;
    std::vector<std::vector<float>> runs[2];
    render::IndirectDcmStatistics statistics[2];
    for (int far = 0; far < 2; ++far) {
        const double offset = far ? 40.0 : 0.0;
        scene document;
        Room room;
        room.shift(offset, offset);
        render::ExportModel model(document, room);
        const Points points = work_plane_group(3, 3, offset);
        render::DcmSession session(model, sky_division::patches_145_dc, points.lists());
        ASSERT_TRUE(session.usable());
        render::IndirectDcmSettings settings;
        settings.error_target = 0.02;
        settings.max_chunks = 400;
        QObject context;
        ASSERT_TRUE(render::compute_indirect_dcm(session.session(), points.positions, points.indices,
                                                 points.normals, render::SunDirections(c.suns), true,
                                                 settings, runs[far], &context, {}, &statistics[far]));
    }
    EXPECT_LT(static_cast<double>(statistics[1].paths), 1.5 * static_cast<double>(statistics[0].paths))
        << statistics[0].paths;
    double near_sum = 0.0, far_sum = 0.0;
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        for (std::size_t k = 0; k < runs[0][i].size(); ++k) {
            near_sum += runs[0][i][k];
            far_sum += runs[1][i][k];
        }
    EXPECT_NEAR(far_sum / near_sum, 1.0, 0.03);
}

// A group of work-plane points in the daylit room, run three times, the last on 3 workers instead
// of 16: the coefficients and the standard errors of the points' totals (double sums of every
// chunk), and the points under one sky (the direct part's maps and the reflected paths), are the
// same to the bit, whichever thread finished which chunk first and however many cores the machine
// has (the work is cut into items as for a fixed number of workers).
TEST_F(IndirectDcmAccuracy, RepeatedRunsGiveTheSameNumbersToTheBit) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const Points points = work_plane_group(3, 2);
    render::DcmSession session(model, sky_division::patches_145_dc, points.lists());
    ASSERT_TRUE(session.usable());
    render::IndirectDcmSettings settings;
    settings.strata = 8;
    settings.max_chunks = 16;
    settings.total_weights.assign(c.suns.size() + 1, 1.0);
    render::OneSkySettings sky = render::one_sky_settings(0.0, 0);
    sky.reflected.error_target = 0.02;
    sky.reflected.max_chunks = 16;
    std::vector<std::vector<float>> runs[3];
    render::IndirectDcmStatistics statistics[3];
    std::vector<vornColor> one_sky[3];
    const int workers[3] = {16, 16, 3};
    for (int run = 0; run < 3; ++run) {
        render::override_renderer_thread_count(workers[run]);
        QObject context;
        const bool coefficients_ok = render::compute_indirect_dcm(
            session.session(), points.positions, points.indices, points.normals,
            render::SunDirections(c.suns), true, settings, runs[run], &context, {}, &statistics[run]);
        const bool one_sky_ok =
            render::compute_one_sky_irradiance(session.session(), points.positions, points.indices,
                                               points.normals, sky, one_sky[run], &context, {}, nullptr);
        render::override_renderer_thread_count(0);
        ASSERT_TRUE(coefficients_ok);
        ASSERT_TRUE(one_sky_ok);
    }
    for (int run = 1; run < 3; ++run) {
        EXPECT_EQ(runs[run], runs[0]) << run;
        ASSERT_EQ(statistics[run].total_standard_errors.size(), points.positions.size());
        ASSERT_EQ(one_sky[run].size(), points.positions.size());
        for (std::size_t i = 0; i < points.positions.size(); ++i) {
            EXPECT_EQ(std::memcmp(&statistics[run].total_standard_errors[i],
                                  &statistics[0].total_standard_errors[i], sizeof(double)),
                      0)
                << run << " " << i << " " << statistics[run].total_standard_errors[i] << " "
                << statistics[0].total_standard_errors[i];
            EXPECT_EQ(std::memcmp(&one_sky[run][i], &one_sky[0][i], sizeof(vornColor)), 0)
                << run << " " << i << " " << one_sky[run][i].r << " " << one_sky[0][i].r;
        }
    }
}

// A point facing down over a large grey plane of reflectance rho in the sun at elevation a gets
// rho sin(a) per unit normal irradiance (the plane's radiance is rho E sin(a) / pi); the sun
// below the horizon lights nothing.
TEST_F(IndirectDcmAccuracy, GreyPlaneReflectsTheSunToAPointAbove) {
    scene document;
    document.render.quality = 10.0f;
    document.render.new_rendering_method = 1;
    const float rho = 0.4f;
    Room room(false, rho);
    room.floor_only(500.0);
    render::ExportModel model(document, room);
    const double a30 = M_PI / 6, a70 = 70 * M_PI / 180;
    const std::vector<vornVector> suns{
        {std::cos(a30), 0.0, std::sin(a30)}, {0.0, std::cos(a70), std::sin(a70)}, {0.0, 0.6, -0.8}};
    render::DirectionCoefficientMatrix c;
    QObject context;
    ASSERT_TRUE(render::compute_sensor_point_indirect_sun_dcm(model, {{0.0, 0.0, 1.0}}, {0},
                                                              {{0.0, 0.0, -1.0}}, suns, c, &context, {}, {}));
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].size(), 3u);
    EXPECT_NEAR(c[0][0], rho * std::sin(a30), 0.03 * rho * std::sin(a30));
    EXPECT_NEAR(c[0][1], rho * std::sin(a70), 0.03 * rho * std::sin(a70));
    EXPECT_EQ(c[0][2], 0.0f);
}

// A stop during the indirect part ends it at once: false, and only a small part of the paths.
TEST_F(IndirectDcmAccuracy, StopRequestEndsTheIndirectRun) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    const render::IndirectDcmSettings settings = render::indirect_dcm_settings(1.0);
    std::vector<std::vector<float>> coefficients;
    render::IndirectDcmStatistics statistics;
    QObject context;
    vornScene* scene = session.session().scene;
    int reports = 0;
    const bool ok = render::compute_indirect_dcm(
        session.session(), c.positions, c.indices, c.normals, render::SunDirections(c.suns), true, settings,
        coefficients, &context,
        [&](double) {
            if (++reports == 1) vorn_stop_request(scene);
        },
        &statistics);
    EXPECT_FALSE(ok);
    EXPECT_GE(reports, 1);
    const double most =
        static_cast<double>(c.positions.size()) * settings.max_chunks * settings.strata * settings.strata;
    EXPECT_LT(static_cast<double>(statistics.paths), 0.1 * most);
    vorn_stop_clear(scene);
}

// Sensor points under one sky: a stop request at the first report ends the run long before its
// paths would (the direct part or the first rounds), and it answers false.
TEST_F(IndirectDcmAccuracy, StopRequestEndsTheOneSkyRun) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    const render::OneSkySettings settings = render::one_sky_settings(1.0);
    std::vector<vornColor> irradiance;
    render::OneSkyStatistics statistics;
    QObject context;
    vornScene* scene = session.session().scene;
    int reports = 0;
    const bool ok = render::compute_one_sky_irradiance(
        session.session(), c.positions, c.indices, c.normals, settings, irradiance, &context,
        [&](double) {
            if (++reports == 1) vorn_stop_request(scene);
        },
        &statistics);
    EXPECT_FALSE(ok);
    EXPECT_GE(reports, 1);
    const double most = static_cast<double>(c.positions.size()) * settings.reflected.max_chunks *
                        settings.reflected.strata * settings.reflected.strata;
    EXPECT_LT(static_cast<double>(statistics.paths), 0.1 * most);
    vorn_stop_clear(scene);
}

// At the highest quality the samples of zones aim at the lowest quality's error: the same six
// points as zone samples take far fewer paths than as sensor points, and agree with them within
// that error.
TEST_F(IndirectDcmAccuracy, ZoneSamplesUnderOneSkyAimAtTheLowestQualitysError) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    std::vector<vornColor> values[2];
    render::OneSkyStatistics statistics[2];
    for (int zone = 0; zone < 2; ++zone) {
        const render::OneSkySettings settings =
            render::one_sky_settings(1.0, 0, zone ? 0 : static_cast<std::size_t>(-1));
        QObject context;
        ASSERT_TRUE(render::compute_one_sky_irradiance(session.session(), c.positions, c.indices, c.normals,
                                                       settings, values[zone], &context, {},
                                                       &statistics[zone]));
    }
    EXPECT_LT(3 * statistics[1].paths, statistics[0].paths);
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        const double a = values[0][i].r + values[0][i].g + values[0][i].b;
        const double b = values[1][i].r + values[1][i].g + values[1][i].b;
        EXPECT_NEAR(b, a, 0.06 * a) << i;
    }
}

// Sensor points under one sky, aiming at 1 % so that they stop after few chunks, where a spread
// of few chunk means is least sure: each point's own standard error says what the spread of runs
// on other seeds is (their root mean square ratio over the six points of the daylit room within
// a quarter; twenty runs give it to about a fifteenth), and no run lies further from the runs'
// mean than four of its estimates.
TEST_F(IndirectDcmAccuracy, OneSkyErrorEstimateTellsTheSpreadOfRuns) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    constexpr int runs = 20;
    const std::size_t n = c.positions.size();
    const auto luminance = [](const vornColor& v) { return 0.299 * v.r + 0.587 * v.g + 0.114 * v.b; };
    std::vector<std::vector<double>> values(n), estimates(n);
    for (int seed = 0; seed < runs; ++seed) {
        render::OneSkySettings settings = render::one_sky_settings(0.0, static_cast<std::uint64_t>(seed));
        settings.reflected.error_target = 0.01;
        std::vector<vornColor> irradiance, errors;
        QObject context;
        ASSERT_TRUE(render::compute_one_sky_irradiance(session.session(), c.positions, c.indices, c.normals,
                                                       settings, irradiance, &context, {}, nullptr, &errors));
        ASSERT_EQ(irradiance.size(), n);
        ASSERT_EQ(errors.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            values[i].push_back(luminance(irradiance[i]));
            estimates[i].push_back(luminance(errors[i]));
        }
    }
    double ratio_squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double mean = 0.0, estimate = 0.0;
        for (int k = 0; k < runs; ++k) {
            mean += values[i][k] / runs;
            estimate += estimates[i][k] / runs;
        }
        double squares = 0.0;
        for (int k = 0; k < runs; ++k) squares += (values[i][k] - mean) * (values[i][k] - mean);
        const double spread = std::sqrt(squares / (runs - 1));
        ASSERT_GT(estimate, 0.0) << i;
        ratio_squares += (spread / estimate) * (spread / estimate);
        for (int k = 0; k < runs; ++k)
            EXPECT_LT(std::fabs(values[i][k] - mean), 4.0 * estimates[i][k]) << i << " " << k;
    }
    const double ratio = std::sqrt(ratio_squares / static_cast<double>(n));
    RecordProperty("spread_over_estimate", std::to_string(ratio));
    EXPECT_GT(ratio, 0.75);
    EXPECT_LT(ratio, 1.25);
}

// The same for the daylight coefficients of zone samples (genzonedcm's points): at the highest
// quality they take far fewer paths than sensor points, and the sum of their coefficients agrees.
TEST_F(IndirectDcmAccuracy, ZoneSamplesCoefficientsAimAtTheLowestQualitysError) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    render::DcmRecordMatrix indirect[2];
    render::DirectionCoefficientMatrix sun[2];
    render::IndirectDcmStatistics statistics[2];
    std::vector<vornVector> centres;
    for (int p = 1; p <= 145; ++p) {
        const auto a = sky_division::patch_centre(p, sky_division::patches_145_dc);
        centres.push_back(sky_division::direction(a.theta, a.phi));
    }
    for (int zone = 0; zone < 2; ++zone) {
        QObject context;
        ASSERT_TRUE(render::compute_indirect_all_dcm(session.session(), points, centres, 1.0, indirect[zone],
                                                     sun[zone], &context, {}, &statistics[zone],
                                                     zone ? 0 : static_cast<std::size_t>(-1), &c.suns));
    }
    EXPECT_LT(2 * statistics[1].paths, statistics[0].paths);
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        double a = indirect[0][i][0], b = indirect[1][i][0];
        for (std::size_t k = 0; k < c.suns.size(); ++k) {
            a += sun[0][i][k];
            b += sun[1][i][k];
        }
        EXPECT_NEAR(b, a, 0.06 * a) << i;
    }
}

// The annual metrics' settings weigh a CIE overcast sky of unit horizontal illuminance: its
// patches' light on a level plane sums to 1 (within the patches' discretisation), the horizon a
// third as bright as the zenith, the ground of reflectance 0.2 over its half of the sphere; the
// target halves from the lowest quality to the highest, and a point may take as many paths as
// with each patch to the daylight factor's target.
TEST(AnnualIndirectDcmSettings, WeighAnOvercastSkyOfUnitHorizontalIlluminance) {
    const int dc = sky_division::patches_145_dc;
    for (double quality : {0.0, 0.5, 1.0}) {
        const render::IndirectDcmSettings s = render::annual_indirect_dcm_settings(quality);
        const render::IndirectDcmSettings patchwise = render::indirect_dcm_settings(quality);
        ASSERT_EQ(s.sky_weights.size(), 146u);
        double horizontal = 0.0;
        for (int p = 1; p <= 145; ++p) {
            const double altitude = 0.5 * M_PI - sky_division::patch_centre(p, dc).theta;
            horizontal += s.sky_weights[static_cast<std::size_t>(p)] * std::sin(altitude);
        }
        EXPECT_NEAR(horizontal, 1.0, 0.01) << quality;
        EXPECT_NEAR(s.sky_weights[0], 0.4, 1e-12);
        const double zenith = s.sky_weights[145] / sky_division::patch_solid_angle(145, dc);
        const double low = s.sky_weights[1] / sky_division::patch_solid_angle(1, dc);
        const double low_altitude = 0.5 * M_PI - sky_division::patch_centre(1, dc).theta;
        EXPECT_NEAR(low / zenith, (1.0 + 2.0 * std::sin(low_altitude)) / 3.0, 1e-6);
        EXPECT_EQ(s.total_min_chunks, s.min_chunks);
        EXPECT_GE(static_cast<double>(s.max_chunks) * s.strata * s.strata,
                  static_cast<double>(patchwise.max_chunks) * patchwise.strata * patchwise.strata);
    }
    EXPECT_NEAR(render::annual_indirect_dcm_settings(1.0).error_target,
                0.5 * render::annual_indirect_dcm_settings(0.0).error_target, 1e-12);
}

// Sensor points judged under the annual metrics' sky: each point's illuminance under it (its
// coefficients weighted so) ends within the target of its standard error or at the most chunks,
// with fewer paths than each patch to the daylight factor's target takes.
TEST_F(IndirectDcmAccuracy, SensorPointsUnderTheAnnualSkyMeetTheirTarget) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    std::vector<vornVector> centres;
    for (int p = 1; p <= 145; ++p) {
        const auto a = sky_division::patch_centre(p, sky_division::patches_145_dc);
        centres.push_back(sky_division::direction(a.theta, a.phi));
    }
    const render::IndirectDcmSettings annual = render::annual_indirect_dcm_settings(0.0);
    const render::IndirectDcmSettings patchwise = render::indirect_dcm_settings(0.0);
    render::DcmRecordMatrix indirect[2];
    render::DirectionCoefficientMatrix sun[2];
    render::IndirectDcmStatistics statistics[2];
    for (int k = 0; k < 2; ++k) {
        QObject context;
        ASSERT_TRUE(render::compute_indirect_all_dcm(
            session.session(), points, centres, 0.0, indirect[k], sun[k], &context, {}, &statistics[k],
            static_cast<std::size_t>(-1), &c.suns, nullptr, k ? &patchwise : &annual));
    }
    EXPECT_LT(statistics[0].paths, statistics[1].paths);
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        double total = annual.sky_weights[0] * indirect[0][i][0];
        for (std::size_t p = 1; p < annual.sky_weights.size(); ++p)
            total += annual.sky_weights[p] * indirect[0][i][p];
        ASSERT_GT(total, 0.0) << i;
        EXPECT_LE(statistics[0].total_standard_errors[i],
                  annual.error_target * std::max(total, annual.error_floor) * (1.0 + 1e-9))
            << i;
        // The two targets' estimates of the same light agree within their noise.
        double patchwise_total = annual.sky_weights[0] * indirect[1][i][0];
        for (std::size_t p = 1; p < annual.sky_weights.size(); ++p)
            patchwise_total += annual.sky_weights[p] * indirect[1][i][p];
        EXPECT_NEAR(total, patchwise_total, 0.1 * patchwise_total) << i;
    }
}

// Zone samples keep the daylight factor's paths under the annual metrics' settings: the same
// coefficients to the bit as with each patch to the lowest quality's target.
TEST_F(IndirectDcmAccuracy, ZoneSamplesKeepTheirPathsUnderTheAnnualSettings) {
    const Case c;
    scene document;
    Room room;
    render::ExportModel model(document, room);
    const render::EvaluationPointLists points{c.positions, c.indices, c.normals};
    render::DcmSession session(model, sky_division::patches_145_dc, points);
    ASSERT_TRUE(session.usable());
    std::vector<vornVector> centres;
    for (int p = 1; p <= 145; ++p) {
        const auto a = sky_division::patch_centre(p, sky_division::patches_145_dc);
        centres.push_back(sky_division::direction(a.theta, a.phi));
    }
    render::IndirectDcmSettings annual = render::annual_indirect_dcm_settings(0.0);
    render::IndirectDcmSettings patchwise = render::indirect_dcm_settings(0.0);
    for (render::IndirectDcmSettings* s : {&annual, &patchwise}) {
        s->relaxed_from = 0;
        s->relaxed_error_target = render::indirect_dcm_settings(0.0).error_target;
        s->relaxed_max_chunks = render::indirect_dcm_settings(0.0).max_chunks;
    }
    render::DcmRecordMatrix indirect[2];
    render::DirectionCoefficientMatrix sun[2];
    for (int k = 0; k < 2; ++k) {
        QObject context;
        ASSERT_TRUE(render::compute_indirect_all_dcm(session.session(), points, centres, 0.0, indirect[k],
                                                     sun[k], &context, {}, nullptr, 0, &c.suns, nullptr,
                                                     k ? &patchwise : &annual));
    }
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        EXPECT_EQ(0, std::memcmp(indirect[0][i].data(), indirect[1][i].data(), sizeof(indirect[0][i]))) << i;
        EXPECT_EQ(sun[0][i], sun[1][i]) << i;
    }

    // Sensor points and zone samples in one run of the per-patch settings: the sensor points take
    // 8 chunks before their error counts (after 4, those that stopped had read low by chance), the
    // zone samples still 4.
    render::IndirectDcmSettings mixed = render::indirect_dcm_settings(0.0);
    mixed.relaxed_from = 3;
    mixed.error_target = mixed.relaxed_error_target = 1.0;  // any error: every point stops at its least
    render::IndirectDcmStatistics statistics;
    QObject context;
    ASSERT_TRUE(render::compute_indirect_all_dcm(session.session(), points, centres, 0.0, indirect[0], sun[0],
                                                 &context, {}, &statistics, 3, &c.suns, nullptr, &mixed));
    ASSERT_EQ(statistics.chunks.size(), c.positions.size());
    for (std::size_t i = 0; i < c.positions.size(); ++i)
        if (i < 3)
            EXPECT_EQ(statistics.chunks[i], 8) << i;
        else
            EXPECT_EQ(statistics.chunks[i], 4) << i;
}

}  // namespace

// The table of shadow-ray outcomes: a record's byte ends the same whatever the order of the
// outcomes; the guide shows only what a snapshot took; cells are told apart by the side they
// face; a full table makes no more cells.
TEST(VisibilityTable, RecordsOutcomesInAnyOrderAndGuidesFromTheSnapshot) {
    using render::VisibilityTable;
    VisibilityTable table(3, 2);
    const std::uint64_t floor_cell = VisibilityTable::cell({1.1, 2.1, 0.0}, {0.0, 0.0, 1.0});
    EXPECT_EQ(floor_cell, VisibilityTable::cell({1.2, 2.2, 0.0}, {0.0, 0.1, 0.9}));
    const std::uint64_t underside = VisibilityTable::cell({1.1, 2.1, 0.0}, {0.0, 0.0, -1.0});
    EXPECT_NE(floor_cell, underside);

    std::uint8_t* r = table.record(floor_cell);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(table.record(floor_cell), r);
    EXPECT_EQ(table.guide(floor_cell), nullptr);
    for (int i = 0; i < 200; ++i) VisibilityTable::note(r + 0, false);
    for (int i = 0; i < 40; ++i) VisibilityTable::note(r + 1, i == 3);
    VisibilityTable::note(r + 2, false);
    EXPECT_EQ(r[0], VisibilityTable::count_mask);
    EXPECT_EQ(r[1], VisibilityTable::passed | 40);

    std::uint8_t a = 0, b = 0;
    for (bool through : {false, true, false}) VisibilityTable::note(&a, through);
    for (bool through : {true, false, false}) VisibilityTable::note(&b, through);
    EXPECT_EQ(a, b);

    table.snapshot();
    const std::uint8_t* g = table.guide(floor_cell);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(VisibilityTable::blocked(g[0]));
    EXPECT_FALSE(VisibilityTable::blocked(g[1]));  // one ray passed
    EXPECT_FALSE(VisibilityTable::blocked(g[2]));  // too few rays to tell
    VisibilityTable::note(r + 2, true);
    EXPECT_FALSE(g[2] & VisibilityTable::passed);  // the guide waits for the next snapshot

    EXPECT_NE(table.record(underside), nullptr);
    EXPECT_EQ(table.record(VisibilityTable::cell({5.0, 5.0, 0.0}, {0.0, 0.0, 1.0})), nullptr);
}

// The sorted guide: a cell's sources open first (passed, or too few rays to tell), then those
// blocked, then those blocked throughout (for many rays more), each class in source order;
// the record's look-up hands out the same; a cell made after the snapshot has no guide.
TEST(VisibilityTable, SortsEachCellsSourcesOpenBlockedAndBlockedThroughout) {
    using render::VisibilityTable;
    VisibilityTable table(5, 4);
    const std::uint64_t key = VisibilityTable::cell({0.3, 0.3, 0.0}, {0.0, 0.0, 1.0}, 0.5);
    std::uint8_t* r = table.record(key);
    ASSERT_NE(r, nullptr);
    const int misses[5] = {200, 0, 40, 3, 127};  // source 1: one ray that passed
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < misses[k]; ++i) VisibilityTable::note(r + k, false);
    VisibilityTable::note(r + 1, true);
    table.snapshot();
    EXPECT_EQ(table.sorted(key).order, nullptr);  // not sorted yet
    table.sort_guide();

    const VisibilityTable::Sorted s = table.sorted(key);
    ASSERT_NE(s.order, nullptr);
    ASSERT_EQ(s.open, 2);
    ASSERT_EQ(s.blocked, 1);
    const std::vector<int> order(s.order, s.order + 5);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0, 4}));
    EXPECT_TRUE(VisibilityTable::blocked_throughout(s.guide[0]));
    EXPECT_FALSE(VisibilityTable::blocked_throughout(s.guide[2]));
    // Another blocked ray changes nothing a guide blocked throughout tells; a pass would.
    EXPECT_TRUE(VisibilityTable::settled(s.guide, 0, false));
    EXPECT_FALSE(VisibilityTable::settled(s.guide, 0, true));
    EXPECT_FALSE(VisibilityTable::settled(s.guide, 2, false));

    VisibilityTable::Sorted looked_up;
    EXPECT_EQ(table.record(key, &looked_up), r);
    EXPECT_EQ(looked_up.order, s.order);
    VisibilityTable::Sorted fresh;
    EXPECT_NE(table.record(VisibilityTable::cell({3.3, 0.3, 0.0}, {0.0, 0.0, 1.0}, 0.5), &fresh), nullptr);
    EXPECT_EQ(fresh.guide, nullptr);
    EXPECT_EQ(fresh.order, nullptr);
}
