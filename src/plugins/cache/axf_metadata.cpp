#include "axf_metadata.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "axf_text.h"
#include "text_codec.h"

namespace vorn {

namespace ad = axf::decoding;

namespace {

// Element counts beyond this are not read (they come from the file).
constexpr int kMaxElements = 1 << 24;

// A metadata name by the two-call protocol: its size, then N + 1 zeroed bytes (the library need not
// end the text with a zero), the text up to the first zero.
template <typename Call>
std::string readName(Call call) {
    const int size = call(nullptr, 0);
    if (size <= 0 || size > kMaxElements) return {};
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    call(buffer.data(), size);
    return std::string(buffer.data());
}

std::string wideText(ad::AxFMetadataDocumentHandle document, int property, int n) {
    std::vector<char16_t> units(static_cast<size_t>(n) + 1, u'\0');
    if (!ad::axfGetMetadataPropertyValue(document, property, ad::AXF_TYPE_WSTRING, units.data(), n * 2))
        return {};
    size_t length = 0;
    while (length < static_cast<size_t>(n) && units[length] != u'\0') ++length;
    return axfUtf16ToUtf8(units.data(), length);
}

std::string valueText(ad::AxFMetadataDocumentHandle document, int property) {
    const int type = ad::axfGetMetadataPropertyType(document, property);
    const int n = ad::axfGetMetadataPropertyNumElems(document, property);
    if (type == 65535) return "error: unsupported AxF type: 65535";
    if (n <= 0 || n > kMaxElements) return {};
    switch (type) {
        case 0:
        case 1:
        case 4:
        case 5:
            return axfMetadataFloats(document, type, n, property);
        case 2:
        case 3:
            return axfMetadataIntegers(document, type, n, property);
        case 7:
        case 8:
            return wideText(document, property, n);
        case 9: {
            if (n != 1) return {};
            uint8_t value = 0;
            if (!ad::axfGetMetadataPropertyValue(document, property, ad::AXF_TYPE_BOOL, &value, 1)) return {};
            return value ? "true" : "false";
        }
        default:
            return {};
    }
}

}  // namespace

std::string axfUtf16ToUtf8(const char16_t* units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            text_codec::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            text_codec::append_utf8(out, u);
        }
    }
    return out;
}

std::string axfMetadataIntegers(ad::AxFMetadataDocumentHandle document, int type, int n, int property) {
    if (n <= 0 || n > kMaxElements) return {};
    std::vector<int32_t> values(static_cast<size_t>(n), 0);
    if (!ad::axfGetMetadataPropertyValue(document, property, type, values.data(), n * 4)) return {};
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += std::to_string(values[static_cast<size_t>(i)]);
    }
    return out;
}

std::string axfMetadataFloats(ad::AxFMetadataDocumentHandle document, int type, int n, int property) {
    if (n <= 0 || n > kMaxElements) return {};
    const int readType = type == 0 || type == 4 ? ad::AXF_TYPE_FLOAT : ad::AXF_TYPE_FLOAT_ARRAY;
    std::vector<float> values(static_cast<size_t>(n), 0.0f);
    if (!ad::axfGetMetadataPropertyValue(document, property, readType, values.data(), n * 4)) return {};
    std::string out;
    char text[64];
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        const int length =
            std::snprintf(text, sizeof text, "%f", static_cast<double>(values[static_cast<size_t>(i)]));
        if (length > 0 && static_cast<size_t>(length) < sizeof text) {
            out += text;
        } else {
            // Floats near the limit of their range print more than 64 characters.
            std::vector<char> big(static_cast<size_t>(length > 0 ? length : 0) + 1);
            std::snprintf(big.data(), big.size(), "%f", static_cast<double>(values[static_cast<size_t>(i)]));
            out += big.data();
        }
    }
    return out;
}

void axfAddMetadataDocument(ad::AxFMetadataDocumentHandle document, int index, int depth,
                            const std::string& prefix, nlohmann::json& object) {
    if (!document) return;
    std::string name =
        readName([&](char* b, int s) { return ad::axfGetMetadataDocumentName(document, b, s); });
    if (name.empty()) name = "unknown_doc_" + std::to_string(index);
    const std::string path = prefix.empty() ? name : prefix + "_" + name;
    const int properties = ad::axfGetNumberOfMetadataProperties(document);
    for (int p = 0; p < properties; ++p) {
        std::string property =
            readName([&](char* b, int s) { return ad::axfGetMetadataPropertyName(document, p, b, s); });
        if (property.empty()) property = "unknown_prop_" + std::to_string(p);
        object[path + "_" + property] = valueText(document, p);
    }
    const int documents = ad::axfGetNumberOfMetadataSubDocuments(document);
    for (int j = 0; j < documents; ++j)
        axfAddMetadataDocument(ad::axfGetMetadataDataSubDocument(document, j), j, depth + 1, path, object);
}

std::string axfMaterialMetadata(ad::AxFMaterialHandle material) {
    nlohmann::json object = nlohmann::json::object();
    const int documents = ad::axfGetNumberOfMetadataDocuments(material);
    for (int i = 0; i < documents; ++i)
        axfAddMetadataDocument(ad::axfGetMetadataDocument(material, i), i, 0, std::string(), object);
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn
