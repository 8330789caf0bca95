#include "gpu_photons.h"

#include <algorithm>
#include <cstring>

#include "gpu_emitters.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

namespace vorn_optix {
namespace {
struct Xorshift {
    uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
};
Xorshift& generator() {
    static Xorshift g;
    return g;
}
}  // namespace

void photonRandomReset() {
    generator() = Xorshift{};
}

uint32_t photonRandomNext() {
    Xorshift& g = generator();
    const uint32_t t = g.x ^ (g.x << 11);
    g.x = g.y;
    g.y = g.z;
    g.z = g.w;
    g.w = g.w ^ (g.w >> 19) ^ t ^ (t >> 8);
    return g.w;
}
}  // namespace vorn_optix

namespace {

constexpr uint64_t kHalfStore = vornOptix_photons::kStoreBytes / 2;
constexpr uint64_t kHalfSecond = vornOptix_photons::kSecondStoreBytes / 2;
constexpr size_t kStatBytes = 16;
constexpr uint32_t kIndexEntries = 2048;  // 8192 path indices of 4 bytes, in 16-byte entries

template <class T>
void put(unsigned char* at, T v) {
    std::memcpy(at, &v, sizeof(T));
}
template <class T>
T get(const unsigned char* at) {
    T v;
    std::memcpy(&v, at, sizeof(T));
    return v;
}

double stratified(uint32_t i) {
    const double r = static_cast<double>(vorn_optix::photonRandomNext()) / 4294967296.0;
    return (static_cast<double>(i) + r) / static_cast<double>(vornOptix_photons::kPaths);
}

}  // namespace

vornOptix_photons::~vornOptix_photons() {
    release();
}

void vornOptix_photons::attach(vornGPU_memory* memory, vornGPU_status* status, vornOptix_emitters* emitters,
                               int device) {
    memory_ = memory;
    status_ = status;
    emitters_ = emitters;
    device_ = device;
    for (vornGPU_buffer& b : buffers_) {
        b.memory = memory;
        b.status = status;
    }
}

bool vornOptix_photons::wanted(vornScene* scene) const {
    return scene && scene->options.photons != 0;
}

void vornOptix_photons::upload_async(vornGPU_buffer& buffer, const void* host, uint64_t bytes) {
    if (!buffer.data || vornGPU_failed(status_) || bytes == 0) return;
    checkCuda(status_, cudaMemcpyAsync(buffer.data, host, bytes, cudaMemcpyHostToDevice, stream()));
}

uint32_t vornOptix_photons::choose(const float* cumulative, size_t stride, uint32_t n, double u) const {
    if (n == 0) return 0;
    // Four entries per step.
    uint32_t k = 0;
    const auto at = [&](uint32_t i) {
        return static_cast<double>(*reinterpret_cast<const float*>(
            reinterpret_cast<const unsigned char*>(cumulative) + static_cast<size_t>(i) * stride));
    };
    for (; k + 4 <= n - 1; k += 4) {
        if (at(k) >= u) return k;
        if (at(k + 1) >= u) return k + 1;
        if (at(k + 2) >= u) return k + 2;
        if (at(k + 3) >= u) return k + 3;
    }
    for (; k < n - 1; ++k)
        if (at(k) >= u) return k;
    return n - 1;
}

void vornOptix_photons::size_table() {
    emitter_count_ = emitters_ ? emitters_->light_count() : 0;
    const uint64_t bytes = (static_cast<uint64_t>(emitter_count_) + kIndexEntries) * kStatBytes;
    table_.assign(static_cast<size_t>(bytes), 0);
    buffers_[kEmitterTable].resize(bytes);
}

void vornOptix_photons::allocate(vornGPU_scene& params) {
    buffers_[kDistributions].resize(kDistributionBytes);
    buffers_[kStore0].resize(kStoreBytes);
    buffers_[kCounters].resize(kCounterBytes);
    buffers_[kSecond0].resize(kSecondStoreBytes);
    buffers_[kPathStates].resize(kPaths * kPathBytes);
    auto address = [&](Address a, uint64_t plus = 0) {
        return buffers_[a].data ? reinterpret_cast<uint64_t>(buffers_[a].data) + plus : 0;
    };
    params.photon_map[kDistributions] = address(kDistributions);
    params.photon_map[kCounters] = address(kCounters);
    params.photon_map[kStore0] = address(kStore0);
    params.photon_map[kStore1] = address(kStore0, kHalfStore);
    params.photon_map[kSecond0] = address(kSecond0);
    params.photon_map[kSecond1] = address(kSecond0, kHalfSecond);
    params.photon_map[kPathStates] = address(kPathStates);
    if (!paths_) paths_ = static_cast<unsigned char*>(vorn_malloc_aligned(kPaths * kPathBytes, 64));
    if (emitters_) {
        emitters_->clear_changed();
        if (!emitters_->records(device_)) emitters_->add_device(device_);
    }
    size_table();
    params.photon_map[kEmitterTable] = address(kEmitterTable);
    counter_ = 0;
}

