#include "dcm_simulations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry_providers.h"
#include "render_session.h"
#include "sky_sun.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "weather/sky_division.h"

namespace render {
namespace {

constexpr double two_pi = 6.283185307179586;
constexpr int dc_scheme = sky_division::patches_145_dc;

vornColor sky_radiance(vornRay& ray, vornShader* sky, const vornVector& direction) {
    ray.direction = direction;
    vornColor c;
    vorn_call_shader(&ray, sky, &c);
    return c;
}

}  // namespace

PatchEmissionTable sky_patch_emission_table(vornScene* scene, vornShader* sky) {
    PatchEmissionTable table{};
    if (!scene || !sky) return table;
    vornRay* ray = vorn_get_primary_ray(scene, 0, VORN_RAY_DIFFUSE);
    if (!ray) return table;
    const vornColor zenith = sky_radiance(*ray, sky, vornVector(0.0, 0.0, 1.0));
    for (int p = 1; p < dcm_patch_slots; ++p)
        table[p] += zenith * static_cast<float>(sky_division::patch_solid_angle(p, dc_scheme));
    const vornColor nadir = sky_radiance(*ray, sky, vornVector(0.0, 0.0, -1.0));
    table[0] += nadir * static_cast<float>(two_pi);
    vorn_release_primary_ray(scene, ray);
    return table;
}

PatchEmissionTable sky_patch_emission_table(const RenderSession& session) {
    return sky_patch_emission_table(session.scene, session.sky ? session.sky->shader() : nullptr);
}

}  // namespace render

