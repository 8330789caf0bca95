/*
 * Drives one back end per GPU as a single renderer: each device renders a band of rows and the
 * bands meet in one host frame. A frame passes through render and then read_frame, which gathers
 * the bands, derives a new split from the measured pass times, applies device list changes and
 * uploads the frame again under the new split. devices_, numbers_ and starts_ are parallel arrays,
 * so an insertion or removal has to touch all three. The thread's current CUDA device is shared
 * state as well, switched before a back end is called and usually put back at the end. A failed
 * switch is thrown by set_device, caught in guarded and then shown by status().
 */
#include "gpu_multi_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "gpu_emitters.h"
#include "gpu_status.h"
#include "solmere_cuda/cuda_api.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace {

// A failed query falls back to device 0. Reading the last error clears it, so it does not surface
// in a later, unrelated check.
int currentDevice() {
    int d = 0;
    if (cudaGetDevice(&d) != cudaSuccess) {
        cudaGetLastError();
        return 0;
    }
    return d;
}

const vornGPU_settings* settings(vornScene* scene) {
    return scene ? vorn_gpu_settings(scene) : nullptr;
}

[[maybe_unused]] bool denoising(vornScene* scene) {
    const vornGPU_settings* gpu = settings(scene);
    return gpu && gpu->denoise;
}

// Gives 4 when there is no scene, no settings or a setting of 0 or below.
int channelCount(vornScene* scene) {
    const vornGPU_settings* gpu = settings(scene);
    return gpu && gpu->output_channels > 0 ? gpu->output_channels : 4;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Forwarding api

vornGPU_api* vornOptix_multi_api::target() const {
    // current is a CUDA number, not an index into devices_. Slots without a back end hold null, so
    // callers test the result even when the index is in range.
    if (current < 0 || static_cast<size_t>(current) >= table.size()) return nullptr;
    return table[static_cast<size_t>(current)];
}

// Textures come from the current device's api in both builds.
uint64_t vornOptix_multi_api::texture_by_name(vornScene* scene, const char* name) {
    vornGPU_api* api = target();
    return api ? api->texture_by_name(scene, name) : 0;
}
uint64_t vornOptix_multi_api::texture_by_record(vornScene* scene, const void* record) {
    vornGPU_api* api = target();
    return api ? api->texture_by_record(scene, record) : 0;
}
#if VORN_OPTIX_ABI == 36
// The path tracer's build forwards one more, the material to the current device; the others
// answer nothing.
int vornOptix_multi_api::set_material(vornScene* scene, void* material) {
    vornGPU_api* api = target();
    return api ? api->set_material(scene, material) : 0;
}
uint64_t vornOptix_multi_api::material_record(vornScene*, const void*, size_t) {
    return 0;
}
uint64_t vornOptix_multi_api::texture_by_index(vornScene*, int) {
    return 0;
}
#else
// The result is that of the last non-null entry, the one with the highest CUDA number; with an
// empty table it is 0.
int vornOptix_multi_api::set_material(vornScene* scene, void* material) {
    int result = 0;
    for (vornGPU_api* api : table)
        if (api) result = api->set_material(scene, material);
    return result;
}
uint64_t vornOptix_multi_api::material_record(vornScene* scene, const void* data, size_t size) {
    vornGPU_api* api = target();
    return api ? api->material_record(scene, data, size) : 0;
}
uint64_t vornOptix_multi_api::texture_by_index(vornScene* scene, int index) {
    vornGPU_api* api = target();
    return api ? api->texture_by_index(scene, index) : 0;
}
#endif

// ---------------------------------------------------------------------------------------------

vornOptix_multi::vornOptix_multi() = default;

// Popping the back ends here also ends them before emitters_, whose raw pointer they were given.
// emitters_ is declared after devices_, so implicit destruction would take it first.
vornOptix_multi::~vornOptix_multi() {
    // Members before their group's leader: they use the leader's memory until they are gone.
    while (!devices_.empty()) devices_.pop_back();
    // Cleared only while the scene still points at this object's api, so an api published by
    // someone else stays in place.
    if (scene_ && api_ && vorn_get_gpu_api(scene_) == api_.get()) vorn_set_gpu_api(scene_, nullptr);
    for (float** b : {&host_albedo_, &host_normal_, &host_colour_}) {
        if (*b) vorn_free(*b);
        *b = nullptr;
    }
}

// Applies to back ends made from now on; existing ones are kept.
void vornOptix_multi::set_device_factory(DeviceFactory factory) {
    factory_ = std::move(factory);
}

std::unique_ptr<vornOptix_device> vornOptix_multi::make_device(int cudaDevice, int leader) {
    return factory_ ? factory_(cudaDevice, leader) : vornOptix_make_device(cudaDevice, leader);
}

vornGPU_devices* vornOptix_multi::list(vornScene* scene) const {
    return scene ? vorn_get_gpu_devices(scene) : nullptr;
}

void vornOptix_multi::set_device(int n) {
    cudaError_t e = cudaSetDevice(n);
    if (e != cudaSuccess) {
        cudaGetLastError();
        e = cudaSetDevice(n);
    }
    if (e != cudaSuccess)
        throw std::runtime_error(std::string("Cuda error: ") + cudaGetErrorName(e) + " (" +
                                 cudaGetErrorString(e) + ")");
    // Moves the forwarding api along, so that a texture request made while a back end works
    // reaches that same device. It comes after the throw, so a failed switch leaves the index
    // unchanged.
    if (api_) api_->current = n;
}

// Goes through set_device so that api_->current returns to the old device too. It can throw in the
// same way.
void vornOptix_multi::restore(int device) {
    set_device(device);
}

// Only std::runtime_error is caught, and it abandons the rest of f. The message is printed for the
// first failure until init clears failed_; later operations are still attempted. Calls may nest:
// render can call resize, which handles its own failure.
template <typename F>
void vornOptix_multi::guarded(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        if (!failed_) vorn_critical("%s\n", e.what());
        failed_ = true;
    }
}

