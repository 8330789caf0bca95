// The AxF reader: file, default material and representation through the AxF decoding library,
// then the records of the representation's profile.

#include "axf_reader.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "axf_metadata.h"
#include "axf_text.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn {

namespace {

namespace sdk = axf::decoding;

void debug_printf(const char*, ...) __attribute__((format(printf, 1, 2)));
void debug_printf(const char*, ...) {}

const sdk::VersionedCompatibilityProfile kShadedProfiles[4] = {
    {"AxFSvbrdfWard", 3}, {"AxFSvbrdfGGX", 2}, {"AxFCarPaint2", 1}, {"AxFVolumetric", 1}};
const sdk::VersionedCompatibilityProfile kLayerProfiles[5] = {{"AxFSvbsdfGGX", 1},
                                                              {"AxFSvbsdfGGXDirac", 1},
                                                              {"AxFSvbsdfGGXDiracNoRefract", 1},
                                                              {"CCRefract", 1},
                                                              {"CCNoRefract", 1}};

template <typename T>
void freeImagesOf(VornPtr<T>& record) {
    if (record) record->free_images(nullptr);
}

}  // namespace

axfReader::axfReader(const std::string& fileName, const vornScene* s) : scene(s), path(fileName) {
    const std::wstring wide = axfUtf8ToWide(path);  // throws on a name that is not UTF-8
    file = sdk::axfOpenFileW(wide.c_str(), true, true);
    if (!file) {
        state = FileError;
        return;
    }
    material = sdk::axfGetDefaultMaterial(file);
    if (!material) {
        state = Unsupported;
        return;
    }
    int version = 0;
    representation =
        sdk::axfGetBestCompatibleRepresentation(material, kShadedProfiles, 4, kLayerProfiles, 5, version);
    if (!representation) {
        state = Unsupported;
        return;
    }
    sdk::TextureDecoder* sdkDecoder =
        sdk::TextureDecoder::create(representation, "sRGB,E", 1, version, nullptr, nullptr);
    if (!sdkDecoder) {
        state = DecoderError;
        return;
    }
    textureDecoder = vornNew<axfDecoder>(sdkDecoder);
    if (!textureDecoder) {
        sdk::TextureDecoder::destroy(sdkDecoder);
        state = DecoderError;
        return;
    }
    textureDecoder->setTexureBasePath(path + ":" + materialName());
    metadata = axfMaterialMetadata(material);
}

axfReader::~axfReader() {
    textureDecoder.reset();
    if (file) sdk::axfCloseFile(file);
    // Records still held here were never handed to a material: their images go with them.
    freeImagesOf(svbrdf);
    freeImagesOf(clearCoat);
}

bool axfReader::validFile() const {
    return file && material && representation && textureDecoder;
}

void axfReader::decode() {
    if (!textureDecoder) return;
    axfDecoder& d = *textureDecoder;
    d.getSampleSize(widthMM, heightMM);
    auto replace = [](auto& slot, auto value) {
        freeImagesOf(slot);
        slot = std::move(value);
    };
    const axfProfile profile = d.getProfile();
    switch (profile) {
        case axfProfile::SvbrdfWard:
        case axfProfile::SvbrdfGGX:
            replace(svbrdf, decodeSvbrdf(d, false, profile));
            replace(clearCoat, decodeSvbrdfClearCoat(d));
            break;
        case axfProfile::CarPaint2:
            carPaint2 = decodeCarpaint2(d);
            replace(clearCoat, decodeCpa2ClearCoat(d));
            break;
        case axfProfile::Volumetric:
            volumetric = decodeVolumetric(d);
            break;
        case axfProfile::Layering:
            decoderLayered(d);
            break;
        default:
            state = Unsupported;
            return;
    }
    if (!svbrdf && !volumetric && !carPaint2) state = Unsupported;
}

