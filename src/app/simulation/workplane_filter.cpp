#include "workplane_filter.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace render {

int workplane_filter_radius(int samples_per_pixel, double pixel_size) {
    if (!(pixel_size > 0.0)) return 0;
    // A pixel's spread falls with the root of its samples; 17 x 17 pixels bring that of 16
    // samples down about tenfold (what neighbouring pixels share through the photon maps stays).
    const double wanted = 8.0 * std::sqrt(16.0 / std::max(1, samples_per_pixel));
    // Pixel sizes come from single-precision extents: 5 cm may arrive as 0.050000004.
    const double reach = std::floor(kWorkplaneFilterReach / pixel_size + 1e-4);
    return static_cast<int>(std::max(0.0, std::min(std::round(wanted), reach)));
}

int workplane_filter_wide_radius(int samples_per_pixel, double pixel_size) {
    // The noise of a narrower window than 5 x 5 pixels, read off its own pixels, is too uncertain
    // to tell smooth light from a peak or an edge (under a roof opening at 0.1 m pixels the wider
    // windows flattened the peak by 1 %).
    const int radius = workplane_filter_radius(samples_per_pixel, pixel_size);
    if (radius < 2) return 0;
    const double reach = std::floor(kWorkplaneFilterWideReach / pixel_size + 1e-4);
    return static_cast<int>(
        std::max<double>(radius, std::min<double>(kWorkplaneFilterWidening * radius, reach)));
}

namespace {

// A wider window is taken in full while its mean, and the narrow means at its ends, differ from
// the pixel's narrow mean by less than kAgree times what the noise explains, not at all from
// kDiffer times on, and in part between: light that changes faster than the noise (a sun patch's
// edge, the shade under a sill) keeps the narrow window.
constexpr double kAgree = 3.0, kDiffer = 6.0;

// Runs `line(l)` for lines 0 to count - 1, spread over a few threads (the lines are independent).
template <class Line>
void for_lines(int count, const Line& line) {
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    if (threads == 1 || count < 64) {
        for (int l = 0; l < count; ++l) line(l);
        return;
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int l = count * t / threads; l < count * (t + 1) / threads; ++l) line(l);
        });
    for (std::thread& w : workers) w.join();
}

// One pass along lines over `channels` floats a pixel: `count` lines of `length` pixels, pixel k
// of line l at (l * line_step + k * pixel_step). Within each run of open pixels, every pixel takes
// the mean of the run's pixels within `radius` of it. With `squares`, the pass divides by the
// square of the pixels it took instead (applied to ones, twice, that gives the sum of the squared
// weights of a window's pixels).
void box_pass(const std::vector<float>& in, std::vector<float>& out, const std::vector<char>& open,
              int channels, int count, int length, int line_step, int pixel_step, int radius,
              bool squares = false) {
    const size_t ch = static_cast<size_t>(channels);
    for_lines(count, [&](int l) {
        std::vector<double> prefix(static_cast<size_t>(length) + 1);
        const size_t base = static_cast<size_t>(l) * static_cast<size_t>(line_step);
        auto at = [&](int k) { return base + static_cast<size_t>(k) * static_cast<size_t>(pixel_step); };
        for (size_t c = 0; c < ch; ++c) {
            int k = 0;
            while (k < length) {
                if (!open[at(k)]) {
                    out[at(k) * ch + c] = in[at(k) * ch + c];
                    ++k;
                    continue;
                }
                int end = k;
                while (end < length && open[at(end)]) ++end;
                prefix[static_cast<size_t>(k)] = 0.0;
                for (int j = k; j < end; ++j)
                    prefix[static_cast<size_t>(j) + 1] = prefix[static_cast<size_t>(j)] + in[at(j) * ch + c];
                for (int j = k; j < end; ++j) {
                    const int a = std::max(k, j - radius), b = std::min(end, j + radius + 1);
                    const double taken = b - a;
                    out[at(j) * ch + c] =
                        static_cast<float>((prefix[static_cast<size_t>(b)] - prefix[static_cast<size_t>(a)]) /
                                           (squares ? taken * taken : taken));
                }
                k = end;
            }
        }
    });
}

// The mean of each open pixel's window, `row_radius` either side along the rows and
// `column_radius` along the columns.
std::vector<float> box_mean(const std::vector<float>& values, const std::vector<char>& open, int channels,
                            int width, int height, int row_radius, int column_radius) {
    std::vector<float> work(values.size()), out(values.size());
    box_pass(values, work, open, channels, height, width, width, 1, row_radius);
    box_pass(work, out, open, channels, width, height, 1, width, column_radius);
    return out;
}

