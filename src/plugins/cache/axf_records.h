#pragma once
// The decoded form of an AxF material: plain records in the core's memory that the renderer
// core's AxF shaders read. Images of SVBRDF and coating records belong to whoever holds the record
// last in a decoded material, which releases them with free_images before freeing the record.

#include "axf_carpaint_tables.h"
#include "core_memory.h"
#include "vorn/color.h"
#include "vorn/types.h"

namespace vorn {

enum class axfSpecular : int32_t { Unknown = 0, Ward = 1, GGX = 2 };
enum class axfTransmissionModel : int32_t {
    Unknown = 0,
    NonRefractiveDirac = 1,
    RefractiveDirac = 2,
    GGX = 3
};

// Filtering modes of init_textures: 1 unfiltered, 2 to 5 the filtered modes of core images.
using vornTex_filtering = int;

struct axfSvbrdf {
    float fresnel = 0.0f;  // scalar Fresnel value; 0 without one (or with a Fresnel texture)
    bool anisotropic = false;
    axfSpecular specularModel = axfSpecular::Unknown;
    vornImage* diffuseColor = nullptr;
    vornImage* normal = nullptr;
    vornImage* specularColor = nullptr;
    vornImage* specularLobe = nullptr;  // roughness; lobe and rotation combined when anisotropic
    vornImage* fresnelTexture = nullptr;
    vornImage* transmissionColor = nullptr;

    // Releases every image present (its destructor, then vorn_free); the pointers keep their
    // values. The scene is not used.
    void free_images(vornScene* scene);
    // Prepares the images for filtered lookups of the mode; false when one failed (the later ones
    // are then prepared unfiltered) or, for a filtered mode, one does not report itself ready.
    bool init_textures(vornTex_filtering mode);
};

struct axfCoating {
    float ior = 1.5f;
    axfTransmissionModel transmission = axfTransmissionModel::RefractiveDirac;
    float specularRoughness = 0.0f;
    float transmissionRoughness = 0.0f;
    vornColor transmissionColor{1.0f, 1.0f, 1.0f};
    float internalReflection = 0.0f;
    bool solidAngleCompression = false;
    vornImage* normalTexture = nullptr;
    vornImage* transmissionColorTexture = nullptr;
    vornImage* iorTexture = nullptr;
    vornImage* specularRoughnessTexture = nullptr;
    vornImage* transmissionRoughnessTexture = nullptr;

    void free_images(vornScene* scene);
    bool init_textures(vornTex_filtering mode);
};

struct axfCarPaintLobe {
    float f0 = 0.0f;
    float weight = 0.0f;
    float spread = 0.0f;  // the lobe's width
};

// Released through VornDeleter: the flake table, the colour table, the lobes, then the record.
struct axfCarPaint2 {
    float diffuse = 0.0f;
    CoreList<axfCarPaintLobe> lobes;
    VornPtr<axfColorTable> colorTable;  // never null in a decoded car paint
    VornPtr<axfFlakes> flakes;          // null without flakes
};

struct axfVolumetric {
    vornColor sigmaA;  // absorption coefficient
    vornColor sigmaS;  // scattering coefficient
    float g = 0.0f;    // phase-function asymmetry
    float ior = 1.0f;
};

}  // namespace vorn
