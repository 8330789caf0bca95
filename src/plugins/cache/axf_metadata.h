#pragma once
// The metadata documents of an AxF material flattened into one JSON object of string members:
// a member's name joins the document path and the property name with "_"; its value is the
// property's value as text.

#include <nlohmann/json.hpp>
#include <string>

#include "axf_sdk/axf_decoding.h"

namespace vorn {

// Adds the document's properties and, recursively, those of its sub-documents to the object.
// `index` is the document's index among its siblings (it names an unnamed document), `prefix`
// the path of its parent (empty at the top).
void axfAddMetadataDocument(axf::decoding::AxFMetadataDocumentHandle document, int index, int depth,
                            const std::string& prefix, nlohmann::json& object);

// Value texts of integer (types 2, 3) and float (0, 1, 4, 5) properties of n elements.
std::string axfMetadataIntegers(axf::decoding::AxFMetadataDocumentHandle document, int type, int n,
                                int property);
std::string axfMetadataFloats(axf::decoding::AxFMetadataDocumentHandle document, int type, int n,
                              int property);

// Every metadata document of the material as one compact JSON text ("{}" without documents).
std::string axfMaterialMetadata(axf::decoding::AxFMaterialHandle material);

// UTF-16 code units as UTF-8; an unpaired surrogate comes out as its three-byte form, which the
// JSON serialisation then replaces.
std::string axfUtf16ToUtf8(const char16_t* units, size_t count);

}  // namespace vorn
