/*
 * Wraps one decoder object of the AxF library, turning its strings into enums and its textures
 * into images, colour tables and flake tables. Queries about the representation ask the library
 * directly, while properties and textures are first searched by name to get an index, then read
 * through it. The texture loaders check the dimensions and the number of values before they
 * allocate, since both come from the file. Refusals surface as Unknown, false, -1 or null and not
 * as exceptions, including when the wrapper holds no decoder. The wrapper owns its decoder and
 * destroys it, and each layer gets a wrapper of its own.
 */
#include "axf_decoder.h"

#include <cstring>
#include <new>

#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn {

namespace {

using SdkDecoder = axf::decoding::TextureDecoder;

// These sizes are the limits passed to the library for the text it writes into stack buffers.
constexpr int kModelNameSize = 256;
constexpr int kPropertyNameSize = 64;
constexpr int kTextureNameSize = 1024;
constexpr int kFloatData = axf::decoding::AXF_TYPE_FLOAT;
// Sizes come from the file: no texture or property of more values than this is read.
constexpr int64_t kMaxValues = int64_t(1) << 31;

// The decoder's trace; it prints nothing.
void debug_printf(const char*, ...) __attribute__((format(printf, 1, 2)));
void debug_printf(const char*, ...) {}

// width x height x depth x channels in 64 bits; -1 for a negative size.
int64_t valueCount(int width, int height, int depth, int channels) {
    // The first factor is widened before multiplying, so the product is not formed in int.
    // Negative sizes are caught here because two of them would multiply to a plausible positive
    // count.
    if (width < 0 || height < 0 || depth < 0 || channels < 0) return -1;
    return int64_t(width) * height * depth * channels;
}

// Also refuses the -1 that valueCount returns. A 16384 x 16384 texture with 3 channels has
// 805306368 values and passes; 32768 x 32768 with 3 has 3221225472 and is refused with a warning.
bool withinBound(int64_t values, const std::string& texture) {
    if (values >= 0 && values <= kMaxValues) return true;
    vorn_warning("AxF texture '%s' is too large (%lld values), not loaded\n", texture.c_str(),
                 static_cast<long long>(values));
    return false;
}

}  // namespace

// The comparison is exact and case-sensitive, and the version number is not part of the name. A
// new profile needs a row in this table, otherwise it is reported as Unknown.
axfProfile axfProfileOfName(const char* text) {
    static const struct {
        const char* name;
        axfProfile profile;
    } table[] = {
        {"AxFSvbrdfWard", axfProfile::SvbrdfWard},
        {"AxFSvbrdfGGX", axfProfile::SvbrdfGGX},
        {"AxFCarPaint2", axfProfile::CarPaint2},
        {"AxFVolumetric", axfProfile::Volumetric},
        {"AxFLayering", axfProfile::Layering},
        {"CCRefract", axfProfile::CCRefract},
        {"CCNoRefract", axfProfile::CCNoRefract},
        {"AxFSvbsdfGGX", axfProfile::SvbsdfGGX},
        {"AxFSvbsdfGGXDirac", axfProfile::SvbsdfGGXDirac},
        {"AxFSvbsdfGGXDiracNoRefract", axfProfile::SvbsdfGGXDiracNoRefract},
    };
    if (!text) return axfProfile::Unknown;
    for (const auto& entry : table)
        if (std::strcmp(text, entry.name) == 0) return entry.profile;
    return axfProfile::Unknown;
}

// Values without a case of their own print as "Unknown", so extending the enum needs a case here
// too. The two operators below work the same way.
std::ostream& operator<<(std::ostream& out, axfFresnel value) {
    switch (value) {
        case axfFresnel::None:
            return out << "None";
        case axfFresnel::Schlick:
            return out << "Schlick";
        case axfFresnel::Fresnel:
            return out << "Fresnel";
        default:
            return out << "Unknown";
    }
}

std::ostream& operator<<(std::ostream& out, axfSpecular value) {
    switch (value) {
        case axfSpecular::Ward:
            return out << "Ward";
        case axfSpecular::GGX:
            return out << "GGX";
        default:
            return out << "Unknown";
    }
}

