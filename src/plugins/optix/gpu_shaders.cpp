/*
 * Turns PTX modules into OptiX program groups on demand and hands out the index of each module's
 * first callable. A lookup by name leads to compile_module, which inflates the text, creates the
 * OptiX module and appends one group per entry name to groups_; build_callable_records later packs
 * that list in the same order. Built-in modules cache their index in records_, supplied ones in
 * supplied_, and both draw it from callable_count_, which has to stay equal to the length of
 * groups_. The context must be set before the first compile, and indices handed out earlier are
 * void after destroy_program_groups.
 */
#include "gpu_shaders.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "gpu_memory.h"
#include "optix_functions.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace {

// The callables of each kind in creation order, which is their offset from the module's first
// callable index for the host code and every GPU module alike.
constexpr const char* kMaterialCallables[] = {"__direct_callable__sample", "__direct_callable__eval",
                                              "__direct_callable__info", "__direct_callable__shadow",
                                              "__direct_callable__alpha"};
// For a texture module whose first index is 5, shade is callable 5, bump 6 and info 7, so
// reordering the entries changes what an index means.
constexpr const char* kTextureCallables[] = {"__direct_callable__shade", "__direct_callable__bump",
                                             "__direct_callable__info"};
constexpr const char* kMediumCallables[] = {"__direct_callable__sample", "__direct_callable__eval",
                                            "__direct_callable__shadow", "__direct_callable__transmittance"};

constexpr size_t kLogBytes = 4096;

}  // namespace

// The tables are static, so the caller owns nothing. An unknown kind gives null and a count of 0,
// and count itself may be null.
const char* const* vornOptix_shaders::callable_names(int32_t kind, size_t* count) {
    size_t n = 0;
    const char* const* names = nullptr;
    switch (kind) {
        case kMaterial:
            names = kMaterialCallables, n = std::size(kMaterialCallables);
            break;
        case kTexture:
            names = kTextureCallables, n = std::size(kTextureCallables);
            break;
        case kMedium:
            names = kMediumCallables, n = std::size(kMediumCallables);
            break;
        default:
            break;
    }
    if (count) *count = n;
    return names;
}

vornOptix_shaders::vornOptix_shaders(const OptixPipelineCompileOptions* pipelineOptions,
                                     const OptixModuleCompileOptions* moduleOptions, vornGPU_status* status,
                                     vornOptix_functions* functions, vornGPU_memory* memory)
    : pipeline_options_(pipelineOptions),
      module_options_(moduleOptions),
      functions_(functions),
      status_(status) {
    records_buffer_.memory = memory;
    records_buffer_.status = status;
    changed_ = false;
}

vornOptix_shaders::~vornOptix_shaders() {
    records_buffer_.free();
}

// Keeps the ptx pointer without copying the stream, which therefore has to stay valid until the
// compile. The names share one record, so compiling through one alias serves the others.
void vornOptix_shaders::register_module(const std::vector<std::string>& names, const unsigned char* ptx,
                                        uint32_t length, int32_t kind, uint32_t packedSize) {
    const auto index = static_cast<int32_t>(records_.size());
    records_.push_back({ptx, length, packedSize, kind, -1});
    for (const std::string& name : names) by_name_[name] = index;
}

const vornOptix_shaders::ModuleRecord* vornOptix_shaders::record_of(const char* name) const {
    if (!name) return nullptr;
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &records_[static_cast<size_t>(it->second)];
}

// Supplied modules win over built-in ones of the same name. In a built-in record, first doubles as
// a state: -1 compiles now, 0 or more is returned at once, and -2 is reported again without
// another compile. A module whose program groups failed stays at -1 and is tried again on the next
// request.
int vornOptix_shaders::find_callables(const char* name) {
    if (!name) return -1;
    if (auto s = supplied_.find(name); s != supplied_.end()) return s->second;
    auto r = by_name_.find(name);
    if (r == by_name_.end()) return -1;
    ModuleRecord& record = records_[static_cast<size_t>(r->second)];
    if (record.first == -1)
        record.first = compile_module(record.ptx, record.length, record.packed_size, record.kind, nullptr);
    if (record.first < 0) {
        vorn_critical("Cannot find shader \"%s\"\n", name);
        return -1;
    }
    // Sizes are kept per name, so a second alias of a compiled module gets its own entry on its
    // first lookup.
    if (!stacks_.count(r->first)) stacks_.emplace(r->first, fold_stack_sizes(record.first, record.kind));
    return record.first;
}

int vornOptix_shaders::find(const char* name) const {
    // Compiling on first use is bookkeeping behind the manager's read-only face; registries are
    // never made const.
    return const_cast<vornOptix_shaders*>(this)->find_callables(name);
}

