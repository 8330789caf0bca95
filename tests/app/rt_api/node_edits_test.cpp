#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "parameter_edits.h"
#include "rt_sessions.h"
#include "solmere_test_paths.h"
#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/node.h"
#include "vorn/render.h"

namespace {

using rt_test::Owned;
using rt_test::plain;

constexpr vornParameter_info kLampTable[] = {
    {VORN_TYPE_COLOR, "tint", "-color-", {{1.0, 1.0, 1.0}}},
    {VORN_TYPE_FLOAT, "cached", "-cache- kept by the node"},
    {VORN_TYPE_INT, "count"},
    {VORN_TYPE_BOOL, "on"},
    {VORN_TYPE_MATRIX, "frame"},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "weights"},
    {VORN_TYPE_NODE, "child"},
    {VORN_TYPE_FLOAT, "hidden", "-hide-"},
    {VORN_TYPE_STRING, "label"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "tags"},
    {},
};

struct LampNode : vornNode {
    LampNode();
    ~LampNode();
    LampNode(const LampNode&) = delete;
    LampNode& operator=(const LampNode&) = delete;

    vornColor tint{1.0f, 1.0f, 1.0f};
    float cached = 0.0f;
    int32_t count = 0;
    int32_t on = 0;
    vornMatrix frame;
    vornArray_storage weights{nullptr, 0};
    vornNode* child = nullptr;
    float hidden = 0.0f;
    const char* label = nullptr;
    vornArray_storage tags{nullptr, 0};
};
VORN_STATIC_ASSERT_NODE_PARAMETER(kLampTable, 0, LampNode, tint)
VORN_STATIC_ASSERT_NODE_PARAMETER(kLampTable, 4, LampNode, frame)
VORN_STATIC_ASSERT_NODE_PARAMETER(kLampTable, 5, LampNode, weights)
VORN_STATIC_ASSERT_NODE_PARAMETER(kLampTable, 6, LampNode, child)
VORN_STATIC_ASSERT_NODE_PARAMETER(kLampTable, 8, LampNode, label)
VORN_STATIC_ASSERT_NODE_PARAMETER(kLampTable, 9, LampNode, tags)

const vornInstaller* lamp_installer() {
    static const vornInstaller_node<LampNode> installer(kLampTable);
    return &installer;
}
const vornNode_type* lamp_type() {
    static const vornNode_type type("test_lamp", lamp_installer());
    return &type;
}

LampNode::LampNode() : vornNode(lamp_type(), "lamp") {}
LampNode::~LampNode() {
    vorn_parameter_arrays_free(lamp_installer(), this);
}

constexpr vornParameter_info kTurnTable[] = {
    {VORN_TYPE_FLOAT, "speed"},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "keys"},
    {},
};

struct TurnAnimation : vornAnimation {
    TurnAnimation() : vornAnimation("turn") {}
    ~TurnAnimation() { vorn_parameter_arrays_free(installer(), this); }
    TurnAnimation(const TurnAnimation&) = delete;
    TurnAnimation& operator=(const TurnAnimation&) = delete;
    const vornInstaller* installer() const override {
        static const vornInstaller_animation<TurnAnimation> installer(kTurnTable);
        return &installer;
    }
    float speed = 1.0f;
    vornArray_storage keys{nullptr, 0};
};
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurnTable, 0, TurnAnimation, speed)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kTurnTable, 1, TurnAnimation, keys)

vornParameter_entry* entry(vornParameter_edit& e, const char* name) {
    for (uint32_t i = 0; i < e.count; ++i)
        if (std::strcmp(e.entries[i].name, name) == 0) return &e.entries[i];
    return nullptr;
}

template <class T>
void set_value(vornParameter_entry* e, const T& v) {
    std::memcpy(e->value, &v, sizeof v);
}

