// Renderer sessions: start-up with and without the photon module, scene-text copies, verbosity,
// and simulation sessions with sky, sun and scene.

#include "render_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "engine_test_support.h"
#include "export_model.h"
#include "sky_sun.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace {

using engine_test::PluginFolder;

// Gives the first entry equal to the whole text, line end included. A missing text gives -1, which
// sorts before every real position, so callers must rule it out before they compare orders.
int position_of(const std::vector<std::pair<int, std::string>>& log, const std::string& text) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].second == text) return static_cast<int>(i);
    return -1;
}

TEST(StartRenderer, WithoutThePhotonModuleTheNewMethodIsReportedMissing) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky);
    ASSERT_TRUE(folder.valid());
    sim_test::MessageCapture log;
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    ASSERT_TRUE(render::start_renderer(render, core, "unused.mzl", true, true));
    vornScene* scene = render->scene();
    EXPECT_EQ(log.count_exact("Use new rendering method\n"), 1);
    EXPECT_EQ(log.count_exact("New illumination mode is not available\n"), 1);
    // The folder has no photon module, but the attempt to load it leaves one message with its file
    // name.
    EXPECT_EQ(log.count_containing("vornappm.so"), 1);  // it was asked for
    // The session switches are set all the same; the mode is not.
    EXPECT_EQ(scene->options.session_flag, 1);
    EXPECT_EQ(scene->options.switches[0], 1);
    EXPECT_EQ(scene->options.illumination_mode, 0);
    // Shaders are looked up by name, and a null result would mean that the one in question was not
    // registered at start-up.
    EXPECT_NE(vorn_find_shader_installer(scene, "cie2003_sky"), nullptr);
    EXPECT_NE(vorn_find_shader_installer(scene, "workplane_illuminance"), nullptr);
    EXPECT_NE(vorn_find_shader_installer(scene, "lens_vuo"), nullptr);
    EXPECT_NE(vorn_find_shader_installer(scene, "vorn_plastic"), nullptr);
    render::release_renderer(render, core);
    // Both pointers are passed by reference and cleared. The scene belonged to the renderer, so it
    // must not be used after this either.
    EXPECT_EQ(render, nullptr);
    EXPECT_EQ(core, nullptr);
}

TEST(StartRenderer, WithThePhotonModuleItBecomesTheScenesModuleAndIsRestarted) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky_appm);
    ASSERT_TRUE(folder.valid());
    sim_test::MessageCapture log;
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    ASSERT_TRUE(render::start_renderer(render, core, "unused.mzl", false, true));
    vornScene* scene = render->scene();
    // An ASSERT, because the next line calls through the pointer.
    ASSERT_NE(scene->illum, nullptr);
    EXPECT_STREQ(scene->illum->name(), "appm");
    EXPECT_EQ(vorn_get_image_sampler(scene), vorn_find_image_sampler(scene, "progressive"));
    EXPECT_EQ(scene->options.illumination_mode, 2);
    // The session flag follows the fourth argument, which is false here; the illumination mode is
    // set regardless of it.
    EXPECT_EQ(scene->options.session_flag, 0);
    EXPECT_EQ(log.count_exact("New illumination mode is not available\n"), 0);
    const auto messages = log.messages();
    const int exit_at = position_of(messages, "appm exit\n");
    const int init_at = position_of(messages, "appm init\n");
    const int reset_at = position_of(messages, "appm reset 0\n");
    // Ruling out -1 for the first position is enough: the other two must be larger, so they were
    // found as well. The order shows the module being shut down, started again and then reset.
    EXPECT_TRUE(exit_at >= 0 && exit_at < init_at && init_at < reset_at);
    render::release_renderer(render, core);
}

TEST(StartRenderer, OldMethodLeavesTheModuleAlone) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky_appm);
    sim_test::MessageCapture log;
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    ASSERT_TRUE(render::start_renderer(render, core, "unused.mzl", true, false));
    EXPECT_EQ(log.count_exact("Use new rendering method\n"), 0);
    // The flag is asked for with true, yet it stays 0 because the new method is off.
    EXPECT_EQ(render->scene()->options.session_flag, 0);
    // The folder does contain the module here, so the absence of a message shows that it was not
    // even requested.
    EXPECT_EQ(log.count_containing("vornappm.so"), 0);
    render::release_renderer(render, core);
}

TEST(StartRenderer, SceneTextCopyOnlyWhenAskedFor) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky);
    QTemporaryDir dir;
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        // The switch is global and is read when a renderer starts, so it is set before
        // start_renderer and put back to false after the loop for later tests.
        render::set_scene_text_copy(copy);
        // Each round has its own file name, so a file left by one cannot decide the result of the
        // other.
        const QString path = dir.filePath(copy ? "with.mzl" : "without.mzl");
        vornRender* render = nullptr;
        vornCore* core = nullptr;
        ASSERT_TRUE(render::start_renderer(render, core, path.toUtf8().constData(), true, false));
        render->scene_api()->text("// a line\n");
        render->scene_api()->end_scene();
        // The file is looked for only after the release, when the session that writes it has
        // ended.
        render::release_renderer(render, core);
        EXPECT_EQ(QFile::exists(path), copy);
    }
    render::set_scene_text_copy(false);
}