// Width of the rendered area: the whole frame in mode 0, otherwise the region bounds that resize
// stored. In mode 1, x0_ = 100 and x1_ = 740 give 640, while x1_ = -1 gives width_. The result can
// be 0 or below, and -1 for an unknown mode, so callers have to test or clamp it.
int vornOptix_multi::columns() const {
    switch (region_mode_) {
        case 0:
            return width_;
        case 1:
            return x0_ < 0 || x1_ < 0 ? width_ : x1_ - x0_;  // a negative end is the edge too
        case 2:
            return x1_ - x0_;
        default:
            return -1;
    }
}

// Same rules as columns(). The bands divide this number, so they split the region and not the full
// frame height.
int vornOptix_multi::rows() const {
    switch (region_mode_) {
        case 0:
            return height_;
        case 1:
            return y0_ < 0 || y1_ < 0 ? height_ : y1_ - y0_;
        case 2:
            return y1_ - y0_;
        default:
            return -1;
    }
}

// Half-open row range [first, end). A band's end is computed from the same product as the next
// band's first row, so neighbours meet without a gap or an overlap. With 1080 rows and starts 0,
// 0.25 and 0.75 the bands are 0 to 270, 270 to 810 and 810 to 1080. The last band runs to r,
// whatever the rounding.
std::pair<int, int> vornOptix_multi::band(size_t i) const {
    const int r = std::max(rows(), 0);
    const int first = static_cast<int>(static_cast<double>(r) * starts_[i]);
    const int end = i + 1 < starts_.size() ? static_cast<int>(static_cast<double>(r) * starts_[i + 1]) : r;
    return {std::clamp(first, 0, r), std::clamp(end, 0, r)};
}

// ---------------------------------------------------------------------------------------------
// Device set

std::vector<vornGPU_device_group> vornOptix_multi::build_peer_groups(int n) {
    // Each position not yet taken starts a group and collects the later positions it can exchange
    // memory with. Access is tested and enabled between the leader and each member, not among the
    // other members. With four devices where only 0 and 2 reach each other, the groups are {0, 2},
    // {1} and {3}. Members hold list positions; the CUDA calls need the ordinals.
    vornGPU_devices* devices = list(scene_);
    auto ordinal = [&](int j) { return devices ? devices->device_ordinal(j) : j; };
    std::vector<char> assigned(static_cast<size_t>(std::max(n, 0)), 0);
    std::vector<vornGPU_device_group> groups;
    for (int i = 0; i < n; ++i) {
        if (assigned[static_cast<size_t>(i)]) continue;
        vornGPU_device_group g;
        g.members.push_back(i);
        const int di = ordinal(i);
        for (int j = i + 1; j < n; ++j) {
            const int dj = ordinal(j);
            int can = 0;
            if (cudaDeviceCanAccessPeer(&can, di, dj) != cudaSuccess || !can) continue;
            // Peer access is granted one way, from the current device to the named peer, so it is
            // enabled twice, each time with the other side current.
            if (cudaSetDevice(di) != cudaSuccess) continue;
            cudaError_t e = cudaDeviceEnablePeerAccess(dj, 0);
            // Access that is already on counts as success, because the groups are built again
            // after each change of the device list.
            if (e != cudaSuccess && e != cudaErrorPeerAccessAlreadyEnabled) continue;
            if (cudaSetDevice(dj) != cudaSuccess) continue;
            e = cudaDeviceEnablePeerAccess(di, 0);
            if (e != cudaSuccess && e != cudaErrorPeerAccessAlreadyEnabled) continue;
            g.members.push_back(j);
            assigned[static_cast<size_t>(i)] = assigned[static_cast<size_t>(j)] = 1;
        }
        groups.push_back(std::move(g));
    }
    // Refused peer requests may leave an error pending; reading it here keeps it out of later
    // checks.
    cudaGetLastError();
    return groups;
}

