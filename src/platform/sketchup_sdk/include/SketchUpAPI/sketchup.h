#pragma once
// The SketchUp model interface the converter reads through: models, layers, entity lists, groups,
// component instances, faces, materials, strings and the mesh helper. Only the calls the converter
// makes are here. Every call that can fail returns SU_ERROR_NONE (0) on success and leaves its
// outputs untouched otherwise, so a caller that presets them (counts to 0, flags to a default)
// reads a failed query as an empty list or the default.
//
// Objects are opaque handles; a handle whose pointer is null is invalid. Handles obtained from a
// model stay valid until the model is released. Strings and mesh helpers are owned by the caller
// and released with their own release call.

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum SUResult {
    SU_ERROR_NONE = 0,
    SU_ERROR_NULL_POINTER_INPUT,   // an input pointer is null
    SU_ERROR_INVALID_INPUT,        // an input handle is invalid
    SU_ERROR_NULL_POINTER_OUTPUT,  // an output pointer is null
    SU_ERROR_INVALID_OUTPUT,       // an output handle that must be valid (a created string) is not
    SU_ERROR_OVERWRITE_VALID,      // an output handle that must be invalid already holds an object
    SU_ERROR_GENERIC,              // the call failed for another reason
    SU_ERROR_SERIALIZATION,        // the file could not be read
    SU_ERROR_NO_DATA,              // the object has no such value (a face without a material)
    SU_ERROR_MODEL_INVALID,        // the file is not a model this library can read
    SU_ERROR_MODEL_VERSION,        // the model was written by a newer version
    SU_ERROR_UNSUPPORTED,          // the file is of a kind this build cannot read
} SUResult;

typedef enum SUModelLoadStatus {
    SUModelLoadStatus_Success = 0,
    SUModelLoadStatus_Success_MoreRecent,  // read, but written by a newer version
} SUModelLoadStatus;

typedef struct SUModelRef {
    void* ptr;
} SUModelRef;
typedef struct SUEntitiesRef {
    void* ptr;
} SUEntitiesRef;
typedef struct SULayerRef {
    void* ptr;
} SULayerRef;
typedef struct SUStringRef {
    void* ptr;
} SUStringRef;
typedef struct SUDrawingElementRef {
    void* ptr;
} SUDrawingElementRef;
typedef struct SUComponentInstanceRef {
    void* ptr;
} SUComponentInstanceRef;
typedef struct SUComponentDefinitionRef {
    void* ptr;
} SUComponentDefinitionRef;
typedef struct SUGroupRef {
    void* ptr;
} SUGroupRef;
typedef struct SUFaceRef {
    void* ptr;
} SUFaceRef;
typedef struct SUMaterialRef {
    void* ptr;
} SUMaterialRef;
typedef struct SUMeshHelperRef {
    void* ptr;
} SUMeshHelperRef;

#define SU_INVALID \
    { 0 }
#define SUIsValid(handle) ((handle).ptr != 0)
#define SUIsInvalid(handle) ((handle).ptr == 0)
#define SUSetInvalid(handle) ((handle).ptr = 0)

typedef unsigned char SUByte;
typedef struct SUColor {
    SUByte red;
    SUByte green;
    SUByte blue;
    SUByte alpha;
} SUColor;

typedef struct SUPoint3D {
    double x, y, z;
} SUPoint3D;

typedef struct SUVector3D {
    double x, y, z;
} SUVector3D;

// A column-major 4x4 matrix: values[4 * column + row]; 12 to 14 the translation, 15 the
// homogeneous scale.
typedef struct SUTransformation {
    double values[16];
} SUTransformation;

// Library lifetime: once before any other call, once after the last.
void SUInitialize(void);
void SUTerminate(void);

// Models. *model must be invalid; status may be null.
SUResult SUModelCreateFromFileWithStatus(SUModelRef* model, const char* file_path, SUModelLoadStatus* status);
SUResult SUModelRelease(SUModelRef* model);
SUResult SUModelGetEntities(SUModelRef model, SUEntitiesRef* entities);
SUResult SUModelGetNumLayers(SUModelRef model, size_t* count);
SUResult SUModelGetLayers(SUModelRef model, size_t len, SULayerRef layers[], size_t* count);

