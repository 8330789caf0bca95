#include "indirect_dcm.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "geometry_providers.h"
#include "render_session.h"
#include "sensor_point_simulation.h"
#include "vorn/bsdf.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "weather/sky_division.h"

namespace render {
namespace {

constexpr double pi = 3.14159265358979323846;
// Beyond this many vertices a path is ended whatever its weight (Russian roulette ends nearly all
// long before).
constexpr int max_vertices = 256;
// Reflections before Russian roulette starts.
constexpr int roulette_after = 3;
// Contributions below this (per unit source, luminance) take their shadow ray by chance; a first
// reflection off a light surface in the sun is about 0.5.
constexpr double shadow_threshold = 0.2;
// Offset of shadow-ray origins off the surface, in metres.
constexpr double shadow_offset = 1e-4;
// Side of the cells of the visibility table, in metres, by default: small against a window, large
// enough that the first round sends many rays from each.
constexpr double visibility_cell = 0.25;
// The side the sun directions' cells take: in a zone's room 0.25 m cells spent more in learning
// than the finer cells saved afterwards.
constexpr double sun_cell = 0.5;
// Strata per side of the first chunk of a group when a table learns (a quarter of a chunk's
// paths): enough for the table to learn its cells, which every later chunk then uses. The chunk
// is an unbiased estimate like the others, only noisier.
constexpr int learning_strata = 8;
// One in this many of the sources that were always blocked from the vertex's cell take their
// shadow ray there.
constexpr unsigned guided_stride = 16;
// One in this many of those blocked throughout (for every one of at least
// VisibilityTable::settled_after rays): in the open-plan floor of genzonedcm_bench one in 64 sent a
// quarter of all shadow rays for 254 passes in 65 million (a few parts in 100,000 of the light),
// so they go far more rarely.
constexpr unsigned settled_stride = 256;
// Sun directions of a patch per shadow ray an open patch sends towards them at a vertex.
constexpr std::size_t sun_draw_share = 32;
// Bytes the table's records may take (twice: what this round finds, and the guide).
constexpr std::size_t visibility_budget = std::size_t{16} << 20;

double luminance(const vornColor& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Whether every one of n values is +0 or -0 (what `!= 0.0` finds in none of them), from their
// bits ORed together, eight values a step and without a branch: a path of a year's sun
// directions looks through thousands of slots for its few lit ones.
bool all_zero(const double* values, std::size_t n) {
    std::uint64_t bits = 0;
    std::size_t j = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const auto at = [values](std::size_t k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
    };
    // Eight values a step into four sums of their own, so that no OR waits for the one before.
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    for (; j + 8 <= n; j += 8) {
        a = _mm_or_si128(a, at(j));
        b = _mm_or_si128(b, at(j + 2));
        c = _mm_or_si128(c, at(j + 4));
        d = _mm_or_si128(d, at(j + 6));
    }
    for (; j + 2 <= n; j += 2) a = _mm_or_si128(a, at(j));
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    bits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_or_si128(any, _mm_unpackhi_epi64(any, any))));
#endif
    for (; j < n; ++j) {
        std::uint64_t b;
        std::memcpy(&b, values + j, sizeof b);
        bits |= b;
    }
    return (bits << 1) == 0;  // the sign bits out
}

bool finite(const vornColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

bool stop_requested(const vornScene* scene) {
    return scene && scene->stop_request.load(std::memory_order_relaxed) != 0;
}

// A visibility ray along a unit direction (set_visibility without normalising it again).
inline void aim(vornRay& ray, const vornVector& from, const vornVector& unit, double near_distance,
                double far_distance) {
    ray.reset();
    ray.origin = from;
    ray.direction = unit;
    ray.min_distance = near_distance;
    ray.max_distance = far_distance;
    ray.type = VORN_RAY_VISIBILITY;
}

// The visibility rays from a group's members towards one path's first hit.
struct MemberProbes {
    std::vector<std::size_t> members;
    std::vector<vornVector> origins, directions;
    std::vector<double> far;
    std::vector<std::uint8_t> blocked;
    void clear() {
        members.clear();
        origins.clear();
        directions.clear();
        far.clear();
    }
    void add(std::size_t member, const vornVector& from, const vornVector& unit, double far_distance) {
        members.push_back(member);
        origins.push_back(from);
        directions.push_back(unit);
        far.push_back(far_distance);
    }
};

// Per source the sums of a point's chunk means and of their squares, each weighted by its
// chunk's share of a full chunk's paths (a learning chunk has fewer), and the weights' sum.
struct PointStatistics {
    std::vector<double> sum, sum_squares;
    int chunks = 0;
    double weight = 0.0;
    // The same for the slots' weighted total (IndirectDcmSettings::total_weights), and each
    // chunk's total.
    double total = 0.0, total_squares = 0.0;
    std::vector<double> totals;
};

// A chunk of a group of neighbouring points: each member sends its paths, and every path whose
// first hit is a diffuse surface counts for all members that see that hit (below). `chunk` is the
// group's chunk number (it seeds the paths); the members are those of the group that still want
// chunks, so that a point that needs more does not take the whole group along. The members share
// the chunk's paths by the balance heuristic over themselves, which keeps every member's chunk
// mean unbiased whoever else takes part.
struct Work {
    std::size_t group;
    int chunk;
    std::vector<std::size_t> members;
};

// Where a path first met a surface, and whether that surface's light is the same towards every
// member: only diffuse components, so what leaves it does not depend on the way the path came.
struct FirstHit {
    bool shareable = false;
    vornVector point, normal;  // normal on the side the path came from
};

bool diffuse_only(vornBSDF& bsdf) {
    constexpr unsigned directional =
        VORN_BSDF_TRANSMIT | VORN_BSDF_GLOSSY | VORN_BSDF_MIRROR | VORN_BSDF_MEASURING | VORN_BSDF_TERMINAL;
    int components = 0;
    for (int i = 0; i < bsdf.count(); ++i) {
        const vornBSDF_sampler* s = bsdf.sampler(i);
        if (s->flags & VORN_BSDF_VALUE) continue;
        if (s->flags & directional) return false;
        ++components;
    }
    return components > 0;
}

// One round: the chunks of the work list, each cut into items of one member's paths (all of them,
// or a share of their strata rows when the round has few chunks), taken by the threads one at a
// time from a shared counter, so that a group's chunk runs on as many threads as it has items and
// no round waits long for its last chunk. Each item's paths give every member of its chunk sums
// of their own, which go into the chunk's in the items' order, and a finished chunk's means go
// into its members' statistics in the order of the group's chunks: floating-point sums depend on
// their order, and so the coefficients would on which thread finished first.
class ChunkSimulation : public sensor_point_simulation::Simulation {
public:
    ChunkSimulation(const std::vector<vornVector>& positions, const std::vector<std::size_t>& normal_indices,
                    const std::vector<vornVector>& normals, const IndirectSources& sources, bool ground,
                    const IndirectDcmSettings& settings, const std::vector<std::vector<std::size_t>>& groups,
                    const std::vector<Work>& work, std::vector<PointStatistics>& statistics,
                    std::atomic<std::size_t>& paths, VisibilityTable* table)
        : positions_(positions),
          normal_indices_(normal_indices),
          normals_(normals),
          sources_(sources),
          ground_(ground),
          settings_(settings),
          groups_(groups),
          work_(work),
          statistics_(statistics),
          paths_(paths),
          table_(table),
          slots_(sources.size() + (ground ? 1 : 0)),
          locks_(64),
          groups_in_(groups.size()),
          next_of_group_(work.size(), none) {
        std::size_t member_paths = 0;
        for (const Work& w : work) member_paths += w.members.size();
        // About four items a worker at least, each of at least one row of strata (the workers of
        // the fixed cut, so that the items' streams do not depend on the machine).
        const std::size_t wanted = 4 * static_cast<std::size_t>(work_cut_workers);
        parts_ = static_cast<int>(std::clamp<std::size_t>(
            (wanted + std::max<std::size_t>(1, member_paths) - 1) / std::max<std::size_t>(1, member_paths), 1,
            static_cast<std::size_t>(learning_strata)));
        first_item_.reserve(work.size() + 1);
        std::size_t items = 0;
        for (const Work& w : work) {
            first_item_.push_back(items);
            items += w.members.size() * static_cast<std::size_t>(parts_);
        }
        first_item_.push_back(items);
        // Each group's chunks in the order of the work list (their chunk numbers').
        std::vector<std::size_t> last(groups.size(), none);
        for (std::size_t w = 0; w < work.size(); ++w) {
            GroupSums& g = groups_in_[work[w].group];
            if (last[work[w].group] == none)
                g.next_item = first_item_[w];
            else
                next_of_group_[last[work[w].group]] = w;
            last[work[w].group] = w;
        }
    }

    bool prepare(vornScene& scene, std::size_t) override {
        scene_ = &scene;
        return true;
    }

    std::size_t work_items(std::size_t, unsigned) const override { return first_item_.back(); }

    void compute(int, int, vornRay& ray, const std::vector<vornVector>&, const std::vector<std::size_t>&,
                 const std::vector<vornVector>&, std::size_t block_count, std::size_t,
                 std::atomic<std::size_t>& counter, const ProgressFunction& progress) override {
        // The members' sums of the item, kept zero between items: only the slots an item touched
        // travel on (a year's thousands of sun directions made every item's whole sums, copied
        // per member, cost more than its paths). Slot by slot, the members' values side by side
        // (slot j of member i at j x members + i): a path adds its few lit slots to every member
        // that shares it, and member by member those adds met a cold cache line each.
        std::vector<double> sums;
        std::vector<double> tail(slots_, 0.0);
        std::vector<char> touched(slots_, 0);
        std::vector<std::uint32_t> touched_list;
        const std::size_t total = block_count;
        const sensor_point_simulation::BlockRange range{total, total, 1, &counter};
        for (sensor_point_simulation::BlockRange::Cursor item(range); !item.exhausted(); item.next()) {
            if (item.end() == item.begin() || stop_requested(scene_)) break;
            const std::size_t k = item.begin();
            const std::size_t w = work_of(k);
            const std::vector<std::size_t>& members = work_[w].members;
            const std::size_t m = (k - first_item_[w]) / static_cast<std::size_t>(parts_);
            const int part = static_cast<int>((k - first_item_[w]) % static_cast<std::size_t>(parts_));
            const std::size_t width = members.size();
            if (sums.size() < width * slots_) sums.resize(width * slots_, 0.0);
            touched_list.clear();
            const int paths =
                member_paths(ray, work_[w], m, part, sums, tail, touched, touched_list, progress, total);
            if (paths < 0) break;  // stopped
            paths_.fetch_add(static_cast<std::size_t>(paths));
            // A lone member's paths go straight into its sums.
            if (members.size() == 1)
                for (std::size_t j = 0; j < slots_; ++j)
                    if (sums[j] != 0.0 && !touched[j]) {
                        touched[j] = 1;
                        touched_list.push_back(static_cast<std::uint32_t>(j));
                    }
            ItemSums out;
            out.indices = touched_list;
            const std::size_t t = touched_list.size();
            out.values.resize(width * t);
            for (std::size_t q = 0; q < t; ++q) {
                double* row = sums.data() + touched_list[q] * width;
                for (std::size_t i = 0; i < width; ++i) {
                    out.values[i * t + q] = row[i];
                    row[i] = 0.0;
                }
            }
            for (std::uint32_t j : touched_list) touched[j] = 0;
            add(k, w, std::move(out));
            const double fraction = done_.step(total);
            if (progress) progress(fraction);
        }
        if (progress) progress(1.0);
    }

    void finish() override {}

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // What an item's paths gave the members of its chunk: the slots they touched, and per member
    // its values of those (members x indices.size()).
    struct ItemSums {
        std::vector<std::uint32_t> indices;
        std::vector<double> values;
    };

    // A group's chunk that is being summed: the item it waits for next, what the items before it
    // gave each member, and the items finished before their turn.
    struct GroupSums {
        std::size_t next_item = none;
        std::vector<double> sums;  // members x slots
        std::map<std::size_t, ItemSums> early;
    };

    // A full chunk's strata per side for the group of w: the zone samples' own where they have them.
    int full_strata(const Work& w) const {
        const bool relaxed = groups_[w.group][0] >= settings_.relaxed_from && settings_.relaxed_strata > 0;
        return std::max(1, relaxed ? settings_.relaxed_strata : settings_.strata);
    }

    int strata(const Work& w) const {
        return w.chunk == 0 && sources_.first_round() == IndirectSources::FirstRound::learning_chunk
                   ? std::min(learning_strata, full_strata(w))
                   : full_strata(w);
    }

    // Item k of chunk w: in its turn its sums go into the chunk's, and those of the items that
    // finished early and are next after it; otherwise it waits with its sums (taken from `sums`).
    void add(std::size_t k, std::size_t w, ItemSums&& sums) {
        GroupSums& g = groups_in_[work_[w].group];
        std::lock_guard<std::mutex> lock(locks_[work_[w].group % locks_.size()]);
        if (k != g.next_item) {
            g.early.emplace(k, std::move(sums));
            return;
        }
        take(g, w, sums);
        while (!g.early.empty() && g.early.begin()->first == g.next_item) {
            auto node = g.early.extract(g.early.begin());
            const std::size_t item = node.key();
            take(g, work_of(item), node.mapped());
        }
    }

    std::size_t work_of(std::size_t item) const {
        return static_cast<std::size_t>(std::upper_bound(first_item_.begin(), first_item_.end(), item) -
                                        first_item_.begin() - 1);
    }

    // The next item of the group's chunk w; after the chunk's last, its sums become the members'
    // chunk means (each member's paths of all the items, strata x strata).
    void take(GroupSums& g, std::size_t w, const ItemSums& sums) {
        const std::vector<std::size_t>& members = work_[w].members;
        if (g.sums.empty()) g.sums.assign(members.size() * slots_, 0.0);
        const std::size_t t = sums.indices.size();
        for (std::size_t i = 0; i < members.size(); ++i) {
            double* to = g.sums.data() + i * slots_;
            const double* from = sums.values.data() + i * t;
            for (std::size_t q = 0; q < t; ++q) to[sums.indices[q]] += from[q];
        }
        if (++g.next_item < first_item_[w + 1]) return;
        g.next_item = next_of_group_[w] == none ? none : first_item_[next_of_group_[w]];
        const int side = strata(work_[w]), full = full_strata(work_[w]);
        const int paths = side * side;
        // A chunk of fewer paths is a noisier mean: it weighs as its share of the paths.
        const double weight = static_cast<double>(paths) / (full * full);
        for (std::size_t i = 0; i < members.size(); ++i) {
            PointStatistics& s = statistics_[members[i]];
            const double* from = g.sums.data() + i * slots_;
            double total = 0.0;
            for (std::size_t j = 0; j < slots_; ++j) {
                const double mean = from[j] / paths;
                s.sum[j] += weight * mean;
                s.sum_squares[j] += weight * mean * mean;
                if (j < settings_.total_weights.size()) total += settings_.total_weights[j] * mean;
            }
            s.total += weight * total;
            s.total_squares += weight * total * total;
            if (!settings_.total_weights.empty()) s.totals.push_back(total);
            ++s.chunks;
            s.weight += weight;
        }
        g.sums.clear();
    }

    // The paths of member m of a chunk in its rows of strata of the given part, added per member
    // of the chunk; their number, or -1 when a stop came. A path whose first hit x is a diffuse surface adds
    // its light to every member k in proportion to g_k = cos_k cos_x / d_k^2 where k sees x first (0
    // elsewhere): g_k / pi is the density with which member k's own cosine-weighted paths hit x first, so
    // this is the balance heuristic over the members' samplings, and each member's sum stays unbiased. Other
    // paths count for their own member only. The slots they touch go into touched_list (marked in
    // touched); sums holds slot j of member k at j x count + k.
    int member_paths(vornRay& ray, const Work& w, std::size_t m, int part, std::vector<double>& sums,
                     std::vector<double>& tail, std::vector<char>& touched,
                     std::vector<std::uint32_t>& touched_list, const ProgressFunction& progress,
                     std::size_t total) const {
        const std::vector<std::size_t>& members = w.members;
        const std::size_t count = members.size();
        vornVector n = normals_[normal_indices_[members[0]]];
        n.normalize();
        vornVector t1, t2;
        vorn_frame(n, t1, t2);
        // Each item its own stream, whatever thread runs it: the run repeats exactly.
        if (ray.random) {
            const uint64_t chunk_seed =
                mix(settings_.seed ^ mix(groups_[w.group][0] * 1000003ULL + static_cast<uint64_t>(w.chunk)));
            const uint64_t item = m * static_cast<uint64_t>(parts_) + static_cast<uint64_t>(part);
            ray.random->seed(item == 0 ? chunk_seed : mix(chunk_seed + item), groups_[w.group][0]);
        }
        const int strata = this->strata(w);
        const int rows_from = part * strata / parts_, rows_to = (part + 1) * strata / parts_;
        const size_t level = ray.scratch_level();
        std::vector<double> g(count);
        MemberProbes probes;
        std::vector<std::size_t> lit;
        lit.reserve(slots_);
        std::vector<std::pair<std::size_t, double>> sharing;  // the members a path is shared with
        sharing.reserve(count);
        // Never below a point's square: a path that began below it (away from the scene's
        // origin the square stands off the point by more than 1e-4 m) met the square first, and
        // then shared nothing with the group. The members' origins once for all the item's paths.
        std::vector<vornVector> origins(count);
        for (std::size_t k = 0; k < count; ++k) origins[k] = sample_origin(members[k]);
        const vornVector origin = origins[m];
        // The workers pass on one report in so many calls: a call every few paths keeps the
        // reports close when a round has few items a worker.
        const int item_paths = (rows_to - rows_from) * strata;
        auto report_paths = [&](int done_paths) {
            if (!progress || done_paths % 16 != 0 || done_paths >= item_paths) return;
            const double within = static_cast<double>(done_paths) / static_cast<double>(item_paths);
            progress(done_.at(total, within));
        };
        for (int a = rows_from; a < rows_to; ++a)
            for (int b = 0; b < strata; ++b) {
                if (stop_requested(scene_)) {
                    ray.release_scratch_to(level);
                    return -1;
                }
                const double u = (a + ray.uniform()) / strata, turns = (b + ray.uniform()) / strata;
                const double r = std::sqrt(u);
                double sine, cosine;
                vorn_sincos_turns(turns, sine, cosine);
                vornVector d = t1 * (r * cosine) + t2 * (r * sine) + n * std::sqrt(std::max(0.0, 1.0 - u));
                d.normalize();
                if (count == 1) {
                    path(ray, origin, d, sums, nullptr);
                    ray.release_scratch_to(level);
                    report_paths((a - rows_from) * strata + b + 1);
                    continue;
                }
                FirstHit first;
                path(ray, origin, d, tail, &first);
                // Only the sources the path carried light of are shared out (a path that carried
                // none needs no visibility rays to share nothing).
                lit.clear();
                // Blocks of slots at a time: of a year's thousands of sun directions a path lights
                // a few, and slot by slot the search took as long as the path.
                for (std::size_t j0 = 0; j0 < slots_; j0 += 16) {
                    const std::size_t j1 = std::min(slots_, j0 + 16);
                    if (all_zero(tail.data() + j0, j1 - j0)) continue;
                    for (std::size_t j = j0; j < j1; ++j)
                        if (tail[j] != 0.0) lit.push_back(j);
                }
                if (lit.empty()) {
                    ray.release_scratch_to(level);
                    report_paths((a - rows_from) * strata + b + 1);
                    continue;
                }
                for (std::size_t j : lit)
                    if (!touched[j]) {
                        touched[j] = 1;
                        touched_list.push_back(static_cast<std::uint32_t>(j));
                    }
                double weights = 0.0;
                if (first.shareable) {
                    vornRay* probe = ray.new_ray(VORN_RAY_VISIBILITY);
                    // The members facing x on its front; each other one sees x only with nothing
                    // in between, asked for all of them at once (their rays end at x, close
                    // together, and are traced together).
                    probes.clear();
                    for (std::size_t k = 0; k < count; ++k) {
                        g[k] = 0.0;
                        const vornVector& from = origins[k];
                        vornVector to = first.point - from;
                        const double d2 = to.dot(to);
                        if (!(d2 > 0.0)) continue;
                        const double distance = std::sqrt(d2);
                        to = to * (1.0 / distance);
                        const double cos_k = n.dot(to), cos_x = -first.normal.dot(to);
                        if (cos_k <= 0.0 || cos_x <= 0.0) continue;
                        if (k != m) {
                            if (!probe || distance <= 2e-4) continue;
                            probes.add(k, from, to, distance - 1e-4);
                        }
                        g[k] = cos_k * cos_x / d2;
                    }
                    if (!probes.members.empty()) {
                        probes.blocked.resize(probes.members.size());
                        aim(*probe, origin, n, 1e-5, 1e20);
                        probe->occluded_many(probes.members.size(), probes.origins.data(),
                                             probes.directions.data(), probes.far.data(),
                                             probes.blocked.data());
                        for (std::size_t i = 0; i < probes.members.size(); ++i)
                            if (probes.blocked[i]) g[probes.members[i]] = 0.0;
                    }
                    for (std::size_t k = 0; k < count; ++k) weights += g[k];
                }
                if (weights > 0.0 && g[m] > 0.0) {
                    sharing.clear();
                    for (std::size_t k = 0; k < count; ++k)
                        if (g[k] > 0.0) sharing.push_back({k, g[k] / weights});
                    for (std::size_t j : lit) {
                        double* row = sums.data() + j * count;
                        const double t = tail[j];
                        for (const auto& [k, f] : sharing) row[k] += f * t;
                    }
                } else {
                    for (std::size_t j : lit) sums[j * count + m] += tail[j];
                }
                for (std::size_t j : lit) tail[j] = 0.0;
                ray.release_scratch_to(level);
                report_paths((a - rows_from) * strata + b + 1);
            }
        return item_paths;
    }

    // 1e-4 m off the point along its normal, or where its square lies when that stands off it
    // by more (away from the scene's origin).
    vornVector sample_origin(std::size_t i) const {
        const SensorPointSample s = sensor_point_sample(positions_, normal_indices_, normals_, i);
        return positions_[i] + s.normal * std::max(1e-4, (s.origin - positions_[i]).dot(s.normal));
    }

    // One path from the point (cosine-weighted first direction, so irradiance = pi x radiance).
    // With `first`, notes where the path first met a surface.
    void path(vornRay& ray, const vornVector& origin, const vornVector& direction, std::vector<double>& sums,
              FirstHit* first) const {
        vornRay* probe = ray.new_ray(VORN_RAY_VISIBILITY);
        vornRay* r = ray.new_ray(VORN_RAY_DIFFUSE);
        if (!probe || !r) return;
        r->origin = origin;
        r->direction = direction;
        r->min_distance = 1e-5;
        r->max_distance = 1e20;
        vornColor T(static_cast<float>(pi));
        int reflections = 0;
        // Whether what the path finds on leaving was taken already (see IndirectSources::escaped).
        bool covered = true;
        for (int vertex = 0; vertex < max_vertices; ++vertex) {
            if (!r->intersect()) {
                // Left the scene: the ground patch below the horizon, of radiance 1 / (2 pi) per
                // unit emission, counts once the light has been reflected on the way.
                if (ground_ && reflections > 0 && r->direction.z < 0.0)
                    sums[slots_ - 1] += luminance(T) / (2.0 * pi);
                sources_.escaped(*r, T, covered, sums.data());
                return;
            }
            if (!r->hit_shader) return;
            vornBSDF bsdf(*r);
            vorn_shader_bsdf(bsdf, *r);
            if (first && vertex == 0) {
                first->shareable = diffuse_only(bsdf);
                first->point = r->hit_point;
                first->normal = r->geometric_normal;
            }

            bool direct = false;
            float total = 0.0f;
            for (int i = 0; i < bsdf.count(); ++i) {
                const vornBSDF_sampler* s = bsdf.sampler(i);
                if (s->flags & VORN_BSDF_VALUE) continue;
                if (s->flags & VORN_BSDF_DIRECT) direct = true;
                total += std::max(0.1f, s->weight);
            }
            const bool lit = direct && sources_.size() > 0;
            if (lit) sources_.reflect_guided(*r, bsdf, T, *probe, sums.data(), table_);
            if (total <= 0.0f) return;

            // Go on through one component, chosen by its selection weight.
            int chosen = -1;
            float pick = r->uniform() * total;
            for (int i = 0; i < bsdf.count() && chosen < 0; ++i) {
                const vornBSDF_sampler* s = bsdf.sampler(i);
                if (s->flags & VORN_BSDF_VALUE) continue;
                pick -= std::max(0.1f, s->weight);
                if (pick < 0.0f) chosen = i;
            }
            for (int i = bsdf.count() - 1; i >= 0 && chosen < 0; --i)
                if (!(bsdf.sampler(i)->flags & VORN_BSDF_VALUE)) chosen = i;
            vornBSDF_sampler* s = bsdf.sampler(chosen);
            const float p_select = std::max(0.1f, s->weight) / total;
            vornRay* next = r->new_ray(0);
            if (!next) return;
            vornColor w;
            if (!s->sample(w, *r, *next)) return;
            T *= w * (1.0f / p_select);
            if (!finite(T) || T.max_component() <= 0.0f) return;
            if (!(next->type & VORN_RAY_PASS_THROUGH)) {
                ++reflections;
                covered = lit && (s->flags & VORN_BSDF_DIRECT);
            }
            next->max_distance = 1e20;
            if (!(next->min_distance > 0.0)) next->min_distance = 1e-5;
            next->hit = false;
            if (reflections > roulette_after && !(next->type & VORN_RAY_PASS_THROUGH)) {
                const float q = std::min(0.95f, T.max_component() / static_cast<float>(pi));
                if (r->uniform() >= q) return;
                T *= 1.0f / q;
            }
            r = next;
        }
    }

    const std::vector<vornVector>& positions_;
    const std::vector<std::size_t>& normal_indices_;
    const std::vector<vornVector>& normals_;
    const IndirectSources& sources_;
    const bool ground_;
    const IndirectDcmSettings& settings_;
    const std::vector<std::vector<std::size_t>>& groups_;
    const std::vector<Work>& work_;
    std::vector<PointStatistics>& statistics_;
    std::atomic<std::size_t>& paths_;
    VisibilityTable* table_;
    const std::size_t slots_;
    std::vector<std::mutex> locks_;  // of the groups, shared
    std::vector<GroupSums> groups_in_;
    std::vector<std::size_t> next_of_group_;  // per chunk of the work list its group's next, or none
    std::vector<std::size_t> first_item_;     // per chunk of the work list its first item, then the total
    int parts_ = 1;                           // items per member and chunk
    vornScene* scene_ = nullptr;
    sensor_point_simulation::ItemProgress done_;
};

// The standard error of a weighted mean of chunk means, from their sum and sum of squares (each
// weighted) and the weights' sum: the weighted spread of the chunk means over the chunks less one,
// over the weights' sum. Infinite before two chunks.
double standard_error(double sum, double sum_squares, const PointStatistics& s) {
    if (s.chunks < 2 || !(s.weight > 0.0)) return HUGE_VAL;
    const double mean = sum / s.weight;
    return std::sqrt(std::max(0.0, sum_squares / s.weight - mean * mean) / (s.chunks - 1.0));
}

// The error of a point's weighted total against what it may be (IndirectDcmSettings::
// total_weights): the total's standard error over the target's share left to the paths, the
// target error_target times the larger of the whole (known light and paths' total) and the floor.
// At most 1 once the point meets its target. The known light's variance takes its share of the
// target first; where it would take nearly all of it, the paths keep a quarter of the target's
// variance (they cannot make up for the known light's noise).
double total_error_ratio(const PointStatistics& s, std::size_t i, const IndirectDcmSettings& settings) {
    const double known = i < settings.known.size() ? settings.known[i] : 0.0;
    const double known_variance = i < settings.known_variance.size() ? settings.known_variance[i] : 0.0;
    double e = standard_error(s.total, s.total_squares, s);
    if (!std::isfinite(e)) return HUGE_VAL;
    // The spread of the chunks' totals taken larger by its own uncertainty, from their fourth
    // moment: rare bright paths make the spread of few chunks small by chance far more often
    // than chunks of a normal spread would. (Each chunk counts alike here, a smaller learning
    // chunk too: the one sky's sensor points take full chunks only.)
    if (settings.total_variance_bound > 0.0 && s.totals.size() >= 2) {
        const double c = static_cast<double>(s.totals.size());
        double mean = 0.0;
        for (double x : s.totals) mean += x / c;
        double m2 = 0.0, m4 = 0.0;
        for (double x : s.totals) {
            const double d = (x - mean) * (x - mean);
            m2 += d;
            m4 += d * d / c;
        }
        const double variance = m2 / (c - 1.0);
        const double bound =
            variance + settings.total_variance_bound * std::sqrt(std::max(0.0, m4 - variance * variance) / c);
        e = std::sqrt(bound / c);
    }
    const double whole = known + s.total / s.weight;
    const double allowed = settings.error_target * std::max(whole, settings.error_floor);
    if (!(allowed > 0.0)) return e > 0.0 ? HUGE_VAL : 0.0;
    const double left = std::max(allowed * allowed - known_variance, 0.25 * allowed * allowed);
    return e / std::sqrt(left);
}

// The relative standard error of a point's coefficients: root mean square over the slot_count that
// carry at least a tenth of the brightest. 0 for a point that sees nothing.
// Slots that do not count (counted[j] false) are left out.
double relative_error(const PointStatistics& s, const std::vector<char>& counted) {
    if (s.chunks < 2 || !(s.weight > 0.0)) return 1e9;
    // The weighted mean's variance: sum_j w_j (m_j - mean)^2 / (chunks - 1) over the weights.
    const double c = s.weight;
    double brightest = 0.0;
    for (std::size_t j = 0; j < s.sum.size(); ++j)
        if (counted[j]) brightest = std::max(brightest, s.sum[j] / c);
    if (!(brightest > 0.0)) return 0.0;
    double sum = 0.0;
    int count = 0;
    for (std::size_t j = 0; j < s.sum.size(); ++j) {
        if (!counted[j]) continue;
        const double mean = s.sum[j] / c;
        if (mean < 0.1 * brightest) continue;
        const double variance = std::max(0.0, s.sum_squares[j] / c - mean * mean) / (s.chunks - 1.0);
        sum += variance / (mean * mean);
        ++count;
    }
    return count ? std::sqrt(sum / count) : 0.0;
}

}  // namespace

VisibilityTable::VisibilityTable(std::size_t sources, std::size_t max_cells)
    : sources_(std::max<std::size_t>(1, sources)), max_cells_(std::max<std::size_t>(1, max_cells)) {
    slots_ = 64;
    while (slots_ < 2 * max_cells_) slots_ <<= 1;
    keys_ = new std::atomic<std::uint64_t>[slots_];
    index_ = new std::atomic<std::uint32_t>[slots_];
    for (std::size_t s = 0; s < slots_; ++s) {
        keys_[s].store(0, std::memory_order_relaxed);
        index_[s].store(0, std::memory_order_relaxed);
    }
    frozen_ = static_cast<std::uint8_t*>(std::calloc(slots_, 1));
    // Blocks that take memory only where cells are written: a cell is zeroed when it is made, and
    // the guide holds only cells copied into it (zeroed up front, in the window room's annual
    // evaluation they took 17 ms on one thread before the paths).
    if (sources_ <= static_cast<std::size_t>(-1) / max_cells_) {
        live_ = static_cast<std::uint8_t*>(std::malloc(max_cells_ * sources_));
        guide_ = static_cast<std::uint8_t*>(std::malloc(max_cells_ * sources_));
    }
    if (!frozen_ || !live_ || !guide_) max_cells_ = 0;  // no records: every ray goes as without
}

VisibilityTable::~VisibilityTable() {
    delete[] keys_;
    delete[] index_;
    std::free(frozen_);
    std::free(live_);
    std::free(guide_);
}

std::uint64_t VisibilityTable::cell(const vornVector& point, const vornVector& normal) {
    return cell(point, normal, visibility_cell);
}

std::uint64_t VisibilityTable::cell(const vornVector& point, const vornVector& normal, double side) {
    auto coordinate = [side](double v) {
        const double c = std::clamp(std::floor(v / side), -524287.0, 524287.0);
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(c) + 524288) & 0xfffffULL;
    };
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    const int axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
    const double along = axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z;
    const std::uint64_t face = static_cast<std::uint64_t>(2 * axis + (along < 0.0 ? 1 : 0));
    return coordinate(point.x) | coordinate(point.y) << 20 | coordinate(point.z) << 40 | face << 60 |
           (1ULL << 63);
}

