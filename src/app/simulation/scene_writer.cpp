/*
 * Turns a project's model and settings into the ordered statements that define a renderer scene.
 * build_render_scene creates the sun, the geometry providers and the sky as locals and hands
 * write_scene pointers to them; write_scene then writes header, module, options, cameras, image,
 * materials, geometry and sun in that order. The api object is the state they share: parameters go
 * to it between the begin and end calls of their element. Sample counts, trace levels and the
 * rendered size are worked out by small functions from the quality setting and the size of a pixel
 * in the plan view.
 */
#include "scene_writer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "camera.h"
#include "export_model.h"
#include "geometry_providers.h"
#include "render_settings.h"
#include "scene_export.h"
#include "sky_sun.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"
#include "workplane_filter.h"

namespace render {

namespace {

// The address handed over is that of this function's own argument, as in the helpers below, so the
// value has to be read before parameter() returns.
void param_int(vornScene_api& api, const char* name, int32_t v) {
    api.parameter(name, VORN_TYPE_INT, &v);
}
void param_bool(vornScene_api& api, const char* name, bool b) {
    // The flag is widened to 0 or 1 in 32 bits, because the address of a one-byte bool would leave
    // the reader three bytes past it.
    const int32_t v = b ? 1 : 0;
    api.parameter(name, VORN_TYPE_BOOL, &v);
}
void param_float(vornScene_api& api, const char* name, float v) {
    api.parameter(name, VORN_TYPE_FLOAT, &v);
}
void param_vector(vornScene_api& api, const char* name, const vornVector& v) {
    api.parameter(name, VORN_TYPE_VECTOR, &v);
}
void param_string(vornScene_api& api, const char* name, const char* s) {
    // The pointer's address is passed, not the characters: the value of a string parameter is
    // itself a char pointer. Shader references below work the same way.
    api.parameter(name, VORN_TYPE_STRING, &s);
}
void param_shader(vornScene_api& api, const char* name, vornShader* shader) {
    api.parameter(name, VORN_TYPE_SHADER_REF, &shader);
}

}  // namespace

int photonmap_trace_level(float quality) {
    // Clamping keeps the level within 20 to 200 even for a quality outside 0 to 10; quality 5
    // gives 0.5 * 180 + 20 = 110.
    const double f = std::clamp(quality / 10.0, 0.0, 1.0);
    return static_cast<int>(f * 180.0 + 20.0);
}

// The base count steps up with quality and is then scaled by it, so the result jumps at the steps:
// quality 4 gives 512 * 0.4 = 204, quality 5 gives 1024 * 0.5 = 512, quality 10 gives 2048. The
// old method has a fixed 16, which is also the floor of the new one.
int image_samples(float quality, bool new_method) {
    if (!new_method) return 16;
    const double f = quality / 10.0;
    // Both comparisons are strict, so quality 8 still uses 1024 and gives 819.
    const int base = f > 0.8 ? 2048 : (f > 0.4 ? 1024 : 512);
    return std::max(16, static_cast<int>(base * f));
}

int workplane_picture_samples(float quality, double pixel_size) {
    const int full = image_samples(quality, true);
    const double f = std::clamp(quality / 10.0, 0.0, 1.0);
    // Quality 5 gives 16 * 2^1.5, rounded to 45, against a full count of 512.
    const int fewer = static_cast<int>(std::lround(16.0 * std::exp2(3.0 * f)));
    // At quality 0 both counts are 16 and the pixel size plays no part. Returning here also
    // guarantees fewer < full, which the clamp at the end needs: its lower bound must not exceed
    // its upper one.
    if (fewer >= full) return full;
    // The filter's window makes up for fewer samples only as far as it may reach: where it cannot
    // reach as far as their noise asks, the pixels take as many more as bring the window it asks
    // for within reach. (Falling back to the full count there made the middle quality, at 512
    // samples, dearer than the highest at 128.) The reach is taken in metres, not in whole pixels:
    // counted in whole pixels, a picture of pixels a little larger than a whole fraction of it took
    // up to four times the samples a square metre of one a little smaller, and a smaller picture
    // cost more than a larger one. So the samples a square metre never rise with the pixel size.
    if (!(pixel_size > 0.0)) return full;
    const double reach = kWorkplaneFilterReach / pixel_size + 0.5;  // the window's rounding
    // The samples wanted fall with the square of the reach in pixels: a reach of 4 asks for 1024 /
    // 16 = 64, a reach of 8 for 16. The small subtraction stops a rounding error from lifting an
    // exact whole number to the next one.
    const double wanted = std::ceil(64.0 * 16.0 / (reach * reach) - 1e-9);
    // With 64 wanted, quality 5 takes 64, while quality 10 stays at its own minimum of 128.
    return static_cast<int>(std::clamp<double>(wanted, fewer, full));
}

double plan_pixel_size(ExportModel& model, int width, int height) {
    // The 0 returned for an empty picture means "size unknown" to the callers, which then keep the
    // full sample count and the shown size.
    if (width <= 0 || height <= 0) return 0.0;
    vornVector eye, direction, up;
    float window_width = 0, window_height = 0, near_distance = 0, field_of_view = 0;
    int projection = 0;
    model.view_frame(eye, direction, up, window_width, window_height, near_distance, field_of_view,
                     projection);
    // The coarser axis decides: a 12 x 8 window on 1280 x 800 pixels gives max(0.009375, 0.01) =
    // 0.01.
    return std::max(double(window_width) / width, double(window_height) / height);
}

bool is_workplane_picture(const render_settings& settings, int camera_type) {
    // write_cameras repeats this test for the work plane lens, so the two conditions must change
    // together.
    return (settings.result_type == 1 || settings.result_type == 2) && camera_type == 0;
}

int plan_picture_step(double pixel_size) {
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(pixel_size > 0.0)) return 1;
    // Pixel sizes come from single-precision extents, as in the filter.
    return std::max(1, static_cast<int>(std::floor(kPlanPictureDetail / pixel_size + 1e-4)));
}

