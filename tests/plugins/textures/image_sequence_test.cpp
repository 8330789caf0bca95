// The image sequence texture "sequence_rgba": playback progress and ease curves, the frame
// choice of videos and slideshows, the frames loaded at init, cross-fading, queries and the GPU
// block with the frames' texture handles.

#include "images/image_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;
using vorn_test::addImage;
using vorn_test::MessageCapture;
using vorn_test::Session;
using vorn_test::UvPlane;

// Follows the sequence texture from time to pixel: progress turns a time into a number from 0 to
// 1, selectFrames turns that into a frame, a next frame and a fade, and init loads those frames
// from the scene's images. Shading, bumps and the GPU block then use what init stored, so the
// scene time and the frame list must be set before it. The Sequence fixture holds the session, the
// plane and the node, with frames of plain colours that show which one was taken. The first table
// covers progress, including times outside the range, a zero duration and NaN.
TEST(SequenceTiming, ProgressAndEaseCurves) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float t, start, duration;
        int ease;
        float expected;
    } cases[] = {
        {2.0f, 2.0f, 0.0f, 0, 0.0f},  // zero duration at its start: 0 / 0 is no progress
        {1.0f, 2.0f, 4.0f, 0, 0.0f},    {7.0f, 2.0f, 4.0f, 0, 1.0f},    {3.0f, 2.0f, 4.0f, 0, 0.25f},
        {3.0f, 2.0f, 4.0f, 1, 0.0625f}, {3.0f, 2.0f, 4.0f, 2, 0.4375f}, {3.0f, 2.0f, 4.0f, 3, 0.125f},
        {5.0f, 2.0f, 4.0f, 3, 0.875f},  {3.0f, 2.0f, 4.0f, 4, 0.0f},    {nan, 0.0f, 1.0f, 0, 0.0f},
        {6.0f, 2.0f, 4.0f, 2, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SequenceTiming::progress(c.t, c.start, c.duration, c.ease), c.expected)
            << c.t << " " << c.start << " " << c.duration << " " << c.ease;
    // The cast picks the overload that takes a scene; without a scene there is no time to read and
    // the progress is 0.
    EXPECT_EQ(SequenceTiming::progress(static_cast<const vornScene*>(nullptr), 0.0f, 1.0f, 0), 0.0f);
}

TEST(SequenceFrames, VideoAndSlideshowChoices) {
    const struct {
        int64_t n, repeats;
        int mode;
        float p;
        int64_t index, next;
        float fraction;
    } cases[] = {
        {4, 1, kPlaybackVideo, 0.0f, 0, 1, 0.0f},
        {4, 1, kPlaybackVideo, 0.5f, 2, 3, 0.0f},
        {4, 1, kPlaybackVideo, 1.0f, 3, -1, 0.0f},  // the last frame, no fade
        {4, 1, kPlaybackVideo, 0.3f, 1, 2, 0.2f},
        {4, 1, kPlaybackVideo, 0.9f, 3, -1, 0.0f},  // fading into the closing step is off
        {4, 1, kPlaybackSlideshow, 1.0f, 3, -1, 0.0f},
        {4, 1, kPlaybackSlideshow, 0.5f, 1, 2, 0.5f},
        {4, 2, kPlaybackVideo, 0.5f, 0, 1, 0.0f},  // frame 0 of the second pass
        {4, 0, kPlaybackVideo, 0.5f, 2, 3, 0.0f},  // no repeats count as one
        {1, 1, kPlaybackSlideshow, 0.7f, 0, -1, 0.0f},
    };
    for (const auto& c : cases) {
        const FrameChoice f = selectFrames(c.n, c.repeats, c.mode, c.p, true);
        EXPECT_EQ(f.index, c.index) << c.n << " " << c.repeats << " " << c.mode << " " << c.p;
        EXPECT_EQ(f.next, c.next) << c.n << " " << c.repeats << " " << c.mode << " " << c.p;
        EXPECT_NEAR(f.fraction, c.fraction, 1e-6) << c.n << " " << c.repeats << " " << c.mode << " " << c.p;
        // Without blending the same frame is chosen, but there is no next one and the fraction is
        // 0.
        const FrameChoice plain = selectFrames(c.n, c.repeats, c.mode, c.p, false);
        EXPECT_EQ(plain.index, c.index);
        EXPECT_EQ(plain.next, -1);
        EXPECT_EQ(plain.fraction, 0.0f);
    }
    // A huge repeat count does not wrap the step count.
    const int64_t big = std::numeric_limits<int32_t>::max();
    // The product 4 * 2147483647 is 8589934588 and needs 64 bits. Half of it is 4294967294, which
    // leaves 2 when divided by 4; single precision would round it to 4294967296 and give frame 0.
    // The slideshow reaches step 2147483646.75, which also falls on frame 2.
    EXPECT_EQ(selectFrames(4, big, kPlaybackVideo, 1.0f, false).index, 3);
    EXPECT_EQ(selectFrames(4, big, kPlaybackVideo, 0.5f, false).index, 2);
    EXPECT_EQ(selectFrames(4, big, kPlaybackSlideshow, 0.25f, false).index, 2);
    // An empty list must give index 0 and not divide by the number of frames.
    EXPECT_EQ(selectFrames(0, 1, kPlaybackVideo, 0.5f, true).index, 0);
}

