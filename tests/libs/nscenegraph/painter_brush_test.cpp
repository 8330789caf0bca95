/*
 * A painter brush is tested here as a table of named parameters tied to the entries of a tree of
 * renderer nodes. The fixture supplies a scene, a test render thread and the queues, and builds
 * brushes through a short-lived NPainterManager. Values then travel two ways: writeToRenderer puts
 * the brush's values into the entries and queues edits that reach the nodes on the render thread,
 * and readFromRenderer brings entry values back into the table. Since nodes change later than
 * entries, a test has to wait for the render thread before it reads a node or lets one go out of
 * scope.
 */
#include "vorn/painter_brush.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <cstring>
#include <string>

#include "NUndoStack.h"
#include "NsgPainter.h"
#include "NsgPainterBrush.h"
#include "NsgPointerVariant.h"
#include "ntask/NTaskQueue.h"
#include "scene_graph_support.h"
#include "test_rt_api.h"
#include "vorn/memory.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

using namespace nsg;
using namespace vorn::painter;

namespace {

// Shared setting for the brush tests. A brush lives inside the test body and so goes before the
// fixture does; what it queued on the way out may still be pending when the destructor starts.
class BrushTest : public ::testing::Test {
protected:
    BrushTest() { rt.setScene(session.scene()); }
    // The destructor body runs while the members are still alive, so queued node edits and tasks
    // finish before the scene and the queues they may use are destroyed.
    ~BrushTest() override {
        rt.waitForRenderThread();
        tasks.join();
    }

    // The manager is a local and dies on return, so the brush has to work without it. What the
    // brush does still depend on are the fixture members passed by address, which outlive it. Id 7
    // is checked again in the table test.
    std::unique_ptr<IPainterBrush> make(float size = 10.0f) {
        NPainterManager manager(&rt, &tasks, &events, &stack);
        return manager.createBrush(size, vorn::MaterialId{7});
    }
    // Looks up the renderer side of a parameter, by its flattened name such as "basic_size". The
    // helpers below treat a null result as "no such entry".
    static vornParameter_entry* entry(IPainterBrush* b, const char* name) {
        return static_cast<NPainterBrush*>(b)->findRendererParameter(name);
    }
    // The entry's storage is untyped, hence the memcpy. NAN stays when the entry is missing, and
    // since NAN equals nothing, a wrong name fails the comparison instead of passing by chance.
    static float entryFloat(IPainterBrush* b, const char* name) {
        float v = NAN;
        if (vornParameter_entry* e = entry(b, name)) std::memcpy(&v, e->value, sizeof v);
        return v;
    }
    // The choices tested start at 0, so -1 keeps a missing entry apart from a real selection.
    static int32_t entryInt(IPainterBrush* b, const char* name) {
        int32_t v = -1;
        if (vornParameter_entry* e = entry(b, name)) std::memcpy(&v, e->value, sizeof v);
        return v;
    }
    // Returns the pointer held in the entry, not a copy, so a test can compare addresses to see
    // whether the text was stored anew. Null stands for a missing entry as well as for an entry
    // with no text.
    static const char* entryText(IPainterBrush* b, const char* name) {
        const char* v = nullptr;
        if (vornParameter_entry* e = entry(b, name)) std::memcpy(&v, e->value, sizeof v);
        return v;
    }
    // Reads the brush's side through the parameter table, where entryFloat reads the renderer's
    // side. The two can differ until writeToRenderer or readFromRenderer has run.
    static float value(IPainterBrush* b, const char* name) {
        float v = NAN;
        b->parameter(QString::fromLatin1(name)).getValue(v);
        return v;
    }

