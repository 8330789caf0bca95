// The plug-in through the real core: loaded by file name, and at unload its exit empties the AxF
// cache, then the VDB cache. This program holds this one test, so the caches are made here.

#include "vorn/plugin.h"

#include <gtest/gtest.h>

#include "vdb_files.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;
using vorn_test::Session;

TEST(CachePlugin, UnloadFlushesTheAxfCacheThenTheVdbCache) {
    MessageCapture messages;
    {
        Session session({"vorncache.so"});
        ASSERT_TRUE(session.loaded);
    }
    vorn_set_verbosity(VORN_MSG_VNOTE);
    vorn_unload_shared_libraries();
    const std::vector<std::string> expected = {"Creating AxF cache\n", "Flushing AxF cache\n",
                                               "Creating VDB cache\n", "Flushing VDB cache\n"};
    std::vector<std::string> got;
    for (const std::string& note : cache_test::at(messages, VORN_MSG_VNOTE))
        if (note.find(" cache\n") != std::string::npos) got.push_back(note);
    EXPECT_EQ(got, expected);
    vorn_unload_shared_libraries();  // nothing left to unload
    EXPECT_EQ(cache_test::at(messages, VORN_MSG_VNOTE).size(), 4u);
}

}  // namespace
