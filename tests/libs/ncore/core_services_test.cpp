#include <NFolderContext.h>
#include <NSoftAssert.h>
#include <NStringUtils.h>
#include <NTime.h>
#include <Quantity.h>
#include <gtest/gtest.h>

#include "test_support.h"

TEST(SplitTrailingNumber, Cases) {
    const struct {
        const char* text;
        const char* base;
        int number;
    } cases[] = {
        {"Wall #12", "Wall", 12},
        {"Wall12", "Wall", 12},
        {"Wall 3", "Wall", 3},
        {"#7", "", 7},
        {"42", "", 42},
        {"Wall", "Wall", -1},
        {"", "", -1},
        {"12 Wall", "12 Wall", -1},
        {"Wall 99999999999", "Wall 99999999999", -1},
        {"Room 2 #05", "Room 2", 5},
    };
    for (const auto& c : cases) {
        const auto [base, number] = splitTrailingNumber(c.text);
        EXPECT_EQ(base, c.base) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

TEST(NTime, HoldsSeconds) {
    NTime zero;
    EXPECT_EQ(zero.seconds(), 0.0);
    NTime t(90.5);
    NTime moved;
    moved = std::move(t);
    EXPECT_EQ(moved.seconds(), 90.5);
    EXPECT_LT(zero, moved);
}

TEST(NTimeToString, Formats) {
    const struct {
        double seconds;
        bool onlyLeading, secondsAlways;
        const char* text;
    } cases[] = {
        {0, false, false, "0s"},      {59.4, false, false, "59s"},    {3723, false, false, "1h 2m 3s"},
        {3600, false, false, "1h"},   {3600, false, true, "1h 0s"},   {90061, false, false, "1d 1h 1m 1s"},
        {3723, true, false, "1h 2m"}, {3723, true, true, "1h 2m 3s"}, {-75, false, false, "-1m 15s"},
        {120, true, false, "2m"},
    };
    for (const auto& c : cases) {
        vorn::NTimeToString f;
        f.setShowOnlyLeading(c.onlyLeading);
        f.setShowSecondsAlways(c.secondsAlways);
        EXPECT_EQ(f.toString(NTime(c.seconds)), c.text) << c.seconds;
    }
}

TEST(Quantity, Values) {
    EXPECT_EQ(int(Quantity::Numeric), 0);
    EXPECT_EQ(int(Quantity::Length), 1);
    EXPECT_EQ(int(Quantity::Angle), 5);
    EXPECT_EQ(int(Quantity::Percent), 7);
}

namespace {

// Derived contexts fill the folders in through the writable references.
class Context : public NFolderContext {
public:
    Context() {
        sceneFolderRef() = "/scenes";
        materialFoldersRef().append({"/materials", 3});
    }
};

}  // namespace

TEST(NFolderContext, GettersSettersAndLists) {
    ensureApp();
    Context c;
    EXPECT_EQ(c.sceneFolder(), "/scenes");
    EXPECT_FALSE(c.applicationFolder().isEmpty());
    c.setLastOpenFolder("/open");
    c.setResourceRootFolder("/res");
    EXPECT_EQ(c.lastOpenFolder(), "/open");
    EXPECT_EQ(c.resourceRootFolder(), "/res");
    NFolderContext::FolderList list = c.materialFolders();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].path, "/materials");
    EXPECT_EQ(list[0].flags, 3u);
    list.clear();  // a copy: the context keeps its list
    EXPECT_EQ(c.materialFolders().size(), 1);
}

namespace {

bool checked(int v) {
    if (!N_SOFT_ASSERT(v > 0)) return false;
    return true;
}

}  // namespace

TEST(SoftAssertion, LogsOnceAndLetsTheCallerGoOn) {
    MessageLog log;
    EXPECT_TRUE(checked(1));
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_FALSE(checked(0));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.softAssertions(), QStringList({"v > 0"}));
    EXPECT_TRUE(log.messages().first().contains("failed in function:  checked \n in file:  "));
    EXPECT_TRUE(log.messages().first().contains("core_services_test \n line:  "));
}