std::size_t VisibilityTable::find_slot(std::uint64_t key) const {
    return static_cast<std::size_t>(mix(key)) & (slots_ - 1);
}

std::uint8_t* VisibilityTable::record(std::uint64_t key) {
    return record(key, nullptr);
}

std::uint8_t* VisibilityTable::record(std::uint64_t key, Sorted* sorted) {
    if (max_cells_ == 0) return nullptr;
    constexpr std::uint32_t full = 0xffffffffu;
    std::size_t s = find_slot(key);
    for (std::size_t probe = 0; probe < slots_; ++probe, s = (s + 1) & (slots_ - 1)) {
        std::uint64_t k = keys_[s].load(std::memory_order_acquire);
        if (k == 0) {
            if (cells_.load(std::memory_order_relaxed) >= max_cells_) return nullptr;
            if (keys_[s].compare_exchange_strong(k, key, std::memory_order_acq_rel)) {
                const std::size_t i = cells_.fetch_add(1);
                const std::uint32_t index = i < max_cells_ ? static_cast<std::uint32_t>(i + 1) : full;
                // Zeroed before the index makes the cell visible to other threads.
                if (index != full) std::memset(live_ + i * sources_, 0, sources_);
                index_[s].store(index, std::memory_order_release);
                return index == full ? nullptr : live_ + i * sources_;
            }
            // Another thread took the slot: k now holds its key.
        }
        if (k != key) continue;
        std::uint32_t index;
        while ((index = index_[s].load(std::memory_order_acquire)) == 0) {
        }
        if (index == full) return nullptr;
        if (sorted && frozen_[s]) *sorted = sorted_cell(index - 1);
        return live_ + (index - 1) * sources_;
    }
    return nullptr;
}