// Groups are built over all listed devices, disabled ones included, and one disabled member makes
// the whole group invalid. With {0, 1, 2} and device 1 disabled, 0 and 2 do not share memory; each
// is created as a device of its own.
void vornOptix_multi::update_groups(vornScene* scene) {
    vornGPU_devices* devices = list(scene);
    const int n = devices ? devices->count() : 0;
    groups_ = build_peer_groups(n);
    // Maps a list position to its index in groups_; -1 stands for no group.
    group_table_.assign(static_cast<size_t>(std::max(n, 0)), -1);
    for (size_t k = 0; k < groups_.size(); ++k) {
        bool valid = true;
        for (int32_t m : groups_[k].members)
            valid = valid && devices && devices->is_enabled(static_cast<unsigned>(m));
        groups_[k].valid = valid;
        for (int32_t m : groups_[k].members) group_table_[static_cast<size_t>(m)] = static_cast<int32_t>(k);
    }
}

// Works in three passes: make and register every back end, join the peer groups, then initialise.
// It needs api_ and up-to-date groups, and it appends to devices_, numbers_ and starts_, so a
// rebuild clears them first. It leaves the last device current, and the caller restores.
void vornOptix_multi::create_devices(vornScene* scene) {
    vornGPU_devices* devices = list(scene);
    const int n = devices ? devices->count() : 0;
    count_ = n;
    // largest stays -1 for an empty list, which gives a table of size 0.
    int enabled = 0, largest = -1;
    for (int j = 0; j < n; ++j) {
        if (devices->is_enabled(static_cast<unsigned>(j))) ++enabled;
        largest = std::max(largest, devices->device_ordinal(j));
    }
    // The table is indexed by CUDA number, which may be above the count.
    api_->table.assign(static_cast<size_t>(largest + 1), nullptr);
    speed_sums_.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
    for (int j = 0; j < n; ++j) {
        if (!devices->is_enabled(static_cast<unsigned>(j))) continue;
        const vornGPU_device_group* g =
            group_table_.size() > static_cast<size_t>(j) && group_table_[static_cast<size_t>(j)] >= 0
                ? &groups_[static_cast<size_t>(group_table_[static_cast<size_t>(j)])]
                : nullptr;
        // The leader is named by CUDA number, not by list position. It is given its own number
        // too, so -1 means a device outside any shared group.
        const int leader =
            g && g->valid && g->members.size() > 1 ? devices->device_ordinal(g->members.front()) : -1;
        const int number = devices->device_ordinal(j);
        const bool primary = devices_.empty();
        // Starts with an even split: four enabled devices begin at 0, 0.25, 0.5 and 0.75.
        // rebalance moves these once pass times exist.
        starts_.push_back(static_cast<float>(devices_.size()) / static_cast<float>(enabled));
        devices_.push_back(make_device(number, leader));
        numbers_.push_back(number);
        vornOptix_device& d = *devices_.back();
        set_device(number);
        api_->table[static_cast<size_t>(number)] = d.api();
        d.set_roles(true, primary);
        d.set_region_mode(region_mode_);
        d.attach_emitters(scene, emitters_.get());
    }
    const int remembered = currentDevice();
    // Joining waits until all back ends exist, since it passes pointers between them. The leader
    // is among the members and joins itself.
    for (const vornGPU_device_group& g : groups_) {
        if (!g.valid || g.members.size() < 2) continue;
        auto find = [&](int position) -> vornOptix_device* {
            const int number = devices->device_ordinal(position);
            for (size_t i = 0; i < numbers_.size(); ++i)
                if (numbers_[i] == number) return devices_[i].get();
            return nullptr;
        };
        vornOptix_device* leader = find(g.members.front());
        if (!leader) continue;
        for (int32_t m : g.members) {
            if (vornOptix_device* d = find(m)) {
                set_device(d->device());
                d->join_group(leader, scene);
            }
        }
    }
    restore(remembered);
    // Initialisation comes last, when the groups are joined and the api table is filled.
    for (size_t i = 0; i < devices_.size(); ++i) {
        make_current(i);
        devices_[i]->init(scene);
    }
}

