// The sampler on a real RT API session's scene: its scene-update record is installed with the
// session and receives the session's texture reloads.
#include <gtest/gtest.h>

#include "gpupt_test_support.h"
#include "rt_sessions.h"

namespace {

TEST(GpuptSession, SceneUpdateRecordReceivesTextureReloadsWhileInstalled) {
    gpupt_test::FakeClock clock;
    gpupt_test::SimDevices devices({{"Turing", gpupt_test::kGB, 7, 5}});
    gpupt_test::ScriptedRenderers renderers;
    vorn_test::MessageCapture messages;
    rt_test::Owned o;
    vornRT_init_options options = rt_test::plain();
    options.skip_environment_checks = 1;
    ASSERT_EQ(o.session->init(options), 0);
    vornScene* scene = o.session->scene_get();
    ASSERT_EQ(vorn_get_rt_api(scene), o.session);

    vorn::gpupt::ImageSampler sampler;
    ASSERT_TRUE(sampler.init(*scene));
    ASSERT_NE(sampler.scene_update(), nullptr);
    EXPECT_EQ(o.session->scene_update_class_get(), sampler.scene_update());
    o.session->texture_reload("/textures/oak floor.png");
    EXPECT_EQ(sampler.scene_update()->changed_names().count("/textures/oak floor.png"), 1u);
    EXPECT_TRUE(sampler.scene_update()->changed());
    EXPECT_TRUE(sampler.shut_down(*scene));
    EXPECT_EQ(o.session->scene_update_class_get(), nullptr);
    EXPECT_EQ(messages.count("Cannot install scene update class before api is initialized\n"), 0);
}

}  // namespace
