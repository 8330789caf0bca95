#include "vorn/illum.h"

vornIllum_api::vornIllum_api() = default;
vornIllum_api::~vornIllum_api() = default;
int vornIllum_api::compute_radiance(vornColor& out, vornRay&) const {
    out = vornColor();
    return 0;
}
void vornIllum_api::init_frame(vornScene&) {}
void vornIllum_api::exit_frame(vornScene&) {}
int vornIllum_api::init(vornScene&) {
    return 1;
}
void vornIllum_api::exit(vornScene&) {}
void vornIllum_api::reset(vornScene&, unsigned) {}
void vornIllum_api::set_frame(vornScene&, int) {}
const char* vornIllum_api::name() const {
    return "";
}
int vornIllum_api::get_status(vornScene&) {
    return 0;
}
vornDirect_sampler* vornIllum_api::get_direct_sampler() {
    return nullptr;
}
int vornIllum_api::compute_caustics(vornColor& out, vornRay&) {
    out = vornColor();
    return 0;
}
int vornIllum_api::compute_medium_radiance(vornColor& out, vornRay&, const vornMedium*) {
    out = vornColor();
    return 0;
}
int vornIllum_api::set_options(vornScene&, vornIllum_option, vornIllum_val&) {
    return 0;
}
