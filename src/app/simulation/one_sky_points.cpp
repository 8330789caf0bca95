#include "one_sky_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry_providers.h"
#include "render_session.h"
#include "sensor_point_simulation.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/lights.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace render {
namespace {

constexpr double pi = 3.14159265358979323846;

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

vornShader* environment_of(vornScene* scene) {
    vornCamera* camera = scene ? vorn_camera_get(scene) : nullptr;
    return camera ? camera->environment : nullptr;
}

// The sky and sun a point receives without a reflection on the way: the scene's lights at the
// point, and the environment over the point's hemisphere in m x m cells of equal projected solid
// angle (cosine-weighted: equal steps of sin^2 of the angle to the normal, and of azimuth), pi / m^2
// times the sum of the cells' mean radiance times transmission of what the visibility rays
// passed. A pilot ray a cell finds where the light changes (the edges of openings, the horizon): a
// cell whose pilot's light differs from one of its eight neighbours' by more than a tenth takes
// split x split stratified rays, every other cell one. The pilot rays count for nothing but that
// choice, so every cell's mean stays unbiased.
// A map of one point is a replicate; the points that want their error (sensor points) take their
// replicates as pairs of independent maps, each with its own pilots, whose cells' differences
// give the variance of the pair's mean ((a - b)^2 / 4 a cell, summed), and the run adds pairs
// until that variance meets the point's share of the target. A thin strip of sky low over a far
// opening lies within one row of cells, where pilots find it only now and then: there a single
// map scatters by several per cent, and the pairs show it.
// The work items are the points' replicates, each cut into bands of rows of its map when they are
// few (a band traces the pilots of the rows beside it as well, for its edges).
class DirectPart : public sensor_point_simulation::Simulation {
public:
    struct Map {
        int cells = 64, split = 4;
    };
    // Per point: the replicates of this round (pairs for the points of `paired`), the number of
    // replicates before it (for their random streams; the lights' part comes with a point's first).
    struct Result;
    DirectPart(const std::vector<int>& replicates, const std::vector<int>& before, std::size_t paired_until,
               Map paired, Map single, std::uint64_t seed, std::vector<Result>& results)
        : results_(results),
          replicates_(replicates),
          before_(before),
          paired_until_(paired_until),
          paired_(paired),
          single_(single),
          seed_(seed) {
        first_.push_back(0);
        for (int r : replicates_) first_.push_back(first_.back() + static_cast<std::size_t>(std::max(0, r)));
    }

    // What a point's replicates of the round gave: their sum, the sum of their variances per
    // channel and of their luminance (pairs only), and the lights' part.
    struct Result {
        vornColor sum, variance, lights;
        double luminance_variance = 0.0;
    };
    bool prepare(vornScene& scene, std::size_t point_count) override {
        results_.assign(point_count, Result());
        environment_ = environment_of(&scene);
        return environment_ != nullptr;
    }

    std::size_t work_items(std::size_t, unsigned) const override {
        const std::size_t replicates = first_.back();
        if (replicates == 0) return 0;
        // About eight items a worker of the fixed cut (the bands seed the streams), each of at
        // least four rows.
        const std::size_t wanted =
            (8 * static_cast<std::size_t>(work_cut_workers) + replicates - 1) / replicates;
        bands_ = static_cast<int>(std::clamp<std::size_t>(
            wanted, 1, static_cast<std::size_t>(std::max(1, std::min(paired_.cells, single_.cells) / 4))));
        parts_.assign(replicates * static_cast<std::size_t>(bands_), Result());
        return replicates * static_cast<std::size_t>(bands_);
    }

