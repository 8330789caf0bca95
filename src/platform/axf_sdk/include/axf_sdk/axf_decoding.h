#pragma once
// Our layer for the AxF decoding library, which Debian does not carry. It offers the calls the AxF
// side of vorncache makes (files, the default material, the choice of a representation, texture
// and CPU decoders, metadata documents, the log callback) with the answers those callers expect,
// but reads only material descriptions in a JSON form of our own, documented below. A real AxF
// file is not decoded by this build: it opens as no file (and the log callback hears why). A build
// against the real library links that in place of this layer.
//
// Description format (UTF-8 JSON; unknown members are ignored):
//
//   {
//     "format": "solmere-axf-description",      required, exactly this text
//     "version": 1,                              optional, 1
//     "material": {                              the file's one (default) material
//       "name": "Blue metallic",                 display name
//       "representations": [ <decoder>, ... ],  in the order the choice looks at them
//       "metadata": [ <document>, ... ]          metadata documents of the material
//     }
//   }
//
//   <decoder> (a representation, or a layer of a layered one):
//     "profile": "AxFCarPaint2", "version": 1    compatibility profile name and its version
//     "specularModel": "com.xrite.GGXSpecularModel"            specular model type
//     "specularVariant": {"name": "GGX", "anisotropic": false, "fresnel": true}
//     "fresnelVariant": "Schlick1994"
//     "transmissionModel": "com.xrite.RefractiveDiracTransmissionModel"
//     "clearCoatVariant": "NoSolidAngleCompression"  clear-coat transmission-model variant
//         Each of these five is optional; a query whose member is absent fails.
//     "alpha", "clearCoat", "transmission", "flakes": booleans (default false): the answers of
//         hasAlphaTransparency, hasClearCoat, hasTransmissionModel and hasFlakes
//     "sampleSize": [width, height]              sample size in millimetres (default 0, 0)
//     "properties": [ {"name": "CT_diffuse", "type": 4, "value": 0.25},
//                     {"name": "CT_F0s", "type": 5, "values": [0.1, 0.2]} ]
//         types: 2 one 32-bit integer, 3 an integer array, 4 one 32-bit float, 5 a float
//         array; single values take "value", arrays "values"
//     "textures": [ {"name": "BRDFcolors", "width": 2, "height": 1, "depth": 1, "channels": 3,
//                    "dataType": 4, "values": [ ... ]} ]
//         level 0 only; "values" holds width x height x depth x channels numbers (channels
//         interleaved, rows from the top, depth slices last), or "fill" holds one texel of
//         `channels` numbers that every texel repeats; "dataType" (default 4, 32-bit floats) is
//         only reported: the data reads as floats whatever it says
//     "layers": [ <decoder>, ... ]                the layers of a layered ("AxFLayering") one
//
//   <document>:
//     "name": "Info"                              may be empty
//     "properties": [ {"name": "Gamma", "type": 4, "values": [2.2]} ]
//         type codes: 0 and 4 floats, 1 and 5 float arrays (read as 4 and 5), 2 integers,
//         3 integer arrays, 7 and 8 wide text (read as 8), 9 one boolean byte; any other code is
//         kept and reported as given, with no value to read. Floats and integers take "values";
//         wide text takes "text" (UTF-8, read back as UTF-16 code units) or "units" (raw UTF-16
//         code units, for texts that UTF-8 cannot carry); booleans take "value". The element
//         count is the number of values (code units for text, 1 for a boolean) unless "count"
//         gives it.
//     "documents": [ <document>, ... ]            sub-documents
//
// Conventions of the calls:
// - Names of textures, properties, models and profiles are copied into the caller's buffer with a
//   terminating zero; a name that does not fit fails the call.
// - Metadata names use two calls: without a buffer (null, size 0) the call returns the name's
//   length in bytes; with a buffer it copies at most `size` bytes, adds a zero only when there is
//   room, and returns the length. Callers allocate length + 1 zeroed bytes.
// - Wide metadata texts are UTF-16 code units (char16_t), two bytes each; a read of N elements
//   writes N units and no terminator.
// - Texture data type 4 is 32-bit floats; data reads ask for level 0.

#include <cstdint>

