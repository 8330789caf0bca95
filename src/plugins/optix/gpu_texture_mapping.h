#pragma once
// The placement of an image texture on an object for the GPU texture programs. Built on the
// stack from the shader's parameter list, given the object the material sits on, and condensed
// into twelve 32-bit mapping words and one matrix G that the programs evaluate per hit.

#include <cstdint>

#include "vorn/matrix.h"

struct vornScene;
struct vornObject;
class vornParameter_edit;

namespace vorn::optix {

// The mapping words as the GPU texture block holds them.
struct ImageMappingWords {
    int32_t one = 1;
    int32_t kind = 1;  // 0 planar, 1 rigid image-sized, 2 cylindrical, 3 rigid, 4 and 5 pass-through
    float scaleU = 1.0f;
    float scaleV = 1.0f;
    float depth = 0.0f;
    float shiftU = 0.0f;
    float shiftV = 0.0f;
    float angle = 0.0f;
    float scaleFactor = 1.0f;
    float unit = 1.0f;
    int32_t flags = 60;  // 0x1, 0x2 mirrored u, v; 0xC wrap; 0x10 two-sided; 0x40 sized by dpi
    int32_t unused = 0;
};
static_assert(sizeof(ImageMappingWords) == 48, "twelve mapping words");

enum : int32_t {
    kMappingMirrorU = 0x1,
    kMappingMirrorV = 0x2,
    kMappingWrap = 0xC,
    kMappingTwoSided = 0x10,
    kMappingDpi = 0x40,
};

class ImageTextureMapping {
public:
    ImageTextureMapping(vornScene* scene, vornParameter_edit* parameters);

    // Reads the fourteen mapping parameters; false when one is missing (the ones read stay).
    bool readParameters();
    bool isBumpmapNormal() const;
    bool isNormalmapNormal() const;
    // 0 without parameters or kind; 3 matcap projections; 1 RGB and normal kinds; 2 RGBA.
    int valueKind() const;
    // The object-to-UV matrix O and the object frame F for an object.
    void setupObjectTransform(const vornObject* object);
    float textureSize() const;
    void textureTransform(vornMatrix& out) const;
    float rigidMapping();
    // Fills the words and G; false for matcap and unknown projections.
    bool setupDeviceMapping();

    vornScene* scene = nullptr;
    vornParameter_edit* parameters = nullptr;
    const char* kindName = nullptr;

    // The shader's values (neutral until read).
    int32_t projection = 0;
    float dpi = 0.0f;
    float scaleU = 1.0f, scaleV = 1.0f;
    float shiftU = 0.0f, shiftV = 0.0f;
    float depth = 0.0f;
    float angle = 0.0f;
    bool wrap = false;
    bool twoSided = false;
    const char* texture = nullptr;
    const char* texture2 = nullptr;
    vornMatrix transformObjToUv;
    vornMatrix transform;

    vornMatrix O, Oinv;  // object to UV space
    vornMatrix F, Finv;  // object frame

    ImageMappingWords words;
    vornMatrix G;
    uint64_t last = 0;
};

}  // namespace vorn::optix
