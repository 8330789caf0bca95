#pragma once
// "psd" (32-bit floats), "psd8" and "psd16": a rendering as a layered PSD document, or PSB when
// the picture is too large for PSD. The main picture is a layer and the merged image (over white
// where it is transparent); with a layered output type the render passes go into a "Render
// Passes" group and the render layers into "Render Layers".
// Pictures up to 4000 x 4000 are gathered and written at save; larger ones are streamed into a
// file whose layout is written at init.

#include <memory>
#include <string>
#include <vector>

#include "psd.h"
#include "vorn/installer.h"
#include "vorn/output_driver.h"
#include "vorn/value_repairs.h"

namespace vorn::out {

class psdDriver final : public vornOutput_driver {
public:
    explicit psdDriver(int depth) : depth_(depth) {}
    ~psdDriver() override;
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void save_image() override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}
    bool poll_event(vornOutput_event*) override { return false; }

    int32_t alpha = 0;  // "alpha": alpha mode 0..3

    struct LayerBuffer {
        std::vector<uint8_t> bytes;   // blue, green, red, alpha
        std::vector<uint16_t> words;  // blue, green, red, alpha
        std::vector<float> floats;    // alpha, red, green, blue
        vornOutput_layer layer{};
        int32_t psd_index = -1;  // place in the document's layer list; -1: not written
    };
    // What init decided (read by the tests).
    const std::vector<LayerBuffer>& layers() const { return layers_; }
    bool psb() const { return psb_; }
    bool streaming() const { return streaming_; }
    const Psd::Document* document() const { return document_.get(); }

    // The sample conversions (exposure S, exponent E).
    static uint8_t tone8(float v, float s, float e);
    static uint16_t tone16(float v, float s, float e);
    static uint8_t coverage8(float a);
    static uint16_t coverage16(float a);
    // The four samples red, green, blue, alpha of a layer's values in a pixel, as floats of the
    // driver's depth: 32-bit values, or 8/16-bit sample values.
    void convert(const float* values, const vornOutput_layer& layer, float out[4]) const;

private:
    void plan_layers(vornScene* scene, int first_element, int elements);
    std::vector<Psd::LayerSpec> document_order() const;
    void add_layers();
    void describe_document(float dpi);

    int depth_;
    vornScene* scene_ = nullptr;  // told of a document that could not be saved
    int width_ = 0, height_ = 0, stride_ = 0, first_ = 0;
    bool psb_ = false, streaming_ = false;
    bool stream_closed_ = false;  // the streamed file was finished by the save
    std::unique_ptr<Psd::Document> document_;
    std::string file_name_;
    bool layered_ = false, passes_ = false, render_layers_ = false;
    bool normals_ = false, diffuse_ = false;
    std::vector<LayerBuffer> layers_;
    float exposure_ = 1.0f, exponent_ = 1.0f;
    mutable valueRepairs repairs_;  // reported once, at exit
};

class psdInstaller final : public vornInstaller {
public:
    explicit psdInstaller(int depth) : depth_(depth) {}
    size_t instance_size() const override { return sizeof(psdDriver); }
    void* construct(vornScene*, void* memory) const override {
        return static_cast<vornOutput_driver*>(new (memory) psdDriver(depth_));
    }
    const vornParameter_info* parameter_info() const override;
    int parameter_offset() const override;
    unsigned flags() const override { return 0; }

private:
    int depth_;
};

}  // namespace vorn::out
