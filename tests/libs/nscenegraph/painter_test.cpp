/*
 * The tests go from small to large: variants that write through to storage held elsewhere, then
 * the painter manager and its painters over the core's painter, then the scene-graph object that
 * owns the services. The painter tests change surfaces through one side and check them on the
 * other, so both must refer to the same core painter. The scene-graph tests swap the makers of the
 * services for ones that note their destruction, which makes the order of teardown visible, also
 * when a constructor throws.
 */
#include "vorn/painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "NUndoStack.h"
#include "NsgPainter.h"
#include "NsgParameter.h"
#include "NsgPointerVariant.h"
#include "NsgSceneGraphImpl.h"
#include "ntask/NTaskQueue.h"
#include "scene_graph_support.h"
#include "test_rt_api.h"
#include "vorn_test_support.h"

using namespace nsg;

// ---- variants bound to storage elsewhere ----

TEST(PointerVariant, FloatStoresAlwaysAndReportsChanges) {
    // The result of set tells whether the value differed, so 2 over 2 gives false and 3 over 2
    // gives true.
    float bound = 2.0f;
    PointerVariant<float> v(&bound);
    EXPECT_EQ(v.type(), Type::Float);
    const float same = 2.0f, other = 3.0f, nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(v.set(&same));
    EXPECT_TRUE(v.set(&other));
    EXPECT_EQ(bound, 3.0f);
    EXPECT_TRUE(v.set(&nan));
    // The second NaN counts as a change again, because NaN does not compare equal even to itself.
    EXPECT_TRUE(v.set(&nan));
    EXPECT_TRUE(std::isnan(bound));
}

// The result speaks for the list of choices only. A new selection is stored but answered with
// false, so a caller that acts on the result won't learn of it; a third choice gives true.
TEST(PointerVariant, EnumerableSelectionIsStoredButIsNoChange) {
    Enumerable bound{{0, "a"}, {1, "b"}};
    PointerVariant<Enumerable> v(&bound);
    Enumerable next = bound;
    next.setSelection(1);
    EXPECT_FALSE(v.set(&next));
    EXPECT_EQ(bound.getSelection(), 1);
    next.append({2, "c"});
    EXPECT_TRUE(v.set(&next));
    EXPECT_EQ(bound.size(), 3);
}

TEST(PointerVariant, CopiesIntoValueHolders) {
    QString text = "oak";
    PointerVariant<QString> v(&text);
    ValueVariant<QString> same(QString("oak")), other(QString("ash"));
    EXPECT_FALSE(v.copyTo(same));
    EXPECT_TRUE(v.copyTo(other));
    EXPECT_EQ(other.value(), "oak");
    // A target of another type also gives false, the same answer as for an equal value, so false
    // alone doesn't tell the two cases apart.
    ValueVariant<float> wrongType(1.0f);
    EXPECT_FALSE(v.copyTo(wrongType));

    // cloneValue hands over a raw pointer that the caller must delete. Changing the bound text
    // afterwards shows that the clone no longer looks at it.
    std::unique_ptr<Variant> clone(v.cloneValue());
    ASSERT_TRUE(clone);
    text = "changed";
    QString held;
    clone->get(&held);
    EXPECT_EQ(held, "oak") << "an owning copy";

    vornShader* shader = nullptr;
    PointerVariant<vornShader*> s(&shader);
    EXPECT_EQ(s.type(), Type::ShaderBase);
    // A bound shader pointer has no owning copy, so callers of cloneValue must be ready for null.
    EXPECT_EQ(s.cloneValue(), nullptr);

    bool flag = false;
    PointerVariant<bool> b(&flag);
    const bool on = true;
    EXPECT_TRUE(b.set(&on));
    EXPECT_TRUE(flag);

    const Variant base;
    EXPECT_EQ(base.type(), Type::Null);
    EXPECT_FALSE(const_cast<Variant&>(base).set(&on));
    EXPECT_FALSE(base.copyTo(same));
}

TEST(BoundParameter, ColorsAndTypeQueries) {
    // The builder gets a type but no value, and the parameter can still hold a colour. A
    // three-part colour comes back with alpha 1, and setting it a second time reports no change.
    Parameter p(Parameter::Builder("tint", "Tint").type(Type::ColorAlpha));
    ASSERT_TRUE(p.isValid());
    EXPECT_TRUE(p.isColorType());
    EXPECT_TRUE(p.hasType(Type::ColorAlpha));
    EXPECT_FALSE(p.isNull());
    EXPECT_TRUE(p.setColor(Color(vornColor(1.0f, 0.0f, 0.0f))));
    const vornColor_rgba stored = p.getColor().rgba();
    EXPECT_EQ(stored.r, 1.0f);
    EXPECT_EQ(stored.g, 0.0f);
    EXPECT_EQ(stored.a, 1.0f);
    EXPECT_FALSE(p.setColor(Color(vornColor(1.0f, 0.0f, 0.0f))));
    EXPECT_TRUE(Parameter().isNull());
}