// Stores n elements (vorn_malloc copies, as the core keeps them) in an array parameter.
template <class T>
void fill(const vornInstaller* installer, void* instance, int index, std::initializer_list<T> values) {
    ASSERT_TRUE(vorn_parameter_array_set(installer, instance, index, values.begin(),
                                         static_cast<int64_t>(values.size())));
}

// Raises the core's message level so that information lines reach the capture.
struct InfoLines {
    int16_t before = vorn_get_verbosity();
    InfoLines() { vorn_set_verbosity(VORN_MSG_INFO); }
    ~InfoLines() { vorn_set_verbosity(before); }
};

struct Lamps {
    vorn_test::MessageCapture messages;
    LampNode lamp, bulb;
    const char* tags[2] = {"warm", "desk"};
    Lamps() {
        lamp.count = 3;
        lamp.on = 1;
        lamp.frame.translate(1.0, 2.0, 3.0);
        lamp.child = &bulb;
        lamp.label = "reading";
        fill(lamp_installer(), &lamp, 5, {0.25f, 0.5f});
        fill(lamp_installer(), &lamp, 9, {tags[0], tags[1]});
        bulb.tint = {0.5f, 0.25f, 0.0f};
    }
    std::unique_ptr<vornParameter_edit> edit() {
        return std::unique_ptr<vornParameter_edit>(parameter_edit_for_node(nullptr, &lamp));
    }
};

TEST(NodeEdit, ListsTheEditableParametersOfTheNodesType) {
    Lamps s;
    auto e = s.edit();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, vornParameter_edit::KIND_NODE);
    EXPECT_EQ(e->target, static_cast<void*>(&s.lamp));
    EXPECT_EQ(e->material, nullptr);
    EXPECT_EQ(e->count, 9u);  // all but the "-cache-" one
    EXPECT_EQ(entry(*e, "cached"), nullptr);
    vornParameter_entry* tint = entry(*e, "tint");
    ASSERT_TRUE(tint);
    EXPECT_EQ(tint->hints, 0u);  // hints belong to shader edits
    EXPECT_EQ(e->flags, 0u);
    int32_t count = 0;
    std::memcpy(&count, entry(*e, "count")->value, sizeof count);
    EXPECT_EQ(count, 3);
    vornParameter_entry* weights = entry(*e, "weights");
    ASSERT_TRUE(weights);
    EXPECT_EQ(weights->array_count(), 2);
    EXPECT_NE(weights->array_data(), s.lamp.weights.data);  // the edit's own copy
    EXPECT_EQ(static_cast<float*>(weights->array_data())[1], 0.5f);
    vornParameter_entry* frame = entry(*e, "frame");
    ASSERT_TRUE(frame && frame->array_data());
    EXPECT_NE(frame->array_data(), static_cast<void*>(&s.lamp.frame));
    EXPECT_EQ(static_cast<vornMatrix*>(frame->array_data())->e[13], 2.0);
    vornParameter_entry* child = entry(*e, "child");
    ASSERT_TRUE(child && child->subshader_edit);
    EXPECT_EQ(child->subshader_edit->kind, vornParameter_edit::KIND_NODE);
    EXPECT_EQ(child->subshader_edit->target, static_cast<void*>(&s.bulb));
    EXPECT_EQ(child->subshader_edit->count, 9u);
}