void vornOptix_multi::init(vornScene* scene) {
    guarded([&] {
        scene_ = scene;
        failed_ = false;
        // Frees nothing; a common way to have the CUDA runtime initialise before the calls that
        // follow.
        cudaFree(nullptr);
        vornGPU_devices* devices = list(scene);
        count_ = devices ? devices->count() : 0;
        update_groups(scene);
        // Has to exist before create_devices, which fills its table without a null test.
        api_ = std::make_unique<vornOptix_multi_api>();
        if (scene) vorn_set_gpu_api(scene, api_.get());
        // A size of zero makes the first render take the size from the scene options.
        width_ = height_ = 0;
        emitters_ = std::make_unique<vornOptix_emitters>();
        host_albedo_ = host_normal_ = host_colour_ = nullptr;
        const int remembered = currentDevice();
        speed_sums_.assign(static_cast<size_t>(std::max(count_, 0)), 0.0f);
        create_devices(scene);
        restore(remembered);
    });
}

void vornOptix_multi::compile_pass_programs(vornScene* scene) {
    guarded([&] {
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->build_programs(scene);
        }
    });
}

// The waits follow one another, so this returns once the slowest device is done.
void vornOptix_multi::wait_frame() {
    guarded([&] {
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->wait();
        }
    });
}

// Leaves a null entry in devices_, which the caller must erase or clear before anything loops over
// the list again.
void vornOptix_multi::destroy_device(size_t i, vornScene* scene) {
    make_current(i);
    devices_[i]->exit(scene);
    devices_[i].reset();
}

void vornOptix_multi::exit(vornScene* scene) {
    // Read before the teardown: once devices_ is empty, status() no longer sees a failure that a
    // back end reported.
    const vornGPU_status_word before = status();
    guarded([&] {
        const int remembered = currentDevice();
        // Members before their leader (the leader owns the group's memory).
        for (size_t i = devices_.size(); i-- > 0;) destroy_device(i, scene);
        devices_.clear();
        numbers_.clear();
        starts_.clear();
        for (float** b : {&host_albedo_, &host_normal_, &host_colour_}) {
            if (*b) vorn_free(*b);
            *b = nullptr;
        }
        restore(remembered);
    });
    // Released after the back ends, which were given a raw pointer to it.
    emitters_.reset();
    if (scene && api_ && vorn_get_gpu_api(scene) == api_.get()) vorn_set_gpu_api(scene, nullptr);
    // A reset destroys everything this process holds on a device, so it runs only after a failure
    // and once the back ends are gone. It covers every CUDA device, not just those in the device
    // list.
    if (kResetsFailedDevices && before != VORN_GPU_READY) {
        int n = 0;
        if (cudaGetDeviceCount(&n) != cudaSuccess) n = 0;
        for (int d = 0; d < n; ++d)
            if (cudaSetDevice(d) == cudaSuccess) cudaDeviceReset();
    }
}

void vornOptix_multi::resize(vornScene* scene, int width, int height) {
    guarded([&] {
        // The region is read before the test for an unchanged size below, so a moved region counts
        // even when width and height stay the same.
        if (region_mode_ == 1 && scene) {
            x0_ = scene->options.region[0];
            y0_ = scene->options.region[1];
            x1_ = scene->options.region[2];
            y1_ = scene->options.region[3];
        } else if (region_mode_ == 2) {
            if (vornRT_api* rt = scene ? vorn_get_rt_api(scene) : nullptr) {
                vornRT_render_options options;
                rt->render_options_get(options);
                x0_ = options.region_sx;
                y0_ = options.region_sy;
                x1_ = options.region_ex;
                y1_ = options.region_ey;
            }
        }
        const int remembered = currentDevice();
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->resize(scene, width, height);
        }
        restore(remembered);
        // The back ends were resized above in any case; only the host frames depend on a change of
        // size.
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
        const uint64_t pixels =
            static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
        for (float** b : {&host_albedo_, &host_colour_, &host_normal_}) {
            if (*b) vorn_free(*b);
            *b = nullptr;
        }
        // Only the whole-frame mode keeps host frames; in region modes the pointers stay null.
        // Albedo and colour take four floats a pixel and normals three, so 1920 x 1080 needs
        // 33,177,600 and 24,883,200 bytes.
        if (region_mode_ == 0 && pixels) {
            host_albedo_ = static_cast<float*>(vorn_malloc(pixels * 16));
#if VORN_OPTIX_ABI != 36
            host_colour_ = static_cast<float*>(vorn_malloc(pixels * 16));
#endif
            host_normal_ = static_cast<float*>(vorn_malloc(pixels * 12));
        }
    });
}

