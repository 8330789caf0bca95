// Plug-in loading by file name, node installers and version checks.

#include "vorn/plugin.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "scene_impl.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace {

struct Loader {
    std::mutex mutex;
    std::map<std::string, void*> handles;  // kept open: scenes hold installers that live in them
    std::vector<void*> order;              // the handles in load order
    std::string folder_override;
    bool overridden = false;
    std::string exe_folder;
};

Loader& loader() {
    static Loader l;
    return l;
}

std::string executable_folder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Plug-ins are named by plain file names; anything that could reach outside the plug-in folders
// is refused.
bool plain_file_name(const char* file) {
    if (!file || !*file) return false;
    const std::string f = file;
    return f != "." && f != ".." && f.find('/') == std::string::npos && f.find('\\') == std::string::npos;
}

std::string find_plugin(vornScene* scene, const std::string& file) {
    const std::string first = std::string(vorn_program_folder()) + "/" + file;
    if (is_file(first)) return first;
    for (const auto& dir : scene->impl->paths) {
        const std::string p = dir + "/" + file;
        if (is_file(p)) return p;
    }
    return {};
}

// The symbol when the library itself defines it: dlsym also finds the symbols of the libraries
// it links (another plug-in's vorn_exit must not run twice).
void* own_symbol(void* handle, const char* name) {
    void* symbol = ::dlsym(handle, name);
    if (!symbol) return nullptr;
    struct link_map* map = nullptr;
    Dl_info info{};
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !::dladdr(symbol, &info) || !info.dli_fname)
        return nullptr;
    return std::strcmp(info.dli_fname, map->l_name) == 0 ? symbol : nullptr;
}

}  // namespace

void vorn_set_program_folder(const char* folder) {
    Loader& l = loader();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.overridden = folder != nullptr;
    l.folder_override = folder ? folder : "";
}

const char* vorn_program_folder() {
    Loader& l = loader();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.overridden) return l.folder_override.c_str();
    if (l.exe_folder.empty()) l.exe_folder = executable_folder();
    return l.exe_folder.c_str();
}

bool vorn_load_shared_library(vornScene* scene, const char* file, bool quiet) {
    if (!scene || !scene->impl) return false;
    if (!plain_file_name(file)) {
        vorn_error("Plug-in \"%s\" is not a plain file name\n", file ? file : "");
        return false;
    }
    if (scene->impl->initialized_plugins.count(file)) return true;  // once per session
    const std::string path = find_plugin(scene, file);
    if (path.empty()) {
        // An optional plug-in that is not delivered is looked for quietly.
        if (quiet)
            vorn_note("Plug-in \"%s\" is not installed\n", file);
        else
            vorn_error("Could not find plug-in \"%s\"\n", file);
        return false;
    }
    vornInitialize_entry entry = nullptr;
    {
        Loader& l = loader();
        std::lock_guard<std::mutex> lock(l.mutex);  // dlerror is not thread-safe
        void*& handle = l.handles[path];
        if (!handle) {
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = ::dlerror();
                l.handles.erase(path);
                vorn_error("Could not load plug-in \"%s\": %s\n", path.c_str(), why ? why : "unknown error");
                return false;
            }
            l.order.push_back(handle);
        }
        entry = reinterpret_cast<vornInitialize_entry>(::dlsym(handle, "vorn_initialize"));
    }
    if (!entry) {
        vorn_error("Plug-in \"%s\" has no vorn_initialize\n", path.c_str());
        return false;
    }
    scene->impl->initialized_plugins.insert(file);
    vorn_note("Loading plug-in %s\n", path.c_str());
    entry(scene);
    return true;
}

void vorn_unload_shared_libraries() {
    std::vector<void*> order;
    {
        Loader& l = loader();
        std::lock_guard<std::mutex> lock(l.mutex);
        order.swap(l.order);
        l.handles.clear();
    }
    // A plug-in's exit may log or take its own locks: it runs without the loader's lock.
    using Exit = void (*)();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (auto exit = reinterpret_cast<Exit>(own_symbol(*it, "vorn_exit"))) exit();
        ::dlclose(*it);
    }
}