TEST(NodeEdit, WriteBackStoresValuesReallocatesArraysAndSkipsHidden) {
    Lamps s;
    auto e = s.edit();
    set_value(entry(*e, "count"), int32_t{7});
    set_value(entry(*e, "hidden"), 4.0f);
    vornMatrix moved;
    moved.translate(5.0, 0.0, 0.0);
    std::memcpy(entry(*e, "frame")->array_data(), moved.e, sizeof moved.e);
    // Three weights instead of two, and one tag instead of two.
    vornParameter_entry* w = entry(*e, "weights");
    auto three = std::shared_ptr<float>(new float[3]{7, 8, 9}, std::default_delete<float[]>());
    w->storage = three;
    w->set_array(three.get(), 3);
    entry(*e, "tags")->set_array(entry(*e, "tags")->array_data(), 1);
    vornParameter_entry* child = entry(*e, "child");
    set_value(entry(*child->subshader_edit, "tint"), vornColor{0.0f, 1.0f, 0.0f});
    e->flags |= vornParameter_edit::FLAG_SKIP_HIDDEN;
    e->set_parameters(nullptr);
    EXPECT_EQ(s.lamp.count, 7);
    EXPECT_EQ(s.lamp.hidden, 0.0f);
    EXPECT_EQ(s.lamp.frame.e[12], 5.0);
    ASSERT_EQ(s.lamp.weights.count, 3);
    EXPECT_NE(s.lamp.weights.data, static_cast<void*>(three.get()));  // the node keeps its own copy
    EXPECT_EQ(static_cast<float*>(s.lamp.weights.data)[2], 9.0f);
    ASSERT_EQ(s.lamp.tags.count, 1);
    EXPECT_STREQ(static_cast<const char**>(s.lamp.tags.data)[0], "warm");
    EXPECT_EQ(s.bulb.tint.g, 1.0f);  // the held node's edit is written back with it
    e->flags &= ~vornParameter_edit::FLAG_SKIP_HIDDEN;
    e.reset();  // the node's arrays outlive the edit
    EXPECT_EQ(static_cast<float*>(s.lamp.weights.data)[0], 7.0f);
}

TEST(NodeEdit, PrintHeadsWithTheNodesName) {
    Lamps s;
    auto e = s.edit();
    InfoLines info;
    e->print(2);
    const auto lines = s.messages.messages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().second, "Node = lamp\n");
    EXPECT_EQ(s.messages.count("    \"count\" int = 3\n"), 1);
    EXPECT_EQ(s.messages.count("    Subshader:\n"), 1);
}

TEST(NodeEdit, EntryThatNoLongerFitsAndNodeWithoutTypeAreRefused) {
    Lamps s;
    auto e = s.edit();
    entry(*e, "count")->offset = 1u << 20;
    set_value(entry(*e, "on"), int32_t{0});
    e->set_parameters(nullptr);
    EXPECT_EQ(s.messages.count("Parameter \"count\" does not match its node any more (not written)\n"), 1);
    EXPECT_EQ(s.lamp.count, 3);
    EXPECT_EQ(s.lamp.on, 0);  // the other entries are still written

    vornNode bare(nullptr, "bare");
    EXPECT_EQ(parameter_edit_for_node(nullptr, &bare), nullptr);
    EXPECT_EQ(parameter_edit_for_node(nullptr, nullptr), nullptr);
    vornParameter_edit orphan;
    orphan.kind = vornParameter_edit::KIND_NODE;
    orphan.target = static_cast<vornNode*>(&bare);
    orphan.set_parameters(nullptr);
    EXPECT_EQ(s.messages.count("Node \"bare\" has no parameter description (edit not written)\n"), 1);
}

TEST(NodeEdit, NodeHoldingItselfEndsWithAMessage) {
    Lamps s;
    s.lamp.child = &s.lamp;
    auto e = s.edit();
    ASSERT_TRUE(e);
    EXPECT_EQ(s.messages.count("Parameters of \"lamp\" nest too deeply\n"), 1);
}

TEST(NodeEdit, CopiesAndClonesFreeEveryBlockOnce) {
    vorn_memory_debug(true);
    const long before = vorn_memory_live_blocks();
    {
        Lamps s;
        auto source = s.edit();
        std::unique_ptr<vornParameter_edit> deep(source->clone(true));
        std::unique_ptr<vornParameter_edit> shallow(source->clone(false));
        vornParameter_edit copy(*source);
        vornParameter_edit assigned;
        assigned = *deep;
        EXPECT_NE(entry(*deep, "weights")->array_data(), entry(*source, "weights")->array_data());
        EXPECT_NE(entry(*deep, "child")->subshader_edit.get(), entry(*source, "child")->subshader_edit.get());
        EXPECT_EQ(entry(*shallow, "child")->subshader_edit.get(),
                  entry(*source, "child")->subshader_edit.get());
        source.reset();
        deep.reset();
        EXPECT_EQ(entry(*shallow, "child")->subshader_edit->target, static_cast<void*>(&s.bulb));
        EXPECT_EQ(static_cast<float*>(entry(assigned, "weights")->array_data())[0], 0.25f);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), before);
    vorn_memory_debug(false);
}

