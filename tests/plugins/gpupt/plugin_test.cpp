// The delivered plug-in on this machine, which has no display driver and no CUDA device: the GPU
// information it exports, the program library's view of it, and GPU rendering chosen in a real
// RT API session, which falls back to the CPU.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

#include "NGpuInfo.h"
#include "rt_sessions.h"
#include "test_support.h"
#include "vorn/gpu_info.h"
#include "vorn/illum.h"
#include "vorn/rt_api.h"

namespace {

// Builds the path from the directory of the running test program, so the plug-in has to lie beside
// it. Qt needs an application object to answer this, which is why the caller runs ensureApp first.
std::string pluginPath() {
    return QCoreApplication::applicationDirPath().toStdString() + "/vorngpupt.so";
}

TEST(GpuptPlugin, ExportedInformationSaysNoDevice) {
    ensureApp();
    void* plugin = dlopen(pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    // The symbol is looked up through the handle because RTLD_LOCAL keeps the plug-in's names out
    // of the global scope.
    auto entry = reinterpret_cast<vornGPU_info* (*)()>(dlsym(plugin, "vorn_gpu_info"));
    ASSERT_NE(entry, nullptr);
    vornGPU_info* info = entry();
    ASSERT_NE(info, nullptr);
    // A second call must give the same pointer: the entry hands out one lasting object, not a new
    // one per call.
    EXPECT_EQ(entry(), info);
    EXPECT_EQ(info->nvDriverVersion(), 0u);
    EXPECT_EQ(info->validDeviceStatus(), 1);
    EXPECT_TRUE(info->validDevices().empty());
    // The initialisation entry is looked up but not called here; the session test below covers
    // loading.
    EXPECT_NE(dlsym(plugin, "vorn_initialize"), nullptr);

    NGpuInfo program_view;
    EXPECT_EQ(program_view.nvDriverVersion(), 0u);
    EXPECT_EQ(program_view.validDeviceStatus(), NGpuInfo::StatusNoValidDevice);
    EXPECT_FALSE(program_view.isValidDeviceStatusOk());
    EXPECT_TRUE(program_view.validDevices().isEmpty());
}

// Mode 3 is requested and must end as mode 0 with the reason reported, after which the same
// session still renders.
TEST(GpuptPlugin, GpuModeInASessionFallsBackToTheCpu) {
    rt_test::PlaneScene plane(0);
    ASSERT_TRUE(plane.ready);
    vornScene* scene = plane.o.session->scene_get();
    // The session's own verbosity hides important messages: switch to GPU rendering with them shown.
    const int16_t level = vorn_get_verbosity();
    vorn_set_verbosity(VORN_MSG_IMPORTANT);
    plane.o.s().state()->set_render_mode(scene, false, 3, -1, false);
    vorn_set_verbosity(level);
    // The plug-in's parts are registered even though no device was found, so the fallback below
    // comes from starting the renderer and not from a failed load.
    EXPECT_NE(vorn_find_illum_api(scene, "gpupt"), nullptr);
    EXPECT_NE(vorn_find_image_sampler(scene, "gpupt"), nullptr);
    EXPECT_EQ(plane.messages.count("No valid GPU found\n"), 1);
    EXPECT_EQ(plane.messages.count("Could not initialize GPU renderer. Using regular product mode\n"), 1);
    EXPECT_EQ(plane.o.s().state()->render_mode, 0);
    EXPECT_EQ(plane.o.session->scene_update_class_get(), nullptr);

    int events = 0;
    // A popped event belongs to the caller, so every one is deleted, whatever its code; a null
    // pointer ends the queue. The code is checked before the cast because it alone tells which
    // event type this is.
    while (vornRT_feedback_event* e = plane.o.session->feedback_event_pop()) {
        if (e->code == VORN_RT_EVENT_GPU_STATUS) {
            ++events;
            EXPECT_EQ(static_cast<vornRT_gpu_status_event*>(e)->status, 5);
        }
        delete e;
    }
    EXPECT_EQ(events, 1);

    vornRT_settings status;
    ASSERT_TRUE(plane.o.session->settings_get(&status, VORN_RT_SETTINGS_GPU_STATUS));
    EXPECT_EQ(status.value.i, 1);

    ASSERT_TRUE(plane.o.session->render_begin());
    ASSERT_TRUE(plane.wait_for_passes(2));
    EXPECT_GT(plane.centre(), 0.0);
    plane.o.session->render_stop();
    // Marks where the messages of exit begin. The fallback messages counted above contain "GPU"
    // too and would spoil the count if the search started at 0.
    const size_t before = plane.messages.messages().size();
    plane.o.session->exit();
    int gpu_messages = 0;
    const auto all = plane.messages.messages();
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].second.find("scene update") != std::string::npos ||
            all[i].second.find("GPU") != std::string::npos)
            ++gpu_messages;
    EXPECT_EQ(gpu_messages, 0);
}

}  // namespace
