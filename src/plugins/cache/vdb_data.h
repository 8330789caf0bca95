#pragma once
// VDB volumes as the renderer core and the procedural-texture plug-in see them: a file's named
// grids, each answering its extent, value type, active bounds and world-to-index matrix, copying
// itself into a dense buffer and handing out samplers that interpolate it at world positions.
// The classes are interfaces; the plug-in's implementations stay inside it. OpenVDB's headers
// are not needed here: its grid class is only declared.

#include <openvdb/version.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core_memory.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace openvdb {
OPENVDB_USE_VERSION_NAMESPACE
namespace OPENVDB_VERSION_NAME {
class GridBase;
}
}  // namespace openvdb

namespace vorn {

enum class vdbGridType : int { Other = 0, Vec3s = 1, Float = 3, Double = 4 };

// The most memory one volume may take while it is read: the file's bytes and its decoded grids
// together (a dense copy is bounded the same way). A file that claims more, or whose structure
// does not hold, fails with a message naming it before OpenVDB reads a byte of it.
constexpr uint64_t vdbMemoryCeiling = uint64_t(4) << 30;

// A dense copy: x fastest, then y, then z. data is core memory (vorn_free) owned by the caller.
struct vdbDenseGrid {
    float* data = nullptr;
    int32_t nx = 0, ny = 0, nz = 0;
};

// Index-space bounds of the active values; dim (0, 0, 0) when there are none.
struct vdbBounds {
    int32_t min[3] = {0, 0, 0};
    int32_t max[3] = {0, 0, 0};
    int32_t dim[3] = {0, 0, 0};
};

class vdbSamplerF {
public:
    vdbSamplerF() = default;
    vdbSamplerF(const vdbSamplerF&) = default;
    vdbSamplerF& operator=(const vdbSamplerF&) = default;
    virtual ~vdbSamplerF() {}
    // Trilinear value at a world position. One thread at a time: the sampler caches tree nodes.
    virtual float sample(const vornVectorf& worldPosition) = 0;
};

using vdbSamplerPtr = std::unique_ptr<vdbSamplerF, VornDeleter<vdbSamplerF>>;

class vdbGridData {
public:
    vdbGridData() = default;
    vdbGridData(const vdbGridData&) = default;
    vdbGridData& operator=(const vdbGridData&) = default;
    virtual ~vdbGridData() {}

    // World-space size of the stored box including the outer half voxels; (0, 0, 0) without grid.
    virtual vornVectorf extent() = 0;
    // A vdbGridType code.
    virtual int gridType() = 0;
    // Fetches the grid of this name from its file once; false from then on when there is none.
    virtual bool loadFull() = 0;
    // A sampler of a float or double grid; empty for other value types (with a message).
    virtual vdbSamplerPtr createSampler() = 0;
    // The active values of a float grid, inactive voxels 0; false for other grids.
    virtual bool copyToDense(vdbDenseGrid& out) = 0;
    // The world-to-index matrix, row by row for row vectors (translation in elements 12 to 14).
    virtual std::array<double, 16> worldToIndex() = 0;
    virtual vdbBounds activeBounds() = 0;

    // The OpenVDB grid held (empty after a failed loadFull). Not virtual: for callers that use
    // OpenVDB themselves.
    std::shared_ptr<openvdb::GridBase> grid() const;
};

class vdbData {
public:
    using GridMap = std::map<std::string, std::shared_ptr<vdbGridData>>;

    vdbData() = default;
    vdbData(const vdbData&) = default;
    vdbData& operator=(const vdbData&) = default;
    virtual ~vdbData() {}

    virtual std::shared_ptr<vdbGridData> densityGrid() const = 0;  // grid("density")
    virtual std::shared_ptr<vdbGridData> grid(std::string name) const = 0;
    virtual const GridMap& grids() const = 0;

    // Reads the whole file through the scene's file access (forward only); empty on failure,
    // which is reported. OpenVDB must have been initialised (vdbLoad does it).
    static std::shared_ptr<const vdbData> load(const vornScene* scene, std::string path);
    // The same for a file's bytes already in memory, named path in the messages, with a memory
    // ceiling of the caller's.
    static std::shared_ptr<const vdbData> fromBytes(std::string bytes, std::string path,
                                                    uint64_t ceiling = vdbMemoryCeiling);
};

// The volume of a file name resolved through the scene, shared with every caller still holding
// it; empty when it cannot be found or read.
std::shared_ptr<const vdbData> vdbLoad(const vornScene* scene, const char* name);
// Forgets every cached volume (volumes still held stay usable).
void vdbFlush();

}  // namespace vorn
