#include <NCoreUtils.h>
#include <NGammaPolicy.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "test_support.h"

namespace {

// Each test starts from a fresh policy.
class GammaPolicy : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        delete NGammaPolicy::get();
        policy = NGammaPolicy::get();
    }
    NGammaPolicy* policy = nullptr;
};

void expectRgb(const NColor& c, float r, float g, float b, const std::string& name) {
    EXPECT_EQ(c.space(), NColor::RGB);
    EXPECT_FLOAT_EQ(c.components()[0], r);
    EXPECT_FLOAT_EQ(c.components()[1], g);
    EXPECT_FLOAT_EQ(c.components()[2], b);
    EXPECT_EQ(c.name(), name);
}

NColor named(NColor c, const std::string& name) {
    c.setName(name);
    return c;
}

TEST_F(GammaPolicy, FreshPolicyLeavesColoursAsTheyAre) {
    EXPECT_EQ(policy->getGamma(), 1.0f);
    EXPECT_EQ(policy->getInvGamma(), 1.0f);
    EXPECT_TRUE(policy->isGammaCorrectionEnabled());
    EXPECT_TRUE(policy->isGammaCorrectValuesEnabled());
    expectRgb(policy->gammaCorrect(named(NColor::fromRgb(0.25f, 1.0f, 0.0f), "x")), 0.25f, 1.0f, 0.0f, "x");
}

TEST_F(GammaPolicy, GammaTwoCorrectsBothWays) {
    policy->setGamma(2.0f);
    EXPECT_EQ(policy->getInvGamma(), 0.5f);
    expectRgb(policy->gammaCorrect(NColor::fromRgb(0.25f, 1.0f, 0.0f)), 0.5f, 1.0f, 0.0f, "");
    // Display values are clamped to 0..1 before they are raised to the gamma.
    expectRgb(policy->inverseGammaCorrect(named(NColor::fromRgb(0.5f, 1.5f, -0.2f), "y")), 0.25f, 1.0f, 0.0f,
              "y");
    expectRgb(policy->inverseGammaCorrect(NColor::fromRgb(std::nanf(""), 0.5f, 1.0f)), 0.0f, 0.25f, 1.0f, "");
}

TEST_F(GammaPolicy, GammaChangeSignals) {
    QSignalSpy spy(policy, &NGammaPolicy::gammaChanged);
    policy->setGamma(1.0f);
    EXPECT_EQ(spy.count(), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    policy->setGamma(nan);
    policy->setGamma(nan);
    EXPECT_EQ(spy.count(), 2);
    policy->setGamma(0.0f);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.last().at(0).toFloat(), 0.0f);
    EXPECT_TRUE(std::isinf(policy->getInvGamma()));
}

TEST_F(GammaPolicy, SwitchesSignalOnlyOnChange) {
    QSignalSpy correct(policy, &NGammaPolicy::gammaCorrectChanged);
    QSignalSpy values(policy, &NGammaPolicy::gammaCorrectValuesChanged);
    policy->setEnableGammaCorrection(true);
    EXPECT_EQ(correct.count(), 0);
    policy->setEnableGammaCorrection(false);
    ASSERT_EQ(correct.count(), 1);
    EXPECT_FALSE(correct.at(0).at(0).toBool());
    EXPECT_FALSE(policy->isGammaCorrectionEnabled());
    policy->setGammaCorrectValues(false);
    policy->setGammaCorrectValues(false);
    EXPECT_EQ(values.count(), 1);
    EXPECT_FALSE(policy->isGammaCorrectValuesEnabled());
}

TEST_F(GammaPolicy, OtherColourKindsComeBackRgbWithTheirName) {
    policy->setGamma(2.0f);
    for (const NColor& c :
         {named(NColor::fromHsv(0.0f, 1.0f, 1.0f), "h"), named(NColor::fromLab(50.0f, 0.0f, 0.0f), "l")}) {
        const NColor::Float3 rgb = c.toRgb();
        const NColor out = policy->gammaCorrect(c);
        EXPECT_EQ(out.space(), NColor::RGB);
        EXPECT_EQ(out.name(), c.name());
        EXPECT_NEAR(out.components()[0], std::sqrt(rgb[0]), 1e-5);
        const NColor back = policy->inverseGammaCorrect(c);
        EXPECT_EQ(back.space(), NColor::RGB);
        EXPECT_EQ(back.name(), c.name());
    }
}

TEST_F(GammaPolicy, ClearResourcesGivesAFreshPolicyAfterTheEventLoop) {
    policy->setGamma(2.0f);
    policy->setEnableGammaCorrection(false);
    QPointer<NGammaPolicy> old = policy;
    vorn::ncore::clearResources();
    EXPECT_EQ(NGammaPolicy::get(), old.data());  // still there until the event loop runs
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    NGammaPolicy* fresh = NGammaPolicy::get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getGamma(), 1.0f);
    EXPECT_EQ(fresh->getInvGamma(), 1.0f);
    EXPECT_TRUE(fresh->isGammaCorrectionEnabled());
}

}  // namespace
