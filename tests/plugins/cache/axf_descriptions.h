/*
 * Builds the JSON text that the AxF tests write to disk and load back as material files. Small
 * helpers make textures and properties, the profile functions combine them into representations,
 * and file() wraps an array of those in a named material and returns the text. The representations
 * are plain JSON values, so a test can add, replace or remove entries before passing them to
 * file(). Their defaults form the smallest descriptions that the tests rely on.
 */
#pragma once
// AxF descriptions built in tests: representations of the profiles the reader decodes, written
// into a private folder.

#include <nlohmann/json.hpp>
#include <string>

namespace axf_desc {

using nlohmann::json;

// The values are listed flat, so width * height * channels numbers are expected: a 2 x 1 texture
// of 3 channels takes 6. The reader tests use data type 2 for a texture that is not stored as
// floats.
inline json texture(const std::string& name, int channels, json values, int width = 1, int height = 1,
                    int dataType = 4) {
    return {{"name", name},         {"width", width},       {"height", height},           {"depth", 1},
            {"channels", channels}, {"dataType", dataType}, {"values", std::move(values)}};
}
inline json floatProperty(const std::string& name, float value) {
    return {{"name", name}, {"type", 4}, {"value", value}};
}
inline json floatArray(const std::string& name, json values) {
    return {{"name", name}, {"type", 5}, {"values", std::move(values)}};
}

// The argument sets the flag of the variant and nothing else. No Fresnel texture is added, so a
// test can combine flag and texture freely.
inline json svbrdf(bool fresnel) {
    return {
        {"profile", "AxFSvbrdfGGX"},
        {"version", 2},
        {"specularVariant", {{"name", "GGX"}, {"anisotropic", false}, {"fresnel", fresnel}}},
        {"textures", {texture("DiffuseColor", 3, {0.5, 0.25, 0.125}), texture("SpecularLobe", 1, {0.3})}}};
}

// With the defaults just the middle lobe survives decoding: weight 0.5, F0 0.2, spread 0.5. The
// three arrays are matched by index.
inline json carPaint(json coeffs = {0.0, 0.5, 1e-6}, json f0s = {0.1, 0.2, 0.3},
                     json spreads = {0.4, 0.5, 0.6}) {
    return {{"profile", "AxFCarPaint2"},
            {"version", 1},
            {"properties",
             {floatProperty("CT_diffuse", 0.125f), floatArray("CT_coeffs", std::move(coeffs)),
              floatArray("CT_F0s", std::move(f0s)), floatArray("CT_spreads", std::move(spreads))}},
            {"textures", {texture("BRDFcolors", 3, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 2, 1)}}};
}

inline json volumetric() {
    return {{"profile", "AxFVolumetric"},
            {"version", 1},
            {"textures",
             {texture("SigmaA", 3, {0.1, 0.2, 0.3}), texture("SigmaS", 3, {1.0, 2.0, 3.0}),
              texture("PhaseFuncG", 1, {0.25})}}};
}

inline json svbsdf() {
    return {{"profile", "AxFSvbsdfGGX"},
            {"version", 1},
            {"transmissionModel", "com.xrite.RefractiveDiracTransmissionModel"},
            {"textures",
             {texture("IOR", 1, {1.4}), texture("InternalReflectionAmount", 1, {0.5}),
              texture("SpecularRoughness", 1, {0.2})}}};
}

// The order counts: the coating comes first and the base material second.
inline json layered(json layers) {
    return {{"profile", "AxFLayering"}, {"version", 1}, {"layers", std::move(layers)}};
}

// A description of one material of the given representations.
inline std::string file(json representations, const std::string& name = "Sample") {
    return json{{"format", "solmere-axf-description"},
                {"version", 1},
                {"material", {{"name", name}, {"representations", std::move(representations)}}}}
        .dump();
}

}  // namespace axf_desc