    void compute(int, int, vornRay& ray, const std::vector<vornVector>& positions,
                 const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
                 std::size_t block_count, std::size_t, std::atomic<std::size_t>& counter,
                 const ProgressFunction& progress) override {
        using sensor_point_simulation::BlockRange;
        const BlockRange range{block_count, block_count, 1, &counter};
        for (BlockRange::Cursor item(range); !item.exhausted(); item.next()) {
            if (item.end() == item.begin() || vorn_stop_requested(ray.scene)) return;
            const std::size_t replicate_item = item.begin() / static_cast<std::size_t>(bands_);
            const int band = static_cast<int>(item.begin() % static_cast<std::size_t>(bands_));
            const std::size_t i = static_cast<std::size_t>(
                std::upper_bound(first_.begin(), first_.end(), replicate_item) - first_.begin() - 1);
            const int replicate = before_[i] + static_cast<int>(replicate_item - first_[i]);
            const bool paired = i < paired_until_;
            const Map map = paired ? paired_ : single_;
            const int m = std::max(2, map.cells);
            // Each band of the map (bands of paired_.cells' rows scaled to this map's).
            const int first = band * m / bands_, last = (band + 1) * m / bands_;
            const SensorPointSample s = sensor_point_sample(positions, normal_indices, normals, i);
            // Each point, replicate and band its own stream, whichever worker takes it.
            if (ray.random) {
                const std::uint64_t point_seed = mix(seed_ ^ mix(i * 1000003ULL + 17));
                const std::uint64_t part =
                    static_cast<std::uint64_t>(replicate) * 4099ULL + static_cast<std::uint64_t>(band);
                ray.random->seed(part == 0 ? point_seed : mix(point_seed + part), i);
            }
            Result& out = parts_[item.begin()];
            out = Result();
            const std::size_t level = ray.scratch_level();
            if (replicate == 0 && band == 0) {
                ray.set_receiver(s.origin, s.normal);
                vorn_compute_direct_irradiance(&ray, &out.lights);
                ray.release_scratch_to(level);
            }
            BandMap a(m, first, last), b(m, first, last);
            vornRay* child = ray.new_ray(VORN_RAY_VISIBILITY);
            if (child) {
                Tracer tracer{*this, ray, *child, s, ray.scratch_level()};
                auto report = [&](double within) {
                    if (progress) progress(done_.at(block_count, within));
                };
                a.pilots(tracer, report, paired ? 0.5 : 1.0);
                if (paired) b.pilots(tracer, report, 0.5, 0.5);
                const float weight = static_cast<float>(pi / (static_cast<double>(m) * m));
                for (int row = first; row < last; ++row) {
                    report(0.25 + 0.75 * (row - first) / std::max(1, last - first));
                    for (int column = 0; column < m; ++column) {
                        const vornColor x = a.cell(tracer, row, column, map.split) * weight;
                        if (!paired) {
                            out.sum += x;
                            continue;
                        }
                        const vornColor y = b.cell(tracer, row, column, map.split) * weight;
                        out.sum += (x + y) * 0.5f;
                        const vornColor e = x - y;
                        out.variance += e * e * 0.25f;
                        const double l = luminance(e);
                        out.luminance_variance += 0.25 * l * l;
                    }
                }
            }
            ray.release_scratch_to(level);
            const double fraction = done_.step(block_count);
            if (progress) progress(fraction);
        }
    }

    // Each point's replicates and bands in their order.
    void finish() override {
        for (std::size_t i = 0; i < results_.size() && i + 1 < first_.size(); ++i) {
            Result& r = results_[i];
            for (std::size_t k = first_[i] * bands_; k < first_[i + 1] * bands_; ++k) {
                const Result& part = parts_[k];
                r.sum += part.sum;
                r.lights += part.lights;
                r.variance += part.variance;
                r.luminance_variance += part.luminance_variance;
            }
        }
    }

private:
    std::vector<Result>& results_;

    // Tracing towards the cosine-weighted map's (u, turns) from the point (turns: the azimuth as a
    // fraction of the circle).
    struct Tracer {
        const DirectPart& part;
        vornRay& ray;
        vornRay& child;
        const SensorPointSample& s;
        std::size_t level;
        vornVector t1, t2;
        Tracer(const DirectPart& p, vornRay& r, vornRay& c, const SensorPointSample& sample, std::size_t l)
            : part(p), ray(r), child(c), s(sample), level(l) {
            vorn_frame(s.normal, t1, t2);
        }
        // The light from there: the environment's radiance times the transmission of what the
        // visibility ray passed, 0 when blocked.
        vornColor light(double u, double turns) {
            const double r = std::sqrt(u);
            double sine, cosine;
            vorn_sincos_turns(turns, sine, cosine);
            vornVector d = t1 * (r * cosine) + t2 * (r * sine) + s.normal * std::sqrt(std::max(0.0, 1.0 - u));
            d.normalize();
            child.set_visibility(s.origin, d, static_cast<double>(1e-5f), 1e20);
            vornColor t(1.0f);
            const bool through = child.visible(t);
            ray.release_scratch_to(level);
            if (!through || !(t.max_component() > 0.0f)) return vornColor();
            ray.set_receiver(s.origin, s.normal);
            ray.direction = d;
            vornColor c;
            vorn_call_shader(&ray, part.environment_, &c);
            ray.release_scratch_to(level);
            return c * t;
        }
    };

