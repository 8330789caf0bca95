#pragma once
// A small picture of one material: a sphere with the material, lit by a point light and the
// environment, rendered synchronously by a renderer core instance of its own. The surface
// dialogs show it as a 24-bit RGB image.

#include <cstdint>
#include <vector>

class surface_material;
struct imported_material;
struct vornImage;
class vornScene_api;

struct material_preview {
    const surface_material* surface = nullptr;    // previewed when present
    const float* glass = nullptr;                 // thin-glass transmittance (3 floats), when no surface
    const imported_material* imported = nullptr;  // when neither of the others
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width x height x 3 bytes, first row first, R G B per pixel, no row padding.
    std::vector<unsigned char> rgb;

    // Sizes rgb to width x height x 3 (new bytes zero) and renders into it; the bytes stay as they
    // were when the rendering fails.
    void render();
    // A request built and rendered in one call.
    static std::vector<unsigned char> render(const surface_material* surface, const float* glass,
                                             const imported_material* imported, int width, int height);
};

// Renders the sphere picture into output (width x height x 3 bytes); failures are logged and
// leave the bytes unchanged, a renderer plug-in of the preview that cannot be loaded too.
void renderMaterialPreview(int width, int height, unsigned char* output, const surface_material* surface,
                           const float* glass, const imported_material* imported);

namespace preview_detail {
// One channel value of the rendered picture as a byte: below 0 gives 0, above 1 gives 255,
// otherwise the integer part of v x 255.
unsigned char to_byte(float v);
// Copies a rendered float RGB picture of width x height pixels into output; a picture of another
// format is logged ("Incompatible texture (%d,%d)") and leaves output unchanged.
bool copy_picture(const vornImage* picture, int width, int height, unsigned char* output);
// Defines the sphere's shader for the first record present and returns its id (0 without any).
int sphere_shader(vornScene_api& api, const surface_material* surface, const float* glass,
                  const imported_material* imported);
}  // namespace preview_detail
