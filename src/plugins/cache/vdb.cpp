// VDB volumes: the file read through the core's file access, checked, and handed to OpenVDB; the
// grids of a file, their samplers and dense copies, and the process-wide cache of volumes. All
// OpenVDB use of the plug-in is in this file (its headers compile slowly).

#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/Interpolation.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <limits>
#include <mutex>
#include <streambuf>
#include <vector>

#include "cache_paths.h"
#include "vdb_check.h"
#include "vdb_data.h"
#include "vdb_dense.h"
#include "vorn/archive.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn {

template <typename T>
using VornAllocator = CoreAllocator<T>;

namespace {

// The bytes of a checked file as OpenVDB's reader sees them; it tells how far the reader went.
class vdbBytesBuf : public std::streambuf {
public:
    explicit vdbBytesBuf(const std::string& bytes) {
        char* p = const_cast<char*>(bytes.data());
        setg(p, p, p + bytes.size());
    }
    size_t consumed() const { return size_t(gptr() - eback()); }
};

// A read file: OpenVDB's reader (owning the grids and the file metadata) and its name.
struct vdbFile {
    vdbFile(std::istream& in, std::string name) : stream(in, false), fileName(std::move(name)) {}

    openvdb::GridPtrVecPtr gridList() {
        std::lock_guard<std::mutex> guard(lock);
        try {
            return stream.getGrids();
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    openvdb::GridBase::Ptr findGrid(const std::string& name) {
        openvdb::GridPtrVecPtr list = gridList();
        std::lock_guard<std::mutex> guard(lock);
        if (!list) return nullptr;
        for (const auto& g : *list)
            if (g && g->getName() == name) return g;
        return nullptr;
    }

    openvdb::io::Stream stream;
    std::mutex lock;
    std::string fileName;
};

// Trees hold nodes only within 2^30 voxels of the origin (vdbCheckFile makes sure of it).
constexpr double vdbIndexLimit = double(int64_t(1) << 30);

template <typename GridT>
class vdbGridSampler final : public vdbSamplerF {
public:
    using Accessor = typename GridT::ConstAccessor;
    using Sampler = openvdb::tools::GridSampler<Accessor, openvdb::tools::BoxSampler>;

    explicit vdbGridSampler(typename GridT::ConstPtr g)
        : accessor(g->getConstAccessor()), grid(std::move(g)) {
        void* memory = vorn_malloc(sizeof(Sampler));
        if (!memory) throw std::bad_alloc();
        sampler = new (memory) Sampler(accessor, grid->transform());
    }
    ~vdbGridSampler() override { VornDeleter<Sampler>()(sampler); }

    float sample(const vornVectorf& p) override {
        const openvdb::Vec3d index =
            grid->transform().worldToIndex(openvdb::Vec3d(double(p.x), double(p.y), double(p.z)));
        // Far outside every node (or not a position at all) only the background is found; OpenVDB
        // would turn such an index into an out-of-range integer coordinate.
        for (int c = 0; c < 3; ++c)
            if (!(std::abs(index[c]) < vdbIndexLimit)) return static_cast<float>(grid->background());
        return static_cast<float>(sampler->isSample(index));
    }

private:
    Accessor accessor;
    Sampler* sampler = nullptr;
    typename GridT::ConstPtr grid;
};

template <typename GridT>
bool isGrid(const openvdb::GridBase::Ptr& grid) {
    return grid && grid->type() == GridT::gridType();
}

template <typename T, typename... Args>
vdbSamplerPtr newSampler(Args&&... args) {
    VornPtr<T> p = vornNew<T>(std::forward<Args>(args)...);
    return vdbSamplerPtr(p.release());
}

bool emptyBox(const openvdb::CoordBBox& box) {
    for (int c = 0; c < 3; ++c)
        if (box.max()[c] < box.min()[c]) return true;
    return false;
}

class vdbGridDataImpl final : public vdbGridData {
public:
    vdbGridDataImpl(std::shared_ptr<vdbFile> f, openvdb::GridBase::Ptr g)
        : file(std::move(f)), held(std::move(g)) {}

    vornVectorf extent() override {
        std::lock_guard<std::mutex> guard(lock);
        if (!held) return {0.0f, 0.0f, 0.0f};
        openvdb::Vec3d lo, hi;
        const auto min = held->getMetadata<openvdb::Vec3IMetadata>("file_bbox_min");
        const auto max = held->getMetadata<openvdb::Vec3IMetadata>("file_bbox_max");
        if (min && max) {
            lo = openvdb::Vec3d(min->value());
            hi = openvdb::Vec3d(max->value());
        } else {
            // Not written by OpenVDB's own writer: the active values stand in for the stored box.
            const openvdb::CoordBBox box = held->evalActiveVoxelBoundingBox();
            if (emptyBox(box)) return {0.0f, 0.0f, 0.0f};
            lo = box.min().asVec3d();
            hi = box.max().asVec3d();
        }
        const openvdb::math::MapBase::ConstPtr map = held->transform().baseMap();
        const openvdb::Vec3d v = map->voxelSize();
        const openvdb::Vec3d wmin = map->applyMap(lo), wmax = map->applyMap(hi);
        return {float((wmax[0] + 0.5 * v[0]) - (wmin[0] - 0.5 * v[0])),
                float((wmax[1] + 0.5 * v[1]) - (wmin[1] - 0.5 * v[1])),
                float((wmax[2] + 0.5 * v[2]) - (wmin[2] - 0.5 * v[2]))};
    }

    int gridType() override {
        if (isGrid<openvdb::FloatGrid>(held)) return int(vdbGridType::Float);
        if (isGrid<openvdb::DoubleGrid>(held)) return int(vdbGridType::Double);
        if (isGrid<openvdb::Vec3SGrid>(held)) return int(vdbGridType::Vec3s);
        return int(vdbGridType::Other);
    }

    bool loadFull() override {
        std::lock_guard<std::mutex> guard(lock);
        if (state != 1) return state == 2;
        held = held ? file->findGrid(held->getName()) : nullptr;
        state = held ? 2 : 0;
        return state == 2;
    }

    vdbSamplerPtr createSampler() override {
        if (!held) return nullptr;
        try {
            if (isGrid<openvdb::FloatGrid>(held))
                return newSampler<vdbGridSampler<openvdb::FloatGrid>>(
                    openvdb::gridConstPtrCast<openvdb::FloatGrid>(held));
            if (isGrid<openvdb::DoubleGrid>(held))
                return newSampler<vdbGridSampler<openvdb::DoubleGrid>>(
                    openvdb::gridConstPtrCast<openvdb::DoubleGrid>(held));
        } catch (const std::exception&) {
            return nullptr;
        }
        vorn_critical("Invalid grid type found %s", held->valueType().c_str());
        return nullptr;
    }

    bool copyToDense(vdbDenseGrid& out) override {
        if (!isGrid<openvdb::FloatGrid>(held)) return false;
        const auto grid = openvdb::gridConstPtrCast<openvdb::FloatGrid>(held);
        const openvdb::CoordBBox box = grid->evalActiveVoxelBoundingBox();
        if (emptyBox(box)) {
            out = vdbDenseGrid{};
            return true;
        }
        int64_t n[3];
        for (int c = 0; c < 3; ++c) n[c] = int64_t(box.max()[c]) - int64_t(box.min()[c]) + 1;
        // One root tile alone spans 4096^3 voxels: the count is formed in 64 bits and bounded by
        // the memory a volume may take.
        const double count = double(n[0]) * double(n[1]) * double(n[2]);
        if (count * sizeof(float) > double(vdbMemoryCeiling)) {
            vorn_warning("VDB grid '%s' is too large for a dense copy (%lld x %lld x %lld)\n",
                         grid->getName().c_str(), (long long)n[0], (long long)n[1], (long long)n[2]);
            return false;
        }
        const size_t total = size_t(n[0]) * size_t(n[1]) * size_t(n[2]);
        auto* data = static_cast<float*>(vorn_malloc(total * sizeof(float)));
        if (!data) {
            vorn_warning("Out of memory for the dense copy of VDB grid '%s'\n", grid->getName().c_str());
            return false;
        }
        vdbFillDense(*grid, box, data);
        out.data = data;
        out.nx = int32_t(n[0]);
        out.ny = int32_t(n[1]);
        out.nz = int32_t(n[2]);
        return true;
    }

    std::array<double, 16> worldToIndex() override {
        std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (!held) return m;
        try {
            const openvdb::math::MapBase::Ptr inverse = held->transform().baseMap()->inverseMap();
            const openvdb::Mat4d a = inverse->getAffineMap()->getMat4();
            std::copy(a.asPointer(), a.asPointer() + 16, m.begin());
        } catch (const std::exception&) {
            vorn_warning("VDB grid '%s' has no inverse transform; the identity stands in\n",
                         held->getName().c_str());
        }
        return m;
    }

    vdbBounds activeBounds() override {
        vdbBounds b;
        if (!held) return b;
        const openvdb::CoordBBox box = held->evalActiveVoxelBoundingBox();
        for (int c = 0; c < 3; ++c) {
            b.min[c] = box.min()[c];
            b.max[c] = box.max()[c];
        }
        if (!emptyBox(box))
            for (int c = 0; c < 3; ++c) b.dim[c] = b.max[c] - b.min[c] + 1;
        return b;
    }

    std::shared_ptr<vdbFile> file;
    openvdb::GridBase::Ptr held;
    int32_t state = 1;
    std::mutex lock;
};

class vdbDataImpl final : public vdbData {
public:
    vdbDataImpl(std::shared_ptr<vdbFile> f, const openvdb::GridPtrVec& list) : file(std::move(f)) {
        for (const auto& g : list) {
            if (!g) continue;
            map[g->getName()] =
                std::allocate_shared<vdbGridDataImpl>(VornAllocator<vdbGridDataImpl>(), file, g);
        }
    }
    ~vdbDataImpl() override { vorn_vnote("Releasing '%s'\n", file->fileName.c_str()); }

    std::shared_ptr<vdbGridData> densityGrid() const override { return grid("density"); }
    std::shared_ptr<vdbGridData> grid(std::string name) const override {
        const auto it = map.find(name);
        return it == map.end() ? nullptr : it->second;
    }
    const GridMap& grids() const override { return map; }

    std::shared_ptr<vdbFile> file;
    GridMap map;
};

}  // namespace

std::shared_ptr<openvdb::GridBase> vdbGridData::grid() const {
    const auto* impl = dynamic_cast<const vdbGridDataImpl*>(this);
    return impl ? impl->held : nullptr;
}

std::shared_ptr<const vdbData> vdbData::load(const vornScene* scene, std::string path) {
    std::string bytes;
    FILE* file = scene ? vorn_fopen(*scene, path.c_str(), "rb") : nullptr;
    if (!file) {
        vorn_critical("Error opening file %s", path.c_str());
        return nullptr;
    }
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        if (bytes.size() + n > vdbMemoryCeiling) {
            vorn_fclose(*scene, file);
            vorn_critical("Cannot read VDB file %s: it is larger than the %llu MB a volume may take",
                          path.c_str(), (unsigned long long)(vdbMemoryCeiling >> 20));
            return nullptr;
        }
        bytes.append(chunk, n);
    }
    const bool failed = std::ferror(file) != 0;
    vorn_fclose(*scene, file);
    if (failed) {
        vorn_critical("Cannot read VDB file %s: reading it failed", path.c_str());
        return nullptr;
    }
    return fromBytes(std::move(bytes), std::move(path), vdbMemoryCeiling);
}

std::shared_ptr<const vdbData> vdbData::fromBytes(std::string bytes, std::string path, uint64_t ceiling) {
    const vdbCheckResult check =
        vdbCheckFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ceiling,
                     [](const std::string& type) { return openvdb::Metadata::isRegisteredType(type); });
    if (!check.ok) {
        vorn_critical("Cannot read VDB file %s: %s", path.c_str(), check.reason.c_str());
        return nullptr;
    }
    vdbBytesBuf buffer(bytes);
    std::istream in(&buffer);
    try {
        auto file = std::allocate_shared<vdbFile>(VornAllocator<vdbFile>(), in, path);
        // The reader must have stopped where the check did: otherwise they read the bytes
        // differently and what the check bounded is not what was read.
        if (buffer.consumed() != check.end || !in) {
            vorn_critical("Cannot read VDB file %s: OpenVDB read it otherwise than it was checked",
                          path.c_str());
            return nullptr;
        }
        const openvdb::GridPtrVecPtr list = file->gridList();
        if (!list || list->empty()) {
            vorn_critical("No grids found in file %s", path.c_str());
            return nullptr;
        }
        return std::allocate_shared<vdbDataImpl>(VornAllocator<vdbDataImpl>(), file, *list);
    } catch (const std::exception& e) {
        vorn_critical("Cannot read VDB file %s: %s", path.c_str(), e.what());
        return nullptr;
    }
}

