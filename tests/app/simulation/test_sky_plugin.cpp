// Stand-in for the daylight plug-in in the engine tests: a "cie2003_sky" with the daylight
// plug-in's parameters whose sky is uniform, radiance illuminance / 100 above the horizon and
// black below, so a horizontal receiver gets pi x that radiance. Its start logs the time it was
// given, so tests can follow which time each frame rendered.

#include <cstddef>

#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace {

constexpr vornParameter_info kSkyTable[] = {
    {VORN_TYPE_MATRIX, "transform", "", {}},
    {VORN_TYPE_COLOR, "ground_albedo", "", {{0.2, 0.2, 0.2}}},
    {VORN_TYPE_FLOAT, "latitude", "", {}},
    {VORN_TYPE_FLOAT, "longitude", "", {}},
    {VORN_TYPE_INT, "year", "", {{2007}}},
    {VORN_TYPE_INT, "month", "", {{6}}},
    {VORN_TYPE_FLOAT, "hour", "", {{12}}},
    {VORN_TYPE_INT, "sky_type", "", {{1}}},
    {VORN_TYPE_FLOAT, "illuminance", "", {{100}}},
    {VORN_TYPE_FLOAT, "sun_illuminance", "", {}},
    {VORN_TYPE_BOOL, "directly_visible", "", {{1}}},
    {VORN_TYPE_BOOL, "need_specular", "", {}},
    {VORN_TYPE_VECTOR, "sundir", "", {{0, 0, 1}}},
    {},
};

class UniformSky : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay& ray) override {
        out = ray.direction.z > 0.0 ? vornColor(illuminance / 100.0f) : vornColor();
        return 1;
    }
    int init(vornRay&) override {
        vorn_info("test sky month %d hour %.4f\n", month, hour);
        return 1;
    }

    vornMatrix transform;
    vornColor ground_albedo{0.2f, 0.2f, 0.2f};
    float latitude = 0.0f;
    float longitude = 0.0f;
    int32_t year = 2007;
    int32_t month = 6;
    float hour = 12.0f;
    int32_t sky_type = 1;
    float illuminance = 100.0f;
    float sun_illuminance = 0.0f;
    int32_t directly_visible = 1;
    int32_t need_specular = 0;
    vornVector sundir{0.0, 0.0, 1.0};
};

VORN_STATIC_ASSERT_PARAMETER(kSkyTable, 0, UniformSky, transform)
VORN_STATIC_ASSERT_PARAMETER(kSkyTable, 5, UniformSky, month)
VORN_STATIC_ASSERT_PARAMETER(kSkyTable, 6, UniformSky, hour)
VORN_STATIC_ASSERT_PARAMETER(kSkyTable, 8, UniformSky, illuminance)
VORN_STATIC_ASSERT_PARAMETER(kSkyTable, 9, UniformSky, sun_illuminance)
VORN_STATIC_ASSERT_PARAMETER(kSkyTable, 12, UniformSky, sundir)

}  // namespace

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    static const vornInstaller_shader<UniformSky> sky(kSkyTable);
    vorn_register_shader(scene, "cie2003_sky", &sky);
}
