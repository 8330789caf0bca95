#pragma once
// Shader instances. An instance is made by its installer in core memory: the object starts with
// its table pointer and its parameter values follow it (installer.h). The core keeps everything
// else about an instance (definition, id, scene, links) outside the object.

#include "vorn/color.h"
#include "vorn/matrix.h"
#include "vorn/types.h"
#include "vorn/vector.h"

struct vornGPU_shader;          // vorn/gpu.h
class vornGeometry_shader_api;  // the interface of geometry shading (declared only)

// Information queries with a meaning in the core.
enum : int {
    // The texture files a shader names: 4097 answers their count (int32), 4098 fills an array of
    // that many const char* (entries may be null).
    VORN_QUERY_TEXTURE_COUNT = 4097,
    VORN_QUERY_TEXTURE_NAMES = 4098,
    // Code 8 (VORN_QUERY_MAPPING, vorn/tex_area.h): a mapping node fills the caller's vornTex_area.
    // 4102 answers int32: non-zero when the shader is switched off and its links stand for none.
    VORN_QUERY_DISABLED = 4102,
    // 4109: a volume texture exports its grid densely into the caller's record.
    VORN_QUERY_DENSE_VOLUME_EXPORT = 4109,
    VORN_QUERY_EMITS_LIGHT = 4099,   // a receiver / measurement surface
    VORN_QUERY_IS_LIGHT = 4100,      // a light shader
    VORN_QUERY_DIRECTIONAL = 4101,   // a directional light
    VORN_QUERY_PASS_THROUGH = 4103,  // answer: int32 1 for a surface rays pass through
    VORN_QUERY_LIGHT_POWER = 4104,   // answer: float power
    // Yes when the surface lets nothing straight through for any ray as its parameters stand now
    // (shadow() would answer black): a visibility query then ends at it without its hit record.
    VORN_QUERY_OPAQUE = 4111,
    // Light-source data blocks, answered as a const void* the shader keeps: 10 an IES light's
    // photometric block (its first int32 is the block's byte size); 13 the mesh-sampling block of
    // an emitting mesh, for the object the ray points at: int32 n, float total area, two int32 0,
    // then n entries of int32 triangle, float area, float cumulative area / total (12 n + 16 bytes).
    VORN_QUERY_IES_BLOCK = 10,
    VORN_QUERY_MESH_SAMPLING = 13,
    VORN_QUERY_CUTAWAY_SETTINGS = 4107,  // takes the caller's cut-away settings block
    VORN_QUERY_ENVIRONMENT_SETTINGS = 8214,
    // Real-time interface queries of environment shaders.
    VORN_QUERY_RT_ENVIRONMENT_FILE = 8198,      // answer: const char* of the loaded image; 0 without one
    VORN_QUERY_RT_BACKGROUND_GAMMA_OUT = 8200,  // answer: float
    VORN_QUERY_RT_BACKGROUND_GAMMA_IN = 8201,   // answer: float
    VORN_QUERY_RT_SETUP = 8210,                 // takes an int32 0 at set-up
    VORN_QUERY_RT_GROUND_ILLUMINATION = 8211,   // takes an int32 flag
    // answer: the real-time environment settings, exactly VORN_RT_ENVIRONMENT_RECORD_INTS int32
    // (radius 9, ground format 4, ground shadows 5, ambient occlusion 7, ground size 8, visibility
    // 10, background 11, reflection 12, detailed shadows 13, faded colour 14-16, ground shadow
    // colour 17-19, gamma 20, brightness 21, shadow quality 22; floats where they are values).
    // Nothing else is ever answered under this code, so a caller's record of that size is enough.
    VORN_QUERY_RT_ENVIRONMENT_RECORD = 8213,
    // answer: a pair of vornMatrix pointers (environment and backplate transforms). Kept apart
    // from 8213, whose answer is a settings record of another size.
    VORN_QUERY_RT_ENVIRONMENT_MATRICES = 8216,
};
enum : int { VORN_RT_ENVIRONMENT_RECORD_INTS = 23 };

