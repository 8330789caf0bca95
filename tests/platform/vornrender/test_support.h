#pragma once
// Helpers shared by the renderer core tests.

#include <mutex>
#include <string>
#include <vector>

#include "vorn/messages.h"
#include "vorn/render.h"

namespace vorn_test {

// Captures the core's messages while alive.
class MessageCapture {
public:
    MessageCapture() { vorn_set_message_hook(&MessageCapture::hook, this); }
    ~MessageCapture() { vorn_set_message_hook(nullptr, nullptr); }

    std::vector<std::pair<int, std::string>> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    int count_containing(const std::string& part) {
        int n = 0;
        for (auto& m : messages())
            if (m.second.find(part) != std::string::npos) ++n;
        return n;
    }

private:
    static void hook(int level, const char* text, void* user) {
        auto* self = static_cast<MessageCapture*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->messages_.emplace_back(level, text);
    }
    std::mutex mutex_;
    std::vector<std::pair<int, std::string>> messages_;
};

// A started session: core, render object and scene, released in the right order.
struct Session {
    vornCore* core = nullptr;
    vornRender* render = nullptr;
    Session() {
        core = vorn_init();
        render = vorn_get_render(core);
        if (render) render->init(VORN_INIT_FLAGS, nullptr);
    }
    ~Session() {
        if (render) {
            render->exit(VORN_EXIT_ALL);
            vorn_free_render(render);
        }
        vorn_exit(core);
    }
    vornScene* scene() { return render->scene(); }
    vornScene_api& api() { return *render->scene_api(); }
};

}  // namespace vorn_test
