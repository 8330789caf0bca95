#include "release_agent/release_agent.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class EnvScope {
public:
    explicit EnvScope(const char* value) {
        if (value)
            setenv("RELEASE_AGENT_FEATURES", value, 1);
        else
            unsetenv("RELEASE_AGENT_FEATURES");
    }
    ~EnvScope() { unsetenv("RELEASE_AGENT_FEATURES"); }
};

TEST(ReleaseAgent, EnvironmentListDecidesElseTheDefault) {
    release_agent::clearFeatureOverrides();
    struct Case {
        const char* env;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, false, false},
        {nullptr, true, true},
        {"", false, false},
        {"multi_colors", false, true},
        {"a, multi_colors ,b", false, true},
        {"multi_colors_beta", false, false},  // whole names only
        {"multi", false, false},
        {"-multi_colors", true, false},
        {"multi_colors,-multi_colors", true, false},  // the last mention counts
        {",,", true, true},
        {"other", true, true},
    };
    for (const Case& c : cases) {
        EnvScope env(c.env);
        EXPECT_EQ(release_agent::isFeatureEnabled("multi_colors", c.defaultValue), c.expected)
            << (c.env ? c.env : "(unset)") << " default " << c.defaultValue;
    }
}

TEST(ReleaseAgent, OverrideBeatsTheEnvironmentAndScopesRestore) {
    release_agent::clearFeatureOverrides();
    EnvScope env("multi_colors");
    {
        release_agent::ScopedFeatureOverride off("multi_colors", false);
        EXPECT_FALSE(release_agent::isFeatureEnabled("multi_colors", true));
        {
            release_agent::ScopedFeatureOverride on(std::string("multi_colors"), true);
            EXPECT_TRUE(release_agent::isFeatureEnabled("multi_colors", false));
        }
        EXPECT_FALSE(release_agent::isFeatureEnabled("multi_colors", true));
        EXPECT_TRUE(release_agent::isFeatureEnabled("other", true));
    }
    EXPECT_TRUE(release_agent::isFeatureEnabled("multi_colors", false));
    release_agent::setFeatureOverride("multi_colors", false);
    EXPECT_FALSE(release_agent::isFeatureEnabled("multi_colors", false));
    release_agent::setFeatureOverride("multi_colors", std::nullopt);
    EXPECT_TRUE(release_agent::isFeatureEnabled("multi_colors", false));
}

}  // namespace