namespace sensor_point_simulation {
namespace {

float luminance_weighted(const vornColor& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// A channel whose source emits nothing contributes nothing (rather than 0 / 0).
float ratio(float value, float source) {
    return source < 1e-8f ? 0.0f : value / source;
}

// The visibility ray from the point's sample origin; true with the transmission when it reaches
// the sky.
bool visible_towards(vornRay& child, const vornVector& origin, const vornVector& direction, vornColor& t) {
    child.set_visibility(origin, direction, static_cast<double>(1e-5f), 1e20);
    t = vornColor(1.0f);
    return child.visible(t);
}

}  // namespace

bool DirectSunDcmSimulation::prepare(vornScene&, std::size_t point_count) {
    matrix_.resize(point_count);
    for (std::vector<float>& entry : matrix_) entry.assign(directions_.size(), 0.0f);
    return true;
}

std::size_t DirectSunDcmSimulation::shares(std::size_t point_count, unsigned threads) const {
    if (point_count == 0 || directions_.empty()) return 1;
    // About eight items a worker, each of at least 32 directions.
    const std::size_t wanted = (8 * static_cast<std::size_t>(threads) + point_count - 1) / point_count;
    return std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(1, directions_.size() / 32));
}

std::size_t DirectSunDcmSimulation::work_items(std::size_t point_count, unsigned threads) const {
    return point_count * shares(point_count, threads);
}

void DirectSunDcmSimulation::compute(int, int thread_count, vornRay& ray,
                                     const std::vector<vornVector>& positions,
                                     const std::vector<std::size_t>& normal_indices,
                                     const std::vector<vornVector>& normals, std::size_t block_count,
                                     std::size_t, std::atomic<std::size_t>& counter,
                                     const ProgressFunction& progress) {
    const std::size_t parts = shares(positions.size(), static_cast<unsigned>(std::max(1, thread_count)));
    const std::size_t m = directions_.size();
    const BlockRange range{block_count, block_count, 1, &counter};
    for (BlockRange::Cursor item(range); !item.exhausted(); item.next()) {
        if (item.end() == item.begin() || vorn_stop_requested(ray.scene)) return;
        const std::size_t i = item.begin() / parts, part = item.begin() % parts;
        const render::SensorPointSample s =
            render::sensor_point_sample(positions, normal_indices, normals, i);
        std::vector<float>& out = matrix_[i];
        vornRay* child = ray.new_ray(VORN_RAY_VISIBILITY);
        if (child) {
            for (std::size_t k = part * m / parts; k < (part + 1) * m / parts; ++k) {
                // A sun behind the point's surface gives it no light.
                const float cosine = static_cast<float>(s.normal.dot(directions_[k]));
                if (cosine <= 0.0f) continue;
                vornColor t;
                if (!visible_towards(*child, s.origin, directions_[k], t)) continue;
                out[k] += luminance_weighted(t) * cosine;
            }
        }
        ray.release_scratch();
        const double fraction = done_.step(block_count);
        if (progress) progress(fraction);
    }
}

template <int Scheme>
vornVector DirectSkyDcmSimulation<Scheme>::Grid::direction(double row, double column) const {
    const double z = std::clamp(z0 + row * dz, -1.0, 1.0);
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    const double phi = phi0 + column * dphi;
    vornVector d(r * std::cos(phi), r * std::sin(phi), z);
    d.normalize();
    return d;
}

template <int Scheme>
const typename DirectSkyDcmSimulation<Scheme>::Directions& DirectSkyDcmSimulation<Scheme>::directions() {
    // The same for every run: made once (some 135,000 directions took 10 ms of every run's start).
    static const Directions made = [] {
        Directions d;
        // The ground: the lower hemisphere in cells of equal solid angle (equal steps of the cosine).
        const int side = ground_samples_per_side;
        // The direction at row i and column j of the ground's grid (fractions for cell centres).
        const auto ground_direction = [side](double i, double j) {
            const double z = -i / side;
            const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
            const double phi = 2.0 * M_PI * j / side;
            return vornVector(r * std::cos(phi), r * std::sin(phi), z);
        };
        d.samples[0].reserve(static_cast<std::size_t>(side) * side);
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) d.samples[0].push_back(ground_direction(i + 0.5, j + 0.5));
        Grid& ground = d.grids[0];
        ground.rows = ground.columns = side;
        ground.dz = -1.0 / side;
        ground.dphi = 2.0 * M_PI / side;
        for (int i = 0; i <= side; i += cell_side)
            for (int j = 0; j <= side; j += cell_side) ground.corners.push_back(ground_direction(i, j));
        const int top = sky_division::patch_count(Scheme);
        for (int p = 1; p < render::dcm_patch_slots; ++p) {
            d.samples[p] =
                sky_division::patch_sample_directions(p, samples_per_side, samples_per_side, Scheme);
            Grid& g = d.grids[p];
            g.rows = g.columns = samples_per_side;
            // The zenith cap's centre comes first, outside the grid.
            g.first = p == top ? 1 : 0;
            // As sky_division::patch_grid_direction takes them (the cosines in single precision).
            const sky_division::patch_range r = sky_division::patch_bounds(p, Scheme);
            const double high = std::cos(r.theta_min), low = std::cos(r.theta_max);
            const double phi_max =
                r.phi_min > r.phi_max ? r.phi_max + 2.0 * M_PI : static_cast<double>(r.phi_max);
            g.z0 = high;
            g.dz = -(high - low) / g.rows;
            g.phi0 = r.phi_min;
            g.dphi = (phi_max - r.phi_min) / g.columns;
            for (int i = 0; i <= g.rows; i += cell_side)
                for (int j = 0; j <= g.columns; j += cell_side)
                    g.corners.push_back(
                        sky_division::patch_grid_direction(p, i, j, g.rows, g.columns, Scheme));
            if (p <= render::dcm_moment_patches) {
                const double centre = M_PI / 2.0 - sky_division::patch_centre(p, Scheme).theta;
                for (const vornVector& v : d.samples[p])
                    d.above[p].push_back(static_cast<float>(std::asin(std::clamp(v.z, -1.0, 1.0)) - centre));
            }
        }
        return d;
    }();
    return made;
}

template <int Scheme>
DirectSkyDcmSimulation<Scheme>::DirectSkyDcmSimulation(render::DcmRecordMatrix& matrix,
                                                       const render::PatchEmissionTable& table,
                                                       bool every_ray, std::size_t* rays,
                                                       render::DcmMomentMatrix* moments)
    : matrix_(matrix),
      moments_(moments),
      table_(table),
      every_ray_(every_ray),
      samples_(directions().samples),
      grids_(directions().grids),
      above_(directions().above),
      rays_out_(rays) {
    // Counted per unit emission whatever the sky shows below the horizon.
    radiance_[0] = vornColor(static_cast<float>(1.0 / (2.0 * M_PI)));
    weight_[0] = static_cast<float>(2.0 * M_PI) / static_cast<float>(samples_[0].size());
    for (int p = 1; p < render::dcm_patch_slots; ++p) {
        const float omega = static_cast<float>(sky_division::patch_solid_angle(p, Scheme));
        radiance_[p] = table[p] / omega;
        weight_[p] = samples_[p].empty() ? 0.0f : omega / static_cast<float>(samples_[p].size());
    }
}

