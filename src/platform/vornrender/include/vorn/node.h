#pragma once
// Scene nodes and animations: objects whose parameters are described by an installer's table,
// like a shader's, and stored inside the object itself. A node has a node type (name and
// installer); an animation answers its installer (operation 5 after the destructor) and carries
// a modified marker that the animation evaluation reads and clears.
//
// The parameter values of both start right after the base class (the installers below say so),
// in table order and at natural alignment, so a subclass declares them as its data members in
// table order (check with VORN_STATIC_ASSERT_NODE_PARAMETER / ..._ANIMATION_PARAMETER). Array
// parameters are vornArray_storage whose elements come from vorn_malloc and belong to the
// object: vorn_parameter_array_set replaces them, vorn_parameter_arrays_free releases them.

#include <cstdint>
#include <new>

#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/types.h"

class VORN_API vornNode_type {
public:
    // The name and the installer are kept by address: both must outlive the type.
    vornNode_type(const char* name, const vornInstaller* installer);

    const char* get_name() const;
    const vornInstaller* get_installer() const;
    // The installer's parameter table (ended by a record of type 0); an empty table without one.
    const vornParameter_info* get_parameters() const;

private:
    const char* name_;
    const vornInstaller* installer_;
};

// A scene node of some node type. Its seven operations, in slot order: deleting destructor,
// is_animated, install, clone, save, get_type, info. Nodes live in the core's memory: the class
// allocates with vorn_malloc and frees with vorn_free.
struct vornNode_info;
class vornScene_api;

struct VORN_API vornNode {
public:
    explicit vornNode(const vornNode_type* type = nullptr, const char* name = nullptr);
    vornNode(const vornNode&) = default;
    vornNode& operator=(const vornNode&) = default;

    virtual ~vornNode();                                                          // 0
    virtual bool is_animated() const;                                             // 1: false
    virtual void install(vornScene* scene, vornGroup_item* group, int flags);     // 2: nothing
    virtual vornNode* clone() const;                                              // 3: null
    virtual void save(vornScene* scene, vornScene_api* api) const;                // 4: nothing
    virtual const vornNode_type* get_type() const;                                // 5
    virtual bool info(vornRay* ray, const vornNode_info* what, void* out) const;  // 6: false

    const char* get_name() const;  // "" without a name
    // Installs the node into a group item (the installing kind of node forwards install here).
    void install_to_group(vornScene* scene, vornGroup_item* group, int flags);
    void set_flag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    bool has_flag(uint32_t flag) const { return (flags_ & flag) != 0; }
    uint32_t flags() const { return flags_; }
    int installs() const { return installs_; }

    static void* operator new(size_t bytes);
    static void operator delete(void* p);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    // Address of the parameter block the type's offsets count from.
    void* parameter_block() { return this; }
    const void* parameter_block() const { return this; }

protected:
    const vornNode_type* type_;
    const char* name_;  // kept by address
    uint32_t flags_ = 0;
    int32_t installs_ = 0;  // installs into groups so far
};

// The record an animation's evaluation reads and writes.
struct vornAnimation_parameters {
    // In: the current transform of the target (column-major, translation in e[12..14]); out: the
    // transform the animation produces (the identity when it changes none).
    vornMatrix transform;
    float time = 0.0f;          // scene time in seconds
    float switch_time = -1.0f;  // time of the last camera switch of this pass; -1 = none
    uint32_t result_flags = 0;  // VORN_ANIMATION_RESULT_...
    float fade = 1.0f;          // visibility factor in [0, 1]
    float node_value = 0.0f;
    float node_color[3] = {0.0f, 0.0f, 0.0f};
    float deform_progress = 0.0f;
    void* deform_source = nullptr;
};

enum : uint32_t { VORN_ANIMATION_RESULT_CAMERA_SWITCHED = 0x80 };

// Control bits of an animation's "flags" parameter that the core reads. The other bits belong
// to the animation types.
enum : int32_t {
    VORN_ANIMATION_MUTE = 0x1,
    VORN_ANIMATION_MUTE_2 = 0x2,
    VORN_ANIMATION_MUTED = 0x3,
    VORN_ANIMATION_WORLD_SPACE = 0x4,  // the transform is a world-space move
    VORN_ANIMATION_REPLACES = 0x800,   // the transform replaces the target's
    VORN_ANIMATION_IDENTITY = 0x2000,  // with 0x800: the replacing transform is the identity
};

// Queries of vornAnimation::info; the types that answer any say which.
enum vornAnimation_info : int32_t { VORN_ANIMATION_INFO_NONE = 0 };

