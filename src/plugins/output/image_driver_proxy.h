#pragma once
// "exr", "png", "jpeg", "jpg", "tif8", "tiff8", "tif", "tiff" as the plug-in registers them: each
// driver hands its work to an image-format writer (image_driver.h) made at init by the image
// writer module (image_writer_module.h), which is loaded then.

#include <cstdint>

#include "vorn/installer.h"
#include "vorn/output_driver.h"

namespace vorn::out {

class imageDriverProxy final : public vornOutput_driver {
public:
    imageDriverProxy(int bits, bool jpeg) : bits_(bits), jpeg_(jpeg) {}
    ~imageDriverProxy() override;
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void save_image() override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}
    bool poll_event(vornOutput_event*) override { return false; }
    void put_preview_block(const vornImage_block* block) const override;

    int32_t alpha = 0;     // "alpha": alpha mode 0..3
    int32_t quality = 99;  // "quality": JPEG quality in percent

private:
    int bits_;
    bool jpeg_;
    vornOutput_driver* writer_ = nullptr;
};

class imageInstaller final : public vornInstaller {
public:
    imageInstaller(int bits, bool jpeg) : bits_(bits), jpeg_(jpeg) {}
    size_t instance_size() const override { return sizeof(imageDriverProxy); }
    void* construct(vornScene*, void* memory) const override {
        return static_cast<vornOutput_driver*>(new (memory) imageDriverProxy(bits_, jpeg_));
    }
    const vornParameter_info* parameter_info() const override;
    int parameter_offset() const override;
    unsigned flags() const override { return 0; }

private:
    int bits_;
    bool jpeg_;
};

}  // namespace vorn::out