template <int Scheme>
bool DirectSkyDcmSimulation<Scheme>::prepare(vornScene&, std::size_t point_count) {
    matrix_.resize(point_count, render::DcmRecord{});
    if (moments_) moments_->resize(point_count, render::DcmMoments{});
    return true;
}

template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::finish() {
    if (rays_out_) *rays_out_ = rays_.load();
}

template <int Scheme>
std::size_t DirectSkyDcmSimulation<Scheme>::work_items(std::size_t point_count, unsigned) const {
    return point_count * render::dcm_patch_slots;
}

namespace {

// What a pilot ray found.
struct Pilot {
    bool traced = false, through = false;
    vornColor t;
};

// Whether the pilots agree: all blocked, or all through with the same transmission within 2 %.
bool uniform(const Pilot* const* pilots, int count, vornColor& mean) {
    mean = vornColor();
    const bool through = pilots[0]->through;
    vornColor lo(1e30f), hi(0.0f);
    for (int k = 0; k < count; ++k) {
        const Pilot& p = *pilots[k];
        if (p.through != through) return false;
        mean += p.t;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], p.t[c]);
            hi[c] = std::max(hi[c], p.t[c]);
        }
    }
    mean = through ? mean * (1.0f / static_cast<float>(count)) : vornColor();
    if (!through) return true;
    for (int c = 0; c < 3; ++c)
        if (hi[c] - lo[c] > 0.02f * std::max(hi[c], 1e-6f)) return false;
    return true;
}

}  // namespace

template <int Scheme>
float DirectSkyDcmSimulation<Scheme>::cell_cosines(int patch, const vornVector& normal, int a, int b,
                                                   float* cosines) const {
    const std::vector<vornVector>& samples = samples_[patch];
    const Grid& g = grids_[patch];
    float cosine_sum = 0.0f;
    for (int i = 0; i < cell_side; ++i)
        for (int j = 0; j < cell_side; ++j) {
            const std::size_t k =
                g.first + static_cast<std::size_t>(a * cell_side + i) * g.columns + b * cell_side + j;
            const float c = static_cast<float>(normal.dot(samples[k]));
            cosines[i * cell_side + j] = c;
            if (c > 0.0f) cosine_sum += c;
        }
    return cosine_sum;
}

template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::keep_cell_sums(const std::vector<std::size_t>& normal_indices,
                                                    std::size_t normal_count) const {
    std::call_once(keep_once_, [&] {
        // A normal of one point alone would be kept for nothing; of the others (a point file may
        // give every few points a normal of their own) the most shared, so that the sums take
        // at most some 5 MB.
        constexpr std::size_t most = 256;
        std::vector<std::uint32_t> points(normal_count, 0);
        for (std::size_t n : normal_indices)
            if (n < normal_count) ++points[n];
        std::vector<std::size_t> shared;
        for (std::size_t n = 0; n < normal_count; ++n)
            if (points[n] >= 2) shared.push_back(n);
        if (shared.size() > most) {
            std::nth_element(shared.begin(), shared.begin() + most, shared.end(),
                             [&](std::size_t a, std::size_t b) { return points[a] > points[b]; });
            shared.resize(most);
        }
        kept_.resize(normal_count);
        for (std::size_t n : shared) kept_[n] = std::make_unique<CellSums[]>(render::dcm_patch_slots);
    });
}