TEST(StartRenderer, VerbosityIsAnnouncedBeforeItApplies) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky);
    const int16_t before = vorn_get_verbosity();
    sim_test::MessageCapture log;
    render::set_verbosity_level(1);
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    ASSERT_TRUE(render::start_renderer(render, core, "unused.mzl", true, false));
    // The message is still seen although level 1 is about to apply, because it is sent under the
    // old level.
    EXPECT_EQ(log.count_exact("Using verbosity level: 1\n"), 1);
    EXPECT_EQ(vorn_get_verbosity(), 1);
    render::release_renderer(render, core);
    // Two values have to be restored: the level that future sessions will apply and the one the
    // core is using now.
    render::set_verbosity_level(before);
    vorn_set_verbosity(before);
}

// Gives each test a fresh project with a small house, from which the export model is built.
class OpenSession : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        sim_test::fill_small_house(*project.geometry);
        project.document.location.sky_type = 1;
    }
    engine_test::Project project;
};

TEST_F(OpenSession, OpensWithSkySceneAndReadyModule) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky_appm);
    sim_test::MessageCapture log;
    render::ExportModel model(project.document, *project.geometry);
    CIE2003SkyShaderCreator sky;
    render::NoSunProviderCreator sun;
    // The list stays empty, so the scene's geometry comes from the export model alone.
    std::vector<render::GeometryProvider*> providers;
    render::RenderSession session =
        render::open_render_session(model, project.document.render, sky, sun, providers);
    ASSERT_TRUE(session.is_open());
    EXPECT_NE(session.core, nullptr);
    EXPECT_EQ(session.scene, session.render->scene());
    ASSERT_NE(session.illumination, nullptr);
    // The record and the scene must name the same module, not two instances.
    EXPECT_EQ(session.scene->illum, session.illumination);
    ASSERT_NE(session.sky, nullptr);
    EXPECT_STREQ(vorn_shader_name(session.sky->shader()), "cie2003_sky");
    // The creator used here provides no sun, and the record shows that as null while the session
    // still counts as open.
    EXPECT_EQ(session.sun, nullptr);
    const vornOptions& o = session.scene->options;
    // Opening a session ends in mode 1, whereas start_renderer with the new method leaves 2.
    EXPECT_EQ(o.illumination_mode, 1);
    EXPECT_EQ(o.session_flag, 0);
    // Three switches at 1 each add up to 3.
    EXPECT_EQ(o.switches[0] + o.switches[1] + o.switches[2], 3);
    // The module is made ready for its first frame while the session opens, and only once.
    EXPECT_EQ(log.count_exact("appm init_frame\n"), 1);
    render::close_render_session(session);
    EXPECT_FALSE(session.is_open());
    EXPECT_EQ(session.sky, nullptr);
    // The first call has emptied the record, so a second one must find nothing to do and not
    // release anything twice.
    render::close_render_session(session);  // nothing left to release
}

// A session that reads no photon map asks the module for none before its first frame.
TEST_F(OpenSession, WithoutPhotonMapsTheModuleShootsNone) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky_appm);
    for (bool photon_maps : {true, false}) {
        // A new capture in each round, so the counts below belong to one session only.
        sim_test::MessageCapture log;
        render::ExportModel model(project.document, *project.geometry);
        CIE2003SkyShaderCreator sky;
        render::NoSunProviderCreator sun;
        std::vector<render::GeometryProvider*> providers;
        render::RenderSession session =
            render::open_render_session(model, project.document.render, sky, sun, providers, photon_maps);
        ASSERT_TRUE(session.is_open());
        ASSERT_NE(session.illumination, nullptr);
        // The option is sent once when photon maps are declined and not at all otherwise. The
        // other tests leave this argument out.
        EXPECT_EQ(log.count_exact("appm option 1 0\n"), photon_maps ? 0 : 1);
        if (!photon_maps) {
            EXPECT_EQ(session.scene->options.caustics, 0);
        }
        // Declining the maps does not skip the preparation of the first frame; it happens once in
        // both rounds.
        EXPECT_EQ(log.count_exact("appm init_frame\n"), 1);
        render::close_render_session(session);
    }
}

TEST_F(OpenSession, WithoutThePhotonModuleTheRecordCarriesNone) {
    PluginFolder folder(PluginFolder::Kind::stand_in_sky);
    sim_test::MessageCapture log;
    render::ExportModel model(project.document, *project.geometry);
    CIE2003SkyShaderCreator sky;
    render::NoSunProviderCreator sun;
    std::vector<render::GeometryProvider*> providers;
    render::RenderSession session =
        render::open_render_session(model, project.document.render, sky, sun, providers);
    // A missing photon module does not keep the session from opening. Callers therefore have to
    // check illumination for null before they use it.
    ASSERT_TRUE(session.is_open());
    EXPECT_EQ(session.illumination, nullptr);
    // This text has no line end, unlike the other messages checked here, and the comparison is
    // exact.
    EXPECT_EQ(log.count_exact("Could not find illumination module needed"), 1);
    render::close_render_session(session);
}

}  // namespace
