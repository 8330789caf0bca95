/*
 * Defines the sky and sun shaders of a scene through the scene API and changes some of their
 * parameters afterwards. A project's location settings give one sun direction and one sun
 * strength, which go both into the "cie2003_sky" shader and into a separate "sun_light", so the
 * two describe the same sun. Each definition opens a shader block, writes its parameters, takes
 * the current shader and then closes the block, in that order. The creator classes wrap these
 * definitions, while the setters write into a shader that already exists. One test,
 * wants_location_sun, decides both whether a sun light is made and whether the sky's ground may be
 * lit by the sun.
 */
#include "sky_sun.h"

#include <QDate>

#include "export_model.h"
#include "location_settings.h"
#include "render_settings.h"
#include "shader_parameters.h"
#include "sky_types.h"
#include "sun_illuminance.h"
#include "sun_position.h"
#include "vorn/matrix.h"
#include "vorn/messages.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"

namespace {

int current_year() {
    return QDate::currentDate().year();
}

// The sun's direction for the place and time, before any site rotation. The sky plug-in and the
// sun both take it in a fixed UTC+1 zone, for this year of the computer's clock.
vornVector sun_direction_at(float latitude, float longitude, int month, int day, int hour, int minute) {
    // Dividing by 60.0 keeps the fraction that integer division would drop: 14:30 becomes 14.5.
    const double decimal_hour = hour + minute / 60.0;
    // The sign is flipped because the stored longitude counts west as positive: 13 degrees east is
    // stored as -13 and passed as 13. The sign and the 1.0 belong together; sun_emittance_at uses
    // the opposite convention for both, the longitude as stored with -1.
    return render::direction_from_azimuth_altitude(
        render::sun_position_at(latitude, -longitude, current_year(), month, day, decimal_hour, 1.0));
}

void param_int(vornScene_api& api, const char* name, int32_t v) {
    api.parameter(name, VORN_TYPE_INT, &v);
}
void param_bool(vornScene_api& api, const char* name, bool b) {
    // Boolean parameters are handed over as 32-bit integers, the same width the boolean setters
    // below write. The address of the bool itself would not offer that many bytes.
    const int32_t v = b ? 1 : 0;
    api.parameter(name, VORN_TYPE_BOOL, &v);
}
void param_float(vornScene_api& api, const char* name, float v) {
    api.parameter(name, VORN_TYPE_FLOAT, &v);
}

// Cloud cover of a sky type for the sun's illuminance; 0.5, reported when asked, for types
// without one.
double cloud_cover(int sky_type, bool report) {
    bool known = false;
    const double cover = sky_types::cloud_cover(sky_type, known);
    if (!known && report) vorn_critical("Need to set cloudy cover for sky type %d !\n", sky_type);
    return cover;
}

// The sun's normal illuminance in render units (lux / 100, as the sky's luminance).
float sun_emittance_at(int sky_type, float longitude, float latitude, int month, int day, int hour,
                       int minute, bool report) {
    // The core's model reads the location's west-positive longitude as stored; time zone -1 (one
    // hour east) is the fixed UTC+1 the sun's direction is computed for.
    const float cover = static_cast<float>(cloud_cover(sky_type, report));
    const float illuminance =
        render::sun_illuminance_model()(cover, 2.45f, latitude, longitude, current_year(), month, day,
                                        static_cast<float>(hour + minute / 60.0), -1.0f);
    // For example, 80000 lux becomes 800.
    return illuminance * 0.01f;
}

// The sun's direction of the project's sky, and, when the project's rendering has the location's
// sun above the horizon, that sun's normal illuminance, which lights the sky's ground too (left
// out otherwise: the ground then reflects the sky alone). The sun light itself reports a sky type
// without a cloud cover.
void write_cie_sky_sun(vornScene_api& api, render::ExportModel& model) {
    const location_settings& loc = model.location();
    // The direction is passed without the north angle, which the shader gets separately in the
    // transform written by begin_cie_sky.
    const vornVector sundir =
        sun_direction_at(loc.latitude, loc.longitude, loc.month, loc.day, loc.hour, loc.minute);
    api.parameter("sundir", VORN_TYPE_VECTOR, &sundir);
    // A sun exactly on the horizon (z of 0) counts as not risen. The test can use the unrotated
    // direction, since turning the site about the vertical axis leaves z unchanged.
    if (render::wants_location_sun(model) && sundir.z > 0.0)
        param_float(api, "sun_illuminance",
                    sun_emittance_at(loc.sky_type, loc.longitude, loc.latitude, loc.month, loc.day, loc.hour,
                                     loc.minute, false));
}

// The statements of a "cie2003_sky"; the shader block is left open.
void begin_cie_sky(vornScene_api& api, render::ExportModel& model) {
    const location_settings& loc = model.location();
    vornMatrix transform;
    transform.make_identity();
    // The sky turns against the north angle about the vertical axis, as the sun light does in
    // location_sun_light; the two must keep the same sign or the sun would leave its place in the
    // sky.
    transform.rotate_deg(0, 0, -loc.north_angle);
    api.shader_begin(0, "cie2003_sky");
    api.parameter("transform", VORN_TYPE_MATRIX, &transform);
    float ground[3];
    model.geometry().exterior_ground_colour(ground);
    api.parameter("ground_albedo", VORN_TYPE_COLOR, ground);
    param_float(api, "latitude", loc.latitude);
    param_float(api, "longitude", loc.longitude);
    // No day is written here. The sun's place comes from the direction that write_cie_sky_sun
    // adds, so whoever calls this function must call that one before closing the block.
    param_int(api, "year", 2007);
    param_int(api, "month", loc.month);
    // Hours, minutes and seconds are joined into a decimal hour: 14:30:36 gives 14 + 0.5 + 0.01 =
    // 14.51.
    param_float(api, "hour", static_cast<float>(loc.hour + loc.minute / 60.0 + loc.second / 3600.0));
    param_int(api, "sky_type", loc.sky_type);
    param_float(api, "illuminance", 100.0f);
    param_bool(api, "directly_visible", true);
    param_bool(api, "need_specular", false);
}

}  // namespace