template <int Scheme>
const float* DirectSkyDcmSimulation<Scheme>::cell_sums(std::size_t normal_index, int patch,
                                                       const vornVector& normal) const {
    if (normal_index >= kept_.size() || !kept_[normal_index]) return nullptr;
    CellSums& kept = kept_[normal_index][static_cast<std::size_t>(patch)];
    int state = kept.state.load(std::memory_order_acquire);
    if (state == 2) return kept.sums.get();
    // Another worker is making them: this point takes its own.
    if (state != 0 || !kept.state.compare_exchange_strong(state, 1, std::memory_order_acq_rel))
        return nullptr;
    const Grid& g = grids_[patch];
    const int cell_rows = g.rows / cell_side, cell_columns = g.columns / cell_side;
    auto sums = std::make_unique<float[]>(static_cast<std::size_t>(cell_rows) * cell_columns);
    float cosines[cell_side * cell_side];
    for (int a = 0; a < cell_rows; ++a)
        for (int b = 0; b < cell_columns; ++b)
            sums[a * cell_columns + b] = cell_cosines(patch, normal, a, b, cosines);
    kept.sums = std::move(sums);
    kept.state.store(2, std::memory_order_release);
    return kept.sums.get();
}

// One call of patch_light: the patch's grid, its cells and what the stages below share.
template <int Scheme>
struct DirectSkyDcmSimulation<Scheme>::PatchTrace {
    // Each cell: behind the surface, its pilots agreeing (its light and moment their mean's), or
    // to be traced sample by sample (its centre pilot kept).
    enum : std::uint8_t { behind, blocked, through };
    enum Kind : std::uint8_t { hidden_cell, uniform_cell, traced_cell };
    struct Cell {
        Kind kind = hidden_cell;
        bool through = false;
        Pilot centre;
        vornColor light, moment, mean;
    };
    struct Corrections {
        vornColor light[2], moment[2];
        int crossings[2] = {0, 0};
    };
    // The per-thread buffers, kept from call to call.
    struct Scratch {
        std::vector<Cell> cells;
        // What each grid sample was counted as (for the edges): behind the surface, blocked or
        // seen through, with its transmission.
        std::vector<std::uint8_t> seen;
        std::vector<vornColor> passed;
        std::vector<std::pair<int, int>> traced_cells;
        std::vector<Corrections> corrections;
    };
    static Scratch& scratch() {
        thread_local Scratch buffers;
        return buffers;
    }
    static constexpr int middle = cell_side / 2;

    const DirectSkyDcmSimulation& simulation;
    vornRay& child;
    const render::SensorPointSample& s;
    const int patch;
    const float* const sums;
    std::size_t& rays;
    vornColor* const moment;
    const std::vector<vornVector>& samples;
    const Grid& g;
    // The samples' altitudes above the centre, where the moment is wanted.
    const float* const above;
    const int cell_rows, cell_columns, corner_columns;
    std::array<Pilot, (ground_samples_per_side / cell_side + 1) * (ground_samples_per_side / cell_side + 1)>
        corners{};
    Scratch& buffers;
    std::vector<Cell>& cells;
    vornColor sum;

    PatchTrace(const DirectSkyDcmSimulation& simulation, vornRay& child, const render::SensorPointSample& s,
               int patch, const float* sums, std::size_t& rays, vornColor* moment)
        : simulation(simulation),
          child(child),
          s(s),
          patch(patch),
          sums(sums),
          rays(rays),
          moment(moment),
          samples(simulation.samples_[patch]),
          g(simulation.grids_[patch]),
          above(moment && patch >= 1 && patch <= render::dcm_moment_patches &&
                        !simulation.above_[patch].empty()
                    ? simulation.above_[patch].data()
                    : nullptr),
          cell_rows(g.rows / cell_side),
          cell_columns(g.columns / cell_side),
          corner_columns(cell_columns + 1),
          buffers(scratch()),
          cells(buffers.cells) {}

    void trace(const vornVector& d, Pilot& out) {
        out.traced = true;
        out.through = visible_towards(child, s.origin, d, out.t);
        if (!out.through) out.t = vornColor();
        ++rays;
    }
    std::size_t at(int i, int j) const { return g.first + static_cast<std::size_t>(i) * g.columns + j; }
    Cell& cell_at(int a, int b) { return cells[static_cast<std::size_t>(a) * cell_columns + b]; }
    std::uint8_t& seen_at(int i, int j) { return buffers.seen[static_cast<std::size_t>(i) * g.columns + j]; }
    vornColor& passed_at(int i, int j) { return buffers.passed[static_cast<std::size_t>(i) * g.columns + j]; }

