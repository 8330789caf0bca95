#pragma once
// The process's CPU seconds (all threads), for the benchmarks' cpu_s counters.

#include <ctime>

inline double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
