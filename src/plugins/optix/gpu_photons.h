#pragma once
// The photon pass that precedes a render pass when the scene asks for photon mapping: 8192
// light paths traced on the device from emitters chosen by the emitter set's cumulative
// probabilities, two 16-bin distributions the device programs read and accumulate, and every
// 64 passes (256 from pass 256 on) a re-selection of the paths' emitters by the statistics the
// device gathered per emitter.

#include <cstdint>
#include <functional>
#include <vector>

#include "gpu_buffer.h"
#include "launch_parameters.h"
#include "vorn/types.h"

#ifndef VORN_OPTIX_ABI
#define VORN_OPTIX_ABI 60
#endif

class vornGPU_memory;
class vornOptix_emitters;

namespace vorn_optix {
// The process-wide generator of the photon code (xorshift128 with the standard seed).
void photonRandomReset();
uint32_t photonRandomNext();
}  // namespace vorn_optix

class vornOptix_photons {
public:
    static constexpr uint32_t kPaths = 8192;
    static constexpr uint64_t kPathBytes = 256;
    static constexpr uint64_t kStoreBytes = 9437184, kSecondStoreBytes = 8388608, kCounterBytes = 65536,
                              kDistributionBytes = 256;
    // Statistics above this photon count are halved before they are weighed.
#if VORN_OPTIX_ABI == 36
    static constexpr float kHalveAbove = 67108864.0f;
#else
    static constexpr float kHalveAbove = 16000000.0f;
#endif
    // Launch-block slots of the photon addresses (photon_map[i] at 592 + 8 i).
    enum Address : int {
        kDistributions = 0,
        kCounters,
        kStore0,
        kStore1,
        kSecond0,
        kSecond1,
        kEmitterTable,
        kPathStates,
    };

    // What a pass needs of its context: the stream, the launch block's device buffer and the
    // launch of the photon pipeline (false when it failed).
    struct Launch {
        cudaStream_t stream = nullptr;
        vornGPU_buffer* parameters = nullptr;
        std::function<bool()> launch;
    };

    vornOptix_photons() = default;
    virtual ~vornOptix_photons();
    vornOptix_photons(const vornOptix_photons&) = delete;
    vornOptix_photons& operator=(const vornOptix_photons&) = delete;

    // The context's memory, status word, emitter set and device index.
    void attach(vornGPU_memory* memory, vornGPU_status* status, vornOptix_emitters* emitters, int device);
    void set_launch(Launch launch) {
        launch_ = std::move(launch);
    }
    void set_sleep(std::function<void(int)> sleep) {
        sleep_ = std::move(sleep);
    }

    // Whether the scene asks for the photon pass before the launches.
    virtual bool wanted(vornScene* scene) const;
    // The pass before render pass `pass` (1-based).
    void photon_pass(vornScene* scene, int pass, vornGPU_scene& params);
    // The same for the pass set with set_pass (false when no launch is set).
    virtual bool run(vornScene* scene, vornGPU_scene& params);
    void set_pass(int pass) {
        pass_ = pass;
    }
    // Not ready; the block's path-state and photon-store addresses and flag bit 0 cleared.
    virtual void clear(vornGPU_scene& params);
    // Frees the pass's buffers and host arrays.
    virtual void release();
    bool initialised() const {
        return ready_;
    }

    // The steps of a pass.
    void allocate(vornGPU_scene& params);
    void setup_paths(vornScene* scene, vornGPU_scene& params);
    void update_guides(vornScene* scene, int pass, vornGPU_scene& params);

    // Host state.
    const unsigned char* path(uint32_t i) const {
        return paths_ + static_cast<size_t>(i) * kPathBytes;
    }
    float* distributions() {
        return distributions_;
    }  // P0, P1, S0, S1
    unsigned char* emitter_table() {
        return table_.data();
    }
    uint32_t emitter_count() const {
        return emitter_count_;
    }
    int pass_counter() const {
        return counter_;
    }
    // The device buffers (the halves' slots kStore1 and kSecond1 stay empty: they are views).
    const vornGPU_buffer& buffer(Address a) const {
        return buffers_[a];
    }

private:
    void size_table();
    void reselect(vornGPU_scene& params);
    uint32_t choose(const float* cumulative, size_t stride, uint32_t n, double u) const;
    void upload_async(vornGPU_buffer& buffer, const void* host, uint64_t bytes);
    cudaStream_t stream() const {
        return launch_.stream;
    }

    vornGPU_memory* memory_ = nullptr;
    vornGPU_status* status_ = nullptr;
    vornOptix_emitters* emitters_ = nullptr;
    int device_ = 0;
    bool ready_ = false;
    int counter_ = 0;
    int pass_ = 1;
    uint32_t emitter_count_ = 0;
    vornGPU_buffer buffers_[8];  // by Address slot
    unsigned char* paths_ = nullptr;
    std::vector<unsigned char> table_;
    float distributions_[64] = {};
    Launch launch_;
    std::function<void(int)> sleep_;
};
