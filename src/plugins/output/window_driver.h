#pragma once
// "w32", "gfx": shows the rendering in a plain X11 window while it is being rendered. Every block
// is drawn into an off-screen picture through a gamma lookup table and copied to the window;
// Escape, "q" or closing the window ask the renderer to stop (poll_event).

#include <cstdint>

#include "vorn/output_driver.h"

namespace vorn::out {

constexpr int kPixelLutSize = 1024;

// Entry i = (i / 1023)^(1 / display gamma) x 255.
void pixelLut(float display_gamma, float* lut);
// The byte of a colour value: v x scale indexes the table, interpolated between entries.
uint8_t lookupByte(const float* lut, float scale, float v);

// The window's class name and the title when the output names none.
inline constexpr const char* kPreviewWindowName = "vornoutput preview";

class windowDriver final : public vornOutput_driver {
public:
    ~windowDriver() override;
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block* block) override;
    bool poll_event(vornOutput_event* event) override;

    // The X connection and window (for tests reading the window back); null before init.
    void* display() const { return display_; }
    unsigned long window() const { return window_; }

private:
    uint32_t pixel_of(const float* rgb) const;
    void put(int x, int y, int w, int h);
    void close_window();

    int width_ = 0, height_ = 0, stride_ = 0;
    float lut_scale_ = 1023.0f;
    float lut_[kPixelLutSize] = {};
    void* display_ = nullptr;  // Display*
    unsigned long window_ = 0;
    void* gc_ = nullptr;     // GC
    void* image_ = nullptr;  // XImage*, the off-screen picture
    unsigned long delete_atom_ = 0;
    int shift_[3] = {16, 8, 0};
};

}  // namespace vorn::out