// A GPU back end that hands out handle 100 + n for the n-th name it is asked for.
struct RecordingGpu : vornGPU_api {
    std::vector<std::string> names;
    int set_material(vornScene*, void*) override { return 0; }
    uint64_t texture_by_name(vornScene*, const char* name) override {
        // The name is stored before the handle is made, so the first handle is 101. No name ever
        // gets 0, which leaves that value to mean "no texture" in the block.
        names.emplace_back(name ? name : "");
        return 100 + names.size();
    }
    uint64_t texture_by_record(vornScene*, const void*) override { return 0; }
    uint64_t material_record(vornScene*, const void*, size_t) override { return 0; }
    uint64_t texture_by_index(vornScene*, int) override { return 0; }
};

// The colours differ in their channels, so a shaded result identifies its frame, and a fade shows
// both the pair and the weight.
const vornColor_rgba kFrames[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};

// Four frames of one colour each in the scene's database, the node on the object's UVs.
struct Sequence {
    Session s;
    UvPlane plane;
    ImageSequence node;
    std::vector<std::string> names{"f0", "f1", "f2", "f3"};
    std::vector<char*> pointers;
    Sequence() {
        for (int i = 0; i < 4; ++i) addImage(s.scene(), names[i].c_str(), kFrames[i]);
        setFrames(names);
        node.map.uv_projection = kMappingUvSet;
        node.contrast = 0.0f;
        // From here the progress is (time - 10) / 2: time 11 gives 0.5, and anything from 12 on
        // gives 1.
        node.start_time = 10.0f;
        node.duration = 2.0f;
    }
    void setFrames(std::vector<std::string>& list) {
        pointers.clear();
        // The node gets pointers into the caller's strings, not copies, so the list has to stay
        // alive and unchanged while init reads it. The address of the pointer array is taken only
        // after the last push_back, which may move it.
        for (auto& n : list) pointers.push_back(n.data());
        node.frames = {pointers.data(), static_cast<int64_t>(pointers.size())};
    }
    void init(double time) {
        // The time has to be in the scene before init, which is where the frame is chosen;
        // changing it afterwards does not change what is shown.
        s.scene()->options.animation_time = time;
        vornRay ray;
        ray.scene = s.scene();
        node.init(ray);
    }
    vornColor_rgba shade() {
        vornRay ray = plane.hit(0.3f, 0.6f, s.scene());
        // Starts from a colour no frame has, so a call that writes nothing cannot pass for a
        // result.
        vornColor_rgba c{-1, -1, -1, -1};
        EXPECT_EQ(vorn_call_shader_result(&c, VORN_TYPE_COLOR_ALPHA, ray, &node), 1);
        return c;
    }
    ~Sequence() {
        node.exit(nullptr);
        // Detaches the test's back end, a local of the test body, before the session member ends,
        // so the scene does not keep a pointer to it.
        vorn_set_gpu_api(s.scene(), nullptr);
    }
};

void expectColour(const vornColor_rgba& c, const vornColor_rgba& e, float tolerance = 1e-6f) {
    EXPECT_NEAR(c.r, e.r, tolerance);
    EXPECT_NEAR(c.g, e.g, tolerance);
    EXPECT_NEAR(c.b, e.b, tolerance);
    EXPECT_NEAR(c.a, e.a, tolerance);
}

