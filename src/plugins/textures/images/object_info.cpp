#include "images/object_info.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mapping/image_lookup.h"
#include "mapping/installer.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace vorn::tex {

extern constexpr vornParameter_info kObjectInfoParameters[] = {
    {VORN_TYPE_INT,
     "output",
     "-radio,Texture U;0,Texture V;1,Texture UV;2,Vertex Color;3,View Distance;4,Normal;5-",
     {{2.0}}},
    {VORN_TYPE_FLOAT, "scale", "-spin,-1.0,1.0-", {{1.0}}},
    {VORN_TYPE_FLOAT, "offset", "-spin,-1.0,1.0-", {{0.0}}},
    {VORN_TYPE_FLOAT, "power", "-spin,0.0,2.0-", {{1.0}}},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kObjectInfoParameters, 0, ObjectInfo, output)
VORN_STATIC_ASSERT_PARAMETER(kObjectInfoParameters, 1, ObjectInfo, scale)
VORN_STATIC_ASSERT_PARAMETER(kObjectInfoParameters, 2, ObjectInfo, offset)
VORN_STATIC_ASSERT_PARAMETER(kObjectInfoParameters, 3, ObjectInfo, power)

bool ObjectInfo::property(vornRay& ray, float v[4]) const {
    for (int k = 0; k < 4; ++k) v[k] = 0.0f;
    vornObject* object = ray.hit_object;
    if (!object) return false;
    switch (output) {
        case kObjectInfoU:
        case kObjectInfoV:
        case kObjectInfoUv: {
            vornTex_area area;
            area.flags = 0;
            area.bias = 0.0f;
            if (!object->surface_info(ray, area)) break;  // no coordinates: the value 0
            if (output == kObjectInfoU)
                v[0] = v[1] = v[2] = v[3] = area.u;
            else if (output == kObjectInfoV)
                v[0] = v[1] = v[2] = v[3] = area.v;
            else
                v[0] = area.u, v[1] = area.v;
            break;
        }
        case kObjectInfoVertexColor: {
            vornColor_rgba c{0.0f, 0.0f, 0.0f, 0.0f};
            if (object->info(&ray, VORN_OBJECT_QUERY_VERTEX_COLOR, &c))
                v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
            break;
        }
        case kObjectInfoDistance:
            v[0] = v[1] = v[2] = v[3] = static_cast<float>(ray.hit_distance);
            break;
        case kObjectInfoNormal: {
            // The world normal carried back by the object's placement: the normal the object's
            // own geometry has, however the object is turned.
            vornVector n;
            object->transform.transform_normal(ray.normal, n);
            n.normalize();
            v[0] = static_cast<float>((n.x + 1.0) * 0.5);
            v[1] = static_cast<float>((n.y + 1.0) * 0.5);
            v[2] = static_cast<float>((n.z + 1.0) * 0.5);
            v[3] = 0.5f;
            break;
        }
        default:
            break;
    }
    return true;
}

void ObjectInfo::shape(float v[4]) const {
    for (int k = 0; k < 4; ++k) {
        float x = (v[k] - offset) * scale;
        // A negative value (or one that is not a number) has no power that is a colour; the
        // clamp below would take it to 0 in any case.
        if (power != 1.0f) x = x >= 0.0f ? fastPow(x, power) : 0.0f;
        v[k] = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
    }
}

int ObjectInfo::evaluate(vornColor& out, vornRay& ray) {
    float v[4];
    if (!property(ray, v)) {
        out = {1.0f, 0.0f, 0.0f};  // nothing to tell of: red
        return 1;
    }
    shape(v);
    out = {v[0], v[1], v[2]};
    return 1;
}

const vornInstaller* objectInfoInstaller() {
    static const TextureInstaller<ObjectInfo> installer(kObjectInfoParameters, VORN_TYPE_COLOR, 0u, 0x800);
    return &installer;
}

void registerObjectInfo(vornScene* scene) {
    vorn_register_shader(scene, "vorn_object_info", objectInfoInstaller());
}

}  // namespace vorn::tex