// ---- painter manager and painters over the core's painter ----

namespace {

// The session is declared first and so destroyed last. Tasks are joined in the destructor body,
// while the scene and the queues still exist.
class PainterTest : public ::testing::Test {
protected:
    PainterTest() { rt.setScene(session.scene()); }
    ~PainterTest() override { tasks.join(); }
    vornPainter* core() { return vorn_painter_factory(session.scene())->get_painter("svdag_painter"); }

    vorn_test::Session session;
    vorn_test::TestRtApi rt;
    NTaskQueue tasks;
    NUndoStack stack;
    NEventQueue events;
};

}  // namespace

TEST_F(PainterTest, SurfacesFollowTheCorePainter) {
    std::vector<vorn::SurfaceId> ids;
    // These surfaces are made before the manager, so the painter has to pick up what the core
    // already has, in the same order.
    for (int i = 0; i < 3; ++i) ids.push_back(core()->create_surface("s" + std::to_string(i), 32));
    NPainterManager manager(&rt, &tasks, &events, &stack);
    IPainter* painter = manager.painter();
    ASSERT_TRUE(painter);
    EXPECT_EQ(painter->painter(), core());
    auto surfaces = painter->surfaces();
    ASSERT_EQ(surfaces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(surfaces[i]->id(), ids[i]);
    EXPECT_EQ(painter->surface(ids[1]), surfaces[1]);
    EXPECT_EQ(painter->surface(999), nullptr);

    // The surface is made behind the painter's back and appears after a reload. The second reload
    // must not list it twice: 4 surfaces, not 5.
    const vorn::SurfaceId fourth = core()->create_surface("s3", 32);
    painter->reload();
    painter->reload();
    ASSERT_EQ(painter->surfaces().size(), 4u);
    EXPECT_EQ(painter->surfaces()[3]->id(), fourth);

    // Copies share the surfaces.
    NPainter copy(*static_cast<NPainter*>(painter));
    EXPECT_EQ(copy.surfaces(), painter->surfaces());

    EXPECT_TRUE(painter->changeResolution(fourth, 128));
    EXPECT_EQ(core()->custom_surface(fourth)->resolution(), 128u);
    EXPECT_FALSE(painter->changeResolution(999, 128));

    // The buffer is filled with 7 so that a write by this call, which gets a null first argument,
    // would show.
    std::vector<unsigned char> pixels(16, 7);
    painter->preview(nullptr, 2, 2, pixels.data());
    EXPECT_EQ(pixels, std::vector<unsigned char>(16, 7));
    EXPECT_NE(manager.createBrush(10, vorn::MaterialId{}), nullptr);
}

TEST_F(PainterTest, NewSurfacesPlainOrClonedFromAnother) {
    NPainterManager manager(&rt, &tasks, &events, &stack);
    IPainter* painter = manager.painter();
    ASSERT_TRUE(painter);
    // The second argument names the surface to copy layers from. 12345 belongs to none, so the new
    // surface starts with a single layer.
    const vorn::SurfaceId plain = painter->createSurface(64, 12345);
    IPainterSurface* p = painter->surface(plain);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->layers().size(), 1u) << "the core's default stack";
    EXPECT_EQ(core()->custom_surface(plain)->resolution(), 64u);

    // A source of four layers, one deleted, with a blend mode, a name and a colour.
    p->addLayer(0);
    p->addLayer(0);
    p->addLayer(0);
    p->setLayerDeleted(1, true);
    p->setLayerBlend(0, vorn::ColorBlendMode::Overlay);
    p->setLayerName(2, "Rust");
    vornColor_rgba tint;
    tint.r = 0.5f, tint.a = 1.0f;
    p->setLayerBackgroundColor(3, tint, false);
    // Queued work has to be finished before this surface serves as the source of a clone.
    tasks.join();

    const vorn::SurfaceId cloned = painter->createSurface(64, plain);
    auto* c = static_cast<NPaintSurface*>(painter->surface(cloned));
    ASSERT_TRUE(c);
    const auto src = p->layers();
    const auto out = c->layers();
    ASSERT_EQ(out.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].deleted, src[i].deleted) << i;
        EXPECT_EQ(out[i].visible, src[i].visible) << i;
        EXPECT_EQ(out[i].blend_mode, src[i].blend_mode) << i;
        // A name may be null, and building a std::string from null is undefined, so an empty text
        // takes its place.
        EXPECT_EQ(std::string(out[i].name ? out[i].name : ""), std::string(src[i].name ? src[i].name : ""))
            << i;
        EXPECT_TRUE(equals(out[i].background, src[i].background)) << i;
    }
    // Fresh ids from the new surface's own counter: 0 for the core's first layer, then 1, 2, 3.
    std::vector<unsigned> ids;
    for (const auto& l : out) ids.push_back(l.id);
    // Sorted because the position of a layer in the stack need not follow its id.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<unsigned>{0, 1, 2, 3}));
    // The counter must have moved past the cloned layers: 0 to 3 are taken, so the next id is 4.
    EXPECT_EQ(c->addLayerInternal(0, "next"), 4u);
    EXPECT_LT(c->editLayer(), 5u);
}

