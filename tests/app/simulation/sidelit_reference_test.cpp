// The daylight factor of a side-lit room against an outside reference (tests/data/sidelit_room):
// a depth-unlimited Radiance reference of 117 points under the CIE overcast sky with a sharp
// horizon, split into the direct and the interreflected part. The room is imported from its OBJ
// file as a user imports a model, and evaluated through the program's sensor-point path.
// With SOLMERE_ACCURACY_TABLE set, the tests print each row's values for the accuracy tables
// (lines SIDELIT: quality, row, reference and program, total and interreflected, and the largest
// error of a point of the row); SOLMERE_ACCURACY_QUALITY sets the stored quality (0 to 10) of
// SideLitReference.ForTheTables.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "engine_test_support.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "io/imported_model.h"
#include "scene.h"
#include "sky_illuminance.h"
#include "solmere_test_paths.h"
#include "surface_material.h"

namespace {

using engine_test::PluginFolder;

struct ReferencePoint {
    double x = 0, y = 0, z = 0, total = 0, direct = 0, interreflected = 0;
};

std::vector<ReferencePoint> read_reference() {
    std::vector<ReferencePoint> out;
    QFile f(QStringLiteral(SOLMERE_TEST_DATA_DIR "/sidelit_room/df_reference_sharp_horizon.csv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QStringList head;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList v = line.split(',');
        if (head.isEmpty()) {
            head = v;
            continue;
        }
        auto at = [&](const char* name) {
            const qsizetype k = head.indexOf(QString::fromLatin1(name));
            return k >= 0 && k < v.size() ? v[k].toDouble() : 0.0;
        };
        out.push_back({at("x"), at("y"), at("z"), at("total"), at("direct"), at("interreflected")});
    }
    return out;
}

class SideLitReference : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        if (!PluginFolder::delivered_plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
        reference = read_reference();
        ASSERT_EQ(reference.size(), 117u) << "tests/data/sidelit_room/df_reference_sharp_horizon.csv";
        for (const ReferencePoint& r : reference) points.push_back({r.x, r.y, r.z});
    }

    // Daylight factors (%) at the points, facing up, of the room in `obj` (a file of the fixture)
    // imported as the program imports a model, under the CIE overcast sky over a ground of 0.2.
    std::vector<float> daylight_factors(const char* obj, float quality,
                                        const render::SensorPointRun& run = {},
                                        std::vector<float>* errors = nullptr) {
        scene document;
        EXPECT_TRUE(document.imported.import_obj(QStringLiteral(SOLMERE_TEST_DATA_DIR "/sidelit_room/") +
                                                 QString::fromLatin1(obj)));
        document.imported_flag = 1;
        // The reference's pane is Radiance glass of index 1.52 (the MTL file gives no index, and
        // an imported pane takes 1.5: 0.3 % less light near the window).
        for (imported_material& m : document.imported.materials())
            if (m.kind == glass_surface) m.ior = 1.52f;
        for (float& c :
             document.building.surface_materials.surfaces[surface_material_set::exterior_ground].colour)
            c = 0.2f;
        document.location.sky_type = 16;  // CIE overcast
        document.render.result_type = 2;  // daylight factor
        document.render.quality = quality;
        std::unique_ptr<render::ModelGeometrySource> geometry = render::make_geometry_source(document);
        EXPECT_TRUE(geometry);
        if (!geometry) return std::vector<float>(points.size(), 0.0f);
        render::ExportModel model(document, *geometry);
        const std::vector<std::size_t> indices(points.size(), 0);
        const std::vector<vornVector> normals{{0, 0, 1}};
        std::vector<float> values;
        float diffuse[3] = {0, 0, 0};
        float sky = 0.0f;
        EXPECT_TRUE(render::compute_sensor_point_illuminance(model, points, indices, normals, values, diffuse,
                                                             sky, nullptr, {}, {}, run, errors));
        values.resize(points.size(), 0.0f);
        return values;
    }

    // Per row (distance from the window): the reference's and the program's mean total and
    // interreflected part, and the largest relative error of a point's total in the row.
    struct Row {
        double y = 0, reference = 0, value = 0, reference_inter = 0, value_inter = 0, worst = 0;
        int n = 0;
    };
    std::vector<Row> rows(const std::vector<float>& total, const std::vector<float>& black) const {
        std::map<double, Row> by_y;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            Row& r = by_y[reference[i].y];
            r.y = reference[i].y;
            r.reference += reference[i].total;
            r.value += total[i];
            r.reference_inter += reference[i].interreflected;
            r.value_inter += total[i] - black[i];
            const double e = total[i] / reference[i].total - 1.0;
            if (std::fabs(e) > std::fabs(r.worst)) r.worst = e;
            ++r.n;
        }
        std::vector<Row> out;
        for (auto& [y, r] : by_y) out.push_back(r);
        return out;
    }