    // One map's band of rows [first, last) of an m x m map: its pilots (and those of the rows
    // beside it), then the cells.
    class BandMap {
    public:
        BandMap(int m, int first, int last)
            : m_(m),
              first_(first),
              last_(last),
              seen_(static_cast<std::size_t>(last - first + 2) * m, 0.0f) {}

        template <class Report>
        void pilots(Tracer& tracer, Report& report, double share, double offset = 0.0) {
            const int from = std::max(0, first_ - 1), to = std::min(m_, last_ + 1);
            for (int a = from; a < to; ++a) {
                report(0.25 * (offset + share * (a - from) / (to - from)));
                for (int b = 0; b < m_; ++b)
                    at(a, b) = luminance(
                        tracer.light((a + tracer.ray.uniform()) / m_, (b + tracer.ray.uniform()) / m_));
            }
        }

        // The cell's mean light: split x split stratified rays at an edge, else one.
        vornColor cell(Tracer& tracer, int a, int b, int split) {
            const float here = at(a, b);
            bool edge = false;
            for (int da = -1; da <= 1 && !edge; ++da) {
                if (a + da < 0 || a + da >= m_) continue;
                for (int db = -1; db <= 1 && !edge; ++db)
                    if ((da != 0 || db != 0) && differ(at(a + da, b + db), here)) edge = true;
            }
            const int n = edge ? split : 1;
            vornColor sum;
            for (int p = 0; p < n; ++p)
                for (int q = 0; q < n; ++q)
                    sum += tracer.light((a + (p + tracer.ray.uniform()) / n) / m_,
                                        (b + (q + tracer.ray.uniform()) / n) / m_);
            return sum * (1.0f / static_cast<float>(n * n));
        }

    private:
        // Row a's pilot in column b (columns wrap round), a within the band or beside it.
        float& at(int a, int b) {
            return seen_[static_cast<std::size_t>(a - first_ + 1) * m_ + ((b + m_) % m_)];
        }

        int m_, first_, last_;
        std::vector<float> seen_;
    };

