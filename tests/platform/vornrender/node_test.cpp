#include "vorn/node.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "vorn/memory.h"

namespace {

constexpr vornParameter_info kTable[] = {
    {VORN_TYPE_FLOAT, "gain"},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "steps"},
    {VORN_TYPE_ARRAY | VORN_TYPE_COLOR, "colours"},
    {},
};

struct Dimmer : vornNode {
    Dimmer();
    ~Dimmer();
    Dimmer(const Dimmer&) = delete;
    Dimmer& operator=(const Dimmer&) = delete;
    float gain = 1.0f;
    vornArray_storage steps{nullptr, 0};
    vornArray_storage colours{nullptr, 0};
};
VORN_STATIC_ASSERT_NODE_PARAMETER(kTable, 0, Dimmer, gain)
VORN_STATIC_ASSERT_NODE_PARAMETER(kTable, 1, Dimmer, steps)
VORN_STATIC_ASSERT_NODE_PARAMETER(kTable, 2, Dimmer, colours)

const vornInstaller* dimmer_installer() {
    static const vornInstaller_node<Dimmer> installer(kTable);
    return &installer;
}
const vornNode_type* dimmer_type() {
    static const vornNode_type type("dimmer", dimmer_installer());
    return &type;
}
Dimmer::Dimmer() : vornNode(dimmer_type(), "hall") {}
Dimmer::~Dimmer() {
    vorn_parameter_arrays_free(dimmer_installer(), this);
}

// Members of an animation subclass start right after the base: no tail padding is reused.
struct Track : vornAnimation {
    float first = 0.0f;
};
constexpr vornParameter_info kTrackTable[] = {{VORN_TYPE_FLOAT, "first"}, {}};
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTrackTable, 0, Track, first)

TEST(NodeTypes, TypeAndNodeAnswerTheirNamesAndParameters) {
    Dimmer d;
    EXPECT_EQ(d.get_type(), dimmer_type());
    EXPECT_STREQ(d.get_name(), "hall");
    EXPECT_STREQ(dimmer_type()->get_name(), "dimmer");
    EXPECT_EQ(dimmer_type()->get_installer(), dimmer_installer());
    EXPECT_EQ(dimmer_type()->get_parameters(), kTable);
    const vornNode_type bare(nullptr, nullptr);
    ASSERT_NE(bare.get_parameters(), nullptr);
    EXPECT_EQ(bare.get_parameters()[0].type, VORN_TYPE_NONE);
    EXPECT_STREQ(bare.get_name(), "");
    EXPECT_STREQ(vornNode().get_name(), "");

    Track t;
    EXPECT_EQ(t.installer(), nullptr);
    EXPECT_EQ(t.modified, 0);
    EXPECT_STREQ(t.get_name(), "");
    vornAnimation_parameters params;
    EXPECT_FALSE(t.evaluate(nullptr, &params, nullptr));
    EXPECT_EQ(t.get_target_group_item_id(), -1);
    EXPECT_TRUE(t.is_target_pivot());
    EXPECT_EQ(t.attached, nullptr);
}

TEST(NodeTypes, ArrayParametersAreReplacedAndReleasedByTheCore) {
    vorn_memory_debug(true);
    const long before = vorn_memory_live_blocks();
    {
        Dimmer d;
        const int32_t three[] = {1, 2, 3};
        ASSERT_TRUE(vorn_parameter_array_set(dimmer_installer(), &d, 1, three, 3));
        ASSERT_EQ(d.steps.count, 3);
        EXPECT_NE(d.steps.data, static_cast<const void*>(three));
        void* const first = d.steps.data;
        // The same count keeps the storage, even when the elements come from it.
        const int32_t others[] = {7, 8, 9};
        ASSERT_TRUE(vorn_parameter_array_set(dimmer_installer(), &d, 1, others, 3));
        EXPECT_EQ(d.steps.data, first);
        ASSERT_TRUE(vorn_parameter_array_set(dimmer_installer(), &d, 1, d.steps.data, 3));
        EXPECT_EQ(static_cast<int32_t*>(d.steps.data)[2], 9);
        // Fewer elements: new storage of the new size.
        ASSERT_TRUE(vorn_parameter_array_set(dimmer_installer(), &d, 1, d.steps.data, 1));
        EXPECT_EQ(d.steps.count, 1);
        EXPECT_EQ(static_cast<int32_t*>(d.steps.data)[0], 7);
        const float colour[] = {0.1f, 0.2f, 0.3f};
        ASSERT_TRUE(vorn_parameter_array_set(dimmer_installer(), &d, 2, colour, 1));
        EXPECT_EQ(static_cast<float*>(d.colours.data)[2], 0.3f);
        EXPECT_EQ(vorn_memory_live_blocks() - before, 2);
        // Not an array, no such parameter, no installer: refused.
        EXPECT_FALSE(vorn_parameter_array_set(dimmer_installer(), &d, 0, colour, 1));
        EXPECT_FALSE(vorn_parameter_array_set(dimmer_installer(), &d, 7, colour, 1));
        EXPECT_FALSE(vorn_parameter_array_set(nullptr, &d, 1, colour, 1));
        // No elements.
        ASSERT_TRUE(vorn_parameter_array_set(dimmer_installer(), &d, 2, nullptr, 4));
        EXPECT_EQ(d.colours.data, nullptr);
        EXPECT_EQ(d.colours.count, 0);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), before);
    vorn_memory_debug(false);
}

}  // namespace