// Answers the two texture queries for a shader that names one texture file (text may be null
// or empty: no texture). For a shader's info().
inline bool vorn_answer_texture_query(int query, void* answer, const char* text) {
    const bool named = text && *text;
    if (query == VORN_QUERY_TEXTURE_COUNT) {
        if (answer) *static_cast<int32_t*>(answer) = named ? 1 : 0;
        return true;
    }
    if (query == VORN_QUERY_TEXTURE_NAMES) {
        if (answer && named) static_cast<const char**>(answer)[0] = text;
        return true;
    }
    return false;
}

// Virtual operations in this order. Slots 12-16 serve environment shaders; slot 17 is a yes/no
// shortcut of slot 6.
class VORN_API vornShader {
public:
    virtual int evaluate(vornColor& out, vornRay& ray);      // 0: colour for the ray; base black, 0
    virtual int light_sample(vornRay& ray, vornColor& sum);  // 1: adds a light's contribution
    // 2: what a surface lets straight through at the ray's hit, for visibility rays: out the
    // colour passed (black: it blocks), answered 1. Base clears out and answers 0: the core then
    // builds the surface's components (bsdf) and takes the colours of those that transmit.
    // Visibility queries call it during their traversal, so it must not trace rays itself.
    virtual int shadow(vornColor& out, vornRay& ray);
    virtual int volume(vornColor& out, vornRay& ray);  // 3: base clears out, 0
    virtual int init(vornRay& ray);                    // 4: once per rendering; base 1
    virtual void exit(vornRay* ray);                   // 5: end of a rendering
    // 6: answers a numbered query into answer; false = not answered. The base answers
    // supports(query) and writes nothing, so a shader that only says yes or no to queries may
    // override supports() instead of info(). Both conventions work.
    virtual bool info(vornRay* ray, int query, void* answer);
    virtual int lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray);  // 7: base 0
    virtual int bsdf(vornBSDF& bsdf, vornRay& ray);                               // 8: adds samplers; base 0
    virtual int displace(vornRay& ray);                                           // 9: base 0
    virtual int photon(vornColor& out, vornRay& ray);                             // 10: base clears out, 0
    virtual ~vornShader();                                                        // 11
    virtual float emission_area();                                                // 12: environment A; base 0
    virtual float radiance_scale();                                               // 13: base 0
    virtual float horizontal_illuminance();                                       // 14: base 0
    virtual void* importance_sampler();                                           // 15: base null
    virtual bool radiance(vornColor& out, const vornVector& direction);           // 16: base black, false
    virtual bool supports(int query);                                             // 17: base false
    // 18: the bump vector at the ray's hit; base writes the zero vector and answers 0. A shader
    // answers 1 when it wrote a vector of its own.
    virtual int bump(vornVectorf& out, vornRay& ray);
    virtual int offset_vector(vornVectorf& out, vornRay& ray);  // 19: base zero vector, 0
    // 20: the shader's GPU form (program and parameter block) or, for lens shaders, their state
    // block; 1 when out was filled. Base 0: no GPU form. A lens answers its state block as the
    // parameters, with its size, no program and kind 4 (read in place). The panorama lens's block
    // takes world y as the vertical axis, whatever the scene's up: a daylight scene (up z) shows
    // its panorama on its side, and the GPU renderer reads the same block.
    virtual int gpu_program(vornGPU_shader* out, const vornScene& scene);
    virtual int generate_geometry(vornGeometry_shader_api* api);  // 21: base 0
    // 22: samples the shader's own illumination for light_ray; base 0 (none).
    virtual int sample_illumination(vornColor* out, vornRay& ray, vornRay& light_ray);
};

static_assert(sizeof(vornShader) == sizeof(void*), "a shader instance starts with its table pointer only");

using vornShader_base = vornShader;

// Shader class of a result type (vornColor for every shader of this system).
template <class T>
class vornShader_class : public vornShader {
public:
    using result_type = T;
};

// Registration: the scene keeps the installer's address (the installer outlives the scene).
// A later registration of the same name replaces the earlier one for new instances.
VORN_API bool vorn_register_shader(vornScene* scene, const char* name, const vornInstaller* installer);
VORN_API const vornInstaller* vorn_find_shader_installer(vornScene* scene, const char* name);