    static float luminance(const vornColor& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
    // Whether two pilots' light differs by more than a tenth (one blocked and one not, or the sky
    // and the ground on either side of the horizon).
    static bool differ(float a, float b) { return std::fabs(a - b) > 0.1f * std::max(a, b); }

    const std::vector<int>& replicates_;
    const std::vector<int>& before_;
    const std::size_t paired_until_;
    const Map paired_, single_;
    const std::uint64_t seed_;
    std::vector<std::size_t> first_;  // per point its first replicate item, then their total
    vornShader* environment_ = nullptr;
    // Set up with the items, before the workers start.
    mutable int bands_ = 1;
    mutable std::vector<Result> parts_;
    sensor_point_simulation::ItemProgress done_;
};

// Where the sky lies from a surface, learnt as the paths go: the sphere of directions in bins of
// equal solid angle (rows of equal steps of z, columns of equal steps of azimuth), and per cell of
// surface (a VisibilityTable of one byte per bin, on cells 1.5 m wide) how many of the sky's
// shadow rays from there passed in each bin, and of the paths that left the scene from there,
// counted up to 127. A round draws from what the rounds before
// found (VisibilityTable::snapshot), so the counts do not depend on the threads' order.
constexpr int guide_rows = 16;
constexpr int guide_columns = 32;
constexpr int guide_bins = guide_rows * guide_columns;
constexpr double guide_bin_solid_angle = 4.0 * pi / guide_bins;
// Cells the guide may hold (512 bytes each, twice).
constexpr std::size_t guide_cells = std::size_t{1} << 15;

// The sines and cosines of the column bounds over half a turn (k pi / 16).
struct ColumnBounds {
    double c[guide_columns / 2], s[guide_columns / 2];
    ColumnBounds() {
        for (int k = 0; k < guide_columns / 2; ++k) {
            c[k] = std::cos(2.0 * pi * k / guide_columns);
            s[k] = std::sin(2.0 * pi * k / guide_columns);
        }
    }
};
const ColumnBounds column_bounds;

// The column of azimuth atan2(y, x) + pi, without the arc tangent (the commonest call of a
// path's vertex): the number of bounds k pi / 16 (k in 1..15) at most the direction's angle in its
// half plane, those whose sine towards it is not negative. Counted whole rather than found by
// halving: the comparisons do not branch, where each halving step was a guess the processor
// often lost.
int guide_column(double x, double y) {
    const bool lower = y < 0.0;
    if (lower) y = -y;
    int below = 0;
    for (int k = 1; k < guide_columns / 2; ++k)
        below += column_bounds.c[k] * y - column_bounds.s[k] * x >= 0.0 ? 1 : 0;
    return lower ? guide_columns / 2 - 1 - below : guide_columns / 2 + below;
}

int guide_bin(const vornVector& d) {
    const int row =
        std::clamp(static_cast<int>(std::floor((d.z + 1.0) * 0.5 * guide_rows)), 0, guide_rows - 1);
    return row * guide_columns + guide_column(d.x, d.y);
}

// The counts of a guide's bins row by row (the low seven bits of each byte), and their total.
unsigned row_counts(const std::uint8_t* guide, std::array<unsigned, guide_rows>& rows) {
    unsigned counted = 0;
    for (int row = 0; row < guide_rows; ++row) {
        const std::uint8_t* bins = guide + row * guide_columns;
        unsigned sum = 0;
#if defined(__SSE2__)
        // Sixteen bytes a step: this runs at every vertex of every path.
        static_assert(guide_columns % 16 == 0);
        const __m128i mask = _mm_set1_epi8(static_cast<char>(VisibilityTable::count_mask));
        __m128i acc = _mm_setzero_si128();
        for (int c = 0; c < guide_columns; c += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bins + c));
            acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(v, mask), _mm_setzero_si128()));
        }
        sum = static_cast<unsigned>(_mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
#else
        for (int c = 0; c < guide_columns; ++c) sum += bins[c] & VisibilityTable::count_mask;
#endif
        rows[row] = sum;
        counted += sum;
    }
    return counted;
}

// Cells of the guide: 1.5 m wide (six of VisibilityTable's), since the way to a window changes
// slowly along a surface and a cell then learns from more paths. Against 1 m cells, the example
// house's zones took 2 % fewer paths and 4-8 % less time, the 100 points of a side-lit room 6 %
// fewer paths, and over 40 seeds the grey room's points scattered no more (at the back 1.0 %
// instead of 1.3 %, the largest error 2.4 % instead of 11 %); 2 m cells saved a little more but
// scattered more at the room's middle.
constexpr double guide_cell_side = 1.5;  // metres
std::uint64_t guide_cell(const vornVector& p, const vornVector& ng) {
    return VisibilityTable::cell(p, ng, guide_cell_side);
}

vornVector guide_direction(int bin, double u, double v) {
    const int row = bin / guide_columns, column = bin % guide_columns;
    const double z = std::clamp(-1.0 + 2.0 * (row + u) / guide_rows, -1.0, 1.0);
    // The azimuth 2 pi (column + v) / guide_columns - pi, in turns.
    double sine, cosine;
    vorn_sincos_turns((column + v) / guide_columns - 0.5, sine, cosine);
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    return vornVector(r * cosine, r * sine, z);
}

// The session's sun and sky as the one source of the reflected part, per channel (three slots).
// At every vertex: the lights (the sun) by the direct-light sampler's shadow rays, and the sky by
// one or two pairs of directions (two while the path carries most of its light), of each pair one
// drawn by the cosine and, where the cell has a guide, one drawn from it, all weighted by the
// balance heuristic (each sample's contribution over the sum of the densities), so the sky seen
// through a window from deep in a room is found by most guided draws. A path that leaves by a
// mirror or a refraction takes the sky it meets.
class OneSkySources : public IndirectSources {
public:
    // kept_unseen: the share of cosine draws into bins without sky in the guide that are traced.
    OneSkySources(vornShader* environment, double kept_unseen, int sky_pairs)
        : kept_unseen(std::clamp(kept_unseen, 0.01, 1.0)),
          sky_pairs_(std::max(1, sky_pairs)),
          lights_(vorn_get_direct_hybrid_sampler()),
          environment_(environment),
          guide_(guide_bins, guide_cells) {
        // The sky is drawn here; the sampler brings the lights alone.
        if (lights_) lights_->environment = false;
    }
    std::size_t size() const override { return 3; }