OptixStackSizes vornOptix_shaders::fold_stack_sizes(int32_t first, int32_t kind) {
    OptixStackSizes sizes{};
    size_t count = 0;
    callable_names(kind, &count);
    // Covers the module's own stretch of groups_: a material module at 8 folds groups 8 to 12 into
    // one result.
    for (size_t offset = 0; offset < count; ++offset) {
        const size_t index = static_cast<size_t>(first) + offset;
        if (index < groups_.size()) functions_->accumulateStackSizes(groups_[index], &sizes);
    }
    return sizes;
}

bool vornOptix_shaders::create_callable(const char* entry, OptixModule module) {
    OptixProgramGroupDesc desc{};
    desc.kind = OPTIX_PROGRAM_GROUP_KIND_CALLABLES;
    desc.flags = 0;
    desc.callables.moduleDC = module;
    desc.callables.entryFunctionNameDC = entry;
    const OptixProgramGroupOptions options{};
    char log[kLogBytes] = {};
    size_t logSize = sizeof(log);
    OptixProgramGroup group = nullptr;
    if (!functions_->programGroupCreate(context_, &desc, 1, &options, log, &logSize, &group) || !group) {
        log[sizeof(log) - 1] = 0;
        vorn_critical("Failed: Program group create \"%s\" -> %s\n", entry, log);
        return false;
    }
    groups_.push_back(group);
    return true;
}

// Indices are assigned only once every group exists. A medium module compiled while
// callable_count_ is 8 fills groups 8 to 11, returns 8 and leaves the count at 12. A non-null
// firstName marks a supplied module, even when the string is empty.
int32_t vornOptix_shaders::compile_module(const void* ptx, uint32_t length, uint32_t packedSize, int32_t kind,
                                          const char* firstName) {
    changed_ = true;
    const bool supplied = firstName != nullptr;
    // Read before the OptiX call, so that a failure this call itself causes is still reported.
    const bool failedBefore = vornGPU_failed(status_);
    // The text goes into the registry's own buffer (never the translating thread's stack), with a
    // zero after it. Inflation reads no more than the stream's stored size.
    text_.resize(static_cast<size_t>(length) + 1);
    // Goes in as the room available and comes back as the bytes written. It is one less than the
    // buffer size, which keeps a byte for the terminator.
    uLongf produced = length;
    uLong consumed = packedSize ? packedSize : length;
    const int z = ptx ? uncompress2(reinterpret_cast<Bytef*>(text_.data()), &produced,
                                    static_cast<const Bytef*>(ptx), &consumed)
                      : Z_STREAM_ERROR;
    size_t textLength = produced;
    if (z != Z_OK) {
        if (z == Z_BUF_ERROR || z == Z_MEM_ERROR)
            vorn_critical("Insufficient buffer size for shader code (%u)\n", length);
        // A built-in module has to be a zlib stream, so its failure ends here. A null ptx ends
        // here for either sort, since the copy below needs a source.
        if (!supplied || !ptx) {
            vorn_critical("Failed: Compile -> %s\n", "the module's text does not inflate");
            return -2;
        }
        // A supplied module that is not zlib data is plain PTX text of the given length.
        std::memcpy(text_.data(), ptx, length);
        textLength = length;
    }
    text_[textLength] = 0;

    char log[kLogBytes] = {};
    size_t logSize = sizeof(log);
    OptixModule module = nullptr;
    const bool compiled = functions_->moduleCreateFromPTX(context_, module_options_, pipeline_options_,
                                                          text_.data(), textLength, log, &logSize, &module);
    // Has to follow the OptiX call, which reads the text. Swapping with an empty vector gives a
    // large buffer back, whereas clear would keep its capacity.
    if (text_.capacity() > kKeptTextBytes + 1) std::vector<char>().swap(text_);
    if (!compiled || !module) {
        log[sizeof(log) - 1] = 0;
        // After an earlier GPU failure no OptiX call is made any more: nothing new to tell.
        if (!failedBefore) {
            if (supplied)
                vorn_critical("Failed: Compile \"%s\" -> %s\n", firstName, log);
            else
                vorn_critical("Failed: Compile -> %s\n", log);
        }
        return -2;
    }

    size_t count = 0;
    const char* const* entries = callable_names(kind, &count);
    const size_t before = groups_.size();
    for (size_t i = 0; i < count; ++i) {
        if (create_callable(entries[i], module)) continue;
        // The groups this module made so far go again, so that every group's list position
        // stays its SBT index; the module is compiled anew on the next request.
        for (size_t k = before; k < groups_.size(); ++k) functions_->programGroupDestroy(groups_[k]);
        groups_.resize(before);
        functions_->moduleDestroy(module);
        if (supplied) vorn_critical("Shader \"%s\" is incomplete\n", firstName);
        return -1;
    }
    modules_.push_back(module);
    // The count still holds the length groups_ had on entry, which is the position of this
    // module's first group.
    const int32_t first = callable_count_;
    callable_count_ += static_cast<int32_t>(count);
    return first;
}

