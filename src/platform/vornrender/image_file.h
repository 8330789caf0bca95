#pragma once
// Image files of the core: read through OpenImageIO with their MIP levels into RGBA floats,
// sampled bilinearly by the core and filtered (modes 2-5) by OpenImageIO's texture system on the
// file's own levels.

#include <cmath>
#include <string>
#include <vector>

#include "vorn/image.h"
#include "vorn/values.h"

namespace vorn::core {

class FileImage : public vornImage {
public:
    // Reads the file; null with a reason when it cannot be opened, is damaged or too large.
    static FileImage* read(const std::string& path, std::string& reason);
    ~FileImage() override;

    bool initFiltering(int mode) override;
    int level_count() const override { return static_cast<int>(levels_.size()); }
    const float* level_pixels(int level) const override;
    bool pixel(int x, int y, float* rgb) const override;
    bool lookupBilinear(vornColor_rgba& out, const vornTex_area& area) override;
    bool lookupTrilinear(vornColor_rgba& out, const vornTex_area& area) override;
    bool lookupAnisotropic(vornColor_rgba& out, const vornTex_area& area) override;
    bool lookupElliptic(vornColor_rgba& out, const vornTex_area& area) override;
    bool lookupMode5(vornColor_rgba& out, const vornTex_area& area) override;

    const std::string& path() const { return path_; }

private:
    FileImage() = default;
    bool filtered(int mode, vornColor_rgba& out, const vornTex_area& area) const;

    std::string path_;
    std::vector<std::vector<float>> levels_;  // RGBA, rows from the top
    int file_channels_ = 4;
};

struct FileImageUse {
    vornImage* image = nullptr;
    int uses = 0;
};

// The database image of the name with one use more (the caller's load); null when the database
// has none of that name.
vornImage* take_database_image(vornScene* scene, const char* name);

// RGBA of pixel (x, y) of a core image's data, y from the top row.
vornColor_rgba image_texel(const vornImage& image, int x, int y);

// Bilinear lookup with repeat addressing at (u, v) (v from the bottom row) of a width x height
// image whose texel(x, y) (y from the top row) gives RGBA; false for non-finite coordinates.
template <class Texel>
bool bilinear(int width, int height, const Texel& texel, float u, float v, vornColor_rgba& out) {
    if (width <= 0 || height <= 0 || !std::isfinite(u) || !std::isfinite(v)) return false;
    u -= std::floor(u);
    v -= std::floor(v);
    const float x = u * static_cast<float>(width) - 0.5f, y = v * static_cast<float>(height) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
    const int x0 = wrap(static_cast<int>(fx0), width), x1 = wrap(static_cast<int>(fx0) + 1, width);
    const int y0 = height - 1 - wrap(static_cast<int>(fy0), height);
    const int y1 = height - 1 - wrap(static_cast<int>(fy0) + 1, height);
    const vornColor_rgba a = texel(x0, y0), b = texel(x1, y0), c = texel(x0, y1), d = texel(x1, y1);
    auto mix = [&](float pa, float pb, float pc, float pd) {
        return (pa * (1.0f - fx) + pb * fx) * (1.0f - fy) + (pc * (1.0f - fx) + pd * fx) * fy;
    };
    out.r = mix(a.r, b.r, c.r, d.r);
    out.g = mix(a.g, b.g, c.g, d.g);
    out.b = mix(a.b, b.b, c.b, d.b);
    out.a = mix(a.a, b.a, c.a, d.a);
    return true;
}

}  // namespace vorn::core
