#include "vorn/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "image_file.h"
#include "scene_impl.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

// ---- lookups of an image's own pixels -------------------------------------------------------

namespace vorn::core {

// RGBA of pixel (x, y) of the image's data, y counted from the top row.
vornColor_rgba image_texel(const vornImage& image, int x, int y) {
    vornColor_rgba c{0.0f, 0.0f, 0.0f, 1.0f};
    if (image.flags & VORN_IMAGE_FLAG_BOTTOM_UP) y = image.height - 1 - y;
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
    if (image.kind == VORN_IMAGE_FLOAT) {
        const float* p = static_cast<const float*>(image.data) + index * static_cast<size_t>(image.channels);
        if (image.channels >= 3) {
            c.r = p[0], c.g = p[1], c.b = p[2];
            if (image.channels >= 4) c.a = p[3];
        } else {
            c.r = c.g = c.b = p[0];
            if (image.channels == 2) c.a = p[1];
        }
    } else if (image.kind == VORN_IMAGE_RGB8) {
        const size_t stride = image.channels >= 4 ? 4 : 3;
        const unsigned char* p = static_cast<const unsigned char*>(image.data) + index * stride;
        c.r = p[0] / 255.0f, c.g = p[1] / 255.0f, c.b = p[2] / 255.0f;
        if (stride == 4) c.a = p[3] / 255.0f;
    } else if (image.kind == VORN_IMAGE_RGBE) {
        const unsigned char* p = static_cast<const unsigned char*>(image.data) + index * 4;
        const float f = p[3] ? std::ldexp(1.0f, int(p[3]) - (128 + 8)) : 0.0f;
        c.r = (p[0] + 0.5f) * f, c.g = (p[1] + 0.5f) * f, c.b = (p[2] + 0.5f) * f;
    }
    return c;
}

}  // namespace vorn::core

namespace {

// MIP levels 1.. of an image made in memory: RGBA floats, rows from the top.
struct MemoryLevels {
    std::vector<int> widths, heights;
    std::vector<std::vector<float>> pixels;
};

std::mutex g_levels_mutex;

MemoryLevels* levels_of(const vornImage& image) {
    return static_cast<MemoryLevels*>(image.mip_levels);
}

// Box-filtered halvings down to 1 x 1 (odd sizes repeat their last row or column).
MemoryLevels* build_levels(const vornImage& image) {
    auto* levels = new (std::nothrow) MemoryLevels();
    if (!levels) return nullptr;
    int w = image.width, h = image.height;
    auto source = [&](int level, int x, int y) -> vornColor_rgba {
        if (level == 0) return vorn::core::image_texel(image, x, y);
        const float* p = levels->pixels[static_cast<size_t>(level - 1)].data() +
                         4 * (static_cast<size_t>(y) * levels->widths[static_cast<size_t>(level - 1)] + x);
        return {p[0], p[1], p[2], p[3]};
    };
    for (int level = 0; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<float> next(static_cast<size_t>(nw) * nh * 4);
        for (int y = 0; y < nh; ++y) {
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                const vornColor_rgba a = source(level, x0, y0), b = source(level, x1, y0),
                                     c = source(level, x0, y1), d = source(level, x1, y1);
                float* q = next.data() + 4 * (static_cast<size_t>(y) * nw + x);
                q[0] = 0.25f * (a.r + b.r + c.r + d.r);
                q[1] = 0.25f * (a.g + b.g + c.g + d.g);
                q[2] = 0.25f * (a.b + b.b + c.b + d.b);
                q[3] = 0.25f * (a.a + b.a + c.a + d.a);
            }
        }
        levels->widths.push_back(nw);
        levels->heights.push_back(nh);
        levels->pixels.push_back(std::move(next));
        w = nw, h = nh;
    }
    return levels;
}

bool level_bilinear(const vornImage& image, const MemoryLevels& levels, int level, float u, float v,
                    vornColor_rgba& out) {
    if (level == 0)
        return vorn::core::bilinear(
            image.width, image.height,
            [&image](int x, int y) { return vorn::core::image_texel(image, x, y); }, u, v, out);
    const size_t i = static_cast<size_t>(level - 1);
    const float* p = levels.pixels[i].data();
    const int w = levels.widths[i];
    return vorn::core::bilinear(
        w, levels.heights[i],
        [p, w](int x, int y) {
            const float* q = p + 4 * (static_cast<size_t>(y) * w + x);
            return vornColor_rgba{q[0], q[1], q[2], q[3]};
        },
        u, v, out);
}

