#include "texture_harness.h"

#include <cstdint>

#include "vorn/image.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

namespace vorn_test {

Picture::Cell Picture::cell(int i, int j) const {
    const double w = (view.x1 - view.x0) / columns, h = (view.y1 - view.y0) / rows;
    return {view.x0 + i * w, view.y0 + j * h, view.x0 + (i + 1) * w, view.y0 + (j + 1) * h};
}

bool Picture::operator==(const Picture& o) const {
    if (columns != o.columns || rows != o.rows || pixels.size() != o.pixels.size()) return false;
    for (size_t k = 0; k < pixels.size(); ++k)
        if (pixels[k].r != o.pixels[k].r || pixels[k].g != o.pixels[k].g || pixels[k].b != o.pixels[k].b)
            return false;
    return true;
}

namespace {

// Loads the texture plug-in and the others named from the build's program folder.
void load(Session& s, std::initializer_list<const char*> more) {
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    s.loaded = s.render->load_plugin("vorntextures2.so") && s.loaded;
    for (const char* plugin : more) s.loaded = s.render->load_plugin(plugin) && s.loaded;
    vorn_set_program_folder(nullptr);
}

vornVector point(const vornMatrix* m, const vornVector& p) {
    if (!m) return p;
    vornVector out;
    m->transform_pos(p, out);
    return out;
}

vornVector direction(const vornMatrix* m, const vornVector& d) {
    if (!m) return d;
    vornVector out;
    m->transform_dir(d, out);
    return out;
}

}  // namespace

TextureHarness::TextureHarness(std::initializer_list<const char*> more_plugins) {
    if (session_.render) load(session_, more_plugins);
}

vornShader* TextureHarness::node(const char* type, const std::function<void(vornScene_api&)>& set) {
    if (!api().shader_begin(0, type)) {
        api().shader_end();
        return nullptr;
    }
    if (set) set(api());
    vornShader* made = api().shader_current();
    api().shader_end();
    return made;
}

void TextureHarness::material(vornShader* node, vornColor own) {
    api().shader_begin(0, "vorn_mesh_light");
    const float intensity = 1.0f;
    api().parameter("intensity", VORN_TYPE_FLOAT, &intensity);
    api().parameter("color", VORN_TYPE_COLOR, &own);
    if (node) api().parameter("color", VORN_TYPE_SHADER_REF, &node);
    vornShader* light = api().shader_current();
    api().shader_end();
    api().material_begin(kMaterial, false);
    api().material_shader(1, light);
    api().material_end();
}

void TextureHarness::quad(const HarnessQuad& q) {
    api().object_begin("harness quad", true);
    if (q.placement) api().transform(*q.placement);
    api().geometry_begin("triangles");
    const auto z = static_cast<float>(q.z0);
    const float x[2] = {static_cast<float>(q.x0), static_cast<float>(q.x1)};
    const float y[2] = {static_cast<float>(q.y0), static_cast<float>(q.y1)};
    const vornVectorf v[4] = {{x[0], y[0], z}, {x[1], y[0], z}, {x[1], y[1], z}, {x[0], y[1], z}};
    const vornVectorf n[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const float uv[8] = {x[0], y[0], x[1], y[0], x[1], y[1], x[0], y[1]};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const vornPacked_array pv{v, 4}, pn{n, 4}, pu{uv, 8}, pi{idx, 6}, pc{q.colours, 4};
    api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api().parameter("normals", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pn);
    api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    if (q.uv) api().parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
    if (q.colours) api().parameter("colors", VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, &pc);
    api().geometry_end();
    api().material_use(kMaterial);
    api().object_end();
}

void TextureHarness::camera(const HarnessQuad& q, const HarnessView& view) {
    // Above the rectangle's centre in the quad's own space, carried along with the quad.
    const double cx = 0.5 * (view.x0 + view.x1), cy = 0.5 * (view.y0 + view.y1);
    const vornVector position = point(q.placement, {cx, cy, q.z0 + view.above});
    const vornVector look = direction(q.placement, {0, 0, -1});
    const vornVector up = direction(q.placement, {0, 1, 0});
    const float window[4] = {static_cast<float>(view.x0 - cx), static_cast<float>(view.x1 - cx),
                             static_cast<float>(view.y0 - cy), static_cast<float>(view.y1 - cy)};
    const char* projection = "orthographic";
    api().camera_begin("harness camera");
    api().parameter("position", VORN_TYPE_VECTOR, &position);
    api().parameter("direction", VORN_TYPE_VECTOR, &look);
    api().parameter("up", VORN_TYPE_VECTOR, &up);
    api().parameter("projection", VORN_TYPE_STRING, &projection);
    api().parameter("window", VORN_TYPE_FLOAT4, window);
    api().camera_end();
}

bool TextureHarness::render(vornShader* node, const HarnessQuad& q, const HarnessView& view, Picture& out,
                            vornColor own) {
    out = Picture{};
    if (!loaded()) {
        error_ = "the plug-ins did not load";
        return false;
    }
    if (used_) {
        error_ = "a harness renders once";
        return false;
    }
    used_ = true;
    material(node, own);
    quad(q);
    camera(q, view);
    const int32_t w = view.columns, h = view.rows, samples = view.samples, threads = view.threads;
    api().options_begin();
    api().parameter("width", VORN_TYPE_INT, &w);
    api().parameter("height", VORN_TYPE_INT, &h);
    api().parameter("samples", VORN_TYPE_INT, &samples);
    api().parameter("threads", VORN_TYPE_INT, &threads);
    const bool output = api().output_begin("harness picture", "texture", "rgb");
    if (output) api().output_end();
    api().options_end();
    api().end_scene();
    if (!output) {
        error_ = "no \"texture\" output";
        return false;
    }
    if (!session_.render->setup(VORN_SETUP_ALL)) {
        error_ = "set-up failed";
        return false;
    }
    if (!session_.render->render()) {
        error_ = "rendering stopped";
        return false;
    }
    vornImage* image = vorn_image_load(scene(), "harness picture", true, nullptr);
    if (!image || image->width != w || image->height != h) {
        error_ = "no picture of the size asked for";
        if (image) vorn_image_free(scene(), image, false);
        return false;
    }
    out.columns = w;
    out.rows = h;
    out.view = view;
    out.pixels.resize(static_cast<size_t>(w) * h);
    // The picture's rows from its bottom: the rectangle's y0 edge.
    bool read = true;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            float rgb[3] = {0, 0, 0};
            read = image->pixel(i, j, rgb) && read;
            out.pixels[static_cast<size_t>(j) * w + i] = {rgb[0], rgb[1], rgb[2]};
        }
    vorn_image_free(scene(), image, false);  // the load's use; the database keeps the picture
    if (!read) error_ = "a pixel could not be read";
    return read;
}

}  // namespace vorn_test