long VisibilityTable::guide_cell(std::uint64_t key) const {
    if (max_cells_ == 0) return -1;
    std::size_t s = find_slot(key);
    for (std::size_t probe = 0; probe < slots_; ++probe, s = (s + 1) & (slots_ - 1)) {
        const std::uint64_t k = keys_[s].load(std::memory_order_relaxed);
        if (k == 0) return -1;
        if (k != key) continue;
        if (!frozen_[s]) return -1;
        return static_cast<long>(index_[s].load(std::memory_order_relaxed)) - 1;
    }
    return -1;
}

const std::uint8_t* VisibilityTable::guide(std::uint64_t key) const {
    const long c = guide_cell(key);
    return c < 0 ? nullptr : guide_ + static_cast<std::size_t>(c) * sources_;
}

VisibilityTable::Sorted VisibilityTable::sorted(std::uint64_t key) const {
    const long c = guide_cell(key);
    return c < 0 ? Sorted{} : sorted_cell(static_cast<std::size_t>(c));
}

VisibilityTable::Sorted VisibilityTable::sorted_cell(std::size_t cell) const {
    Sorted out;
    out.guide = guide_ + cell * sources_;
    if (cell < sorted_cells_) {
        out.order = order_.data() + cell * sources_;
        out.open = counts_[2 * cell];
        out.blocked = counts_[2 * cell + 1];
    }
    return out;
}

