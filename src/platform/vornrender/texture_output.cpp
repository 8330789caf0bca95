// The core's own "texture" output driver: renders its output into an RGB float image of the
// scene's image database, where vorn_image_load finds it by the output's name, so that a caller
// renders straight into a float image without files. The output plug-in's "texture", when it
// is installed, takes the name over.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "scene_impl.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/output_driver.h"
#include "vorn/scene.h"

namespace vorn::core {
namespace {

class TextureOutput : public vornOutput_driver {
public:
    bool init(vornScene* scene, int width, int height, float, const char* file_name, int first_element,
              int element_count) override {
        const vornOptions& o = scene->options;
        stride_ = std::max(1, o.floats_per_pixel);
        offset_ = std::clamp(first_element, 0, stride_ - 1);
        count_ = std::clamp(element_count, 1, stride_ - offset_);
        image_ = vorn_image_create_float(width, height, 3);
        if (!image_) return false;
        // The database owns the picture from here on, under the output's name.
        scene_ = scene;
        name_ = file_name ? file_name : "";
        vorn_image_db_add(scene, name_.c_str(), image_);
        return true;
    }
    void output_block(const vornImage_block* block) override {
        if (!block || !still_ours()) return;
        const float* src = block->pixels();
        std::lock_guard<std::mutex> lock(mutex_);
        for (int y = 0; y < block->height; ++y)
            for (int x = 0; x < block->width; ++x) {
                const float* p = src + (static_cast<size_t>(y) * block->width + x) * stride_ + offset_;
                if (float* d = vorn_image_float_pixel(image_, block->x + x, block->y + y)) store(d, p);
            }
    }
    void output_constant_block(const vornImage_constant_block* block) override {
        if (!block || !block->value || !still_ours()) return;
        std::lock_guard<std::mutex> lock(mutex_);
        for (int y = block->y; y < block->y + block->height; ++y)
            for (int x = block->x; x < block->x + block->width; ++x)
                if (float* d = vorn_image_float_pixel(image_, x, y)) store(d, block->value + offset_);
    }

private:
    // False once the database no longer holds the picture (another output took the name).
    bool still_ours() {
        if (image_ && vorn_image_db_find(scene_, name_.c_str()) == image_) return true;
        image_ = nullptr;
        return false;
    }
    // A grey output (one channel) fills all three.
    void store(float* d, const float* p) const {
        for (int c = 0; c < 3; ++c) d[c] = p[std::min(c, count_ - 1)];
    }

    std::mutex mutex_;
    vornScene* scene_ = nullptr;
    std::string name_;
    vornImage* image_ = nullptr;
    int stride_ = VORN_PIXEL_FLOATS, offset_ = 0, count_ = 3;
};

class TextureOutputInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(TextureOutput); }
    void* construct(vornScene*, void* memory) const override {
        // The driver's base must sit at the start of the memory the core hands out.
        auto* driver = new (memory) TextureOutput();
        return static_cast<vornOutput_driver*>(driver);
    }
};

}  // namespace

void register_core_outputs(vornScene* scene) {
    static const TextureOutputInstaller installer;
    vorn_register_output(scene, "texture", &installer);
}

}  // namespace vorn::core

int vorn_image_query(const vornImage* image, int query) {
    if (!image) return 0;
    switch (query) {
        case VORN_IMAGE_QUERY_KIND:
            return image->kind;
        case VORN_IMAGE_QUERY_CHANNELS:
            if (image->kind == VORN_IMAGE_FLOAT) return image->channels;
            return image->kind == VORN_IMAGE_RGB8 && image->channels == 4 ? 4 : 3;
        default:
            return 0;
    }
}