void vornOptix_multi::render(vornScene* scene, int pass, int, int) {
    guarded([&] {
        if ((width_ == 0 || height_ == 0) && scene)
            resize(scene, scene->options.width, scene->options.height);
        const int remembered = currentDevice();
        pass_ = pass;
        // All devices are prepared and synchronised before any of them renders, since members of a
        // peer group may still change memory that the others use.
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            const auto [first, end] = band(i);
            devices_[i]->prepare_pass(scene, pass, first, end);
            devices_[i]->sync_stream();
        }
        for (const vornGPU_device_group& g : groups_) {
            std::vector<size_t> members;
            for (int32_t m : g.members) {
                vornGPU_devices* devices = list(scene);
                const int number = devices ? devices->device_ordinal(m) : m;
                // Turns list positions into back end indices. A disabled device has no back end
                // and drops out here.
                for (size_t i = 0; i < numbers_.size(); ++i)
                    if (numbers_[i] == number) members.push_back(i);
            }
            auto takeFlags = [&] {
                bool any = false;
                // The call stands left of the || on purpose: it also clears the flag, and the
                // other order would skip it for members after the first one that is set.
                for (size_t i : members) any = devices_[i]->take_memory_changed() || any;
                return any;
            };
            // A refresh may raise the flag again, so the rounds go on until no member reports a
            // change. Every member's stream is drained before the first refresh, so none refreshes
            // while another still has work queued.
            while (takeFlags()) {
                for (size_t i : members) {
                    make_current(i);
                    devices_[i]->sync_stream();
                }
                for (size_t i : members) {
                    make_current(i);
                    devices_[i]->refresh(scene);
                }
            }
        }
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            const auto [first, end] = band(i);
            devices_[i]->render(scene, pass, first, end);
        }
        // Reset only after every device has prepared, refreshed and rendered, so that each of them
        // sees the same changes.
        if (changes_) static_cast<vornGPU_changes*>(changes_)->reset();
        restore(remembered);
    });
}

// A device's speed is its share of the rows divided by its share of the time, and its next band is
// its part of the summed speeds. Two devices with half the rows each that take 10 and 30 ms score
// 0.5 / 0.25 = 2 and 0.5 / 0.75 = 0.67, so the second band then starts at 0.75. One unusable time
// leaves the whole split as it was.
void vornOptix_multi::rebalance(const std::vector<float>& times) {
    const size_t m = devices_.size();
    if (m == 0 || times.size() < m) return;
    double total = 0.0;
    for (size_t i = 0; i < m; ++i) {
        // A time CUDA could not give (or none at all) says nothing of the speeds.
        if (!(times[i] > 0.0f) || !std::isfinite(times[i])) return;
        total += times[i];
    }
    if (speed_sums_.size() < m) speed_sums_.resize(m, 0.0f);
    double sum = 0.0;
    for (size_t i = 0; i < m; ++i) {
        const double next = i + 1 < m ? starts_[i + 1] : 1.0;
        // Added to the earlier frames' values, so a single slow pass shifts the split less and
        // less.
        speed_sums_[i] += static_cast<float>((next - starts_[i]) / (times[i] / total));
        sum += speed_sums_[i];
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) return;
    // The clamp keeps the starts ascending and at most 1 in spite of rounding, which band() relies
    // on.
    starts_[0] = 0.0f;
    for (size_t i = 1; i < m; ++i)
        starts_[i] =
            std::clamp(starts_[i - 1] + static_cast<float>(speed_sums_[i - 1] / sum), starts_[i - 1], 1.0f);
    // Every band keeps at least one row while there are rows enough.
    const int r = rows();
    if (r >= static_cast<int>(m)) {
        for (size_t i = 1; i < m; ++i) {
            // Leaves one row for the band before and one for each band from i on. With 10 rows and
            // starts 0, 0.95 and 0.97, the second start has the limits 1 and 8 and moves from row
            // 9 to 8; the third stays at row 9.
            const int lowest = static_cast<int>(static_cast<double>(r) * starts_[i - 1]) + 1;
            const int highest = r - static_cast<int>(m - i);
            const int first = static_cast<int>(static_cast<double>(r) * starts_[i]);
            const int want = std::clamp(first, lowest, highest);
            // The half row puts the start in the middle of the wanted row, so the truncation in
            // band() yields that row even after float rounding.
            if (want != first) starts_[i] = (static_cast<float>(want) + 0.5f) / static_cast<float>(r);
        }
    }
}