// An animation of an item: a type registered with vorn_register_animation, constructed by its
// installer in core memory, its parameters (the installer's table) stored right after this
// base. The core calls the public init (which calls init_impl) before the first evaluation and
// again after its parameters were edited, then evaluate for every time step. The core
// destroys an instance with its destructor and frees the memory itself.
class VORN_API vornAnimation {
public:
    explicit vornAnimation(const char* name = nullptr);
    virtual ~vornAnimation();
    virtual bool exit(vornScene& scene);  // base: true
    // True when the animation changed something in params.
    virtual bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context);
    virtual int info(vornScene& scene, vornAnimation_info query, void* data);  // base: 0
    virtual int kind() const;                                                  // base: 0
    // The installer that describes the parameters (a variant type answers its variant's).
    virtual const vornInstaller* installer() const;  // base: null
    // The item the animation refers to besides its own (a pivot); -1 = none (the base).
    virtual int get_target_group_item_id() const;
    virtual void set_target_group_item_id(int id);   // base: ignored
    virtual bool is_target_pivot() const;            // base: true
    virtual void reverse();                          // base: nothing
    virtual const char* get_node_parameter() const;  // base: null

    // init_impl's answer, kept until the parameters change (modified).
    bool init(vornScene& scene);

    const char* get_name() const { return name ? name : ""; }
    void* parameter_block() { return this; }
    const void* parameter_block() const { return this; }

private:
    virtual bool init_impl(vornScene& scene);  // base: true

public:
    const char* name = nullptr;  // kept by address
    // Set to 1 when the parameters were changed from outside; the next evaluation initialises
    // the animation again and takes the marker back.
    uint8_t modified = 0;
    uint8_t init_state = 0;  // 0 not initialised, 1 init succeeded, 2 it failed
    // Offsets of the "flags" and "_pad" parameters, found by the core (0: not looked up yet,
    // -1: the table has none).
    int16_t flags_offset = 0;
    int16_t state_offset = 0;
    uint8_t reserved[2] = {};
    // The entry that stands for the animation in its item's list.
    vornGroup_item* target = nullptr;
    // The item in whose animation list it sits (null until attached). Stays the last member.
    vornGroup_item* attached = nullptr;
};
static_assert(sizeof(void*) != 8 || sizeof(vornAnimation) == 40, "vornAnimation base layout");

// The "flags" parameter of an animation (0 when its table has none), and a pointer to it.
VORN_API int32_t vorn_animation_flags(const vornAnimation* animation);
VORN_API int32_t* vorn_animation_flags_slot(vornAnimation* animation);
// The registered name of the animation's type ("" when the scene does not know its installer).
VORN_API const char* vorn_animation_type_name(vornScene* scene, const vornAnimation* animation);

// Installers of node and animation classes T with a fixed parameter table: the values start
// right after the base class.
template <class T>
class vornInstaller_node : public vornInstaller {
public:
    explicit vornInstaller_node(const vornParameter_info* table) : table_(table) {}
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override { return new (memory) T(); }
    const vornParameter_info* parameter_info() const override { return table_; }
    int parameter_offset() const override { return static_cast<int>(sizeof(vornNode)); }

private:
    const vornParameter_info* table_;
};

template <class T>
class vornInstaller_animation : public vornInstaller {
public:
    explicit vornInstaller_animation(const vornParameter_info* table) : table_(table) {}
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override { return new (memory) T(); }
    const vornParameter_info* parameter_info() const override { return table_; }
    int parameter_offset() const override { return static_cast<int>(sizeof(vornAnimation)); }

private:
    const vornParameter_info* table_;
};

#define VORN_STATIC_ASSERT_BASED_PARAMETER(table, index, Class, member, base)                              \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert( \
        vorn_parameter_storage_offset(table, index, static_cast<int>(sizeof(base))) ==                     \
            static_cast<int>(offsetof(Class, member)),                                                     \
        "parameter table and " #Class "::" #member " disagree");                                           \
    _Pragma("GCC diagnostic pop")
#define VORN_STATIC_ASSERT_NODE_PARAMETER(table, index, Class, member) \
    VORN_STATIC_ASSERT_BASED_PARAMETER(table, index, Class, member, vornNode)
#define VORN_STATIC_ASSERT_ANIMATION_PARAMETER(table, index, Class, member) \
    VORN_STATIC_ASSERT_BASED_PARAMETER(table, index, Class, member, vornAnimation)

// Replaces the elements of array parameter `index` of the instance described by installer with
// count elements copied from data (none for count 0 or null data): the old elements are released
// and new storage is taken from vorn_malloc. False when the parameter is not an array of a type
// with a fixed element size.
VORN_API bool vorn_parameter_array_set(const vornInstaller* installer, void* instance, int index,
                                       const void* data, int64_t count);
// Releases the elements of every array parameter of the instance (its destructor calls this).
VORN_API void vorn_parameter_arrays_free(const vornInstaller* installer, void* instance);
