#pragma once
// "vorn_volume": the density of a grid of an OpenVDB volume file at the hit, as a grey colour.
// The file is read and shared through the volume cache of vorncache; the node places the volume
// in the texture space of the hit object and samples it trilinearly through one sampler per
// rendering thread (OpenVDB's accessors cache tree nodes and are not to be shared). For the GPU
// back ends it exports the grid as a dense float array (query 4109) and hands out the matrix from
// texture space to that array's normalised coordinates.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "mapping/texture_space.h"
#include "vdb_data.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

// The answer record of query 4109: the array (vorn_malloc, the caller frees it) and its sizes.
struct VolumeExport {
    float* data = nullptr;
    int32_t nx = 0, ny = 0, nz = 0;
};
static_assert(sizeof(VolumeExport) == 24, "the dense export record");

// The sampler of each rendering thread, made on the thread's first lookup. Readers walk a list
// without a lock; a writer appends under a spin lock and publishes the new slot by storing the
// predecessor's link before its has-next flag.
class ThreadSamplerCache {
public:
    enum { kLists = 64 };
    struct Slot {
        std::atomic<Slot*> next{nullptr};
        vdbSamplerF* sampler = nullptr;  // null when the thread's sampler could not be made
        int32_t key = 0;
        std::atomic<uint8_t> hasNext{0};
    };

    // In vorn_malloc memory; null when out of memory.
    static ThreadSamplerCache* create(std::shared_ptr<vdbGridData> grid);
    static void destroy(ThreadSamplerCache* cache);

    // The sampler of rendering thread `key`; lock-free once made.
    vdbSamplerF* find(int32_t key) {
        const Slot* s = heads_[static_cast<uint32_t>(key) % kLists].load(std::memory_order_acquire);
        while (s) {
            if (s->key == key) return s->sampler;
            if (!s->hasNext.load(std::memory_order_acquire)) break;
            s = s->next.load(std::memory_order_acquire);
        }
        return sampler(key)->sampler;
    }
    // The locked path: the thread's slot, made when missing. Never null.
    Slot* sampler(int32_t key);
    // Slots made so far (for tests).
    int slots() const;

private:
    explicit ThreadSamplerCache(std::shared_ptr<vdbGridData> g) : grid_(std::move(g)) {}
    ~ThreadSamplerCache();
    void lock();
    void unlock() { lock_.store(0, std::memory_order_release); }

    std::atomic<Slot*> heads_[kLists] = {};
    std::atomic<int32_t> lock_{0};
    std::shared_ptr<vdbGridData> grid_;
};

class VolumeNode : public vornShader {
public:
    VolumeNode();
    ~VolumeNode() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // transform_obj_to_uv, the reciprocal of `scale` and the volume's extent, centred in y.
    vornMatrix textureMatrix() const;
    // The texture matrix followed by the grid's world-to-index map and the active box: texture
    // space to the normalised coordinates of the dense export. Needs the grid.
    vornMatrix gpuMatrix() const;
    bool prepared() const { return samplers != nullptr; }

    float scale;
    const char* texture;
    int32_t texture_space;
    vornMatrix transform_obj_to_uv;
    // Set up by init.
    ObjectCache* projector;
    ThreadSamplerCache* samplers;
    std::shared_ptr<const vdbData> volume;
    std::shared_ptr<vdbGridData> gridData;

private:
    void release();
};

// True for a float or a double grid.
bool isSupportedGrid(vdbGridData* grid);
// The sampler of a float or double grid (owned; vorn_free after its destructor), else null after
// the message "Invalid grid type found <type>".
vdbSamplerF* makeVolumeSampler(vdbGridData* grid);
// The grid's value type as OpenVDB names it ("" without grid).
std::string gridValueType(vdbGridData* grid);
// The active values of a float or double grid (doubles rounded to float) in a zeroed array over
// the active box: x fastest, then y, then z; false for other grids or an empty box. A box above
// 2^31 voxels or a failed allocation gives "Volume '<name>' is too large to export ..." and false.
bool denseExport(vdbGridData* grid, const char* name, VolumeExport& out);

extern const vornParameter_info kVolumeParameters[];
const vornInstaller* volumeInstaller();
void registerVolume(vornScene* scene);

}  // namespace vorn::tex