// The order matters: copy out under the split that was rendered, measure, rebalance, wait for the
// copies, change devices, upload under the new split. band(i) gives different rows before and
// after the rebalance.
void vornOptix_multi::read_frame(vornScene* scene, float* host) {
    guarded([&] {
        const int remembered = currentDevice();
        // In passes 0 to 2 the speeds are those of this frame alone; from pass 3 on they
        // accumulate.
        if (pass_ < 3) std::fill(speed_sums_.begin(), speed_sums_.end(), 0.0f);
        // When denoising, the bands are gathered in host_colour_ and the caller's buffer receives
        // only the denoised result.
        const bool denoise = kDenoises && denoising(scene) && region_mode_ == 0 && host_colour_;
        float* target = denoise ? host_colour_ : host;
        float* albedo = region_mode_ == 0 ? host_albedo_ : nullptr;
        float* normal = region_mode_ == 0 ? host_normal_ : nullptr;
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            const auto [first, end] = band(i);
            devices_[i]->copy_out(scene, target, albedo, normal, first, end);
        }
        std::vector<float> times(devices_.size(), -1.0f);
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->wait();
            // Asked for only after the wait, as the time belongs to a finished pass.
            times[i] = devices_[i]->pass_time();
        }
        rebalance(times);
        // The host frame is complete only when every copy has ended. That must be so before a
        // device can be destroyed below, and before another device uploads the rows.
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->wait_copy();
        }
        apply_device_changes(scene);
        // Gives each device the rows it renders next, which another may have rendered so far. If
        // the border moves from row 540 to 810, the first device now gets rows 540 to 810 from the
        // second.
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            const auto [first, end] = band(i);
            devices_[i]->copy_in(scene, target, albedo, normal, first, end);
        }
        if (denoise && !devices_.empty()) {
            make_current(0);
            // Denoising needs the whole frame on one device, not only its band.
            devices_[0]->copy_in(scene, target, albedo, normal, 0, std::max(rows(), 0));
            devices_[0]->denoise_into(scene, host);
        }
        restore(remembered);
    });
}

// Takes one of two paths: single devices are removed and added in place, but a change that touches
// a shared peer group rebuilds all back ends. It runs between the gather and the upload, so new
// devices receive the current frame from the host.
void vornOptix_multi::apply_device_changes(vornScene* scene) {
    vornGPU_devices* devices = list(scene);
    // take_changed is tested last because it consumes the mark.
    if (!devices || !devices->take_changed()) return;
    const int n = devices->count();
    update_groups(scene);
    auto indexOf = [&](int number) -> int {
        for (size_t i = 0; i < numbers_.size(); ++i)
            if (numbers_[i] == number) return static_cast<int>(i);
        return -1;
    };
    bool rebuild = false;
    for (size_t i = 0; i < devices_.size() && !rebuild; ++i) {
        bool enabled = false;
        for (int j = 0; j < n; ++j)
            if (devices->device_ordinal(j) == numbers_[i])
                enabled = devices->is_enabled(static_cast<unsigned>(j));
        // The others in the group use the leader's shared memory, so a grouped device cannot be
        // taken out alone.
        if (!enabled && devices_[i]->group_leader() != -1) rebuild = true;
    }
    bool first = true;
    for (int j = 0; j < n && !rebuild; ++j) {
        if (!devices->is_enabled(static_cast<unsigned>(j))) continue;
        const int k = indexOf(devices->device_ordinal(j));
        if (k >= 0) {
            if (first) devices_[static_cast<size_t>(k)]->set_roles(true, true);
            first = false;
        } else {
            const int32_t g =
                static_cast<size_t>(j) < group_table_.size() ? group_table_[static_cast<size_t>(j)] : -1;
            // Enabling this device completes its group, whose other members were made without a
            // leader and have to be made again to share memory.
            if (g >= 0 && groups_[static_cast<size_t>(g)].members.size() > 1 &&
                groups_[static_cast<size_t>(g)].valid)
                rebuild = true;
        }
    }
    if (vornRT_api* rt = scene ? vorn_get_rt_api(scene) : nullptr) rt->render_restart(false);
    if (speed_sums_.size() < static_cast<size_t>(n)) speed_sums_.resize(static_cast<size_t>(n), 0.0f);
    if (!rebuild) {
        for (size_t i = 0; i < devices_.size();) {
            if (i < speed_sums_.size()) speed_sums_[i] = 0.0f;
            bool enabled = false;
            for (int j = 0; j < n; ++j)
                if (devices->device_ordinal(j) == numbers_[i])
                    enabled = devices->is_enabled(static_cast<unsigned>(j));
            if (enabled) {
                // The index advances only past a kept device; after an erase the next one has
                // moved into slot i.
                ++i;
                continue;
            }
            // Emptied first, so that the forwarding api cannot hand out an api whose back end is
            // gone.
            api_->table[static_cast<size_t>(numbers_[i])] = nullptr;
            destroy_device(i, scene);
            // The others keep their order, so that the first back end stays the first enabled device.
            devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
            numbers_.erase(numbers_.begin() + static_cast<std::ptrdiff_t>(i));
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        first = true;
        int m = 0;
        for (int j = 0; j < n; ++j) {
            if (!devices->is_enabled(static_cast<unsigned>(j))) continue;
            const int number = devices->device_ordinal(j);
            const int k = indexOf(number);
            if (k >= 0) {
                devices_[static_cast<size_t>(k)]->set_roles(true, first);
            } else {
                // No leader: a device that completes a valid group takes the rebuild path instead.
                devices_.push_back(make_device(number, -1));
                numbers_.push_back(number);
                starts_.push_back(0.0f);
                vornOptix_device& d = *devices_.back();
                set_device(number);
                // The table was sized for the highest CUDA number at creation, and the list may
                // have a higher one now.
                if (api_->table.size() <= static_cast<size_t>(number))
                    api_->table.resize(static_cast<size_t>(number) + 1);
                api_->table[static_cast<size_t>(number)] = d.api();
                d.set_roles(true, first);
                // A new device catches up here on what the others got earlier: emitters, region
                // mode, changes and frame size.
                d.attach_emitters(scene, emitters_.get());
                d.set_region_mode(region_mode_);
                d.init(scene);
                d.set_changes(changes_);
                d.resize(scene, width_, height_);
                speed_sums_[static_cast<size_t>(j)] = 0.0f;
            }
            first = false;
            ++m;
        }
        // Back ends in list order (a new one was appended): the first is the primary.
        std::vector<size_t> order(devices_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto position = [&](int number) {
            for (int j = 0; j < n; ++j)
                if (devices->device_ordinal(j) == number) return j;
            return n;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return position(numbers_[a]) < position(numbers_[b]); });
        std::vector<std::unique_ptr<vornOptix_device>> sorted;
        std::vector<int32_t> sortedNumbers;
        for (size_t i : order) {
            sorted.push_back(std::move(devices_[i]));
            sortedNumbers.push_back(numbers_[i]);
        }
        devices_ = std::move(sorted);
        numbers_ = std::move(sortedNumbers);
        // The measured split no longer fits the new set, so it becomes even again: three devices
        // start at 0, 0.33 and 0.67.
        for (size_t i = 0; i < starts_.size(); ++i)
            starts_[i] = static_cast<float>(i) / static_cast<float>(m);
    } else {
        for (size_t i = devices_.size(); i-- > 0;) destroy_device(i, scene);
        devices_.clear();
        numbers_.clear();
        starts_.clear();
        create_devices(scene);
        // New back ends know neither the frame size nor the change record, which init normally
        // leaves to later calls.
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->resize(scene, width_, height_);
            devices_[i]->set_changes(changes_);
        }
    }
    if (!devices_.empty()) {
        devices->set_primary_device(numbers_.front());
        if (emitters_) emitters_->set_primary_device(numbers_.front());
    }
}

