#pragma once
// The drivers of the output plug-in and the functions that register their families. Each
// driver keeps its parameters as its first members, in table order, so that the core's writing
// of the values at the installer's parameter offset lands on them.

#include <string>

#include "vorn/atomic_file.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/output_driver.h"

namespace vorn::out {

// Registration of the families, in the order the entry point calls them.
void registerPic(vornScene* scene);
void registerFloat(vornScene* scene);
void registerTexture(vornScene* scene);
void registerImageFormats(vornScene* scene);
void registerW32(vornScene* scene);
void registerGamma(vornScene* scene);
void registerNone(vornScene* scene);
void registerOutputRaw(vornScene* scene);
void registerBloom(vornScene* scene);
void registerPsd(vornScene* scene);

// The 16-bit fields of the streams: at most this many pixels each way.
constexpr int kMaxStreamSide = 65535;

// "pic", "fpic": the RGBE picture stream.
class picDriver final : public vornOutput_driver {
public:
    ~picDriver() override;
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void save_image() override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}
    bool poll_event(vornOutput_event*) override { return false; }

    int32_t flush = 0;  // "flush": every row reaches the file at once

private:
    void close();
    vornScene* scene_ = nullptr;  // told of a stream that could not be saved
    atomicFile file_;
    std::string file_name_;
    int first_ = 0;
    int stride_ = 3;
};

// "float", "raw", "rgb": the lossless float stream.
class floatDriver final : public vornOutput_driver {
public:
    ~floatDriver() override;
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void save_image() override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}
    bool poll_event(vornOutput_event*) override { return false; }

private:
    void close();
    vornScene* scene_ = nullptr;  // told of a stream that could not be saved
    atomicFile file_;
    std::string file_name_;
    int count_ = 0;
    int first_ = 0;
    int stride_ = 0;
};

// "texture": renders into an image of the scene's image database, named by the output.
class textureDriver final : public vornOutput_driver {
public:
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}
    bool poll_event(vornOutput_event*) override { return false; }

    int32_t temporary = 0;  // "temporary": release the image at exit

private:
    // False once the database no longer holds the image (another output took the name).
    bool still_ours();
    vornScene* scene_ = nullptr;
    std::string name_;
    vornImage* image_ = nullptr;
    float* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
    int first_ = 0, count_ = 0, stride_ = 0;
};

// "vorn_output_raw": copies whole pixels into the host's buffer.
class rawDriver final : public vornOutput_driver {
public:
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}

    float* buffer = nullptr;  // "buffer": region width x region height pixels

private:
    int stride_ = 0;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// "gamma": raises each element from the first on to 1 / gamma, in place, before the drivers
// behind it see the block.
class gammaDriver final : public vornOutput_driver {
public:
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block*) override {}

    float gamma = 1.0f;  // "gamma"

private:
    float inverse_ = 1.0f;
    bool active_ = false;  // false: blocks pass unchanged
    int first_ = 0, stride_ = 0;
};

// "none": accepts everything, writes nothing.
class noneDriver final : public vornOutput_driver {
public:
    void output_block(const vornImage_block*) override {}
    void output_constant_block(const vornImage_constant_block*) override {}
};

// One installer per family: a driver class, its parameter table and its flags.
template <class Driver>
class driverInstaller final : public vornInstaller {
public:
    driverInstaller(const vornParameter* (*table)(), int parameter_offset, unsigned flags = 0)
        : table_(table), offset_(parameter_offset), flags_(flags) {}
    size_t instance_size() const override { return sizeof(Driver); }
    void* construct(vornScene*, void* memory) const override {
        return static_cast<vornOutput_driver*>(new (memory) Driver());
    }
    const vornParameter_info* parameter_info() const override { return table_(); }
    int parameter_offset() const override { return offset_; }
    unsigned flags() const override { return flags_; }

private:
    const vornParameter* (*table_)();
    int offset_;
    unsigned flags_;
};

// The parameter tables (static, built on first use).
const vornParameter* picParameters();
const vornParameter* textureParameters();
const vornParameter* gammaParameters();
const vornParameter* rawParameters();
const vornParameter* noParameters();

}  // namespace vorn::out
