#include <NCoreUtils.h>
#include <NSceneSettings.h>
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(SceneSettings, PrefixAndKeyAreJoinedWithoutSeparator) {
    NSceneSettings::clear();
    NSceneSettings::Context context = NSceneSettings::context("A");
    context.set("B", 7);
    EXPECT_EQ(NSceneSettings::get("AB", "").toInt(), 7);
    EXPECT_EQ(NSceneSettings::get("", "AB").toInt(), 7);
    NSceneSettings::set("Paint.", "size", 3);
    EXPECT_EQ(NSceneSettings::Context("Paint.").get("size").toInt(), 3);
    EXPECT_FALSE(NSceneSettings::get("Paint", "size").isValid());
}

TEST(SceneSettings, SecondSetWinsAndClearingEmpties) {
    NSceneSettings::clear();
    EXPECT_FALSE(NSceneSettings::get("x", "y").isValid());
    NSceneSettings::set("x", "y", "first");
    NSceneSettings::set("", "xy", "second");
    EXPECT_EQ(NSceneSettings::get("x", "y").toString(), "second");
    NSceneSettings::clear();
    EXPECT_FALSE(NSceneSettings::get("x", "y").isValid());
    NSceneSettings::set("x", "y", 1);
    ensureApp();
    vorn::ncore::clearResources();
    EXPECT_FALSE(NSceneSettings::get("x", "y").isValid());
    NSceneSettings::set("x", "y", 2);  // still usable
    EXPECT_EQ(NSceneSettings::get("x", "y").toInt(), 2);
}

}  // namespace
