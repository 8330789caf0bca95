// Image files through OpenImageIO (in the image module, image_module.h): reading with MIP levels
// into the scene's image base, and the filtered lookups of modes 2 to 5 through OpenImageIO's
// texture system.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <new>

#include "image_file.h"
#include "image_module.h"
#include "scene_impl.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"
#include "vorn/tex_area.h"

namespace vorn::core {

namespace {

// The reason given for image files when the module is missing.
const char* const no_module = "image files cannot be read (the image module is missing)";

}  // namespace

FileImage* FileImage::read(const std::string& path, std::string& reason) {
    const ImageModule* images = image_module();
    if (!images) {
        reason = no_module;
        return nullptr;
    }
    std::vector<std::vector<float>> levels;
    int channels = 0, width = 0, height = 0;
    if (!images->read(path, VORN_IMAGE_MAX_VALUES, levels, channels, width, height, reason)) return nullptr;
    void* memory = vorn_malloc(sizeof(FileImage));
    if (!memory) {
        reason = "out of memory";
        return nullptr;
    }
    auto* image = new (memory) FileImage();
    image->path_ = path;
    image->levels_ = std::move(levels);
    image->file_channels_ = channels;
    image->kind = VORN_IMAGE_FLOAT;
    image->width = width;
    image->height = height;
    image->channels = 4;
    image->data = image->levels_[0].data();
    if (image->levels_.size() > 1) image->flags |= VORN_IMAGE_FLAG_MIPMAP;
    return image;
}

FileImage::~FileImage() {
    data = nullptr;
}

const float* FileImage::level_pixels(int level) const {
    return level >= 0 && level < level_count() ? levels_[static_cast<size_t>(level)].data() : nullptr;
}

bool FileImage::pixel(int x, int y, float* rgb) const {
    if (!rgb || x < 0 || y < 0 || x >= width || y >= height) return false;
    const float* p = levels_[0].data() + 4 * (static_cast<size_t>(height - 1 - y) * width + x);
    rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
    return true;
}

bool FileImage::initFiltering(int mode) {
    if (mode == VORN_FILTER_NONE) return true;
    if (mode < VORN_FILTER_TRILINEAR || mode > VORN_FILTER_MODE5 || !(flags & VORN_IMAGE_FLAG_MIPMAP))
        return false;
    const ImageModule* images = image_module();
    return images && images->init_filtering(path_);
}

bool FileImage::lookupBilinear(vornColor_rgba& out, const vornTex_area& area) {
    const float* p = levels_[0].data();
    const int w = width;
    return bilinear(
        width, height,
        [p, w](int x, int y) {
            const float* q = p + 4 * (static_cast<size_t>(y) * w + x);
            return vornColor_rgba{q[0], q[1], q[2], q[3]};
        },
        area.u, area.v, out);
}

bool FileImage::filtered(int mode, vornColor_rgba& out, const vornTex_area& area) const {
    const ImageModule* images = image_module();
    return images && images->texture(path_, mode, area, out);
}

bool FileImage::lookupTrilinear(vornColor_rgba& out, const vornTex_area& area) {
    return filtered(VORN_FILTER_TRILINEAR, out, area);
}
bool FileImage::lookupAnisotropic(vornColor_rgba& out, const vornTex_area& area) {
    return filtered(VORN_FILTER_ANISOTROPIC, out, area);
}
bool FileImage::lookupElliptic(vornColor_rgba& out, const vornTex_area& area) {
    return filtered(VORN_FILTER_ELLIPTIC, out, area);
}
bool FileImage::lookupMode5(vornColor_rgba& out, const vornTex_area& area) {
    return filtered(VORN_FILTER_MODE5, out, area);
}

namespace {

bool is_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// The file a texture name stands for: as given when absolute, else in the program folder, the
// scene's search paths, or relative to the working folder; empty when none exists.
std::string resolve(vornScene* scene, const std::string& name) {
    const std::filesystem::path given(name);
    if (given.is_absolute()) return is_file(given) ? name : std::string();
    std::vector<std::filesystem::path> candidates;
    if (const char* program = vorn_program_folder())
        candidates.emplace_back(std::filesystem::path(program) / given);
    for (int i = 0, n = vorn_get_path_count(scene); i < n; ++i)
        if (const char* dir = vorn_get_path(scene, i))
            candidates.emplace_back(std::filesystem::path(dir) / given);
    candidates.push_back(given);
    for (const auto& c : candidates)
        if (is_file(c)) return c.string();
    return {};
}

}  // namespace

}  // namespace vorn::core

