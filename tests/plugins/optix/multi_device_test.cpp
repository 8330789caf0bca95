// The multi-device back end over scripted device back ends and the CPU devices: peer groups,
// device creation and changes, bands and their balance, gather order, status and memory
// aggregation, the forwarding api and the device kept current.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gpu_emitters.h"
#include "gpu_multi_device.h"
#include "sim_devices.h"
#include "test_rt_api.h"
#include "vorn/gpu.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using namespace optix_test;

// A device list of the path tracer's kind: positions with CUDA numbers and enabled flags.
class List final : public vornGPU_devices {
public:
    // The size is read from the member because the parameter has been moved from by then. This
    // works as long as ordinals is declared before enabled, since members are initialised in that
    // order.
    explicit List(std::vector<int> ordinals)
        : ordinals(std::move(ordinals)), enabled(this->ordinals.size(), true) {}
    int get_names(std::vector<std::string>& out) override {
        out.assign(ordinals.size(), "Sim");
        return count();
    }
    void set_enabled(unsigned i, bool on) override {
        enabled[i] = on;
        changed = true;
    }
    // A position past the end counts as disabled, so callers may ask about devices the list does
    // not have.
    bool is_enabled(unsigned i) override { return i < enabled.size() && enabled[i]; }
    int device_ordinal(int i) override { return ordinals[static_cast<size_t>(i)]; }
    int count() override { return static_cast<int>(ordinals.size()); }
    // Reading the mark clears it, so one change is acted on once and not again on the next pass.
    bool take_changed() override { return std::exchange(changed, false); }
    int primary_device() override { return primary; }
    void set_primary_device(int d) override { primary = d; }

    std::vector<int> ordinals;
    std::vector<bool> enabled;
    bool changed = false;
    int primary = -1;
};

// Records the force argument of each restart, so a test can check both how many there were and of
// which kind. It also supplies the region that the region read uses.
class RestartApi final : public vorn_test::NullRtApi {
public:
    void render_restart(bool force) override { restarts.push_back(force); }
    bool render_options_get(vornRT_render_options& o) override {
        o.region_sx = region[0];
        o.region_sy = region[1];
        o.region_ex = region[2];
        o.region_ey = region[3];
        return true;
    }
    int region[4] = {0, 0, 0, 0};
    std::vector<bool> restarts;
};

// Shared by the scripted devices of one test. The number created goes up with each construction
// and does not go down on deletion, so it tells a rebuild from a device that was kept.
struct Log {
    std::vector<std::string> calls;  // "op@device"
    std::vector<int> wrong_device;   // devices whose operation ran with another device current
    int created = 0;
};

// A device's own api object: counts what reaches it.
class RecordingApi final : public vornGPU_api {
public:
    // The requests return their running count, so an answer is never 0 and the counters show which
    // device was reached.
    int set_material(vornScene*, void*) override { return ++materials; }
    uint64_t texture_by_name(vornScene*, const char*) override { return ++textures; }
    uint64_t texture_by_record(vornScene*, const void*) override { return ++textures; }
    uint64_t material_record(vornScene*, const void*, size_t) override { return ++records; }
    uint64_t texture_by_index(vornScene*, int) override { return ++textures; }
    int materials = 0, textures = 0, records = 0;
};

// Stands in for a device back end: it logs its operations in order and keeps the last arguments
// for the tests to inspect. Times, status and memory are plain fields that a test sets before the
// call that reads them.
class Scripted final : public vornOptix_device {
public:
    Scripted(Log* log, int device, int leader) : log_(log), device_(device), leader_(leader) {
        ++log->created;
    }
    // Written to the log directly instead of through note, so deletion is recorded whichever
    // device is current.
    ~Scripted() override { log_->calls.push_back("delete@" + std::to_string(device_)); }