// Trilinear lookup on the levels an image made in memory built; bilinear without them.
bool memory_filtered(vornImage& image, vornColor_rgba& out, const vornTex_area& area) {
    const MemoryLevels* levels = levels_of(image);
    if (!levels || levels->pixels.empty()) return image.vornImage::lookupBilinear(out, area);
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    const float along_x = std::hypot(area.dudx * w, area.dvdx * h);
    const float along_y = std::hypot(area.dudy * w, area.dvdy * h);
    const float footprint = std::max(along_x, along_y);
    const int last = static_cast<int>(levels->pixels.size());
    float lod = footprint > 1.0f && std::isfinite(footprint) ? std::log2(footprint) : 0.0f;
    lod = std::min(lod, static_cast<float>(last));
    const int l0 = static_cast<int>(std::floor(lod)), l1 = std::min(l0 + 1, last);
    const float t = lod - static_cast<float>(l0);
    vornColor_rgba a, b;
    if (!level_bilinear(image, *levels, l0, area.u, area.v, a)) return false;
    if (t <= 0.0f || l1 == l0) {
        out = a;
        return true;
    }
    if (!level_bilinear(image, *levels, l1, area.u, area.v, b)) return false;
    out = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    return true;
}

}  // namespace

vornImage::~vornImage() {
    delete levels_of(*this);
    mip_levels = nullptr;
    if (flags & VORN_IMAGE_FLAG_OWNS_DATA) {
        vorn_free(data);
        data = nullptr;
    }
}

bool vornImage::lookup(vornColor_rgba& out, const vornTex_area& area) {
    return vornImage::lookupBilinear(out, area);
}

bool vornImage::initFiltering(int mode) {
    if (!data) return false;
    // Images that do not come from the core's constructors keep the plain answer.
    if (!(flags & VORN_IMAGE_FLAG_OWNS_DATA) || mode < VORN_FILTER_TRILINEAR || mode > VORN_FILTER_MODE5)
        return true;
    std::lock_guard<std::mutex> lock(g_levels_mutex);
    if (!mip_levels) {
        mip_levels = build_levels(*this);
        if (!mip_levels) return false;
    }
    flags |= VORN_IMAGE_FLAG_MIPMAP;
    return true;
}

int vornImage::level_count() const {
    const MemoryLevels* levels = levels_of(*this);
    return 1 + (levels ? static_cast<int>(levels->pixels.size()) : 0);
}

const float* vornImage::level_pixels(int level) const {
    const MemoryLevels* levels = levels_of(*this);
    if (!levels || level < 1 || level > static_cast<int>(levels->pixels.size())) return nullptr;
    return levels->pixels[static_cast<size_t>(level - 1)].data();
}

void vornImage::reserved7() {}

bool vornImage::pixel(int x, int y, float* rgb) const {
    if (!data || !rgb || x < 0 || y < 0 || x >= width || y >= height) return false;
    const vornColor_rgba c = vorn::core::image_texel(*this, x, height - 1 - y);
    rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
    return true;
}

bool vornImage::lookupBilinear(vornColor_rgba& out, const vornTex_area& area) {
    if (!data) return false;
    return vorn::core::bilinear(
        width, height, [this](int x, int y) { return vorn::core::image_texel(*this, x, y); }, area.u, area.v,
        out);
}

// The filtered modes are trilinear on the levels initFiltering built (bilinear without them).
bool vornImage::lookupTrilinear(vornColor_rgba& out, const vornTex_area& area) {
    return memory_filtered(*this, out, area);
}
bool vornImage::lookupAnisotropic(vornColor_rgba& out, const vornTex_area& area) {
    return memory_filtered(*this, out, area);
}
bool vornImage::lookupElliptic(vornColor_rgba& out, const vornTex_area& area) {
    return memory_filtered(*this, out, area);
}
bool vornImage::lookupMode5(vornColor_rgba& out, const vornTex_area& area) {
    return memory_filtered(*this, out, area);
}

// ---- images of the core ---------------------------------------------------------------------

vornImage* vorn_image_create_float(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0 || width > 65536 || height > 65536 || channels > 16)
        return nullptr;
    void* memory = vorn_malloc(sizeof(vornImage));
    if (!memory) return nullptr;
    auto* image = new (memory) vornImage();
    image->kind = VORN_IMAGE_FLOAT;
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->data =
        vorn_calloc(static_cast<size_t>(width) * static_cast<size_t>(height) * channels, sizeof(float));
    if (!image->data) {
        vorn_free(image);
        return nullptr;
    }
    image->flags |= VORN_IMAGE_FLAG_OWNS_DATA;
    return image;
}

void vorn_image_free(vornImage* image) {
    if (!image) return;
    // The destructor returns the pixels the image owns (a file image keeps them in its levels).
    image->~vornImage();
    vorn_free(image);
}