std::ostream& operator<<(std::ostream& out, axfMaterialType value) {
    switch (value) {
        case axfMaterialType::SVBRDF:
            return out << "SVBRDF";
        case axfMaterialType::SVBRDFRefractedClearCoat:
            return out << "SVBRDF with refracted clear coat";
        case axfMaterialType::CarPaint:
            return out << "Car paint";
        case axfMaterialType::CarPaintRefractingClearCoat:
            return out << "Car paint with refracting clear coat";
        case axfMaterialType::FactorizedBTF:
            return out << "Factorized BTF";
        case axfMaterialType::Volumetric:
            return out << "Volumetric";
        default:
            return out << "Unknown";
    }
}

// Takes over the decoder: from here on the destructor is what releases it.
axfDecoder::axfDecoder(SdkDecoder* sdk) : decoder(sdk) {}

// The object was made by the library, so it goes back through the library's own destroy function
// and not through delete.
axfDecoder::~axfDecoder() {
    if (decoder) SdkDecoder::destroy(decoder);
}

// ---- representation queries ---------------------------------------------------------------------

axfProfile axfDecoder::getProfile() const {
    if (!decoder) return axfProfile::Unknown;
    char profile[kModelNameSize] = {};
    int version = 0;
    if (!decoder->getRepresentationCompatibilityProfile(profile, kModelNameSize, version)) {
        debug_printf("Failed to get representation compatibility profile for '%s'\n", name.c_str());
        return axfProfile::Unknown;
    }
    // Cuts the text off at the end of the buffer, so the string functions below stop inside it
    // even if the library filled it completely. The other queries that compare strings do the
    // same.
    profile[kModelNameSize - 1] = '\0';
    debug_printf("Found axf compatibility profile %s.%d\n", profile, version);
    const axfProfile result = axfProfileOfName(profile);
    if (result == axfProfile::Unknown)
        vorn_warning("Unkown axf profile '%s' for '%s'\n", profile, name.c_str());
    return result;
}

axfSpecular axfDecoder::getSpecularType() const {
    if (!decoder) return axfSpecular::Unknown;
    char model[kModelNameSize] = {};
    if (!decoder->getBrdfSpecularModelType(model, kModelNameSize)) {
        debug_printf("Failed to extract specular model for '%s'\n", name.c_str());
        return axfSpecular::Unknown;
    }
    model[kModelNameSize - 1] = '\0';
    // The full model identifier has to match; there is no fallback to a similar model.
    if (std::strcmp(model, "com.xrite.WardSpecularModel") == 0) return axfSpecular::Ward;
    if (std::strcmp(model, "com.xrite.GGXSpecularModel") == 0) return axfSpecular::GGX;
    vorn_warning("Unkown specular model '%s' for '%s'", model, name.c_str());
    return axfSpecular::Unknown;
}

axfFresnel axfDecoder::getFresnelVariant() const {
    if (!decoder) return axfFresnel::Unknown;
    char variant[kModelNameSize] = {};
    if (!decoder->getBrdfSpecularFresnelVariant(variant, kModelNameSize)) {
        debug_printf("Failed extracting fresnel variant for '%s'\n", name.c_str());
        return axfFresnel::Unknown;
    }
    variant[kModelNameSize - 1] = '\0';
    // The plain and the coloured Schlick variants share one enum value, so a caller cannot tell
    // them apart from this result.
    if (std::strcmp(variant, "Schlick1994") == 0 || std::strcmp(variant, "Schlick1994Colored") == 0)
        return axfFresnel::Schlick;
    if (std::strcmp(variant, "Fresnel1818") == 0) return axfFresnel::Fresnel;
    vorn_warning("Unkown fresnel variant '%s' for '%s'", variant, name.c_str());
    return axfFresnel::Unknown;
}

