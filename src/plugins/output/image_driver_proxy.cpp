// Loading the image writer module beside the plug-in and handing the driver calls to its writer.

#include "image_driver_proxy.h"

#include <mutex>
#include <string>

#include "image_writer_module.h"
#include "vorn/messages.h"
#include "vorn/module_beside.h"

namespace vorn::out {

namespace {

// The module, loaded on the first call; null when it cannot be loaded (why says the reason).
const imageWriterModule* writer_module(std::string& why) {
    static std::once_flag once;
    static const imageWriterModule* module = nullptr;
    static std::string reason;
    std::call_once(once, [] {
        using Entry = const imageWriterModule* (*)();
        auto entry = reinterpret_cast<Entry>(
            vorn::module_entry_beside(reinterpret_cast<const void*>(&writer_module), "vornoutput_images.so",
                                      "vorn_output_images_entry", reason));
        module = entry ? entry() : nullptr;
        if (module)
            reason.clear();
        else
            reason = "the image writer module " + (reason.empty() ? std::string("gave no module") : reason);
    });
    why = reason;
    return module;
}

}  // namespace

imageDriverProxy::~imageDriverProxy() {
    std::string why;
    if (writer_) writer_module(why)->destroy(writer_);
}

bool imageDriverProxy::init(vornScene* scene, int width, int height, float display_gamma,
                            const char* file_name, int first_element, int element_count) {
    if (!writer_) {
        std::string why;
        const imageWriterModule* module = writer_module(why);
        if (!module) {
            vorn_critical("Failed to open '%s' for writing: %s\n", file_name ? file_name : "", why.c_str());
            return false;
        }
        writer_ = module->create(bits_, jpeg_, alpha, quality);
    }
    return writer_->init(scene, width, height, display_gamma, file_name, first_element, element_count);
}

void imageDriverProxy::save_image() {
    if (writer_) writer_->save_image();
}

void imageDriverProxy::exit(vornScene* scene) {
    if (writer_) writer_->exit(scene);
}

void imageDriverProxy::output_block(const vornImage_block* block) {
    if (writer_) writer_->output_block(block);
}

void imageDriverProxy::put_preview_block(const vornImage_block* block) const {
    if (writer_) writer_->put_preview_block(block);
}

}  // namespace vorn::out