VornPtr<axfSvbrdf> axfReader::decodeSvbrdf(axfDecoder& d, bool skipVariant, axfProfile profile) {
    VornPtr<axfSvbrdf> r = vornNew<axfSvbrdf>();
    if (!r) return nullptr;
    r->diffuseColor = d.loadTexture(scene, "DiffuseColor");
    r->specularColor = d.loadTexture(scene, "SpecularColor");
    if (d.hasTransmission()) r->transmissionColor = d.loadTexture(scene, "TransmissionColor");
    r->specularModel = profile == axfProfile::SvbrdfGGX ? axfSpecular::GGX : axfSpecular::Ward;
    bool fresnel = false;
    r->anisotropic = false;
    if (!skipVariant && !d.getSpecularVariant(fresnel, r->anisotropic)) {
        debug_printf("Failed to extract specular variant for '%s'\n", d.basePath().c_str());
        r->anisotropic = false;
        fresnel = false;
    }
    r->specularLobe = r->anisotropic ? d.loadRoughness(scene, true) : d.loadTexture(scene, "SpecularLobe");
    r->normal = d.loadTexture(scene, "Normal");
    if (!fresnel) return r;
    if (d.textureHasSize("Fresnel", 1, 1, 1)) {
        float value = 0.0f;
        if (d.textureScalarValue("Fresnel", value)) {
            r->fresnel = value;
        } else {
            vorn_warning("Failed to load scalar fresnel texture in %s\n", path.c_str());
            r->fresnel = 1.0f;
        }
    } else {
        r->fresnelTexture = d.loadTexture(scene, "Fresnel");
    }
    return r;
}

VornPtr<axfCoating> axfReader::decodeSvbrdfClearCoat(axfDecoder& d) {
    if (!d.hasClearCoat()) return nullptr;
    VornPtr<axfCoating> c = vornNew<axfCoating>();
    if (!c) return nullptr;
    if (d.textureHasSize("ClearcoatIOR", 1, 1, 1)) {
        float value = 0.0f;
        c->ior = d.textureScalarValue("ClearcoatIOR", value) ? value : 1.5f;
    } else {
        c->iorTexture = d.loadTexture(scene, "ClearcoatIOR");
        c->ior = 1.5f;
    }
    c->normalTexture = d.loadTexture(scene, "ClearcoatNormal");
    c->solidAngleCompression = textureDecoder->hasSolidAngleCompression();
    return c;
}

VornPtr<axfCarPaint2> axfReader::decodeCarpaint2(axfDecoder& d) {
    VornPtr<axfCarPaint2> p = vornNew<axfCarPaint2>();
    if (!p) return nullptr;
    if (!d.getProperty("CT_diffuse", p->diffuse)) return nullptr;
    std::vector<float> coeffs, f0s, spreads;
    if (!d.getProperty("CT_coeffs", coeffs) || !d.getProperty("CT_F0s", f0s) ||
        !d.getProperty("CT_spreads", spreads))
        return nullptr;
    const size_t n = std::min({coeffs.size(), f0s.size(), spreads.size()});
    p->lobes.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (coeffs[i] >= 1e-5f) p->lobes.push_back({f0s[i], coeffs[i], spreads[i]});
    p->colorTable = d.loadColorTable();
    if (!p->colorTable) {
        vorn_critical("Failed loading CarPaint from '%s'\n", path.c_str());
        return nullptr;
    }
    p->flakes = d.loadFlakes();
    return p;
}

VornPtr<axfCoating> axfReader::decodeCpa2ClearCoat(axfDecoder& d) {
    if (!d.hasClearCoat()) return nullptr;
    VornPtr<axfCoating> c = vornNew<axfCoating>();
    if (!c) return nullptr;
    if (!d.getProperty("IOR", c->ior)) return nullptr;
    c->normalTexture = d.loadTexture(scene, "ClearcoatNormal");
    c->specularRoughness = 0.0f;
    int noRefraction = 0;
    c->transmission = d.getProperty("cc_no_refraction", noRefraction) && noRefraction == 1
                          ? axfTransmissionModel::NonRefractiveDirac
                          : axfTransmissionModel::RefractiveDirac;
    c->solidAngleCompression = textureDecoder->hasSolidAngleCompression();
    return c;
}