    void outside_grid();
    bool pilot_cells();
    void add_cells();
    void mark_uniform_cells();
    void trace_cell(int a, int b, const Pilot* centre);
    void trace_cells();
    vornColor probe(double y, double x, bool& is_through);
    vornColor sample_light(int i, int j);
    double edge(double ys, double xs, double yh, double xh, vornColor& light);
    void correct(int axis, int i, int j, const vornColor& light, double share, double y, double x,
                 double centre_altitude);
    bool cell_traced(int i, int j) { return cell_at(i / cell_side, j / cell_side).kind == traced_cell; }
    void count(int axis, int i, int j) {
        ++buffers.corrections[static_cast<std::size_t>(i / cell_side) * cell_columns + j / cell_side]
              .crossings[axis];
    }
    void correct_edges();
    void add_corrections();
};

// Samples outside the grid (the zenith cap's centre) take their own rays.
template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::outside_grid() {
    for (std::size_t k = 0; k < g.first; ++k) {
        const float cosine = static_cast<float>(s.normal.dot(samples[k]));
        if (cosine <= 0.0f) continue;
        Pilot p;
        trace(samples[k], p);
        sum += p.t * cosine;
        if (above) *moment += p.t * (cosine * above[k]);
    }
}

// Each cell's centre and corner pilots: the cells whose pilots agree take their mean's light (and
// moment), the others are marked to be traced. Whether any is.
template <int Scheme>
bool DirectSkyDcmSimulation<Scheme>::PatchTrace::pilot_cells() {
    cells.assign(static_cast<std::size_t>(cell_rows) * cell_columns, Cell{});
    bool any_traced = false;
    for (int a = 0; a < cell_rows; ++a)
        for (int b = 0; b < cell_columns; ++b) {
            // A cell wholly behind the surface gives nothing.
            float cosines[cell_side * cell_side];
            const float cosine_sum =
                sums ? sums[a * cell_columns + b] : simulation.cell_cosines(patch, s.normal, a, b, cosines);
            if (!(cosine_sum > 0.0f)) continue;
            Cell& cell = cell_at(a, b);
            trace(samples[at(a * cell_side + middle, b * cell_side + middle)], cell.centre);
            if (!simulation.every_ray_) {
                const Pilot* pilots[5] = {&cell.centre};
                int n = 1;
                for (const int corner : {a * corner_columns + b, a * corner_columns + b + 1,
                                         (a + 1) * corner_columns + b, (a + 1) * corner_columns + b + 1}) {
                    Pilot& p = corners[static_cast<std::size_t>(corner)];
                    if (!p.traced) trace(g.corners[static_cast<std::size_t>(corner)], p);
                    pilots[n++] = &p;
                }
                if (uniform(pilots, n, cell.mean)) {
                    cell.kind = uniform_cell;
                    cell.through = cell.centre.through;
                    cell.light = cell.mean * cosine_sum;
                    if (above) {
                        if (sums) simulation.cell_cosines(patch, s.normal, a, b, cosines);
                        float weighted = 0.0f;
                        for (int i = 0; i < cell_side; ++i)
                            for (int j = 0; j < cell_side; ++j) {
                                const float c = cosines[i * cell_side + j];
                                if (c > 0.0f) weighted += c * above[at(a * cell_side + i, b * cell_side + j)];
                            }
                        cell.moment = cell.mean * weighted;
                    }
                    continue;
                }
            }
            cell.kind = traced_cell;
            any_traced = true;
        }
    return any_traced;
}

template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::add_cells() {
    for (const Cell& cell : cells) {
        sum += cell.light;
        if (above) *moment += cell.moment;
    }
}

// The samples of the uniform cells, as their cells' pilots found them.
template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::mark_uniform_cells() {
    buffers.seen.assign(static_cast<std::size_t>(g.rows) * g.columns, behind);
    buffers.passed.assign(buffers.seen.size(), vornColor());
    for (int a = 0; a < cell_rows; ++a)
        for (int b = 0; b < cell_columns; ++b) {
            const Cell& cell = cell_at(a, b);
            if (cell.kind != uniform_cell) continue;
            for (int i = 0; i < cell_side; ++i)
                for (int j = 0; j < cell_side; ++j) {
                    seen_at(a * cell_side + i, b * cell_side + j) = cell.through ? through : blocked;
                    passed_at(a * cell_side + i, b * cell_side + j) = cell.mean;
                }
        }
}