// For each open pixel, the sum of the squared weights its window's mean gives its pixels: the
// variance of that mean over that of one pixel (one over the window's pixels where the window
// lies whole on the open plane, more where a wall or the plane's edge cuts it).
std::vector<float> box_weights(const std::vector<char>& open, int width, int height, int row_radius,
                               int column_radius) {
    std::vector<float> ones(open.size(), 1.0f), work(open.size());
    box_pass(ones, work, open, 1, height, width, width, 1, row_radius, true);
    box_pass(work, ones, open, 1, width, height, 1, width, column_radius, true);
    return ones;
}

// How far the narrow means `mean` (the variance of their noise `noise`) agree along lines out to
// `reach` pixels either side: for each open pixel, its own against those `reach` pixels either
// way along its run (nearer where the run ends), the larger difference over its noise. 1 where
// that is within kAgree, 0 from kDiffer on. A sun patch's edge or the shade under a sill within
// reach of a pixel shows on one side; the means of a wider window would not tell it from an
// even gradient.
void agreement_pass(const std::vector<float>& mean, const std::vector<float>& noise, std::vector<float>& out,
                    const std::vector<char>& open, int count, int length, int line_step, int pixel_step,
                    int reach) {
    for_lines(count, [&](int l) {
        const size_t base = static_cast<size_t>(l) * static_cast<size_t>(line_step);
        auto at = [&](int k) { return base + static_cast<size_t>(k) * static_cast<size_t>(pixel_step); };
        int k = 0;
        while (k < length) {
            if (!open[at(k)]) {
                ++k;
                continue;
            }
            int end = k;
            while (end < length && open[at(end)]) ++end;
            for (int j = k; j < end; ++j) {
                const size_t i = at(j);
                double z = 0.0;
                for (const size_t side :
                     {at(j - std::min(reach, j - k)), at(j + std::min(reach, end - 1 - j))}) {
                    const double difference = std::fabs(double(mean[i]) - mean[side]);
                    const double spread = std::sqrt(std::max(0.0, double(noise[i]) + noise[side]));
                    z = std::max(z, spread > 0.0 ? difference / spread : (difference > 0.0 ? kDiffer : 0.0));
                }
                out[i] = static_cast<float>(std::clamp((kDiffer - z) / (kDiffer - kAgree), 0.0, 1.0));
            }
            k = end;
        }
    });
}

// Now and then one sample of a pixel reads many times the light about it (a path that found a
// bright spot of the photon maps: on the example house at quality 0, one pixel in the corner of a
// room read 126 times the brightest of its neighbours). The windows spread it over their whole
// width and, cut off by the walls, it showed as bright blocks in the corner, about twice the light
// around them. The light on the plane cannot rise that steeply from one pixel to the next (a sun
// patch's edge has lit pixels beside it): a lit pixel more than kLonePeak times the brightest of its
// lit neighbours (at least three of them on the plane) takes that neighbour's light. At 12 to 16
// samples a pixel, ordinary pixels lie within that of their neighbours; the few taken down held
// 0.05-0.3 % of the picture's light.
constexpr double kLonePeak = 4.0;

void take_down_lone_peaks(std::vector<float>& value, const std::vector<char>& plane,
                          const std::vector<char>& dark, int width, int height) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<float> scale(n, 1.0f);
    auto sum = [&](size_t i) { return double(value[i * 5]) + value[i * 5 + 1] + value[i * 5 + 2]; };
    for_lines(height, [&](int y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (!plane[i] || dark[i]) continue;
            double brightest = 0.0;
            int lit = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if ((!dx && !dy) || u < 0 || v < 0 || u >= width || v >= height) continue;
                    const size_t j = static_cast<size_t>(v) * width + u;
                    if (!plane[j] || dark[j]) continue;
                    ++lit;
                    brightest = std::max(brightest, sum(j));
                }
            const double own = sum(i);
            if (lit >= 3 && own > kLonePeak * brightest) scale[i] = static_cast<float>(brightest / own);
        }
    });
    for (size_t i = 0; i < n; ++i)
        if (scale[i] != 1.0f)
            for (int c = 0; c < 3; ++c) value[i * 5 + c] *= scale[i];
}

