/*
 * Tests that NPaintSurface, an editable mirror of a renderer surface, stays in step with it. An
 * edit changes the mirror at once, normally through an undo command, and queues a task that
 * repeats the change on the core surface from another thread, so the queue must be joined before
 * the core is read. The two sides count in opposite directions: with n layers, mirror position p
 * is renderer position n - 1 - p. Events and restart requests are counted along the way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NUndoStack.h"
#include "NsgLayerCommands.h"
#include "NsgPaintSurface.h"
#include "ntask/NTaskQueue.h"
#include "scene_graph_support.h"
#include "test_rt_api.h"
#include "vorn/memory.h"
#include "vorn/painter.h"
#include "vorn_test_support.h"

using namespace nsg;
using Names = std::vector<std::string>;

namespace {

// A core surface that also notes every change call (its name, arguments and thread).
class RecordingSurface : public vornCustomSurface {
public:
    // The arguments are kept as plain numbers: flags as 0 or 1, a blend mode as its value, and for
    // a name only whether one was given. A background change records its position but not the
    // colour.
    struct Call {
        std::string op;
        unsigned a = 0, b = 0;
        std::thread::id thread;
    };
    using vornCustomSurface::vornCustomSurface;

    // Like the other overrides, this one notes the call and then runs the core's version, so the
    // surface keeps real state that can be compared with the mirror.
    void add_layer(unsigned p, uint32_t id) override {
        note("add", p, id), vornCustomSurface::add_layer(p, id);
    }
    void set_layer_deleted(unsigned p, bool d) override {
        note("deleted", p, d), vornCustomSurface::set_layer_deleted(p, d);
    }
    void set_layer_blend(unsigned p, vorn::ColorBlendMode m) override {
        note("blend", p, unsigned(m)), vornCustomSurface::set_layer_blend(p, m);
    }
    void set_layer_visible(unsigned p, bool v) override {
        note("visible", p, v), vornCustomSurface::set_layer_visible(p, v);
    }
    void set_layer_name(unsigned p, const char* n) override {
        note("name", p, n != nullptr), vornCustomSurface::set_layer_name(p, n);
    }
    void set_edit_layer(unsigned p) override { note("edit", p, 0), vornCustomSurface::set_edit_layer(p); }
    void move_layer(unsigned f, unsigned t) override {
        note("move", f, t), vornCustomSurface::move_layer(f, t);
    }
    void set_layer_background(unsigned p, const vornColor_rgba* c) override {
        note("background", p, 0), vornCustomSurface::set_layer_background(p, c);
    }

    // Returns a copy made under the lock, since the queue thread may still be adding calls.
    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    // Runs on the caller's thread, so the stored id tells which thread changed the surface.
    void note(const char* op, unsigned a, unsigned b) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back({op, a, b, std::this_thread::get_id()});
    }
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

vornColor_rgba rgba(float r, float g, float b, float a = 1.0f) {
    vornColor_rgba c;
    c.r = r, c.g = g, c.b = b, c.a = a;
    return c;
}

// Turns null into an empty text, which std::string could not be built from. Comparisons through it
// cannot tell a missing name from an empty one; the rename test checks for nullptr directly.
std::string text(const char* s) {
    return s ? s : "";
}

// Layer names in list order.
Names names(const std::vector<vornLayerInfo>& layers) {
    Names out;
    for (const auto& l : layers) out.push_back(text(l.name));
    return out;
}

// A core session, the test RT API over its scene, the render queue, the undo stack and an event
// queue with a listener for paint-layer events.
class PaintSurfaceTest : public ::testing::Test {
protected:
    PaintSurfaceTest() {
        rt.setScene(session.scene());
        events.addListener(&listener, EventType::PaintLayersUpdated);
        painter = vorn_painter_factory(session.scene())->get_painter("svdag_painter");
    }
    // Drains the queue while the session, the RT API and the event queue still exist, as pending
    // tasks work on them.
    ~PaintSurfaceTest() override { tasks.join(); }

    // A surface of the core's painter whose layers have these names, given in list order (the
    // renderer holds them the other way round); layer ids 0, 1, 2, ... from the renderer's bottom.
    vornCustomSurface* coreSurface(const Names& listNames) {
        const vorn::SurfaceId id = painter->create_surface("", 64);
        vornCustomSurface* s = painter->custom_surface(id);
        fill(*s, listNames);
        return s;
    }
    // Here r counts from the renderer's bottom, so the names are read backwards: for {"top",
    // "middle", "bottom"} position 0 gets "bottom".
    static void fill(vornCustomSurface& s, const Names& listNames) {
        const unsigned n = static_cast<unsigned>(listNames.size());
        for (unsigned r = 0; r < n; ++r) {
            // A surface that already has a layer keeps it as position 0 and only has it renamed;
            // adding one there too would leave a layer too many.
            if (r > 0 || s.layers().empty()) s.add_layer(r, r);
            s.set_layer_name(r, listNames[n - 1 - r].c_str());
        }
        // Gives every test the same start: a mirror made from this surface begins with its last
        // layer as the edit layer.
        s.set_edit_layer(0);
    }
    std::unique_ptr<NPaintSurface> surface(vornCustomSurface* s) {
        // The mirror takes over the layers the core has at this moment, so a test prepares the
        // core surface first.
        return std::make_unique<NPaintSurface>(s->id(), s, &rt, &tasks, &events, &stack);
    }
    // Mirror and renderer agree (the renderer in reverse order) once the queue has run.
    void expectInStep(const NPaintSurface& mirror, const vornCustomSurface& core) {
        tasks.join();
        std::vector<vornLayerInfo> theirs = core.layers();
        const std::vector<vornLayerInfo> ours = mirror.layers();
        // Must stop here on a mismatch, as the loop indexes both lists by the size of ours.
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            const vornLayerInfo& a = ours[i];
            const vornLayerInfo& b = theirs[ours.size() - 1 - i];
            EXPECT_EQ(text(a.name), text(b.name)) << i;
            EXPECT_EQ(a.id, b.id) << i;
            EXPECT_EQ(a.deleted, b.deleted) << i;
            EXPECT_EQ(a.visible, b.visible) << i;
            EXPECT_EQ(a.blend_mode, b.blend_mode) << i;
            EXPECT_TRUE(equals(a.background, b.background)) << i;
        }
        // The edit layer is converted like any position: with three layers, mirror 2 is renderer
        // 0.
        EXPECT_EQ(core.edit_layer(), ours.size() - 1 - mirror.editLayer());
    }

    vorn_test::Session session;
    vorn_test::TestRtApi rt;
    NTaskQueue tasks;
    NUndoStack stack;
    NEventQueue events;
    nsg_test::RecordingListener listener;
    vornPainter* painter = nullptr;
};

}  // namespace

TEST_F(PaintSurfaceTest, NewLayersAreNamedAndNumbered) {
    // The next number is one above the largest found in the names, not the count of layers: "Layer
    // 2" gives 2 and "Layer #7" gives 7, so the new one is 8. Without any numbered name, as in the
    // second surface, it starts at 1.
    auto s = surface(coreSurface({"Layer", "Layer 2", "Background", "Layer #7"}));
    s->addLayer(0);
    EXPECT_EQ(names(s->layers())[0], "Layer 8");
    EXPECT_EQ(stack.undoTexts(1), QList<QString>{"3D Paint add layer"});

    auto plain = surface(coreSurface({"Background", "Sky"}));
    plain->addLayer(1);
    EXPECT_EQ(names(plain->layers()), (Names{"Background", "Layer 1", "Sky"}));
    expectInStep(*plain, *plain->rendererSurface());
}

TEST_F(PaintSurfaceTest, AddPositionsAreClampedAndTheNewLayerIsEdited) {
    auto s = surface(coreSurface({"A", "B", "C"}));
    s->addLayer(-3);
    EXPECT_EQ(names(s->layers()), (Names{"Layer 1", "A", "B", "C"}));
    EXPECT_EQ(s->editLayer(), 0u);
    // With four layers this asks for position 14 and gets 4, directly behind the last one.
    s->addLayer(static_cast<int>(s->nLayers()) + 10);
    EXPECT_EQ(names(s->layers()), (Names{"Layer 1", "A", "B", "C", "Layer 2"}));
    EXPECT_EQ(s->editLayer(), 4u);
    expectInStep(*s, *s->rendererSurface());
}

TEST_F(PaintSurfaceTest, LayerIdsContinueAfterTheRenderersLargest) {
    vornCustomSurface* core = coreSurface({"only"});
    // The ids are now 0, 4 and 9, so the next is 10. Gaps are not filled.
    core->add_layer(1, 4);
    core->add_layer(2, 9);
    auto s = surface(core);
    EXPECT_EQ(s->addLayerInternal(0, "x"), 10u);

    RecordingSurface empty(77, false);
    // This core surface starts without layers, and the first id handed out is then 1, not 0.
    NPaintSurface bare(77, &empty, &rt, &tasks, &events, &stack);
    EXPECT_EQ(bare.nLayers(), 0u);
    EXPECT_EQ(bare.addLayerInternal(0, "x"), 1u);
    tasks.join();  // the tasks use the local surface
}

TEST_F(PaintSurfaceTest, EditLayerIsReadAsARendererPosition) {
    vornCustomSurface* core = coreSurface({"top", "middle", "bottom"});
    core->set_edit_layer(0);  // the renderer's bottom layer
    EXPECT_EQ(surface(core)->editLayer(), 2u);
}

TEST_F(PaintSurfaceTest, MovesAreUndoneExactly) {
    // The target is the index the layer has after the move. For {0, 2}, W is taken out and put
    // back at index 2, giving X, Y, W, Z; the renderer is told 3 - 0 = 3 and 3 - 2 = 1.
    const struct {
        unsigned from, to;
        Names moved;
        unsigned rendererFrom, rendererTo;
    } cases[] = {
        {0, 2, {"X", "Y", "W", "Z"}, 3, 1},
        {1, 3, {"W", "Y", "Z", "X"}, 2, 0},
        {2, 0, {"Y", "W", "X", "Z"}, 1, 3},
    };
    for (const auto& c : cases) {
        RecordingSurface core(90 + c.from);
        fill(core, {"W", "X", "Y", "Z"});
        NPaintSurface s(core.id(), &core, &rt, &tasks, &events, &stack);
        s.moveLayer(c.from, c.to);
        EXPECT_EQ(names(s.layers()), c.moved) << c.from;
        tasks.join();
        // The calls made by fill are in the record too, so only the last one is compared.
        const auto calls = core.calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().op, "move");
        EXPECT_EQ(calls.back().a, c.rendererFrom);
        EXPECT_EQ(calls.back().b, c.rendererTo);
        expectInStep(s, core);

        ASSERT_TRUE(stack.undo());
        EXPECT_EQ(names(s.layers()), (Names{"W", "X", "Y", "Z"})) << c.from;
        expectInStep(s, core);
        ASSERT_TRUE(stack.redo());
        EXPECT_EQ(names(s.layers()), c.moved) << c.from;
        expectInStep(s, core);
        // The commands refer to s, which ends with this pass of the loop, so they have to go
        // first.
        stack.clear();
    }
    auto s = surface(coreSurface({"W", "X", "Y", "Z"}));
    const int before = stack.undoCount();
    // Neither a move onto itself nor one past the end leaves an undo entry. Position 4 is refused
    // here, whereas addLayer clamps.
    s->moveLayer(2, 2);
    s->moveLayer(0, 4);
    EXPECT_EQ(stack.undoCount(), before);
}

TEST_F(PaintSurfaceTest, DeletingMovesTheEditLayer) {
    auto s = surface(coreSurface({"A", "B", "C", "D"}));
    s->setEditLayer(2);
    const struct {
        unsigned position;
        unsigned edit;
    } steps[] = {
        {2, 1},  // the nearest one before
        {1, 0},
        {0, 3},  // none before: the nearest one after
        {3, 3},  // the last one: unchanged
    };
    // Deleting only sets a flag. The list keeps its four entries, so the positions in the table
    // stay valid from step to step.
    for (const auto& step : steps) {
        s->setLayerDeleted(step.position, true);
        EXPECT_TRUE(s->layers()[step.position].deleted);
        EXPECT_EQ(s->editLayer(), step.edit) << step.position;
    }
    expectInStep(*s, *s->rendererSurface());
    // Restoring a layer also makes it the edit layer: first D at 3, then A at 0.
    stack.undo();  // D back
    EXPECT_EQ(s->editLayer(), 3u);
    stack.undo();  // A back
    EXPECT_FALSE(s->layers()[0].deleted);
    EXPECT_EQ(s->editLayer(), 0u);
    expectInStep(*s, *s->rendererSurface());

    // A request to restore a deleted layer restores it; its undo deletes it again.
    s->setLayerDeleted(1, false);
    EXPECT_FALSE(s->layers()[1].deleted);
    EXPECT_EQ(s->editLayer(), 1u);
    EXPECT_EQ(stack.undoTexts(1), QList<QString>{"3D Paint delete layer"});
    stack.undo();
    EXPECT_TRUE(s->layers()[1].deleted);
    const int before = stack.undoCount();
    s->setLayerDeleted(1, true);  // already so
    s->setLayerDeleted(9, true);
    EXPECT_EQ(stack.undoCount(), before);
    expectInStep(*s, *s->rendererSurface());
}

TEST_F(PaintSurfaceTest, UndoOfAnAddKeepsTheLayerDeleted) {
    auto s = surface(coreSurface({"A", "B"}));
    s->addLayer(1);
    const unsigned id = s->layers()[1].id;
    // The undo marks the added layer as deleted instead of taking it out, so its id and position
    // survive and redo brings back the same layer. The edit layer falls back to 0, the nearest one
    // before it, and returns to 1 on redo.
    stack.undo();
    ASSERT_EQ(s->nLayers(), 3u);
    EXPECT_EQ(s->layers()[1].id, id);
    EXPECT_TRUE(s->layers()[1].deleted);
    EXPECT_EQ(s->editLayer(), 0u);
    stack.redo();
    EXPECT_FALSE(s->layers()[1].deleted);
    EXPECT_EQ(s->editLayer(), 1u);
    expectInStep(*s, *s->rendererSurface());
}

TEST_F(PaintSurfaceTest, BackgroundChangesMergePerLayer) {
    auto s = surface(coreSurface({"A", "B"}));
    const vornColor_rgba start = s->layers()[0].background;
    EXPECT_TRUE(s->setLayerBackgroundColor(0, rgba(1, 0, 0), true));
    // Merges with the entry above, as it concerns the same layer. The one undo below therefore
    // skips red and returns to the starting colour, and redo goes straight to green.
    EXPECT_TRUE(s->setLayerBackgroundColor(0, rgba(0, 1, 0), true));
    EXPECT_EQ(stack.undoCount(), 1);
    // An unchanged colour and a position past the end both return false and leave the history as
    // it was.
    EXPECT_FALSE(s->setLayerBackgroundColor(0, rgba(0, 1, 0), true));
    EXPECT_FALSE(s->setLayerBackgroundColor(5, rgba(0, 0, 1), true));
    EXPECT_EQ(stack.undoCount(), 1);
    stack.undo();
    EXPECT_TRUE(equals(s->layers()[0].background, start));
    stack.redo();
    EXPECT_TRUE(equals(s->layers()[0].background, rgba(0, 1, 0)));

    // Without undo: the colour changes, the history does not.
    EXPECT_TRUE(s->setLayerBackgroundColor(1, rgba(0.5f, 0.5f, 0.5f), false));
    EXPECT_EQ(stack.undoCount(), 1);
    EXPECT_TRUE(equals(s->layers()[1].background, rgba(0.5f, 0.5f, 0.5f)));
    expectInStep(*s, *s->rendererSurface());

    // Two layers one after the other: two entries, each undoing its own layer.
    stack.clear();
    s->setLayerBackgroundColor(0, rgba(0, 0, 1), true);
    s->setLayerBackgroundColor(1, rgba(1, 1, 0), true);
    EXPECT_EQ(stack.undoCount(), 2);
    stack.undo();
    EXPECT_TRUE(equals(s->layers()[1].background, rgba(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(equals(s->layers()[0].background, rgba(0, 0, 1)));
    stack.undo();
    EXPECT_TRUE(equals(s->layers()[0].background, rgba(0, 1, 0)));
    stack.redo();
    stack.redo();
    EXPECT_TRUE(equals(s->layers()[0].background, rgba(0, 0, 1)));
    EXPECT_TRUE(equals(s->layers()[1].background, rgba(1, 1, 0)));
    expectInStep(*s, *s->rendererSurface());

    // A surface without render queue changes its mirror alone.
    vornCustomSurface* core = coreSurface({"solo"});
    NPaintSurface quiet(core->id(), core, &rt, nullptr, &events, &stack);
    const size_t heard = listener.count();
    // Takes a layer id, not a position. Without a task queue the mirror still changes, but no
    // event is posted.
    quiet.setLayerBackgroundColorInternal(quiet.layers()[0].id, rgba(1, 1, 1));
    EXPECT_TRUE(equals(quiet.layers()[0].background, rgba(1, 1, 1)));
    EXPECT_EQ(listener.count(), heard);
}

TEST_F(PaintSurfaceTest, VisibilityNamesBlendAndEditLayer) {
    RecordingSurface core(50);
    fill(core, {"A", "B", "C"});
    NPaintSurface s(core.id(), &core, &rt, &tasks, &events, &stack);

    // A visibility command made with true sets false on undo, whatever the layer was.
    stack.push(new NLayerVisibilityCommand(true, s.layers()[0].id, &s));
    EXPECT_TRUE(s.layers()[0].visible);
    stack.undo();
    EXPECT_FALSE(s.layers()[0].visible);
    s.setLayerVisibility(0, true);
    EXPECT_TRUE(s.layers()[0].visible);

    const int before = stack.undoCount();
    s.setLayerName(1, "B");  // unchanged, still a command
    EXPECT_EQ(stack.undoCount(), before + 1);
    // An empty name is stored as no name: both the mirror and the renderer end up with null.
    s.setLayerName(1, "");
    EXPECT_EQ(s.layers()[1].name, nullptr);
    tasks.join();
    EXPECT_EQ(core.layers()[1].name, nullptr);
    EXPECT_EQ(core.calls().back().op, "name");
    EXPECT_EQ(core.calls().back().b, 0u) << "null handed over";
    EXPECT_NE(core.calls().back().thread, std::this_thread::get_id()) << "queued behind earlier tasks";
    stack.undo();
    EXPECT_EQ(text(s.layers()[1].name), "B");

    s.setLayerBlend(2, vorn::ColorBlendMode::Multiply);
    EXPECT_EQ(s.layers()[2].blend_mode, vorn::ColorBlendMode::Multiply);
    const int afterBlend = stack.undoCount();
    // Unlike a rename, setting the blend mode a layer already has pushes no command.
    s.setLayerBlend(2, vorn::ColorBlendMode::Multiply);
    EXPECT_EQ(stack.undoCount(), afterBlend);
    stack.undo();
    EXPECT_EQ(s.layers()[2].blend_mode, vorn::ColorBlendMode::Normal);
    stack.redo();
    expectInStep(s, core);

    // The edit layer: no entry, no restart, no event; the current one queues nothing.
    const int entries = stack.undoCount();
    const size_t heard = listener.count();
    // Lets the render thread finish the earlier work, so that the number taken next is a steady
    // baseline.
    rt.waitForRenderThread();
    const size_t restarts = rt.restartRequests().size();
    // The queue was joined in expectInStep, so no late call can slip in after the clear.
    core.clear();
    s.setEditLayer(s.editLayer());
    // Past the end of three layers, and ignored like the unchanged one above.
    s.setEditLayer(7);
    tasks.join();
    EXPECT_TRUE(core.calls().empty());
    s.setEditLayer(1);
    EXPECT_EQ(s.editLayer(), 1u);
    tasks.join();
    ASSERT_EQ(core.calls().size(), 1u);
    EXPECT_EQ(core.calls()[0].op, "edit");
    // The middle of three layers has the same number on both sides: 3 - 1 - 1 = 1.
    EXPECT_EQ(core.calls()[0].a, 1u);
    EXPECT_EQ(stack.undoCount(), entries);
    EXPECT_EQ(listener.count(), heard);
    EXPECT_EQ(rt.restartRequests().size(), restarts);
    expectInStep(s, core);
}

// A scripted session on a core surface: the renderer follows in queue order on the render-queue
// thread, every worker announces once and restarts unless it adds or renames.
TEST(PaintSurfaceEndToEnd, RendererFollowsTheMirror) {
    vorn_memory_debug(true);
    // Taken before the inner block, whose end destroys the session, the surfaces and the stack; by
    // then each block allocated there has to be released.
    const long blocks = vorn_memory_live_blocks();
    {
        vorn_test::Session session;
        vorn_test::TestRtApi rt;
        rt.setScene(session.scene());
        NTaskQueue tasks;
        NUndoStack stack;
        NEventQueue events;
        nsg_test::RecordingListener listener;
        events.addListener(&listener, EventType::PaintLayersUpdated);
        RecordingSurface core(31);
        // This call runs on the test's own thread. It is cleared from the record, because the
        // check further down expects all recorded calls to share the queue's thread.
        core.set_layer_name(0, "Base");
        core.clear();
        NPaintSurface s(core.id(), &core, &rt, &tasks, &events, &stack);

        // The last two numbers are the events and restart requests a step must cause. An add runs
        // two workers but restarts once, as the add worker itself requests none. Undoing
        // visibility, blend and rename gives three events but two restarts, because a rename asks
        // for none. Undoing an add runs only the delete worker, hence one of each.
        const struct {
            const char* what;
            std::function<void()> step;
            size_t events;
            size_t restarts;
        } script[] = {
            {"add", [&] { s.addLayer(0); }, 2, 1},  // the add worker, then redo's delete worker
            {"add", [&] { s.addLayer(0); }, 2, 1},
            {"add", [&] { s.addLayer(3); }, 2, 1},
            {"move", [&] { s.moveLayer(0, 2); }, 1, 1},
            {"rename", [&] { s.setLayerName(1, "Wood"); }, 1, 0},
            {"blend", [&] { s.setLayerBlend(2, vorn::ColorBlendMode::Screen); }, 1, 1},
            {"visibility", [&] { s.setLayerVisibility(0, false); }, 1, 1},
            {"background", [&] { s.setLayerBackgroundColor(3, rgba(0.2f, 0.4f, 0.6f), true); }, 1, 1},
            {"delete", [&] { s.setLayerDeleted(1, true); }, 1, 1},
            {"undo delete", [&] { stack.undo(); }, 1, 1},
            {"undo background", [&] { stack.undo(); }, 1, 1},
            {"undo visibility", [&] { stack.undo(); }, 1, 1},
            {"redo visibility", [&] { stack.redo(); }, 1, 1},
            {"undo visibility, blend",
             [&] {
                 stack.undo();
                 stack.undo();
             },
             2, 2},
            {"redo blend, visibility",
             [&] {
                 stack.redo();
                 stack.redo();
             },
             2, 2},
            {"undo visibility, blend, rename",
             [&] {
                 stack.undo();
                 stack.undo();
                 stack.undo();
             },
             3, 2},
            {"undo move", [&] { stack.undo(); }, 1, 1},
            {"undo add", [&] { stack.undo(); }, 1, 1},
            {"delete", [&] { s.setLayerDeleted(0, true); }, 1, 1},
        };
        for (const auto& line : script) {
            rt.waitForRenderThread();
            const size_t heard = listener.count();
            const size_t restarts = rt.restartRequests().size();
            line.step();
            // Read without joining the queue: event and restart request must be made during the
            // step itself, not when the queued task runs.
            EXPECT_EQ(listener.count() - heard, line.events) << line.what;
            EXPECT_EQ(rt.restartRequests().size() - restarts, line.restarts) << line.what;
        }
        tasks.join();
        rt.waitForRenderThread();

        for (const auto& h : listener.heard()) EXPECT_EQ(h.payload, 31u);
        for (bool force : rt.restartRequests()) EXPECT_FALSE(force);
        // Each request led to a restart of its own; none were merged or dropped.
        EXPECT_EQ(rt.restarts(), static_cast<int>(rt.restartRequests().size()));

        // Tasks ran in queue order on one thread that is not ours.
        std::thread::id queueThread;
        for (const auto& call : core.calls()) {
            // A default id means that no call was looked at yet, so the first one sets the thread
            // for the rest.
            if (queueThread == std::thread::id()) queueThread = call.thread;
            EXPECT_EQ(call.thread, queueThread) << call.op;
        }
        EXPECT_NE(queueThread, std::this_thread::get_id());

        const auto ours = s.layers();
        const auto theirs = core.layers();
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            const auto& a = ours[i];
            const auto& b = theirs[ours.size() - 1 - i];
            EXPECT_EQ(text(a.name), text(b.name)) << i;
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.deleted, b.deleted);
            EXPECT_EQ(a.visible, b.visible);
            EXPECT_EQ(a.blend_mode, b.blend_mode);
            EXPECT_TRUE(equals(a.background, b.background));
        }
        EXPECT_EQ(core.edit_layer(), ours.size() - 1 - s.editLayer());
        // The core counts calls it ignores. Zero shows that each queued position still fitted the
        // layer list when its task ran.
        EXPECT_EQ(core.ignored_calls(), 0u);
        // Finished tasks must be gone once the queue is joined.
        EXPECT_EQ(NLayerTask::alive(), 0);
        // Releases the commands while the surface they refer to still exists.
        stack.clear();
    }
    EXPECT_EQ(vorn_memory_live_blocks(), blocks);
    // The setting is global, so it is switched off again for the tests that follow.
    vorn_memory_debug(false);
}
