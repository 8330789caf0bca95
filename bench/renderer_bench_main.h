#pragma once
// The main of the benchmarks that drive renderer sessions: the renderer threads report into an
// event loop, and only errors are printed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <functional>

#include "render_session.h"
#include "vorn/messages.h"

// set_up runs once the application exists, before the benchmarks.
inline int run_renderer_benchmarks(int argc, char** argv, const std::function<void()>& set_up = {}) {
    QCoreApplication app(argc, argv);
    if (set_up) set_up();
    render::set_verbosity_level(VORN_MSG_ERROR);
    vorn_set_verbosity(VORN_MSG_ERROR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