    void reflect(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                 double* out) const override {
        if (lights_) {
            vornColor c;
            lights_->surface(c, vertex, bsdf, throughput, false);
            add(c, out);
        }
        if (environment_ && vertex.random) {
            // More draws where the path carries more light (the first vertex above all), so that
            // its share of the sky through a window is found by more than a lucky few.
            const double carried = (0.299 * throughput.r + 0.587 * throughput.g + 0.114 * throughput.b) / pi;
            const int pairs = std::clamp(static_cast<int>(std::lround(sky_pairs_ * carried)), 1, sky_pairs_);
            add(sky(vertex, bsdf, probe, pairs) * throughput, out);
        }
    }

    // The sky's guide comes from the rounds before.
    FirstRound first_round() const override { return FirstRound::half; }
    void end_round() const override { guide_.snapshot(); }

    void escaped(vornRay& ray, const vornColor& throughput, bool covered, double* out) const override {
        // A path that left after a vertex shows where the sky lies from there.
        // (Not the first ray from a point: its parent is the worker's own ray, whose last hit
        // belongs to other work.)
        const vornRay* from = ray.parent;
        if (from && from->parent && from->hit && from->type != VORN_RAY_VISIBILITY) {
            VisibilityTable::Sorted cell;
            std::uint8_t* record = guide_.record(guide_cell(from->hit_point, from->geometric_normal), &cell);
            learn(record, cell.guide, guide_bin(ray.direction));
        }
        if (covered || !environment_) return;
        vornColor c;
        vorn_call_shader(&ray, environment_, &c);
        add(c * throughput, out);
    }

private:
    vornColor sky(vornRay& vertex, vornBSDF& bsdf, vornRay& probe, int pairs) const {
        const vornVector p = vertex.hit_point;
        const vornVector ng = vertex.geometric_normal;
        const vornVector n = vertex.normal;
        const std::uint64_t key = guide_cell(p, ng);
        // One look-up for the cell's record and its guide.
        VisibilityTable::Sorted cell;
        std::uint8_t* record = guide_.record(key, &cell);
        const std::uint8_t* guide = cell.guide;
        // Row sums first (short integer loops), then a bin by row and column.
        std::array<unsigned, guide_rows> rows{};
        const unsigned counted = guide ? row_counts(guide, rows) : 0;
        const double total = counted;
        // A bin's density in solid angle per count (one division a vertex, not two a draw).
        const double per_count = total > 0.0 ? 1.0 / (total * guide_bin_solid_angle) : 0.0;
        // A surface that takes direct light through its back too gets its cosine draws on both
        // sides.
        bool both_sides = false;
        for (int i = 0; i < bsdf.count(); ++i) {
            const unsigned flags = bsdf.sampler(i)->flags;
            if ((flags & VORN_BSDF_DIRECT) && (flags & VORN_BSDF_TRANSMIT)) both_sides = true;
        }
        auto density = [&](const vornVector& d, int bin, double& cosine_pdf, double& guide_pdf) {
            cosine_pdf = both_sides ? 0.5 * std::fabs(d.dot(n)) / pi : std::max(0.0, d.dot(n)) / pi;
            guide_pdf = total > 0.0 ? (guide[bin] & VisibilityTable::count_mask) * per_count : 0.0;
        };
        vornVector t1, t2;
        vorn_frame(n, t1, t2);
        vornColor sum;
        const bool guided = total > 0.0;
        const int draws = guided ? 2 * pairs : pairs;
        for (int k = 0; k < draws; ++k) {
            vornVector towards;
            int bin = 0;
            const bool by_cosine = !guided || k % 2 == 0;
            const int stratum = guided ? k / 2 : k;
            double u0 = vertex.uniform();
            const double u1 = vertex.uniform();
            if (by_cosine) {
                u0 = (stratum + u0) / pairs;
                const double r = std::sqrt(u0);
                double sine, cosine;
                vorn_sincos_turns(u1, sine, cosine);
                const double up = both_sides && vertex.uniform() < 0.5 ? -1.0 : 1.0;
                towards = t1 * (r * cosine) + t2 * (r * sine) + n * (up * std::sqrt(std::max(0.0, 1.0 - u0)));
                towards.normalize();
                bin = guide_bin(towards);
            } else {
                // A bin by its count, then a direction uniform over it. The row is the number of
                // rows whose running sum ends at or below the pick, the column likewise within the
                // row: counted whole, without a branch the processor would guess at (the sums only
                // grow, so this is where a walk along them would stop).
                const unsigned pick = std::min(counted - 1, static_cast<unsigned>(vertex.uniform() * total));
                unsigned below = 0, before_row = 0;
                int row = 0;
                for (int r = 0; r < guide_rows - 1; ++r) {
                    below += rows[r];
                    const bool past = below <= pick;
                    row += past ? 1 : 0;
                    before_row = past ? below : before_row;
                }
                below = before_row;
                const std::uint8_t* bins = guide + row * guide_columns;
                int column = 0;
                for (int c = 0; c < guide_columns - 1; ++c) {
                    below += bins[c] & VisibilityTable::count_mask;
                    column += below <= pick ? 1 : 0;
                }
                // Drawn within the bin: its bin is known.
                bin = row * guide_columns + column;
                towards = guide_direction(bin, u0, u1);
            }
            double cosine_pdf = 0.0, guide_pdf = 0.0;
            density(towards, bin, cosine_pdf, guide_pdf);
            // The balance heuristic over pairs draws of each kind.
            double pdf = pairs * (cosine_pdf + guide_pdf);
            if (!(pdf > 0.0)) continue;
            // A cosine draw into a bin where the cell's guide never saw the sky mostly meets a
            // wall: only the share kept_unseen of them goes on, weighted up by as much, so the mean stays
            // unbiased at a fraction of the shadow rays.
            if (by_cosine && guided && (guide[bin] & VisibilityTable::count_mask) == 0) {
                if (vertex.uniform() >= kept_unseen) continue;
                pdf *= kept_unseen;
            }
            vornDirection_record d;
            d.direction = -towards;
            vornColor f;
            for (int i = 0; i < bsdf.count(); ++i) {
                vornBSDF_sampler* s = bsdf.sampler(i);
                if (!(s->flags & VORN_BSDF_DIRECT)) continue;
                vornColor value;
                vornDirection_record rec = d;
                if (s->evaluate(value, rec) > 0) f += value;
            }
            if (f.max_component() <= 0.0f) continue;
            const double side = ng.dot(towards) >= 0.0 ? 1.0 : -1.0;
            probe.set_visibility(p + ng * (side * vertex.surface_offset), towards, 1e-5, 1e20);
            vornColor t(1.0f);
            const bool through = probe.visible(t) && t.max_component() > 0.0f;
            if (!through) continue;
            learn(record, guide, bin);
            const int type = probe.type;
            probe.type = VORN_RAY_DIFFUSE;
            probe.direction = towards;
            vornColor L;
            vorn_call_shader(&probe, environment_, &L);
            probe.type = type;
            sum += L * t * f * static_cast<float>(1.0 / pdf);
        }
        return sum;
    }