vornImage* vorn_image_create_rgb_float(int width, int height) {
    return vorn_image_create_float(width, height, 3);
}

vornImage* vorn_image_create_rgba_float(int width, int height) {
    return vorn_image_create_float(width, height, 4);
}

vornImage* vorn_image_create_rgba_byte(int width, int height) {
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
    void* memory = vorn_malloc(sizeof(vornImage));
    if (!memory) return nullptr;
    auto* image = new (memory) vornImage();
    image->kind = VORN_IMAGE_RGB8;
    image->width = width;
    image->height = height;
    image->channels = 4;
    image->data = vorn_calloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 1);
    if (!image->data) {
        vorn_free(image);
        return nullptr;
    }
    image->flags |= VORN_IMAGE_FLAG_OWNS_DATA;
    return image;
}

void vorn_image_free(vornScene* scene, vornImage* image, bool) {
    if (!image) return;
    if (scene && scene->impl) {
        vornScene_impl& impl = *scene->impl;
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        // A file image of the image base: one use fewer; the last frees it.
        auto& base = impl.file_images;
        for (auto it = base.begin(); it != base.end(); ++it) {
            if (it->second.image != image) continue;
            if (--it->second.uses > 0) return;
            base.erase(it);
            break;
        }
        // A database image: one use fewer (a load's, or a name's when its owner lets it go); the
        // last takes it out of the database and frees it.
        const auto counted = impl.image_uses.find(image);
        if (counted != impl.image_uses.end()) {
            if (--counted->second > 0) return;
            impl.image_uses.erase(counted);
        }
        auto& db = impl.images;
        for (auto it = db.begin(); it != db.end();) it = it->second == image ? db.erase(it) : std::next(it);
    }
    vorn_image_free(image);
}

void vorn_image_free(vornScene& scene, vornImage* image, bool now) {
    vorn_image_free(&scene, image, now);
}

bool vorn_image_db_add(vornScene* scene, const char* name, vornImage* image) {
    if (!scene || !scene->impl || !name || !image) return false;
    vornImage* released = nullptr;
    {
        vornScene_impl& impl = *scene->impl;
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        vornImage*& slot = impl.images[name];
        if (slot == image) return true;
        vornImage* earlier = slot;
        slot = image;
        ++impl.image_uses[image];
        // The name's use of the earlier image goes; loads that still hold it keep it alive.
        if (earlier) {
            const auto counted = impl.image_uses.find(earlier);
            if (counted == impl.image_uses.end() || --counted->second <= 0) {
                if (counted != impl.image_uses.end()) impl.image_uses.erase(counted);
                released = earlier;
            }
        }
    }
    vorn_image_free(released);
    return true;
}

bool vorn_image_db_add(vornScene& scene, const char* name, vornImage* image) {
    return vorn_image_db_add(&scene, name, image);
}

vornImage* vorn_image_db_find(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
    auto it = scene->impl->images.find(name);
    return it == scene->impl->images.end() ? nullptr : it->second;
}

namespace vorn::core {

vornImage* take_database_image(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    vornScene_impl& impl = *scene->impl;
    std::lock_guard<std::mutex> lock(impl.image_mutex);
    const auto it = impl.images.find(name);
    if (it == impl.images.end()) return nullptr;
    ++impl.image_uses[it->second];
    return it->second;
}

}  // namespace vorn::core

void vorn_image_db_clear(vornScene* scene) {
    if (!scene || !scene->impl) return;
    std::map<std::string, vornImage*> images;
    std::map<const vornImage*, int> uses;
    std::map<std::string, vorn::core::FileImageUse> files;
    {
        std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
        images.swap(scene->impl->images);
        uses.swap(scene->impl->image_uses);
        files.swap(scene->impl->file_images);
    }
    // Every database image once, whatever its count and however many names held it.
    std::set<vornImage*> all;
    for (auto& [name, image] : images) all.insert(image);
    for (auto& [image, count] : uses) all.insert(const_cast<vornImage*>(image));
    for (vornImage* image : all) vorn_image_free(image);
    for (auto& [path, use] : files) vorn_image_free(use.image);
}

float* vorn_image_float_pixel(vornImage* image, int x, int y) {
    if (!image || image->kind != VORN_IMAGE_FLOAT || x < 0 || y < 0 || x >= image->width ||
        y >= image->height)
        return nullptr;
    return static_cast<float*>(image->data) + (static_cast<size_t>(y) * image->width + x) * image->channels;
}

void vorn_image_free_mode(vornScene* scene, int mode, int) {
    if (scene && scene->impl && mode == 0) ++scene->impl->image_releases;
}

int vorn_image_free_mode_count(vornScene* scene) {
    return scene && scene->impl ? scene->impl->image_releases : 0;
}