// The width and height are outputs, and a return above 1 tells the caller that they are smaller
// than the shown size. Example: 960 x 600 shown pixels of 0.01 m have scale 0.4, so 384 x 240 are
// rendered and 3 is returned (2.5 rounded up). The same view shown at 1280 x 800 also renders 384
// x 240.
int plan_picture_render_size(ExportModel& model, const render_settings& settings, bool new_method, bool link,
                             int& width, int& height) {
    // Set before the checks below, so that each early return leaves the shown size in place.
    width = settings.width;
    height = settings.height;
    // Only the daylight factor: its overcast sky lights the plane smoothly, where the edges of sun
    // patches in an illuminance picture need the shown pixels.
    if (!new_method || link || width <= 0 || height <= 0 || settings.result_type != 2 ||
        !is_workplane_picture(settings, model.project_camera().type))
        return 1;
    // Rendered at pixels of about kPlanPictureDetail whatever the shown size: a whole number of
    // shown pixels a rendered one gave a 960-pixel picture more rendered pixels (and time) than one
    // of 1280 (2 against 3 shown pixels a rendered one).
    const double pixel = plan_pixel_size(model, width, height);
    // Pixel sizes come from single-precision extents, as in the filter.
    if (!(pixel > 0.0) || !(pixel * (1.0 + 1e-4) < kPlanPictureDetail)) return 1;
    const double scale = pixel / kPlanPictureDetail;
    // Rounding up covers the whole view when the scaled width is not a whole number; the tolerance
    // keeps 384.0000001 from becoming 385.
    width = std::max(1, static_cast<int>(std::ceil(width * scale - 1e-6)));
    height = std::max(1, static_cast<int>(std::ceil(height * scale - 1e-6)));
    // The minimum of 2 covers a scale just under 1, where the tolerance could bring the quotient
    // down to 1 and the return would then claim an unreduced picture.
    return std::max(2, static_cast<int>(std::ceil(1.0 / scale - 1e-4)));
}

int plan_picture_samples(int workplane_samples) {
    // Adding 2 before the division rounds to the nearest whole number: 16 gives 12, 45 gives 34
    // and 128 gives 96. The minimum keeps an input of 0 at one sample.
    return std::max(1, (3 * workplane_samples + 2) / 4);
}