// Traces every sample of cell (a, b) in front of the surface (its centre already, if given).
template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::trace_cell(int a, int b, const Pilot* centre) {
    float cosines[cell_side * cell_side];
    simulation.cell_cosines(patch, s.normal, a, b, cosines);
    Cell& cell = cell_at(a, b);
    cell.kind = traced_cell;
    cell.light = cell.moment = vornColor();
    for (int i = 0; i < cell_side; ++i)
        for (int j = 0; j < cell_side; ++j) {
            const int row = a * cell_side + i, column = b * cell_side + j;
            const float c = cosines[i * cell_side + j];
            if (c <= 0.0f) {
                seen_at(row, column) = behind;
                passed_at(row, column) = vornColor();
                continue;
            }
            Pilot p;
            if (centre && i == middle && j == middle)
                p = *centre;
            else
                trace(samples[at(row, column)], p);
            seen_at(row, column) = p.through ? through : blocked;
            passed_at(row, column) = p.t;
            cell.light += p.t * c;
            if (above) cell.moment += p.t * (c * above[at(row, column)]);
        }
}

// The cells marked to be traced, and the uniform cells beside them their sides disagree with.
template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::trace_cells() {
    std::vector<std::pair<int, int>>& traced_cells = buffers.traced_cells;
    traced_cells.clear();
    for (int a = 0; a < cell_rows; ++a)
        for (int b = 0; b < cell_columns; ++b) {
            Cell& cell = cell_at(a, b);
            if (cell.kind != traced_cell) continue;
            const Pilot centre = cell.centre;
            trace_cell(a, b, &centre);
            traced_cells.emplace_back(a, b);
        }
    // A cell whose pilots agree may still hold part of what the point sees (the tip of a wedge
    // between a window's head and its jamb, narrower than the pilots' spacing): where a traced
    // cell's samples along its side disagree with the uniform cell beside it, that cell traces
    // its samples too, and so on.
    for (std::size_t next = 0; next < traced_cells.size(); ++next) {
        const auto [a, b] = traced_cells[next];
        const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& step : steps) {
            const int na = a + step[0], nb = b + step[1];
            if (na < 0 || na >= cell_rows || nb < 0 || nb >= cell_columns ||
                cell_at(na, nb).kind != uniform_cell)
                continue;
            bool differs = false;
            for (int along = 0; along < cell_side && !differs; ++along) {
                // The sample on this cell's side and the one beside it in the neighbour.
                const int first_row = a * cell_side, first_column = b * cell_side;
                const int i =
                    step[0] == 0 ? first_row + along : first_row + (step[0] < 0 ? 0 : cell_side - 1);
                const int j =
                    step[1] == 0 ? first_column + along : first_column + (step[1] < 0 ? 0 : cell_side - 1);
                const std::uint8_t mine = seen_at(i, j), theirs = seen_at(i + step[0], j + step[1]);
                differs = mine != behind && theirs != behind && mine != theirs;
            }
            if (!differs) continue;
            trace_cell(na, nb, nullptr);
            traced_cells.emplace_back(na, nb);
        }
    }
}

template <int Scheme>
vornColor DirectSkyDcmSimulation<Scheme>::PatchTrace::probe(double y, double x, bool& is_through) {
    const vornVector d = g.direction(y, x);
    Pilot p;
    trace(d, p);
    is_through = p.through;
    const float c = static_cast<float>(s.normal.dot(d));
    return c > 0.0f ? p.t * c : vornColor();
}

template <int Scheme>
vornColor DirectSkyDcmSimulation<Scheme>::PatchTrace::sample_light(int i, int j) {
    const float c = static_cast<float>(s.normal.dot(samples[at(i, j)]));
    return c > 0.0f ? passed_at(i, j) * c : vornColor();
}

// The edge on the way from grid point (ys, xs), seen through with light `light`, to (yh, xh),
// hidden: the fraction of the way, and in `light` the light of the seen probe nearest it.
template <int Scheme>
double DirectSkyDcmSimulation<Scheme>::PatchTrace::edge(double ys, double xs, double yh, double xh,
                                                        vornColor& light) {
    double seen_at_fraction = 0.0, hidden_at_fraction = 1.0;
    for (int step = 0; step < edge_steps; ++step) {
        const double f = 0.5 * (seen_at_fraction + hidden_at_fraction);
        bool is_through = false;
        const vornColor l = probe(ys + f * (yh - ys), xs + f * (xh - xs), is_through);
        if (is_through) {
            seen_at_fraction = f;
            light = l;
        } else {
            hidden_at_fraction = f;
        }
    }
    return 0.5 * (seen_at_fraction + hidden_at_fraction);
}