// Reads the frame as four floats a pixel and copies the part that fits, with the row order
// reversed. k is the number of floats per output pixel; callers pass at least 3. Source rows are W
// pixels apart and output rows rowLength pixels, so the two may differ.
void vornOptix_multi::write_pixels(vornScene* scene, float* out, int cols, int rws, int k, bool image,
                                   int rowLength) {
    if (rowLength <= 0) rowLength = cols;
    const int W = columns(), H = rows();
    if (W <= 0 || H <= 0 || !out) return;
    const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    float* frame = static_cast<float*>(vorn_malloc(pixels * 16));
    if (!frame) return;
    // Zeroed so that a failed read gives defined values.
    std::memset(frame, 0, pixels * 16);
    // More than a read: it also rebalances the bands and may replace back ends, so devices_ can
    // differ afterwards.
    read_frame(scene, frame);
    guarded([&] {
        const int remembered = currentDevice();
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->wait_copy();
        }
        const int c = std::min(cols, W), r = std::min(rws, H);
        // With k above 4 only the first four floats are written here; the rest of each pixel is
        // left to write_layers.
        const int n = k == 3 ? 3 : 4;
        float* pixelsOut = out + 4;
        for (int row = 0; row < r; ++row) {
            const float* src = frame + static_cast<size_t>(r - 1 - row) * W * 4;
            float* dst = pixelsOut + static_cast<size_t>(row) * rowLength * k;
            for (int x = 0; x < c; ++x)
                std::memcpy(dst + static_cast<size_t>(x) * k, src + static_cast<size_t>(x) * 4,
                            sizeof(float) * n);
        }
        if (k > 4) {
            for (size_t i = 0; i < devices_.size(); ++i) {
                make_current(i);
                devices_[i]->write_layers(scene, out, image);
            }
        }
        restore(remembered);
    });
    vorn_free(frame);
}

void vornOptix_multi::read_frame_region(vornScene* scene, float* buffer) {
    int cols = columns(), rws = rows();
    if (vornRT_api* rt = scene ? vorn_get_rt_api(scene) : nullptr) {
        vornRT_render_options options;
        rt->render_options_get(options);
        cols = options.region_ex - options.region_sx;
        rws = options.region_ey - options.region_sy;
    }
    if (cols <= 0 || rws <= 0) return;
    // At least 3 channels, because write_pixels copies no fewer than three floats a pixel.
    write_pixels(scene, buffer, cols, rws, std::max(channelCount(scene), 3), false);
}

