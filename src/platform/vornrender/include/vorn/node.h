#pragma once
// Scene nodes and animations: objects whose parameters are described by an installer's table,
// like a shader's, and stored inside the object itself. A node has a node type (name and
// installer); an animation answers its type object (an installer) through operation 5 and carries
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

// A scene node of some node type. Slot 0 is an operation, so there is no virtual destructor:
// whoever made the node destroys it as its own class.
struct VORN_API vornNode {
public:
    explicit vornNode(const vornNode_type* type = nullptr, const char* name = nullptr);

    virtual const vornNode_type* get_type() const;  // 0
    virtual const char* get_name() const;           // 1: "" without a name

    // Address of the parameter block the type's offsets count from.
    void* parameter_block() { return this; }
    const void* parameter_block() const { return this; }

protected:
    const vornNode_type* type_;
    const char* name_;  // kept by address
};

// An animation (a key track, a path, a turntable). Operations 0 to 4 are the core's; operation 5
// answers the installer that describes the animation's parameters.
class VORN_API vornAnimation {
public:
    explicit vornAnimation(const char* name = nullptr);

    virtual bool evaluate(vornScene* scene, double time);  // 0: base does nothing, false
    virtual void core_op1();                               // 1
    virtual void core_op2();                               // 2
    virtual void core_op3();                               // 3
    virtual void core_op4();                               // 4
    virtual const vornInstaller* type_object() const;      // 5: base: null

    const char* get_name() const { return name ? name : ""; }
    void* parameter_block() { return this; }
    const void* parameter_block() const { return this; }

    const char* name = nullptr;  // kept by address
    // Set to 1 when the parameters were changed from outside; the next evaluation takes it back.
    uint8_t modified = 0;
    uint8_t reserved[7] = {};  // no tail padding: subclass members start at sizeof(vornAnimation)
};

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
