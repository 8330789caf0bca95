// Loading the image module beside the core's own library.

#include "image_module.h"

#include <mutex>
#include <string>

#include "vorn/messages.h"
#include "vorn/module_beside.h"

namespace vorn::core {

const ImageModule* image_module() {
    static std::once_flag once;
    static const ImageModule* module = nullptr;
    std::call_once(once, [] {
        std::string why;
        using Entry = const ImageModule* (*)();
        auto entry = reinterpret_cast<Entry>(
            vorn::module_entry_beside(reinterpret_cast<const void*>(&image_module), "vornrender_images.so",
                                      "vorn_image_module_entry", why));
        module = entry ? entry() : nullptr;
        if (!module) vorn_error("The image module %s\n", why.empty() ? "gave no module" : why.c_str());
    });
    return module;
}

}  // namespace vorn::core