void VisibilityTable::sort_guide() {
    sorted_cells_ = 0;
    if (max_cells_ == 0 || sources_ > 0xffff) return;
    const std::size_t cells = std::min(cells_.load(), max_cells_);
    order_.resize(cells * sources_);
    counts_.resize(2 * cells);
    for (std::size_t c = 0; c < cells; ++c) {
        const std::uint8_t* bytes = guide_ + c * sources_;
        std::uint16_t* order = order_.data() + c * sources_;
        std::size_t n = 0;
        for (std::size_t k = 0; k < sources_; ++k)
            if (!blocked(bytes[k])) order[n++] = static_cast<std::uint16_t>(k);
        counts_[2 * c] = static_cast<std::uint16_t>(n);
        for (std::size_t k = 0; k < sources_; ++k)
            if (blocked(bytes[k]) && !blocked_throughout(bytes[k]))
                order[n++] = static_cast<std::uint16_t>(k);
        counts_[2 * c + 1] = static_cast<std::uint16_t>(n - counts_[2 * c]);
        for (std::size_t k = 0; k < sources_; ++k)
            if (blocked_throughout(bytes[k])) order[n++] = static_cast<std::uint16_t>(k);
    }
    sorted_cells_ = cells;
}

void VisibilityTable::snapshot() {
    if (max_cells_ == 0) return;
    const std::size_t cells = std::min(cells_.load(), max_cells_);
    std::memcpy(guide_, live_, cells * sources_);
    for (std::size_t s = 0; s < slots_; ++s) {
        const std::uint32_t index = index_[s].load(std::memory_order_relaxed);
        frozen_[s] = index != 0 && index != 0xffffffffu ? 1 : 0;
    }
}

