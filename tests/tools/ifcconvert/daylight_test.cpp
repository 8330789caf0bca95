// An IFC model through the converter, the import and the daylight simulation: a closed room lit
// only through its window's pane gets daylight behind the window.

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export_model.h"
#include "io/imported_model.h"
#include "io/model_import.h"
#include "process.h"
#include "project_geometry_source.h"
#include "scene.h"
#include "sky_illuminance.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"

namespace {

bool plugins_present() {
    const std::string bin = SOLMERE_BIN_DIR;
    return file_exists(bin + "/vornObrant_dovuvuda.so") && file_exists(bin + "/vornappm.so");
}

// The IFC file through the converter and the import, for daylight factors under the overcast sky
// at the lowest quality.
void import_for_daylight(const std::string& ifc, scene& document) {
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    TempFolder work;
    std::vector<std::string> args;
    for (const QString& a :
         ifc_converter_arguments(QString::fromStdString(ifc), QString::fromStdString(work.file("model.obj"))))
        args.push_back(a.toStdString());
    const ProcessResult converted =
        run_process(std::string(SOLMERE_BIN_DIR) + "/ifcconvert", args, work.path());
    ASSERT_EQ(converted.exit_code, 0) << converted.err;
    ASSERT_TRUE(document.imported.import_obj(QString::fromStdString(work.file("model.obj"))));
    document.imported_flag = 1;
    document.location.sky_type = 16;  // CIE overcast
    document.render.result_type = 2;  // daylight factor
    document.render.quality = 0.0f;
}

// The products of an IFC file by GlobalId: their types as the file spells them.
std::map<std::string, std::string> types_by_guid(const std::string& text) {
    std::map<std::string, std::string> out;
    static const std::regex instance(R"(#\d+\s*=\s*(IFC\w+)\('([0-9A-Za-z_$]{22})')");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), instance); it != std::sregex_iterator();
         ++it)
        out[(*it)[2]] = (*it)[1];
    return out;
}

std::string guid_of_material(const std::string& name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? std::string() : name.substr(colon + 1, 22);
}

// Daylight factors at the points, with few rays.
std::vector<float> daylight_factors(scene& document, const std::vector<vornVector>& points) {
    render::ModelRendererMaterials materials;
    render::ProjectGeometrySource source(document, materials);
    render::ExportModel model(document, source);
    const std::vector<std::size_t> normal_of(points.size(), 0);
    const std::vector<vornVector> up = {{0, 0, 1}};
    std::vector<float> df;
    float diffuse[3] = {0, 0, 0}, sky = 0;
    EXPECT_TRUE(render::compute_sensor_point_illuminance(model, points, normal_of, up, df, diffuse, sky,
                                                         nullptr, {}, {}));
    return df;
}

TEST(ImportedIfcDaylight, TheRoomGetsDaylightThroughItsWindow) {
    if (!plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
    scene document;
    ASSERT_NO_FATAL_FAILURE(import_for_daylight(SOLMERE_TEST_DATA_DIR "/ifc/window_room.ifc", document));
    // Facing up at desk height: behind the window, and in the far corner.
    const std::vector<vornVector> points = {{2.0, 1.0, 0.85}, {3.5, 3.5, 0.85}};
    const std::vector<float> df = daylight_factors(document, points);
    ASSERT_EQ(df.size(), points.size());
    // Through a 1.5 x 1.2 m pane of 70 % a metre away the sky alone gives some per cent.
    EXPECT_GT(df[0], 0.5f);
    EXPECT_LT(df[0], 20.0f);
    EXPECT_LT(df[1], df[0]);
}

// The architect's house: its opaque surfaces state no reflectance (only a viewer's colours, white
// for the walls), so they come in with the design values, walls 0.5 and floors 0.2; behind its
// north window the daylight factor is within 10 % of the same house with the values of its kinds
// of surface set by hand, and below what the viewer's colours taken as reflectances gave.
TEST(ImportedIfcDaylight, TheArchitectsHouseReadsAsWithTheDesignValuesSetByHand) {
    if (!plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
    const std::string ifc = SOLMERE_TEST_DATA_DIR "/ifc/fzk_haus_ifc4.ifc";
    scene document;
    ASSERT_NO_FATAL_FAILURE(import_for_daylight(ifc, document));
    const std::map<std::string, std::string> types = types_by_guid(read_file(ifc));
    auto& list = document.imported.materials();
    const auto& meshes = document.imported.meshes();
    // By hand: every opaque surface by what it is, from its product's type and where it faces.
    int walls = 0, floors = 0;
    std::vector<float> hand_values(list.size(), -1.0f);
    for (std::size_t i = 0; i < list.size(); ++i) {
        imported_material& m = list[i];
        if (m.kind == glass_surface || meshes[i].triangles.size() < 3) continue;
        const auto type = types.find(guid_of_material(m.name));
        ASSERT_NE(type, types.end()) << m.name;
        double up = 0, area = 0;
        const auto& t = meshes[i].triangles;
        for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
            const vornVector n = (t[k + 1] - t[k]).cross(t[k + 2] - t[k]);
            area += n.length();
            up += n.z;
        }
        up /= area;
        const bool roof = type->second == "IFCSLAB" && m.name.find("Dach") != std::string::npos;
        float by_hand = 0.5f;
        if (type->second == "IFCSITE")
            by_hand = 0.2f;
        else if (roof)  // the undersides of the roof are the attic's ceiling
            by_hand = up < -0.05 ? 0.7f : 0.2f;
        else if (type->second == "IFCSLAB" || type->second == "IFCSTAIR")
            by_hand = up > 0.7 ? 0.2f : up < -0.7 ? 0.7f : 0.5f;
        if (type->second == "IFCWALLSTANDARDCASE") {
            EXPECT_FLOAT_EQ(m.color[0], 0.5f) << m.name;
            ++walls;
        }
        if (type->second == "IFCSLAB" && up > 0.7 && !roof) {
            EXPECT_FLOAT_EQ(m.color[0], 0.2f) << m.name;
            ++floors;
        }
        hand_values[i] = by_hand;
    }
    EXPECT_EQ(walls, 13);
    EXPECT_GE(floors, 2);

    // Behind the middle north window of the ground floor (y 9.83), 1.0, 2.3 and 3.8 m into the room.
    const std::vector<vornVector> points = {{5.66, 8.73, 0.85}, {5.66, 7.43, 0.85}, {5.66, 5.93, 0.85}};
    const std::vector<float> imported = daylight_factors(document, points);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (hand_values[i] >= 0)
            for (float& c : list[i].color) c = hand_values[i];
    const std::vector<float> hand = daylight_factors(document, points);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (hand_values[i] >= 0) std::copy(list[i].view_color(), list[i].view_color() + 3, list[i].color);
    const std::vector<float> viewer = daylight_factors(document, points);
    ASSERT_EQ(imported.size(), points.size());
    ASSERT_EQ(hand.size(), points.size());
    ASSERT_EQ(viewer.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        std::printf("DF at %.1f m: imported %.2f %%, by hand %.2f %%, viewer's colours %.2f %%\n",
                    9.73 - points[k].y, imported[k], hand[k], viewer[k]);
        EXPECT_GT(hand[k], 0.1f);
        EXPECT_LT(std::fabs(imported[k] - hand[k]), 0.1f * hand[k]) << k;
    }
    EXPECT_GT(viewer[2], 1.1f * hand[2]);  // white walls deep in the room
}

}  // namespace