    // Members are destroyed in reverse order. The session comes first so that its scene outlives
    // the render API that was given it, and the task queue.
    vorn_test::Session session;
    vorn_test::TestRtApi rt;
    NTaskQueue tasks;
    NUndoStack stack;
    NEventQueue events;
};

// A small node type of the test: "size" (float) and "basic" (node), or "basic_size" then "basic".
struct GroupNode : vornStamp_node {
    // The fields stand in the same order as the rows of kGroup and kClash: a float, then a node.
    float size = 0.0f;
    vornNode* basic = nullptr;
};
struct LeafNode : vornStamp_node {
    float size = 0.0f;
};
// The root has a "size" and its child node hangs under "basic". The child's own "size" is
// therefore flattened to "basic_size", and the two names stay distinct.
const vornParameter_info kGroup[] = {
    {VORN_TYPE_FLOAT, "size", "", {}, 0, 0}, {VORN_TYPE_NODE, "basic", "", {}, 0, 0}, {}};
// Same layout, but the root's float is itself called "basic_size", which is exactly what the
// child's "size" flattens to. This sets up the name clash.
const vornParameter_info kClash[] = {
    {VORN_TYPE_FLOAT, "basic_size", "", {}, 0, 0}, {VORN_TYPE_NODE, "basic", "", {}, 0, 0}, {}};
// The third string carries hints for the parameter; the limits given here, 0 and 9, come back
// through Parameter::limits in the test below.
const vornParameter_info kLeaf[] = {{VORN_TYPE_FLOAT, "size", "-limits,0,9-", {}, 0, 0}, {}};
// The types below keep the addresses of these installers. Within one source file such objects are
// initialised from top to bottom, so the tables come first, then the installers, then the types.
const vornInstaller_node<GroupNode> groupInstaller(kGroup);
const vornInstaller_node<GroupNode> clashInstaller(kClash);
const vornInstaller_node<LeafNode> leafInstaller(kLeaf);
const vornNode_type groupType("test.group", &groupInstaller);
const vornNode_type clashType("test.clash", &clashInstaller);
const vornNode_type leafType("test.leaf", &leafInstaller);

}  // namespace

// ---- binding renderer entries ----

TEST_F(BrushTest, RendererEntriesFlattenByGroup) {
    // Each round builds a two-node tree by hand. With groupType the names are "size" and
    // "basic_size"; with clashType "basic_size" turns up twice.
    for (const vornNode_type* top : {&groupType, &clashType}) {
        LeafNode leaf;
        leaf.assign_type(&leafType);
        leaf.size = 2.0f;
        GroupNode root;
        root.assign_type(top);
        root.size = 1.0f;
        root.basic = &leaf;
        // A fresh log for each round, so that a line written in the first round can't satisfy a
        // check in the second.
        nsg_test::DebugLog log;
        // GroupNode is not a vornBrush_node; the cast only gets it past the constructor. The names
        // the brush finds come from the parameter tables attached by assign_type, which is why
        // both nodes get their type first.
        NPainterBrush brush(reinterpret_cast<vornBrush_node*>(&root), &rt, vorn::MaterialId{});
        // One list for each node: the root and the leaf.
        EXPECT_EQ(brush.parameterLists().size(), 2u);
        vornParameter_entry* basicSize = brush.findRendererParameter("basic_size");
        ASSERT_TRUE(basicSize);
        float v = 0.0f;
        std::memcpy(&v, basicSize->value, sizeof v);
        // With groupType "basic_size" is the leaf's size, 2, and the root's 1 is found as "size".
        // With clashType the root's own "basic_size" comes first and wins with 1, and there is no
        // plain "size".
        if (top == &groupType) {
            EXPECT_EQ(v, 2.0f);
            ASSERT_TRUE(brush.findRendererParameter("size"));
        } else {
            EXPECT_EQ(v, 1.0f) << "the first of two equal names is bound";
            EXPECT_FALSE(brush.findRendererParameter("size"));
        }

        // Missing names are logged and leave the table alone; the brush's own rows stay.
        const auto before = brush.parameters().size();
        // Nine rows exist even though this tree has none of the entries a real brush has; the
        // default tree brings the table to 28.
        EXPECT_EQ(before, 9);
        Parameter missing = brush.addBoundFloat("nothing", "Nothing", Type::Float, QString());
        EXPECT_TRUE(missing.isNull());
        EXPECT_EQ(brush.parameters().size(), before);
        bool logged = false;
        for (const std::string& line : log.lines())
            if (line.find("Could not find bep for") != std::string::npos &&
                line.find("nothing") != std::string::npos)
                logged = true;
        EXPECT_TRUE(logged);

        // A bound float edits the entry in place and carries its hints.
        Parameter size = brush.addBoundFloat("basic_size", "Size", Type::Float, "tip");
        ASSERT_FALSE(size.isNull());
        EXPECT_TRUE(size.setValue(4.0f));
        // Read again through the pointer found earlier: setValue has reached the same storage with
        // no writeToRenderer in between.
        std::memcpy(&v, basicSize->value, sizeof v);
        EXPECT_EQ(v, 4.0f);
        EXPECT_EQ(size.toolTip(), "tip");
        // Only here is the bound entry the leaf's, which has the limits hint. In the clash round
        // it is the root's, whose hint text is empty.
        if (top == &groupType) {
            float lo = 0, hi = 0;
            EXPECT_TRUE(size.limits(lo, hi));
            EXPECT_EQ(hi, 9.0f);
        }

        // Two parameters of one name: the second stays.
        Parameter::Builder first("twice", "Twice");
        first.value(new ValueVariant<float>(1.0f));
        brush.addParameter(first);
        Parameter::Builder second("twice", "Twice");
        second.value(new ValueVariant<float>(2.0f));
        brush.addParameter(second);
        float twice = 0.0f;
        // The lookup gives 2, the value of the later row. Renderer entries follow the opposite
        // rule: there the first of two equal names is kept.
        EXPECT_TRUE(brush.parameter("twice").getValue(twice));
        EXPECT_EQ(twice, 2.0f);
        EXPECT_TRUE(brush.parameter("absent").isNull());

        // A tree without the brush's entries: reading and writing skip them with a debug line.
        brush.readFromRenderer();
        brush.writeToRenderer();
        bool skipped = false;
        for (const std::string& line : log.lines())
            if (line.find("no renderer entry") != std::string::npos &&
                line.find("color_color") != std::string::npos)
                skipped = true;
        EXPECT_TRUE(skipped);
        // The edits run on the render thread and write into this round's nodes: let them land
        // before the nodes go out of scope.
        rt.waitForRenderThread();
    }
    // The last brush was destroyed after the wait inside the loop and queued its frees then. The
    // counts can be compared only once those have run too.
    rt.waitForRenderThread();
    EXPECT_EQ(rt.nodeEditsFreed(), rt.nodeEditsMade());
}