// Calls. vorn_call_info_shader returns non-zero when the shader answered.
VORN_API int vorn_call_info_shader(vornRay* ray, vornShader* shader, int query, void* answer);
// The query put to a linked node on behalf of the node it feeds (a mapping node asked for the
// coordinates of the mapping linked to it, say): the linked node's answer, nothing more.
VORN_API int vorn_call_info_and_sub_shader(vornRay* ray, vornShader* shader, int query, void* answer);
// Evaluates a shader whose result may be larger than the caller's: evaluate() writes into a
// buffer of VORN_SHADER_RESULT_BYTES that starts as a copy of the caller's result, and the
// caller gets back vorn_result_size(result_type) bytes of it. Every call of a linked shader goes
// through here, so an RGBA texture linked to a colour writes no byte past the caller's colour.
VORN_API int vorn_call_shader_result(void* result, int result_type, vornRay& ray, vornShader* shader);
// A colour result (three floats); out is black when shader or ray is null.
VORN_API int vorn_call_shader(vornRay* ray, vornShader* shader, vornColor* out);
// Initialises a shader the core made once until its exit (later calls answer the first result);
// a shader object made elsewhere (a member, a fake) is called every time.
VORN_API int vorn_call_init_shader(vornRay* ray, vornShader* shader);
// The shader's bump vector. Writes nothing itself: a shader that does not override bump() leaves
// the base's zero vector, and a null shader leaves out as the caller had it. Answers bump()'s result.
VORN_API int vorn_call_bump_shader(vornVectorf& out, vornRay& ray, vornShader* shader);
// A shader is its own instance in this core: the base of a shader is the shader.
inline vornShader* vorn_shader_base_get(vornShader* shader) {
    return shader;
}
inline int vorn_call_shader(vornColor* out, vornRay& ray, vornShader* shader) {
    return vorn_call_shader(&ray, shader, out);
}
inline int vorn_call_init_shader(vornRay& ray, vornShader* shader) {
    return vorn_call_init_shader(&ray, shader);
}
VORN_API void vorn_call_exit_shader(vornScene* scene, vornShader* shader);
VORN_API void vorn_call_exit_shaders(vornScene* scene);
// exit + init: after a caller wrote new values into the shader's parameter block.
VORN_API int vorn_reinitialize_shader(vornRay* ray, vornShader* shader);

// Facts about an instance.
VORN_API const char* vorn_shader_definition(const vornShader* shader,
                                            const vornInstaller** installer = nullptr);
VORN_API const char* vorn_shader_name(const vornShader* shader);  // the definition name
VORN_API int vorn_shader_version(const vornShader* shader);
VORN_API int vorn_shader_id(const vornShader* shader);          // id it was defined with
VORN_API unsigned vorn_shader_flags(const vornShader* shader);  // its installer's flags
VORN_API vornScene* vorn_shader_scene(const vornShader* shader);
VORN_API const vornMatrix* vorn_shader_transform(const vornShader* shader);  // node transform or null
VORN_API void vorn_shader_set_transform(vornShader* shader, const vornMatrix* transform);
VORN_API vornShader* vorn_shader_from_id(vornScene* scene, int id);
VORN_API bool vorn_is_shader(const void* pointer);  // an instance the core made and still holds
// A new shader id from the process-wide counter of vornScene_api::shader_new.
VORN_API int vorn_shader_get_id(vornScene* scene);

// Parameter reflection on an instance. Callers may write new values directly at
// (char*)shader + offset and then call vorn_reinitialize_shader.
VORN_API int vorn_shader_parameter_find(const vornShader* shader, const char* name);  // -1 = none
VORN_API bool vorn_shader_parameter_data(const vornShader* shader, int index, const char** name, int* type,
                                         int* offset, int* size = nullptr, bool* has_subshader = nullptr,
                                         bool* has_const_subshader = nullptr);