void vornOptix_photons::setup_paths(vornScene*, vornGPU_scene& params) {
    if (!paths_) return;
    std::memset(paths_, 0, kPaths * kPathBytes);
    const bool changed = emitters_ && emitters_->take_changed();
    if (changed || emitter_count_ != (emitters_ ? emitters_->light_count() : 0)) {
        size_table();
        params.photon_map[kEmitterTable] = reinterpret_cast<uint64_t>(buffers_[kEmitterTable].data);
    }
    std::fill(table_.begin(), table_.end(), 0);
    const uint32_t n = emitter_count_;
    const vornGPU_emitter* records = emitters_ ? emitters_->records(device_) : nullptr;
    const float* cumulative = records ? &records[0].probability : nullptr;
    vorn_optix::photonRandomReset();
    for (uint32_t i = 0; i < kPaths; ++i) {
        const double u = stratified(i);
        const uint32_t k = cumulative ? choose(cumulative, sizeof(vornGPU_emitter), n, u) : 0;
        uint32_t count = 0;
        if (k < n) {
            unsigned char* counter = table_.data() + static_cast<size_t>(k) * kStatBytes + 12;
            count = get<uint32_t>(counter) + 1;
            put<uint32_t>(counter, count);
        }
        unsigned char* p = paths_ + static_cast<size_t>(i) * kPathBytes;
        const uint32_t s = 8 * count + 10008;
        put<uint32_t>(p + 64, k);
        put<uint32_t>(p + 76, 8);
        put<uint32_t>(p + 96, 1);
        put<float>(p + 100, 0.2f);
        put<float>(p + 104, 0.1f);
        put<float>(p + 108, 0.25f);
        put<float>(p + 112, 0.25f);
        put<uint32_t>(p + 120, s);
        put<uint32_t>(p + 124, s + 1234567);
        put<uint32_t>(p + 128, s + 1);
        put<uint32_t>(p + 132, s);
        put<uint32_t>(p + 136, s + 1);
        put<uint32_t>(p + 140, s);
        put<uint32_t>(p + 252, 0);
    }
    for (uint32_t i = 0; i < kPaths; ++i) {
        unsigned char* p = paths_ + static_cast<size_t>(i) * kPathBytes;
        const uint32_t k = get<uint32_t>(p + 64);
        const uint32_t total =
            k < n ? get<uint32_t>(table_.data() + static_cast<size_t>(k) * kStatBytes + 12) : 0;
        put<uint16_t>(p + 118, static_cast<uint16_t>(total));
    }
    if (buffers_[kCounters].data && !vornGPU_failed(status_))
        checkCuda(status_, cudaMemsetAsync(buffers_[kCounters].data, 0, kCounterBytes, stream()));
    upload_async(buffers_[kPathStates], paths_, kPaths * kPathBytes);
    upload_async(buffers_[kEmitterTable], table_.data(), table_.size());
    counter_ = 0;
    params.flags &= static_cast<uint8_t>(~1u);
}

void vornOptix_photons::update_guides(vornScene*, int pass, vornGPU_scene& params) {
    float* P0 = distributions_;
    float* P1 = distributions_ + 16;
    float* S0 = distributions_ + 32;
    float* S1 = distributions_ + 48;
    if (pass <= 1) {
        for (int k = 0; k < 16; ++k) {
            P0[k] = P1[k] = 0.0625f;
            S0[k] = S1[k] = 0;
        }
    } else {
        const float e = 10.0f / static_cast<float>(pass + 1000);
        auto spread = [&](const float* S, float* P) {
            for (int k = 0; k < 16; ++k) {
                const float left = k > 0 ? S[k - 1] : 0.0f, right = k < 15 ? S[k + 1] : 0.0f;
                P[k] = S[k] + e * left + e * right;
            }
            float sum = 0;
            for (int k = 0; k < 16; ++k) sum += P[k];
            const float floor = sum > 0 ? 0.01f * sum : 0.1f;
            for (int k = 0; k < 16; ++k) P[k] = (P[k] + floor) / (sum + 16 * floor);
        };
        spread(S0, P0);
        spread(S1, P1);
    }
    for (int k = 0; k < 32; ++k) S0[k] *= 0.9f;  // S0 and S1 lie together
    upload_async(buffers_[kDistributions], distributions_, kDistributionBytes);

    ++counter_;
    const int K = pass < 256 ? 64 : 256;
    if (counter_ == K - 1 && buffers_[kEmitterTable].data && !vornGPU_failed(status_))
        checkCuda(status_, cudaMemcpyAsync(table_.data(), buffers_[kEmitterTable].data, table_.size(),
                                           cudaMemcpyDeviceToHost, stream()));
    if (counter_ == K)
        reselect(params);
    else
        params.flags &= static_cast<uint8_t>(~1u);
}