// The new method uses the photon map's trace level for all three depths and turns caustics on; the
// old one keeps fixed depths of 10 and 6.
void write_options(vornScene_api& api, const render_settings& settings, bool new_method) {
    const float q = settings.quality;
    const int t = photonmap_trace_level(q);
    api.text("// options\n");
    api.options_begin();
    param_bool(api, "ambient", true);
    param_float(api, "shadows precision", 0.5f);
    param_int(api, "photonmap trace level", t);
    param_float(api, "shadows contrast", 0.05f);
    param_bool(api, "caustics", new_method);
    param_int(api, "trace level", new_method ? t : 10);
    param_int(api, "ambient trace level", new_method ? t : 6);
    const float black[3] = {0, 0, 0};
    api.parameter("ambient constant", VORN_TYPE_COLOR, black);
    param_bool(api, "shadows", true);
    param_float(api, "ambient precision", q * 0.2f + 0.5f);
    param_float(api, "ambient complexity", q + 1.0f);
    // Shrinks from 4 at quality 0 to 1.5 at quality 10; the floor of 1 takes effect only from
    // quality 12.
    param_float(api, "ambient feature size", std::max(1.0f, 4.0f - q * 0.25f));
    api.options_end();
}

// Writes two cameras: a fixed orthographic "outside" one and "inside", which follows the project's
// view. With link set, each gets its own rotation, and they differ in the sign of the second
// angle.
void write_cameras(vornScene_api& api, ExportModel& model, const render_settings& settings, SkyShader* sky,
                   bool link) {
    api.text("// camera\n");
    api.camera_begin("outside");
    param_vector(api, "position", {50, 50, 50});
    param_vector(api, "direction", {-1, -1, -1});
    param_vector(api, "up", {0, 0, 1});
    param_string(api, "projection", "orthographic");
    if (link) api.rotate(-90, 90, 0);
    api.camera_end();

    vornVector eye, direction, up;
    float window_width = 0, window_height = 0, near_distance = 0, field_of_view = 0;
    int projection = 0;
    model.view_frame(eye, direction, up, window_width, window_height, near_distance, field_of_view,
                     projection);
    const int camera_type = model.project_camera().type;

    api.camera_begin("inside");
    if ((settings.result_type == 1 || settings.result_type == 2) && camera_type == 0) {
        // The lens names its object by string. build_render_scene adds the work plane provider for
        // camera type 0, which covers each case that reaches this line.
        api.shader_begin(0, link ? "lens_vuo2" : "lens_vuo");
        param_string(api, "obj", "workplane");
        // The shader is fetched while its block is still open and attached to the camera only
        // after that block is closed. The environment shader below follows the same order.
        vornShader* lens = api.shader_current();
        api.shader_end();
        param_shader(api, "lens", lens);
    }
    // The link's environment map takes precedence over a sky, even when the caller passes one.
    if (link) {
        float centre[3], size[3];
        model.bounding_box(centre, size);
        const float extent = std::max(size[0], size[1]);
        api.shader_begin(0, "vorn_envmap");
        param_string(api, "texture", "startup.hdr");
        param_bool(api, "fast_ambient_occlusion", true);
        param_int(api, "shadow_quality", 1);
        // Ground and radius follow the larger of the first two extents: a 12.3 x 8 model gets a
        // ground size of 13 and a radius of 61.5.
        param_float(api, "ground_size", std::ceil(extent));
        param_int(api, "ground_res", 512);
        param_float(api, "radius", 5.0f * extent);
        vornMatrix transform;
        // Swaps the axes and negates one, without scaling or moving. The determinant is -1, so
        // handedness flips too.
        const double rows[16] = {0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        std::copy(rows, rows + 16, transform.e);
        api.parameter("transform", VORN_TYPE_MATRIX, &transform);
        param_string(api, "current_texture", "startup.hdr");
        param_int(api, "background_mode", 1);
        vornShader* environment = api.shader_current();
        api.shader_end();
        param_shader(api, "reflection map", environment);
    } else if (sky && sky->shader()) {
        // Without a sky, or with one that has no shader, the camera gets no reflection map at all.
        param_shader(api, "reflection map", sky->shader());
    }
    // Projections 1 and 2 are framed by a window centred on the view axis, so 12 x 8 becomes -6,
    // 6, -4, 4. Any other value uses the field of view instead, and only projection 1 sets the
    // near distance.
    if (projection == 1 || projection == 2) {
        if (projection == 2) param_string(api, "projection", "orthographic");
        const float window[4] = {-window_width / 2, window_width / 2, -window_height / 2, window_height / 2};
        api.parameter("window", VORN_TYPE_FLOAT4, window);
        if (projection == 1) {
            const float clipping[2] = {near_distance, 1e8f};
            api.parameter("clipping", VORN_TYPE_FLOAT2, clipping);
        }
    } else {
        param_float(api, "fov", field_of_view);
    }
    param_vector(api, "position", eye);
    param_vector(api, "direction", direction);
    param_vector(api, "up", up);
    if (link) api.rotate(-90, -90, 0);
    api.camera_end();
}

void write_image(vornScene* scene, vornScene_api& api, const render_settings& settings, int camera_type,
                 bool link, double pixel_size, int /*picture_step*/) {
    vorn_note("setup image\n");
    api.image_begin();
    // write_scene passes a copy of the settings holding the rendered size, which can be smaller
    // than the size shown.
    param_int(api, "width", settings.width);
    param_int(api, "height", settings.height);
    const bool new_method = settings.new_rendering_method != 0;
    const bool workplane_picture = is_workplane_picture(settings, camera_type);
    int samples = new_method && workplane_picture ? workplane_picture_samples(settings.quality, pixel_size)
                                                  : image_samples(settings.quality, new_method);
    // The three-quarter reduction applies to daylight factor only; an illuminance plan picture
    // keeps the full work plane count.
    if (new_method && workplane_picture && settings.result_type == 2 && !link)
        samples = plan_picture_samples(samples);
    if (new_method) vorn_info("samples: %d\n", samples);
    param_int(api, "samples", samples);
    param_float(api, "gamma", 2.0f);
    param_int(api, "block size", new_method ? 256 : 8);
    param_float(api, "feature size", 2.0f);
    param_string(api, "filter", "gauss");
    param_float(api, "filter width", 2.0f);
    param_bool(api, "default pic", false);

    if (settings.result_type == 1 && camera_type != 0) {
        if (!link) {
            api.shader_begin(0, "pixel_buffer");
            param_string(api, "irradiance_buffer", "f1-3");
            vornShader* pixel = api.shader_current();
            api.shader_end();
            if (scene) {
                // The pixel shader is set on the core's camera directly, not through the api, so
                // it needs a camera that the scene already holds; write_scene writes the cameras
                // before the image.
                if (vornCamera* cam = vorn_camera_get(scene)) cam->pixel = pixel;
            }
        }
        // This first output is closed at once. Each branch then leaves exactly one output open,
        // which the shared output_end after the branches closes.
        api.output_begin("no output", "none", "rgb");
        api.output_end();
        api.output_begin("Obrant Illuminance", "glgui", "f1-3");
    } else if (settings.result_type == 1) {
        api.output_begin("Obrant Illuminance on Workplane", "glgui", "rgb");
    } else if (settings.result_type == 2) {
        api.output_begin("Obrant Daylight Factor", "glgui", "rgb");
    } else {
        api.output_begin("Obrant Luminance", "glgui", "rgb");
    }
    api.output_end();
    param_bool(api, "default graphics", false);
    api.image_end();
}

// The two materials use the same shader type and differ only in whether the direct light is left
// out. Each id is kept past shader_end to link the shader to its material.
void write_workplane_materials(vornScene_api& api) {
    int id = api.shader_new("workplane_illuminance");
    param_bool(api, "indirect_illum_only", false);
    api.shader_end();
    api.material_begin("workplane_mat", false);
    api.material_shader_id(1, id);
    api.material_end();

    id = api.shader_new("workplane_illuminance");
    param_bool(api, "indirect_illum_only", true);
    api.shader_end();
    api.material_begin("workplane_indirect_only_mat", false);
    api.material_shader_id(1, id);
    api.material_end();
}

void write_sun_object(const SunHolder* sun, vornScene_api& api) {
    // A project without a sun gets no sun object, rather than a dark one.
    if (!sun || !sun->shader) return;
    api.object_begin("sun", true);
    api.geometry_begin("sphere");
    api.geometry_end();
    api.material_begin("sun_mat", true);
    api.material_shader(1, sun->shader);
    api.material_end();
    api.object_end();
}

void write_scene(vornScene* scene, vornScene_api& api, ExportModel& model, const render_settings& settings,
                 SkyShader* sky, const SunHolder* sun, std::vector<GeometryProvider*>& providers,
                 bool new_method, bool link) {
    vorn_info("Build scene\n");
    char line[1024];
    // The version written here comes from scene_text_version in the header.
    std::snprintf(line, sizeof line, "//---tarvell:mzl:%d---\n", scene_text_version);
    api.text(line);
    api.text("//---import:mzl:1---\n");
    api.text("//---library:mzl:1---\n");
    std::snprintf(line, sizeof line, "// Created with Skorbel Solmere v.%d.%d.%d.%d", 3, 1, 3, 0);
    api.text(line);
    if (link) {
        const qint64 pid = QCoreApplication::applicationPid();
        qDebug() << "PID:" << pid;
        api.attribute("process identifier", QStringLiteral("Solmere, %1").arg(pid).toLatin1().constData());
    }

    api.text("// modules\n");
    api.module_begin("vornrtopt.so");
    if (model.uses_imported_model())
        param_float(api, "meter_scale", meter_scale_of_unit(model.geometry().imported_length_unit()));
    // These engine parameters are left out under link even when the new method is on.
    if (new_method && !link) {
        param_int(api, "render_engine", 1);
        param_bool(api, "render_interior_mode", true);
        param_bool(api, "ground_indirect_illumination", true);
        param_bool(api, "detailed_indirect_illumination", true);
        param_int(api, "realtime_trace_level", 20);
        param_int(api, "indirect_trace_level", 10);
    }
    api.module_end();

    write_options(api, settings, new_method);
    write_cameras(api, model, settings, sky, link);
    // A work plane's plan picture may be rendered at fewer pixels than it is shown.
    render_settings rendered = settings;
    // Works on a copy, so the caller's settings keep the shown size while the image statement gets
    // the rendered one.
    const int step =
        plan_picture_render_size(model, settings, new_method, link, rendered.width, rendered.height);
    // The pixel size is taken again from the rendered size, so the sample count suits the pixels
    // really traced: 0.025 m for 384 x 240, not the 0.01 m of the shown 960 x 600.
    write_image(scene, api, rendered, model.project_camera().type, link,
                plan_pixel_size(model, rendered.width, rendered.height), step);
    api.accel_begin("auto2");
    api.accel_end();
    write_workplane_materials(api);
    // Null entries are skipped; the rest add their geometry in list order, after the work plane
    // materials have been written.
    for (GeometryProvider* provider : providers)
        if (provider) provider->addGeometry(api, model, link);
    write_sun_object(sun, api);

    // Only a core scene outside the link is finalized here. The group update runs before
    // end_scene, the import and the forced geometry update after it; a missing hierarchy passes a
    // null root.
    if (!link && scene) {
        vornHierarchy* hierarchy = vorn_scene_hierarchy_get(scene);
        vorn_group_update_new_geometry(scene, hierarchy ? hierarchy->root : nullptr);
        api.end_scene();
        vorn_finalize_import(scene, true);
        vorn_scene_force_geometry_update(scene);
    } else {
        api.end_scene();
    }
}

// The sun, sky and providers live on this function's stack and the provider list holds bare
// pointers to them, so none of these pointers may be used after it returns.
void build_render_scene(vornScene* scene, vornScene_api& api, ExportModel& model, bool new_method,
                        bool link) {
    std::unique_ptr<SunProviderCreator> sun_creator = sun_provider_for(model);
    std::unique_ptr<SunHolder> sun = sun_creator->create(api, link);

    SceneGeometryProvider scene_geometry;
    WorkplaneGeometryProvider workplane;
    std::vector<GeometryProvider*> providers{&scene_geometry};
    // Daylight factor gets the work plane with any camera type; the other results get it only with
    // camera type 0.
    if (model.settings().result_type == 2 || model.project_camera().type == 0)
        providers.push_back(&workplane);

    // Constructed before write_scene runs, because the "inside" camera takes its reflection map
    // from this object's shader.
    CIE2003SkyShader sky(api, model);
    write_scene(scene, api, model, model.settings(), &sky, sun.get(), providers, new_method, link);
}

}  // namespace render
