#include "volume/volume.h"

#include <cstring>
#include <new>

#include "mapping/installer.h"
#include "mapping/texture_mapping.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kVolumeParameters[] = {
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,1--unit/meter-:"},
    {VORN_TYPE_STRING, "texture", "-image-:"},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kVolumeParameters, 0, VolumeNode, scale)
VORN_STATIC_ASSERT_PARAMETER(kVolumeParameters, 1, VolumeNode, texture)
VORN_STATIC_ASSERT_PARAMETER(kVolumeParameters, 2, VolumeNode, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kVolumeParameters, 3, VolumeNode, transform_obj_to_uv)

// --- the samplers of the rendering threads ---

ThreadSamplerCache* ThreadSamplerCache::create(std::shared_ptr<vdbGridData> grid) {
    void* memory = vorn_malloc(sizeof(ThreadSamplerCache));
    if (!memory) return nullptr;
    return new (memory) ThreadSamplerCache(std::move(grid));
}

void ThreadSamplerCache::destroy(ThreadSamplerCache* cache) {
    if (!cache) return;
    cache->~ThreadSamplerCache();
    vorn_free(cache);
}

ThreadSamplerCache::~ThreadSamplerCache() {
    for (auto& head : heads_) {
        Slot* s = head.load(std::memory_order_relaxed);
        while (s) {
            Slot* next = s->hasNext.load(std::memory_order_relaxed) ? s->next.load(std::memory_order_relaxed)
                                                                    : nullptr;
            if (s->sampler) {
                s->sampler->~vdbSamplerF();
                vorn_free(s->sampler);
            }
            s->~Slot();
            vorn_free_aligned(s);
            s = next;
        }
    }
}

void ThreadSamplerCache::lock() {
    for (int attempt = 0; lock_.exchange(1, std::memory_order_acquire) == 1; ++attempt) {
        for (int k = attempt < 10 ? 1 : 50; k > 0; --k) __builtin_ia32_pause();
    }
}

ThreadSamplerCache::Slot* ThreadSamplerCache::sampler(int32_t key) {
    lock();
    std::atomic<Slot*>& head = heads_[static_cast<uint32_t>(key) % kLists];
    Slot* last = head.load(std::memory_order_relaxed);
    for (Slot* s = last; s;) {
        last = s;
        if (s->key == key) {
            unlock();
            return s;
        }
        s = s->hasNext.load(std::memory_order_relaxed) ? s->next.load(std::memory_order_relaxed) : nullptr;
    }
    void* memory = vorn_malloc_aligned(sizeof(Slot), 16);
    if (!memory) {
        unlock();
        // Out of memory: the thread shades black, as without a sampler.
        static Slot none;
        return &none;
    }
    Slot* slot = new (memory) Slot;
    slot->key = key;
    slot->sampler = makeVolumeSampler(grid_.get());
    if (last) {
        last->next.store(slot, std::memory_order_release);
        last->hasNext.store(1, std::memory_order_release);
    } else {
        head.store(slot, std::memory_order_release);
    }
    unlock();
    return slot;
}

int ThreadSamplerCache::slots() const {
    int n = 0;
    for (const auto& head : heads_)
        for (const Slot* s = head.load(std::memory_order_acquire); s;
             s = s->hasNext.load(std::memory_order_acquire) ? s->next.load(std::memory_order_acquire)
                                                            : nullptr)
            ++n;
    return n;
}

bool isSupportedGrid(vdbGridData* grid) {
    if (!grid) return false;
    const int type = grid->gridType();
    return type == int(vdbGridType::Float) || type == int(vdbGridType::Double);
}

vdbSamplerF* makeVolumeSampler(vdbGridData* grid) {
    if (!grid || !grid->grid()) return nullptr;
    if (!isSupportedGrid(grid)) {
        vorn_critical("Invalid grid type found %s\n", gridValueType(grid).c_str());
        return nullptr;
    }
    return grid->createSampler().release();
}

// --- the node ---

VolumeNode::VolumeNode()
    : scale(1.0f), texture(nullptr), texture_space(1), projector(nullptr), samplers(nullptr) {
    transform_obj_to_uv.make_identity();
}

VolumeNode::~VolumeNode() {
    release();
    volume.reset();
}

void VolumeNode::release() {
    ObjectCache* p = projector;
    projector = nullptr;
    ObjectCache::destroy(p);
    ThreadSamplerCache::destroy(samplers);
    samplers = nullptr;
    gridData.reset();
}