// Animations through the session: the edit is handed out, written back on the render-thread side
// (with the modified marker) and freed there.
TEST(AnimationEdit, SessionHandsOutAppliesAndFreesTheEdit) {
    vorn_test::MessageCapture messages;
    Owned o;
    vornRT_init_options opt = plain(SOLMERE_BIN_DIR "/obrant");
    opt.skip_environment_checks = 1;
    ASSERT_EQ(o.session->init(opt), 0);
    TurnAnimation turn;
    fill(turn.installer(), &turn, 1, {1, 2, 3});
    vornParameter_edit* e = o.session->animation_parameters_get(&turn);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, vornParameter_edit::KIND_ANIMATION);
    ASSERT_EQ(e->count, 2u);
    {
        InfoLines info;
        e->print(2);
        EXPECT_EQ(messages.count("Animation = turn\n"), 1);
    }
    set_value(entry(*e, "speed"), 2.5f);
    rt_thread_state& st = *o.s().state();
    st.modified.store(false);
    EXPECT_TRUE(o.session->animation_edit_set(e));
    o.session->process_updates(false);
    EXPECT_EQ(turn.speed, 2.5f);
    EXPECT_EQ(turn.modified, 1);
    EXPECT_TRUE(st.modified.load());
    ASSERT_EQ(turn.keys.count, 3);
    EXPECT_EQ(static_cast<int32_t*>(turn.keys.data)[2], 3);
    o.session->animation_edit_free(e);
    o.session->process_updates(false);
    EXPECT_EQ(o.session->animation_parameters_get(nullptr), nullptr);
    // An animation without a type object has nothing to edit.
    vornAnimation plain_animation("still");
    EXPECT_EQ(o.session->animation_parameters_get(&plain_animation), nullptr);
}

TEST(NodeEdit, SessionHandsOutTheNodeTypesParametersAlsoUnderTheCallersLock) {
    vorn_test::MessageCapture messages;
    Owned o;
    vornRT_init_options opt = plain(SOLMERE_BIN_DIR "/obrant");
    opt.skip_environment_checks = 1;
    ASSERT_EQ(o.session->init(opt), 0);
    LampNode lamp;
    o.session->lock();
    vornParameter_edit* e = o.session->node_type_parameters_get(&lamp);  // the caller holds the lock
    o.session->unlock();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, vornParameter_edit::KIND_NODE);
    set_value(entry(*e, "count"), int32_t{11});
    EXPECT_TRUE(o.session->node_edit_set(e));
    o.session->process_updates(false);
    EXPECT_EQ(lamp.count, 11);
    o.session->node_edit_free(e);
    o.session->process_updates(false);
    // A shader handed in as a node is described by a shader edit.
    vornScene_api& api = *o.s().render_object()->scene_api();
    ASSERT_TRUE(api.shader_begin(0, "vorn_point_light"));
    vornShader* light = api.shader_current();
    api.shader_end();
    std::unique_ptr<vornParameter_edit> shader_edit(
        o.session->node_type_parameters_get(reinterpret_cast<vornNode*>(light)));
    ASSERT_TRUE(shader_edit);
    EXPECT_EQ(shader_edit->kind, vornParameter_edit::KIND_SHADER);
    EXPECT_EQ(shader_edit->target, static_cast<void*>(light));
    EXPECT_EQ(o.session->node_type_parameters_get(nullptr), nullptr);
}

}  // namespace
