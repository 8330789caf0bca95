/*
 * Checks json_wrapper as an owner of a JSON tree whose child() results write through to that tree,
 * while copies and moved values stand on their own. Children are cached, so the cases mix lookups
 * with set, remove, assign and moves, then check that the next lookup shows the current tree.
 */
#include "vorn/json_wrapper.h"

#include <gtest/gtest.h>

using nlohmann::json;
using vorn::json_wrapper;

TEST(JsonWrapper, ChildWritesThroughToTheParent) {
    json_wrapper w(json::parse(R"({"a":1})"));
    EXPECT_TRUE(w.contains("a"));
    w.child("a").assign(json_wrapper(2));
    EXPECT_EQ(w.value(), json::parse(R"({"a":2})"));

    // Looking up a missing key must not insert it, unlike nlohmann's non-const operator[], which
    // would add a null member.
    EXPECT_TRUE(w.child("b").isNull());
    EXPECT_FALSE(w.contains("b"));
    EXPECT_EQ(w.value(), json::parse(R"({"a":2})"));
}

TEST(JsonWrapper, SetOnlyOnObjects) {
    // On arrays and strings set has to do nothing; nlohmann's own operator[] with a string key
    // would throw here.
    for (const char* text : {"[1,2]", "\"s\""}) {
        json_wrapper w(json::parse(text));
        w.set("b", json_wrapper(3));
        EXPECT_EQ(w.value(), json::parse(text));
    }
    json_wrapper o(json::object());
    o.set("b", json_wrapper(3));
    EXPECT_EQ(o.value(), json::parse(R"({"b":3})"));
}

TEST(JsonWrapper, CacheIsDroppedWhereKeysChange) {
    json_wrapper w(json::parse(R"({"a":1})"));
    EXPECT_TRUE(w.child("b").isNull());  // cached while b is missing
    w.set("b", json_wrapper(3));
    EXPECT_EQ(w.child("b").value(), 3);

    EXPECT_EQ(w.child("a").value(), 1);
    w.remove("a");
    EXPECT_TRUE(w.child("a").isNull());
    EXPECT_FALSE(w.contains("a"));

    // Called only to fill the cache: a wrapper kept across the assign would still show 3.
    w.child("b");
    w.assign(json_wrapper(json::parse(R"({"b":"new"})")));
    EXPECT_EQ(w.child("b").value(), "new");
}

TEST(JsonWrapper, NullAndObject) {
    EXPECT_TRUE(json_wrapper(json()).isNull());
    EXPECT_TRUE(json_wrapper().isNull());
    EXPECT_FALSE(json_wrapper::makeObject().isNull());
    // The discarded state, which nlohmann uses for a failed parse without exceptions, counts as
    // null too.
    EXPECT_TRUE(json_wrapper(json::value_t::discarded).isNull());
}

TEST(JsonWrapper, CopiesOwnTheirValue) {
    json_wrapper copy;
    {
        json_wrapper w(json::parse(R"({"m":{"x":1}})"));
        // Both copies are taken before x becomes 5, so they must keep 1.
        copy = w.child("m");
        json_wrapper constructed(w.child("m"));
        w.child("m").child("x").assign(json_wrapper(5));
        EXPECT_EQ(constructed.value(), json::parse(R"({"x":1})"));
    }  // w is gone: the copy must not refer into it
    EXPECT_EQ(copy.value(), json::parse(R"({"x":1})"));
    copy.child("x").assign(json_wrapper(9));
    EXPECT_EQ(copy.dump(), R"({"x":9})");
}

TEST(JsonWrapper, MovingAChildIntoItsParent) {
    json_wrapper w(json::parse(R"({"m":{"x":1},"d":{"y":2}})"));
    // The source is part of the tree being replaced, so its value has to be taken out before the
    // old tree is released.
    w = std::move(w.child("m"));
    EXPECT_EQ(w.value(), json::parse(R"({"x":1})"));
    w.child("x").assign(json_wrapper(3));
    EXPECT_EQ(w.dump(), R"({"x":3})");

    json_wrapper owner(json::parse(R"({"k":{"z":0}})"));
    owner.child("k").child("z");
    json_wrapper moved(std::move(owner));  // the cached children keep pointing at the moved tree
    moved.child("k").child("z").assign(json_wrapper(4));
    EXPECT_EQ(moved.value()["k"]["z"], 4);
    json_wrapper other;
    other = std::move(moved);
    other.child("k").child("z").assign(json_wrapper(5));
    EXPECT_EQ(other.dump(), R"({"k":{"z":5}})");
}

TEST(JsonWrapper, DescriptorStyleMemberWrites) {
    json_wrapper meta;
    auto write = [&](const std::string& key, const json_wrapper& v) {
        if (meta.isNull()) meta.assign(json_wrapper::makeObject());
        if (meta.contains(key))
            meta.child(key).assign(v);
        else
            meta.set(key, v);
    };
    write("maker", json_wrapper(json("Skorbel")));
    write("maker", json_wrapper(json("other")));
    write("n", meta.child("maker"));  // a value read from the same tree
    EXPECT_EQ(meta.value(), json::parse(R"({"maker":"other","n":"other"})"));
    // The source contains the target: n must receive the tree as it was before the write.
    meta.child("n").assign(meta);  // assigning the parent into its own child
    EXPECT_EQ(meta.value()["n"]["maker"], "other");
}

TEST(JsonWrapper, ParseAndDump) {
    json_wrapper w;
    EXPECT_FALSE(w.parse("{\"a\": "));
    EXPECT_TRUE(w.isNull());
    ASSERT_TRUE(w.parse("{\"a\": [1, 2]}"));
    EXPECT_EQ(w.child("a").dump(), "[1,2]");
    // nlohmann's default dump throws on invalid UTF-8 such as this byte; the wrapper's must not.
    json_wrapper bad(json(std::string("\xff")));
    EXPECT_NO_THROW(bad.dump());
}
