#include "vorn/messages.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "scene_impl.h"
#include "vorn/threads.h"

namespace {

std::atomic<int16_t> g_verbosity{VORN_MSG_INFO};

struct Sink {
    std::mutex mutex;
    vornMessage_hook hook = nullptr;
    void* user = nullptr;
    FILE* log = nullptr;
};

Sink& sink() {
    static Sink s;
    return s;
}

const char* prefix(int level) {
    switch (level) {
        case VORN_MSG_CRITICAL:
            return "critical";
        case VORN_MSG_ERROR:
            return "error";
        case VORN_MSG_WARNING:
            return "warning";
        case VORN_MSG_IMPORTANT:
            return "important";
        case VORN_MSG_INFO:
            return "info";
        case VORN_MSG_NOTE:
            return "note";
        default:
            return "verbose";
    }
}

bool shown(int level) {
    return level <= VORN_MSG_CRITICAL || level <= g_verbosity.load(std::memory_order_relaxed);
}

}  // namespace

void vorn_vmessage(int level, const char* format, va_list args) {
    if (!format || !shown(level)) return;
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return;
    std::string text;
    if (static_cast<size_t>(n) < sizeof small) {
        text.assign(small, static_cast<size_t>(n));
    } else {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(n));
    }
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.hook) {
        s.hook(level, text.c_str(), s.user);
    } else {
        std::fprintf(stderr, "vorn %s: %s", prefix(level), text.c_str());
        if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    }
    if (s.log) {
        std::fprintf(s.log, "%s: %s", prefix(level), text.c_str());
        if (text.empty() || text.back() != '\n') std::fputc('\n', s.log);
        std::fflush(s.log);
    }
}

void vorn_message(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vorn_vmessage(level, format, args);
    va_end(args);
}

#define VORN_LEVEL_FUNCTION(fn, level)      \
    void fn(const char* format, ...) {      \
        va_list args;                       \
        va_start(args, format);             \
        vorn_vmessage(level, format, args); \
        va_end(args);                       \
    }

VORN_LEVEL_FUNCTION(vorn_critical, VORN_MSG_CRITICAL)
VORN_LEVEL_FUNCTION(vorn_error, VORN_MSG_ERROR)
VORN_LEVEL_FUNCTION(vorn_warning, VORN_MSG_WARNING)
VORN_LEVEL_FUNCTION(vorn_important, VORN_MSG_IMPORTANT)
VORN_LEVEL_FUNCTION(vorn_info, VORN_MSG_INFO)
VORN_LEVEL_FUNCTION(vorn_note, VORN_MSG_NOTE)
VORN_LEVEL_FUNCTION(vorn_vnote, VORN_MSG_VNOTE)

void vorn_set_verbosity(int16_t level) {
    g_verbosity.store(level);
}
int16_t vorn_get_verbosity() {
    return g_verbosity.load();
}

void vorn_set_message_hook(vornMessage_hook hook, void* user) {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hook = hook;
    s.user = user;
}

bool vorn_log_file_set(const char* path) {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.log) {
        std::fclose(s.log);
        s.log = nullptr;
    }
    if (!path) return true;
    s.log = std::fopen(path, "a");
    return s.log != nullptr;
}

uint64_t vorn_info(vornScene* scene, int query) {
    if (!scene) return 0;
    if (query == VORN_INFO_THREADS) return static_cast<uint64_t>(vorn_thread_count(scene));
    return 0;
}

void vorn_mode_set(vornScene* scene, const char* text) {
    if (!text) return;
    if (scene && scene->impl) scene->impl->mode = text;
    vorn_note("%s\n", text);
}
