// An IFC model through the converter, the import and the daylight simulation: a closed room lit
// only through its window's pane gets daylight behind the window.

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "export_model.h"
#include "model/io/model_import.h"
#include "model/scene.h"
#include "process.h"
#include "project_geometry_source.h"
#include "sky_illuminance.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"

namespace {

bool plugins_present() {
    const std::string bin = SOLMERE_BIN_DIR;
    return file_exists(bin + "/vornObrant_dovuvuda.so") && file_exists(bin + "/vornappm.so");
}

TEST(ImportedIfcDaylight, TheRoomGetsDaylightThroughItsWindow) {
    if (!plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    TempFolder work;
    std::vector<std::string> args;
    for (const QString& a :
         ifc_converter_arguments(QStringLiteral(SOLMERE_TEST_DATA_DIR "/ifc/window_room.ifc"),
                                 QString::fromStdString(work.file("room.obj"))))
        args.push_back(a.toStdString());
    const ProcessResult converted =
        run_process(std::string(SOLMERE_BIN_DIR) + "/ifcconvert", args, work.path());
    ASSERT_EQ(converted.exit_code, 0) << converted.err;

    scene document;
    ASSERT_TRUE(document.imported.import_obj(QString::fromStdString(work.file("room.obj"))));
    document.imported_flag = 1;
    document.location.sky_type = 16;  // CIE overcast
    document.render.result_type = 2;  // daylight factor
    document.render.quality = 0.0f;
    render::ModelRendererMaterials materials;
    render::ProjectGeometrySource source(document, materials);
    render::ExportModel model(document, source);
    // Facing up at desk height: behind the window, and in the far corner.
    const std::vector<vornVector> points = {{2.0, 1.0, 0.85}, {3.5, 3.5, 0.85}};
    const std::vector<std::size_t> normal_of(points.size(), 0);
    const std::vector<vornVector> up = {{0, 0, 1}};
    std::vector<float> df;
    float diffuse[3] = {0, 0, 0}, sky = 0;
    ASSERT_TRUE(render::compute_sensor_point_illuminance(model, points, normal_of, up, df, diffuse, sky,
                                                         nullptr, {}, {}));
    ASSERT_EQ(df.size(), points.size());
    // Through a 1.5 x 1.2 m pane of 70 % a metre away the sky alone gives some per cent.
    EXPECT_GT(df[0], 0.5f);
    EXPECT_LT(df[0], 20.0f);
    EXPECT_LT(df[1], df[0]);
}

}  // namespace