    void print_rows(float quality, const std::vector<float>& total, const std::vector<float>& black) const {
        if (!std::getenv("SOLMERE_ACCURACY_TABLE")) return;
        for (const Row& r : rows(total, black))
            std::printf(
                "SIDELIT q%g y %.1f total %.4f %.4f %+.2f%% inter %.4f %.4f %+.2f%% worst point %+.2f%%\n",
                quality, r.y, r.reference / r.n, r.value / r.n, 100.0 * (r.value / r.reference - 1.0),
                r.reference_inter / r.n, r.value_inter / r.n,
                100.0 * (r.value_inter / r.reference_inter - 1.0), 100.0 * r.worst);
        std::fflush(stdout);
    }

    PluginFolder folder{PluginFolder::Kind::delivered};
    std::vector<ReferencePoint> reference;
    std::vector<vornVector> points;
};

// At the default quality (0) every point's daylight factor lies within 2 % of the reference (its
// direct part too), and the interreflected part (the room with black surfaces subtracted) within
// 2 % of it on every row.
TEST_F(SideLitReference, DefaultQualityMatchesTheReference) {
    std::vector<float> errors;
    const std::vector<float> total = daylight_factors("room.obj", 0.0f, {}, &errors);
    const std::vector<float> black = daylight_factors("room_black.obj", 0.0f);
    print_rows(0.0f, total, black);
    for (std::size_t i = 0; i < reference.size(); ++i) {
        EXPECT_NEAR(total[i], reference[i].total, 0.02 * reference[i].total)
            << "x " << reference[i].x << " y " << reference[i].y;
        EXPECT_NEAR(black[i], reference[i].direct, 0.02 * reference[i].direct)
            << "direct, x " << reference[i].x << " y " << reference[i].y;
        // Each point's own error estimate: the default quality's target, 0.32 % of the value (of
        // 1 % where the value is below it).
        EXPECT_LE(errors[i], 0.0035 * std::max(1.0, static_cast<double>(total[i]))) << i;
    }
    for (const Row& r : rows(total, black))
        EXPECT_NEAR(r.value_inter, r.reference_inter, 0.02 * r.reference_inter) << "row y " << r.y;
}

// At the highest quality (100 in the window, stored 10) every point within 1 % of the reference.
TEST_F(SideLitReference, HighestQualityMatchesTheReferenceWithinOnePercent) {
    const std::vector<float> total = daylight_factors("room.obj", 10.0f);
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_NEAR(total[i], reference[i].total, 0.01 * reference[i].total)
            << "x " << reference[i].x << " y " << reference[i].y;
}

// Measurement aid (not a check): the rows at SOLMERE_ACCURACY_QUALITY, for the accuracy tables.
TEST_F(SideLitReference, ForTheTables) {
    if (!std::getenv("SOLMERE_ACCURACY_TABLE")) GTEST_SKIP() << "set SOLMERE_ACCURACY_TABLE to measure";
    const char* q = std::getenv("SOLMERE_ACCURACY_QUALITY");
    const float quality = q ? static_cast<float>(std::atof(q)) : 0.0f;
    const std::vector<float> total = daylight_factors("room.obj", quality);
    const std::vector<float> black = daylight_factors("room_black.obj", quality);
    print_rows(quality, total, black);
    double worst = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::fabs(total[i] / reference[i].total - 1.0));
    std::printf("SIDELIT q%g largest point error %.2f%%\n", quality, 100.0 * worst);
}

}  // namespace