    int device() const override { return device_; }
    int group_leader() const override { return leader_; }
    void set_roles(bool w, bool p) override {
        in_wrapper = w;
        primary = p;
    }
    vornGPU_api* api() override { return &own_api; }
    void init(vornScene*) override { note("init"); }
    void build_programs(vornScene*) override { note("build"); }
    void exit(vornScene*) override { note("exit"); }
    void prepare_pass(vornScene*, int, int first, int end) override {
        note("prepare");
        band = {first, end};
    }
    void render(vornScene*, int, int, int) override { note("render"); }
    void sync_stream() override { note("sync"); }
    void wait() override { note("wait"); }
    float pass_time() override { return time; }
    void resize(vornScene*, int w, int h) override {
        note("resize");
        width = w;
        height = h;
    }
    // Fills its rows with the device number plus one, so the gathered frame shows who delivered
    // each row. Rows outside first to end stay untouched. The target pointer is kept to tell the
    // caller's buffer from an internal one.
    void copy_out(vornScene*, float* colour, float*, float*, int first, int end) override {
        note("copy_out");
        out_target = colour;
        for (int r = first; r < end; ++r)
            for (int x = 0; x < width * 4; ++x)
                colour[static_cast<size_t>(r) * width * 4 + x] = float(device_ + 1);
    }
    void wait_copy() override { note("wait_copy"); }
    void copy_in(vornScene*, const float*, const float*, const float*, int first, int end) override {
        note("copy_in");
        in_band = {first, end};
    }
    void denoise_into(vornScene*, float*) override { note("denoise"); }
    void write_layers(vornScene*, void*, bool) override { note("layers"); }
    void free_layer_buffers() override { note("free_layers"); }
    void set_region_mode(int m) override { mode = m; }
    void memory_info(uint32_t* f, uint32_t* t) override {
        note("memory");
        *f = free_mb;
        *t = total_mb;
    }
    int status() const override { return status_word; }
    void set_changes(void* c) override { changes = c; }
    void attach_emitters(vornScene*, vornOptix_emitters* set) override { emitters = set; }
    void join_group(vornOptix_device* l, vornScene*) override {
        note("join");
        joined = l;
    }
    // Gives the mark once and clears it, so one memory change leads to one refresh.
    bool take_memory_changed() override { return std::exchange(memory_changed, false); }
    void refresh(vornScene*) override { note("refresh"); }

    // The defaults describe a healthy device: status 1 and a time of 10, equal for all, which
    // leaves equal bands equal.
    bool in_wrapper = false, primary = false, memory_changed = false;
    int mode = -1, width = 0, height = 0, status_word = 1;
    float time = 10.0f;
    uint32_t free_mb = 0, total_mb = 0;
    std::pair<int, int> band{-1, -1}, in_band{-1, -1};
    float* out_target = nullptr;
    void* changes = nullptr;
    vornOptix_emitters* emitters = nullptr;
    vornOptix_device* joined = nullptr;
    RecordingApi own_api;

private:
    // Called at the start of an operation. It compares the current CUDA device with its own, so a
    // test that finds wrong_device empty knows the back end switched devices before each logged
    // call.
    void note(const char* op) {
        log_->calls.push_back(std::string(op) + "@" + std::to_string(device_));
        if (currentDevice() != device_ && std::string(op) != "delete") log_->wrong_device.push_back(device_);
    }
    Log* log_;
    int device_, leader_;
};

// The member order matters: multi is declared last and so destroyed first, while the log that the
// scripted destructors write to, the list and the simulated devices still exist.
struct Multi {
    SimDevices sim;
    vorn_test::Session session;
    List list;
    RestartApi rt;
    Log log;
    vornOptix_multi multi;

    Multi(std::vector<cuda_sim::Device> devices, std::vector<int> ordinals, bool peers = false)
        : sim(std::move(devices)), list(std::move(ordinals)) {
        int n = 0;
        cudaGetDeviceCount(&n);
        // Peer access is turned off in both directions for each pair, so that the devices form no
        // groups unless a test asks for them.
        if (!peers)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (i != j) cuda_sim::setPeerAccess(i, j, false);
        vorn_set_gpu_devices(scene(), &list);
        vorn_set_rt_api(scene(), &rt);
        // The factory keeps this and the address of the log, so the fixture has to stay where it
        // was built.
        multi.set_device_factory(
            [this](int d, int leader) { return std::make_unique<Scripted>(&log, d, leader); });
    }
    explicit Multi(int n, bool peers = false) : Multi(devices(n), identity(n), peers) {}
    // The exit comes before the scene's pointers to rt and list are cleared, as the back end may
    // still need them. A test may have called exit already, so a second call has to be harmless.
    ~Multi() {
        multi.exit(scene());
        vorn_set_rt_api(scene(), nullptr);
        vorn_set_gpu_devices(scene(), nullptr);
    }
    static std::vector<cuda_sim::Device> devices(int n) {
        std::vector<cuda_sim::Device> d;
        for (int i = 0; i < n; ++i) d.push_back({"Sim " + std::to_string(i), 1000 * MB});
        return d;
    }
    static std::vector<int> identity(int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(i);
        return v;
    }
    vornScene* scene() { return session.scene(); }
    // The index is a position among the present back ends, not a device number, and it can mean
    // another device after one is disabled. The cast holds because the factory makes nothing but
    // Scripted objects.
    Scripted& at(size_t i) { return *static_cast<Scripted*>(multi.device_at(i)); }
    // Runs one full pass: times first, then render, then the read that gathers the rows. There may
    // be no more times than back ends before the render, because a change to the list takes effect
    // inside it.
    void frame(int pass, std::vector<float> times) {
        for (size_t i = 0; i < times.size(); ++i) at(i).time = times[i];
        multi.render(scene(), pass, -1, -1);
        std::vector<float> host(static_cast<size_t>(multi.columns() * multi.rows()) * 4);
        multi.read_frame(scene(), host.data());
    }
};