// ---- skies ----------------------------------------------------------------------------------

CIE2003SkyShader::CIE2003SkyShader(vornScene_api& api, render::ExportModel& model) {
    begin_cie_sky(api, model);
    write_cie_sky_sun(api, model);
    // The shader is taken while its block is still open, after the last parameter.
    shader_ = api.shader_current();
    api.shader_end();
}

DiscretizedUniformSkyShader::DiscretizedUniformSkyShader(vornScene_api& api, int scheme, int patch_index)
    : scheme_(scheme) {
    api.shader_begin(0, "discretized_uniform_sky");
    param_int(api, "sky_division_scheme", scheme);
    param_int(api, "patch_index", patch_index);
    shader_ = api.shader_current();
    api.shader_end();
}

// Changes the patch in the existing shader, so one sky can step through its patches without being
// defined again. The type and size given must match the parameter's; the result of the write is
// passed on.
bool DiscretizedUniformSkyShader::setPatchIndex(int index) {
    const int32_t v = index;
    return render::write_shader_parameter(shader_, "patch_index", VORN_TYPE_INT, &v, sizeof v,
                                          "Failed to find sky patch index parameter\n");
}

bool DiscretizedUniformSkyShader::setUseCustomGroundPatchIllum(bool use) {
    const int32_t v = use ? 1 : 0;
    return render::write_shader_parameter(shader_, "use_custom_ground_patch_illum", VORN_TYPE_BOOL, &v,
                                          sizeof v,
                                          "Failed to find use_custom_ground_patch_illum parameter\n");
}

bool DiscretizedUniformSkyShader::setCustomGroundPatchIllum(float illuminance) {
    return render::write_shader_parameter(shader_, "custom_ground_patch_illum", VORN_TYPE_FLOAT, &illuminance,
                                          sizeof illuminance,
                                          "Failed to find custom_ground_patch_illum parameter\n");
}

bool DiscretizedUniformSkyShader::setCustomGroundPatchIllumSourceEmittance(float emittance) {
    return render::write_shader_parameter(
        shader_, "custom_ground_patch_illum_source_emittance", VORN_TYPE_FLOAT, &emittance, sizeof emittance,
        "Failed to find custom_ground_patch_illum_source_emittance parameter\n");
}

bool DiscretizedUniformSkyShader::setOnlyIndirect(bool only_indirect) {
    const int32_t v = only_indirect ? 1 : 0;
    return render::write_shader_parameter(shader_, "only_indirect", VORN_TYPE_BOOL, &v, sizeof v,
                                          "Failed to find only_indirect parameter\n");
}

// Undoes setGroundPatchIllum: patch index -1, custom illuminance off and both values zero. The
// writes stop at the first that fails, leaving the earlier ones in force. The only_indirect flag
// is not touched.
bool DiscretizedUniformSkyShader::resetGroundPatch() {
    return setPatchIndex(-1) && setUseCustomGroundPatchIllum(false) && setCustomGroundPatchIllum(0.0f) &&
           setCustomGroundPatchIllumSourceEmittance(0.0f);
}

// Selects patch 0 and turns the custom values on before writing them. A false result can therefore
// mean a partly changed shader, as the chain ends at the first failed write.
bool DiscretizedUniformSkyShader::setGroundPatchIllum(float illuminance, float source_emittance) {
    return setPatchIndex(0) && setUseCustomGroundPatchIllum(true) && setCustomGroundPatchIllum(illuminance) &&
           setCustomGroundPatchIllumSourceEmittance(source_emittance);
}

SkyShader* CIE2003SkyShaderCreator::create(vornScene_api& api, render::ExportModel& model) {
    // The caller receives a newly allocated object and has to own it.
    return new CIE2003SkyShader(api, model);
}

// The project is ignored: this sky depends only on the scheme and patch index held by the creator.
SkyShader* DiscretizedUniformSkyShaderCreator::create(vornScene_api& api, render::ExportModel&) {
    return new DiscretizedUniformSkyShader(api, scheme_, patch_index_);
}

