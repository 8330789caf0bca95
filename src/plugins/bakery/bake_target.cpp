#include "bake_target.h"

namespace vorn::bake {

BakeTarget::BakeTarget(vornObject* object, TaskQueue* queue, vornIllum_api* module, vornScene* scene)
    : object_(object), queue_(queue), illum_(module), scene_(scene) {}

BakeTarget::~BakeTarget() = default;

int BakeTarget::work_estimate() const {
    if (width_ <= 0 || height_ <= 0 || !has_uv_source_) return 0;
    return (height_ / 32 + 1) * (width_ / 32 + 1) + 1;
}

}  // namespace vorn::bake
