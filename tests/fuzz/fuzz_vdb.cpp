// VDB volumes: the structural check of the volume cache, then OpenVDB's reading of what the check
// passed, and the grids' own operations. A file the check passes must also read: a reading
// failure after the check (OpenVDB throwing, or stopping elsewhere than the check did) is a
// finding; a file without grids is only refused.
//
// The plug-in's VDB sources are built into the harness on a small stand-in for the few core
// functions they call (below): the renderer core's own libraries take some 180 MB before the
// first input, which would leave the reading little of the 256 MB the harness runs in.

#include <openvdb/openvdb.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vdb_check.h"
#include "vdb_data.h"
#include "vorn/archive.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

// --- the stand-in core

bool readingFailed = false;

void* vorn_malloc(size_t bytes) {
    return std::malloc(bytes);
}
void vorn_free(void* p) {
    std::free(p);
}
FILE* vorn_fopen(const vornScene&, const char* path, const char* mode) {
    return std::fopen(path, mode);
}
void vorn_fclose(const vornScene&, FILE* file) {
    if (file) std::fclose(file);
}
int vorn_fpath(const vornScene&, const char*, char*, int) {
    return 0;
}
const char* const* vorn_get_system_paths(const vornScene&) {
    return nullptr;
}
void vorn_critical(const char* format, ...) {
    if (std::strncmp(format, "Cannot read VDB file", 20) == 0) readingFailed = true;
}
void vorn_warning(const char*, ...) {}
void vorn_info(const char*, ...) {}
void vorn_vnote(const char*, ...) {}

namespace {

// Well below the plug-in's ceiling: the harness runs in 256 MB.
constexpr uint64_t ceiling = uint64_t(64) << 20;

void exercise(vorn::vdbGridData& grid) {
    (void)grid.extent();
    (void)grid.gridType();
    (void)grid.worldToIndex();
    const vorn::vdbBounds b = grid.activeBounds();
    if (auto sampler = grid.createSampler()) {
        for (int i = 0; i < 8; ++i) {
            const int32_t* corner[3] = {i & 1 ? b.max : b.min, i & 2 ? b.max : b.min, i & 4 ? b.max : b.min};
            (void)sampler->sample({float(corner[0][0]), float(corner[1][1]), float(corner[2][2])});
        }
        (void)sampler->sample({1e30f, -1e30f, 0.5f});
    }
    const double voxels = double(b.dim[0]) * double(b.dim[1]) * double(b.dim[2]);
    if (voxels <= double(1 << 20)) {
        vorn::vdbDenseGrid dense;
        if (grid.copyToDense(dense)) vorn_free(dense.data);
    }
    (void)grid.loadFull();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialised = [] {
        openvdb::initialize();
        return true;
    }();
    (void)initialised;
    const vorn::vdbCheckResult check = vorn::vdbCheckFile(data, size, ceiling, [](const std::string& type) {
        return openvdb::Metadata::isRegisteredType(type);
    });
    readingFailed = false;
    auto volume =
        vorn::vdbData::fromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.vdb", ceiling);
    if (check.ok && readingFailed) std::abort();  // the check and the reading disagree
    if (!volume) return 0;
    for (const auto& [name, grid] : volume->grids()) exercise(*grid);
    return 0;
}
