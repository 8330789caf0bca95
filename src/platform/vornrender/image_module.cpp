// Loading the image module beside the core's own library.

#include "image_module.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "vorn/messages.h"

namespace vorn::core {

namespace {

// The folder of the core's library, where the module lies.
std::string core_folder() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&image_module), &info) || !info.dli_fname) return ".";
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

const ImageModule* image_module() {
    static std::once_flag once;
    static const ImageModule* module = nullptr;
    std::call_once(once, [] {
        const std::string path = core_folder() + "/vornrender_images.so";
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            vorn_error("Could not load the image module \"%s\": %s\n", path.c_str(),
                       why ? why : "unknown error");
            return;
        }
        using Entry = const ImageModule* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vorn_image_module_entry"));
        module = entry ? entry() : nullptr;
        if (!module) vorn_error("The image module \"%s\" has no entry point\n", path.c_str());
    });
    return module;
}

}  // namespace vorn::core