    static void learn(std::uint8_t* record, const std::uint8_t* guide, int bin) {
        if (record && !VisibilityTable::settled(guide, static_cast<std::size_t>(bin), true))
            VisibilityTable::note(record + bin, true);
    }

    static void add(const vornColor& c, double* out) {
        if (!(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b))) return;
        out[0] += c.r;
        out[1] += c.g;
        out[2] += c.b;
    }

    const double kept_unseen;
    const int sky_pairs_;
    std::unique_ptr<vornDirect_sampler> lights_;
    vornShader* environment_;
    mutable VisibilityTable guide_;
};

}  // namespace

OneSkySettings one_sky_settings(double quality, std::uint64_t seed, std::size_t zone_samples_from) {
    const double f = std::clamp(quality, 0.0, 1.0);
    OneSkySettings s;
    s.direct_cells = static_cast<int>(std::lround(96.0 * (1.0 - f) + 192.0 * f));
    s.zone_direct_cells = static_cast<int>(std::lround(64.0 * (1.0 - f) + 128.0 * f));
    s.reflected = indirect_dcm_settings(f);
    // Sensor points: the standard error of each point's whole value (the direct part's and the
    // reflected part's together) relative to the value, or to the floor the caller sets for dim
    // points; the paths go to the points whose own error asks for them. At the lowest quality 1 %
    // is 3.1 standard errors, so that every one of a house's 16 points lies within 1 % in about
    // 19 runs of 20 (at 0.5 % not one run in two did); the highest keeps its 0.25 %.
    constexpr double kLowest = 0.0032, kHighest = 0.0025;
    constexpr int kLowestChunks = 1024, kHighestChunks = 4096;
    s.reflected.error_target = kLowest * (1.0 - f) + kHighest * f;
    s.reflected.max_chunks = static_cast<int>(std::lround(kLowestChunks * (1.0 - f) + kHighestChunks * f));
    s.reflected.total_weights = {0.299, 0.587, 0.114};
    // Four chunks in the first rounds: the points take total_min_chunks before their error counts.
    s.reflected.min_chunks = 4;
    // A point stops once its chunks' spread plus one standard error of that spread meets the
    // target: a point lit by rare bright paths (deep in a room lit from afar) shows a small spread
    // by chance far more often than its chunk count would say.
    s.reflected.total_variance_bound = 1.0;
    // The direct part's first pair of maps meets half the target at nearly every point of the
    // house; at 0.35 of it a pair more now and then came where the first pair's spread was large
    // by chance, and the direct part of a point lit from afar scattered by twice its estimate.
    s.direct_share = 0.5;
    // Zone samples, read together as a zone's grid and statistics: the reflected part's own error
    // (root mean square over the channels) at the lowest quality's target.
    constexpr double kZoneTarget = 0.015;
    constexpr int kZoneChunks = 128;
    s.reflected.relaxed_from = zone_samples_from;
    s.reflected.relaxed_error_target = kZoneTarget;
    s.reflected.relaxed_max_chunks = kZoneChunks;
    s.reflected.seed = mix(seed + 0x5eed);
    // Larger groups than the coefficients': the one sky's paths carry light from most first hits,
    // so sharing them over a room's samples pays more than their visibility rays cost (a house's
    // zones took two thirds of the paths and a quarter less time with 4 m and 128 than 2 m and 64).
    // Sensor points lie metres apart: those of a normal within 16 m share, 32 a group (the
    // example house's points needed 1.6 times fewer paths than within 4 m, where most groups held
    // 4 to 6; a point's visibility rays to every other member's first hits made groups of 100
    // points of one room half as dear again).
    s.reflected.group_cell = 16.0;
    s.reflected.group_size = 32;
    s.reflected.relaxed_group_cell = 4.0;
    s.reflected.relaxed_group_size = 128;
    return s;
}