// Adds `share` of a sample's square of `light` to cell (i, j)'s corrections along `axis` (0
// rows, 1 columns), at grid point (y, x).
template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::correct(int axis, int i, int j, const vornColor& light,
                                                         double share, double y, double x,
                                                         double centre_altitude) {
    Corrections& c =
        buffers.corrections[static_cast<std::size_t>(i / cell_side) * cell_columns + j / cell_side];
    const vornColor l = light * static_cast<float>(share);
    c.light[axis] += l;
    if (above) {
        const vornVector d = g.direction(y, x);
        c.moment[axis] += l * static_cast<float>(std::asin(std::clamp(d.z, -1.0, 1.0)) - centre_altitude);
    }
}

// The edges of what the point sees. Each sample stands for its square of the grid, so an
// edge between two neighbouring samples, one seen through and one hidden, counted as lying
// halfway between them, and an edge at a patch's side as lying on it. A vertical edge (a
// window's jamb, a wall's corner) runs along a column of the grid, since the columns are the
// meridians, and an edge at the height of the point nearly along a row: such an edge cuts
// every row (or column) at the same place, and a jamb through the samples of a column counted
// the whole column seen or hidden (2.4 % of a patch's light near a window's corner). So the
// edge between two such samples is found by bisection, and the light between it and the
// halfway mark added or taken away. Along a row this makes each row's integral exact, along a
// column each column's; for a straight edge crossing a cell both are, but an edge along the
// rows only the columns' (and the other way round). So each cell takes the rows'
// corrections in the share of its edge crossings that lie along its rows, the columns' in
// the share along its columns.
template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::correct_edges() {
    const double centre_altitude = above ? M_PI / 2.0 - sky_division::patch_centre(patch, Scheme).theta : 0.0;
    buffers.corrections.assign(cells.size(), Corrections{});
    for (int axis = 0; axis < 2; ++axis) {
        // Along rows (axis 0) each sample's neighbour in the next column, along columns in the
        // next row.
        const int di = axis == 0 ? 0 : 1, dj = axis == 0 ? 1 : 0;
        const int lines = axis == 0 ? g.rows : g.columns, length = axis == 0 ? g.columns : g.rows;
        for (int line = 0; line < lines; ++line) {
            auto sample_at = [&](int k, int& i, int& j) {
                i = axis == 0 ? line : k;
                j = axis == 0 ? k : line;
            };
            for (int k = 0; k + 1 < length; ++k) {
                int i, j;
                sample_at(k, i, j);
                const std::uint8_t a = seen_at(i, j), b = seen_at(i + di, j + dj);
                if (a == behind || b == behind || a == b) continue;
                const bool first_seen = a == through;
                const int si = first_seen ? i : i + di, sj = first_seen ? j : j + dj;
                const int hi = first_seen ? i + di : i, hj = first_seen ? j + dj : j;
                vornColor light = sample_light(si, sj);
                const double f = edge(si + 0.5, sj + 0.5, hi + 0.5, hj + 0.5, light);
                // The corrected stretch lies between the halfway mark and the edge.
                const double along = 0.5 * (0.5 + f);
                correct(axis, i, j, light, f - 0.5, si + 0.5 + along * (hi - si),
                        sj + 0.5 + along * (hj - sj), centre_altitude);
                count(axis, i, j);
            }
            // The patch's sides: the half of a sample's square beyond it.
            for (const int k : {0, length - 1}) {
                int i, j;
                sample_at(k, i, j);
                const std::uint8_t state = seen_at(i, j);
                if (state == behind || !cell_traced(i, j)) continue;
                const double side = k == 0 ? 0.0 : static_cast<double>(length);
                const double ys = axis == 0 ? i + 0.5 : side, xs = axis == 0 ? side : j + 0.5;
                bool side_through = false;
                vornColor side_light = probe(ys, xs, side_through);
                if (side_through == (state == through)) continue;
                if (state == through) {
                    vornColor light = sample_light(i, j);
                    const double f = edge(i + 0.5, j + 0.5, ys, xs, light);
                    const double along = 0.5 * (0.5 + f);
                    correct(axis, i, j, light, 0.5 * f - 0.5, i + 0.5 + along * (ys - i - 0.5),
                            j + 0.5 + along * (xs - j - 0.5), centre_altitude);
                } else {
                    const double f = edge(ys, xs, i + 0.5, j + 0.5, side_light);
                    correct(axis, i, j, side_light, 0.5 * f, ys + 0.5 * f * (i + 0.5 - ys),
                            xs + 0.5 * f * (j + 0.5 - xs), centre_altitude);
                }
                count(axis, i, j);
            }
        }
    }
}

