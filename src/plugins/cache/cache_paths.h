#pragma once
// The file a cache load means: the name resolved by the scene, or else looked for in the core's
// system folders (a separator is put between folder and name when the folder lacks one).

#include <sys/stat.h>

#include <string>

#include "vorn/archive.h"

namespace vorn {

// Empty when the name cannot be found.
inline std::string cacheResolvePath(const vornScene& scene, const char* name) {
    char buffer[4096];
    const int found = vorn_fpath(scene, name, buffer, sizeof buffer);
    if (found == 1) return buffer;
    if (found != 2) return {};
    const char* const* folders = vorn_get_system_paths(scene);
    for (; folders && *folders; ++folders) {
        std::string candidate = *folders;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        candidate += name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0) return candidate;
    }
    return {};
}

}  // namespace vorn