// Rows are looked up by name, so their order in the table is free. The exact count is what catches
// a row too many.
TEST_F(BrushTest, TableHasTheTwentyEightRows) {
    auto brush = make();
    ASSERT_TRUE(brush);
    struct Row {
        const char* name;
        const char* label;
        const char* toolTip;
        Type type;
        Quantity quantity;
    };
    const char* sizeJ = "Size Jitter can be used to create variance in the brush stroke";
    const Row rows[] = {
        {"color_shader", "Brush Color", "", Type::ShaderBase, Quantity::Numeric},
        {"color_color", "Brush Color", "", Type::Color, Quantity::Numeric},
        {"color_texture_filepath", "Brush Color", "", Type::String, Quantity::Numeric},
        {"basic_rotation", "Angle", "Rotate the brush", Type::Float, Quantity::Angle},
        {"basic_rotation_jitter", "Angle Jitter",
         "Angle Jitter can be used to create variance in the brush stroke", Type::Float, Quantity::Numeric},
        {"basic_size_px_value", "Size", "Adjust the size of the brush", Type::Float, Quantity::Pixel},
        {"basic_size_px_jitter", "Size Jitter", sizeJ, Type::Float, Quantity::Numeric},
        {"basic_size_world_value", "Size", "Adjust the size of the brush", Type::Float, Quantity::Length},
        {"basic_size_world_jitter", "Size Jitter", sizeJ, Type::Float, Quantity::Numeric},
        {"basic_spacing_px", "Spacing", "Adjust the spacing of the brush", Type::Float, Quantity::Pixel},
        {"basic_spacing_world", "Spacing", "Adjust the spacing of the brush", Type::Float, Quantity::Length},
        {"basic_spacing_percent", "Spacing", "Adjust the spacing of the brush", Type::Float,
         Quantity::Percent},
        {"basic_flow_value", "Flow", "Adjust the flow of the brush", Type::Float, Quantity::Numeric},
        {"basic_flow_value_percent", "Flow", "Adjust the flow of the brush", Type::Float, Quantity::Percent},
        {"basic_flow_jitter", "Flow Jitter", "Flow Jitter can be used to create variance in the brush stroke",
         Type::Float, Quantity::Numeric},
        {"basic_opacity", "Opacity", "Adjust the opacity of the brush", Type::Float, Quantity::Numeric},
        {"basic_opacity_percent", "Opacity", "Adjust the opacity of the brush", Type::Float,
         Quantity::Percent},
        {"basic_hardness", "Hardness", "Adjust the hardness of the brush", Type::Float, Quantity::Numeric},
        {"basic_hardness_percent", "Hardness", "Adjust the hardness of the brush", Type::Float,
         Quantity::Percent},
        {"basic_directional", "Follow Path", "Rotate the brush with the direction of the stroke",
         Type::Boolean, Quantity::Numeric},
        {"basic_stencil_filepath", "Brush Shape", "", Type::String, Quantity::Numeric},
        {"basic_stencil_use_alpha", "Use alpha", "", Type::Boolean, Quantity::Numeric},
        {"basic_camera_projection", "Use Camera Projection",
         "Projects the brush from the camera instead of normal to the object", Type::Boolean,
         Quantity::Numeric},
        {"basic_draw_on_plane", "Only Draw on Plane", "Picks a plane from the starting point, to paint in",
         Type::Boolean, Quantity::Numeric},
        {"basic_adaptive_spacing", "Scale with size", "", Type::Boolean, Quantity::Numeric},
        {"basic_space", "Space Unit", "", Type::Enumerable, Quantity::Numeric},
        {"color_selection", "Color Selection", "", Type::Enumerable, Quantity::Numeric},
        {"basic_mode", "Paint Mode", "", Type::Enumerable, Quantity::Numeric},
    };
    EXPECT_EQ(static_cast<NPainterBrush*>(brush.get())->parameters().size(), 28);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Parameter p = brush->parameter(r.name);
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(p.displayName(), r.label);
        EXPECT_EQ(p.toolTip(), r.toolTip);
        EXPECT_EQ(p.type(), r.type);
        EXPECT_EQ(p.quantity(), r.quantity);
    }
    // Percent rows run from 0 to 100, while the row without the suffix holds the fraction: 100
    // here is 1.0 in "basic_opacity".
    float lo = 0, hi = 0;
    EXPECT_TRUE(brush->parameter("basic_opacity_percent").limits(lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 100.0f);
    // The position in this list is the number stored in the "color_selection" entry, so "Shader"
    // must stay at 2 for the writing test to hold.
    Enumerable selection;
    ASSERT_TRUE(brush->parameter("color_selection").getValue(selection));
    ASSERT_EQ(selection.size(), 3);
    EXPECT_EQ(selection[2].second, "Shader");
    EXPECT_EQ(brush->materialId(), vorn::MaterialId{7});
}