// Dirac models are split by whether they refract, which axfData prints as "delta transmit" and
// "delta refract"; GGX is the glossy case.
axfTransmissionModel axfDecoder::getTransmissionModel() const {
    if (!decoder) return axfTransmissionModel::Unknown;
    char model[kModelNameSize] = {};
    if (!decoder->getTransmissionModelType(model, kModelNameSize)) {
        debug_printf("Failed to extract transmission model for '%s'\n", name.c_str());
        return axfTransmissionModel::Unknown;
    }
    model[kModelNameSize - 1] = '\0';
    if (std::strcmp(model, "com.xrite.NonRefractiveDiracTransmissionModel") == 0)
        return axfTransmissionModel::NonRefractiveDirac;
    if (std::strcmp(model, "com.xrite.RefractiveDiracTransmissionModel") == 0)
        return axfTransmissionModel::RefractiveDirac;
    if (std::strcmp(model, "com.xrite.GGXTransmissionModel") == 0) return axfTransmissionModel::GGX;
    vorn_warning("Unknown transmission model '%s' for '%s'\n", model, name.c_str());
    return axfTransmissionModel::Unknown;
}

// Both outputs start as false, so they are defined even when there is no decoder.
bool axfDecoder::getSpecularVariant(bool& fresnel, bool& anisotropic) const {
    fresnel = false;
    anisotropic = false;
    if (!decoder) return false;
    char variant[kModelNameSize] = {};
    // The library call takes anisotropic before fresnel, the reverse of this method's own
    // parameters. As both are bool, swapping them would compile without complaint.
    if (!decoder->getBrdfSpecularModelVariant(variant, kModelNameSize, anisotropic, fresnel)) {
        debug_printf("Failed to extract specular variant for '%s'\n", name.c_str());
        return false;
    }
    return true;
}

bool axfDecoder::hasAlpha() const {
    return decoder && decoder->hasAlphaTransparency();
}
bool axfDecoder::hasClearCoat() const {
    return decoder && decoder->hasClearCoat();
}
bool axfDecoder::hasTransmission() const {
    return decoder && decoder->hasTransmissionModel();
}

bool axfDecoder::hasSolidAngleCompression() const {
    if (!decoder) return false;
    char variant[kModelNameSize] = {};
    if (!decoder->getClearCoatTransmissionModelVariant(variant, kModelNameSize)) return false;
    variant[kModelNameSize - 1] = '\0';
    // Only the exact name "NoSolidAngleCompression" means no compression, so a variant unknown
    // here counts as compressed. A failed query, in contrast, returns false.
    return std::strcmp(variant, "NoSolidAngleCompression") != 0;
}

bool axfDecoder::getSampleSize(float& widthMM, float& heightMM) const {
    // A decoder without textures reports no size, and the caller's two values are then left as
    // they were.
    if (!decoder || decoder->getNumTextures() <= 0) return false;
    heightMM = decoder->getHeightMM();
    widthMM = decoder->getWidthMM();
    return true;
}

int axfDecoder::layerCount() const {
    return decoder ? decoder->getNumLayers() : 0;
}

// Returns a new wrapper that owns the layer's decoder, or null when the library creates none.
VornPtr<axfDecoder> axfDecoder::layerDecoder(int layer) const {
    if (!decoder) return nullptr;
    SdkDecoder* sdk = decoder->createLayerDecoder(layer, nullptr, nullptr);
    if (!sdk) return nullptr;
    VornPtr<axfDecoder> wrapper = vornNew<axfDecoder>(sdk);
    // Without a wrapper nobody else owns the new decoder, so it has to be destroyed here or it
    // would leak.
    if (!wrapper) SdkDecoder::destroy(sdk);
    return wrapper;
}

// ---- properties ---------------------------------------------------------------------------------

int axfDecoder::getPropertyIndex(const char* prefix) const {
    if (!decoder || !prefix) return -1;
    const size_t length = std::strlen(prefix);
    const int count = decoder->getNumProperties();
    for (int i = 0; i < count; ++i) {
        // The array is one byte longer than the size passed on and starts as zeros, so the name is
        // terminated even when it fills all 64 characters.
        char property[kPropertyNameSize + 1] = {};
        if (!decoder->getPropertyName(i, property, kPropertyNameSize)) continue;
        if (std::strncmp(property, prefix, length) == 0) return i;
    }
    return -1;
}