TEST(MultiDevice, BandsFollowTheMeasuredSpeed) {
    Multi m(2);
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 8, 100);
    ASSERT_EQ(m.multi.device_count(), 2u);
    EXPECT_FLOAT_EQ(m.multi.band_starts()[1], 0.5f);
    // Equal shares with times 10 and 30 give speeds of 3 : 1, so the second band starts at 0.75,
    // which is row 75 of 100.
    m.frame(1, {10, 30});
    EXPECT_FLOAT_EQ(m.multi.band_starts()[0], 0.0f);
    EXPECT_NEAR(m.multi.band_starts()[1], 0.75f, 1e-6);
    EXPECT_EQ(m.multi.band(0), std::make_pair(0, 75));
    EXPECT_EQ(m.multi.band(1), std::make_pair(75, 100));
    // The next pass's bands went to the devices before their launches; the new rows go back up.
    EXPECT_EQ(m.at(1).in_band, std::make_pair(75, 100));
    // Up to pass 2 the sums restart every frame; from pass 3 they add up.
    m.frame(2, {10, 10});
    // Device 0 had a share of 0.75 and took 10 of the 20 in total, so its sum is 0.75 / 0.5 = 1.5.
    // The value from pass 1 is not in it.
    const float afterTwo = m.multi.speed_sums()[0];
    EXPECT_NEAR(afterTwo, 0.75f / 0.5f, 1e-5);
    m.frame(3, {10, 10});
    EXPECT_GT(m.multi.speed_sums()[0], afterTwo);
    EXPECT_TRUE(m.log.wrong_device.empty());
}

TEST(MultiDevice, TimesThatSayNothingKeepTheBands) {
    // A negative time and a zero time both say nothing about speed. One such device is enough to
    // skip the update, although the other reports 10.
    for (float bad : {-1.0f, 0.0f}) {
        Multi m(2);
        m.multi.init(m.scene());
        m.multi.resize(m.scene(), 4, 10);
        m.frame(1, {10, 30});
        const std::vector<float> before = m.multi.band_starts();
        m.frame(4, {bad, 10});
        EXPECT_EQ(m.multi.band_starts(), before) << bad;
    }
}

TEST(MultiDevice, EveryBandKeepsARow) {
    Multi m(3);
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 3);
    // By speed alone device 0 would get about 2.99 of the 3 rows and leave the others with
    // nothing. The minimum of one row per device must win.
    m.frame(1, {1, 1000, 1000});
    for (size_t i = 0; i < 3; ++i) {
        const auto [first, end] = m.multi.band(i);
        EXPECT_EQ(end - first, 1) << i;
    }
}

TEST(MultiDevice, StatusAggregatesParticularFailuresFirst) {
    struct Case {
        std::vector<int> words;
        int expected;
    };
    // A 3 wins over a 5 whichever comes first, a 5 wins over a 1, and with no devices the status
    // is 1.
    for (const Case& c : std::vector<Case>{{{5, 1, 3}, 3}, {{5, 1}, 5}, {{3, 5}, 3}, {{}, 1}}) {
        const int n = static_cast<int>(c.words.size());
        Multi m(std::max(n, 1));
        // The fixture is built with one device, which is disabled before init, so the status is
        // asked of a back end without devices.
        if (n == 0) m.list.enabled.assign(1, false);
        m.multi.init(m.scene());
        for (int i = 0; i < n; ++i)
            m.at(static_cast<size_t>(i)).status_word = c.words[static_cast<size_t>(i)];
        EXPECT_EQ(static_cast<int>(m.multi.status()), c.expected);
    }
}

