// The daylight-coefficient evaluations on the renderer core with the delivered daylight plug-in
// and the photon-mapping stand-in of the engine tests: shared direction sets, the one status
// text, and the failure texts.
#include "point_evaluations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "direction_sets.h"
#include "plugin_folder.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"

using namespace sensor_point_evaluation;

namespace {

// The build's plug-ins with the stand-in photon module as "vornappm.so".
class StandInPlugins : public vorn_test::DeliveredPluginsWithAppm {
public:
    StandInPlugins()
        : DeliveredPluginsWithAppm(QStringLiteral(SOLMERE_TEST_BIN_DIR "/vornsim_test_appm.so")) {}
};

class PointEvaluations : public ::testing::Test {
protected:
    PointEvaluations() {
        document.render.quality = 0.0f;
        document.render.new_rendering_method = 1;
    }
    void SetUp() override {
        if (!plugins.valid()) GTEST_SKIP() << "plug-ins not built";
    }

    StandInPlugins plugins;
    scene document;
    const std::vector<vornVector> positions{{0, 0, 0.85}, {1, 0, 0.85}};
    const std::vector<std::size_t> indices{0, 0};
    const std::vector<vornVector> normals{{0, 0, 1}};
    std::vector<QString> statuses;
    StatusFunction status = [this](const QString& s) { statuses.push_back(s); };
};

}  // namespace

// Each run lights the 145 patch centres one by one (about 15 s at quality 0), so the two sun sets
// are two tests that CTest runs side by side.
void expectSharedSets(const EvaluationResult<DCMData>& result, const std::vector<QString>& statuses,
                      bool approximation) {
    ASSERT_TRUE(result.errorMessage.isEmpty()) << result.errorMessage.toStdString();
    EXPECT_EQ(statuses, (std::vector<QString>{QStringLiteral("Computing daylight coefficients.")}));
    ASSERT_EQ(result.values->size(), 2u);
    const auto& first = (*result.values)[0];
    const auto& second = (*result.values)[1];
    ASSERT_TRUE(first.directSun.directions);
    EXPECT_EQ(first.directSun.directions, second.directSun.directions);
    EXPECT_EQ(first.indirectSun.directions, second.indirectSun.directions);
    EXPECT_NE(first.directSun.directions, first.indirectSun.directions);
    EXPECT_EQ(first.directSun.directions->points,
              approximation ? sky_division::patch_centres(3) : hemisphere_ring_directions(28));
    EXPECT_EQ(first.indirectSun.directions->points, sky_division::patch_centres(3));
    EXPECT_EQ(first.directSun.coefficients.size(), first.directSun.directions->points.size());
    EXPECT_EQ(first.indirectSun.coefficients.size(), 145u);
    // An unobstructed upward point sees the zenith patch.
    EXPECT_GT(first.directSky[145], 0.0f);
}

TEST_F(PointEvaluations, PatchCentresAsSunDirectionsAreShared) {
    DCMCalculation calculation(SunPositionApproximation::patchCentres);
    expectSharedSets(calculation.evaluate(&document, positions, indices, normals, status, {}), statuses,
                     true);
}

TEST_F(PointEvaluations, HemisphereRingsAsSunDirectionsAreShared) {
    DCMCalculation calculation(SunPositionApproximation::none);
    expectSharedSets(calculation.evaluate(&document, positions, indices, normals, status, {}), statuses,
                     false);
}

TEST_F(PointEvaluations, FailuresGiveTheirOwnTexts) {
    const std::vector<std::size_t> mismatched{0};  // one index for two points
    DCMCalculation calculation(SunPositionApproximation::patchCentres);
    const auto failed = calculation.evaluate(&document, positions, mismatched, normals, status, {});
    EXPECT_EQ(
        failed.errorMessage.toStdString(),
        "Could not create daylight coefficient matrices: the lists of the points and of their directions "
        "differ in length.");
    ASSERT_TRUE(failed.values);
    EXPECT_TRUE(failed.values->empty());
    EXPECT_EQ(failed.externalIlluminance, 0.0f);
    EXPECT_EQ(failed.sessionValue, 0);
    EXPECT_EQ(statuses.size(), 1u);

    IndirectSunDCMCalculation indirect;
    const auto none = indirect.evaluate(&document, positions, mismatched, normals, status, {});
    EXPECT_EQ(none.errorMessage.toStdString(),
              "Could not compute indirect sun coefficients: the lists of the points and of their directions "
              "differ in length.");
    ASSERT_TRUE(none.values);
    EXPECT_TRUE(none.values->empty());

    EXPECT_EQ(statuses.size(), 2u);
}

// A failed computation says why: the point it could not place, or the plug-in without which the
// renderer does not start.
TEST_F(PointEvaluations, FailedEvaluationsNameTheirReason) {
    DCMCalculation calculation(SunPositionApproximation::patchCentres);
    std::vector<vornVector> unplaced = positions;
    unplaced[1].z = std::nan("");
    EXPECT_EQ(
        calculation.evaluate(&document, unplaced, indices, normals, status, {}).errorMessage.toStdString(),
        "Could not create daylight coefficient matrices: point 2 has no finite position or no direction.");

    // Last: the fixture's plug-in folder is not set again when this one goes.
    vorn_test::LinkedPluginFolder withoutDaylight(
        {{QStringLiteral("vornbsdf.so"), QStringLiteral(SOLMERE_BIN_DIR "/vornbsdf.so")},
         {QStringLiteral("vornObrant_materials.so"),
          QStringLiteral(SOLMERE_BIN_DIR "/vornObrant_materials.so")}});
    ASSERT_TRUE(withoutDaylight.valid());
    const std::string why =
        "the renderer could not be started: its plug-in vornObrant_dovuvuda.so could not be loaded.";
    EXPECT_EQ(
        calculation.evaluate(&document, positions, indices, normals, status, {}).errorMessage.toStdString(),
        "Could not create daylight coefficient matrices: " + why);
    IndirectSunDCMCalculation indirect;
    EXPECT_EQ(
        indirect.evaluate(&document, positions, indices, normals, status, {}).errorMessage.toStdString(),
        "Could not compute indirect sun coefficients: " + why);
    DefaultEvaluation illuminance;
    EXPECT_EQ(
        illuminance.evaluate(&document, positions, indices, normals, status, {}).errorMessage.toStdString(),
        "Evaluation of sensor points failed: " + why);
}