// Where the plane crosses a wall or a cupboard it reads no light along a line or over an
// area, and that stops the filter. Pixels without light scattered over the lit plane are noise
// and are filtered like the rest: at a few samples a pixel, where the light comes through a
// small window and little of it comes back from the room, they can be a quarter of a room's
// pixels (an imported house at 16 samples), and half of those of a hall lit only through its
// doors, so they touch often and only a straight line of them or a filled area is taken for a
// wall. A pixel without light stops the filter where it lies in a straight run of such pixels
// (along a row, a column or a diagonal) as long as the widest window, or where all of its eight
// neighbours are without light, off the plane or beyond the picture and so are those of two of
// them (inside a wall or a cupboard), or in a run as long as the narrow window beside such
// pixels (the rim of the area). Runs as long as the narrow window alone, and lone pixels
// with eight dark neighbours, laid black lines and dots over such a hall. A pixel beside those
// does not stop the filter: the row of pixels along a wall's face reads no light in about one
// pixel in three (their samples hit the wall, or half of them lie inside an imported model's
// solid wall), and counted, they left those pixels black in a lit row.
std::vector<char> pixels_between_walls(const std::vector<char>& plane, const std::vector<char>& dark,
                                       int width, int height, int radius, int wide_radius) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int run = std::max(3, 2 * std::max(radius, wide_radius) + 1);
    std::vector<char> filled(n, 0), wall(n, 0);
    auto unlit = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && plane[static_cast<size_t>(y) * width + x] &&
               dark[static_cast<size_t>(y) * width + x];
    };
    auto shut = [&](int x, int y) {
        return x < 0 || y < 0 || x >= width || y >= height || dark[static_cast<size_t>(y) * width + x];
    };
    for_lines(height, [&](int y) {
        for (int x = 0; x < width; ++x) {
            if (!unlit(x, y)) continue;
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && !shut(x + dx, y + dy)) {
                        all = false;
                        break;
                    }
            filled[static_cast<size_t>(y) * width + x] = all;
        }
    });
    auto is_filled = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && filled[static_cast<size_t>(y) * width + x];
    };
    for_lines(height, [&](int y) {
        for (int x = 0; x < width; ++x) {
            if (!is_filled(x, y)) continue;
            int beside = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) beside += (dx || dy) && is_filled(x + dx, y + dy);
            wall[static_cast<size_t>(y) * width + x] = beside >= 2;
        }
    });
    // The runs leave the inside of an area out: a few pixels without light in a line from its rim
    // are noise beside it, not a wall.
    std::vector<char> line(n, 0);
    auto in_run = [&](int x, int y) { return unlit(x, y) && !wall[static_cast<size_t>(y) * width + x]; };
    auto at_wall = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < width && v < height && wall[static_cast<size_t>(v) * width + u])
                    return true;
            }
        return false;
    };
    // The rim of a filled area: a run as long as the narrow window along it.
    const int rim = std::max(3, 2 * radius + 1);
    for_lines(height, [&](int y) {
        for (int x = 0; x < width; ++x) {
            if (!in_run(x, y)) continue;
            for (const auto& [dx, dy] :
                 {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{1, -1}}) {
                int length = 1;
                bool touches = at_wall(x, y);
                for (int k = 1; length < run && in_run(x + k * dx, y + k * dy); ++k) {
                    ++length;
                    touches = touches || at_wall(x + k * dx, y + k * dy);
                }
                for (int k = 1; length < run && in_run(x - k * dx, y - k * dy); ++k) {
                    ++length;
                    touches = touches || at_wall(x - k * dx, y - k * dy);
                }
                if (length >= run || (touches && length >= rim)) {
                    line[static_cast<size_t>(y) * width + x] = 1;
                    break;
                }
            }
        }
    });
    std::vector<char> open(n);
    for (size_t i = 0; i < n; ++i) open[i] = plane[i] && !wall[i] && !line[i];
    return open;
}