TEST(MultiDevice, MemoryIsTheSmallestDomain) {
    Multi m(2);
    m.multi.init(m.scene());
    // The answer is the smaller value, 1000 free and 4096 in total, and not the sum over the
    // devices.
    m.at(0).free_mb = 5000;
    m.at(0).total_mb = 8192;
    m.at(1).free_mb = 1000;
    m.at(1).total_mb = 4096;
    uint32_t f = 0, t = 0;
    m.multi.memory_info(&f, &t);
    EXPECT_EQ(f, 1000u);
    EXPECT_EQ(t, 4096u);
}

TEST(MultiDevice, PeerGroupsAndTheirLeaders) {
    // Starts with access between all three and cuts device 2 off in both directions, which leaves
    // the groups {0, 1} and {2}.
    Multi m(3, true);
    cuda_sim::setPeerAccess(0, 2, false);
    cuda_sim::setPeerAccess(2, 0, false);
    cuda_sim::setPeerAccess(1, 2, false);
    cuda_sim::setPeerAccess(2, 1, false);
    // Access already on counts as success.
    cuda_sim::failCall("cudaDeviceEnablePeerAccess", 1, cudaErrorPeerAccessAlreadyEnabled);
    // The scripted failure stays behind as CUDA's last error until it is read. The count taken
    // here shows that init reads it, so a later check does not stumble over it.
    const size_t lastErrors = cuda_sim::callCount("cudaGetLastError");
    m.multi.init(m.scene());
    ASSERT_EQ(m.multi.groups().size(), 2u);
    EXPECT_EQ(m.multi.groups()[0].members, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m.multi.groups()[1].members, (std::vector<int32_t>{2}));
    EXPECT_TRUE(m.multi.groups()[0].valid);
    // The table maps a device to its group's index: 0 and 1 to group 0, and 2 to group 1.
    EXPECT_EQ(m.multi.group_table(), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_GT(cuda_sim::callCount("cudaGetLastError"), lastErrors);
    EXPECT_EQ(m.at(0).group_leader(), 0);
    EXPECT_EQ(m.at(1).group_leader(), 0);
    // A device alone in its group has no leader, hence -1, and it joins nobody.
    EXPECT_EQ(m.at(2).group_leader(), -1);
    EXPECT_EQ(m.at(1).joined, m.multi.device_at(0));
    EXPECT_EQ(m.at(2).joined, nullptr);
    EXPECT_TRUE(m.at(0).primary && m.at(0).in_wrapper);
    EXPECT_FALSE(m.at(1).primary);
    EXPECT_EQ(m.at(2).emitters, m.multi.emitters());
}

TEST(MultiDevice, DisablingAnUngroupedDeviceRemovesItsBackEnd) {
    Multi m(3);
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 30);
    // Disabling just marks the list; the render inside frame notices it. All three back ends still
    // exist when frame sets the times, so three are passed.
    m.list.set_enabled(0, false);
    const int created = m.log.created;
    m.frame(1, {10, 10, 10});
    ASSERT_EQ(m.multi.device_count(), 2u);
    // No new object: devices outside a group share nothing, so the other two are kept as they are.
    EXPECT_EQ(m.log.created, created);
    EXPECT_EQ(m.multi.band_starts(), (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(m.rt.restarts, (std::vector<bool>{false}));
    // The first number is read, not assumed, because the order after a removal is not what this
    // test fixes. What counts is that the list, the emitters and the roles agree on it.
    const int first = m.multi.device_numbers()[0];
    EXPECT_EQ(m.list.primary, first);
    EXPECT_EQ(m.multi.emitters()->primary_device(), first);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(m.at(i).primary, m.multi.device_numbers()[i] == first);
    // Enabling it again brings a new, initialised back end of the frame's size.
    m.list.set_enabled(0, true);
    m.frame(2, {10, 10});
    ASSERT_EQ(m.multi.device_count(), 3u);
    // Nobody calls resize again, so the new back end must get the size from the earlier call.
    EXPECT_EQ(m.at(2).width, 4);
    EXPECT_TRUE(m.log.wrong_device.empty());
}

TEST(MultiDevice, DisablingAGroupMemberRebuildsEveryBackEnd) {
    Multi m(3, true);
    cuda_sim::setPeerAccess(0, 2, false);
    cuda_sim::setPeerAccess(2, 0, false);
    cuda_sim::setPeerAccess(1, 2, false);
    cuda_sim::setPeerAccess(2, 1, false);
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 30);
    EXPECT_EQ(m.log.created, 3);
    m.list.set_enabled(1, false);
    m.frame(1, {10, 10, 10});
    // Three from init plus two new ones for the remaining devices: the group shared memory, so
    // even device 2, which stood outside it, is built again.
    EXPECT_EQ(m.log.created, 5);
    ASSERT_EQ(m.multi.device_count(), 2u);
    EXPECT_EQ(m.at(0).group_leader(), -1);  // its group is no longer whole
    EXPECT_EQ(m.at(0).width, 4);
}

TEST(MultiDevice, RegionModeOneGathersIntoTheCallersFrameWithoutDenoising) {
    Multi m(2);
    // Denoising is switched on so that its absence from the log is due to the mode and not to the
    // settings.
    vorn_gpu_settings(m.scene())->denoise = 1;
    m.multi.set_render_mode(1);
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 6);
    m.multi.render(m.scene(), 1, -1, -1);
    std::vector<float> host(4 * 6 * 4, 0.0f);
    m.multi.read_frame(m.scene(), host.data());
    EXPECT_EQ(m.at(0).out_target, host.data());
    for (const std::string& c : m.log.calls) EXPECT_EQ(c.find("denoise"), std::string::npos);
    // The six rows are split in halves, so the first value comes from device 0 and the last from
    // device 1.
    EXPECT_EQ(host[0], 1.0f);
    EXPECT_EQ(host.back(), 2.0f);
}