void vornOptix_photons::reselect(vornGPU_scene& params) {
    if (emitters_) {
        emitters_->clear_changed();
        if (!emitters_->records(device_)) emitters_->add_device(device_);
    }
    const uint32_t n = emitter_count_;
    std::vector<double> weights(n);
    double W = 0;
    for (uint32_t k = 0; k < n; ++k) {
        unsigned char* r = table_.data() + static_cast<size_t>(k) * kStatBytes;
        float x = get<float>(r), y = get<float>(r + 4), z = get<float>(r + 8);
        if (x > kHalveAbove) {
            x *= 0.5f;
            y *= 0.5f;
            z *= 0.5f;
            put<float>(r, x);
            put<float>(r + 4, y);
            put<float>(r + 8, z);
        }
        weights[k] = static_cast<double>(z) * static_cast<double>(y) / (static_cast<double>(x) + 1e-10);
        W += weights[k];
    }
    const double t = 0.05 * W + 1e-10;
    std::vector<float> cumulative(n);
    double running = 0;
    for (uint32_t k = 0; k < n; ++k) {
        running += weights[k] + t;
        cumulative[k] = static_cast<float>(running / (static_cast<double>(n) * t + W));
        put<uint32_t>(table_.data() + static_cast<size_t>(k) * kStatBytes + 12, 0);
    }
    bool moved = false;
    unsigned char* indices = table_.data() + static_cast<size_t>(n) * kStatBytes;
    for (uint32_t j = 0; j < kPaths; ++j) {
        const double u = stratified(j);
        const uint32_t m = n ? choose(cumulative.data(), sizeof(float), n, u) : 0;
        put<uint32_t>(indices + 4 * static_cast<size_t>(j), m);
        if (m < n) {
            unsigned char* counter = table_.data() + static_cast<size_t>(m) * kStatBytes + 12;
            put<uint32_t>(counter, get<uint32_t>(counter) + 1);
        }
        if (paths_) {
            unsigned char* p = paths_ + static_cast<size_t>(j) * kPathBytes + 64;
            if (get<uint32_t>(p) != m) {
                put<uint32_t>(p, m);
                moved = true;
            }
        }
    }
    upload_async(buffers_[kEmitterTable], table_.data(), table_.size());
    counter_ = 0;
    if (moved)
        params.flags |= 1u;
    else
        params.flags &= static_cast<uint8_t>(~1u);
}

void vornOptix_photons::photon_pass(vornScene* scene, int pass, vornGPU_scene& params) {
    if (!ready_) {
        allocate(params);
        setup_paths(scene, params);
        ready_ = true;
    } else if (pass == 1) {
        setup_paths(scene, params);
    }
    update_guides(scene, pass, params);
    if (launch_.parameters && launch_.parameters->data && !vornGPU_failed(status_))
        checkCuda(status_, cudaMemcpyAsync(launch_.parameters->data, &params,
                                           std::min<uint64_t>(sizeof(params), launch_.parameters->size),
                                           cudaMemcpyHostToDevice, stream()));
    if (buffers_[kStore0].data && !vornGPU_failed(status_))
        checkCuda(status_, cudaMemsetAsync(buffers_[kStore0].data, 0, kStoreBytes, stream()));
    if (!launch_.launch || !launch_.launch()) {
        vorn_critical("GPU photon mapping failed\n");
        if (sleep_)
            sleep_(2000);
        else
            vorn_sleep(2000);
    }
    if (buffers_[kDistributions].data && !vornGPU_failed(status_))
        checkCuda(status_, cudaMemcpyAsync(distributions_, buffers_[kDistributions].data, kDistributionBytes,
                                           cudaMemcpyDeviceToHost, stream()));
}

bool vornOptix_photons::run(vornScene* scene, vornGPU_scene& params) {
    if (!launch_.launch) {
        params.flags &= static_cast<uint8_t>(~1u);
        return false;
    }
    photon_pass(scene, pass_, params);
    return true;
}

void vornOptix_photons::clear(vornGPU_scene& params) {
    ready_ = false;
    for (int i : {kStore0, kStore1, kPathStates}) params.photon_map[i] = 0;  // 608, 616 and 648
    params.flags &= static_cast<uint8_t>(~1u);
}

void vornOptix_photons::release() {
    for (vornGPU_buffer& b : buffers_) b.free();
    ready_ = false;
    if (paths_) vorn_free_aligned(paths_);
    paths_ = nullptr;
    table_.clear();
    table_.shrink_to_fit();
}