// ---- the scene-graph object ----

namespace {

// Notes the order in which the watched services go.
std::vector<std::string>* journal = nullptr;

// Wraps a service and notes its name when it goes. The body of the derived destructor runs before
// that of Base, so the name is written as destruction starts. Nothing is noted while journal is
// null.
template <typename Base>
struct Watched : Base {
    template <typename... A>
    explicit Watched(const char* name, A&&... a) : Base(std::forward<A>(a)...), name_(name) {}
    ~Watched() override {
        if (journal) journal->push_back(name_);
    }
    const char* name_;
};

// Starts from the standard makers and passes the same arguments on, so the graph is wired as usual
// and only the notes are added.
NSceneGraph::Makers watchedMakers() {
    NSceneGraph::Makers m = NSceneGraph::Makers::standard();
    m.materialApi = [](vornRT_api* rt) {
        return std::make_unique<Watched<NMaterialApi>>("material api", rt);
    };
    m.materialManager = [](NMaterialApi* api, IMaterialSupport* s, ISceneGraph* g) {
        return std::unique_ptr<IMaterialManager>(
            new Watched<NMaterialManager>("material manager", api, s, g));
    };
    m.eventQueue = [] { return std::unique_ptr<IEventQueue>(new Watched<NEventQueue>("event queue")); };
    m.cmfManager = [](ISceneGraph* g) {
        return std::unique_ptr<ICMFManager>(new Watched<NCMFManager>("cmf", g));
    };
    m.painterManager = [](vornRT_api* rt, NTaskQueue* t, IEventQueue* e, NUndoStack* u) {
        return std::unique_ptr<IPainterManager>(new Watched<NPainterManager>("painter", rt, t, e, u));
    };
    return m;
}

}  // namespace

TEST_F(PainterTest, SceneGraphWiresAndDestroysItsServices) {
    SceneGraphPars pars;
    pars.rtApi = &rt;
    pars.taskQueue = &tasks;
    pars.undoStack = &stack;
    std::unique_ptr<ISceneGraph> graph = ISceneGraph::create(pars);
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->rtApi(), &rt);
    ASSERT_TRUE(graph->materialManager() && graph->eventQueue() && graph->cmfManager() &&
                graph->painterManager());
    EXPECT_EQ(static_cast<NPainterManager*>(graph->painterManager())->eventQueue(), graph->eventQueue());
    EXPECT_EQ(graph->cmfManager()->schema().name(), "default");

    // The CMF manager posts on the graph's own queue.
    nsg_test::RecordingListener listener;
    graph->eventQueue()->addListener(&listener, EventType::CMFSchemaChanged);
    // Setting the schema that is already in place still posts one event.
    graph->cmfManager()->setSchema(graph->cmfManager()->schema());
    EXPECT_EQ(listener.count(), 1u);

    std::vector<std::string> order;
    // journal points at a local vector, so it is set back to null before that vector goes. The
    // first graph comes from ISceneGraph::create and leaves no notes.
    journal = &order;
    auto watched = std::make_unique<NSceneGraph>(pars, watchedMakers());
    watched.reset();
    journal = nullptr;
    // Users go before what they use: the painter manager was given the event queue, and the
    // material manager was given the material API.
    EXPECT_EQ(order, (std::vector<std::string>{"painter", "cmf", "event queue", "material manager",
                                               "material api"}));
}

TEST_F(PainterTest, AFailingServiceUndoesTheOnesBefore) {
    SceneGraphPars pars;
    // The task queue and undo stack are left unset: construction fails at the CMF manager, before
    // the painter manager would be given them.
    pars.rtApi = &rt;
    NSceneGraph::Makers makers = watchedMakers();
    makers.cmfManager = [](ISceneGraph*) -> std::unique_ptr<ICMFManager> {
        throw std::runtime_error("no schema");
    };
    std::vector<std::string> order;
    journal = &order;
    EXPECT_THROW(NSceneGraph(pars, makers), std::runtime_error);
    journal = nullptr;
    // The throwing constructor still destroys the three services already built, newest first. The
    // painter manager was not reached and so is absent.
    EXPECT_EQ(order, (std::vector<std::string>{"event queue", "material manager", "material api"}));
}