void VisibilityTable::note(std::uint8_t* record, bool through) {
    std::atomic_ref<std::uint8_t> value(*record);
    std::uint8_t old = value.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint8_t count = old & count_mask;
        const std::uint8_t next = static_cast<std::uint8_t>((old & passed) | (through ? passed : 0) |
                                                            (count < count_mask ? count + 1 : count));
        if (next == old || value.compare_exchange_weak(old, next, std::memory_order_relaxed)) return;
    }
}

SunDirections::SunDirections(const std::vector<vornVector>& directions) : directions_(directions) {
    for (vornVector& d : directions_) d.normalize();
}

SunDirections::SunDirections(const std::vector<vornVector>& directions, const std::vector<Patch>& patches,
                             std::size_t moments)
    : SunDirections(directions) {
    patches_ = patches;
    moments_ = std::min(moments, patches_.size());
    if (patches_.empty()) return;
    const std::size_t d = directions_.size();
    group_.resize(d + patches_.size());
    members_.assign(patches_.size(), {});
    for (std::size_t j = 0; j < patches_.size(); ++j) {
        group_[d + j] = static_cast<std::uint16_t>(j);
        members_[j].push_back(static_cast<std::uint32_t>(d + j));
    }
    // A direction's patch: the one it lies in, else (below the horizon, say) the nearest centre.
    auto within = [](const Patch& patch, const vornVector& v) {
        if (v.z < patch.cos_low - 1e-9 || v.z > patch.cos_high + 1e-9) return false;
        double azimuth = std::atan2(v.y, v.x) - patch.azimuth;
        azimuth -= 2.0 * pi * std::floor(azimuth / (2.0 * pi));
        return azimuth <= patch.width + 1e-9;
    };
    auto centre = [](const Patch& patch) {
        const double z = 0.5 * (patch.cos_low + patch.cos_high), a = patch.azimuth + 0.5 * patch.width;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        return vornVector(r * std::cos(a), r * std::sin(a), z);
    };
    for (std::size_t k = 0; k < d; ++k) {
        std::size_t best = 0;
        double nearest = -2.0;
        bool found = false;
        for (std::size_t j = 0; j < patches_.size() && !found; ++j) {
            if (within(patches_[j], directions_[k])) {
                best = j;
                found = true;
            } else if (const double c = centre(patches_[j]).dot(directions_[k]); c > nearest) {
                nearest = c;
                best = j;
            }
        }
        group_[k] = static_cast<std::uint16_t>(best);
        members_[best].push_back(static_cast<std::uint32_t>(k));
    }
}

std::vector<SunDirections::Patch> SunDirections::sky_patches(int scheme) {
    std::vector<Patch> out;
    const int n = sky_division::patch_count(scheme);
    for (int p = 1; p <= n; ++p) {
        const sky_division::patch_range r = sky_division::patch_bounds(p, scheme);
        Patch patch;
        patch.cos_low = std::cos(static_cast<double>(r.theta_max));
        patch.cos_high = std::cos(static_cast<double>(r.theta_min));
        patch.azimuth = r.phi_min;
        // A patch across azimuth 0 has phi_min > phi_max; the zenith cap spans the circle.
        double width = static_cast<double>(r.phi_max) - r.phi_min;
        if (width <= 0.0) width += 2.0 * pi;
        patch.width = width;
        patch.altitude = 0.5 * pi - sky_division::patch_centre(p, scheme).theta;
        out.push_back(patch);
    }
    return out;
}

void SunDirections::reflect(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                            double* out) const {
    reflect_guided(vertex, bsdf, throughput, probe, out, nullptr);
}

