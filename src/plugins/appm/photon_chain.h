#pragma once
// Markov chains of the photon tracer and the choice of their light sources.

#include <cstdint>
#include <vector>

#include "random.h"

namespace vorn::appm {

constexpr int kChainCount = 256;
constexpr int kSampleDimensions = 8;

// One chain; 256 bytes so that no two chains share a cache line.
struct alignas(64) PhotonChain {
    float current[kSampleDimensions];   // numbers the photon tracer consumes first
    float accepted[kSampleDimensions];  // the last accepted state
    int32_t light;
    uint32_t visible_count;  // uniform proposals that stored a photon (accumulated)
    uint32_t path_count;     // paths traced (accumulated)
    uint32_t paths_this_pass;
    uint32_t full_tries, full_accepts;
    uint32_t emission_tries, emission_accepts;
    uint16_t waiting;  // 1: no mutations until a uniform proposal stores a photon
    float full_size, emission_size;
    float full_acceptance, emission_acceptance;
    VectorGenerator vector;
    uint32_t scalar;   // chain_scalar_next state
    uint32_t scalar2;  // scalar + 1234567
    float stored_power;
    uint8_t reserved[112];
};
static_assert(sizeof(PhotonChain) == 256, "a chain record is 256 bytes");

// Seed of chain k in a pass: (photons per pass / 256) x (k + 256 pass) + 10000.
inline uint32_t chain_seed(uint32_t photons_per_pass, int chain, int pass) {
    return (photons_per_pass / kChainCount) * static_cast<uint32_t>(chain + kChainCount * pass) + 10000u;
}

// Gives the chain its light and starts it afresh (waiting, default mutation sizes).
void reset_chain(PhotonChain& chain, int light, uint32_t photons_per_pass, int index, int pass);

// Cumulative light-selection table from the lights' powers: every light gets a floor of 5 % of
// the mean so that dim lights keep some chains.
std::vector<float> initial_light_table(const std::vector<float>& powers);
// The first light l with u <= table[l] (the last light when none).
int pick_light(const std::vector<float>& table, float u);
// Light of every chain from the table and a generator: chain k takes u = x 2^-40 + k / 256.
template <class Next>
void assign_initial_lights(const std::vector<float>& table, Next&& next, int32_t lights[kChainCount]) {
    for (int k = 0; k < kChainCount; ++k) {
        const double u = static_cast<double>(next()) * (1.0 / 1099511627776.0) + k / 256.0;
        lights[k] = pick_light(table, static_cast<float>(u));
    }
}

// Pass end: per-light photon weights (written to factors) from the chains' statistics, and,
// with three lights or more, chains moved towards the lights that proved important.
void reassign_lights(PhotonChain* chains, int light_count, std::vector<float>& factors);

}  // namespace vorn::appm