TEST(MultiDevice, DenoisingInModeZeroGathersThenDenoisesOnTheFirstDevice) {
    Multi m(2);
    vorn_gpu_settings(m.scene())->denoise = 1;
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 6);
    m.multi.render(m.scene(), 1, -1, -1);
    std::vector<float> host(4 * 6 * 4, 0.0f);
    m.multi.read_frame(m.scene(), host.data());
#if VORN_OPTIX_ABI == 36
    // The path tracer's build has no denoise step of its own.
    EXPECT_EQ(m.at(0).out_target, host.data());
    EXPECT_EQ(std::count(m.log.calls.begin(), m.log.calls.end(), "denoise@0"), 0);
#else
    // The rows are gathered in another buffer first. The whole frame then goes up to device 0,
    // which denoises it once.
    EXPECT_NE(m.at(0).out_target, host.data());
    EXPECT_EQ(m.at(0).in_band, std::make_pair(0, 6));  // the whole gathered frame
    EXPECT_EQ(std::count(m.log.calls.begin(), m.log.calls.end(), "denoise@0"), 1);
#endif
}

TEST(MultiDevice, DeviceNumbersComeFromTheList) {
    // Position 0 is CUDA device 1, position 1 CUDA device 2 (device 0 left out of the list).
    Multi m(Multi::devices(3), {1, 2});
    m.multi.init(m.scene());
    ASSERT_EQ(m.multi.device_count(), 2u);
    EXPECT_EQ(m.at(0).device(), 1);
    EXPECT_EQ(m.at(1).device(), 2);
    // Two devices but three entries, so that CUDA number 2 still has a place in the table.
    EXPECT_EQ(m.multi.forwarding_api()->table.size(), 3u);
    EXPECT_TRUE(m.log.wrong_device.empty());
}

TEST(MultiDevice, OperationsGiveBackTheCurrentDevice) {
    Multi m(3);
    // Makes a device current that the back end would not end on by chance at each step. After init
    // and after the whole series of calls it must be current again.
    cudaSetDevice(2);
    m.multi.init(m.scene());
    EXPECT_EQ(currentDevice(), 2);
    m.multi.resize(m.scene(), 4, 9);
    m.multi.render(m.scene(), 1, -1, -1);
    std::vector<float> host(4 * 9 * 4);
    m.multi.read_frame(m.scene(), host.data());
    uint32_t f, t;
    m.multi.memory_info(&f, &t);
    m.multi.release_pass_buffers();
    EXPECT_EQ(currentDevice(), 2);
    EXPECT_TRUE(m.log.wrong_device.empty());
}

