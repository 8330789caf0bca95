#pragma once
// Sessions for the real-time tests: a bare one, and one rendering a lit plane.

#include <cstddef>

#include "rt_session.h"
#include "rt_thread_state.h"
#include "solmere_test_paths.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

namespace rt_test {

struct Owned {
    vornRT_api* session = vorn_rt_api_init();
    ~Owned() { vorn_rt_api_exit(session); }
    rt_session& s() { return *static_cast<rt_session*>(session); }
    // Starts the session as the program would, without the environment checks, and loads the
    // BSDF plug-in; null when either fails.
    vornRender* start_with_bsdf();
};

inline vornRT_init_options plain(const char* path = "/opt/solmere/bin/obrant") {
    vornRT_init_options o;
    o.application_path = path;
    o.verbosity = 2;
    return o;
}

inline vornRender* Owned::start_with_bsdf() {
    vornRT_init_options opt = plain(SOLMERE_BIN_DIR "/obrant");
    opt.skip_environment_checks = 1;
    if (session->init(opt) != 0) return nullptr;
    vornRender* render = s().render_object();
    return render->load_plugin("vornbsdf.so") ? render : nullptr;
}

using vorn_test::grey_plane;
using vorn_test::sky_and_camera_above;

// The image's size and block size; the caller ends the image.
inline void image_size(vornScene_api& api, int32_t width, int32_t height, int32_t block) {
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &width);
    api.parameter("height", VORN_TYPE_INT, &height);
    api.parameter("block size", VORN_TYPE_INT, &block);
}

// A session on the program folder rendering a 10 m x 10 m plane of "vorn_plastic" with diffuse
// 0.5 under a constant environment of radiance 1, seen from above.
struct PlaneScene {
    vorn_test::MessageCapture messages;
    Owned o;
    bool ready = false;

    explicit PlaneScene(int mode) {
        vornRender* render = o.start_with_bsdf();
        if (!render) return;
        vornScene_api& api = *render->scene_api();
        grey_plane(api);
        sky_and_camera_above(api);
        image_size(api, 16, 16, 8);
        api.image_end();
        api.end_scene();
        o.s().options()->render_engine = mode;
        ready = o.session->setup() == 0;
    }

    // Waits until the render thread has rendered the passes; false after a minute.
    bool wait_for_passes(int passes) {
        const rt_thread_state& st = *o.s().state();
        for (int i = 0; i < 6000 && st.pass_count.load() <= passes; ++i) vorn_sleep(10);
        return st.pass_count.load() > passes;
    }

    // Mean red of the 4 x 4 pixels round the image centre.
    double centre() {
        vornImage_sampler* s = o.s().realtime_sampler();
        vornFrame frame;
        if (!s || !s->get_frame(frame)) return -1.0;
        double sum = 0.0;
        for (int y = frame.height / 2 - 2; y < frame.height / 2 + 2; ++y)
            for (int x = frame.width / 2 - 2; x < frame.width / 2 + 2; ++x)
                sum += frame.pixels[(static_cast<size_t>(y) * frame.width + x) * frame.floats_per_pixel];
        s->release_frame(frame);
        return sum / 16.0;
    }
};

}  // namespace rt_test
