#pragma once
// The object information node "vorn_object_info": a property of the hit shown as a colour (the
// object's texture coordinates, its vertex colour, the distance along the ray or the normal in
// object space), remapped by an offset and a scale and shaped by a power, for masks and for
// looking into a model.

#include <cstdint>

#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

// Values of "output".
enum : int32_t {
    kObjectInfoU = 0,
    kObjectInfoV = 1,
    kObjectInfoUv = 2,
    kObjectInfoVertexColor = 3,
    kObjectInfoDistance = 4,
    kObjectInfoNormal = 5,
};

class ObjectInfo : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override;

    // The property of the hit before it is shaped (four channels); false without a hit object.
    bool property(vornRay& ray, float v[4]) const;
    // (v - offset) x scale, to the power, each channel in [0, 1]; what is not a number is 0.
    void shape(float v[4]) const;

    int32_t output = kObjectInfoUv;
    float scale = 1.0f;
    float offset = 0.0f;
    float power = 1.0f;
};

extern const vornParameter_info kObjectInfoParameters[];
const vornInstaller* objectInfoInstaller();
void registerObjectInfo(vornScene* scene);

}  // namespace vorn::tex