void vornOptix_multi::read_frame_image(vornScene* scene, void* image) {
    if (!image) return;
    // The block's header: x, y, width (its row length) and height; a block smaller than the
    // frame takes what fits.
    int32_t header[4] = {};
    std::memcpy(header, image, sizeof(header));
    const int cols = header[2] > 0 ? std::min(columns(), static_cast<int>(header[2])) : columns();
    const int rws = header[3] > 0 ? std::min(rows(), static_cast<int>(header[3])) : rows();
    // The row length is the block's own width, even when the frame is narrower. With a block 2000
    // wide and a frame of 1920, each row gets 1920 pixels and the next row still starts 2000
    // pixels on.
    write_pixels(scene, static_cast<float*>(image), cols, rws, std::max(channelCount(scene), 3), true,
                 header[2] > 0 ? header[2] : cols);
}

void vornOptix_multi::release_pass_buffers() {
    guarded([&] {
        const int remembered = currentDevice();
        for (size_t i = 0; i < devices_.size(); ++i) {
            make_current(i);
            devices_[i]->free_layer_buffers();
        }
        restore(remembered);
    });
}

float* vornOptix_multi::read_frame_array(vornScene* scene, int* rowsOut, int* columnsOut) {
    const int r = std::max(rows(), 0), c = std::max(columns(), 0);
    // Allocated with new[] and zeroed by the trailing parentheses. The caller owns it and gives it
    // back through release_array, which uses delete[].
    float* frame = new float[static_cast<size_t>(r) * static_cast<size_t>(c) * 4 + 4]();
    read_frame(scene, frame);
    if (rowsOut) *rowsOut = r;
    if (columnsOut) *columnsOut = c;
    return frame;
}

#if VORN_OPTIX_ABI != 36
float* vornOptix_multi::read_frame_array() {
    return read_frame_array(scene_, nullptr, nullptr);
}
#endif

// The region bounds are read in the next resize. Devices made later take the mode from
// region_mode_.
void vornOptix_multi::set_render_mode(int32_t mode) {
    region_mode_ = mode;
    for (auto& d : devices_) d->set_region_mode(mode);
}

// Reports the tightest unit, the one with the smallest total. Members of a peer group count as one
// unit with their sums, as they share the scene data. A group of two devices with 8000 MB each
// counts 16000, so a lone device with 12000 is the one reported.
void vornOptix_multi::memory_info(uint32_t* freeOut, uint32_t* totalOut) {
    if (freeOut) *freeOut = 0;
    if (totalOut) *totalOut = 0;
    guarded([&] {
        const int remembered = currentDevice();
        uint64_t minimum = std::numeric_limits<uint32_t>::max();
        vornGPU_devices* devices = list(scene_);
        for (const vornGPU_device_group& g : groups_) {
            if (!g.valid) continue;
            uint64_t f = 0, t = 0;
            bool any = false;
            for (int32_t m : g.members) {
                const int number = devices ? devices->device_ordinal(m) : m;
                for (size_t i = 0; i < numbers_.size(); ++i) {
                    // Devices without a leader are left to the second loop, so none is counted
                    // twice.
                    if (numbers_[i] != number || devices_[i]->group_leader() == -1) continue;
                    make_current(i);
                    uint32_t a = 0, b = 0;
                    devices_[i]->memory_info(&a, &b);
                    f += a;
                    t += b;
                    any = true;
                }
            }
            if (any && t < minimum) {
                if (freeOut) *freeOut = static_cast<uint32_t>(f);
                if (totalOut) *totalOut = static_cast<uint32_t>(t);
                minimum = t;
            }
        }
        for (size_t i = 0; i < devices_.size(); ++i) {
            if (devices_[i]->group_leader() != -1) continue;
            make_current(i);
            uint32_t a = 0, b = 0;
            devices_[i]->memory_info(&a, &b);
            if (b < minimum) {
                if (freeOut) *freeOut = a;
                if (totalOut) *totalOut = b;
                minimum = b;
            }
        }
        restore(remembered);
    });
}

// failed_ outranks what the devices report. Among the devices, any other error replaces
// VORN_GPU_CALL_FAILED, which itself only replaces READY; of several other errors the last one
// stays.
vornGPU_status_word vornOptix_multi::status() const {
    if (failed_) return VORN_GPU_CALL_FAILED;
    if (devices_.empty()) return VORN_GPU_READY;
    vornGPU_status_word result = VORN_GPU_READY;
    for (const auto& d : devices_) {
        const vornGPU_status_word s = static_cast<vornGPU_status_word>(d->status());
        if (s != VORN_GPU_READY && (result == VORN_GPU_READY || s != VORN_GPU_CALL_FAILED)) result = s;
    }
    return result;
}

// Kept as well as passed on, because render resets it and back ends made later need it. It is not
// owned here.
void vornOptix_multi::set_scene_changes(void* changes) {
    for (auto& d : devices_) d->set_changes(changes);
    changes_ = changes;
}
