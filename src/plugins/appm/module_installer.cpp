/*
 * Connects the module to the renderer's node interface: construct fills a node with defaults, and
 * build looks the module up in the scene, makes and registers it if absent, then passes it the
 * node's settings. The installer holds no state of its own, so one shared const instance is
 * enough.
 */
#include "module_installer.h"

#include <cstring>
#include <new>

#include "illum_module.h"
#include "vorn/illum.h"
#include "vorn/memory.h"

namespace vorn::appm {

static_assert(sizeof(ModuleNode) == 12, "the node instance is three int32 values");

namespace {
constexpr vornParameter_info kNoParameters[] = {{VORN_TYPE_NONE, "", ""}};
}

ModuleInstaller::~ModuleInstaller() = default;

size_t ModuleInstaller::instance_size() const {
    return sizeof(ModuleNode);
}

void* ModuleInstaller::construct(vornScene*, void* memory) const {
    auto* node = static_cast<ModuleNode*>(memory);
    node->reserved_flag = 1;
    node->gather_cache_flag = 1;
    node->photon_count = kDefaultPhotonCount;
    return node;
}

void* ModuleInstaller::build(vornScene* scene, void* instance) const {
    auto* module = static_cast<IllumModule*>(vorn_find_illum_api(scene, "appm"));
    if (!module) {
        // Core memory the scene frees; the core also runs the destructor when the scene goes.
        void* memory = vorn_malloc(sizeof(IllumModule));
        if (!memory) return nullptr;
        std::memset(memory, 0, sizeof(IllumModule));
        vorn_memory_auto_free(scene, memory);
        module = new (memory) IllumModule();
        vorn_add_illum_api(scene, module);
    }
    const auto* node = static_cast<const ModuleNode*>(instance);
    // A null instance gets the same values that construct writes, so both routes agree on the
    // defaults.
    module->rebuild(node ? node->gather_cache_flag : 1, node ? node->photon_count : kDefaultPhotonCount);
    return nullptr;
}

const vornParameter_info* ModuleInstaller::parameter_info() const {
    return kNoParameters;
}

int ModuleInstaller::parameter_offset() const {
    return 0;
}

const ModuleInstaller* module_installer() {
    // The function-local static is constructed at the first call, once only even if several
    // threads arrive together.
    static const ModuleInstaller installer;
    return &installer;
}

}  // namespace vorn::appm
