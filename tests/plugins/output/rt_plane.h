#pragma once
// The plane scene of the real-time interface's tests, set up for offline renderings, and its raw
// output (the renderer's own floats of every pixel).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rt_sessions.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"

namespace output_test {

struct RtPlane {
    std::unique_ptr<rt_test::Owned> o;
    bool ready = false;
    RtPlane() {
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        o = std::make_unique<rt_test::Owned>();
        vornRender* render = o->start_with_bsdf();
        vorn_set_program_folder(nullptr);
        if (!render) return;
        vornScene_api& api = *render->scene_api();
        rt_test::grey_plane(api);
        rt_test::sky_and_camera_above(api);
        rt_test::image_size(api, 16, 16, 8);
        api.image_end();
        api.end_scene();
        o->s().options()->render_engine = 1;
        ready = o->session->setup() == 0;
    }
    vornScene* scene() { return o->s().render_object()->scene(); }
};

// The 16 x 16 picture rendered offline into the host's buffer: its values and the floats of a
// pixel (found from where the filled part of the buffer ends).
struct RawPicture {
    std::vector<float> values;
    int stride = 0;
    float at(int pixel, int element) const {
        return values[4 + static_cast<size_t>(pixel * stride + element)];
    }
};

// Offline options of the 16 x 16 plane: the file in the folder through the driver (a name that
// outlives the options), direct light only.
inline vornRT_render_options offline_options(const std::string& folder, const std::string& file,
                                             const char* driver, int samples) {
    vornRT_render_options t;
    t.render_folder = folder;
    t.render_filename = file;
    t.render_width = t.render_height = 16;
    t.render_samples = samples;
    t.render_direct = 1;
    t.output_driver = driver;
    return t;
}

inline RawPicture render_raw(RtPlane& p, const std::string& folder) {
    constexpr int kMaxStride = 64;
    RawPicture raw;
    raw.values.assign(4 + 16 * 16 * kMaxStride, -1.0f);
    vornRT_render_options r;
    r.render_folder = folder;
    r.render_filename = "raw.pic";
    r.render_width = r.render_height = 16;
    r.render_samples = 2;
    r.render_direct = 1;
    r.render_raw = 1;
    r.render_raw_block = reinterpret_cast<vornImage_block*>(raw.values.data());
    EXPECT_TRUE(p.o->session->render_image(r));
    size_t filled = raw.values.size() - 4;
    while (filled > 0 && raw.values[4 + filled - 1] == -1.0f) --filled;
    EXPECT_EQ(filled % 256, 0u);
    raw.stride = static_cast<int>(filled / 256);
    return raw;
}

}  // namespace output_test