namespace {

// A direction drawn uniformly over a patch of the sky.
inline vornVector draw_in_patch(const SunDirections::Patch& patch, vornRay& vertex) {
    const double z = patch.cos_low + vertex.uniform() * (patch.cos_high - patch.cos_low);
    double sine, cosine;
    vorn_sincos_turns((patch.azimuth + vertex.uniform() * patch.width) / (2.0 * pi), sine, cosine);
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    return vornVector(r * cosine, r * sine, z);
}

// What the components that take direct light reflect of light from `direction`. Diffuse ones
// (`lambert`: nearly every surface of a building) are evaluated here, as they would evaluate
// themselves, without a call for every source.
inline vornColor direct_reflection(vornBSDF_sampler* const* lit, int lit_count, bool lambert,
                                   vornDirection_record& direction) {
    vornColor f;
    if (lambert) {
        for (int i = 0; i < lit_count; ++i) {
            const double c = -direction.direction.dot(lit[i]->normal);
            if (c > 0.0) f += lit[i]->color * static_cast<float>(c / pi);
        }
    } else {
        for (int i = 0; i < lit_count; ++i) {
            vornColor value;
            if (lit[i]->evaluate(value, direction)) f += value;
        }
    }
    return f;
}

// The sources of a vertex as the table's guide has them: without a guide every one is taken.
// The sources always blocked from here before take their rays in turn: every guided_stride-th
// of them from a random start, so that each has the same chance at one draw per vertex.
// Those blocked throughout take every settled_stride-th instead, in a turn of their own.
template <typename Take, typename Pick>
inline void take_guided_sources(std::size_t sources, const std::uint8_t* guide,
                                const VisibilityTable::Sorted& sorted, vornRay& vertex, Take& take,
                                Pick& pick) {
    if (!guide) {
        for (std::size_t g = 0; g < sources; ++g) take(g, 1.0);
        return;
    }
    auto start = [&vertex](unsigned stride) {
        return std::min(stride - 1, static_cast<unsigned>(vertex.uniform() * stride));
    };
    const unsigned turn = start(guided_stride), settled_turn = start(settled_stride);
    if (sorted.order) {
        // The sorted cell: the open sources, then the picks of each blocked class directly (the
        // source of rank j in its class is taken when (turn + j) is a multiple of the stride).
        const std::uint16_t* order = sorted.order;
        for (std::size_t i = 0; i < sorted.open; ++i) take(order[i], 1.0);
        const std::uint16_t* blocked = order + sorted.open;
        for (std::size_t j = (guided_stride - turn) % guided_stride; j < sorted.blocked; j += guided_stride)
            pick(blocked[j], guided_stride);
        const std::uint16_t* throughout = blocked + sorted.blocked;
        const std::size_t rest = sources - sorted.open - sorted.blocked;
        for (std::size_t j = (settled_stride - settled_turn) % settled_stride; j < rest; j += settled_stride)
            pick(throughout[j], settled_stride);
        return;
    }
    unsigned ranks = turn, settled_ranks = settled_turn;
    for (std::size_t g = 0; g < sources; ++g) {
        if (!VisibilityTable::blocked(guide[g])) {
            take(g, 1.0);
        } else if (VisibilityTable::blocked_throughout(guide[g])) {
            if (settled_ranks++ % settled_stride == 0) pick(g, settled_stride);
        } else if (ranks++ % guided_stride == 0) {
            pick(g, guided_stride);
        }
    }
}

}  // namespace

void SunDirections::reflect_guided(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput,
                                   vornRay& probe, double* out, VisibilityTable* table) const {
    const vornVector p = vertex.hit_point;
    const vornVector ng = vertex.geometric_normal;
    VisibilityTable::Sorted sorted;
    std::uint8_t* record = nullptr;
    if (table) record = table->record(VisibilityTable::cell(p, ng, sun_cell), &sorted);
    const std::uint8_t* guide = sorted.guide;
    // The components that take direct light, once for all sources; whether all are diffuse.
    vornBSDF_sampler* lit[vornBSDF::kMaxSamplers];
    int lit_count = 0;
    bool lambert = true;
    for (int i = 0; i < bsdf.count(); ++i) {
        vornBSDF_sampler* s = bsdf.sampler(i);
        if (!(s->flags & VORN_BSDF_DIRECT)) continue;
        lit[lit_count++] = s;
        lambert = lambert && (s->flags & VORN_BSDF_LAMBERT);
    }
    if (lit_count == 0) return;

    // Source k at this vertex, its shadow ray (if any) weighted by `weight`; a patch from a
    // direction drawn over it.
    auto consider = [&](std::size_t k, double weight) {
        vornVector drawn;
        if (k >= directions_.size()) drawn = draw_in_patch(patches_[k - directions_.size()], vertex);
        const vornVector& d = k < directions_.size() ? directions_[k] : drawn;
        vornDirection_record direction;
        direction.direction = -d;
        vornColor f = direct_reflection(lit, lit_count, lambert, direction);
        // Once a ray passed from the cell, the record has nothing more to learn of the source.
        const std::size_t g = group_.empty() ? k : group_[k];
        const bool learnt = guide && (guide[g] & VisibilityTable::passed);
        if (f.max_component() <= 0.0f) {
            // Light from behind the surface: a cell facing away from the source learns so too.
            if (record && !learnt && !VisibilityTable::settled(guide, g, false))
                VisibilityTable::note(record + g, false);
            return;
        }
        // Faint contributions (deep in a path, or at grazing incidence) take their shadow ray
        // only now and then, weighted up when they do: unbiased, and most rays go where the
        // light is.
        const double expected = weight * luminance(throughput * f);
        if (expected < shadow_threshold) {
            const double q = expected / shadow_threshold;
            if (vertex.uniform() >= q) return;
            weight /= q;
        }
        const double side = ng.dot(d) >= 0.0 ? 1.0 : -1.0;
        aim(probe, p + ng * (side * shadow_offset), d, 1e-5, 1e20);
        vornColor t(1.0f);
        const bool through = probe.visible(t);
        if (record && !learnt && !VisibilityTable::settled(guide, g, through))
            VisibilityTable::note(record + g, through);
        if (!through) return;
        const double light = weight * luminance(throughput * f * t);
        out[k] += light;
        if (k >= directions_.size() && k - directions_.size() < moments_) {
            const std::size_t j = k - directions_.size();
            out[directions_.size() + patches_.size() + j] +=
                light * (std::asin(std::clamp(d.z, -1.0, 1.0)) - patches_[j].altitude);
        }
    };
    // All sources of a byte of the table, or one of them by chance (weighted up by their number).
    // An open patch: its own ray, and one of its sun directions by chance, weighted up by their
    // number (each sun direction takes a ray at one vertex in so many).
    auto take = [&](std::size_t g, double weight) {
        if (members_.empty()) {
            consider(g, weight);
            return;
        }
        const std::vector<std::uint32_t>& m = members_[g];
        consider(m[0], weight);
        if (m.size() < 2) return;
        // A patch of many suns (a year's hours put some 50 in a patch) takes one for every
        // sun_draw_share of them, each from its own stretch of the list: with one draw for them
        // all, two runs' hourly reflected sun on the rows of the side-lit room differed by 5-8 %
        // RMS over a year, with one per 32 by 4-7 % (one per 16: 3-5 %, at 1.5 times the CPU).
        const std::size_t suns = m.size() - 1;
        const std::size_t draws = (suns + sun_draw_share - 1) / sun_draw_share;
        for (std::size_t k = 0; k < draws; ++k) {
            const std::size_t low = k * suns / draws, span = (k + 1) * suns / draws - low;
            const std::size_t i = low + std::min(span - 1, static_cast<std::size_t>(vertex.uniform() * span));
            consider(m[1 + i], weight * static_cast<double>(span));
        }
    };
    auto pick = [&](std::size_t g, double weight) {
        if (members_.empty()) {
            consider(g, weight);
            return;
        }
        const std::vector<std::uint32_t>& m = members_[g];
        const std::size_t i = std::min(m.size() - 1, static_cast<std::size_t>(vertex.uniform() * m.size()));
        consider(m[i], weight * static_cast<double>(m.size()));
    };

    take_guided_sources(guide_size(), guide, sorted, vertex, take, pick);
}

IndirectDcmSettings indirect_dcm_settings(double quality) {
    // Three steps over the render quality's eleven levels: 0 to 3, 4 to 7 and 8 to 10 are equal.
    // Neighbouring levels of a finer scale differed by less than a run's own noise, so a level
    // did not reliably come closer to the highest than the one below it.
    const double q = std::clamp(quality, 0.0, 1.0);
    const double f = q < 0.35 ? 0.0 : q < 0.75 ? 0.5 : 1.0;
    IndirectDcmSettings s;
    // The error halves from the lowest to the highest quality; the cost grows fourfold.
    s.error_target = 0.03 * (1.0 - f) + 0.015 * f;
    s.max_chunks = static_cast<int>(std::lround(48 * (1.0 - f) + 192 * f));
    // Sensor points take 8 chunks before their error counts: after 4, the points that stopped were
    // those whose first chunks read low by chance, and at the lowest quality the side-lit room's
    // back rows read their interreflected light 0.4-0.7 % low on average over many runs (at 8,
    // 0.1-0.2 %, for as many paths, since fewer points then take more). Zone samples keep 4.
    s.min_chunks = 8;
    return s;
}