namespace axf::decoding {
inline namespace v1_9 {

struct AxFFile;
struct AxFMaterial;
struct AxFRepresentation;
struct AxFMetadataDocument;
using AxFFileHandle = AxFFile*;
using AxFMaterialHandle = AxFMaterial*;
using AxFRepresentationHandle = AxFRepresentation*;
using AxFMetadataDocumentHandle = AxFMetadataDocument*;

enum : int {
    AXF_LOG_INFO = 0,
    AXF_LOG_WARNING = 1,
    AXF_LOG_ERROR = 2,
};
enum : int {
    AXF_LOG_CHANNEL_IO = 0,
    AXF_LOG_CHANNEL_DECODERS = 1,
};

// Texture data types and property types.
enum : int {
    AXF_TYPE_INT = 2,
    AXF_TYPE_INT_ARRAY = 3,
    AXF_TYPE_FLOAT = 4,
    AXF_TYPE_FLOAT_ARRAY = 5,
    AXF_TYPE_WSTRING = 8,
    AXF_TYPE_BOOL = 9,
};

// A supported profile of the representation choice: its name and the highest version read.
struct VersionedCompatibilityProfile {
    const char* name = nullptr;
    int version = 0;
};

// The log callback: level (0 info, 1 warning, 2 error), channel (0 input/output, 1 decoders) and a
// zero-terminated text.
using LogCallback = void (*)(int level, int channel, const wchar_t* text);
// Progress callback of the decoder factories (the layer never calls it).
using ProgressCallback = void (*)(float progress, void* user);

// Files. The two flags of the open call are accepted and change nothing here. A file that is not
// a description opens as no file (null). Closing sets the handle to null.
AxFFileHandle axfOpenFileW(const wchar_t* name, bool readOnly, bool validate);
bool axfCloseFile(AxFFileHandle& file);
AxFMaterialHandle axfGetDefaultMaterial(AxFFileHandle file);
// The display name into a buffer of `size` wide characters with its zero; 0 when there is none or
// it does not fit, else the characters written without the zero.
int axfGetMaterialDisplayName(AxFMaterialHandle material, wchar_t* buffer, int size);
// The first representation whose profile is in either list at a version not above the list
// entry's, or a layered one ("AxFLayering") all of whose layers are so; `version` receives its
// version. Null when none is.
AxFRepresentationHandle axfGetBestCompatibleRepresentation(AxFMaterialHandle material,
                                                           const VersionedCompatibilityProfile* first,
                                                           int firstCount,
                                                           const VersionedCompatibilityProfile* second,
                                                           int secondCount, int& version);

// Metadata documents.
int axfGetNumberOfMetadataDocuments(AxFMaterialHandle material);
AxFMetadataDocumentHandle axfGetMetadataDocument(AxFMaterialHandle material, int index);
int axfGetMetadataDocumentName(AxFMetadataDocumentHandle document, char* buffer, int size);
int axfGetNumberOfMetadataProperties(AxFMetadataDocumentHandle document);
int axfGetMetadataPropertyName(AxFMetadataDocumentHandle document, int property, char* buffer, int size);
int axfGetMetadataPropertyType(AxFMetadataDocumentHandle document, int property);
int axfGetMetadataPropertyNumElems(AxFMetadataDocumentHandle document, int property);
// Reads the values as `type` (see the type table above) into `bytes` bytes; false when the type
// does not read the property or the buffer is too small.
bool axfGetMetadataPropertyValue(AxFMetadataDocumentHandle document, int property, int type, void* buffer,
                                 int bytes);
int axfGetNumberOfMetadataSubDocuments(AxFMetadataDocumentHandle document);
AxFMetadataDocumentHandle axfGetMetadataDataSubDocument(AxFMetadataDocumentHandle document, int index);

// Installs (or with null removes) the log callback; the level is accepted and changes nothing.
void axfEnableLogging(LogCallback callback, int level);

class TextureDecoder {
public:
    // A decoder of the representation; the colour space, the integer and the version are accepted
    // and change nothing here. Null for no representation.
    static TextureDecoder* create(AxFRepresentationHandle representation, const char* colorSpace, int mode,
                                  int version, ProgressCallback callback, void* user);
    static void destroy(TextureDecoder*& decoder);

    bool getRepresentationCompatibilityProfile(char* buffer, int size, int& version) const;
    bool getBrdfSpecularModelType(char* buffer, int size) const;
    bool getBrdfSpecularFresnelVariant(char* buffer, int size) const;
    bool getBrdfSpecularModelVariant(char* buffer, int size, bool& anisotropic, bool& fresnel) const;
    bool getTransmissionModelType(char* buffer, int size) const;
    bool getClearCoatTransmissionModelVariant(char* buffer, int size) const;
    bool hasAlphaTransparency() const;
    bool hasClearCoat() const;
    bool hasTransmissionModel() const;
    bool hasFlakes() const;
    float getWidthMM() const;
    float getHeightMM() const;

    int getNumLayers() const;
    TextureDecoder* createLayerDecoder(int layer, ProgressCallback callback, void* user) const;

    int getNumProperties() const;
    bool getPropertyName(int index, char* buffer, int size) const;
    int getPropertyType(int index) const;  // 0 for no such property
    int getPropertySize(int index) const;  // bytes; 0 for no such property
    // Reads the property as `type` (2, 3, 4 or 5, the property's own) into exactly its size.
    bool getProperty(int index, void* destination, int type, int bytes) const;

    int getNumTextures() const;
    bool getTextureName(int index, char* buffer, int size) const;
    bool getTextureSize(int index, int level, int& width, int& height, int& depth, int& channels,
                        int& dataType) const;
    // Writes width x height x depth x channels values of level 0 as `dataType` 4 (floats).
    bool getTextureData(int index, int level, int dataType, void* destination) const;

    struct Impl;

private:
    explicit TextureDecoder(Impl* impl) : impl_(impl) {}
    ~TextureDecoder();
    TextureDecoder(const TextureDecoder&) = delete;
    TextureDecoder& operator=(const TextureDecoder&) = delete;
    Impl* impl_;
};

// A decoder that evaluates a representation on the CPU. The layer gives one for any representation;
// nothing here evaluates through it.
class CPUDecoder {
public:
    static CPUDecoder* create(AxFRepresentationHandle representation, const char* colorSpace, int mode,
                              ProgressCallback callback, void* user);
    static void destroy(CPUDecoder*& decoder);
    // The representation's profile name, as the texture decoder gives it.
    bool getRepresentationCompatibilityProfile(char* buffer, int size, int& version) const;

private:
    explicit CPUDecoder(AxFRepresentationHandle representation) : representation_(representation) {}
    AxFRepresentationHandle representation_;
};

}  // namespace v1_9
}  // namespace axf::decoding
