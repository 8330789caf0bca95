// Real-time session: posting requests to the render thread, the cost of an empty batch, and
// real-time passes per second of a plane scene at 640 x 480.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "rt_session.h"
#include "rt_thread_state.h"
#include "solmere_test_paths.h"
#include "vorn/image_sampler.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

namespace {

// One state whose batches run on a consumer thread for as long as the program runs.
struct Consumer {
    // Declared before the state, which is given its address: members are initialised in the order
    // of their declaration.
    void* cell = nullptr;
    rt_thread_state state{&cell};
    std::atomic<bool> stop{false};
    std::thread thread;
    Consumer() {
        // Started in the constructor's body, when the state and the stop flag are already
        // initialised.
        thread = std::thread([this] {
            while (!stop.load()) {
                bool done = false;
                if (!state.process_requests(nullptr, nullptr, 1, done)) std::this_thread::yield();
            }
        });
    }
    ~Consumer() {
        // The flag comes before the join, or the join would wait forever. The thread must have
        // ended before the members it uses are destroyed.
        stop = true;
        thread.join();
    }
};

Consumer& consumer() {
    // A function-local static is built once even when several benchmark threads arrive here
    // together.
    static Consumer c;
    return c;
}

void BM_PostRequest(benchmark::State& st) {
    rt_thread_state& s = consumer().state;
    for (auto _ : st) {
        // All posting threads share this one state while the consumer empties it, so the time
        // includes their contention.
        rt_request* r = s.new_request();
        r->kind = RT_nop;
        s.post_request(r);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PostRequest)->Threads(1)->Threads(8)->UseRealTime();

void BM_EmptyBatch(benchmark::State& st) {
    // A state of its own, which nobody posts to, so each batch finds nothing to do.
    void* cell = nullptr;
    rt_thread_state s(&cell);
    bool done = false;
    for (auto _ : st) benchmark::DoNotOptimize(s.process_requests(nullptr, nullptr, 1, done));
}
BENCHMARK(BM_EmptyBatch);

void BM_PlanePasses(benchmark::State& st) {
    vornRT_api* session = vorn_rt_api_init();
    vornRT_init_options opt;
    opt.application_path = SOLMERE_BIN_DIR "/obrant";
    opt.skip_environment_checks = 1;
    if (session->init(opt) != 0) {
        st.SkipWithError("no session");
        vorn_rt_api_exit(session);
        return;
    }
    // The render object and the thread state are reached through the session class, not through
    // the API type that init returned.
    auto& rt = *static_cast<rt_session*>(session);
    vornRender* render = rt.render_object();
    render->load_plugin("vornbsdf.so");
    vornScene_api& api = *render->scene_api();
    vorn_test::grey_plane(api);
    vorn_test::sky_and_camera_above(api);
    api.image_begin();
    const int32_t w = 640, h = 480;
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.image_end();
    api.end_scene();
    session->setup();
    session->render_begin();
    const rt_thread_state& state = *rt.state();
    for (auto _ : st) {
        // An iteration lasts until the counter moves from the value read here, so it spans the
        // rest of the current pass and not a pass started on demand.
        const int pass = state.pass_count.load();
        while (state.pass_count.load() == pass) vorn_sleep(0);
    }
    st.SetItemsProcessed(st.iterations());
    // Rendering is stopped before the session is shut down and released.
    session->render_stop();
    session->exit();
    vorn_rt_api_exit(session);
}
BENCHMARK(BM_PlanePasses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