IndirectDcmSettings annual_indirect_dcm_settings(double quality) {
    // Judged on what the metrics read. Daylight autonomy counts a point's occupied hours of at
    // least 300 lx and is reported in whole percent of them. The paths leave a point's
    // coefficients off by some relative e, the same at every hour of a run, and that moves its
    // autonomy only by the hours within e of 300 lx: by 100 s e points, s the share of the
    // occupied hours per unit relative illuminance there (in the window room's converged run 0.13
    // on average over its 165 points, 0.20 at the steepest). The whole-percent step alone errs by
    // 0.29 points RMS (1 / sqrt(12)); the paths may add as much: e = 0.29 / (100 x 0.13) = 2.2 % of
    // the point's illuminance, its direct sky included, under a CIE overcast sky (each hour's sky
    // weighs the patches otherwise; in the window room the spread so predicted, 0.16 points at 4
    // chunks of 256 paths, is what runs of five seeds showed, 0.15). The estimate is enlarged
    // while the chunks are few (1.5 times at the 4 every point takes, 1.25 at 8): the target 3 %.
    // The patches one by one at 3 % (the daylight factor's target) gave points whose autonomy
    // hardly moves with their light up to 48 chunks, 2.5 times the paths.
    // Chunks of 100 paths instead of 256: at 256 the first 4 chunks held nearly every point well
    // under the target, so the floor and not the target decided; at 100 a quarter to two fifths of the
    // points take more and the rest stop near it. As many paths at most as before.
    const double q = std::clamp(quality, 0.0, 1.0);
    const double f = q < 0.35 ? 0.0 : q < 0.75 ? 0.5 : 1.0;
    IndirectDcmSettings s = indirect_dcm_settings(q);
    constexpr double lowest = 0.03;
    constexpr int strata = 10;
    s.error_target = lowest * (1.0 - f) + 0.5 * lowest * f;
    s.max_chunks = static_cast<int>(std::ceil(s.max_chunks * static_cast<double>(s.strata * s.strata) /
                                              static_cast<double>(strata * strata)));
    // Zone samples keep the daylight factor's chunks as well as its target.
    s.relaxed_strata = s.strata;
    s.strata = strata;
    // Four chunks before the error counts: the target above allows for the spread of so few.
    s.min_chunks = 4;
    s.total_min_chunks = s.min_chunks;
    // Under 0.2 % of the sky's light a point reaches 300 lx only in the sun or under a sky of
    // 150 klx: it aims at the error of a point of 0.2 %.
    s.error_floor = 0.002;
    // A CIE overcast sky of unit horizontal illuminance (its zenith 9 / (7 pi)), over a ground of
    // reflectance 0.2 seen over its half of the sphere.
    const int scheme = sky_division::patches_145_dc;
    const int patches = sky_division::patch_count(scheme);
    s.sky_weights.assign(static_cast<std::size_t>(patches) + 1, 0.0);
    s.sky_weights[0] = 0.2 / pi * 2.0 * pi;
    const double zenith = 9.0 / (7.0 * pi);
    for (int p = 1; p <= patches; ++p) {
        const double c = std::cos(static_cast<double>(sky_division::patch_centre(p, scheme).theta));
        s.sky_weights[static_cast<std::size_t>(p)] =
            zenith * (1.0 + 2.0 * c) / 3.0 * sky_division::patch_solid_angle(p, scheme);
    }
    return s;
}

namespace {

// How the first rounds go before the points ask for chunks by their error.
struct FirstRounds {
    bool learning = false;  // the first round's chunks are small: the table learns from them
    int chunks = 0;         // chunks per point in the first round
    bool staged = false;    // one chunk more on the table's guide before the rest of min_chunks
};

FirstRounds plan_first_rounds(const IndirectSources& sources, int min_chunks) {
    // With a table, the first round is one small chunk per point (learning_strata): enough for the
    // visibility table to learn where the sources are blocked, which every later round then uses
    // (a first round of min_chunks sent nearly half of all shadow rays unguided).
    const IndirectSources::FirstRound first_round =
        sources.size() > 0 ? sources.first_round() : IndirectSources::FirstRound::minimum;
    FirstRounds plan;
    plan.learning = first_round != IndirectSources::FirstRound::minimum;
    plan.chunks = first_round == IndirectSources::FirstRound::learning_chunk ? 1
                  : first_round == IndirectSources::FirstRound::half         ? std::max(1, min_chunks / 2)
                                                                             : min_chunks;
    // After the table's learning chunk, one chunk more on its guide before the rest of min_chunks:
    // the learning chunk sends too few rays from most cells to tell a blocked source
    // (VisibilityTable::blocked_after), so a whole round on its guide still sent most of its
    // shadow rays towards sources that then turned out blocked. The chunk in between counts them
    // for the rounds after it.
    plan.staged = first_round == IndirectSources::FirstRound::learning_chunk && min_chunks > plan.chunks + 1;
    return plan;
}

// The table of the shadow rays' visibility, for sources that are guided by one (else none).
std::unique_ptr<VisibilityTable> make_visibility_table(const IndirectSources& sources) {
    if (!sources.guided() || sources.size() == 0) return nullptr;
    const std::size_t bytes = std::max<std::size_t>(1, sources.guide_size());
    return std::make_unique<VisibilityTable>(
        bytes, std::clamp<std::size_t>(visibility_budget / bytes, 256, 1u << 17));
}

// Neighbouring points of one normal share their paths' first hits, in groups of at most
// group_size points within a cube of side group_cell. Long source lists (the 2,056 sun
// directions of a dense set) make each path's sums long, and then a group's chunk would keep
// progress waiting: there, no groups. Sun directions that share the sky's patches (the sun of
// each hour of a year, some 3,000 of them, with the 145 patches) still share: their shadow
// rays go as the patches' do, and without groups the window room's evaluation took twice the
// CPU.
std::vector<std::vector<std::size_t>> group_points(const std::vector<vornVector>& positions,
                                                   const std::vector<std::size_t>& normal_indices,
                                                   const std::vector<vornVector>& normals,
                                                   const IndirectSources& sources, bool ground,
                                                   const IndirectDcmSettings& settings) {
    const std::size_t n = positions.size();
    std::vector<std::vector<std::size_t>> groups;
    const bool long_lists = sources.guide_size() + (ground ? 1 : 0) > 1024;
    std::map<std::tuple<bool, std::size_t, long long, long long, long long>, std::vector<std::size_t>> cells;
    // Points group by the normal itself, not its index: a file of sensor points gives every
    // point a normal of its own, and then the example house's points shared nothing.
    std::map<std::tuple<double, double, double>, std::size_t> same_normal;
    std::vector<std::size_t> normal_of(normals.size());
    for (std::size_t k = 0; k < normals.size(); ++k) {
        vornVector u = normals[k];
        u.normalize();
        normal_of[k] = same_normal.emplace(std::make_tuple(u.x, u.y, u.z), k).first->second;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const vornVector& p = positions[i];
        // Points of the two kinds are grouped apart where their cells or their chunks differ.
        const bool relaxed = i >= settings.relaxed_from &&
                             (settings.relaxed_group_cell != settings.group_cell ||
                              (settings.relaxed_strata > 0 && settings.relaxed_strata != settings.strata));
        const double side = relaxed ? settings.relaxed_group_cell : settings.group_cell;
        const double cell = side > 0.0 ? side : 1.0;
        const std::size_t normal = i < normal_indices.size() && normal_indices[i] < normal_of.size()
                                       ? normal_of[normal_indices[i]]
                                       : 0;
        const auto key = std::make_tuple(relaxed, normal, static_cast<long long>(std::floor(p.x / cell)),
                                         static_cast<long long>(std::floor(p.y / cell)),
                                         static_cast<long long>(std::floor(p.z / cell)));
        const std::size_t largest =
            long_lists
                ? 1
                : static_cast<std::size_t>(std::max(
                      1, i >= settings.relaxed_from ? settings.relaxed_group_size : settings.group_size));
        std::vector<std::size_t>& members = cells[key];
        if (largest <= 1 || members.size() >= largest) {
            if (!members.empty()) groups.push_back(std::move(members));
            members.clear();
        }
        members.push_back(i);
    }
    for (auto& [key, members] : cells)
        if (!members.empty()) groups.push_back(std::move(members));
    // In the order of their first points, so that the work interleaves as the points do.
    std::sort(
        groups.begin(), groups.end(),
        [](const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) { return a[0] < b[0]; });
    return groups;
}

// The chunks a round runs: each group's next ones, with the members that still want them, the
// points interleaved so that the last chunks of a round spread over the threads. Counts them
// into group_chunks.
std::vector<Work> round_work(const std::vector<std::vector<std::size_t>>& groups,
                             const std::vector<int>& wanted, const std::vector<PointStatistics>& points,
                             std::vector<int>& group_chunks) {
    std::vector<Work> work;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        int more = 0;
        for (std::size_t i : groups[g]) more = std::max(more, wanted[i] - points[i].chunks);
        for (int r = 0; r < more; ++r) {
            Work w{g, group_chunks[g] + r, {}};
            for (std::size_t i : groups[g])
                if (wanted[i] - points[i].chunks > r) w.members.push_back(i);
            work.push_back(std::move(w));
        }
        group_chunks[g] += std::max(0, more);
    }
    std::stable_sort(work.begin(), work.end(),
                     [](const Work& a, const Work& b) { return a.chunk < b.chunk; });
    return work;
}

