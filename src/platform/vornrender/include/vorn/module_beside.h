// Loading a module that lies beside the library that asks for it (the core's image module, the
// output plug-in's image writers): modules loaded on first use keep their libraries out of every
// process that never needs them.
#pragma once

#include <dlfcn.h>

#include <string>

namespace vorn {

// The folder of the library holding `anchor` (a function or object of that library).
inline std::string library_folder(const void* anchor) {
    Dl_info info{};
    if (!::dladdr(anchor, &info) || !info.dli_fname) return ".";
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The entry point `entry` of the module `file` beside the library holding `anchor`, or null with
// the reason in `why`. Callers load once (std::call_once): dlerror is not thread-safe.
inline void* module_entry_beside(const void* anchor, const char* file, const char* entry, std::string& why) {
    const std::string path = library_folder(anchor) + "/" + file;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        why = "\"" + path + "\" could not be loaded: " + (error ? error : "unknown error");
        return nullptr;
    }
    void* symbol = ::dlsym(handle, entry);
    if (!symbol) why = "\"" + path + "\" has no entry point";
    return symbol;
}

}  // namespace vorn
