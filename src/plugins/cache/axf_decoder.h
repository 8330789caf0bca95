#pragma once
// A texture decoder of the AxF decoding library wrapped with the questions the AxF reader asks of a
// representation: its profile and models, its properties and textures by name (as values, float
// arrays or core float images), the car-paint tables and the combined anisotropic roughness image.
// Queries never throw; they answer false, -1, Unknown or null and report through the core's
// messages.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "axf_carpaint_tables.h"
#include "axf_records.h"
#include "axf_sdk/axf_decoding.h"
#include "core_memory.h"
#include "vorn/color.h"
#include "vorn/types.h"

namespace vorn {

enum class axfProfile : int32_t {
    Unknown = 0,
    SvbrdfWard = 1,
    SvbrdfGGX = 2,
    CarPaint2 = 3,
    Volumetric = 4,
    Layering = 5,
    CCRefract = 6,
    CCNoRefract = 7,
    SvbsdfGGX = 8,
    SvbsdfGGXDirac = 9,
    SvbsdfGGXDiracNoRefract = 10,
};

enum class axfFresnel : int32_t { Unknown = 0, None = 1, Schlick = 2, Fresnel = 3 };

enum class axfMaterialType : int32_t {
    SVBRDF = 1,
    SVBRDFRefractedClearCoat = 2,
    CarPaint = 3,
    CarPaintRefractingClearCoat = 4,
    FactorizedBTF = 5,
    Volumetric = 6,
};

std::ostream& operator<<(std::ostream& out, axfFresnel value);
std::ostream& operator<<(std::ostream& out, axfSpecular value);
std::ostream& operator<<(std::ostream& out, axfMaterialType value);

// The profile of a compatibility-profile name (Unknown for any other).
axfProfile axfProfileOfName(const char* name);

class axfDecoder {
public:
    using SdkDecoder = axf::decoding::TextureDecoder;

    // Takes the SDK decoder over (it may be null: then most queries give their empty answer).
    explicit axfDecoder(SdkDecoder* decoder);
    ~axfDecoder();
    // One wrapper destroys its SDK decoder: wrappers are not copied.
    axfDecoder(const axfDecoder&) = delete;
    axfDecoder& operator=(const axfDecoder&) = delete;

    SdkDecoder* getAxFDecoder() const { return decoder; }
    // The prefix of this decoder's texture names in messages.
    void setTexureBasePath(const std::string& base) { name = base; }
    const std::string& basePath() const { return name; }

    axfProfile getProfile() const;
    axfSpecular getSpecularType() const;
    axfFresnel getFresnelVariant() const;
    axfTransmissionModel getTransmissionModel() const;
    bool getSpecularVariant(bool& fresnel, bool& anisotropic) const;
    bool hasAlpha() const;
    bool hasClearCoat() const;
    bool hasTransmission() const;
    bool hasSolidAngleCompression() const;
    bool getSampleSize(float& widthMM, float& heightMM) const;
    int layerCount() const;
    VornPtr<axfDecoder> layerDecoder(int layer) const;

    // The first property whose name begins with the text; -1 when none.
    int getPropertyIndex(const char* prefix) const;
    bool getProperty(const char* name, int& value) const;
    bool getProperty(const char* name, float& value) const;
    bool getProperty(const char* name, std::vector<int>& values) const;
    bool getProperty(const char* name, std::vector<float>& values) const;

    // The texture of exactly this name; -1 when none.
    int findTextureByName(const char* texture) const;
    int textureCount() const;
    bool textureHasSize(const char* texture, int width, int height, int channels) const;
    bool textureScalarValue(const char* texture, float& value) const;
    bool textureColorValue(const char* texture, vornColor& value) const;

    // The texture as a core float image (one channel) or RGB float image (three); null when it is
    // missing, of another layout or too large. The caller owns the image.
    vornImage* loadTexture(const vornScene* scene, const char* texture) const;
    vornImage* loadTexture(const vornScene* scene, int index, const std::string& messageName) const;
    bool loadTexture(int index, std::vector<float>& values, int& width, int& height, int& channels) const;
    // The roughness image: "SpecularLobe", or with the flag the lobe's two values as red and green
    // and "AnisoRotation" as blue.
    vornImage* loadRoughness(const vornScene* scene, bool anisotropic) const;
    VornPtr<axfColorTable> loadColorTable() const;
    VornPtr<axfFlakes> loadFlakes() const;

private:
    bool textureSize(int index, int& width, int& height, int& depth, int& channels, int& dataType) const;
    bool singleTexel(const char* texture, int channels, float* out) const;

    SdkDecoder* decoder = nullptr;
    std::string name;
};

}  // namespace vorn
