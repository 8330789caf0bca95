// The volume texture's own use of OpenVDB (its headers compile slowly: keep it in this file):
// the value type of a grid and the dense export of float and double grids.

#include <openvdb/openvdb.h>

#include <algorithm>
#include <cstdint>

#include "vdb_dense.h"
#include "volume/volume.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn::tex {

std::string gridValueType(vdbGridData* grid) {
    const std::shared_ptr<openvdb::GridBase> g = grid ? grid->grid() : nullptr;
    return g ? g->valueType() : std::string();
}

namespace {

template <typename GridT>
bool exportGrid(const GridT& grid, const char* name, VolumeExport& out) {
    const openvdb::CoordBBox box = grid.evalActiveVoxelBoundingBox();
    for (int c = 0; c < 3; ++c)
        if (box.max()[c] < box.min()[c]) return false;
    int64_t n[3];
    for (int c = 0; c < 3; ++c) n[c] = int64_t(box.max()[c]) - int64_t(box.min()[c]) + 1;
    // A root tile alone spans 4096^3 voxels: the count is formed in 64 bits (each factor is at
    // most 2^32, so the product is bounded in double first) and bounded.
    const double count = double(n[0]) * double(n[1]) * double(n[2]);
    float* data = nullptr;
    if (count <= double(int64_t(1) << 31)) {
        const size_t total = size_t(n[0]) * size_t(n[1]) * size_t(n[2]);
        data = static_cast<float*>(vorn_malloc(total * sizeof(float)));
    }
    if (!data) {
        vorn_critical("Volume '%s' is too large to export (%lld x %lld x %lld voxels)\n", name ? name : "",
                      (long long)n[0], (long long)n[1], (long long)n[2]);
        return false;
    }
    vdbFillDense(grid, box, data);
    out.data = data;
    out.nx = int32_t(n[0]);
    out.ny = int32_t(n[1]);
    out.nz = int32_t(n[2]);
    return true;
}

}  // namespace

bool denseExport(vdbGridData* grid, const char* name, VolumeExport& out) {
    const std::shared_ptr<openvdb::GridBase> g = grid ? grid->grid() : nullptr;
    if (!g) return false;
    if (g->isType<openvdb::FloatGrid>())
        return exportGrid(static_cast<const openvdb::FloatGrid&>(*g), name, out);
    if (g->isType<openvdb::DoubleGrid>())
        return exportGrid(static_cast<const openvdb::DoubleGrid&>(*g), name, out);
    return false;
}

}  // namespace vorn::tex