bool axfDecoder::getProperty(const char* property, int& value) const {
    const int index = getPropertyIndex(property);
    if (index < 0) return false;
    // Reads into a local first, so the caller's value changes only on success and can hold a
    // default beforehand. The float overload follows the same pattern.
    int32_t v = 0;
    if (!decoder->getProperty(index, &v, axf::decoding::AXF_TYPE_INT, 4)) return false;
    value = v;
    return true;
}

bool axfDecoder::getProperty(const char* property, float& value) const {
    const int index = getPropertyIndex(property);
    if (index < 0) return false;
    float v = 0.0f;
    if (!decoder->getProperty(index, &v, axf::decoding::AXF_TYPE_FLOAT, 4)) return false;
    value = v;
    return true;
}

namespace {
// Needs a valid index and a non-null decoder, which both callers get from the index test before
// it. The element type must be 4 bytes wide, as the byte count is divided by 4: 12 bytes give 3
// values.
template <typename T>
bool readArray(const SdkDecoder* decoder, int index, int type, std::vector<T>& values) {
    const int bytes = decoder->getPropertySize(index);
    // An empty array counts as a failure, as does a size that is not a whole number of 4-byte
    // values.
    if (bytes <= 0 || bytes % 4 != 0) return false;
    try {
        values.assign(static_cast<size_t>(bytes / 4), T());
    } catch (const std::bad_alloc&) {
        values.clear();
        return false;
    }
    return decoder->getProperty(index, values.data(), type, bytes);
}
}  // namespace

bool axfDecoder::getProperty(const char* property, std::vector<int>& values) const {
    static_assert(sizeof(int) == 4, "integer properties are 32-bit");
    const int index = getPropertyIndex(property);
    return index >= 0 && readArray(decoder, index, axf::decoding::AXF_TYPE_INT_ARRAY, values);
}

bool axfDecoder::getProperty(const char* property, std::vector<float>& values) const {
    const int index = getPropertyIndex(property);
    return index >= 0 && readArray(decoder, index, axf::decoding::AXF_TYPE_FLOAT_ARRAY, values);
}

// ---- textures -----------------------------------------------------------------------------------

int axfDecoder::findTextureByName(const char* texture) const {
    if (!decoder || !texture) return -1;
    const int count = decoder->getNumTextures();
    for (int i = 0; i < count; ++i) {
        char found[kTextureNameSize + 1] = {};
        if (!decoder->getTextureName(i, found, kTextureNameSize)) continue;
        if (std::strcmp(found, texture) == 0) return i;
    }
    return -1;
}

int axfDecoder::textureCount() const {
    return decoder ? decoder->getNumTextures() : 0;
}

bool axfDecoder::textureSize(int index, int& width, int& height, int& depth, int& channels,
                             int& dataType) const {
    // Callers pass uninitialised variables, so all five are zeroed before any early exit.
    width = height = depth = channels = dataType = 0;
    return decoder && index >= 0 &&
           decoder->getTextureSize(index, 0, width, height, depth, channels, dataType);
}

bool axfDecoder::textureHasSize(const char* texture, int width, int height, int channels) const {
    int w, h, d, c, type;
    if (!textureSize(findTextureByName(texture), w, h, d, c, type)) return false;
    return d == 1 && w == width && h == height && c == channels;
}

// Reads a texture that is really a constant. It must be exactly 1 x 1 x 1, have the expected
// number of channels and be stored as float; out needs room for that many floats.
bool axfDecoder::singleTexel(const char* texture, int channels, float* out) const {
    const int index = findTextureByName(texture);
    if (index < 0) return false;
    int w, h, d, c, type;
    if (!textureSize(index, w, h, d, c, type)) {
        vorn_warning("Failed to get texture size for texture %d\n", index);
        return false;
    }
    if (w != 1 || h != 1 || d != 1 || c != channels || type != kFloatData) return false;
    return decoder->getTextureData(index, 0, kFloatData, out);
}

bool axfDecoder::textureScalarValue(const char* texture, float& value) const {
    float v = 0.0f;
    // The local keeps the caller's value unchanged when the texture is missing or is not a single
    // texel. textureColorValue does the same with three floats.
    if (!singleTexel(texture, 1, &v)) return false;
    value = v;
    return true;
}