// Names are mapped only after a successful compile, so a failure leaves earlier mappings in place.
// Supplying a name again points it to the new index, while the older groups stay in the list and
// keep their positions.
bool vornOptix_shaders::compile_supplied_module(vornScene* scene, std::vector<std::string> names,
                                                const void* ptx, uint32_t length, int32_t kind,
                                                uint32_t packedSize) {
    const std::vector<std::string> taken = std::move(names);
    // Points into taken, which lives until the function returns. Without names an empty string is
    // passed, because null would mean a built-in module.
    const char* firstName = taken.empty() ? "" : taken.front().c_str();
    const int32_t first = compile_module(ptx, length, packedSize, kind, firstName);
    if (first < 0) return false;
    const OptixStackSizes sizes = fold_stack_sizes(first, kind);
    for (const std::string& name : taken) {
        supplied_[name] = first;
        stacks_[name] = sizes;
    }
    supplied_kinds_[first] = kind;
    ++supplied_count_;
    // With 4 modules expected, the third sets 0.75, and a fifth is capped at 1.
    if (scene && supplied_expected_ > 0)
        vorn_progress_set(scene, std::min(1.0f, static_cast<float>(supplied_count_) /
                                                    static_cast<float>(supplied_expected_)));
    return true;
}

int32_t vornOptix_shaders::module_kind(int32_t first) const {
    // Without this check, -1 would match the first record that is not compiled yet and return its
    // kind.
    if (first >= 0)
        for (const ModuleRecord& r : records_)
            if (r.first == first) return r.kind;
    return kTexture;
}

// Supplied modules are asked first, since module_kind searches only the built-in records and
// answers kTexture when none matches. The index has to be a module's first one, as both lookups
// compare with that alone.
int32_t vornOptix_shaders::program_kind(int32_t index) const {
    if (auto s = supplied_kinds_.find(index); index >= 0 && s != supplied_kinds_.end()) return s->second;
    return module_kind(index);
}

bool vornOptix_shaders::compile_program(vornScene* scene, const char* name, const void* code, uint32_t size,
                                        int32_t kind) {
    if (!name || !code) return false;
    return compile_supplied_module(scene, {name}, code, size, kind);
}

bool vornOptix_shaders::is_texture_program(const char* name) const {
    if (!name) return false;
    if (auto s = supplied_.find(name); s != supplied_.end()) return program_kind(s->second) == kTexture;
    const ModuleRecord* r = record_of(name);
    return r ? r->kind == kTexture : is_texture_fallback(name);
}

OptixStackSizes vornOptix_shaders::stack_sizes(const char* name) const {
    if (!name) return OptixStackSizes{};
    auto it = stacks_.find(name);
    return it == stacks_.end() ? OptixStackSizes{} : it->second;
}

const std::vector<OptixProgramGroup>& vornOptix_shaders::program_groups(bool take) {
    if (take) changed_ = false;
    return groups_;
}

void vornOptix_shaders::build_callable_records(OptixShaderBindingTable& sbt) {
    // Zero filled so that the data area behind each packed header starts out as zeros. Twelve
    // groups take 576 bytes, and the record of group 5 begins at byte 240.
    std::vector<unsigned char> records(groups_.size() * kRecordBytes, 0);
    for (size_t i = 0; i < groups_.size(); ++i)
        functions_->sbtRecordPackHeader(groups_[i], records.data() + i * kRecordBytes);
    // The path tracer's build allocates anew on every rebuild; upload copies only into a block
    // that was allocated.
    if constexpr (kRenewsCallableRecords) records_buffer_.free();
    // An unchanged size keeps the block (memory manager asked before each allocation).
    records_buffer_.upload(records.data(), records.size());
    // Taken after the upload, which may have replaced the block.
    sbt.callablesRecordBase = reinterpret_cast<CUdeviceptr>(records_buffer_.data);
    sbt.callablesRecordStrideInBytes = kRecordBytes;
    sbt.callablesRecordCount = static_cast<unsigned>(groups_.size());
}

void vornOptix_shaders::fill_callables(OptixShaderBindingTable& sbt) const {
    // The upload is the registry's own business; the caller only sees the table fields.
    const_cast<vornOptix_shaders*>(this)->build_callable_records(sbt);
}

// Groups are destroyed before the modules they were made from. The count returns to 0 together
// with groups_, so new indices match list positions again. Records at -2 keep that value and are
// not compiled again.
void vornOptix_shaders::destroy_program_groups() {
    for (OptixProgramGroup g : groups_) functions_->programGroupDestroy(g);
    groups_.clear();
    for (OptixModule m : modules_) functions_->moduleDestroy(m);
    modules_.clear();
    for (ModuleRecord& r : records_)
        if (r.first >= 0) r.first = -1;
    supplied_.clear();
    supplied_kinds_.clear();
    stacks_.clear();
    callable_count_ = 0;
}
