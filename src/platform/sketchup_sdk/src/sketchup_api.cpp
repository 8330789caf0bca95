// The SDK calls over the layer's own model (layer_model.h). Handles point straight at the model's
// objects; strings and mesh helpers are heap objects the caller releases.

#include <SketchUpAPI/sketchup.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "layer_model.h"
#include "sketchup_sdk/layer_state.h"
#include "triangulate.h"

namespace sketchup_sdk {
namespace {

std::atomic<int> initialized{0};
std::atomic<std::size_t> live_models{0}, live_strings{0}, live_helpers{0}, face_list_reads{0};
std::mutex load_error_lock;
std::string load_error;

struct mesh {
    std::vector<SUPoint3D> points;
    std::vector<SUVector3D> normals;
    std::vector<std::size_t> indices;
};

template <typename T>
T* object(void* ptr) {
    return static_cast<T*>(ptr);
}

// The one cast from a drawing element's handle back to it, whichever kind of element it is.
element* element_of(SUDrawingElementRef ref) {
    return static_cast<element*>(ref.ptr);
}

template <typename Handle, typename T>
SUResult copy_list(const std::vector<T*>& from, std::size_t len, Handle out[], std::size_t* count) {
    if (!count || (len > 0 && !out)) return SU_ERROR_NULL_POINTER_OUTPUT;
    const std::size_t n = std::min(len, from.size());
    for (std::size_t i = 0; i < n; ++i) out[i].ptr = from[i];
    *count = n;
    return SU_ERROR_NONE;
}

SUResult give_string(const std::string& text, SUStringRef* out) {
    if (!out) return SU_ERROR_NULL_POINTER_OUTPUT;
    if (!out->ptr) return SU_ERROR_INVALID_OUTPUT;
    *object<std::string>(out->ptr) = text;
    return SU_ERROR_NONE;
}

SUResult give_material(const material* m, unsigned fail, unsigned bit, SUMaterialRef* out) {
    if (!out) return SU_ERROR_NULL_POINTER_OUTPUT;
    if (fail & bit) return SU_ERROR_GENERIC;
    if (!m) return SU_ERROR_NO_DATA;
    out->ptr = const_cast<material*>(m);
    return SU_ERROR_NONE;
}

void set_load_error(std::string text) {
    std::lock_guard<std::mutex> hold(load_error_lock);
    load_error = std::move(text);
}

}  // namespace

layer_counts counts() {
    layer_counts c;
    c.initialized = initialized.load();
    c.models = live_models.load();
    c.strings = live_strings.load();
    c.mesh_helpers = live_helpers.load();
    c.face_list_reads = face_list_reads.load();
    return c;
}

void reset_call_counts() {
    face_list_reads = 0;
}

std::string last_load_error() {
    std::lock_guard<std::mutex> hold(load_error_lock);
    return load_error;
}

}  // namespace sketchup_sdk

using namespace sketchup_sdk;