// The wider windows, step by step out to `wide_radius`: at each step both ways, then wide
// along the rows only and along the columns only (light that falls off from a wall but runs
// evenly along it). A step taken replaces what the narrower ones gave.
void widen_where_light_agrees(std::vector<double>& out, const std::vector<float>& value,
                              const std::vector<float>& narrow, const std::vector<char>& open, int width,
                              int height, int radius, int wide_radius) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<int> steps;
    if (wide_radius > radius) {
        constexpr int kSteps = 2;  // half way and all the way: light that is smooth over 0.2 m but not 0.3 m
        for (int k = 1; k <= kSteps; ++k) {
            const int r = radius + static_cast<int>(std::lround(double(wide_radius - radius) * k / kSteps));
            if (steps.empty() || r > steps.back()) steps.push_back(r);
        }
    }
    if (!steps.empty()) {
        std::vector<float> channels(n * 3);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) channels[i * 3 + c] = value[i * 5 + c];
        const std::vector<float> narrow_weight = box_weights(open, width, height, radius, radius);
        // The narrow means and their noise, for the agreement along the rows and the columns.
        std::vector<float> level(n, 0.0f), noise(n, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            if (!open[i]) continue;
            const float* m = &narrow[i * 5];
            level[i] = m[3];
            noise[i] =
                static_cast<float>(std::max(0.0, double(m[4]) - double(m[3]) * m[3]) * narrow_weight[i]);
        }
        constexpr int kWide = 3;
        std::vector<float> wide[kWide], weight[kWide], along_rows(n, 0.0f), along_columns(n, 0.0f);
        for (const int step : steps) {
            const int rows[kWide] = {step, step, radius};
            const int columns[kWide] = {step, radius, step};
            for (int k = 0; k < kWide; ++k) {
                wide[k] = box_mean(channels, open, 3, width, height, rows[k], columns[k]);
                weight[k] = box_weights(open, width, height, rows[k], columns[k]);
            }
            agreement_pass(level, noise, along_rows, open, height, width, width, 1, step);
            agreement_pass(level, noise, along_columns, open, width, height, 1, width, step);
            for_lines(height, [&](int y) {
                for (size_t i = static_cast<size_t>(y) * width; i < static_cast<size_t>(y + 1) * width; ++i) {
                    if (!open[i]) continue;
                    // The narrow window's pixels scatter by `variance`; its mean and a wider one's
                    // differ by noise alone with the variance of that times the difference of their
                    // weights.
                    const float* m = &narrow[i * 5];
                    const double variance = std::max(0.0, double(m[4]) - double(m[3]) * m[3]);
                    double take[kWide];
                    for (int k = 0; k < kWide; ++k) {
                        const float* w = &wide[k][i * 3];
                        const double difference = std::fabs(double(w[0]) + w[1] + w[2] - m[3]);
                        const double spread = std::sqrt(
                            variance * std::max(0.0, double(narrow_weight[i]) - double(weight[k][i])));
                        const double z =
                            spread > 0.0 ? difference / spread : (difference > 0.0 ? kDiffer : 0.0);
                        take[k] = std::clamp((kDiffer - z) / (kDiffer - kAgree), 0.0, 1.0);
                    }
                    take[0] *= std::min(along_rows[i], along_columns[i]);
                    take[1] *= along_rows[i];
                    take[2] *= along_columns[i];
                    // What the window wide both ways leaves goes to the better of the one-way windows.
                    const int one_way = take[1] >= take[2] ? 1 : 2;
                    const double rest = (1.0 - take[0]) * take[one_way];
                    const double taken = take[0] + rest;
                    if (!(taken > 0.0)) continue;
                    for (int c = 0; c < 3; ++c) {
                        const double mean =
                            (take[0] * wide[0][i * 3 + c] + rest * wide[one_way][i * 3 + c]) / taken;
                        out[i * 3 + c] += taken * (mean - out[i * 3 + c]);
                    }
                }
            });
        }
    }
}

}  // namespace

void filter_workplane_picture(float* pixels, int width, int height, int stride, int radius, int wide_radius) {
    if (!pixels || width <= 0 || height <= 0 || stride < 4 || radius <= 0) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<char> plane(n), dark(n);
    for (size_t i = 0; i < n; ++i) {
        const float* p = pixels + i * static_cast<size_t>(stride);
        plane[i] = p[3] > 0.0f && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        dark[i] = !plane[i] || !(p[0] > 0.0f || p[1] > 0.0f || p[2] > 0.0f);
    }
    // Per pixel: the three channels, then their sum and its square.
    std::vector<float> value(n * 5);
    for (size_t i = 0; i < n; ++i) {
        const float* p = pixels + i * static_cast<size_t>(stride);
        for (int c = 0; c < 3; ++c) value[i * 5 + c] = p[c];
    }
    take_down_lone_peaks(value, plane, dark, width, height);
    for (size_t i = 0; i < n; ++i) {
        const float sum = value[i * 5] + value[i * 5 + 1] + value[i * 5 + 2];
        value[i * 5 + 3] = sum;
        value[i * 5 + 4] = sum * sum;
    }
    const std::vector<char> open = pixels_between_walls(plane, dark, width, height, radius, wide_radius);
    const std::vector<float> narrow = box_mean(value, open, 5, width, height, radius, radius);
    std::vector<double> out(n * 3);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) out[i * 3 + c] = narrow[i * 5 + c];
    widen_where_light_agrees(out, value, narrow, open, width, height, radius, wide_radius);
    for (size_t i = 0; i < n; ++i) {
        if (!open[i]) continue;
        float* p = pixels + i * static_cast<size_t>(stride);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(out[i * 3 + c]);
    }
}