bool axfDecoder::textureColorValue(const char* texture, vornColor& value) const {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!singleTexel(texture, 3, v)) return false;
    value = vornColor(v[0], v[1], v[2]);
    return true;
}

vornImage* axfDecoder::loadTexture(const vornScene* scene, const char* texture) const {
    const int index = findTextureByName(texture);
    if (index < 0) return nullptr;
    // The two names are joined only for messages; the image itself is found by index.
    return loadTexture(scene, index, name + "." + texture);
}

vornImage* axfDecoder::loadTexture(const vornScene*, int index, const std::string& messageName) const {
    if (!decoder) return nullptr;
    int w, h, d, c, type;
    if (!textureSize(index, w, h, d, c, type)) {
        vorn_warning("Failed to get texture size for texture %d\n", index);
        return nullptr;
    }
    // Volume textures are passed over without a message; the flake stack has its own loader.
    if (d != 1) return nullptr;
    if (!withinBound(valueCount(w, h, d, c), messageName)) return nullptr;
    vornImage* image = nullptr;
    // Images have one or three channels here. The two-channel lobe of an anisotropic material
    // therefore goes through loadRoughness, which merges it with the rotation.
    if (c == 1) {
        image = vorn_image_create_float(w, h);
    } else if (c == 3) {
        image = vorn_image_create_rgb_float(w, h);
    } else {
        vorn_warning("AxF texture '%s' with %d channels found, which is not supported\n", messageName.c_str(),
                     c);
        return nullptr;
    }
    if (!image) return nullptr;
    // Values are requested as float whatever type the texture reports, matching the float image
    // created above.
    decoder->getTextureData(index, 0, kFloatData, image->data);
    return image;
}

// Gives the raw floats with any number of channels, where the image overload accepts one or three.
// The size outputs are overwritten even when the result is false.
bool axfDecoder::loadTexture(int index, std::vector<float>& values, int& width, int& height,
                             int& channels) const {
    int d, type;
    if (!textureSize(index, width, height, d, channels, type) || d != 1) return false;
    const int64_t count = valueCount(width, height, 1, channels);
    if (!withinBound(count, name + "." + std::to_string(index))) return false;
    try {
        values.assign(static_cast<size_t>(count), 0.0f);
    } catch (const std::bad_alloc&) {
        values.clear();
        return false;
    }
    return decoder->getTextureData(index, 0, kFloatData, values.data());
}

// Isotropic materials use the lobe texture as it is. Anisotropic ones get a three-channel image:
// the two lobe values in the first two channels and the rotation angle in the third.
vornImage* axfDecoder::loadRoughness(const vornScene* scene, bool anisotropic) const {
    if (!anisotropic) return loadTexture(scene, "SpecularLobe");
    const int lobe = findTextureByName("SpecularLobe");
    const int rotation = findTextureByName("AnisoRotation");
    int wL, hL, dL, cL, tL, wR, hR, dR, cR, tR;
    // A missing texture arrives here as index -1 and fails this call, so the search results need
    // no test of their own.
    if (!textureSize(lobe, wL, hL, dL, cL, tL)) {
        vorn_warning("Did not find a roughness texture\n");
        return nullptr;
    }
    if (!textureSize(rotation, wR, hR, dR, cR, tR)) {
        vorn_warning("Did not find a roughness angle texture\n");
        return nullptr;
    }
    if (cR != 1 || cL != 2 || dR != 1 || dL != 1) {
        vorn_warning("Unexpected roughness and roughness angle texture format\n");
        return nullptr;
    }
    // A 1 x 1 lobe may go with a rotation map of any size, such as 512 x 512, and is repeated for
    // each pixel. The reverse, a 1 x 1 rotation with a larger lobe, is refused.
    const bool constantLobe = wL == 1 && hL == 1;
    if (!(wL == wR && hL == hR) && !constantLobe) {
        vorn_warning(
            "Roughness and roughness angle texture with different size not supported. Got %d x %d and %d x "
            "%d\n",
            wL, hL, wR, hR);
        return nullptr;
    }
    // Checking the three-channel output is enough for the inputs too: the lobe has two channels
    // and is either the same size or a single texel.
    if (!withinBound(valueCount(wR, hR, 1, 3), name + ".AnisoRotation")) return nullptr;
    vornImage* image = vorn_image_create_rgb_float(wR, hR);
    if (!image) return nullptr;
    std::vector<float> lobeValues, rotationValues;
    try {
        lobeValues.assign(static_cast<size_t>(valueCount(wL, hL, 1, 2)), 0.0f);
        rotationValues.assign(static_cast<size_t>(valueCount(wR, hR, 1, 1)), 0.0f);
    } catch (const std::bad_alloc&) {
        // The image was created before the buffers and is held by a plain pointer, so this exit
        // has to free it.
        vorn_image_free(image);
        return nullptr;
    }
    decoder->getTextureData(lobe, 0, kFloatData, lobeValues.data());
    decoder->getTextureData(rotation, 0, kFloatData, rotationValues.data());
    auto* out = static_cast<float*>(image->data);
    const size_t pixels = static_cast<size_t>(wR) * static_cast<size_t>(hR);
    for (size_t p = 0; p < pixels; ++p) {
        // The lobe values are interleaved in pairs. Pixel 5 reads lobe values 10 and 11 and
        // rotation value 5, and writes output values 15 to 17; a constant lobe stays at index 0.
        const float* l = lobeValues.data() + (constantLobe ? 0 : 2 * p);
        out[3 * p] = l[0];
        out[3 * p + 1] = l[1];
        out[3 * p + 2] = rotationValues[p];
    }
    return image;
}