VORN_API const char* vorn_shader_parameter_help(const vornShader* shader, const char* name);
// Makes text (a vorn_malloc block, vorn_string_dup say, or null) the value of the text parameter at
// index; the shader owns it from here and frees its former value. False (text not taken) when the
// parameter is not a text.
VORN_API bool vorn_shader_parameter_string_take(vornShader* shader, int index, char* text);
// Replaces the elements of the array parameter at index by count elements copied from data; the
// core reallocates its own storage for them. False when the parameter is not an array.
VORN_API bool vorn_shader_parameter_array_set(vornShader* shader, int index, const void* data, int64_t count);

// The value of parameter index at the ray's hit, written into value (the parameter's own size):
// the linked shader's result when the parameter takes its value from one (a float parameter
// takes the first component, a colour the first three, a float result fills every channel), else
// the stored field. Answers true when the value came from a link. Nodes read their per-hit
// ("-varying-", "-varyingonly-") parameters through this: the core never writes an instance
// while it renders.
VORN_API bool vorn_shader_parameter_varying(const vornShader* shader, int index, vornRay& ray, void* value);

// Sub-shaders: a parameter whose value is taken from another shader (a texture feeding
// "diffuse", say). Set by a statement giving a shader (by id or reference) to a parameter whose
// own type is not a shader type.
VORN_API vornShader* vorn_shader_parameter_get_subshader(const vornShader* shader, int index);
VORN_API vornShader* vorn_shader_parameter_get_subshader_const(const vornShader* shader, int index);
VORN_API bool vorn_set_subshader(vornShader* shader, int index, vornShader* sub);
VORN_API bool vorn_set_subshader_const(vornShader* shader, int index, vornShader* sub);
VORN_API void vorn_clear_subshader(vornShader* shader, int index);
VORN_API void vorn_clear_subshader_const(vornShader* shader, int index);
VORN_API bool vorn_delete_subshader(vornShader* shader, int index);
VORN_API int vorn_get_num_subshaders(const vornShader* shader);
VORN_API vornShader* vorn_get_subshader(const vornShader* shader, int i);

// The sub-shaders proper (parameters whose value is taken from another shader; shader-typed
// parameters are not among them), in parameter order, with the slot each feeds: the slot type
// is the parameter's type code times 16, plus 8 when the slot takes a value a texture can give
// (colours, numbers, vectors). vorn_get_subshaders writes up to max entries and answers how many
// the shader has.
struct vornSubshader {
    vornShader* shader;
    int32_t slot_type;
    int32_t parameter;  // the parameter's index
};
static_assert(sizeof(vornSubshader) == 16, "a sub-shader entry is 16 bytes");
VORN_API int vorn_get_subshaders(const vornShader* shader, vornSubshader* out, int max);
// The kind of a shader's definition: the result type its installer gives (VORN_TYPE_COLOR for
// most, VORN_TYPE_COLOR_ALPHA for a texture with alpha); -1 for an object the core did not make.
VORN_API int vorn_shader_definition_kind(const vornShader* shader);
// The stored value of parameter index, as a pointer into the instance (a text parameter's value
// is its const char*, an array's a vornArray_storage); null when there is no such parameter or
// its type is not `type` (0 takes any type).
VORN_API const void* vorn_shader_parameter_value(const vornShader* shader, int index, int type);

// Copies. vorn_shader_clone makes a new instance of the same definition in its own block, with a
// new id, equal parameter values (texts and arrays copied), the same sub-shaders, transform and
// attributes. vorn_shader_copy makes to's values, sub-shaders and attributes equal from's; false
// when the two are of different definitions.
VORN_API vornShader* vorn_shader_clone(vornScene* scene, const vornShader* shader);
VORN_API bool vorn_shader_copy(vornScene* scene, const vornShader* from, vornShader* to);
// The attribute text of an instance (empty when none; owned by the core, valid until the next set).
VORN_API const char* vorn_shader_attributes_get(const vornShader* shader);
VORN_API void vorn_shader_attributes_set(vornShader* shader, const char* text);
// True when the shader's values follow the animation time (no core shader does yet).
VORN_API bool vorn_shader_is_animation_dependent(const vornShader* shader);
