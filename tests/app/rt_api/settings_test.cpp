/*
 * Drives the render session's numbered settings through CameraScene, a scene with a camera and a
 * session attached. The usual path is settings_set, then a request on the queue, then run(), which
 * lets the render thread apply the batch, then settings_get or the environment record to read the
 * result. That order matters: a queued request has to be inspected before run(), and values that
 * travel by request are compared after it. Some kinds are stored at once and post nothing, and
 * several tests pin down which way a kind goes. Other tests post raw requests or call
 * process_requests directly, to check the applying side without the settings layer in front of it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "camera_scenes.h"
#include "rt_modules.h"
#include "rt_request.h"
#include "rt_setting_payloads.h"
#include "vorn/environment_settings.h"
#include "vorn/illum.h"
#include "vorn/ray.h"
#include "vorn/uniform_illum.h"

namespace {

using rt_test::CameraScene;

// Fills the float member of the block's value and leaves the other fields as the block's own
// construction made them.
vornRT_settings float_block(float v) {
    vornRT_settings b;
    b.value.f = v;
    return b;
}

// Writes exactly 0 or 1 into the byte member, the form in which the flag kinds are set and read
// back.
vornRT_settings byte_block(bool v) {
    vornRT_settings b;
    b.value.b = v ? 1 : 0;
    return b;
}

// Reads the whole environment record in one call. It uses EXPECT because gtest's fatal assertions
// return without a value and do not compile in a function that returns one, so after a failure the
// caller still gets a record and carries on.
vornEnvironment_settings environment_of(CameraScene& c) {
    vornEnvironment_settings e;
    EXPECT_TRUE(c.s().environment_settings_get(&e, 0xFFFFFFFFu, false));
    return e;
}

// Kind 14 is held between 1 and 1000000: 0.5 is stored as 1, 2000000 as 1000000, and 250 passes
// unchanged. Each case is read back twice, through settings_get and through the environment
// record, so the two views of the radius cannot drift apart.
TEST(RtSettings, EnvironmentRadiusIsClampedAndReadBack) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    const struct {
        float given, stored;
    } cases[] = {{0.5f, 1.0f}, {2000000.0f, 1000000.0f}, {250.0f, 250.0f}};
    for (const auto& k : cases) {
        vornRT_settings b = float_block(k.given);
        ASSERT_TRUE(c.s().settings_set(&b, 14));
        // The queue is examined before run(), because the batch takes the request away.
        EXPECT_EQ(c.first_queued().kind, RT_environment_set_radius);
        c.run();
        vornRT_settings back;
        ASSERT_TRUE(c.s().settings_get(&back, 14));
        EXPECT_EQ(back.value.f, k.stored) << k.given;
        EXPECT_EQ(environment_of(c).radius, k.stored) << k.given;
    }
}

// The limits 0.5 and 5 are applied when the request is made, so the payload already holds the
// clamped number, while the thread state keeps its old value until the batch runs. In the second
// round the state still shows 5 while 0.5 waits in the queue.
TEST(RtSettings, ShadowQualityIsClampedWhenPostedAndKeptUntilTheRenderThreadApplies) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    const struct { float given, posted; } cases[] = {{10.0f, 5.0f}, {0.1f, 0.5f}, {2.0f, 2.0f}};
    for (const auto& k : cases) {
        // Taken afresh in each round, since the round before has changed the state. Each posted
        // value differs from the one the previous round left, so a write that came too early would
        // show.
        const float before = c.o.s().state()->shadow_quality;
        vornRT_settings b = float_block(k.given);
        ASSERT_TRUE(c.s().settings_set(&b, 21));
        const auto q = c.first_queued();
        EXPECT_EQ(q.kind, RT_set_shadow_quality);
        EXPECT_EQ(q.payload.number, k.posted) << k.given;
        EXPECT_EQ(c.o.s().state()->shadow_quality, before);
        c.run();
        EXPECT_EQ(c.o.s().state()->shadow_quality, k.posted);
    }
    EXPECT_EQ(c.o.s().state()->shadow_quality, 2.0f);
}

// Posts the request by hand and so bypasses the clamp in settings_set. The applying side has to
// enforce the lower limit itself: 0.2 ends up as 0.5 both in the thread state and in the
// environment record.
TEST(RtSettings, ShadowQualityRequestBelowHalfStoresAndSendsHalf) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    // The request comes from the thread state. Its kind and payload are filled in before
    // post_request hands it over, and it is not touched afterwards.
    rt_request* r = c.o.s().state()->new_request();
    r->kind = RT_set_shadow_quality;
    r->payload.number = 0.2f;
    c.o.s().post_request(r);
    c.run();
    EXPECT_EQ(c.o.s().state()->shadow_quality, 0.5f);
    EXPECT_EQ(environment_of(c).shadow_quality, 0.5f);
}

// Kind 2 stores a pair of gammas and kind 18 switches the override. Switching on posts 1 and 1.
// Switching off posts the stored pair with its places swapped, so 0.4 and 0.7 go out as 0.7 and
// 0.4. The two stored numbers differ so that the swap can be seen.
TEST(RtSettings, BackgroundGammaOverridePostsOnesOrTheStoredPairReversed) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornRT_settings pair;
    pair.value.f = 0.4f;
    // The pair's second number lives in value2, whose storage is reused here as a float.
    reinterpret_cast<float&>(pair.value2()) = 0.7f;
    ASSERT_TRUE(c.s().settings_set(&pair, 2));
    EXPECT_TRUE(c.o.s().state()->queue().empty());  // stored, not posted
    // Bit 0 of the changed mask records that the pair was stored. It is the sign left for the
    // render thread, since the queue stays empty.
    EXPECT_EQ(c.o.s().state()->background_gamma_changed.load() & 1, 1);

    vornRT_settings on = byte_block(true);
    ASSERT_TRUE(c.s().settings_set(&on, 18));
    auto q = c.first_queued();
    EXPECT_EQ(q.kind, RT_background_gamma);
    // The payload is an untyped byte area, so the two floats are copied out with memcpy instead of
    // being read through a cast pointer.
    float posted[2];
    std::memcpy(posted, q.payload.bytes, sizeof posted);
    EXPECT_EQ(posted[0], 1.0f);
    EXPECT_EQ(posted[1], 1.0f);
    c.run();
    EXPECT_EQ(c.scene()->options.background_gamma[0], 0.4f);  // the batch wrote the stored pair

    vornRT_settings off = byte_block(false);
    ASSERT_TRUE(c.s().settings_set(&off, 18));
    q = c.first_queued();
    std::memcpy(posted, q.payload.bytes, sizeof posted);
    EXPECT_EQ(posted[0], 0.7f);
    EXPECT_EQ(posted[1], 0.4f);
    vornRT_settings back;
    // The switch already reads back as 0 while its request is still in the queue, so this answer
    // does not depend on the batch having run.
    ASSERT_TRUE(c.s().settings_get(&back, 18));
    EXPECT_EQ(back.value.b, 0);
    c.run();
}

// Writing back what was just read must not cost a request, because a request could disturb a
// rendering in progress. For kind 62 the float goes straight into the scene options, and a change
// of the byte in value2 is what posts RT_set_denoiser. For kind 66 an unchanged value must neither
// post, nor pause the session, nor print a message.
TEST(RtSettings, CurrentDenoiserAndEngineValuesChangeNothing) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornRT_settings d;
    ASSERT_TRUE(c.s().settings_get(&d, 62));
    ASSERT_TRUE(c.s().settings_set(&d, 62));
    EXPECT_TRUE(c.o.s().state()->queue().empty());
    d.value.f = 0.25f;  // a value alone is stored without a request
    ASSERT_TRUE(c.s().settings_set(&d, 62));
    EXPECT_TRUE(c.o.s().state()->queue().empty());
    EXPECT_EQ(c.scene()->options.denoiser_values[0], 0.25f);
    reinterpret_cast<uint8_t&>(d.value2()) = 1;
    ASSERT_TRUE(c.s().settings_set(&d, 62));
    EXPECT_EQ(c.first_queued().kind, RT_set_denoiser);
    c.run();

    // Created here so that it collects messages from the kind 66 calls alone, not from the
    // denoiser steps above.
    vorn_test::MessageCapture pauses;
    vornRT_settings e;
    ASSERT_TRUE(c.s().settings_get(&e, 66));
    ASSERT_TRUE(c.s().settings_set(&e, 66));
    EXPECT_TRUE(c.o.s().state()->queue().empty());
    EXPECT_FALSE(c.s().is_paused());
    EXPECT_TRUE(pauses.messages().empty());
}

// Kind 39 starts at 1 or more, takes 3, and ignores 0. The refused 0 still makes settings_set
// return true, so the unchanged option after run() is what shows that it was dropped.
TEST(RtSettings, ThreadCountWithTheCurrentValuePostsNothingTheRenderThreadCanSee) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornRT_settings t;
    ASSERT_TRUE(c.s().settings_get(&t, 39));
    EXPECT_GE(t.value.i, 1);
    t.value.i = 3;
    ASSERT_TRUE(c.s().settings_set(&t, 39));
    c.run();
    EXPECT_EQ(c.scene()->options.threads, 3);
    ASSERT_TRUE(c.s().settings_get(&t, 39));
    EXPECT_EQ(t.value.i, 3);
    t.value.i = 0;  // below 1: the setting stays
    ASSERT_TRUE(c.s().settings_set(&t, 39));
    c.run();
    EXPECT_EQ(c.scene()->options.threads, 3);
}

// Two sorts of bad input are told apart. A kind that is not handled returns true, prints a line
// and leaves the block alone. An object id that cannot be found returns false. A caller therefore
// cannot detect an unhandled kind from the return value.
TEST(RtSettings, UnhandledKindsAndBadObjectIdsReport) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornRT_settings b;
    b.value.i = 12345;
    EXPECT_TRUE(c.s().settings_get(&b, 95));
    // The kind appears in hexadecimal and then in decimal: 95 is 5f, and 41 below is 29. The line
    // for the ignored set has the hexadecimal form alone, 22 for 34.
    EXPECT_EQ(c.messages.count("Unknown settings flag (5f) [95]\n"), 1);
    EXPECT_EQ(b.value.i, 12345);
    EXPECT_TRUE(c.s().settings_get(&b, 41));
    EXPECT_EQ(c.messages.count("Unknown settings flag (29) [41]\n"), 1);
    EXPECT_TRUE(c.s().settings_set(&b, 34));
    EXPECT_EQ(c.messages.count("Ignore settings flag (22)\n"), 1);

    // Kind 59 takes the object's id from the block itself, for reading as well as for setting.
    // Both calls report 4242, hence the count of 2.
    b.value.i = 4242;
    EXPECT_FALSE(c.s().settings_get(&b, 59));
    EXPECT_FALSE(c.s().settings_set(&b, 59));
    EXPECT_EQ(c.messages.count("Cannot find object with id 4242\n"), 2);
}

// These four kinds take an address in value.p. A null address must be refused with a message and
// with nothing queued, because the render thread would otherwise be left to work from a null
// pointer.
TEST(RtSettings, AddressesOfMatricesAndTextsMustBeGiven) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    for (unsigned kind : {9u, 10u, 31u, 69u}) {
        vornRT_settings b;
        b.value.p = nullptr;
        EXPECT_FALSE(c.s().settings_set(&b, kind)) << kind;
        char text[64];
        // Built with %x like the message it is compared with, so kind 10 is looked up as "a" and
        // kind 69 as "45".
        std::snprintf(text, sizeof text, "Missing data for settings flag (%x)\n", kind);
        EXPECT_EQ(c.messages.count(text), 1) << kind;
    }
    EXPECT_TRUE(c.o.s().state()->queue().empty());
}

// The matrix kinds hand back an address in value.p, not the numbers themselves. Element 0 is still
// 1 afterwards, which shows that the whole matrix arrived and not just the element that was
// changed.
TEST(RtSettings, EnvironmentTransformIsReadThroughTheMatrixPairQuery) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornMatrix m;
    m.e[12] = 2.0;  // a translation
    vornRT_settings b;
    b.value.p = m.e;
    ASSERT_TRUE(c.s().settings_set(&b, 10));
    EXPECT_EQ(c.first_queued().kind, RT_environment_transform);
    c.run();
    vornRT_settings back;
    ASSERT_TRUE(c.s().settings_get(&back, 10));
    const auto* got = static_cast<const double*>(back.value.p);
    // Fatal on purpose, since the next lines read through this pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[12], 2.0);
    EXPECT_EQ(got[0], 1.0);

    vornMatrix plate;
    // A different element from the one used for kind 10, so mixing up the two matrices would give
    // the wrong number here instead of passing by chance.
    plate.e[13] = 3.0;
    b.value.p = plate.e;
    ASSERT_TRUE(c.s().settings_set(&b, 69));
    c.run();
    ASSERT_TRUE(c.s().settings_get(&back, 69));
    EXPECT_EQ(static_cast<const double*>(back.value.p)[13], 3.0);
}

// A failing call must not write to the caller's record at all. The root group exists but is not a
// camera, and 99999 is not a valid id, so both ways of failing are covered, each with its own
// message.
TEST(RtSettings, EnvironmentSettingsOfANonCameraItemLeaveTheRecordUntouched) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    // Raw bytes instead of the record type, so that every byte can be compared with the fill
    // pattern, padding included.
    unsigned char record[480];
    std::memset(record, 0xAB, sizeof record);
    const unsigned group = static_cast<unsigned>(vorn_scene_hierarchy_get(c.scene())->root->id);
    EXPECT_FALSE(c.s().environment_settings_get(record, group, false));
    EXPECT_EQ(c.messages.count("The id specified [" + std::to_string(group) + "] is not a camera\n"), 1);
    for (unsigned char b : record) ASSERT_EQ(b, 0xAB);
    EXPECT_FALSE(c.s().environment_settings_get(record, 99999u, false));
    EXPECT_EQ(c.messages.count("Invalid id [99999] specified for environment_settings_get\n"), 1);
    // Both early returns have to give up the session lock. One that kept it would leave this true.
    EXPECT_FALSE(c.s().is_locked());
}

// Changes a number, a flag and a string in one record and follows them through the render thread.
// The override flag shows in the thread state before the batch runs, while brightness and the
// image path are compared after it.
TEST(RtSettings, EnvironmentSettingsRoundTripThroughTheRenderThread) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornEnvironment_settings e = environment_of(c);
    e.brightness = 2.5f;
    e.background_gamma_override = 1;
    // A writable array, not a literal, so that the test can overwrite it after the call and show
    // that the session does not read the caller's buffer later.
    char path[] = "sky.hdr";
    e.image_path = path;
    ASSERT_TRUE(c.s().environment_settings_set(&e));
    EXPECT_TRUE(c.o.s().state()->background_gamma_override);
    path[0] = 'x';  // the session took its own copy
    c.run();
    vornEnvironment_settings back = environment_of(c);
    EXPECT_EQ(back.brightness, 2.5f);
    ASSERT_NE(back.image_path, nullptr);
    EXPECT_STREQ(back.image_path, "sky.hdr");
    vornEnvironment_settings state;
    // The thread state keeps its environment record in a plain storage area, so it is copied into
    // a typed object before a field is read.
    std::memcpy(&state, c.o.s().state()->environment_settings, sizeof state);
    EXPECT_EQ(state.brightness, 2.5f);
}

// Runs process_requests on the test's own thread to see its return value. The first 2.0 changes
// the scale, so the call returns true, sets modified and writes the value to both the scene's and
// the session's options. The same 2.0 again returns false and leaves modified clear.
TEST(RtKinds, MeterScaleRestartsOnlyWhenItChanges) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    rt_thread_state& st = *c.o.s().state();
    vornRay* ray = c.s().ray_get();
    auto post_scale = [&](float scale) {
        rt_request* r = st.new_request();
        r->kind = RT_change_meter_scale;
        r->payload.number = scale;
        c.o.s().post_request(r);
    };
    post_scale(2.0f);
    bool done = false;
    EXPECT_TRUE(st.process_requests(c.scene(), ray, 5, done));
    EXPECT_EQ(c.scene()->options.meter_scale, 2.0f);
    EXPECT_EQ(c.o.s().options()->meter_scale, 2.0f);
    EXPECT_TRUE(st.modified.load());

    // Cleared by hand, or the mark left by the first request would hide whether the second one
    // sets it.
    st.modified.store(false);
    post_scale(2.0f);
    EXPECT_FALSE(st.process_requests(c.scene(), ray, 5, done));
    EXPECT_FALSE(st.modified.load());
    EXPECT_EQ(c.scene()->options.meter_scale, 2.0f);
}

// Both requests are queued before a single run(), so they share a batch. The first names the
// floor, which is no camera, and fails with a message. The second must still be applied, which the
// trace depth of 3 shows.
TEST(RtKinds, CustomLensWithABadCameraIdReportsAndTheBatchGoesOn) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    const unsigned floor = static_cast<unsigned>(c.object_id("floor"));
    // The braces zero the fields that this test does not set.
    rt_payloads::custom_lens p{};
    p.id = floor;
    c.post(RT_camera_set_custom_lens, p);
    rt_request* r = c.o.s().state()->new_request();
    r->kind = RT_change_realtime_trace_level;
    r->payload.value = 3;
    c.o.s().post_request(r);
    c.run();
    EXPECT_EQ(c.messages.count("The id specified [" + std::to_string(floor) + "] is not a camera\n"), 1);
    EXPECT_EQ(c.scene()->options.trace_depth, 3u);
    EXPECT_EQ(c.o.s().options()->realtime_trace_level, 3);
}

// Kind 68 picks the camera's lens by name. An unknown name still makes settings_set return true,
// but it prints a message and leaves the camera with no lens, so the earlier lens_hdri is not kept
// as a fallback.
TEST(RtKinds, CustomLensByNameThroughSettings) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornRT_settings b;
    b.value.p = const_cast<char*>("lens_hdri");
    ASSERT_TRUE(c.s().settings_set(&b, 68));
    c.run();
    ASSERT_NE(vorn_camera_get(c.scene())->lens, nullptr);
    EXPECT_STREQ(vorn_shader_name(vorn_camera_get(c.scene())->lens), "lens_hdri");
    b.value.p = const_cast<char*>("no_such_lens");
    ASSERT_TRUE(c.s().settings_set(&b, 68));
    c.run();
    EXPECT_EQ(c.messages.count("Cannot find lens \"no_such_lens\"\n"), 1);
    EXPECT_EQ(vorn_camera_get(c.scene())->lens, nullptr);
    // With value3 at zero and 99999 in value5 the call itself fails, unlike the unknown name
    // above.
    b.value3 = 0;
    b.value5 = 99999;
    EXPECT_FALSE(c.s().settings_set(&b, 68));
}

// Five environment settings travel in one batch and must each reach their own field without
// disturbing the others. Kinds 13 and 20 share one block, because both switch a visibility flag
// off.
TEST(RtKinds, EnvironmentRequestsReachTheEnvironmentShader) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    struct Case {
        unsigned kind;
        vornRT_settings block;
    };
    vornRT_settings ground_size;
    ground_size.value.i = 40;
    vornRT_settings brightness = float_block(3.0f);
    vornRT_settings ao = byte_block(true);
    vornRT_settings visible = byte_block(false);
    const Case cases[] = {{8, ground_size}, {15, brightness}, {72, ao}, {13, visible}, {20, visible}};
    for (const Case& k : cases) ASSERT_TRUE(c.s().settings_set(&k.block, k.kind));
    c.run();
    const vornEnvironment_settings e = environment_of(c);
    EXPECT_EQ(e.ground_size, 40);
    EXPECT_EQ(e.brightness, 3.0f);
    EXPECT_EQ(e.ambient_occlusion, 1);
    EXPECT_EQ(e.environment_visible, 0);
    EXPECT_EQ(e.background_visible, 0);
    vornRT_settings back;
    ASSERT_TRUE(c.s().settings_get(&back, 15));
    EXPECT_EQ(back.value.f, 3.0f);
    ASSERT_TRUE(c.s().settings_get(&back, 72));
    EXPECT_EQ(back.value.b, 1);
}

// The active scene set reaches the scene through its attribute, once: setting it again changes
// nothing.
TEST(RtKinds, SceneSetReachesTheSceneAsItsAttribute) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    // The attribute change is observed through its printed line, so the verbosity is raised for
    // the loop. The level found here is put back afterwards, so later tests are not affected.
    const int16_t verbosity = vorn_get_verbosity();
    vorn_set_verbosity(VORN_MSG_VNOTE);
    vornRT_settings b;
    b.value.p = const_cast<char*>("night");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(c.s().settings_set(&b, 54));
        c.run();
    }
    vorn_set_verbosity(verbosity);
    EXPECT_EQ(c.messages.count("Attribute \"active scene set\" = \"night\"\n"), 1);
    ASSERT_NE(c.o.s().options()->active_scene_set, nullptr);
    EXPECT_STREQ(c.o.s().options()->active_scene_set, "night");
}

// Surface sampling borrows the scene for a while: begin pauses the session, swaps in the uniform
// illumination module and turns trace depth and photons off, and end has to put back exactly what
// was there. The test notes the old values, checks the swapped state, then checks the restoration
// and the restart that follows.
TEST(RtSurfaceSampling, UniformLightingBetweenBeginAndEndAndAFreshRenderingAfter) {
    CameraScene c(32, 24);
    ASSERT_TRUE(c.ready);
    vornScene* scene = c.scene();
    struct Updates : scene_update_class {
        // Atomic because the callback can arrive from the render thread while the test reads the
        // counter.
        std::atomic<int> restarts{0};
        void scene_changed() override { ++restarts; }
    } updates;
    c.s().scene_update_class_set(&updates);
    vornIllum_api* module = scene->illum;
    const uint32_t trace = scene->options.trace_depth;
    // Set to 1 so that both the switch to 0 and the later return to 1 can be seen.
    scene->options.photons = 1;
    ASSERT_TRUE(c.s().render_begin());
    // Waits at most 3000 times 10 ms, about 30 seconds, for rendering to get beyond pass 3, so
    // that sampling interrupts a rendering that is well under way.
    for (int i = 0; i < 3000 && c.o.s().state()->pass_count.load() <= 3; ++i) vorn_sleep(10);

    vornRay* ray = vornRT_utility::begin_surface_sampling(c.s());
    ASSERT_NE(ray, nullptr);
    EXPECT_TRUE(c.s().is_paused());
    EXPECT_EQ(scene->illum, &uniform_illumination());
    EXPECT_STREQ(scene->illum->name(), "uniform lighting");
    EXPECT_EQ(scene->options.trace_depth, 0u);
    EXPECT_EQ(scene->options.photons, 0);
    EXPECT_EQ(ray->flags, 4u);
    // Starts at ones, so the zeros checked below must have been written by compute_direct.
    float direct[3] = {1, 1, 1};
    EXPECT_EQ(scene->illum->compute_direct(direct, *ray, nullptr), 0);
    EXPECT_EQ(direct[0], 0.0f);
    EXPECT_EQ(direct[2], 0.0f);
    vornColor indirect;
    EXPECT_EQ(scene->illum->compute_indirect(indirect, *ray), 1);
    // The uniform module gives an indirect light of pi in the channels checked.
    EXPECT_FLOAT_EQ(indirect.r, static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(indirect.b, static_cast<float>(M_PI));

    // Read just before the end call, so that restarts from the earlier rendering are not counted
    // as the refresh.
    const int before = updates.restarts.load();
    vornRT_utility::end_surface_sampling(c.s());
    EXPECT_EQ(scene->illum, module);
    EXPECT_EQ(scene->options.trace_depth, trace);
    EXPECT_EQ(scene->options.photons, 1);
    // The pause state and the restart counter are looked at after sync() has returned, because the
    // end call alone does not show that the render thread has caught up.
    ASSERT_TRUE(c.s().sync());
    EXPECT_FALSE(c.s().is_paused());
    EXPECT_GT(updates.restarts.load(), before);  // the forced refresh restarts from pass 1
    // Rendering stops before the callback object is withdrawn. The object is a local declared
    // after the scene, so it is destroyed first and must not stay registered.
    c.s().render_stop();
    c.s().scene_update_class_set(nullptr);
}

}  // namespace

// Every kind that keeps what it is given reads it back after the render thread has taken the
// requests: stored kinds at once, requested kinds once the batch applied them.
TEST(RtSettings, EveryKeptKindReadsBackWhatWasSet) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    // Decides how a table value is written into the block and how many bytes are compared
    // afterwards.
    enum Type { FLAG, INT, FLOAT, WIDE };
    struct Case {
        unsigned kind;
        Type type;
        int count;  // values from the block's first one on
        double value;
    };
    // The values are chosen to survive unchanged. Kind 14 gets 250 and kind 21 gets 2, both inside
    // the limits tested above, because a clamped value would not match what was sent. The WIDE
    // values exceed 32 bits, so a cut to 32 bits would show.
    const Case cases[] = {
        {2, FLOAT, 2, 1.25},  {3, INT, 1, 4},       {4, FLAG, 1, 0},     {5, FLAG, 1, 1},
        {6, FLAG, 1, 0},      {8, INT, 1, 7},       {13, FLAG, 1, 0},    {14, FLOAT, 1, 250},
        {16, FLOAT, 1, 1.75}, {17, FLOAT, 1, 0.3},  {18, FLAG, 1, 0},    {20, FLAG, 1, 0},
        {21, FLOAT, 1, 2},    {22, FLAG, 1, 0},     {23, FLAG, 1, 1},    {24, FLAG, 1, 1},
        {25, FLAG, 1, 1},     {26, FLAG, 1, 1},     {27, FLAG, 1, 1},    {28, FLAG, 1, 1},
        {29, FLAG, 1, 1},     {38, FLAG, 1, 1},     {39, INT, 1, 3},     {40, FLOAT, 1, 0.01},
        {42, FLAG, 1, 1},     {43, FLOAT, 1, 3},    {44, INT, 1, 3},     {45, FLAG, 1, 1},
        {46, FLAG, 1, 0},     {50, FLAG, 1, 1},     {52, INT, 1, 7},     {53, FLOAT, 1, 12.5},
        {56, FLOAT, 4, 0.5},  {57, FLAG, 1, 1},     {64, INT, 1, 2},     {65, INT, 1, 40},
        {70, INT, 1, 9},      {71, FLOAT, 2, 0.75}, {72, FLAG, 1, 1},    {74, FLOAT, 4, 0.125},
        {76, INT, 1, 1},      {77, INT, 1, 1},      {80, INT, 1, 77},    {81, WIDE, 1, 1e12},
        {84, WIDE, 1, 3e12},  {85, INT, 1, 2},      {86, FLOAT, 3, 2.5}, {87, FLAG, 1, 1},
        {88, INT, 1, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        vornRT_settings in;
        // The block's values begin 40 bytes in. Writing by offset lets one loop fill one to four
        // consecutive values, such as 0.5, 1.5, 2.5 and 3.5 for kind 56.
        auto* in_bytes = reinterpret_cast<unsigned char*>(&in) + 40;
        for (int i = 0; i < k.count; ++i) {
            const double v = k.value + i;  // the values of one kind differ
            if (k.type == FLAG) in_bytes[0] = static_cast<uint8_t>(v);
            if (k.type == INT) reinterpret_cast<int32_t*>(in_bytes)[i] = static_cast<int32_t>(v);
            if (k.type == FLOAT) reinterpret_cast<float*>(in_bytes)[i] = static_cast<float>(v);
            if (k.type == WIDE) in.value.u64 = static_cast<uint64_t>(v);
        }
        ASSERT_TRUE(c.s().settings_set(&in, k.kind));
        c.run();
        vornRT_settings out;
        ASSERT_TRUE(c.s().settings_get(&out, k.kind));
        // Limits the comparison to the bytes this kind owns: 1 for a flag, 8 for WIDE, otherwise 4
        // per value, which makes 12 for the three floats of kind 86.
        const size_t size = k.type == FLAG ? 1 : k.type == WIDE ? 8 : 4 * static_cast<size_t>(k.count);
        EXPECT_EQ(std::memcmp(reinterpret_cast<unsigned char*>(&out) + 40, in_bytes, size), 0);
    }
    // An unhandled kind also returns true, so the return values cannot reveal one. Its message
    // contains "settings flag", and none may have been printed.
    for (const auto& m : c.messages.messages()) EXPECT_EQ(m.second.find("settings flag"), std::string::npos);
}
