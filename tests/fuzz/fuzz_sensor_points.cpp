// The sensor-point file reader: every point it keeps can be placed in the renderer.

#include <cmath>

#include "fuzz_support.h"
#include "io/sensor_point_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::put(data, size, "points.csv");
    const sensor_point_set set(path);
    for (const sensor_point_set::point& p : set.points()) {
        for (double v : p)
            if (!std::isfinite(v) || std::fabs(v) > sensor_point_set::max_coordinate) std::abort();
        if (!(p[3] * p[3] + p[4] * p[4] + p[5] * p[5] > 0.0)) std::abort();
    }
    // A file read whole names no refused line.
    if (set.valid() && !set.error().isEmpty()) std::abort();
    return 0;
}