template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::PatchTrace::add_corrections() {
    for (const Corrections& c : buffers.corrections) {
        const int n = c.crossings[0] + c.crossings[1];
        if (n == 0) continue;
        const float along_rows = static_cast<float>(c.crossings[0]) / static_cast<float>(n);
        sum += c.light[0] * along_rows + c.light[1] * (1.0f - along_rows);
        if (above) *moment += c.moment[0] * along_rows + c.moment[1] * (1.0f - along_rows);
    }
}

template <int Scheme>
vornColor DirectSkyDcmSimulation<Scheme>::patch_light(vornRay& child, const render::SensorPointSample& s,
                                                      int patch, const float* sums, std::size_t& rays,
                                                      vornColor* moment) const {
    if (moment) *moment = vornColor();
    PatchTrace pass(*this, child, s, patch, sums, rays, moment);
    pass.outside_grid();
    // Cells whose pilots all agree border no edge (neighbours share their corners' pilots).
    if (!pass.pilot_cells()) {
        pass.add_cells();
        return pass.sum;
    }
    pass.mark_uniform_cells();
    pass.trace_cells();
    pass.add_cells();
    pass.correct_edges();
    pass.add_corrections();
    return pass.sum;
}

template <int Scheme>
void DirectSkyDcmSimulation<Scheme>::compute(int, int, vornRay& ray, const std::vector<vornVector>& positions,
                                             const std::vector<std::size_t>& normal_indices,
                                             const std::vector<vornVector>& normals, std::size_t block_count,
                                             std::size_t, std::atomic<std::size_t>& counter,
                                             const ProgressFunction& progress) {
    const BlockRange range{block_count, block_count, 1, &counter};
    std::size_t rays = 0;
    keep_cell_sums(normal_indices, normals.size());
    for (BlockRange::Cursor item(range); !item.exhausted(); item.next()) {
        if (item.end() == item.begin() || vorn_stop_requested(ray.scene)) break;
        // Patch by patch: the workers take the points of one patch together, whose 900 directions
        // then stay in the caches (point by point, every point read all 3 MB of them anew).
        const std::size_t i = item.begin() % positions.size();
        const int p = static_cast<int>(item.begin() / positions.size());
        const render::SensorPointSample s =
            render::sensor_point_sample(positions, normal_indices, normals, i);
        vornColor acc, moment;
        const bool with_moment = moments_ && p >= 1 && p <= render::dcm_moment_patches;
        if (vornRay* child = ray.new_ray(VORN_RAY_VISIBILITY))
            acc = patch_light(*child, s, p, cell_sums(normal_indices[i], p, s.normal), rays,
                              with_moment ? &moment : nullptr) *
                  radiance_[p];
        const vornColor e = p == 0 ? vornColor(1.0f) : table_[p];
        auto coefficient = [&](const vornColor& c) {
            return weight_[p] *
                   (0.299f * ratio(c.r, e.r) + 0.587f * ratio(c.g, e.g) + 0.114f * ratio(c.b, e.b));
        };
        matrix_[i][p] = coefficient(acc);
        if (with_moment) (*moments_)[i][static_cast<std::size_t>(p - 1)] = coefficient(moment * radiance_[p]);
        ray.release_scratch();
        const double fraction = done_.step(block_count);
        if (progress) progress(fraction);
    }
    rays_.fetch_add(rays);
}

template class DirectSkyDcmSimulation<3>;

}  // namespace sensor_point_simulation