vornMatrix VolumeNode::textureMatrix() const {
    vornMatrix m = transform_obj_to_uv;
    m.scale(scale > 0.0f ? static_cast<double>(1.0f / scale) : 1.0);
    const vornVectorf e = gridData ? gridData->extent() : vornVectorf{0.0f, 0.0f, 0.0f};
    float largest = e.x > e.y ? e.x : e.y;
    if (e.z > largest) largest = e.z;
    m.scale(static_cast<double>(largest));
    m.translate(0.0, static_cast<double>(e.y) * 0.5, 0.0);
    return m;
}

vornMatrix VolumeNode::gpuMatrix() const {
    vornMatrix m = textureMatrix();
    vornMatrix w;
    const std::array<double, 16> index = gridData->worldToIndex();
    std::memcpy(w.e, index.data(), sizeof w.e);
    m = m * w;
    const vdbBounds b = gridData->activeBounds();
    m.translate(-b.min[0], -b.min[1], -b.min[2]);
    m.translate(0.5, 0.5, 0.5);
    auto reciprocal = [&](int c) {
        return static_cast<double>(1.0f / static_cast<float>(int64_t(b.max[c]) - b.min[c] + 1));
    };
    m.scale(reciprocal(0), reciprocal(1), reciprocal(2));
    return m;
}

int VolumeNode::init(vornRay& ray) {
    if (!texture) return 1;
    volume = vdbLoad(ray.scene, texture);
    if (!volume) return 1;
    std::shared_ptr<vdbGridData> chosen = volume->densityGrid();
    if (!chosen || !isSupportedGrid(chosen.get())) {
        chosen.reset();
        // The first float or double grid in name order.
        for (const auto& [name, grid] : volume->grids())
            if (isSupportedGrid(grid.get())) {
                chosen = grid;
                break;
            }
    }
    if (!chosen || !chosen->loadFull()) return 1;
    // A repeated set-up without exit replaces what the earlier one made.
    release();
    gridData = chosen;
    projector = TextureMapping::createProjector(texture_space, ray.scene, textureMatrix());
    samplers = ThreadSamplerCache::create(gridData);
    return 1;
}

void VolumeNode::exit(vornRay*) {
    // The volume itself stays held, so that the next set-up finds it in the cache.
    release();
}

int VolumeNode::evaluate(vornColor& out, vornRay& ray) {
    out = vornColor{0.0f, 0.0f, 0.0f};
    if (!samplers || !projector) return 1;
    vdbSamplerF* s = samplers->find(ray.thread_id);
    if (!s) return 1;
    const float v = s->sample(projector->objectPoint(ray));
    out = vornColor{v, v, v};
    return 1;
}

bool VolumeNode::info(vornRay*, int query, void* answer) {
    const bool named = texture != nullptr;
    switch (query) {
        case VORN_QUERY_TEXTURE_COUNT:
            if (answer) *static_cast<int32_t*>(answer) = named ? 1 : 0;
            return named;
        case VORN_QUERY_TEXTURE_NAMES:
            if (!named || !answer) return false;
            static_cast<const char**>(answer)[0] = texture;
            return true;
        case VORN_QUERY_DENSE_VOLUME_EXPORT: {
            if (!samplers || !answer) return false;
            auto* record = static_cast<VolumeExport*>(answer);
            VolumeExport dense;
            if (!denseExport(gridData.get(), texture, dense)) return false;
            *record = dense;
            return true;
        }
        default:
            return false;
    }
}

int VolumeNode::gpu_program(vornGPU_shader* out, const vornScene&) {
    // A node whose set-up did not finish has no grid to place.
    if (!out || !samplers) return 0;
    auto* block = static_cast<unsigned char*>(vorn_malloc(80));
    if (!block) return 0;
    std::memset(block, 0, 80);
    vornMatrix m = gpuMatrix();
    m.transpose();
    m.copy_to_array(reinterpret_cast<float*>(block));
    const uint64_t handle = 0;  // the back end stores the handle of its 3D texture here
    std::memcpy(block + 64, &handle, 8);
    std::memcpy(block + 72, &texture_space, 4);
    out->program = nullptr;
    out->parameters = block;
    out->parameters_size = 80;
    out->kind = VORN_GPU_BLOCK_COPY;
    return 1;
}

const vornInstaller* volumeInstaller() {
    static const TextureInstaller<VolumeNode> installer(kVolumeParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                        0x800);
    return &installer;
}

void registerVolume(vornScene* scene) {
    vorn_register_shader(scene, "vorn_volume", volumeInstaller());
}

}  // namespace vorn::tex