VornPtr<axfCoating> axfReader::decodeSvbsdf(axfDecoder& d, axfProfile) {
    VornPtr<axfCoating> c = vornNew<axfCoating>();
    if (!c) return nullptr;
    c->transmission = d.getTransmissionModel();
    if (c->transmission == axfTransmissionModel::Unknown) return nullptr;
    c->solidAngleCompression = textureDecoder->hasSolidAngleCompression();
    if (!d.textureHasSize("Normal", 1, 1, 3)) c->normalTexture = d.loadTexture(scene, "Normal");
    float value = 0.0f;
    if (d.textureHasSize("IOR", 1, 1, 1))
        c->ior = d.textureScalarValue("IOR", value) ? value : 1.5f;
    else
        c->iorTexture = d.loadTexture(scene, "IOR");
    if (d.textureHasSize("InternalReflectionAmount", 1, 1, 1))
        c->internalReflection = d.textureScalarValue("InternalReflectionAmount", value) ? value : 0.0f;
    else
        vorn_warning("Only scalar '%s' axf texture supported\n", "InternalReflectionAmount");
    if (d.textureHasSize("SpecularRoughness", 1, 1, 1))
        c->specularRoughness = d.textureScalarValue("SpecularRoughness", value) ? value : 0.0f;
    else
        c->specularRoughnessTexture = d.loadTexture(scene, "SpecularRoughness");
    if (d.textureHasSize("TransmissionRoughness", 1, 1, 1))
        c->transmissionRoughness = d.textureScalarValue("TransmissionRoughness", value) ? value : 0.0f;
    else
        c->transmissionRoughnessTexture = d.loadTexture(scene, "TransmissionRoughness");
    if (d.textureHasSize("TransmissionColor", 1, 1, 3)) {
        vornColor color;
        c->transmissionColor = d.textureColorValue("TransmissionColor", color) ? color : vornColor(1, 1, 1);
    } else {
        c->transmissionColorTexture = d.loadTexture(scene, "TransmissionColor");
    }
    return c;
}

VornPtr<axfVolumetric> axfReader::decodeVolumetric(axfDecoder& d) {
    VornPtr<axfVolumetric> v = vornNew<axfVolumetric>();
    if (!v) return nullptr;
    const bool a = d.textureColorValue("SigmaA", v->sigmaA);
    const bool s = d.textureColorValue("SigmaS", v->sigmaS);
    const bool g = d.textureScalarValue("PhaseFuncG", v->g);
    if (!d.getProperty("IOR", v->ior)) v->ior = 1.0f;
    if (!a || !s || !g) {
        vorn_warning("AxF '%s' has unsupported textures for Volumetric appearance.\n", path.c_str());
        return nullptr;
    }
    return v;
}

void axfReader::decoderLayered(axfDecoder& d) {
    const int layers = d.layerCount();
    if (layers != 2) {
        vorn_warning("Only layered axf materials with 2 layers supported. Found %d\n", layers);
        return;
    }
    {
        VornPtr<axfDecoder> top = d.layerDecoder(0);
        if (!top) return;
        const axfProfile profile = top->getProfile();
        if (profile != axfProfile::SvbsdfGGX && profile != axfProfile::SvbsdfGGXDirac &&
            profile != axfProfile::SvbsdfGGXDiracNoRefract) {
            state = Unsupported;
            return;
        }
        freeImagesOf(clearCoat);
        clearCoat = decodeSvbsdf(*top, profile);
    }
    VornPtr<axfDecoder> base = d.layerDecoder(1);
    if (!base) return;
    const axfProfile profile = base->getProfile();
    switch (profile) {
        case axfProfile::SvbrdfWard:
        case axfProfile::SvbrdfGGX:
            freeImagesOf(svbrdf);
            svbrdf = decodeSvbrdf(*base, false, profile);
            break;
        case axfProfile::CarPaint2:
            carPaint2 = decodeCarpaint2(*base);
            break;
        case axfProfile::Volumetric:
            volumetric = decodeVolumetric(*base);
            break;
        default:
            state = Unsupported;
            break;
    }
}

std::string axfReader::materialName() {
    if (!material) return {};
    std::vector<wchar_t> buffer(1024, L'\0');
    if (sdk::axfGetMaterialDisplayName(material, buffer.data(), 1024) == 0) return {};
    buffer.back() = L'\0';
    return axfWideToUtf8(buffer.data());
}

const vornImage* axfReader::loadAlpha() {
    if (!textureDecoder || !textureDecoder->hasAlpha()) return nullptr;
    return textureDecoder->loadTexture(scene, "Alpha");
}

sdk::CPUDecoder* axfReader::createCpuDecoder() {
    return sdk::CPUDecoder::create(representation, "sRGB,E", 1, nullptr, nullptr);
}

}  // namespace vorn