// ---- values between the brush and the renderer ----

TEST_F(BrushTest, WritesPercentsColourChoiceAndPaths) {
    auto brush = make();
    ASSERT_TRUE(brush);
    EXPECT_EQ(value(brush.get(), "basic_hardness_percent"), 60.0f);
    EXPECT_EQ(value(brush.get(), "basic_opacity_percent"), 100.0f);
    EXPECT_EQ(value(brush.get(), "basic_flow_value_percent"), 100.0f);
    brush->writeToRenderer();
    // Percent rows are divided by 100 on the way out: 60 becomes 0.6 and 100 becomes 1.0.
    EXPECT_FLOAT_EQ(entryFloat(brush.get(), "basic_hardness"), 0.6f);
    EXPECT_FLOAT_EQ(entryFloat(brush.get(), "basic_opacity"), 1.0f);
    EXPECT_FLOAT_EQ(entryFloat(brush.get(), "basic_flow_value"), 1.0f);
    // The selection is worked out from what is set at the time of writing. With neither a shader
    // nor a texture it is 0, the plain colour.
    EXPECT_EQ(entryInt(brush.get(), "color_selection"), 0);
    EXPECT_EQ(entryText(brush.get(), "color_texture_filepath"), nullptr);

    // Texture only: 1; the same path is not copied again; another path is.
    brush->parameter("color_texture_filepath").setValue(QStringLiteral("wood.png"));
    brush->writeToRenderer();
    EXPECT_EQ(entryInt(brush.get(), "color_selection"), 1);
    const char* stored = entryText(brush.get(), "color_texture_filepath");
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored, "wood.png");
    brush->writeToRenderer();
    // An equal address, not just equal text, shows that the second write left the stored string
    // alone.
    EXPECT_EQ(entryText(brush.get(), "color_texture_filepath"), stored);
    brush->parameter("color_texture_filepath").setValue(QStringLiteral("stone.png"));
    brush->writeToRenderer();
    EXPECT_STREQ(entryText(brush.get(), "color_texture_filepath"), "stone.png");

    // A shader wins whatever the texture path.
    int shaderStandIn = 0;
    // Only the address matters: the pointer is carried as a value and must not be dereferenced, as
    // there is no shader behind it. "stone.png" is still set, yet the selection becomes 2.
    auto* shader = reinterpret_cast<vornShader*>(&shaderStandIn);
    EXPECT_TRUE(brush->parameter("color_shader").setValue(shader));
    brush->writeToRenderer();
    EXPECT_EQ(entryInt(brush.get(), "color_selection"), 2);
    // The cast gives the null its shader type, which a bare nullptr would lack. With the shader
    // gone, the next write can fall back to the texture or the plain colour.
    brush->parameter("color_shader").setValue(static_cast<vornShader*>(nullptr));

    // An empty path stores a null text.
    brush->parameter("color_texture_filepath").setValue(QString());
    brush->writeToRenderer();
    EXPECT_EQ(entryText(brush.get(), "color_texture_filepath"), nullptr);
    EXPECT_EQ(entryInt(brush.get(), "color_selection"), 0);

    // The colour's active entry and the space choice go to their entries.
    brush->parameter("color_color").setValue(Color(0.25f, 0.5f, 0.75f));
    // Take the current value, move its selection and put the whole back. A newly made Enumerable
    // would have no list of choices.
    Enumerable space;
    brush->parameter("basic_space").getValue(space);
    space.setSelection(1);
    brush->parameter("basic_space").setValue(space);
    brush->writeToRenderer();
    vornParameter_entry* color = entry(brush.get(), "color_color");
    float rgb[3];
    std::memcpy(rgb, color->value, sizeof rgb);
    EXPECT_NEAR(rgb[0], 0.25f, 1e-5f);
    EXPECT_NEAR(rgb[2], 0.75f, 1e-5f);
    EXPECT_EQ(entryInt(brush.get(), "basic_space"), 1);
}

