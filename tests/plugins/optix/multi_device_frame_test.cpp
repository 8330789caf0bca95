// The multi-device back end over real device contexts on three simulated devices and the
// simulated path tracer: its bands follow the scripted pass times and the gathered frame is the
// one a single device renders.
#include <gtest/gtest.h>

#include <vector>

#include "gpu_multi_device.h"
#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn/gpu.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;

// A fixed list where the position is the device number and the devices stay enabled. As
// take_changed reports false, the back end has no reason to rebuild its devices between passes.
class AllDevices final : public vornGPU_devices {
public:
    explicit AllDevices(int n) : n_(n) {}
    int get_names(std::vector<std::string>& out) override {
        out.assign(static_cast<size_t>(n_), "Sim");
        return n_;
    }
    void set_enabled(unsigned, bool) override {}
    bool is_enabled(unsigned i) override { return static_cast<int>(i) < n_; }
    int device_ordinal(int i) override { return i; }
    int count() override { return n_; }
    bool take_changed() override { return false; }
    int primary_device() override { return 0; }
    void set_primary_device(int) override {}

private:
    int n_;
};

constexpr int kWidth = 320, kHeight = 1080, kPasses = 3;

// Renders the reference image with the same size and pass count as the multi-device run. Each read
// overwrites the frame, so the last pass is what is returned. The simulated device and session end
// with the function, before the three-device set-up starts.
std::vector<float> singleDeviceFrame() {
    optix_test::SimDevices devices({{"Sim A", 1000 * MB}});
    vorn_test::Session session;
    session.scene()->options.width = kWidth;
    session.scene()->options.height = kHeight;
    vornOptix context(0, -1);
    context.init(session.scene());
    EXPECT_EQ(context.status(), 1u);
    std::vector<float> frame(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int pass = 1; pass <= kPasses; ++pass) {
        context.render(session.scene(), pass, 0, -1);
        context.read_frame(session.scene(), frame.data());
    }
    context.exit(session.scene());
    return frame;
}

TEST(MultiDeviceFrame, BandsFollowPassTimesAndTheFrameIsTheSingleDevicesOne) {
    optix_test::OptixSim library;
    // Set before the reference is rendered, as both runs have to use the same simulated library
    // for their images to be comparable.
    vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
    const std::vector<float> expected = singleDeviceFrame();
    {
        optix_test::SimDevices devices({{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}, {"Sim C", 1000 * MB}});
        vorn_test::Session session;
        vornScene* scene = session.scene();
        scene->options.width = kWidth;
        scene->options.height = kHeight;
        AllDevices list(3);
        vorn_set_gpu_devices(scene, &list);
        {
            vornOptix_multi multi;
            multi.init(scene);
            ASSERT_EQ(multi.device_count(), 3u);
            ASSERT_EQ(multi.status(), 1u);
            // The simulated devices reach each other: one group, led by device 0.
            ASSERT_EQ(multi.groups().size(), 1u);
            EXPECT_EQ(multi.device_at(2)->group_leader(), 0);
            // The first pass has equal bands of 360 rows, so the speeds go as 1/10 : 1/10 : 1/20,
            // or 2 : 2 : 1. Of 1080 rows that gives 432, 432 and 216.
            const float times[3] = {10, 10, 20};
            for (size_t i = 0; i < 3; ++i) {
                vornOptix* c = multi.device_at(i)->context();
                ASSERT_NE(c, nullptr);
                // A pass time is the distance between the two events, so a start at 0 makes the
                // end value the time itself.
                cuda_sim::setEventTime(c->pass_start_event(), 0.0f);
                cuda_sim::setEventTime(c->pass_end_event(), times[i]);
            }
            std::vector<float> frame(static_cast<size_t>(kWidth) * kHeight * 4);
            for (int pass = 1; pass <= kPasses; ++pass) {
                multi.render(scene, pass, -1, -1);
                multi.read_frame(scene, frame.data());
                // The bands are checked after the first pass alone: the times stay fixed while the
                // bands have changed, so later passes measure other speeds.
                if (pass == 1) {
                    EXPECT_EQ(multi.band(0), std::make_pair(0, 432));
                    EXPECT_EQ(multi.band(1), std::make_pair(432, 864));
                    EXPECT_EQ(multi.band(2), std::make_pair(864, 1080));
                }
            }
            EXPECT_EQ(multi.status(), 1u);
            // Row 1000, column 7, first channel. The row lies in the third device's band after the
            // first split, so it is not one that the first device rendered then.
            EXPECT_NE(expected[4 * (kWidth * 1000 + 7)], 0.0f);  // a rendered frame, not an empty one
            // Compared exactly, without a tolerance: where the bands are cut must not alter a
            // single value.
            EXPECT_EQ(frame, expected);
            multi.exit(scene);
        }
        // The scene holds a pointer to the local list, so it is cleared before the list goes, and
        // after the back end that reads the list is gone.
        vorn_set_gpu_devices(scene, nullptr);
        EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    }
    vorn_optix_test::setLibrary(nullptr);
}

}  // namespace
