#pragma once
// "exr", "png", "jpeg", "jpg", "tif8", "tiff8", "tif", "tiff": the image-format writer. Half and
// float formats are written tile by tile as the blocks arrive; 8-bit formats are gathered and
// written at save. Layered output writes one file per output layer into a private folder and
// joins them as the subimages of the final file. Tiled files are committed, and layers joined,
// when the host saves the finished rendering (so that the save answers for them), else at exit.

#include <OpenImageIO/imageio.h>

#include <memory>
#include <string>
#include <vector>

#include "image_convert.h"
#include "image_file.h"
#include "vorn/output_driver.h"

namespace vorn::out {

class imageDriver final : public vornOutput_driver {
public:
    imageDriver(OIIO::TypeDesc format, bool jpeg) : format_(format), jpeg_(jpeg) {}
    ~imageDriver() override;
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void save_image() override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}
    bool poll_event(vornOutput_event*) override { return false; }
    // 8-bit formats store a filter's finished picture like a block; tiled formats get it once,
    // through output_block.
    void put_preview_block(const vornImage_block* block) const override;

    int32_t alpha = 0;     // "alpha": alpha mode 0..3
    int32_t quality = 99;  // "quality": JPEG quality in percent

    // What init decided (read by the tests).
    const OIIO::ImageSpec& spec() const { return spec_; }
    bool tiled() const { return tiled_; }
    bool layered() const { return layered_; }
    bool eight_bit() const { return format_ == OIIO::TypeDesc::UINT8; }

    struct record {
        vornOutput_layer layer{};
        OIIO::ImageSpec spec;
        std::string path;                       // the file this record writes ("" = none)
        std::unique_ptr<atomicImageFile> file;  // open output (tiled formats)
        tileAssembler tiles;                    // tiles still waiting for pixels
        std::vector<uint8_t> bytes;             // 8-bit pixels of the data window
        std::vector<float> floats;              // untiled half and float pixels
        bool written = false;                   // the path holds a finished file
    };
    const std::vector<record>& records() const { return records_; }

private:
    void open_outputs(vornScene* scene);
    bool write_untiled(record& r);
    // Commits the tiled files and joins the layers, once; false when an output was lost.
    bool finish_files();
    bool join_layers();
    convertRecord convert_of(const record& r) const;

    OIIO::TypeDesc format_;
    bool jpeg_ = false;
    vornScene* scene_ = nullptr;  // told of an image that could not be saved
    std::string file_name_;
    std::string writer_;       // OpenImageIO's format name of the file's writer
    float file_gamma_ = 1.0f;  // 8-bit files: the exponent from file values to linear light
    bool layered_ = false, write_normals_ = false, write_diffuse_ = false;
    convertSettings settings_;
    int element_count_ = 0, first_element_ = 0;
    int width_ = 0, height_ = 0;
    bool tiled_ = false;
    OIIO::ImageSpec spec_;
    void* tile_buffer_ = nullptr;
    std::string folder_;  // private folder of the layer files
    std::vector<record> records_;
    bool lost_ = false;         // an output could not be opened (reported then)
    bool finished_ = false;     // finish_files ran ...
    bool finished_ok_ = false;  // ... and every output reached its file
    valueRepairs repairs_;      // reported once, at exit
};

// The text after the last dot of the name, lower-cased (the whole name when it has none).
std::string fileExtension(const std::string& file_name);

}  // namespace vorn::out