extern "C" {

void SUInitialize(void) {
    ++initialized;
}

void SUTerminate(void) {
    if (initialized > 0) --initialized;
}

SUResult SUModelCreateFromFileWithStatus(SUModelRef* model_ref, const char* file_path,
                                         SUModelLoadStatus* status) {
    if (!model_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    if (!file_path) return SU_ERROR_NULL_POINTER_INPUT;
    if (model_ref->ptr) return SU_ERROR_OVERWRITE_VALID;
    if (initialized <= 0) {
        set_load_error("SUInitialize has not been called");
        return SU_ERROR_GENERIC;
    }
    auto loaded = std::make_unique<model>();
    SUResult code = SU_ERROR_NONE;
    std::string error;
    if (!read_model_file(file_path, *loaded, code, error)) {
        set_load_error(error);
        return code;
    }
    set_load_error(std::string());
    model_ref->ptr = loaded.release();
    ++live_models;
    if (status) *status = SUModelLoadStatus_Success;
    return SU_ERROR_NONE;
}

SUResult SUModelRelease(SUModelRef* model_ref) {
    if (!model_ref) return SU_ERROR_NULL_POINTER_INPUT;
    if (!model_ref->ptr) return SU_ERROR_INVALID_INPUT;
    delete object<model>(model_ref->ptr);
    model_ref->ptr = nullptr;
    --live_models;
    return SU_ERROR_NONE;
}

SUResult SUModelGetEntities(SUModelRef model_ref, SUEntitiesRef* entities_ref) {
    if (!model_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!entities_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    entities_ref->ptr = object<model>(model_ref.ptr)->root;
    return SU_ERROR_NONE;
}

SUResult SUModelGetNumLayers(SUModelRef model_ref, size_t* count) {
    if (!model_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count) return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = object<model>(model_ref.ptr)->layers.size();
    return SU_ERROR_NONE;
}

SUResult SUModelGetLayers(SUModelRef model_ref, size_t len, SULayerRef layers[], size_t* count) {
    if (!model_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count || (len > 0 && !layers)) return SU_ERROR_NULL_POINTER_OUTPUT;
    auto& all = object<model>(model_ref.ptr)->layers;
    const std::size_t n = std::min(len, all.size());
    for (std::size_t i = 0; i < n; ++i) layers[i].ptr = &all[i];
    *count = n;
    return SU_ERROR_NONE;
}

SUResult SULayerGetVisibility(SULayerRef layer_ref, bool* visible) {
    if (!layer_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!visible) return SU_ERROR_NULL_POINTER_OUTPUT;
    const layer* l = object<layer>(layer_ref.ptr);
    if (l->fail & fail_layer_visibility) return SU_ERROR_GENERIC;
    *visible = l->visible;
    return SU_ERROR_NONE;
}

SUResult SULayerGetName(SULayerRef layer_ref, SUStringRef* name) {
    if (!layer_ref.ptr) return SU_ERROR_INVALID_INPUT;
    return give_string(object<layer>(layer_ref.ptr)->name, name);
}

SUResult SUStringCreate(SUStringRef* string_ref) {
    if (!string_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    if (string_ref->ptr) return SU_ERROR_OVERWRITE_VALID;
    string_ref->ptr = new std::string;
    ++live_strings;
    return SU_ERROR_NONE;
}

SUResult SUStringRelease(SUStringRef* string_ref) {
    if (!string_ref) return SU_ERROR_NULL_POINTER_INPUT;
    if (!string_ref->ptr) return SU_ERROR_INVALID_INPUT;
    delete object<std::string>(string_ref->ptr);
    string_ref->ptr = nullptr;
    --live_strings;
    return SU_ERROR_NONE;
}

SUResult SUStringGetUTF8Length(SUStringRef string_ref, size_t* length) {
    if (!string_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!length) return SU_ERROR_NULL_POINTER_OUTPUT;
    *length = object<std::string>(string_ref.ptr)->size();
    return SU_ERROR_NONE;
}

SUResult SUStringGetUTF8(SUStringRef string_ref, size_t char_array_length, char out_char_array[],
                         size_t* out_number_of_chars_copied) {
    if (!string_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!out_char_array || !out_number_of_chars_copied) return SU_ERROR_NULL_POINTER_OUTPUT;
    if (char_array_length == 0) return SU_ERROR_INVALID_INPUT;
    const std::string& text = *object<std::string>(string_ref.ptr);
    const std::size_t n = std::min(char_array_length - 1, text.size());
    std::memcpy(out_char_array, text.data(), n);
    out_char_array[n] = '\0';
    *out_number_of_chars_copied = n;
    return SU_ERROR_NONE;
}

SUResult SUEntitiesGetNumInstances(SUEntitiesRef entities_ref, size_t* count) {
    if (!entities_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count) return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = object<entities>(entities_ref.ptr)->instances.size();
    return SU_ERROR_NONE;
}

SUResult SUEntitiesGetInstances(SUEntitiesRef entities_ref, size_t len, SUComponentInstanceRef instances[],
                                size_t* count) {
    if (!entities_ref.ptr) return SU_ERROR_INVALID_INPUT;
    return copy_list(object<entities>(entities_ref.ptr)->instances, len, instances, count);
}

SUResult SUEntitiesGetNumGroups(SUEntitiesRef entities_ref, size_t* count) {
    if (!entities_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count) return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = object<entities>(entities_ref.ptr)->groups.size();
    return SU_ERROR_NONE;
}

SUResult SUEntitiesGetGroups(SUEntitiesRef entities_ref, size_t len, SUGroupRef groups[], size_t* count) {
    if (!entities_ref.ptr) return SU_ERROR_INVALID_INPUT;
    return copy_list(object<entities>(entities_ref.ptr)->groups, len, groups, count);
}

SUResult SUEntitiesGetNumFaces(SUEntitiesRef entities_ref, size_t* count) {
    if (!entities_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count) return SU_ERROR_NULL_POINTER_OUTPUT;
    ++face_list_reads;
    *count = object<entities>(entities_ref.ptr)->faces.size();
    return SU_ERROR_NONE;
}

SUResult SUEntitiesGetFaces(SUEntitiesRef entities_ref, size_t len, SUFaceRef faces[], size_t* count) {
    if (!entities_ref.ptr) return SU_ERROR_INVALID_INPUT;
    return copy_list(object<entities>(entities_ref.ptr)->faces, len, faces, count);
}

SUResult SUComponentInstanceGetTransform(SUComponentInstanceRef instance_ref, SUTransformation* transform) {
    if (!instance_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!transform) return SU_ERROR_NULL_POINTER_OUTPUT;
    *transform = object<instance>(instance_ref.ptr)->transform;
    return SU_ERROR_NONE;
}

SUResult SUComponentInstanceGetDefinition(SUComponentInstanceRef instance_ref,
                                          SUComponentDefinitionRef* definition_ref) {
    if (!instance_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!definition_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    definition_ref->ptr = object<instance>(instance_ref.ptr)->of;
    return SU_ERROR_NONE;
}

SUDrawingElementRef SUComponentInstanceToDrawingElement(SUComponentInstanceRef instance_ref) {
    SUDrawingElementRef out = SU_INVALID;
    if (instance_ref.ptr) out.ptr = static_cast<element*>(object<instance>(instance_ref.ptr));
    return out;
}

SUResult SUComponentDefinitionGetEntities(SUComponentDefinitionRef definition_ref,
                                          SUEntitiesRef* entities_ref) {
    if (!definition_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!entities_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    entities_ref->ptr = object<definition>(definition_ref.ptr)->children;
    return SU_ERROR_NONE;
}

SUResult SUGroupGetEntities(SUGroupRef group_ref, SUEntitiesRef* entities_ref) {
    if (!group_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!entities_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    entities_ref->ptr = object<group>(group_ref.ptr)->children;
    return SU_ERROR_NONE;
}

SUResult SUGroupGetTransform(SUGroupRef group_ref, SUTransformation* transform) {
    if (!group_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!transform) return SU_ERROR_NULL_POINTER_OUTPUT;
    *transform = object<group>(group_ref.ptr)->transform;
    return SU_ERROR_NONE;
}

SUDrawingElementRef SUGroupToDrawingElement(SUGroupRef group_ref) {
    SUDrawingElementRef out = SU_INVALID;
    if (group_ref.ptr) out.ptr = static_cast<element*>(object<group>(group_ref.ptr));
    return out;
}

SUResult SUDrawingElementGetHidden(SUDrawingElementRef element_ref, bool* hidden) {
    if (!element_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!hidden) return SU_ERROR_NULL_POINTER_OUTPUT;
    *hidden = element_of(element_ref)->hidden;
    return SU_ERROR_NONE;
}

SUResult SUDrawingElementGetLayer(SUDrawingElementRef element_ref, SULayerRef* layer_ref) {
    if (!element_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!layer_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    layer_ref->ptr = const_cast<layer*>(element_of(element_ref)->on_layer);
    return SU_ERROR_NONE;
}

SUDrawingElementRef SUFaceToDrawingElement(SUFaceRef face_ref) {
    SUDrawingElementRef out = SU_INVALID;
    if (face_ref.ptr) out.ptr = static_cast<element*>(object<face>(face_ref.ptr));
    return out;
}

SUResult SUFaceGetFrontMaterial(SUFaceRef face_ref, SUMaterialRef* material_ref) {
    if (!face_ref.ptr) return SU_ERROR_INVALID_INPUT;
    const face* f = object<face>(face_ref.ptr);
    return give_material(f->front, f->fail, fail_front_material, material_ref);
}

SUResult SUFaceGetBackMaterial(SUFaceRef face_ref, SUMaterialRef* material_ref) {
    if (!face_ref.ptr) return SU_ERROR_INVALID_INPUT;
    const face* f = object<face>(face_ref.ptr);
    return give_material(f->back, f->fail, fail_back_material, material_ref);
}

SUResult SUMaterialGetName(SUMaterialRef material_ref, SUStringRef* name) {
    if (!material_ref.ptr) return SU_ERROR_INVALID_INPUT;
    const material* m = object<material>(material_ref.ptr);
    if (m->fail & fail_material_name) return SU_ERROR_GENERIC;
    return give_string(m->name, name);
}

SUResult SUMaterialGetColor(SUMaterialRef material_ref, SUColor* color) {
    if (!material_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!color) return SU_ERROR_NULL_POINTER_OUTPUT;
    const material* m = object<material>(material_ref.ptr);
    if (m->fail & fail_material_color) return SU_ERROR_GENERIC;
    if (!m->has_color) return SU_ERROR_NO_DATA;
    *color = m->color;
    return SU_ERROR_NONE;
}

SUResult SUMaterialGetUseOpacity(SUMaterialRef material_ref, bool* use_opacity) {
    if (!material_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!use_opacity) return SU_ERROR_NULL_POINTER_OUTPUT;
    const material* m = object<material>(material_ref.ptr);
    if (m->fail & fail_use_opacity) return SU_ERROR_GENERIC;
    *use_opacity = m->use_opacity;
    return SU_ERROR_NONE;
}

SUResult SUMaterialGetOpacity(SUMaterialRef material_ref, double* opacity) {
    if (!material_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!opacity) return SU_ERROR_NULL_POINTER_OUTPUT;
    const material* m = object<material>(material_ref.ptr);
    if (m->fail & fail_opacity) return SU_ERROR_GENERIC;
    *opacity = m->opacity;
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperCreate(SUMeshHelperRef* mesh_ref, SUFaceRef face_ref) {
    if (!mesh_ref) return SU_ERROR_NULL_POINTER_OUTPUT;
    if (!face_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (mesh_ref->ptr) return SU_ERROR_OVERWRITE_VALID;
    const face* f = object<face>(face_ref.ptr);
    auto out = std::make_unique<mesh>();
    out->points = f->outer_loop;
    const SUVector3D normal = loop_normal(f->outer_loop);
    out->normals.assign(out->points.size(), normal);
    for (const auto& t : triangulate_loop(f->outer_loop, normal))
        out->indices.insert(out->indices.end(), t.begin(), t.end());
    mesh_ref->ptr = out.release();
    ++live_helpers;
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperRelease(SUMeshHelperRef* mesh_ref) {
    if (!mesh_ref) return SU_ERROR_NULL_POINTER_INPUT;
    if (!mesh_ref->ptr) return SU_ERROR_INVALID_INPUT;
    delete object<mesh>(mesh_ref->ptr);
    mesh_ref->ptr = nullptr;
    --live_helpers;
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperGetNumTriangles(SUMeshHelperRef mesh_ref, size_t* count) {
    if (!mesh_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count) return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = object<mesh>(mesh_ref.ptr)->indices.size() / 3;
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperGetNumVertices(SUMeshHelperRef mesh_ref, size_t* count) {
    if (!mesh_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count) return SU_ERROR_NULL_POINTER_OUTPUT;
    *count = object<mesh>(mesh_ref.ptr)->points.size();
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperGetVertices(SUMeshHelperRef mesh_ref, size_t len, SUPoint3D vertices[], size_t* count) {
    if (!mesh_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count || (len > 0 && !vertices)) return SU_ERROR_NULL_POINTER_OUTPUT;
    const auto& from = object<mesh>(mesh_ref.ptr)->points;
    const std::size_t n = std::min(len, from.size());
    std::copy_n(from.begin(), n, vertices);
    *count = n;
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperGetNormals(SUMeshHelperRef mesh_ref, size_t len, SUVector3D normals[], size_t* count) {
    if (!mesh_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count || (len > 0 && !normals)) return SU_ERROR_NULL_POINTER_OUTPUT;
    const auto& from = object<mesh>(mesh_ref.ptr)->normals;
    const std::size_t n = std::min(len, from.size());
    std::copy_n(from.begin(), n, normals);
    *count = n;
    return SU_ERROR_NONE;
}

SUResult SUMeshHelperGetVertexIndices(SUMeshHelperRef mesh_ref, size_t len, size_t indices[], size_t* count) {
    if (!mesh_ref.ptr) return SU_ERROR_INVALID_INPUT;
    if (!count || (len > 0 && !indices)) return SU_ERROR_NULL_POINTER_OUTPUT;
    const auto& from = object<mesh>(mesh_ref.ptr)->indices;
    const std::size_t n = std::min(len, from.size());
    std::copy_n(from.begin(), n, indices);
    *count = n;
    return SU_ERROR_NONE;
}

}  // extern "C"
