/*
 * Renders one material onto a sphere and hands the picture back as bytes, using a renderer core
 * that lives for just one call. Both render methods end in renderMaterialPreview, which starts the
 * core, loads the shader plug-ins, lets define_scene describe the sphere, light, options and
 * camera, and then sets up and renders. The finished picture is fetched by the output name that
 * define_scene chose and converted by copy_picture. The order matters: shaders come before the
 * materials that use their ids, and every exit path takes down what has been started so far.
 */
#include "material_preview.h"

#include <algorithm>

#include "imported_model.h"
#include "mesh/renderer_materials.h"
#include "surface_material.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/messages.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace {

// These codes tell the scene interface how to read the untyped pointer passed with a parameter, so
// each code must match the pointed-to type: three floats for a colour, a vornVector for a vector,
// a pointer to a char pointer for a text, a pointer to an int id for a shader reference.
constexpr int colour_type = 1;
constexpr int float_type = 3;
constexpr int vector_type = 5;
constexpr int int_type = 6;
constexpr int bool_type = 7;
constexpr int text_type = 10;
constexpr int shader_ref_type = 23;

void parameter(vornScene_api& api, const char* name, int type, const void* value) {
    api.parameter(name, type, value);
}
void integer(vornScene_api& api, const char* name, int value) {
    parameter(api, name, int_type, &value);
}
void number(vornScene_api& api, const char* name, float value) {
    parameter(api, name, float_type, &value);
}
// The bool is widened to an int first, so that the pointer handed over refers to a whole int
// holding 0 or 1.
void flag(vornScene_api& api, const char* name, bool value) {
    const int v = value ? 1 : 0;
    parameter(api, name, bool_type, &v);
}
void vector(vornScene_api& api, const char* name, double x, double y, double z) {
    const vornVector v{x, y, z};
    parameter(api, name, vector_type, &v);
}

// The first record present wins, in the order surface, glass, imported; the others are then
// ignored. Without a record the id is 0.
int material_shader_of(vornScene_api& api, const surface_material* surface, const float* glass,
                       const imported_material* imported) {
    if (surface) return model_export::add_surface_material(api, *surface);
    if (glass) return model_export::add_thin_glass(api, glass);
    if (imported) return model_export::add_imported_material(api, *imported, false);
    return 0;
}

// The scene of the preview: the sphere, its light, the picture's options, the environment and
// the camera.
void define_scene(vornRender& render, int width, int height, const surface_material* surface,
                  const float* glass, const imported_material* imported) {
    vornScene_api& api = *render.scene_api();
    // The shader is defined before the material block opens, because the block needs its finished
    // id. The light below follows the same order.
    const int sphere_shader = preview_detail::sphere_shader(api, surface, glass, imported);
    api.material_begin("sphere_mat", false);
    api.material_shader_id(1, sphere_shader);
    api.material_end();

    const int light = api.shader_new("vorn_point_light");
    number(api, "power", 1000000.0f);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    parameter(api, "color", colour_type, white);
    api.shader_end();
    api.material_begin("light_mat", false);
    api.material_shader_id(1, light);
    api.material_end();

    api.options_begin();
    integer(api, "width", width);
    integer(api, "height", height);
    integer(api, "samples", 16);
    number(api, "gamma", 2.0f);
    flag(api, "default graphics", false);
    flag(api, "default pic", false);
    // The name must stay the same as the one renderMaterialPreview passes to vorn_image_load, or
    // the picture is not found after rendering.
    api.output_begin("sphere_rgb", "texture", "rgb");
    api.output_end();
    api.options_end();

    const int environment = api.shader_new("vorn_envmap");
    const char* picture = "tex/startup.hdr";
    // A text parameter takes the address of the char pointer, not the pointer itself.
    parameter(api, "texture", text_type, &picture);
    integer(api, "format", 3);
    number(api, "radius", 25.0f);
    api.shader_end();

    api.camera_begin("cam");
    // The camera stands 10 units in front of the origin and looks along +z at the preview sphere,
    // which is not moved from its place.
    vector(api, "position", 0, 0, -10);
    vector(api, "direction", 0, 0, 1);
    vector(api, "up", 0, 1, 0);
    number(api, "fov", 12.5f);
    parameter(api, "reflection map", shader_ref_type, &environment);
    api.camera_end();

    api.group_begin("material group", true);
    api.object_begin("sphere", true);
    api.geometry_begin("sphere");
    api.geometry_end();
    api.material_use("sphere_mat");
    api.object_end();
    // The light is a second sphere carrying the light material. It is moved up, sideways and to z
    // = -5, between the camera at -10 and the preview sphere, so it lights the side that is seen.
    api.object_begin("sphere_light", true);
    api.geometry_begin("sphere");
    api.geometry_end();
    api.material_use("light_mat");
    api.translate(4, 4, -5);
    api.object_end();
    api.group_end();

    vorn_group_update_new_geometry(render.scene(), nullptr);
    api.end_scene();
}

}  // namespace