namespace {

struct vdbCache {
    std::map<std::string, std::weak_ptr<const vdbData>> entries;
    std::mutex lock;

    vdbCache() { vorn_vnote("Creating VDB cache\n"); }
    static vdbCache& instance() {
        static vdbCache cache;
        return cache;
    }
};

}  // namespace

std::shared_ptr<const vdbData> vdbLoad(const vornScene* scene, const char* name) {
    if (!scene || !name) return nullptr;
    vdbCache& cache = vdbCache::instance();
    std::lock_guard<std::mutex> guard(cache.lock);
    const std::string path = cacheResolvePath(*scene, name);
    if (path.empty()) return nullptr;
    if (const auto it = cache.entries.find(path); it != cache.entries.end()) {
        if (auto live = it->second.lock()) {
            vorn_info("Return cached vdb file '%s'\n", path.c_str());
            return live;
        }
        cache.entries.erase(it);
    }
    vorn_info("Loading vdb file '%s'\n", path.c_str());
    openvdb::initialize();
    auto data = vdbData::load(scene, path);
    if (data) cache.entries[path] = data;
    return data;
}

void vdbFlush() {
    vdbCache& cache = vdbCache::instance();
    std::lock_guard<std::mutex> guard(cache.lock);
    vorn_vnote("Flushing VDB cache\n");
    cache.entries.clear();
}

}  // namespace vorn