TEST(ImageSequence, TheSceneTimeChoosesTheFrameAtInit) {
    const struct {
        double time;
        int frame;
    } cases[] = {{0.0, 0}, {10.0, 0}, {11.0, 2}, {11.5, 3}, {12.0, 3}, {99.0, 3}};
    // With four frames, time 11.5 is progress 0.75 and step 3. Time 12 reaches step 4, which is
    // held at the last frame, and times before 10 stay on the first.
    for (const auto& c : cases) {
        Sequence q;
        q.init(c.time);
        expectColour(q.shade(), kFrames[c.frame]);
    }
    Sequence slides;
    slides.node.playback_mode = kPlaybackSlideshow;
    slides.node.repeat_count = 0;  // taken as one
    slides.init(11.0);             // step 1.5 of 3
    // init writes the corrected count back into the node.
    EXPECT_EQ(slides.node.repeat_count, 1);
    expectColour(slides.shade(), kFrames[1]);
}

TEST(ImageSequence, CrossFadesToTheNextFrame) {
    Sequence q;
    q.node.blend_frames = 1;
    q.init(10.6);  // progress 0.3: step 1.2 of 4
    ASSERT_NE(q.node.next, nullptr);
    EXPECT_NEAR(q.node.fraction, 0.2f, 1e-5);
    // Frame 1 is green and frame 2 blue, so a fade of 0.2 leaves 0.8 of the green.
    expectColour(q.shade(), {0.0f, 0.8f, 0.2f, 1.0f}, 1e-5f);
    // Bumps of two flat frames are flat.
    vornRay ray = q.plane.hit(0.3f, 0.6f, q.s.scene());
    vornVectorf b{9, 9, 9};
    EXPECT_EQ(q.node.bump(b, ray), 1);
    EXPECT_NEAR(b.x, 0.0f, 1e-6);
    EXPECT_NEAR(b.y, 0.0f, 1e-6);

    // One frame shown twice fades into itself: it is held once.
    Sequence one;
    std::vector<std::string> list{"f1"};
    one.setFrames(list);
    one.node.playback_mode = kPlaybackSlideshow;
    one.node.repeat_count = 2;
    one.node.blend_frames = 1;
    // Progress 0.1 over two showings of one frame lies between frame 0 and frame 0 again, so there
    // is nothing to blend and next stays null.
    one.init(10.2);
    EXPECT_EQ(one.node.next, nullptr);
    expectColour(one.shade(), kFrames[1]);
}

TEST(ImageSequence, AMissingCurrentFrameGivesTheMessageAndTheDefaultColour) {
    Sequence q;
    std::vector<std::string> list{"missing.exr", "f1"};
    q.setFrames(list);
    q.node.default_color = {0.1f, 0.2f, 0.3f, 0.4f};
    // The capture has to exist before init, since that is when the missing file is reported, and
    // exactly once.
    MessageCapture capture;
    q.init(0.0);
    EXPECT_EQ(q.node.current, nullptr);
    EXPECT_EQ(capture.count_containing("missing.exr"), 1);
    expectColour(q.shade(), {0.1f, 0.2f, 0.3f, 0.4f});
    vornRay ray = q.plane.hit(0.3f, 0.6f, q.s.scene());
    vornVectorf b{9, 9, 9};
    EXPECT_EQ(q.node.bump(b, ray), 0);
    EXPECT_EQ(b, (vornVectorf{9, 9, 9}));  // left as the caller had it

    Sequence none;
    std::vector<std::string> empty;
    none.setFrames(empty);
    none.init(11.0);
    expectColour(none.shade(), {0, 0, 0, 0});
}

