#pragma once
// The simulated OptiX library of the tests, reached by file name.

#include <dlfcn.h>

#include <string>

#include "solmere_optix/optix_sim.h"
#include "solmere_test_paths.h"

namespace optix_test {

inline std::string simLibraryPath() {
    return std::string(SOLMERE_BIN_DIR) + "/../test_bin/libnvoptix_sim.so";
}
inline std::string noEntryLibraryPath() {
    return std::string(SOLMERE_BIN_DIR) + "/../test_bin/libnvoptix_noentry_sim.so";
}

struct OptixSim {
    void* handle = dlopen(simLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ~OptixSim() {
        if (handle) dlclose(handle);
    }
    template <class F>
    F get(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    size_t count(const char* function) const {
        return get<optixSimCallCount_t>("optixSimCallCount")(function);
    }
    void reset() const { get<optixSimReset_t>("optixSimReset")(); }
    void fail(const char* function, int nth, OptixResult r) const {
        get<optixSimFailCall_t>("optixSimFailCall")(function, nth, r);
    }
};

}  // namespace optix_test
