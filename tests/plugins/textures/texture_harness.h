#pragma once
// The texture harness: renders any texture node through the real renderer core and hands back
// its pixels. The session loads "vorntextures2.so" by file name; the scene is one quad whose
// material's surface is the emitting "vorn_mesh_light" (intensity 1) with its "color" linked to
// the node, seen by an orthographic camera above it whose window is exactly a chosen rectangle
// of the quad, rendered into an in-memory "texture" output and read back with vorn_image_load.
// A camera ray that meets an emitter carries its radiance unchanged, so each pixel is the
// node's colour averaged over the pixel's own piece of the quad.
//
//     vorn_test::TextureHarness h;
//     vornShader* node = h.node("vorn_object_info", [](vornScene_api& api) { ... });
//     vorn_test::Picture p;
//     ASSERT_TRUE(h.render(node, {}, {}, p));
//     p.at(i, j) ... p.cell(i, j) ...
//
// A harness renders once: make a new one for every picture.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "vorn/color.h"
#include "vorn/matrix.h"
#include "vorn/values.h"
#include "vorn_test_support.h"

namespace vorn_test {

// The quad: the rectangle (x0, y0)-(x1, y1) of the plane z = z0 of its own space, two triangles
// with normals +z and texture coordinates (x, y).
struct HarnessQuad {
    double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 1.0, z0 = 0.0;
    bool uv = true;  // false: no texture coordinates
    // Vertex colours of the corners (x0, y0), (x1, y0), (x1, y1), (x0, y1); null: none.
    const vornColor_rgba* colours = nullptr;
    // Object to world (a rotation and a translation); null: the object has no transform
    // statement. The camera moves with the quad, so the picture frames the same rectangle.
    const vornMatrix* placement = nullptr;
};

// The camera and the picture: the rectangle (x0, y0)-(x1, y1) of the quad's plane seen from
// `above` over it (along -z of the quad's space, y up), in columns x rows pixels.
struct HarnessView {
    double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 1.0;
    double above = 2.0;
    int columns = 8, rows = 8;
    int samples = 16;  // per pixel
    int threads = 0;   // render threads; 0: all
};

// A rendered picture. Pixel (i, j) is column i from the rectangle's x0 edge and row j from its y0
// edge; it covers cell(i, j) of the quad's plane.
struct Picture {
    struct Cell {
        double x0, y0, x1, y1;
    };
    int columns = 0, rows = 0;
    HarnessView view;
    std::vector<vornColor> pixels;  // row j = 0 first

    const vornColor& at(int i, int j) const { return pixels[static_cast<size_t>(j) * columns + i]; }
    Cell cell(int i, int j) const;
    bool operator==(const Picture& o) const;
};

class TextureHarness {
public:
    // Loads "vorntextures2.so" and the plug-ins named.
    explicit TextureHarness(std::initializer_list<const char*> more_plugins = {});

    bool loaded() const { return session_.loaded; }
    vornScene* scene() { return session_.scene(); }
    vornScene_api& api() { return session_.api(); }
    Session& session() { return session_; }

    // A new node of the type with the parameters `set` gives it inside its shader block; null
    // when the type is unknown.
    vornShader* node(const char* type, const std::function<void(vornScene_api&)>& set = {});

    // Defines the scene with `node` linked to the emitter's "color" (null: the emitter keeps
    // `own`), sets it up and renders it; false (with the reason in error()) when a step failed.
    bool render(vornShader* node, const HarnessQuad& quad, const HarnessView& view, Picture& out,
                vornColor own = vornColor(1.0f));

    // The name of the emitting material of the quad.
    static constexpr const char* kMaterial = "harness emitter";
    const std::string& error() const { return error_; }

private:
    void material(vornShader* node, vornColor own);
    void quad(const HarnessQuad& q);
    void camera(const HarnessQuad& q, const HarnessView& view);

    Session session_;
    bool used_ = false;
    std::string error_;
};

}  // namespace vorn_test