// Layers. The name goes into a created string.
SUResult SULayerGetVisibility(SULayerRef layer, bool* visible);
SUResult SULayerGetName(SULayerRef layer, SUStringRef* name);

// Strings, UTF-8 in and out. SUStringGetUTF8 copies at most char_array_length - 1 bytes, ends them
// with a zero byte and reports the number of text bytes copied (the zero not counted).
SUResult SUStringCreate(SUStringRef* string);
SUResult SUStringRelease(SUStringRef* string);
SUResult SUStringGetUTF8Length(SUStringRef string, size_t* length);
SUResult SUStringGetUTF8(SUStringRef string, size_t char_array_length, char out_char_array[],
                         size_t* out_number_of_chars_copied);

// Entity lists. The array calls copy at most len handles and report how many they copied.
SUResult SUEntitiesGetNumInstances(SUEntitiesRef entities, size_t* count);
SUResult SUEntitiesGetInstances(SUEntitiesRef entities, size_t len, SUComponentInstanceRef instances[],
                                size_t* count);
SUResult SUEntitiesGetNumGroups(SUEntitiesRef entities, size_t* count);
SUResult SUEntitiesGetGroups(SUEntitiesRef entities, size_t len, SUGroupRef groups[], size_t* count);
SUResult SUEntitiesGetNumFaces(SUEntitiesRef entities, size_t* count);
SUResult SUEntitiesGetFaces(SUEntitiesRef entities, size_t len, SUFaceRef faces[], size_t* count);

// Component instances and definitions.
SUResult SUComponentInstanceGetTransform(SUComponentInstanceRef instance, SUTransformation* transform);
SUResult SUComponentInstanceGetDefinition(SUComponentInstanceRef instance,
                                          SUComponentDefinitionRef* definition);
SUDrawingElementRef SUComponentInstanceToDrawingElement(SUComponentInstanceRef instance);
SUResult SUComponentDefinitionGetEntities(SUComponentDefinitionRef definition, SUEntitiesRef* entities);

// Groups.
SUResult SUGroupGetEntities(SUGroupRef group, SUEntitiesRef* entities);
SUResult SUGroupGetTransform(SUGroupRef group, SUTransformation* transform);
SUDrawingElementRef SUGroupToDrawingElement(SUGroupRef group);

// What faces, groups and instances have in common.
SUResult SUDrawingElementGetHidden(SUDrawingElementRef element, bool* hidden);
SUResult SUDrawingElementGetLayer(SUDrawingElementRef element, SULayerRef* layer);

// Faces. A side without a material answers SU_ERROR_NO_DATA.
SUDrawingElementRef SUFaceToDrawingElement(SUFaceRef face);
SUResult SUFaceGetFrontMaterial(SUFaceRef face, SUMaterialRef* material);
SUResult SUFaceGetBackMaterial(SUFaceRef face, SUMaterialRef* material);

// Materials. A material without a colour of its own answers SU_ERROR_NO_DATA for it.
SUResult SUMaterialGetName(SUMaterialRef material, SUStringRef* name);
SUResult SUMaterialGetColor(SUMaterialRef material, SUColor* color);
SUResult SUMaterialGetUseOpacity(SUMaterialRef material, bool* use_opacity);
SUResult SUMaterialGetOpacity(SUMaterialRef material, double* opacity);

// The mesh helper triangulates one face: its vertices (in the face's own space), one normal per
// vertex, and three vertex indices per triangle.
SUResult SUMeshHelperCreate(SUMeshHelperRef* mesh_ref, SUFaceRef face_ref);
SUResult SUMeshHelperRelease(SUMeshHelperRef* mesh_ref);
SUResult SUMeshHelperGetNumTriangles(SUMeshHelperRef mesh_ref, size_t* count);
SUResult SUMeshHelperGetNumVertices(SUMeshHelperRef mesh_ref, size_t* count);
SUResult SUMeshHelperGetVertices(SUMeshHelperRef mesh_ref, size_t len, SUPoint3D vertices[], size_t* count);
SUResult SUMeshHelperGetNormals(SUMeshHelperRef mesh_ref, size_t len, SUVector3D normals[], size_t* count);
SUResult SUMeshHelperGetVertexIndices(SUMeshHelperRef mesh_ref, size_t len, size_t indices[], size_t* count);

#ifdef __cplusplus
}
#endif