vornImage* vorn_image_load(vornScene* scene, const char* name, bool, void*) {
    if (!scene || !scene->impl || !name) return nullptr;
    // Pictures first (an output without a file name keeps its picture under "").
    if (vornImage* picture = vorn::core::take_database_image(scene, name)) return picture;
    if (!*name) return nullptr;
    vornScene_impl& impl = *scene->impl;
    const std::string path = vorn::core::resolve(scene, name);
    if (path.empty()) {
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        impl.image_failures[name] = "no such file";
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        auto it = impl.file_images.find(path);
        if (it != impl.file_images.end()) {
            ++it->second.uses;
            return it->second.image;
        }
    }
    // A file whose extension a plug-in's loader took is read by that loader.
    vornImage_io* loader = nullptr;
    {
        const size_t dot = path.rfind('.');
        const size_t slash = path.rfind('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            std::string extension = path.substr(dot + 1);
            for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::lock_guard<std::mutex> lock(impl.image_mutex);
            const auto found = impl.image_loaders.find(extension);
            if (found != impl.image_loaders.end()) loader = found->second;
        }
    }
    if (loader) {
        vornImage* loaded = loader->load(scene, path.c_str());
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        if (!loaded) {
            impl.image_failures[name] = "its loader read no image";
            return nullptr;
        }
        auto& use = impl.file_images[path];
        if (use.image) {
            ++use.uses;
            vorn_image_free(loaded);
            return use.image;
        }
        use.image = loaded;
        use.uses = 1;
        return loaded;
    }
    std::string reason;
    vorn::core::FileImage* image = vorn::core::FileImage::read(path, reason);
    std::lock_guard<std::mutex> lock(impl.image_mutex);
    if (!image) {
        impl.image_failures[name] = reason;
        return nullptr;
    }
    auto& use = impl.file_images[path];
    if (use.image) {
        // Another shader read the same file meanwhile: share its image.
        ++use.uses;
        image->~FileImage();
        vorn_free(image);
        return use.image;
    }
    use.image = image;
    use.uses = 1;
    return image;
}

void vorn_image_add_loader(vornScene* scene, const char* extension, vornImage_io* loader) {
    if (!scene || !scene->impl || !extension || !loader) return;
    std::string key = extension;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
    scene->impl->image_loaders[key] = loader;
}

void vorn_missing_texture_message(vornScene* scene, const char* name, const char* material) {
    const char* file = name ? name : "";
    std::string reason = "no such file";
    if (scene && scene->impl) {
        std::lock_guard<std::mutex> lock(scene->impl->image_mutex);
        if (!scene->impl->missing_textures_reported.insert(file).second) return;
        auto it = scene->impl->image_failures.find(file);
        if (it != scene->impl->image_failures.end()) reason = it->second;
    }
    vorn_warning("Texture \"%s\" of material \"%s\" cannot be used: %s\n", file, material ? material : "",
                 reason.c_str());
}

void vorn_image_free(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return;
    vornScene_impl& impl = *scene->impl;
    vornImage* image = nullptr;
    {
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        const auto db = impl.images.find(name);
        if (db != impl.images.end()) image = db->second;
    }
    if (!image && *name) {
        const std::string path = vorn::core::resolve(scene, name);
        std::lock_guard<std::mutex> lock(impl.image_mutex);
        const auto file = impl.file_images.find(path);
        if (file != impl.file_images.end()) image = file->second.image;
    }
    if (image) vorn_image_free(scene, image, true);
}
