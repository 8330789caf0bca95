#pragma once
// Helpers of the output plug-in's tests: a session whose core loaded the plug-in by itself,
// drivers built from its installers, blocks and file bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "solmere_test_paths.h"
#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/output_driver.h"
#include "vorn/plugin.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace output_test {

using vorn_test::MessageCapture;

// A started render object created while the program folder is the build's (or the one given):
// the core loads the output plug-in into its scene by itself. Further plug-ins come from the
// same folder.
struct CoreSession {
    vornCore* core = nullptr;
    vornRender* render = nullptr;

    explicit CoreSession(std::initializer_list<const char*> plugins = {},
                         const char* folder = SOLMERE_BIN_DIR) {
        vorn_set_program_folder(folder);
        core = vorn_init();
        render = vorn_get_render(core);
        if (render) {
            render->init(VORN_INIT_FLAGS, nullptr);
            for (const char* p : plugins) render->load_plugin(p);
        }
        vorn_set_program_folder(nullptr);
    }
    ~CoreSession() {
        if (render) {
            render->exit(VORN_EXIT_ALL);
            vorn_free_render(render);
        }
        vorn_exit(core);
    }
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;
    vornScene* scene() { return render->scene(); }
    vornScene_api& api() { return *render->scene_api(); }
};

// A driver of a registered name, built as the core builds it; parameters are set by name.
class Driver {
public:
    Driver(vornScene* scene, const char* name) : installer_(vorn_find_output_installer(scene, name)) {
        if (!installer_) return;
        memory_ = vorn_malloc_aligned(installer_->instance_size(), 16);
        std::memset(memory_, 0, installer_->instance_size());
        driver_ = static_cast<vornOutput_driver*>(installer_->construct(scene, memory_));
    }
    ~Driver() {
        if (driver_) driver_->~vornOutput_driver();
        vorn_free_aligned(memory_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    explicit operator bool() const { return driver_ != nullptr; }
    vornOutput_driver* operator->() const { return driver_; }
    vornOutput_driver* get() const { return driver_; }
    const vornInstaller* installer() const { return installer_; }

    // Writes the value where the core writes the parameter.
    template <class T>
    void set(const char* name, const T& value) {
        const vornParameter_info* table = installer_->parameter_info();
        for (int i = 0; table[i].type != VORN_TYPE_NONE; ++i)
            if (std::strcmp(table[i].name, name) == 0) {
                const int offset = vorn_parameter_storage_offset(table, i, installer_->parameter_offset());
                std::memcpy(static_cast<char*>(memory_) + offset, &value, sizeof value);
                return;
            }
        ADD_FAILURE() << "no parameter " << name;
    }

private:
    const vornInstaller* installer_ = nullptr;
    void* memory_ = nullptr;
    vornOutput_driver* driver_ = nullptr;
};

// An output layer: name, first element, element count and kind.
inline vornOutput_layer layer(const char* name, int first, int count, int kind) {
    vornOutput_layer l{};
    std::strncpy(l.name, name, sizeof l.name - 1);
    l.first_channel = first;
    l.channel_count = count;
    l.kind = kind;
    return l;
}

// A block record with its pixels: w x h pixels of `stride` floats, all zero.
struct Block {
    std::vector<float> storage;
    int stride;
    Block(int x, int y, int w, int h, int stride_)
        : storage(4 + static_cast<size_t>(w * h * stride_)), stride(stride_) {
        const int32_t head[4] = {x, y, w, h};
        std::memcpy(storage.data(), head, sizeof head);
    }
    vornImage_block* get() { return reinterpret_cast<vornImage_block*>(storage.data()); }
    float* pixel(int i) { return storage.data() + 4 + static_cast<size_t>(i * stride); }
    int width() { return get()->width; }
};

inline std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private folder for the files of one test.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("vornoutput_" + std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

}  // namespace output_test
