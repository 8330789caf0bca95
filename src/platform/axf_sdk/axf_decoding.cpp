// Our AxF decoding layer: material descriptions in our JSON form (see the header), read whole when
// the file opens.

#include "axf_sdk/axf_decoding.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "text_codec.h"

namespace axf::decoding {
inline namespace v1_9 {

namespace {

using nlohmann::json;

struct Texture {
    std::string name;
    int width = 0, height = 0, depth = 0, channels = 0, dataType = AXF_TYPE_FLOAT;
    std::vector<float> values;  // all texels, or
    std::vector<float> fill;    // one texel that every texel repeats
};

struct Property {
    std::string name;
    int type = 0;
    std::vector<int32_t> ints;
    std::vector<float> floats;
};

struct Decoder {
    std::string profile;
    int version = 0;
    std::optional<std::string> specularModel, fresnelVariant, transmissionModel, clearCoatVariant;
    std::optional<std::string> variantName;
    bool variantAnisotropic = false, variantFresnel = false;
    bool alpha = false, clearCoat = false, transmission = false, flakes = false;
    float widthMM = 0.0f, heightMM = 0.0f;
    std::vector<Property> properties;
    std::vector<Texture> textures;
    std::vector<std::shared_ptr<const Decoder>> layers;
};

struct MetaProperty {
    std::string name;
    int type = 0;
    int count = 0;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::u16string text;
    uint8_t boolean = 0;
};

// Bound on what one description may declare (texture values, nesting).
constexpr int64_t kMaxDeclaredValues = int64_t(1) << 34;
constexpr int kMaxDepth = 32;
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 31;

std::atomic<LogCallback> g_log{nullptr};

void log(int level, int channel, const std::wstring& text) {
    if (LogCallback callback = g_log.load()) callback(level, channel, text.c_str());
}

// Code points of UTF-8 text; invalid bytes become U+FFFD.
std::vector<uint32_t> code_points(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((n >> 6) != 2) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::wstring to_wide(const std::string& s) {
    std::wstring out;
    for (uint32_t c : code_points(s)) out += static_cast<wchar_t>(c);
    return out;
}

std::u16string to_utf16(const std::string& s) {
    std::u16string out;
    for (uint32_t c : code_points(s)) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Malformed descriptions end the read with this.
struct Malformed {};

const json& member(const json& o, const char* key) {
    if (!o.is_object() || !o.contains(key)) throw Malformed{};
    return o.at(key);
}

std::string text_of(const json& v) {
    if (!v.is_string()) throw Malformed{};
    return v.get<std::string>();
}

std::optional<std::string> optional_text(const json& o, const char* key) {
    if (!o.contains(key)) return std::nullopt;
    return text_of(o.at(key));
}

bool flag_of(const json& o, const char* key) {
    if (!o.contains(key)) return false;
    const json& v = o.at(key);
    if (!v.is_boolean()) throw Malformed{};
    return v.get<bool>();
}

int int_of(const json& v, int64_t low, int64_t high) {
    if (!v.is_number_integer()) throw Malformed{};
    const int64_t i = v.get<int64_t>();
    if (i < low || i > high) throw Malformed{};
    return static_cast<int>(i);
}

float float_of(const json& v) {
    if (!v.is_number()) throw Malformed{};
    return v.get<float>();
}

const json& array_of(const json& v) {
    if (!v.is_array()) throw Malformed{};
    return v;
}

Texture parse_texture(const json& t) {
    Texture tex;
    tex.name = text_of(member(t, "name"));
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    tex.width = int_of(member(t, "width"), 1, kMax);
    tex.height = int_of(member(t, "height"), 1, kMax);
    tex.depth = t.contains("depth") ? int_of(t.at("depth"), 1, kMax) : 1;
    tex.channels = int_of(member(t, "channels"), 1, kMax);
    tex.dataType = t.contains("dataType") ? int_of(t.at("dataType"), 0, kMax) : AXF_TYPE_FLOAT;
    int64_t count = int64_t(tex.width) * tex.height;
    if (count > kMaxDeclaredValues / tex.depth) throw Malformed{};
    count *= tex.depth;
    if (count > kMaxDeclaredValues / tex.channels) throw Malformed{};
    count *= tex.channels;
    if (t.contains("values")) {
        const json& values = array_of(t.at("values"));
        if (static_cast<int64_t>(values.size()) != count) throw Malformed{};
        tex.values.reserve(values.size());
        for (const json& v : values) tex.values.push_back(float_of(v));
    } else {
        const json& fill = array_of(member(t, "fill"));
        if (static_cast<int64_t>(fill.size()) != tex.channels) throw Malformed{};
        for (const json& v : fill) tex.fill.push_back(float_of(v));
    }
    return tex;
}

Property parse_property(const json& p) {
    Property prop;
    prop.name = text_of(member(p, "name"));
    prop.type = int_of(member(p, "type"), AXF_TYPE_INT, AXF_TYPE_FLOAT_ARRAY);
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    switch (prop.type) {
        case AXF_TYPE_INT:
            prop.ints.push_back(int_of(member(p, "value"), lo, hi));
            break;
        case AXF_TYPE_FLOAT:
            prop.floats.push_back(float_of(member(p, "value")));
            break;
        case AXF_TYPE_INT_ARRAY:
            for (const json& v : array_of(member(p, "values"))) prop.ints.push_back(int_of(v, lo, hi));
            break;
        default:
            for (const json& v : array_of(member(p, "values"))) prop.floats.push_back(float_of(v));
            break;
    }
    return prop;
}

std::shared_ptr<const Decoder> parse_decoder(const json& d, int depth) {
    if (!d.is_object() || depth > kMaxDepth) throw Malformed{};
    auto dec = std::make_shared<Decoder>();
    dec->profile = text_of(member(d, "profile"));
    dec->version =
        d.contains("version") ? int_of(d.at("version"), 0, std::numeric_limits<int32_t>::max()) : 1;
    dec->specularModel = optional_text(d, "specularModel");
    dec->fresnelVariant = optional_text(d, "fresnelVariant");
    dec->transmissionModel = optional_text(d, "transmissionModel");
    dec->clearCoatVariant = optional_text(d, "clearCoatVariant");
    if (d.contains("specularVariant")) {
        const json& v = d.at("specularVariant");
        dec->variantName = text_of(member(v, "name"));
        dec->variantAnisotropic = flag_of(v, "anisotropic");
        dec->variantFresnel = flag_of(v, "fresnel");
    }
    dec->alpha = flag_of(d, "alpha");
    dec->clearCoat = flag_of(d, "clearCoat");
    dec->transmission = flag_of(d, "transmission");
    dec->flakes = flag_of(d, "flakes");
    if (d.contains("sampleSize")) {
        const json& s = array_of(d.at("sampleSize"));
        if (s.size() != 2) throw Malformed{};
        dec->widthMM = float_of(s[0]);
        dec->heightMM = float_of(s[1]);
    }
    if (d.contains("properties"))
        for (const json& p : array_of(d.at("properties"))) dec->properties.push_back(parse_property(p));
    if (d.contains("textures"))
        for (const json& t : array_of(d.at("textures"))) dec->textures.push_back(parse_texture(t));
    if (d.contains("layers"))
        for (const json& l : array_of(d.at("layers"))) dec->layers.push_back(parse_decoder(l, depth + 1));
    return dec;
}

}  // namespace

struct AxFRepresentation {
    std::shared_ptr<const Decoder> decoder;
};

struct AxFMetadataDocument {
    std::string name;
    std::vector<MetaProperty> properties;
    std::vector<std::unique_ptr<AxFMetadataDocument>> documents;
};

struct AxFMaterial {
    std::wstring name;
    std::vector<std::unique_ptr<AxFRepresentation>> representations;
    std::vector<std::unique_ptr<AxFMetadataDocument>> documents;
};

struct AxFFile {
    AxFMaterial material;
};

namespace {

MetaProperty parse_meta_property(const json& p) {
    MetaProperty prop;
    prop.name = p.contains("name") ? text_of(p.at("name")) : std::string();
    prop.type = int_of(member(p, "type"), 0, 65535);
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    int stored = 0;
    switch (prop.type) {
        case 0:
        case 1:
        case 4:
        case 5:
            if (p.contains("values"))
                for (const json& v : array_of(p.at("values"))) prop.floats.push_back(float_of(v));
            stored = static_cast<int>(prop.floats.size());
            break;
        case 2:
        case 3:
            if (p.contains("values"))
                for (const json& v : array_of(p.at("values"))) prop.ints.push_back(int_of(v, lo, hi));
            stored = static_cast<int>(prop.ints.size());
            break;
        case 7:
        case 8:
            if (p.contains("units")) {
                for (const json& v : array_of(p.at("units")))
                    prop.text += static_cast<char16_t>(int_of(v, 0, 0xFFFF));
            } else if (p.contains("text")) {
                prop.text = to_utf16(text_of(p.at("text")));
            }
            stored = static_cast<int>(prop.text.size());
            break;
        case 9:
            if (p.contains("value")) {
                const json& v = p.at("value");
                if (!v.is_boolean()) throw Malformed{};
                prop.boolean = v.get<bool>() ? 1 : 0;
            }
            stored = 1;
            break;
        default:
            break;
    }
    prop.count = p.contains("count") ? int_of(p.at("count"), lo, 1 << 24) : stored;
    return prop;
}

std::unique_ptr<AxFMetadataDocument> parse_document(const json& d, int depth) {
    if (!d.is_object() || depth > kMaxDepth) throw Malformed{};
    auto doc = std::make_unique<AxFMetadataDocument>();
    doc->name = d.contains("name") ? text_of(d.at("name")) : std::string();
    if (d.contains("properties"))
        for (const json& p : array_of(d.at("properties"))) doc->properties.push_back(parse_meta_property(p));
    if (d.contains("documents"))
        for (const json& s : array_of(d.at("documents")))
            doc->documents.push_back(parse_document(s, depth + 1));
    return doc;
}

std::unique_ptr<AxFFile> parse_file(const std::string& bytes) {
    const json root = json::parse(bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return nullptr;
    try {
        if (text_of(member(root, "format")) != "solmere-axf-description") return nullptr;
        if (root.contains("version") && int_of(root.at("version"), 1, 1) != 1) return nullptr;
        const json& m = member(root, "material");
        auto file = std::make_unique<AxFFile>();
        file->material.name = to_wide(m.contains("name") ? text_of(m.at("name")) : std::string());
        if (m.contains("representations"))
            for (const json& r : array_of(m.at("representations"))) {
                auto rep = std::make_unique<AxFRepresentation>();
                rep->decoder = parse_decoder(r, 0);
                file->material.representations.push_back(std::move(rep));
            }
        if (m.contains("metadata"))
            for (const json& d : array_of(m.at("metadata")))
                file->material.documents.push_back(parse_document(d, 0));
        return file;
    } catch (const Malformed&) {
        return nullptr;
    } catch (const json::exception&) {
        return nullptr;
    }
}

bool copy_name(const std::string& name, char* buffer, int size) {
    if (!buffer || size <= 0 || name.size() + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

bool copy_optional(const std::optional<std::string>& name, char* buffer, int size) {
    return name && copy_name(*name, buffer, size);
}

// The two-call form of the metadata names.
int copy_sized(const std::string& name, char* buffer, int size) {
    const int length = static_cast<int>(std::min<size_t>(name.size(), std::numeric_limits<int>::max()));
    if (!buffer || size <= 0) return length;
    const size_t n = std::min(name.size(), static_cast<size_t>(size));
    std::memcpy(buffer, name.data(), n);
    if (n < static_cast<size_t>(size)) buffer[n] = '\0';
    return length;
}

}  // namespace

// ---- files --------------------------------------------------------------------------------------

AxFFileHandle axfOpenFileW(const wchar_t* name, bool, bool) {
    if (!name) return nullptr;
    const std::wstring wide(name);
    const std::string path = text_codec::utf8_of_wide(wide);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log(AXF_LOG_WARNING, AXF_LOG_CHANNEL_IO, L"Cannot open AxF file '" + wide + L"'");
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff bytes = in.tellg();
    in.seekg(0, std::ios::beg);
    std::unique_ptr<AxFFile> file;
    if (bytes > 0 && bytes < kMaxFileBytes) {
        std::string text(static_cast<size_t>(bytes), '\0');
        if (in.read(text.data(), bytes)) file = parse_file(text);
    }
    if (!file) {
        log(AXF_LOG_WARNING, AXF_LOG_CHANNEL_IO,
            L"'" + wide + L"' is not an AxF material description; this build decodes no other AxF files");
        return nullptr;
    }
    return file.release();
}

bool axfCloseFile(AxFFileHandle& file) {
    if (!file) return false;
    delete file;
    file = nullptr;
    return true;
}

AxFMaterialHandle axfGetDefaultMaterial(AxFFileHandle file) {
    return file ? &file->material : nullptr;
}

int axfGetMaterialDisplayName(AxFMaterialHandle material, wchar_t* buffer, int size) {
    if (!material || !buffer || size <= 0 || material->name.empty()) return 0;
    if (material->name.size() + 1 > static_cast<size_t>(size)) return 0;
    std::wmemcpy(buffer, material->name.c_str(), material->name.size() + 1);
    return static_cast<int>(material->name.size());
}

AxFRepresentationHandle axfGetBestCompatibleRepresentation(AxFMaterialHandle material,
                                                           const VersionedCompatibilityProfile* first,
                                                           int firstCount,
                                                           const VersionedCompatibilityProfile* second,
                                                           int secondCount, int& version) {
    if (!material) return nullptr;
    auto listed = [](const Decoder& d, const VersionedCompatibilityProfile* list, int count) {
        for (int i = 0; list && i < count; ++i)
            if (list[i].name && d.profile == list[i].name && d.version <= list[i].version) return true;
        return false;
    };
    // A layered representation is compatible when it is listed itself or each of its layers is.
    auto supported = [&](const Decoder& d) {
        if (listed(d, first, firstCount) || listed(d, second, secondCount)) return true;
        if (d.profile != "AxFLayering" || d.layers.empty()) return false;
        for (const auto& layer : d.layers)
            if (!layer || !(listed(*layer, first, firstCount) || listed(*layer, second, secondCount)))
                return false;
        return true;
    };
    for (const auto& rep : material->representations) {
        if (supported(*rep->decoder)) {
            version = rep->decoder->version;
            return rep.get();
        }
    }
    return nullptr;
}

// ---- metadata -----------------------------------------------------------------------------------

int axfGetNumberOfMetadataDocuments(AxFMaterialHandle material) {
    return material ? static_cast<int>(material->documents.size()) : 0;
}

AxFMetadataDocumentHandle axfGetMetadataDocument(AxFMaterialHandle material, int index) {
    if (!material || index < 0 || index >= static_cast<int>(material->documents.size())) return nullptr;
    return material->documents[static_cast<size_t>(index)].get();
}

int axfGetMetadataDocumentName(AxFMetadataDocumentHandle document, char* buffer, int size) {
    return document ? copy_sized(document->name, buffer, size) : 0;
}

int axfGetNumberOfMetadataProperties(AxFMetadataDocumentHandle document) {
    return document ? static_cast<int>(document->properties.size()) : 0;
}

namespace {
const MetaProperty* meta_property(AxFMetadataDocumentHandle document, int property) {
    if (!document || property < 0 || property >= static_cast<int>(document->properties.size()))
        return nullptr;
    return &document->properties[static_cast<size_t>(property)];
}
}  // namespace

int axfGetMetadataPropertyName(AxFMetadataDocumentHandle document, int property, char* buffer, int size) {
    const MetaProperty* p = meta_property(document, property);
    return p ? copy_sized(p->name, buffer, size) : 0;
}

int axfGetMetadataPropertyType(AxFMetadataDocumentHandle document, int property) {
    const MetaProperty* p = meta_property(document, property);
    return p ? p->type : 0;
}

int axfGetMetadataPropertyNumElems(AxFMetadataDocumentHandle document, int property) {
    const MetaProperty* p = meta_property(document, property);
    return p ? p->count : 0;
}

bool axfGetMetadataPropertyValue(AxFMetadataDocumentHandle document, int property, int type, void* buffer,
                                 int bytes) {
    const MetaProperty* p = meta_property(document, property);
    if (!p || !buffer || bytes <= 0 || p->count <= 0) return false;
    const auto n = static_cast<size_t>(p->count);
    const int t = p->type;
    if ((type == 4 && (t == 0 || t == 4)) || (type == 5 && (t == 1 || t == 5))) {
        if (static_cast<size_t>(bytes) < n * sizeof(float)) return false;
        auto* out = static_cast<float*>(buffer);
        for (size_t i = 0; i < n; ++i) out[i] = i < p->floats.size() ? p->floats[i] : 0.0f;
        return true;
    }
    if ((type == 2 || type == 3) && t == type) {
        if (static_cast<size_t>(bytes) < n * sizeof(int32_t)) return false;
        auto* out = static_cast<int32_t*>(buffer);
        for (size_t i = 0; i < n; ++i) out[i] = i < p->ints.size() ? p->ints[i] : 0;
        return true;
    }
    if (type == 8 && (t == 7 || t == 8)) {
        if (static_cast<size_t>(bytes) < n * sizeof(char16_t)) return false;
        auto* out = static_cast<char16_t*>(buffer);
        for (size_t i = 0; i < n; ++i) out[i] = i < p->text.size() ? p->text[i] : u'\0';
        return true;
    }
    if (type == 9 && t == 9) {
        *static_cast<uint8_t*>(buffer) = p->boolean;
        return true;
    }
    return false;
}

int axfGetNumberOfMetadataSubDocuments(AxFMetadataDocumentHandle document) {
    return document ? static_cast<int>(document->documents.size()) : 0;
}

AxFMetadataDocumentHandle axfGetMetadataDataSubDocument(AxFMetadataDocumentHandle document, int index) {
    if (!document || index < 0 || index >= static_cast<int>(document->documents.size())) return nullptr;
    return document->documents[static_cast<size_t>(index)].get();
}

void axfEnableLogging(LogCallback callback, int) {
    g_log.store(callback);
}

// ---- texture decoders ---------------------------------------------------------------------------

struct TextureDecoder::Impl {
    std::shared_ptr<const Decoder> decoder;
};

TextureDecoder* TextureDecoder::create(AxFRepresentationHandle representation, const char*, int, int,
                                       ProgressCallback, void*) {
    if (!representation || !representation->decoder) return nullptr;
    return new TextureDecoder(new Impl{representation->decoder});
}

void TextureDecoder::destroy(TextureDecoder*& decoder) {
    delete decoder;
    decoder = nullptr;
}

TextureDecoder::~TextureDecoder() {
    delete impl_;
}

bool TextureDecoder::getRepresentationCompatibilityProfile(char* buffer, int size, int& version) const {
    if (!copy_name(impl_->decoder->profile, buffer, size)) return false;
    version = impl_->decoder->version;
    return true;
}

bool TextureDecoder::getBrdfSpecularModelType(char* buffer, int size) const {
    return copy_optional(impl_->decoder->specularModel, buffer, size);
}

bool TextureDecoder::getBrdfSpecularFresnelVariant(char* buffer, int size) const {
    return copy_optional(impl_->decoder->fresnelVariant, buffer, size);
}

bool TextureDecoder::getBrdfSpecularModelVariant(char* buffer, int size, bool& anisotropic,
                                                 bool& fresnel) const {
    if (!copy_optional(impl_->decoder->variantName, buffer, size)) return false;
    anisotropic = impl_->decoder->variantAnisotropic;
    fresnel = impl_->decoder->variantFresnel;
    return true;
}

bool TextureDecoder::getTransmissionModelType(char* buffer, int size) const {
    return copy_optional(impl_->decoder->transmissionModel, buffer, size);
}

bool TextureDecoder::getClearCoatTransmissionModelVariant(char* buffer, int size) const {
    return copy_optional(impl_->decoder->clearCoatVariant, buffer, size);
}

bool TextureDecoder::hasAlphaTransparency() const {
    return impl_->decoder->alpha;
}
bool TextureDecoder::hasClearCoat() const {
    return impl_->decoder->clearCoat;
}
bool TextureDecoder::hasTransmissionModel() const {
    return impl_->decoder->transmission;
}
bool TextureDecoder::hasFlakes() const {
    return impl_->decoder->flakes;
}
float TextureDecoder::getWidthMM() const {
    return impl_->decoder->widthMM;
}
float TextureDecoder::getHeightMM() const {
    return impl_->decoder->heightMM;
}

int TextureDecoder::getNumLayers() const {
    return static_cast<int>(impl_->decoder->layers.size());
}

TextureDecoder* TextureDecoder::createLayerDecoder(int layer, ProgressCallback, void*) const {
    const auto& layers = impl_->decoder->layers;
    if (layer < 0 || layer >= static_cast<int>(layers.size())) return nullptr;
    return new TextureDecoder(new Impl{layers[static_cast<size_t>(layer)]});
}

namespace {
const Property* property_at(const Decoder& d, int index) {
    return index >= 0 && index < static_cast<int>(d.properties.size())
               ? &d.properties[static_cast<size_t>(index)]
               : nullptr;
}
const Texture* texture_at(const Decoder& d, int index) {
    return index >= 0 && index < static_cast<int>(d.textures.size()) ? &d.textures[static_cast<size_t>(index)]
                                                                     : nullptr;
}
int property_bytes(const Property& p) {
    const size_t n = p.type == AXF_TYPE_INT || p.type == AXF_TYPE_INT_ARRAY ? p.ints.size() : p.floats.size();
    return static_cast<int>(std::min<size_t>(n * 4, std::numeric_limits<int>::max()));
}
}  // namespace

int TextureDecoder::getNumProperties() const {
    return static_cast<int>(impl_->decoder->properties.size());
}

bool TextureDecoder::getPropertyName(int index, char* buffer, int size) const {
    const Property* p = property_at(*impl_->decoder, index);
    return p && copy_name(p->name, buffer, size);
}

int TextureDecoder::getPropertyType(int index) const {
    const Property* p = property_at(*impl_->decoder, index);
    return p ? p->type : 0;
}

int TextureDecoder::getPropertySize(int index) const {
    const Property* p = property_at(*impl_->decoder, index);
    return p ? property_bytes(*p) : 0;
}

bool TextureDecoder::getProperty(int index, void* destination, int type, int bytes) const {
    const Property* p = property_at(*impl_->decoder, index);
    if (!p || !destination || type != p->type || bytes != property_bytes(*p) || bytes <= 0) return false;
    if (type == AXF_TYPE_INT || type == AXF_TYPE_INT_ARRAY)
        std::memcpy(destination, p->ints.data(), static_cast<size_t>(bytes));
    else
        std::memcpy(destination, p->floats.data(), static_cast<size_t>(bytes));
    return true;
}

int TextureDecoder::getNumTextures() const {
    return static_cast<int>(impl_->decoder->textures.size());
}

bool TextureDecoder::getTextureName(int index, char* buffer, int size) const {
    const Texture* t = texture_at(*impl_->decoder, index);
    return t && copy_name(t->name, buffer, size);
}

bool TextureDecoder::getTextureSize(int index, int level, int& width, int& height, int& depth, int& channels,
                                    int& dataType) const {
    const Texture* t = texture_at(*impl_->decoder, index);
    if (!t || level != 0) return false;
    width = t->width, height = t->height, depth = t->depth, channels = t->channels, dataType = t->dataType;
    return true;
}

bool TextureDecoder::getTextureData(int index, int level, int dataType, void* destination) const {
    const Texture* t = texture_at(*impl_->decoder, index);
    if (!t || level != 0 || dataType != AXF_TYPE_FLOAT || !destination) return false;
    auto* out = static_cast<float*>(destination);
    if (!t->values.empty()) {
        std::copy(t->values.begin(), t->values.end(), out);
        return true;
    }
    const size_t texels = static_cast<size_t>(t->width) * t->height * t->depth;
    for (size_t i = 0; i < texels; ++i, out += t->fill.size()) std::copy(t->fill.begin(), t->fill.end(), out);
    return true;
}

// ---- CPU decoders -------------------------------------------------------------------------------

CPUDecoder* CPUDecoder::create(AxFRepresentationHandle representation, const char*, int, ProgressCallback,
                               void*) {
    return representation ? new CPUDecoder(representation) : nullptr;
}

void CPUDecoder::destroy(CPUDecoder*& decoder) {
    delete decoder;
    decoder = nullptr;
}

bool CPUDecoder::getRepresentationCompatibilityProfile(char* buffer, int size, int& version) const {
    if (!representation_ || !copy_name(representation_->decoder->profile, buffer, size)) return false;
    version = representation_->decoder->version;
    return true;
}

}  // namespace v1_9
}  // namespace axf::decoding
