#pragma once
// Captures the renderer core's messages while alive.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vorn/messages.h"
#include "vorn/render.h"

namespace appm_test {

class MessageCapture {
public:
    MessageCapture() { vorn_set_message_hook(&MessageCapture::hook, this); }
    ~MessageCapture() { vorn_set_message_hook(nullptr, nullptr); }
    std::vector<std::pair<int, std::string>> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    int count(const std::string& text) {
        int n = 0;
        for (auto& m : messages()) n += m.second == text;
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

// A started session of the renderer core, released in the right order.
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

}  // namespace appm_test