TEST(ImageSequence, InfoAnswersFramesCoordinatesAndSizeRange) {
    Sequence q;
    q.init(10.0);
    int32_t count = 0;
    // The count and the names cover the whole list, not just the frame loaded for this time. The
    // names query fills one pointer per frame, so its array needs room for the count.
    EXPECT_TRUE(q.node.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    EXPECT_EQ(count, 4);
    const char* names[4] = {};
    EXPECT_TRUE(q.node.info(nullptr, VORN_QUERY_TEXTURE_NAMES, names));
    EXPECT_STREQ(names[0], "f0");
    EXPECT_STREQ(names[3], "f3");
    vornRay ray = q.plane.hit(0.3f, 0.6f, q.s.scene());
    vornTex_source_query record;
    ASSERT_TRUE(q.node.info(&ray, VORN_QUERY_SOURCE_UV, &record));
    // The source coordinates are the surface's own moved by half: 0.3 becomes -0.2 and 0.6 becomes
    // 0.1.
    EXPECT_NEAR(record.u, 0.3f - 0.5f, 1e-5);
    EXPECT_NEAR(record.v, 0.6f - 0.5f, 1e-5);
    float range[2] = {1.0f, 1.0f};
    EXPECT_FALSE(q.node.info(nullptr, VORN_QUERY_SIZE_RANGE, range));  // UV set without scene units
}

TEST(ImageSequence, GpuBlockCarriesTheLoadedFramesHandles) {
    Sequence q;
    q.node.brightness = 1.5f;
    q.node.repeat_count = 3;
    q.node.blend_frames = 1;
    q.init(10.6);
    vornGPU_shader form;
    // Without a back end there is nobody to hand out handles, so the node declines and leaves the
    // form without a block to free.
    EXPECT_EQ(q.node.gpu_program(&form, *q.s.scene()), 0);  // no GPU back end
    EXPECT_EQ(form.parameters, nullptr);

    RecordingGpu gpu;
    vorn_set_gpu_api(q.s.scene(), &gpu);
    // A later change of the frame list or the time does not reach the GPU: it gets what the
    // CPU shows.
    std::vector<std::string> other{"g0", "g1"};
    q.setFrames(other);
    q.s.scene()->options.animation_time = 11.9;
    const char* const module = "module";
    // The caller's program pointer must come back unchanged: this node fills in the kind and the
    // parameters only.
    form.program = module;
    ASSERT_EQ(q.node.gpu_program(&form, *q.s.scene()), 1);
    EXPECT_EQ(form.program, module);
    EXPECT_EQ(form.kind, VORN_GPU_BLOCK_COPY);
    ASSERT_EQ(form.parameters_size, 256u);
    ASSERT_EQ(gpu.names.size(), 2u);
    // Progress 0.3 of 3 x 4 + 1 steps: step 3.6, frame 3 fading to frame 0.
    EXPECT_EQ(gpu.names[0], "f3");
    EXPECT_EQ(gpu.names[1], "f0");
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    uint64_t h[2];
    // The block is raw bytes, so values are copied out at their offsets and not read through a
    // cast pointer. The two handles take bytes 240 to 255, the end of the 256-byte block: first
    // the current frame, then the next.
    std::memcpy(h, b + 240, 16);
    EXPECT_EQ(h[0], 101u);
    EXPECT_EQ(h[1], 102u);
    float f;
    int32_t i[6];
    std::memcpy(&f, b + 184, 4);
    EXPECT_EQ(f, 1.5f);
    std::memcpy(i, b + 212, 24);
    EXPECT_EQ(i[0], 3);
    EXPECT_EQ(i[3], 1);
    EXPECT_EQ(i[5], 1);
    std::memcpy(&i[0], b + 4, 4);
    EXPECT_EQ(i[0], kMappingUvSet);
    vorn_free(form.parameters);

    // Without a next frame its handle is 0.
    Sequence still;
    // Time 12 is progress 1, the last frame with nothing after it, so the back end is asked for a
    // single name.
    still.init(12.0);
    RecordingGpu gpu2;
    vorn_set_gpu_api(still.s.scene(), &gpu2);
    vornGPU_shader form2;
    ASSERT_EQ(still.node.gpu_program(&form2, *still.s.scene()), 1);
    ASSERT_EQ(gpu2.names.size(), 1u);
    EXPECT_EQ(gpu2.names[0], "f3");
    std::memcpy(h, static_cast<const unsigned char*>(form2.parameters) + 240, 16);
    EXPECT_EQ(h[0], 101u);
    EXPECT_EQ(h[1], 0u);
    vorn_free(form2.parameters);

    // A frame that did not load is asked for no handle.
    Sequence missing;
    std::vector<std::string> list{"missing.exr"};
    missing.setFrames(list);
    missing.init(11.0);
    RecordingGpu gpu3;
    vorn_set_gpu_api(missing.s.scene(), &gpu3);
    vornGPU_shader form3;
    // A missing frame does not make the node decline: the block is still built, with both handles
    // 0.
    ASSERT_EQ(missing.node.gpu_program(&form3, *missing.s.scene()), 1);
    EXPECT_TRUE(gpu3.names.empty());
    std::memcpy(h, static_cast<const unsigned char*>(form3.parameters) + 240, 16);
    EXPECT_EQ(h[0], 0u);
    EXPECT_EQ(h[1], 0u);
    vorn_free(form3.parameters);
}

}  // namespace
