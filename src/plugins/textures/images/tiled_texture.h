#pragma once
// The tiled image texture "vorn_tiled_texturemap": image files laid out on a grid of UV tiles. The
// integer part of the object's own texture coordinates picks the tile (column, row), the
// fractional part is looked up in that tile's image; a tile without an image shows a pastel
// colour made from its position, so the layout can be seen.

#include <cstdint>
#include <vector>

#include "mapping/image_lookup.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"
#include "vorn/types.h"

namespace vorn::tex {

class TiledTexture : public vornShader {
public:
    enum : int32_t { kMaxTileIndex = 64 };  // columns and rows beyond it share the last one

    TiledTexture() = default;
    ~TiledTexture() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The image of the hit's tile with the record's coordinates moved into the tile; null (the
    // record keeping the object's coordinates, or 0, 0 when it has none) where no image lies.
    vornImage* tileAt(vornRay& ray, vornTex_area& area) const;
    // The colour that marks tile (column, row) when it has no image.
    static vornColor tileColor(int64_t column, int64_t row);
    int32_t slotCount() const { return static_cast<int32_t>(images.size()); }

    vornArray_storage textures{nullptr, 0};  // file names (char*)
    vornArray_storage tileu{nullptr, 0};     // int32 column of each file
    vornArray_storage tilev{nullptr, 0};     // int32 row of each file
    int32_t clamp = 0;
    int32_t filter = VORN_FILTER_ANISOTROPIC;
    float bias = -2.0f;
    float gain = 1.0f;
    float gamma = 1.0f;
    float bump_height = 1.0f;
    int32_t normal_map = 0;

    bool ready = false;
    std::vector<vornImage*> images;  // one slot per tile, row after row (column + row x columns)
    bool gammaOn = false;
    int32_t columns = 1;
    vornColor notReady{1.0f, 0.0f, 0.0f};
    ImageLookup lookup;
    vornScene* scene = nullptr;  // where the images came from

private:
    void releaseImages();
};

extern const vornParameter_info kTiledTextureParameters[];
const vornInstaller* tiledTextureInstaller();
void registerTiledTexturemap(vornScene* scene);

}  // namespace vorn::tex