VornPtr<axfColorTable> axfDecoder::loadColorTable() const {
    const int index = findTextureByName("BRDFcolors");
    if (index < 0) return nullptr;
    int w, h, d, c, type;
    // Sizes of zero are refused as well, so a table that is returned has at least one entry and
    // its index clamping has a valid range.
    if (!textureSize(index, w, h, d, c, type) || c != 3 || d != 1 || w <= 0 || h <= 0) return nullptr;
    if (!withinBound(valueCount(w, h, 1, 3), name + ".BRDFcolors")) return nullptr;
    VornPtr<axfColorTable> table = vornNew<axfColorTable>(w, h);
    if (!table) return nullptr;
    vorn_vnote("CarPaint: Loading %d x %d color table\n", w, h);
    // The library writes straight into the table, which was built with the same width and height
    // and so has room for the three floats of each entry.
    if (!decoder->getTextureData(index, 0, kFloatData, table->data())) return nullptr;
    return table;
}

// Builds the flake table only if each part is present and consistent; a failure at any step gives
// null and not a half-filled table.
VornPtr<axfFlakes> axfDecoder::loadFlakes() const {
    if (!decoder || !decoder->hasFlakes()) return nullptr;
    int thetaF = 0, thetaI = 0;
    if (!getProperty("num_thetaF", thetaF) || !getProperty("max_thetaI", thetaI)) return nullptr;
    std::vector<int> lut;
    if (!getProperty("thetaFI_sliceLUT", lut)) return nullptr;
    const int index = findTextureByName("BTFflakes");
    if (index < 0) return nullptr;
    int w, h, d, c, type;
    if (!textureSize(index, w, h, d, c, type) || c != 3 || d < 2 || w < 2 || h < 2) return nullptr;
    if (!withinBound(valueCount(w, h, d, 3), name + ".BTFflakes")) return nullptr;
    VornPtr<axfFlakes> flakes = vornNew<axfFlakes>(w, h, d);
    if (!flakes) return nullptr;
    // Runs after construction because the entries are checked against the number of slices the
    // table was built with.
    if (!flakes->setSliceLut(thetaF, thetaI, lut.data(), static_cast<int>(lut.size()))) return nullptr;
    vorn_vnote("CarPaint: Loading %d x %d x %d flakes\n", w, h, d);
    if (!decoder->getTextureData(index, 0, kFloatData, flakes->data())) return nullptr;
    // Must come after the colours are read, since init sums their brightness; run earlier, it
    // would not see the flakes from the file.
    if (!flakes->init()) return nullptr;
    return flakes;
}

}  // namespace vorn
