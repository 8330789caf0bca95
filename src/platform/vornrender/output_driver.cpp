#include "vorn/output_driver.h"

bool vornOutput_driver::init(vornScene*, const vornOutput*, int) {
    return true;
}
bool vornOutput_driver::save_image() {
    return true;
}
void vornOutput_driver::exit() {}
void vornOutput_driver::output_block(const vornImage_block*) {}
void vornOutput_driver::output_constant_block(const vornImage_constant_block*) {}
bool vornOutput_driver::query_elements(int*) {
    return false;
}
void vornOutput_driver::show_block(const vornImage_block* block) {
    output_block(block);
}
void vornOutput_driver::put_preview_block(const vornImage_block*) {}
vornOutput_driver::~vornOutput_driver() = default;
