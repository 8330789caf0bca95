#pragma once
// Installers: the objects through which the program and the plug-ins register shaders, output
// drivers and other nodes. One installer object per registered name, normally a function-local
// static that lives until the process (or the plug-in) ends; the core keeps only its address.

#include <new>

#include "vorn/types.h"

// Default value of a parameter record: numbers in v (a colour or vector uses v[0..2]), a string
// default in text, a matrix default in matrix (16 doubles; null = identity).
struct vornParameter_value {
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    const char* text = nullptr;
    const double* matrix = nullptr;
};

// One record of a parameter table. A table is an array of records ended by one of type 0.
// The description may carry interface hints ("-unit/meter-", "-cache-"). Limits apply when
// min < max.
struct vornParameter_info {
    int32_t type = VORN_TYPE_NONE;
    const char* name = "";
    const char* description = "";
    vornParameter_value default_value = {};
    double min = 0.0;
    double max = 0.0;
};

// The record of installer tables under the name plug-ins use for it.
using vornParameter = vornParameter_info;

// Storage of parameter values inside an instance: in table order, each at its natural alignment
// (float and int 4, double, pointer and matrix 8), starting at the installer's parameter_offset().
// For shaders that is the first byte after the instance's table pointer, so the values line up
// with the data members a shader class declares in table order. Plug-ins static_assert this
// (VORN_STATIC_ASSERT_PARAMETER below).
constexpr int vorn_parameter_storage_offset(const vornParameter_info* table, int index,
                                            int base = static_cast<int>(sizeof(void*))) {
    int offset = base;
    for (int i = 0; table[i].type != VORN_TYPE_NONE; ++i) {
        const int align = vorn_type_align(table[i].type);
        offset = (offset + align - 1) / align * align;
        if (i == index) return offset;
        offset += vorn_type_size(table[i].type);
    }
    return -1;
}

constexpr int vorn_parameter_count(const vornParameter_info* table) {
    int n = 0;
    while (table && table[n].type != VORN_TYPE_NONE) ++n;
    return n;
}

// static_assert that parameter `index` of the constexpr `table` is stored at `Class::member`.
#define VORN_STATIC_ASSERT_PARAMETER(table, index, Class, member)                                          \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert( \
        vorn_parameter_storage_offset(table, index) == static_cast<int>(offsetof(Class, member)),          \
        "parameter table and " #Class "::" #member " disagree");                                           \
    _Pragma("GCC diagnostic pop")

// Installer flags the core interprets.
enum : unsigned {
    VORN_INSTALLER_LIGHT = 1024,  // a light shader: an object using it becomes an emitter
    // An output filter: it may take over the drivers behind it in the output chain
    // (output_driver.h).
    VORN_INSTALLER_CHAIN = 4096,
};

// Thirteen virtual operations in this order; the base versions serve where a subclass names no
// override. Every operation is const: installers are shared by all sessions and threads.
class VORN_API vornInstaller {
public:
    // The type name the installer was last registered under as a geometry ("" when never).
    const char* get_name() const;
    virtual ~vornInstaller();              // 0
    virtual int version() const;           // 1: 1
    virtual int return_type() const;       // 2: VORN_TYPE_COLOR
    virtual size_t instance_size() const;  // 3: bytes; 0 = no instance
    // 4: constructs an instance with its defaults in core-provided memory (instance_size bytes,
    // 16-byte aligned) and returns it. The object must start with its core base class
    // (vornShader, vornOutput_driver); base: returns null.
    virtual void* construct(vornScene*, void* memory) const;
    // 5: called once the instance has its parameters; its result is the instance's own business
    // (skies return the instance, modules 0). Base: returns the instance.
    virtual void* build(vornScene* scene, void* instance) const;
    virtual const vornParameter_info* parameter_info() const;  // 6: base: empty table
    virtual int parameter_offset() const;                      // 7: base: sizeof(void*)
    virtual unsigned flags() const;                            // 8: base 0
    virtual int availability() const;                          // 9: base 1 (available)
    virtual const char* output_name() const;                   // 10: base null
    // 11: called at each set-up before the instance's init; base 0. A non-zero answer is the id of
    // a shader the installer defined to take the instance's place (vornRender::scene_api): the
    // core then points every reference to the instance at it.
    virtual int update(vornScene& scene, void* instance) const;
    virtual const char* base_node_type() const;  // 12: base null
};

// Installer of a shader class T with a fixed parameter table and flags.
template <class T>
class vornInstaller_shader : public vornInstaller {
public:
    explicit vornInstaller_shader(const vornParameter_info* table, unsigned flags = 0)
        : table_(table), flags_(flags) {}
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override { return new (memory) T(); }
    const vornParameter_info* parameter_info() const override { return table_; }
    unsigned flags() const override { return flags_; }

private:
    const vornParameter_info* table_;
    unsigned flags_;
};

// Reflection on an installer's table (offsets as stored in its instances).
VORN_API int vorn_parameter_find(const vornInstaller* installer, const char* name);  // -1 = none
VORN_API bool vorn_parameter_data(const vornInstaller* installer, int index, const char** name, int* type,
                                  int* offset, int* size = nullptr);
VORN_API const vornParameter_info* vorn_parameter_record(const vornInstaller* installer, int index);
VORN_API const char* vorn_parameter_help(const vornInstaller* installer, const char* name);