void vorn_no_reload_shared_library(vornScene* scene, const char* file) {
    if (!scene || !scene->impl || !file) return;
    scene->impl->no_reload.insert(file);
    scene->impl->initialized_plugins.insert(file);
}

namespace {
struct Identity {
    std::mutex mutex;
    std::string banner = VORN_BUILD_BANNER;
    int api_version = VORN_API_VERSION;
};
Identity& identity() {
    static Identity i;
    return i;
}
}  // namespace

void vorn_set_core_identity(const char* banner, int api_version) {
    Identity& id = identity();
    std::lock_guard<std::mutex> lock(id.mutex);
    id.banner = banner ? banner : VORN_BUILD_BANNER;
    id.api_version = api_version ? api_version : VORN_API_VERSION;
}

bool vorn_check_signature(vornScene&, const char* banner) {
    Identity& id = identity();
    std::lock_guard<std::mutex> lock(id.mutex);
    return banner && id.banner == banner;
}

bool vorn_check_api_version(vornScene&, int version) {
    Identity& id = identity();
    std::lock_guard<std::mutex> lock(id.mutex);
    const int core = id.api_version;
    return (version >> 16) == (core >> 16) && (version & 0xffff) <= (core & 0xffff);
}

bool vorn_register_dso_installer(vornScene* scene, const vornInstaller* installer) {
    if (!scene || !scene->impl || !installer) return false;
    const size_t size = installer->instance_size();
    vorn::core::DsoNode node;
    node.installer = installer;
    node.memory = vorn_malloc_aligned(size ? size : 16, 16);
    if (!node.memory) {
        vorn_error("Out of memory for a node\n");
        return false;
    }
    std::memset(node.memory, 0, size ? size : 16);
    scene->impl->dso_nodes.push_back(node);
    // The node is the record construct hands back: it may be one the scene holds already.
    void* instance = installer->construct(scene, node.memory);
    installer->build(scene, instance ? instance : node.memory);
    return true;
}

bool vorn_register_dso_installer(vornScene* scene, const char* file, const vornInstaller* installer) {
    if (!scene || !scene->impl || !file || !*file || !installer) return false;
    scene->impl->module_installers[file] = installer;
    return true;
}

const vornInstaller* vorn_find_dso_installer(vornScene* scene, const char* file) {
    if (!scene || !scene->impl || !file) return nullptr;
    auto it = scene->impl->module_installers.find(file);
    return it == scene->impl->module_installers.end() ? nullptr : it->second;
}

void* vorn_module_node_new(vornScene* scene, const char* file, const vornInstaller** installer_out) {
    if (installer_out) *installer_out = nullptr;
    if (!scene || !scene->impl || !file || !*file) return nullptr;
    const vornInstaller* installer = vorn_find_dso_installer(scene, file);
    if (!installer && scene->impl->module_files_tried.insert(file).second) {
        // A module names its plug-in by file name; one that is not installed is only a warning.
        if (!vorn_load_shared_library(scene, file, true))
            vorn_warning("Module \"%s\" is not available\n", file);
        installer = vorn_find_dso_installer(scene, file);
    }
    if (!installer) return nullptr;
    const size_t size = installer->instance_size();
    vorn::core::DsoNode node;
    node.installer = installer;
    node.memory = vorn_malloc_aligned(size ? size : 16, 16);
    if (!node.memory) {
        vorn_error("Out of memory for module \"%s\"\n", file);
        return nullptr;
    }
    std::memset(node.memory, 0, size ? size : 16);
    scene->impl->dso_nodes.push_back(node);
    void* instance = installer->construct(scene, node.memory);
    if (!instance) return nullptr;
    if (installer_out) *installer_out = installer;
    return instance;
}
