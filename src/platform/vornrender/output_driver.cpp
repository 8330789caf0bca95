#include "vorn/output_driver.h"

bool vornOutput_driver::init(vornScene*, int, int, float, const char*, int, int) {
    return true;
}
void vornOutput_driver::save_image() {}
void vornOutput_driver::exit(vornScene*) {}
void vornOutput_driver::output_block(const vornImage_block*) {}
void vornOutput_driver::output_constant_block(const vornImage_constant_block*) {}
bool vornOutput_driver::poll_event(vornOutput_event*) {
    return false;
}
void vornOutput_driver::show_block(const vornImage_block*) const {}
void vornOutput_driver::put_preview_block(const vornImage_block*) const {}
vornOutput_driver::~vornOutput_driver() = default;