TEST(MultiDevice, ADeviceThatCannotBeMadeCurrentFailsTheBackEnd) {
    Multi m(2);
    m.multi.init(m.scene());
    vorn_test::MessageCapture capture;
    // Two calls in a row fail, yet the render must not throw: the failure shows as status 5 and is
    // reported once.
    cuda_sim::failCall("cudaSetDevice", 1, cudaErrorDevicesUnavailable);
    cuda_sim::failCall("cudaSetDevice", 2, cudaErrorDevicesUnavailable);
    EXPECT_NO_THROW(m.multi.render(m.scene(), 1, -1, -1));
    EXPECT_EQ(m.multi.status(), 5u);
    EXPECT_EQ(capture.count_containing("Cuda error: "), 1);
}

TEST(MultiDevice, ForwardingApiReachesTheDevices) {
    Multi m(2);
    m.multi.init(m.scene());
    vornGPU_api* api = vorn_get_gpu_api(m.scene());
    ASSERT_EQ(api, m.multi.forwarding_api());
    // Selects the device that the forwarded requests go to; device 0 therefore sees no texture
    // request.
    m.multi.set_device(1);
    api->set_material(m.scene(), nullptr);
    api->texture_by_name(m.scene(), "wood");
    api->material_record(m.scene(), nullptr, 0);
#if VORN_OPTIX_ABI == 36
    // Three operations, all to the current device.
    EXPECT_EQ(m.at(0).own_api.materials, 0);
    EXPECT_EQ(m.at(1).own_api.materials, 1);
    EXPECT_EQ(m.at(1).own_api.records, 0);
#else
    // Material set-up to every device, the other requests to the current one.
    EXPECT_EQ(m.at(0).own_api.materials, 1);
    EXPECT_EQ(m.at(1).own_api.materials, 1);
    EXPECT_EQ(m.at(1).own_api.records, 1);
#endif
    EXPECT_EQ(m.at(0).own_api.textures, 0);
    EXPECT_EQ(m.at(1).own_api.textures, 1);
    // Exit has to take the forwarding object off the scene, which would otherwise keep a pointer
    // to it.
    m.multi.exit(m.scene());
    EXPECT_EQ(vorn_get_gpu_api(m.scene()), nullptr);
}

TEST(MultiDevice, ThreeChannelBufferIsWrittenRowsReversedAndNoFurther) {
    Multi m(2);
    vorn_gpu_settings(m.scene())->output_channels = 3;
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 6);
    // The region's end is set to the full 4 by 6 frame; its start is 0 by default.
    m.rt.region[2] = 4;
    m.rt.region[3] = 6;
    m.multi.render(m.scene(), 1, -1, -1);
    // Four header floats plus 4 * 6 * 3 = 72 colour floats make 76. The eight beyond them keep
    // their -7 unless the write runs too far, as it would with four channels.
    const size_t floats = 4 + 4 * 6 * 3;
    std::vector<float> buffer(floats + 8, -7.0f);
    m.multi.read_frame_region(m.scene(), buffer.data());
    EXPECT_EQ(buffer[4], 2.0f);           // first stored row: the last frame row (device 1)
    EXPECT_EQ(buffer[floats - 1], 1.0f);  // last stored row: frame row 0 (device 0)
    for (size_t i = floats; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], -7.0f) << i;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(buffer[i], -7.0f);  // the header is the caller's
}

TEST(MultiDevice, SharedMemoryChangesRefreshTheGroup) {
    Multi m(2, true);
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 4);
    // One member reports the change, but both have to refresh, since they use each other's memory.
    m.at(1).memory_changed = true;
    m.multi.render(m.scene(), 1, -1, -1);
    EXPECT_EQ(std::count(m.log.calls.begin(), m.log.calls.end(), "refresh@0"), 1);
    EXPECT_EQ(std::count(m.log.calls.begin(), m.log.calls.end(), "refresh@1"), 1);
}

TEST(MultiDevice, ChangesGoToEveryDeviceAndAreResetAfterThePass) {
    Multi m(2);
    m.multi.init(m.scene());
    m.multi.resize(m.scene(), 4, 4);
    vornGPU_changes changes;
    changes.add_material(3);
    m.multi.set_scene_changes(&changes);
    // The second device is checked, so handing the set to the primary device alone would not pass.
    // The pointer is the caller's own object.
    EXPECT_EQ(m.at(1).changes, &changes);
    m.multi.render(m.scene(), 1, -1, -1);
    // The render resets the caller's object itself, so the same change is not applied again on the
    // next pass.
    EXPECT_FALSE(changes.changed);
}

}  // namespace
