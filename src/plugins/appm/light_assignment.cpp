/*
 * Distributes photon chains over the lights. An initial table made from the light powers is
 * searched by pick_light, and reset_chain puts a chain on a light with its counters at zero.
 * Later, reassign_lights sums those counters by light and moves some chains towards the lights
 * whose photons prove useful.
 */
#include <algorithm>

#include "photon_chain.h"

namespace vorn::appm {

void reset_chain(PhotonChain& c, int light, uint32_t photons_per_pass, int index, int pass) {
    for (int d = 0; d < kSampleDimensions; ++d) c.current[d] = c.accepted[d] = 0.0f;
    c.light = light;
    c.visible_count = c.path_count = c.paths_this_pass = 0;
    c.full_tries = c.full_accepts = c.emission_tries = c.emission_accepts = 0;
    c.waiting = 1;
    c.full_size = 0.2f;
    c.emission_size = 0.1f;
    c.full_acceptance = 0.25f;
    c.emission_acceptance = 0.25f;
    c.stored_power = 0.0f;
    const uint32_t g = chain_seed(photons_per_pass, index, pass);
    c.vector.lane[0] = g + 1;
    c.vector.lane[1] = g;
    c.vector.lane[2] = g + 1;
    c.vector.lane[3] = g;
    c.scalar = g;
    c.scalar2 = g + 1234567u;
}

std::vector<float> initial_light_table(const std::vector<float>& powers) {
    const size_t n = powers.size();
    std::vector<float> table(n);
    double total = 0.0;
    for (float p : powers) total += p;
    double sum_w = 0.0;
    std::vector<double> w(n);
    for (size_t l = 0; l < n; ++l) {
        w[l] = total > 0.0 ? powers[l] / total : 0.0;
        sum_w += w[l];
    }
    // A floor of 5 % keeps dim lights selectable. Powers 3 and 1 give shares 0.75 and 0.25, and
    // the table 0.8 / 1.1 = 0.727 and 1.
    const double h = 0.05 * sum_w + 1e-10;
    const double norm = n * h + sum_w + 1e-10;
    double run = 0.0;
    for (size_t l = 0; l < n; ++l) {
        run += w[l] + h;
        table[l] = static_cast<float>(run / norm);
    }
    return table;
}

int pick_light(const std::vector<float>& table, float u) {
    const int n = static_cast<int>(table.size());
    for (int l = 0; l < n; ++l)
        if (u <= table[l]) return l;
    // Catches a u above the last entry, which can end just under 1; an empty table gives -1.
    return n - 1;
}

void reassign_lights(PhotonChain* chains, int n, std::vector<float>& factors) {
    factors.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
    if (n <= 0) return;
    std::vector<double> P(n, 0.0), V(n, 0.0), N(n, 0.0), E(n, 0.0);
    for (int k = 0; k < kChainCount; ++k) {
        const PhotonChain& c = chains[k];
        if (c.light < 0 || c.light >= n) continue;
        P[c.light] += c.path_count;
        V[c.light] += c.visible_count;
        N[c.light] += c.paths_this_pass;
        E[c.light] += c.stored_power;
    }
    std::vector<double> importance(n);
    double S = 0.0;
    for (int l = 0; l < n; ++l) {
        // The visible share of a light's paths divided by its paths in this pass: 50 visible of
        // 200, with 100 this pass, give 0.0025. The small terms keep a light without chains at 0.
        const double f = V[l] / ((N[l] + 1e-10) * (P[l] + 1e-10));
        factors[l] = static_cast<float>(f);
        importance[l] = E[l] / (P[l] + 1e-10) * f;
        S += importance[l];
    }
    // With one or two lights the factors are filled in but no chain moves.
    if (n < 3) return;
    const double floor = 0.01 * S + 1e-10;
    std::vector<double> table(n);
    double run = 0.0;
    for (int l = 0; l < n; ++l) {
        run += importance[l] + floor;
        table[l] = run / (n * floor + S + 1e-10);
    }
    for (int k = 0; k < kChainCount; ++k) {
        PhotonChain& c = chains[k];
        const float m = chain_scalar_next(c.scalar);
        if (m >= 0.5f) continue;
        // For m from 0 up to 0.5 the target stays within the chain's own 1/256 slot: k = 64 and m
        // = 0.25 give 0.252. Chains thus spread evenly over the table.
        const double target = k / 256.0 + m / 128.0;
        int light = n - 1;
        for (int l = 0; l < n; ++l)
            if (table[l] >= target) {
                light = l;
                break;
            }
        // Counters restart only on a change of light; otherwise the new light would be credited
        // with the old one's paths in the next sums.
        if (light != c.light) {
            c.light = light;
            c.waiting = 1;
            c.stored_power = 0.0f;
            c.path_count = 0;
            c.paths_this_pass = 0;
            c.visible_count = 0;
        }
    }
}

}  // namespace vorn::appm
