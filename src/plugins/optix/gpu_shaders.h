#pragma once
// vornOptix_shaders: the per-context registry of GPU shader modules. Every renderer shader the
// GPU back end can run (materials, textures, light emitters, media) is a small PTX module whose
// entry points are direct callables. The registry keeps the built-in modules (compressed, from
// the shader name table), compiles a module the first time a scene asks for one of its names,
// makes one program group per callable (a group's position in the list is its SBT callable
// index), keeps each name's stack sizes, accepts modules other plug-ins supply at run time and
// builds the callable records of the shader binding table.
//
// It is also the context's material program manager (vornOptix_programs): find, callable_groups,
// stack_sizes and fill_callables answer from the registry. All of it runs on the thread that
// drives the owning context; there are no locks.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_managers.h"
#include "gpu_status.h"
#include "solmere_optix/optix_api.h"

class vornGPU_memory;
class vornOptix_functions;
struct vornScene;

class vornOptix_shaders : public vornOptix_programs {
public:
    enum Kind : int32_t { kMaterial = 0, kTexture = 1, kMedium = 2 };
    static constexpr size_t kRecordBytes = 48;  // 32-byte header, then a data area starting with a 0 word
    // The largest text the registry keeps its inflation buffer for between compiles.
    static constexpr uint32_t kKeptTextBytes = 1u << 20;

    struct ModuleRecord {
        const unsigned char* ptx = nullptr;  // the zlib stream (read-only data of the plug-in)
        uint32_t length = 0;                 // text length after inflation
        uint32_t packed_size = 0;            // bytes of the stream
        int32_t kind = 0;
        int32_t first = -1;  // first callable index; -1 not compiled (yet), -2 failed to compile
    };

    // Options, status word, OptiX wrapper and memory manager are the context's (not owned).
    vornOptix_shaders(const OptixPipelineCompileOptions* pipelineOptions,
                      const OptixModuleCompileOptions* moduleOptions, vornGPU_status* status,
                      vornOptix_functions* functions, vornGPU_memory* memory);
    ~vornOptix_shaders() override;
    vornOptix_shaders(const vornOptix_shaders&) = delete;
    vornOptix_shaders& operator=(const vornOptix_shaders&) = delete;

    void set_context(OptixDeviceContext context) { context_ = context; }

    // Appends a module record (not compiled) and maps every name to it; a name mapped before is
    // mapped to the new record.
    void register_module(const std::vector<std::string>& names, const unsigned char* ptx, uint32_t length,
                         int32_t kind, uint32_t packedSize);
    void add_texture_fallback(const std::string& name) { fallbacks_.insert(name); }
    bool is_texture_fallback(const char* name) const { return name && fallbacks_.count(name) != 0; }
    // The built-in table (shader_names.txt); compiles nothing. The scene is not used.
    void register_builtin_modules(vornScene* scene);

    // The first callable index of the name's module, compiling it on first use; -1 when the name
    // is not registered (silently) or its module cannot be compiled ("Cannot find shader").
    int find_callables(const char* name);
    // Compiles a module another plug-in supplies (zlib stream or plain text of `length` bytes;
    // packedSize, when known, bounds what inflation reads) and maps the names to it.
    bool compile_supplied_module(vornScene* scene, std::vector<std::string> names, const void* ptx,
                                 uint32_t length, int32_t kind, uint32_t packedSize = 0);
    // The kind of the built-in module whose first callable index is `first`; 1 when none is.
    int32_t module_kind(int32_t first) const;
    OptixStackSizes stack_sizes(const char* name) const override;
    // The program-group list; taking it clears the dirty flag.
    const std::vector<OptixProgramGroup>& program_groups(bool take);
    // Packs one record per program group, uploads them and sets the SBT's callables fields. The
    // path tracer's build allocates their block anew each time.
    static constexpr bool kRenewsCallableRecords = VORN_OPTIX_ABI == 36;
    void build_callable_records(OptixShaderBindingTable& sbt);
    // Destroys every program group and module; the built-in records count as not compiled again
    // and supplied modules are forgotten.
    void destroy_program_groups();

    // The program manager's operations.
    int find(const char* name) const override;
    const std::vector<OptixProgramGroup>& callable_groups() override { return program_groups(true); }
    void fill_callables(OptixShaderBindingTable& sbt) const override;
    // What the resource store asks: a shader's own program text compiled under its name, the
    // kind of a program index and whether a name is a texture program.
    bool compile_program(vornScene* scene, const char* name, const void* code, uint32_t size,
                         int32_t kind) override;
    int32_t program_kind(int32_t index) const override;  // supplied modules included
    bool is_texture_program(const char* name) const override;

    // The callable entry names of a kind, in SBT offset order (count 0 for another kind).
    static const char* const* callable_names(int32_t kind, size_t* count);

    // What tests and reports read.
    size_t record_count() const { return records_.size(); }
    size_t name_count() const { return by_name_.size(); }
    size_t fallback_count() const { return fallbacks_.size(); }
    const ModuleRecord* record_of(const char* name) const;
    const std::vector<OptixModule>& modules() const { return modules_; }
    int32_t callable_count() const { return callable_count_; }
    bool dirty() const { return changed_; }
    const vornGPU_buffer& callable_records() const { return records_buffer_; }
    size_t kept_text_bytes() const { return text_.capacity(); }
    // Progress of supplied modules: count / expected once an expected count is set.
    void set_supplied_expected(int32_t expected) { supplied_expected_ = expected; }
    int32_t supplied_count() const { return supplied_count_; }

private:
    // Compiles one module; the first callable index, -2 when it did not compile, -1 when one of
    // its program groups could not be made. `firstName` is null for a built-in module.
    int32_t compile_module(const void* ptx, uint32_t length, uint32_t packedSize, int32_t kind,
                           const char* firstName);
    bool create_callable(const char* entry, OptixModule module);
    OptixStackSizes fold_stack_sizes(int32_t first, int32_t kind);

    OptixDeviceContext context_ = nullptr;
    const OptixPipelineCompileOptions* pipeline_options_;
    const OptixModuleCompileOptions* module_options_;
    vornOptix_functions* functions_;
    std::vector<OptixModule> modules_;
    std::vector<ModuleRecord> records_;
    std::map<std::string, int32_t> by_name_;
    std::map<std::string, int32_t> supplied_;
    std::map<int32_t, int32_t> supplied_kinds_;  // first callable index of a supplied module -> kind
    std::map<std::string, OptixStackSizes> stacks_;
    std::set<std::string> fallbacks_;
    // groups_ (the program-group list) and changed_ (dirty) are the program manager's fields.
    vornGPU_status* status_;
    vornGPU_buffer records_buffer_;  // asks the memory manager before each allocation
    int32_t callable_count_ = 0;
    int32_t supplied_count_ = 0;
    int32_t supplied_expected_ = 0;
    std::vector<char> text_;  // inflation buffer, kept between compiles up to kKeptTextBytes
};
