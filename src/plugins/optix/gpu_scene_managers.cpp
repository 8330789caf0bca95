#include "gpu_scene_managers.h"

#include <algorithm>
#include <cstring>

#include "gpu_managers.h"
#include "vorn/gpu.h"

// Environment: no block.
void vornOptix_environment::create_block(vornScene*, vornGPU_resources* store) {
    store_ = store;
}
void vornOptix_environment::release(vornScene*) {
    store_ = nullptr;
}
uint64_t vornOptix_environment::block_address() const {
    return 0;
}
bool vornOptix_environment::update_mapping(vornScene*) {
    return true;
}
void vornOptix_environment::load(vornScene*) {}
void vornOptix_environment::refresh(vornScene*, bool) {}