// With a factor of 2 the world size goes from 0.5 to 1.0 and the world spacing from 0.1 to 0.2.
// Those two rows have Quantity::Length; pixel and percent rows are compared exactly because they
// must not be touched.
TEST_F(BrushTest, ScalesLengthsOnly) {
    auto brush = make();
    ASSERT_TRUE(brush);
    EXPECT_FLOAT_EQ(value(brush.get(), "basic_size_world_value"), 0.5f);
    EXPECT_FLOAT_EQ(value(brush.get(), "basic_spacing_world"), 0.1f);
    const float px = value(brush.get(), "basic_size_px_value");
    const float percent = value(brush.get(), "basic_spacing_percent");
    EXPECT_TRUE(brush->scaleLengths(2.0f));
    EXPECT_FLOAT_EQ(value(brush.get(), "basic_size_world_value"), 1.0f);
    EXPECT_FLOAT_EQ(value(brush.get(), "basic_spacing_world"), 0.2f);
    EXPECT_EQ(value(brush.get(), "basic_size_px_value"), px);
    EXPECT_EQ(value(brush.get(), "basic_spacing_percent"), percent);
    EXPECT_EQ(value(brush.get(), "basic_hardness_percent"), 60.0f);
}

// The reverse direction: values are placed in the entries, and the table has to show them after
// readFromRenderer.
TEST_F(BrushTest, ReadsRendererValues) {
    auto brush = make();
    ASSERT_TRUE(brush);
    const float rgb[3] = {0.2f, 0.4f, 0.6f};
    std::memcpy(entry(brush.get(), "color_color")->value, rgb, sizeof rgb);
    const int32_t one = 1, two = 2;
    std::memcpy(entry(brush.get(), "basic_space")->value, &one, 4);
    std::memcpy(entry(brush.get(), "color_selection")->value, &two, 4);
    std::memcpy(entry(brush.get(), "basic_mode")->value, &one, 4);
    // These two are set through the fraction rows. After the read the percent rows must follow,
    // 0.25 as 25 and 0.5 as 50, while the untouched flow stays at 100.
    brush->parameter("basic_hardness").setValue(0.25f);
    brush->parameter("basic_opacity").setValue(0.5f);
    static const char texture[] = "tex.png";
    static const char stencil[] = "shape.png";
    // A string entry holds a char pointer, so the bytes of the pointer are copied, not the
    // characters. The arrays are static and outlast the brush.
    const char* t = texture;
    const char* s = stencil;
    std::memcpy(entry(brush.get(), "color_texture_filepath")->value, &t, sizeof t);
    std::memcpy(entry(brush.get(), "basic_stencil_filepath")->value, &s, sizeof s);

    brush->readFromRenderer();
    Color color;
    ASSERT_TRUE(brush->parameter("color_color").getValue(color));
    const NColor::Float3 got = color.getActive().toRgb();
    EXPECT_NEAR(got[0], 0.2f, 1e-5f);
    EXPECT_NEAR(got[1], 0.4f, 1e-5f);
    EXPECT_NEAR(got[2], 0.6f, 1e-5f);
    for (auto [name, expected] : {std::pair{"basic_space", 1}, {"color_selection", 2}, {"basic_mode", 1}}) {
        Enumerable e;
        ASSERT_TRUE(brush->parameter(name).getValue(e));
        EXPECT_EQ(e.getSelection(), expected) << name;
    }
    EXPECT_FLOAT_EQ(value(brush.get(), "basic_hardness_percent"), 25.0f);
    EXPECT_FLOAT_EQ(value(brush.get(), "basic_opacity_percent"), 50.0f);
    EXPECT_FLOAT_EQ(value(brush.get(), "basic_flow_value_percent"), 100.0f);
    QString path;
    brush->parameter("color_texture_filepath").getValue(path);
    EXPECT_EQ(path, "tex.png");
    EXPECT_EQ(brush->stencilFilePath(), "shape.png");
    // The entries point at test storage: take them back before the brush goes.
    const char* none = nullptr;
    std::memcpy(entry(brush.get(), "color_texture_filepath")->value, &none, sizeof none);
    std::memcpy(entry(brush.get(), "basic_stencil_filepath")->value, &none, sizeof none);
}