namespace preview_detail {

// The range tests come before the cast because converting an out-of-range float to an unsigned
// char is undefined. The cast truncates: 0.5 gives 127.5 and so 127.
unsigned char to_byte(float v) {
    if (v < 0.0f) return 0;
    if (v > 1.0f) return 255;
    return static_cast<unsigned char>(v * 255.0f);
}

int sphere_shader(vornScene_api& api, const surface_material* surface, const float* glass,
                  const imported_material* imported) {
    return material_shader_of(api, surface, glass, imported);
}

bool copy_picture(const vornImage* picture, int width, int height, unsigned char* output) {
    const int kind = vorn_image_query(picture, VORN_IMAGE_QUERY_KIND);
    const int channels = vorn_image_query(picture, VORN_IMAGE_QUERY_CHANNELS);
    // This test must precede the cast to float below, which reads three floats per pixel.
    if (kind != 3 || channels != 3) {
        vorn_warning("Incompatible texture (%d,%d)\n", kind, channels);
        return false;
    }
    // A picture smaller than asked (a core that clamps the size) fills what it covers.
    const int w = std::min(width, picture->width), h = std::min(height, picture->height);
    const auto* pixels = static_cast<const float*>(picture->data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Source and target have row lengths of their own. With 64 pixels asked and 32
            // rendered, row 1 starts at pixel 32 of the picture but at pixel 64 of the output.
            const float* p = pixels + (static_cast<size_t>(y) * picture->width + x) * 3;
            unsigned char* o = output + (static_cast<size_t>(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) o[c] = to_byte(p[c]);
        }
    return true;
}

}  // namespace preview_detail

void renderMaterialPreview(int width, int height, unsigned char* output, const surface_material* surface,
                           const float* glass, const imported_material* imported) {
    if (width <= 0 || height <= 0 || !output) return;
    // A core that cannot start costs the preview only, never the open project.
    vornCore* core = vorn_init();
    if (!core) {
        vorn_error("Could not initialize vorn_so_data!\n");
        return;
    }
    vornRender* render = vorn_get_render(core);
    if (!render) {
        vorn_error("Could not get an instance of the vornRender class!\n");
        vorn_exit(core);
        return;
    }
    // After a failed init the instance is freed without calling its exit; the later paths, where
    // init succeeded, call exit first, then free the instance, then end the core.
    if (!render->init(VORN_INIT_FLAGS, nullptr)) {
        const char* why = render->last_error();
        vorn_error("Render init failed: %s\n", why ? why : "");
        vorn_free_render(render);
        vorn_exit(core);
        return;
    }
    render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, nullptr, true);
    // Without the surfaces, or the nodes of a textured one, the sphere comes out black whatever its
    // material: no picture is shown rather than a wrong one. The core has said why it could not
    // load the plug-in.
    for (const char* plugin : {"vornbsdf.so", "vornObrant_materials.so"}) {
        if (!render->load_plugin(plugin)) {
            vorn_error("Could not render the material preview without its plug-in %s\n", plugin);
            render->exit(VORN_EXIT_ALL);
            vorn_free_render(render);
            vorn_exit(core);
            return;
        }
    }

    define_scene(*render, width, height, surface, glass, imported);

    if (!render->setup(VORN_SETUP_ALL)) {
        vorn_warning("Setup error!\n");
    } else {
        // A stopped rendering is only logged: the picture is still looked up, so whatever the
        // output holds by then is copied.
        if (!render->render()) vorn_warning("Stopped!\n");
        if (const vornImage* picture = vorn_image_load(render->scene(), "sphere_rgb", true, nullptr))
            preview_detail::copy_picture(picture, width, height, output);
        else
            vorn_warning("Cannot find rendered sphere image?\n");
        render->finish();
    }
    render->exit(VORN_EXIT_ALL);
    vorn_free_render(render);
    vorn_exit(core);
}

void material_preview::render() {
    const long w = std::max(0, width), h = std::max(0, height);
    // Negative sizes count as 0, which empties the buffer and ends the call before a core is
    // started. At an unchanged size the old bytes stay until a picture is copied over them.
    rgb.resize(static_cast<size_t>(w * h * 3), 0);
    if (rgb.empty()) return;
    renderMaterialPreview(width, height, rgb.data(), surface, glass, imported);
}

std::vector<unsigned char> material_preview::render(const surface_material* surface, const float* glass,
                                                    const imported_material* imported, int width,
                                                    int height) {
    material_preview request;
    request.surface = surface;
    request.glass = glass;
    request.imported = imported;
    request.width = width;
    request.height = height;
    request.render();
    // The vector is a member of the local request, so it would be copied without the explicit
    // move. As its bytes start at zero, a failed rendering returns a black picture of the asked
    // size.
    return std::move(request.rgb);
}
