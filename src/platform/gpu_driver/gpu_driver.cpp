#include "solmere_gpu_driver/gpu_driver.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace gpu_driver {

namespace {

// The management library's entry points (its own declarations are not on this machine).
using InitFn = int (*)();
using CountFn = int (*)(unsigned int* count);
using VersionFn = int (*)(char* version, unsigned int length);
using ShutdownFn = int (*)();

// A soname without a folder: the dynamic loader searches only the system's library paths.
constexpr const char* kLibrary = "libnvidia-ml.so.1";
constexpr int kFailure = -1;
constexpr int kMaxGpus = 64;

struct Library {
    std::mutex mutex;
    void* handle = nullptr;
    int users = 0;
    InitFn init = nullptr;
    CountFn count = nullptr;
    VersionFn version = nullptr;
    ShutdownFn shutdown = nullptr;
};

Library& library() {
    static Library l;
    return l;
}

#if defined(SOLMERE_GPU_DRIVER_TEST_API)
struct Scripted {
    bool active = false;
    testing::Script script;
    int initializeCalls = 0;
    int successfulInitializeCalls = 0;
    int unloadCalls = 0;
};
Scripted& scripted() {
    static Scripted s;
    return s;
}
#endif

bool openLibrary(Library& l) {
    if (l.handle) return true;
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    l.init = reinterpret_cast<InitFn>(dlsym(handle, "nvmlInit_v2"));
    l.count = reinterpret_cast<CountFn>(dlsym(handle, "nvmlDeviceGetCount_v2"));
    l.version = reinterpret_cast<VersionFn>(dlsym(handle, "nvmlSystemGetDriverVersion"));
    l.shutdown = reinterpret_cast<ShutdownFn>(dlsym(handle, "nvmlShutdown"));
    if (!l.init || !l.count || !l.version || !l.shutdown) {
        dlclose(handle);
        return false;
    }
    l.handle = handle;
    return true;
}

void closeLibrary(Library& l) {
    if (!l.handle) return;
    dlclose(l.handle);
    l.handle = nullptr;
    l.init = nullptr;
    l.count = nullptr;
    l.version = nullptr;
    l.shutdown = nullptr;
}

}  // namespace

unsigned versionFromText(const char* text) {
    if (!text) return 0;
    char* end = nullptr;
    const unsigned long major = std::strtoul(text, &end, 10);
    if (end == text || *end != '.') return 0;
    const char* minorText = end + 1;
    const unsigned long minor = std::strtoul(minorText, &end, 10);
    if (end == minorText || major > 40000000ul) return 0;
    return static_cast<unsigned>(major * 100 + std::min(minor, 99ul));
}

int initialize() {
#if defined(SOLMERE_GPU_DRIVER_TEST_API)
    if (Scripted& s = scripted(); s.active) {
        ++s.initializeCalls;
        if (!s.script.initializes) return kFailure;
        ++s.successfulInitializeCalls;
        return 0;
    }
#endif
    Library& l = library();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!openLibrary(l)) return kFailure;
    if (l.init() != 0) {
        if (l.users == 0) closeLibrary(l);
        return kFailure;
    }
    ++l.users;
    return 0;
}

int physicalGpuCount(int* count) {
    if (count) *count = 0;
#if defined(SOLMERE_GPU_DRIVER_TEST_API)
    if (Scripted& s = scripted(); s.active) {
        if (!s.script.counts) return kFailure;
        if (count) *count = std::clamp(s.script.gpus, 0, kMaxGpus);
        return 0;
    }
#endif
    Library& l = library();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.users == 0 || !l.count) return kFailure;
    unsigned int n = 0;
    if (l.count(&n) != 0) return kFailure;
    if (count) *count = static_cast<int>(std::min<unsigned int>(n, kMaxGpus));
    return 0;
}

int driverVersion(unsigned* version, char* branch, size_t branchSize) {
    if (version) *version = 0;
    if (branch && branchSize) branch[0] = '\0';
    char text[96] = {};
#if defined(SOLMERE_GPU_DRIVER_TEST_API)
    if (Scripted& s = scripted(); s.active) {
        if (!s.script.versionReadable || !s.script.versionText) return kFailure;
        std::strncpy(text, s.script.versionText, sizeof text - 1);
    } else
#endif
    {
        Library& l = library();
        std::lock_guard<std::mutex> lock(l.mutex);
        if (l.users == 0 || !l.version) return kFailure;
        if (l.version(text, sizeof text - 1) != 0) return kFailure;
    }
    const unsigned number = versionFromText(text);
    if (number == 0) return kFailure;
    if (version) *version = number;
    if (branch && branchSize) {
        const size_t length = std::min({std::strlen(text), branchSize - 1, size_t{63}});
        std::memcpy(branch, text, length);
        branch[length] = '\0';
    }
    return 0;
}

int unload() {
#if defined(SOLMERE_GPU_DRIVER_TEST_API)
    if (Scripted& s = scripted(); s.active) {
        ++s.unloadCalls;
        return 0;
    }
#endif
    Library& l = library();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.users == 0) return kFailure;
    if (--l.users == 0) {
        l.shutdown();
        closeLibrary(l);
    }
    return 0;
}

#if defined(SOLMERE_GPU_DRIVER_TEST_API)
namespace testing {

void script(const Script& script) {
    Scripted& s = scripted();
    s = Scripted{};
    s.active = true;
    s.script = script;
}

void unscript() {
    scripted() = Scripted{};
}
int initializeCalls() {
    return scripted().initializeCalls;
}
int successfulInitializeCalls() {
    return scripted().successfulInitializeCalls;
}
int unloadCalls() {
    return scripted().unloadCalls;
}

}  // namespace testing
#endif

}  // namespace gpu_driver