bool compute_one_sky_irradiance(const RenderSession& session, const std::vector<vornVector>& positions,
                                const std::vector<std::size_t>& normal_indices,
                                const std::vector<vornVector>& normals, const OneSkySettings& settings,
                                std::vector<vornColor>& irradiance, QObject* context,
                                const ProgressFunction& progress, OneSkyStatistics* statistics,
                                std::vector<vornColor>* standard_errors) {
    irradiance.assign(positions.size(), vornColor());
    if (standard_errors) standard_errors->assign(positions.size(), vornColor());
    vornShader* environment = environment_of(session.scene);
    if (!session.scene || !environment) return false;
    if (positions.empty()) {
        if (progress) progress(1.0);
        return true;
    }
    // The direct part: a replicate of every point, then more pairs of maps for the sensor points
    // whose direct variance exceeds its share of their target.
    const std::size_t n = positions.size();
    const std::size_t paired_until = std::min(n, settings.reflected.relaxed_from);
    const DirectPart::Map paired{settings.direct_cells, settings.direct_split};
    const DirectPart::Map single{settings.zone_direct_cells, settings.zone_direct_split};
    std::vector<int> before(n, 0), replicates(n, 1);
    std::vector<DirectPart::Result> sums(n);
    std::vector<vornColor> direct(n), direct_variance(n);
    std::vector<double> direct_luminance_variance(n, 0.0);
    bool ok = true;
    for (int round = 0;; ++round) {
        std::vector<DirectPart::Result> results;
        ok = run_simulation_thread(session, positions, normal_indices, normals,
                                   std::make_unique<DirectPart>(replicates, before, paired_until, paired,
                                                                single, settings.reflected.seed, results),
                                   context, [&progress, round](double p) {
                                       if (progress && round == 0) progress(0.1 * p);
                                   });
        if (!ok || vorn_stop_requested(session.scene)) return false;
        bool more = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (i < results.size()) {
                DirectPart::Result& sum = sums[i];
                sum.sum += results[i].sum;
                sum.lights += results[i].lights;
                sum.variance += results[i].variance;
                sum.luminance_variance += results[i].luminance_variance;
            }
            before[i] += replicates[i];
            replicates[i] = 0;
            const float r = static_cast<float>(std::max(1, before[i]));
            direct[i] = sums[i].lights + sums[i].sum * (1.0f / r);
            direct_variance[i] = sums[i].variance * (1.0f / (r * r));
            direct_luminance_variance[i] = sums[i].luminance_variance / (static_cast<double>(r) * r);
            if (i >= paired_until || before[i] >= settings.direct_most_pairs) continue;
            const double value = 0.299 * direct[i].r + 0.587 * direct[i].g + 0.114 * direct[i].b;
            const double allowed = settings.direct_share * settings.reflected.error_target *
                                   std::max(value, settings.error_floor);
            const double budget = allowed * allowed;
            if (!(direct_luminance_variance[i] > budget)) continue;
            const double need = std::ceil(before[i] * 1.1 * direct_luminance_variance[i] / budget);
            replicates[i] = static_cast<int>(std::clamp(
                                need, static_cast<double>(before[i] + 1),
                                static_cast<double>(std::min(settings.direct_most_pairs, 4 * before[i])))) -
                            before[i];
            more = true;
        }
        if (!more) break;
    }
    if (progress) progress(0.1);

    // The reflected part's paths go on until each point's whole value meets its target.
    IndirectDcmSettings reflected_settings = settings.reflected;
    const std::vector<double>& w = reflected_settings.total_weights;
    if (w.size() == 3) {
        reflected_settings.known.resize(positions.size());
        reflected_settings.known_variance.resize(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const vornColor d = direct[i];
            reflected_settings.known[i] = w[0] * d.r + w[1] * d.g + w[2] * d.b;
            reflected_settings.known_variance[i] = direct_luminance_variance[i];
        }
        reflected_settings.error_floor = settings.error_floor;
    }
    OneSkySources sources(environment, settings.kept_unseen, settings.sky_pairs);
    std::vector<std::vector<float>> reflected;
    IndirectDcmStatistics counted;
    ok = compute_indirect_dcm(
        session, positions, normal_indices, normals, sources, false, reflected_settings, reflected, context,
        [&progress](double p) {
            if (progress) progress(0.1 + 0.9 * p);
        },
        &counted);
    if (statistics) {
        statistics->paths = counted.paths;
        statistics->rounds = counted.rounds;
        statistics->direct = direct;
        statistics->reflected.assign(n, vornColor());
        statistics->direct_errors.assign(n, vornColor());
        statistics->reflected_errors.assign(n, vornColor());
        statistics->chunks = counted.chunks;
        statistics->chunks.resize(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const vornColor& v = direct_variance[i];
            statistics->direct_errors[i] = vornColor(std::sqrt(v.r), std::sqrt(v.g), std::sqrt(v.b));
            if (i < counted.standard_errors.size() && counted.standard_errors[i].size() == 3) {
                const std::vector<float>& e = counted.standard_errors[i];
                statistics->reflected_errors[i] = vornColor(e[0], e[1], e[2]);
            }
            if (i < reflected.size() && reflected[i].size() == 3)
                statistics->reflected[i] = vornColor(reflected[i][0], reflected[i][1], reflected[i][2]);
        }
    }
    if (!ok) return false;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        vornColor c = i < direct.size() ? direct[i] : vornColor();
        if (i < reflected.size() && reflected[i].size() == 3)
            c += vornColor(reflected[i][0], reflected[i][1], reflected[i][2]);
        irradiance[i] = c;
        if (!standard_errors) continue;
        vornColor v = i < direct_variance.size() ? direct_variance[i] : vornColor();
        if (i < counted.standard_errors.size() && counted.standard_errors[i].size() == 3) {
            const std::vector<float>& e = counted.standard_errors[i];
            v += vornColor(e[0] * e[0], e[1] * e[1], e[2] * e[2]);
        }
        (*standard_errors)[i] = vornColor(std::sqrt(v.r), std::sqrt(v.g), std::sqrt(v.b));
    }
    return true;
}

}  // namespace render