// ---- sun -------------------------------------------------------------------------------------

namespace render {

std::unique_ptr<SunHolder> NoSunProviderCreator::create(vornScene_api&, bool) {
    // Without a sun there is still a holder, not a null pointer; its shader is simply left
    // unassigned.
    return std::make_unique<SunHolder>();
}

// The link flag is ignored: the direction is used as given, with neither the north nor the link
// rotation.
std::unique_ptr<SunHolder> ManualSunProviderCreator::create(vornScene_api& api, bool) {
    auto holder = std::make_unique<SunHolder>();
    holder->shader = define_sun_light(api, direction_, emittance_);
    return holder;
}

// Copies the values it needs instead of keeping the model, so later changes of the location do not
// reach this creator.
LocationCIESunProviderCreator::LocationCIESunProviderCreator(const ExportModel& model) {
    const location_settings& loc = model.location();
    sky_type_ = loc.sky_type;
    longitude_ = loc.longitude;
    latitude_ = loc.latitude;
    month_ = loc.month;
    day_ = loc.day;
    hour_ = loc.hour;
    minute_ = loc.minute;
    north_angle_ = loc.north_angle;
}

std::unique_ptr<SunHolder> LocationCIESunProviderCreator::create(vornScene_api& api, bool link) {
    auto holder = std::make_unique<SunHolder>();
    holder->shader = location_sun_light(api, sky_type_, longitude_, latitude_, month_, day_, hour_, minute_,
                                        north_angle_, link);
    return holder;
}

double cloud_cover_for_sky_type(int sky_type) {
    return cloud_cover(sky_type, true);
}

vornShader* define_sun_light(vornScene_api& api, const vornVector& direction, float emittance) {
    api.shader_begin(0, "sun_light");
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    param_float(api, "emittance", emittance);
    // With a white colour the light's strength is set by the emittance alone.
    const float white[3] = {1.0f, 1.0f, 1.0f};
    api.parameter("color", VORN_TYPE_COLOR, white);
    vornShader* shader = api.shader_current();
    api.shader_end();
    return shader;
}

vornShader* location_sun_light(vornScene_api& api, int sky_type, float longitude, float latitude, int month,
                               int day, int hour, int minute, float north_angle, bool link) {
    const float emittance = sun_emittance_at(sky_type, longitude, latitude, month, day, hour, minute, true);

    const vornVector d = sun_direction_at(latitude, longitude, month, day, hour, minute);
    vornMatrix m;
    m.make_identity();
    m.rotate_deg(0, 0, -north_angle);
    // For a link, two quarter turns follow the north rotation and carry the direction into the
    // link's axes. Rotations about different axes do not commute, so their order must stay. The
    // emittance is unaffected by either.
    if (link) {
        m.rotate_deg(0, 0, -90);
        m.rotate_deg(-90, 0, 0);
    }
    vornVector direction;
    m.transform_dir(d, direction);
    return define_sun_light(api, direction, emittance);
}

// Writes the same statements as CIE2003SkyShader but returns the bare shader, for callers that
// need no wrapper object.
vornShader* define_cie_sky(vornScene_api& api, ExportModel& model) {
    begin_cie_sky(api, model);
    // The reference of daylight factors must be the rendered sky itself: left to find its own sun
    // (on its default day), the sky's zenith luminance, and so every daylight factor of a
    // rendering, would be off by the difference in the sun's altitude.
    write_cie_sky_sun(api, model);
    vornShader* shader = api.shader_current();
    api.shader_end();
    return shader;
}

bool set_sun_direction(vornShader* shader, const vornVector& direction) {
    // The vector parameter is written as three packed doubles, so the components are copied into
    // an array whose size is exactly that. Unlike the other setters, this one supplies no failure
    // message.
    const double v[3] = {direction.x, direction.y, direction.z};
    return write_shader_parameter(shader, "direction", VORN_TYPE_VECTOR, v, sizeof v, nullptr);
}

// Takes render units, the same as define_sun_light, not lux.
bool set_sun_emittance(vornShader* shader, float emittance) {
    return write_shader_parameter(shader, "emittance", VORN_TYPE_FLOAT, &emittance, sizeof emittance,
                                  "Failed to find emittance parameter\n");
}

bool wants_location_sun(const ExportModel& model) {
    const int result = model.settings().result_type;
    // All three conditions must hold: a sky type that has a sun, result type 0 or 1, and sunlight
    // switched on. With result type 2, for example, there is no sun even if sunlight is on.
    return sky_types::has_sun(model.location().sky_type) && (result == 0 || result == 1) &&
           model.settings().include_sunlight;
}

std::unique_ptr<SunProviderCreator> sun_provider_for(const ExportModel& model) {
    // Only the settings are tested here, not the sun's altitude, which write_cie_sky_sun checks
    // for itself.
    if (wants_location_sun(model)) return std::make_unique<LocationCIESunProviderCreator>(model);
    return std::make_unique<NoSunProviderCreator>();
}

}  // namespace render