// ---- end to end through the core ----

TEST_F(BrushTest, DefaultTreeInTheCoreAndAppliesOnTheRenderThread) {
    // Even with a meter scale of zero the world size and spacing must come out as 0.5 and 0.1, as
    // checked below.
    session.scene()->options.meter_scale = 0.0f;
    vorn_memory_debug(true);
    // Counted after the debug mode is on and before the brush exists, so an equal count at the end
    // means the brush left no extra block behind.
    const long blocksBefore = vorn_memory_live_blocks();
    auto brush = make(10.0f);
    ASSERT_TRUE(brush);
    vornBrush_node* root = brush->rendererNode();
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->get_type()->get_name(), "vorn.painter.stamp.brush");
    auto* basic = static_cast<vornStamp_basic*>(root->basic);
    auto* color = static_cast<vornStamp_color_shader*>(root->color);
    ASSERT_TRUE(basic);
    ASSERT_TRUE(color);
    EXPECT_STREQ(basic->get_type()->get_name(), "vorn.painter.stamp.basic.default");
    EXPECT_STREQ(color->get_type()->get_name(), "vorn.painter.stamp.color.shader");
    EXPECT_STREQ(color->texture->get_type()->get_name(), "vorn.painter.stamp.color.image");
    EXPECT_EQ(color->color[0], 1.0f);
    EXPECT_FLOAT_EQ(basic->spacing_world, 0.1f);
    EXPECT_FLOAT_EQ(static_cast<vornStamp_float_jitter*>(basic->size_world)->value, 0.5f);
    EXPECT_EQ(static_cast<vornStamp_float_jitter*>(basic->size_px)->value, 5.0f);
    EXPECT_STREQ(basic->size_px->get_type()->get_name(), "vorn.painter.stamp.float.solidjitter");
    EXPECT_STREQ(basic->flow->get_type()->get_name(), "vorn.painter.stamp.float.solid01jitter");
    EXPECT_STREQ(basic->alpha->get_type()->get_name(), "vorn.painter.stamp.float.solid01");
    EXPECT_STREQ(basic->stencil->get_type()->get_name(), "vorn.painter.stamp.stencil.image");
    // Nine nodes, one list for each: the brush, basic, color, its texture, size_px, size_world,
    // flow, alpha and stencil.
    EXPECT_EQ(static_cast<NPainterBrush*>(brush.get())->parameterLists().size(), 9u);

    // The node changes only when the render thread applies the lists.
    basic->hardness = 0.0f;
    basic->opacity = 0.0f;
    auto* flow = static_cast<vornStamp_float_jitter*>(basic->flow);
    flow->value = 0.0f;
    // Holding the render thread keeps the edits in the queue, which makes it certain that the
    // check for 0 runs before the first apply.
    rt.holdRenderThread(true);
    brush->writeToRenderer();
    EXPECT_EQ(basic->hardness, 0.0f);
    brush.reset();  // frees after the applies, in queue order
    EXPECT_EQ(rt.nodeEditsFreed(), 0);
    // Release first, then wait, since queued edits can't run while the thread is held. The nodes
    // are read after the brush is gone, so they must not be freed along with it.
    rt.holdRenderThread(false);
    rt.waitForRenderThread();
    EXPECT_FLOAT_EQ(basic->hardness, 0.6f);
    EXPECT_FLOAT_EQ(basic->opacity, 1.0f);
    EXPECT_FLOAT_EQ(flow->value, 1.0f);
    // One letter for each edit, 'a' for an apply and 'f' for a free. Nine of each in this order
    // show that no list was freed before the last apply had run.
    EXPECT_EQ(rt.nodeEditLog(), std::string(9, 'a') + std::string(9, 'f'));
    EXPECT_EQ(rt.nodeEditsFreed(), rt.nodeEditsMade());
    EXPECT_EQ(vorn_memory_live_blocks(), blocksBefore);
    // The switch is global, so it is turned off again for the tests that follow.
    vorn_memory_debug(false);
}