void workplane_light_on_plane(float* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < 4) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) {
        float* p = pixels + i * static_cast<size_t>(stride);
        if (!(p[3] > 0.0f) || !(p[3] < 1.0f)) continue;
        for (int c = 0; c < 3; ++c) p[c] /= p[3];
        p[3] = 1.0f;
    }
}

}  // namespace render

namespace render {

int nearest_rendered_pixel(int index, int rendered, int shown) {
    if (rendered <= 0 || shown <= 0) return 0;
    const long long k = (2LL * index + 1) * rendered / (2LL * shown);
    return static_cast<int>(std::clamp<long long>(k, 0, rendered - 1));
}

int first_shown_pixel(int index, int rendered, int shown) {
    if (index <= 0) return 0;
    if (index >= rendered) return shown;
    // The smallest k with (2k + 1) rendered >= 2 index shown.
    const long long k = (2LL * index * shown - rendered + 2LL * rendered - 1) / (2LL * rendered);
    return static_cast<int>(std::clamp<long long>(k, 0, shown));
}

void upsample_workplane_picture(const float* pixels, int width, int height, int stride, float* out,
                                int shown_width, int shown_height) {
    if (!pixels || !out || width <= 0 || height <= 0 || stride < 4 || shown_width <= 0 || shown_height <= 0)
        return;
    const size_t step = static_cast<size_t>(stride);
    auto at = [&](int x, int y) { return pixels + (static_cast<size_t>(y) * width + x) * step; };
    auto on_plane = [](const float* p) {
        return p[3] > 0.0f && std::isfinite(p[3]) && std::isfinite(p[0]) && std::isfinite(p[1]) &&
               std::isfinite(p[2]);
    };
    auto lit = [](const float* p) { return p[0] > 0.0f || p[1] > 0.0f || p[2] > 0.0f; };
    // The two rendered pixels about a shown one along a line and the weight of the second.
    struct Span {
        int a, b;
        double t;
    };
    auto spans = [](int rendered, int shown) {
        std::vector<Span> s(static_cast<size_t>(shown));
        for (int i = 0; i < shown; ++i) {
            const double u = (i + 0.5) * rendered / shown - 0.5;
            const int a = static_cast<int>(std::floor(u));
            s[static_cast<size_t>(i)] = {std::clamp(a, 0, rendered - 1), std::clamp(a + 1, 0, rendered - 1),
                                         u - a};
        }
        return s;
    };
    const std::vector<Span> columns = spans(width, shown_width), rows = spans(height, shown_height);
    for_lines(shown_height, [&](int y) {
        const Span& r = rows[static_cast<size_t>(y)];
        const int ny = nearest_rendered_pixel(y, height, shown_height);
        for (int x = 0; x < shown_width; ++x) {
            const Span& c = columns[static_cast<size_t>(x)];
            const float* nearest = at(nearest_rendered_pixel(x, width, shown_width), ny);
            float* o = out + (static_cast<size_t>(y) * shown_width + x) * step;
            std::copy_n(nearest, step, o);
            if (!on_plane(nearest)) continue;
            const bool nearest_lit = lit(nearest);
            const float* corners[4] = {at(c.a, r.a), at(c.b, r.a), at(c.a, r.b), at(c.b, r.b)};
            const double weights[4] = {(1 - c.t) * (1 - r.t), c.t * (1 - r.t), (1 - c.t) * r.t, c.t * r.t};
            double sum[3] = {0, 0, 0}, coverage = 0.0;
            for (int k = 0; k < 4; ++k) {
                const float* p = corners[k];
                if (!(weights[k] > 0.0) || !on_plane(p) || lit(p) != nearest_lit) continue;
                for (int ch = 0; ch < 3; ++ch) sum[ch] += weights[k] * p[ch];
                coverage += weights[k] * p[3];
            }
            // The pixels' light is their samples' mean, off-plane samples counted as dark: the
            // light on the plane is that over the coverage, shown at the nearest pixel's coverage.
            if (!(coverage > 0.0)) continue;
            for (int ch = 0; ch < 3; ++ch) o[ch] = static_cast<float>(sum[ch] / coverage * nearest[3]);
        }
    });
}

}  // namespace render