// Asks each point for as many chunks as its error says it needs, at most four times what it
// has; false when every point has what it needs.
bool ask_for_chunks(const std::vector<PointStatistics>& points, const std::vector<char>& counted,
                    const IndirectDcmSettings& settings, int relaxed_min_chunks, int max_chunks,
                    std::vector<int>& wanted) {
    bool more = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointStatistics& s = points[i];
        const bool relaxed = i >= settings.relaxed_from;
        // The error over its target.
        double ratio = 0.0;
        int least = 0;
        if (!relaxed && !settings.total_weights.empty()) {
            // The spread of few chunk means is itself uncertain: the error is taken larger
            // while the chunks are few (by a tenth at 20 chunks, a twentieth at 40), or by the
            // spread's own standard error (total_variance_bound).
            ratio = total_error_ratio(s, i, settings);
            if (!(settings.total_variance_bound > 0.0))
                ratio *= std::sqrt(1.0 + 4.0 / std::max(1, s.chunks - 1));
            least = settings.total_min_chunks;
        } else {
            const double target = relaxed ? settings.relaxed_error_target : settings.error_target;
            ratio = target > 0.0 ? relative_error(s, counted) / target : HUGE_VAL;
        }
        const int cap = relaxed
                            ? std::max(relaxed_min_chunks, std::min(max_chunks, settings.relaxed_max_chunks))
                            : max_chunks;
        if ((ratio <= 1.0 && s.chunks >= least) || s.chunks >= cap) continue;
        const double need =
            std::max(std::ceil(s.chunks * 1.1 * std::min(ratio * ratio, 1e6)), static_cast<double>(least));
        wanted[i] =
            std::clamp(static_cast<int>(std::min(need, 1e6)), s.chunks + 1, std::min(cap, 4 * s.chunks));
        more = true;
    }
    return more;
}

// Each point's coefficients: its chunk means' weighted mean (none for a point without a chunk).
void take_coefficients(const std::vector<PointStatistics>& points, std::size_t slot_count,
                       std::vector<std::vector<float>>& coefficients) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointStatistics& s = points[i];
        if (!(s.weight > 0.0)) continue;  // no chunk
        for (std::size_t j = 0; j < slot_count; ++j)
            coefficients[i][j] = static_cast<float>(s.sum[j] / s.weight);
    }
}

void fill_statistics(const std::vector<PointStatistics>& points, std::size_t slot_count, std::size_t paths,
                     int rounds, IndirectDcmStatistics& statistics) {
    const std::size_t n = points.size();
    statistics.paths = paths;
    statistics.rounds = rounds;
    statistics.standard_errors.assign(n, std::vector<float>(slot_count, 0.0f));
    statistics.total_standard_errors.assign(n, 0.0);
    statistics.chunks.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const PointStatistics& s = points[i];
        statistics.chunks[i] = s.chunks;
        if (!(s.weight > 0.0)) continue;
        for (std::size_t j = 0; j < slot_count; ++j)
            statistics.standard_errors[i][j] =
                static_cast<float>(standard_error(s.sum[j], s.sum_squares[j], s));
        statistics.total_standard_errors[i] = standard_error(s.total, s.total_squares, s);
    }
}

}  // namespace

bool compute_indirect_dcm(const RenderSession& session, const std::vector<vornVector>& positions,
                          const std::vector<std::size_t>& normal_indices,
                          const std::vector<vornVector>& normals, const IndirectSources& sources, bool ground,
                          const IndirectDcmSettings& settings, std::vector<std::vector<float>>& coefficients,
                          QObject* context, const std::function<void(double)>& progress,
                          IndirectDcmStatistics* statistics) {
    if (!session.scene) return false;
    const std::size_t n = positions.size();
    const std::size_t slot_count = sources.size() + (ground ? 1 : 0);
    coefficients.assign(n, std::vector<float>(slot_count, 0.0f));
    if (n == 0 || slot_count == 0) {
        if (progress) progress(1.0);
        return true;
    }
    std::vector<char> counted(slot_count, 1);
    for (std::size_t j = 0; j < sources.size(); ++j) counted[j] = sources.counts(j) ? 1 : 0;
    std::vector<PointStatistics> points(n);
    for (PointStatistics& s : points) {
        s.sum.assign(slot_count, 0.0);
        s.sum_squares.assign(slot_count, 0.0);
    }
    // The sensor points' least chunks and the zone samples', each with its first rounds.
    const int least[2] = {std::max(2, settings.min_chunks), std::max(2, settings.relaxed_min_chunks)};
    const int max_chunks = std::max(least[0], settings.max_chunks);
    const FirstRounds first[2] = {plan_first_rounds(sources, least[0]), plan_first_rounds(sources, least[1])};
    auto kind = [&settings](std::size_t i) { return i >= settings.relaxed_from ? 1 : 0; };
    std::vector<int> wanted(n);
    for (std::size_t i = 0; i < n; ++i) wanted[i] = first[kind(i)].chunks;
    std::atomic<std::size_t> paths{0};
    std::unique_ptr<VisibilityTable> table = make_visibility_table(sources);
    const std::vector<std::vector<std::size_t>> groups =
        group_points(positions, normal_indices, normals, sources, ground, settings);

    std::vector<int> group_chunks(groups.size(), 0);
    // Progress runs over the largest number of chunks the points may take, and jumps to the end
    // when they converge before.
    const double budget = static_cast<double>(groups.size()) * max_chunks;
    double done_before = 0.0, reported = 0.0;
    // Every report of the workers goes on, an unchanged value too (a round's first reports, the
    // learning round's), so that the caller hears from the run at the workers' pace.
    auto report = [&](double done) {
        reported = std::max(reported, std::min(1.0, done / budget));
        if (progress) progress(reported);
    };

    bool ok = true;
    int rounds = 0;
    for (;;) {
        std::vector<Work> work = round_work(groups, wanted, points, group_chunks);
        if (work.empty()) break;
        ++rounds;
        const double round_chunks = static_cast<double>(work.size());
        auto simulation =
            std::make_unique<ChunkSimulation>(positions, normal_indices, normals, sources, ground, settings,
                                              groups, work, points, paths, table.get());
        // The threads take the chunks' items, not blocks of points, so every renderer thread
        // works however few the points and chunks.
        const bool run =
            run_simulation_thread(session, positions, normal_indices, normals, std::move(simulation), context,
                                  [&](double p) { report(done_before + p * round_chunks); });
        done_before += round_chunks;
        report(done_before);
        if (table) {
            table->snapshot();
            table->sort_guide();
        }
        sources.end_round();
        if (!run || stop_requested(session.scene)) {
            ok = false;
            break;
        }
        // As many chunks as each point's error says it needs; but after a learning round, a
        // point's least chunks first (staged: one chunk first).
        const bool more = ask_for_chunks(points, counted, settings, least[1], max_chunks, wanted);
        bool first_rounds = false;
        for (std::size_t i = 0; i < n; ++i) {
            const FirstRounds& f = first[kind(i)];
            const int at_least = least[kind(i)];
            if (!f.learning || rounds > (f.staged ? 2 : 1) || at_least <= f.chunks) continue;
            wanted[i] = f.staged && rounds == 1 ? f.chunks + 1 : at_least;
            first_rounds = true;
        }
        if (!more && !first_rounds) break;
    }

    take_coefficients(points, slot_count, coefficients);
    if (statistics) fill_statistics(points, slot_count, paths.load(), rounds, *statistics);
    if (ok) report(budget);
    return ok;
}

}  // namespace render