TEST_F(BrushTest, NodeStatementsOfTheCore) {
    vornScene_api* api = vorn_get_scene_api(*session.scene());
    ASSERT_TRUE(api);
    EXPECT_EQ(vorn_get_scene_api(*session.scene()), api);
    // An unknown type makes node_begin return false. The parameter and node_end calls that follow
    // must then be harmless, so a caller may run through the whole sequence.
    EXPECT_FALSE(api->node_begin("vorn.painter.stamp.nothing", -1, 0));
    const float f = 3.0f;
    api->parameter("value", VORN_TYPE_FLOAT, &f);
    EXPECT_EQ(api->node_end(), nullptr);
    EXPECT_EQ(api->node_end(), nullptr) << "no node open";

    ASSERT_TRUE(api->node_begin("vorn.painter.stamp.float.solid01jitter", -1, 0));
    // An int is offered for a float parameter: value keeps its default of 1.0. The unknown name is
    // passed over as well, and neither stops jitter from taking 3.0 in between.
    const int32_t wrongType = 4;
    api->parameter("value", VORN_TYPE_INT, &wrongType);  // refused
    api->parameter("jitter", VORN_TYPE_FLOAT, &f);
    api->parameter("missing", VORN_TYPE_FLOAT, &f);
    auto* node = static_cast<vornStamp_float_jitter*>(api->node_end());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->value, 1.0f);
    EXPECT_EQ(node->jitter, 3.0f);

    ASSERT_TRUE(api->node_begin("vorn.painter.stamp.color.image", -1, 0));
    // Strings are handed over by the address of the char pointer, just as floats are by the
    // address of the float.
    const char* path = "a.png";
    api->parameter("filepath", VORN_TYPE_STRING, &path);
    auto* image = static_cast<vornStamp_image*>(api->node_end());
    ASSERT_TRUE(image && image->filepath);
    EXPECT_NE(image->filepath, path) << "the scene keeps its own copy";
    EXPECT_STREQ(image->filepath, "a.png");

    // The base interface ignores node statements.
    vornScene_api plain;
    EXPECT_FALSE(plain.node_begin("vorn.painter.stamp.brush", -1, 0));
    EXPECT_EQ(plain.node_end(), nullptr);

    // Without a scene there is no brush.
    vorn_test::TestRtApi noScene;
    NPainterManager manager(&noScene, &tasks, &events, &stack);
    EXPECT_EQ(manager.createBrush(10, vorn::MaterialId{}), nullptr);
    EXPECT_EQ(manager.loadBrush(nullptr, vorn::MaterialId{}), nullptr);
}
