// The library's calls into the renderer RT API, against the test RT API with its render thread.
#include <NImageEffects.h>
#include <NMainThreadCallback.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstring>

#include "test_rt_api.h"
#include "test_support.h"

namespace {

float floatAt(const vornRT_settings& block, size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&block) + offset, sizeof v);
    return v;
}
unsigned char byteAt(const vornRT_settings& block, size_t offset) {
    return reinterpret_cast<const unsigned char*>(&block)[offset];
}

NImageEffects sample() {
    NImageEffects e;
    e.effectsEnabled = true;
    e.bloomRadius = 1.5f;
    e.bloomIntensity = 0.25f;
    e.vignettingIntensity = 0.75f;
    e.vignettingColor = QColor::fromRgbF(0.5f, 0.25f, 1.0f);
    e.chromaticAberrationStrength = 2.0f;
    e.chromaticAberrationColor = {0.125f, 0.5f, -1.0f};
    return e;
}

TEST(TestRtApi, RequestsRunInOrderOnItsRenderThread) {
    vorn_test::TestRtApi api;
    std::vector<int> order;
    std::atomic<bool> allOnRenderThread{true};
    for (int i = 0; i < 5; ++i)
        api.postToRenderThread([&, i] {
            order.push_back(i);
            allOnRenderThread = allOnRenderThread && api.onRenderThread();
        });
    api.render_restart(true);
    api.waitForRenderThread();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnRenderThread);
    EXPECT_EQ(api.restarts(), 1);
    EXPECT_FALSE(api.onRenderThread());
    vornRT_settings block;
    EXPECT_FALSE(api.settings_get(&block, 99));  // a kind it does not know
    EXPECT_TRUE(api.settings_set(&block, 99));   // ignored, as the renderer does
}

TEST(ImageEffects, EqualityMemberByMember) {
    EXPECT_TRUE(NImageEffects() == NImageEffects());
    EXPECT_EQ(NImageEffects().vignettingColor, QColor(0, 0, 0, 255));
    const std::function<void(NImageEffects&)> changes[] = {
        [](NImageEffects& e) { e.effectsEnabled = true; },
        [](NImageEffects& e) { e.bloomIntensity = 1; },
        [](NImageEffects& e) { e.bloomRadius = 1; },
        [](NImageEffects& e) { e.vignettingIntensity = 1; },
        [](NImageEffects& e) { e.vignettingColor = Qt::white; },
        [](NImageEffects& e) { e.chromaticAberrationStrength = 1; },
        [](NImageEffects& e) { e.chromaticAberrationColor[2] = 0; },
    };
    for (const auto& change : changes) {
        NImageEffects e;
        change(e);
        EXPECT_FALSE(e == NImageEffects());
    }
    NImageEffects withNan;
    withNan.bloomRadius = std::nanf("");
    const NImageEffects copy = withNan;
    EXPECT_FALSE(copy == withNan);
}

TEST(ImageEffects, ApplyWritesBothKindsAtTheirOffsets) {
    vorn_test::TestRtApi api;
    ASSERT_TRUE(sample().apply(&api));
    const auto calls = api.settingsCalls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_TRUE(calls[0].set);
    EXPECT_EQ(calls[0].kind, 60u);
    const vornRT_settings& k60 = calls[0].block;
    EXPECT_EQ(floatAt(k60, 40), 1.5f);
    EXPECT_EQ(floatAt(k60, 44), 0.25f);
    EXPECT_EQ(floatAt(k60, 48), 0.75f);
    // QColor keeps 16 bits per component.
    const QColor vignetting = sample().vignettingColor;
    EXPECT_EQ(floatAt(k60, 52), float(vignetting.redF()));
    EXPECT_EQ(floatAt(k60, 56), float(vignetting.greenF()));
    EXPECT_EQ(floatAt(k60, 60), 1.0f);
    EXPECT_NEAR(floatAt(k60, 52), 0.5f, 1e-4);
    EXPECT_EQ(byteAt(k60, 64), 1);
    EXPECT_EQ(calls[1].kind, 74u);
    const vornRT_settings& k74 = calls[1].block;
    EXPECT_EQ(floatAt(k74, 40), 2.0f);
    EXPECT_EQ(floatAt(k74, 44), 0.125f);
    EXPECT_EQ(floatAt(k74, 48), 0.5f);
    EXPECT_EQ(floatAt(k74, 52), -1.0f);
}

TEST(ImageEffects, RefusedFirstKindStopsApply) {
    vorn_test::TestRtApi api;
    api.refuseKind(60);
    EXPECT_FALSE(sample().apply(&api));
    const auto calls = api.settingsCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 60u);
}

TEST(ImageEffects, LoadReadsBackAndKeepsRefusedKinds) {
    vorn_test::TestRtApi api;
    ASSERT_TRUE(sample().apply(&api));
    NImageEffects loaded;
    loaded.load(&api);
    EXPECT_TRUE(loaded == sample());

    // A kind the renderer refuses leaves its members as they were.
    api.refuseKind(74);
    NImageEffects partly;
    partly.chromaticAberrationStrength = 9.0f;
    partly.load(&api);
    EXPECT_EQ(partly.bloomRadius, 1.5f);
    EXPECT_TRUE(partly.effectsEnabled);
    EXPECT_EQ(partly.chromaticAberrationStrength, 9.0f);
    EXPECT_EQ(partly.chromaticAberrationColor, NImageEffects().chromaticAberrationColor);
}

TEST(MemoryUsage, ReadsTheLastStoredValueOfKind82) {
    vorn_test::TestRtApi api;
    vornRT_settings block;
    block.value.u64 = 0x123456789abcULL;
    ASSERT_TRUE(api.settings_set(&block, 82));
    EXPECT_EQ(NMemoryUsage::gpuMemoryUsageInBytes(&api), 0x123456789abcULL);
    api.refuseKind(82);
    EXPECT_EQ(NMemoryUsage::gpuMemoryUsageInBytes(&api), 0u);
}

// The RT API form: the renderer calls back from its render thread, then the call reaches the
// main thread; a context deleted first skips the call; the callback object goes in both cases.
TEST(MainThreadCallbackRtApi, RunsOnMainThreadAfterTheRendererCalledBack) {
    ensureApp();
    for (bool deleteContext : {false, true}) {
        vorn_test::TestRtApi api;
        api.holdRenderThread(true);
        auto* context = new QObject;
        std::atomic<int> runs{0};
        QThread* ranOn = nullptr;
        auto* callback = new NMainThreadCallback(
            &api,
            [&] {
                ++runs;
                ranOn = QThread::currentThread();
            },
            context);
        bool destroyed = false;
        QObject::connect(callback, &QObject::destroyed, [&] { destroyed = true; });
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 0);  // the renderer has not called back yet
        if (deleteContext) delete context;
        api.holdRenderThread(false);
        api.waitForRenderThread();
        EXPECT_EQ(api.callbacksRun(), 1);
        EXPECT_TRUE(waitUntil([&] { return destroyed; }));
        EXPECT_EQ(runs, deleteContext ? 0 : 1);
        if (!deleteContext) {
            EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
            delete context;
        }
    }
}

}  // namespace
