/*
 * Tests material descriptors on their own, then through NMaterialApi and NMaterialManager against
 * a core scene, and last the core's cloning. A descriptor is a detached copy: it is fetched by id,
 * edited locally, and reaches the material's information chain and meta data only through
 * setDescriptor. The manager passes on to the api and posts an event after a store. The fixture
 * builds the materials first and hands the scene to the test RT API afterwards, since lookups by
 * id go through that scene.
 */
#include "vorn/material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "NsgMaterialManager.h"
#include "scene_graph_support.h"
#include "test_rt_api.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

using namespace nsg;
using json = nlohmann::json;

// ---- the descriptor on its own ----

TEST(MaterialDescriptor, InformationByKeyAndById) {
    // An id is a second name for a key: 0 means CMF::TEXT::NAME, so a text set by one is read,
    // replaced and removed by the other. Unknown keys are harmless and read as an empty text,
    // while ids outside the table, such as -1 and 7, throw and leave the entries unchanged.
    NMaterialDescriptor d;
    EXPECT_FALSE(d.id().isValid());
    d.setInfo("", "ignored");
    EXPECT_TRUE(d.infos().isEmpty());
    d.setInfo(0, "Oak");
    EXPECT_EQ(d.infos().value("CMF::TEXT::NAME"), "Oak");
    EXPECT_EQ(d.info(0), "Oak");
    EXPECT_TRUE(d.hasInfo("CMF::TEXT::NAME"));
    d.setInfo("CMF::TEXT::NAME", "Ash");
    EXPECT_EQ(d.info("CMF::TEXT::NAME"), "Ash");
    EXPECT_EQ(d.info("missing"), "");
    d.removeInfo(0);
    EXPECT_FALSE(d.hasInfo("CMF::TEXT::NAME"));
    d.removeInfo("missing");

    EXPECT_THROW(d.info(7), std::out_of_range);
    EXPECT_THROW(d.setInfo(-1, "x"), std::out_of_range);
    EXPECT_THROW(d.removeInfo(7), std::out_of_range);
    EXPECT_TRUE(d.infos().isEmpty());
}

TEST(MaterialDescriptor, MetaDataMembers) {
    NMaterialDescriptor d;
    EXPECT_TRUE(d.metaData().isNull());
    // Removing from null meta data still has an effect: null becomes an empty object, so isNull()
    // no longer holds afterwards.
    d.removeMetaData("absent");
    EXPECT_EQ(d.metaData().value(), json::object());

    d.setMetaData("k", vorn::json_wrapper(json(1)));
    // Setting a key again replaces its value, even with one of another type.
    d.setMetaData("k", vorn::json_wrapper(json("two")));
    EXPECT_EQ(d.metaData().value(), (json{{"k", "two"}}));
    EXPECT_EQ(d.metaData("k").value(), json("two"));
    EXPECT_TRUE(d.metaData("other").isNull());

    // What is handed out is a copy.
    vorn::json_wrapper copy = d.metaData();
    copy.set("k", vorn::json_wrapper(json(3)));
    EXPECT_EQ(d.metaData("k").value(), json("two"));

    d.removeMetaData("k");
    EXPECT_EQ(d.metaData().value(), json::object());
    // The whole document may be something other than an object; the two member calls below must
    // then leave the array as it is.
    d.setMetaData(vorn::json_wrapper(json::array({1})));
    d.setMetaData("k", vorn::json_wrapper(json(1)));  // not an object: nothing to add to
    d.removeMetaData("k");
    EXPECT_EQ(d.metaData().value(), json::array({1}));
}

TEST(MaterialDescriptor, SubMaterials) {
    EXPECT_FALSE(NMaterialDescriptor().isMultiMaterial());
    EXPECT_TRUE(NMaterialDescriptor().subMaterialIds().empty());
    const NMaterialDescriptor multi({MaterialId(4u), MaterialId(5u)});
    EXPECT_TRUE(multi.isMultiMaterial());
    EXPECT_EQ(multi.subMaterialIds().size(), 2u);
}

// ---- through the renderer core ----

namespace {

// Both texts are copied with strdup, so string literals can be passed. The next node is linked as
// given, so nested calls build the chain from front to back. The tests attach the result to a
// material and do not free it themselves.
vornMaterial_info* node(const char* key, const char* value, vornMaterial_info* next = nullptr) {
    auto* n = new vornMaterial_info;
    n->key = strdup(key);
    n->value = strdup(value);
    n->next = next;
    return n;
}

// Copies the texts, so the comparison is by content and in chain order. A material without a chain
// gives an empty vector.
std::vector<std::pair<std::string, std::string>> chain(const vornMaterial* m) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const vornMaterial_info* n = m->info; n; n = n->next) out.emplace_back(n->key, n->value);
    return out;
}

// A core session with "oak" (an information chain naming one key twice, meta data) and the
// multi-material "set" over oak and pine; the test RT API hands out its scene.
class MaterialApiTest : public ::testing::Test {
protected:
    MaterialApiTest() : api(&rt), manager(&api, nullptr, &graph) {
        vornScene_api& scene = session.api();
        scene.material_begin("oak", false);
        scene.material_end();
        scene.material_begin("pine", false);
        scene.material_end();
        scene.material_begin("set", false);
        scene.material_end();
        scene.end_scene();
        // The ids are chosen by the scene, so the materials are looked up by name and the tests
        // read the ids from them.
        oak = vorn_material_find(session.scene(), "oak");
        pine = vorn_material_find(session.scene(), "pine");
        set = vorn_material_find(session.scene(), "set");
        // The nested calls give the order "Oak", "Mill", "Red oak", with the first and last under
        // the same key.
        oak->info = node("CMF::TEXT::NAME", "Oak",
                         node("CMF::TEXT::VENDOR", "Mill", node("CMF::TEXT::NAME", "Red oak")));
        vorn_material_set_meta_data_text(session.scene(), oak, R"({"source": "scan", "size": [1, 2]})");
        const int32_t ids[2] = {oak->id, pine->id};
        // The order of this array is the order in which the descriptor must list the
        // sub-materials.
        vorn_material_sub_materials_set(session.scene(), set, ids, 2);
        rt.setScene(session.scene());
        graph.queue().addListener(&listener, EventType::MaterialDescriptionChanged);
    }

    // The order of declaration matters: graph and api are built on rt, and manager on api and
    // graph. Destruction runs the other way round, so manager and api go before what they point
    // to, and the session goes last.
    vorn_test::Session session;
    vorn_test::TestRtApi rt;
    nsg_test::TestSceneGraph graph{&rt};
    NMaterialApi api;
    NMaterialManager manager;
    nsg_test::RecordingListener listener;
    vornMaterial* oak = nullptr;
    vornMaterial* pine = nullptr;
    vornMaterial* set = nullptr;
};

}  // namespace

TEST_F(MaterialApiTest, DescriptorCopiesTheMaterial) {
    const auto d = api.descriptor(MaterialId(static_cast<unsigned>(oak->id)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id().toUint(), static_cast<unsigned>(oak->id));
    // Three chain nodes fold into two entries, because the descriptor keeps one text per key.
    EXPECT_EQ(d->infos().size(), 2);
    EXPECT_EQ(d->info(0), "Red oak");  // the later duplicate wins
    EXPECT_EQ(d->info(4), "Mill");
    EXPECT_EQ(d->metaData().value(), json::parse(R"({"source": "scan", "size": [1, 2]})"));
    EXPECT_FALSE(d->isMultiMaterial());
    EXPECT_EQ(api.materialName(MaterialId(static_cast<unsigned>(oak->id))), "oak");

    // Fetched through the manager this time, which must give the same kind of copy as the api.
    const auto multi = manager.descriptor(MaterialId(static_cast<unsigned>(set->id)));
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->isMultiMaterial());
    EXPECT_EQ(multi->subMaterialIds(),
              (std::vector<MaterialId>{MaterialId(static_cast<unsigned>(oak->id)),
                                       MaterialId(static_cast<unsigned>(pine->id))}));
    EXPECT_TRUE(multi->metaData().isNull());
    EXPECT_TRUE(multi->infos().isEmpty());
}

TEST_F(MaterialApiTest, UnknownIdGivesNothing) {
    const MaterialId unknown(9999u);
    EXPECT_FALSE(api.descriptor(unknown));
    EXPECT_EQ(api.materialName(unknown), "");
    NMaterialDescriptor d;
    d.setId(unknown);
    d.setInfo(0, "x");
    // The id alone makes the store fail, and it fails before any meta data is sent.
    EXPECT_FALSE(api.setDescriptor(d));
    EXPECT_TRUE(rt.metaDataCalls().empty());

    // Without a scene the lookups find nothing either.
    rt.setScene(nullptr);
    EXPECT_FALSE(api.descriptor(MaterialId(static_cast<unsigned>(oak->id))));
}

TEST_F(MaterialApiTest, SetDescriptorWritesTheChainInKeyOrder) {
    NMaterialDescriptor d;
    d.setId(MaterialId(static_cast<unsigned>(pine->id)));
    d.setInfo(0, "Pine");
    d.setInfo(1, "Yellow");
    d.setMetaData("grade", vorn::json_wrapper(json("A")));
    ASSERT_TRUE(api.setDescriptor(d));
    // NAME was set first, yet COLOR leads: the chain follows the sorted keys, not the order of the
    // calls.
    EXPECT_EQ(chain(pine), (std::vector<std::pair<std::string, std::string>>{{"CMF::TEXT::COLOR", "Yellow"},
                                                                             {"CMF::TEXT::NAME", "Pine"}}));
    // Each text is a copy of its own.
    const std::string& stored = d.infos().find("CMF::TEXT::NAME").value();
    // The chain has to own its texts, since the descriptor may be gone long before the material.
    EXPECT_NE(static_cast<const void*>(pine->info->next->value), static_cast<const void*>(stored.c_str()));
    EXPECT_NE(static_cast<const void*>(pine->info->key), static_cast<const void*>(pine->info->next->key));

    // The request is recorded when it is made but carried out on the render thread, so the count
    // of requests run is read only after waiting for that thread.
    const auto calls = rt.metaDataCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].materialId, pine->id);
    EXPECT_EQ(calls[0].document.value(), (json{{"grade", "A"}}));
    rt.waitForRenderThread();
    EXPECT_EQ(rt.metaDataRequestsRun(), 1);

    // Empty information leaves the material without a chain.
    NMaterialDescriptor empty;
    empty.setId(MaterialId(static_cast<unsigned>(pine->id)));
    // A store replaces the chain instead of merging into it: both texts written above disappear.
    ASSERT_TRUE(api.setDescriptor(empty));
    EXPECT_EQ(pine->info, nullptr);
}

TEST_F(MaterialApiTest, StoredChangesShowOnTheNextFetch) {
    const MaterialId id(static_cast<unsigned>(oak->id));
    auto d = manager.descriptor(id);
    d->setInfo(5, "Oiled");
    EXPECT_EQ(manager.descriptor(id)->info(5), "") << "not stored yet";
    manager.setDescriptor(*d);
    const auto again = manager.descriptor(id);
    EXPECT_EQ(again->info(5), "Oiled");
    EXPECT_EQ(again->info(0), "Red oak");
    // The count was three before as well, but with NAME twice. The fetch folded that pair into one
    // entry and the store added the new key, so NAME, VENDOR and the key of id 5 remain.
    EXPECT_EQ(chain(oak).size(), 3u);

    const auto heard = listener.heard();
    // One event for the single store; fetching and local edits post nothing.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, EventType::MaterialDescriptionChanged);
    EXPECT_EQ(heard[0].payload, id.toUint());
}

TEST_F(MaterialApiTest, ManagerPostsAlsoWhenNothingWasStored) {
    NMaterialDescriptor d;
    d.setId(MaterialId(4242u));
    // The api knows no such material, yet the event goes out with the id as payload. A listener
    // therefore can't take the event as proof that something changed.
    manager.setDescriptor(d);
    const auto heard = listener.heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].payload, 4242u);
    EXPECT_EQ(manager.materialName(MaterialId(4242u)), "");
    // Without a support object the call gives an invalid QVariant.
    EXPECT_FALSE(manager.forwardToSupport({1}).isValid());
}

TEST(MaterialManager, ForwardsToTheSupportObject) {
    struct Support : IMaterialSupport {
        QVariantList seen;
        QVariant call(const QVariantList& arguments) override {
            seen = arguments;
            return QVariant(int(arguments.size()) * 10);
        }
    } support;
    // Forwarding needs neither api nor scene graph, so both may be null here. Two arguments give 2
    // * 10 = 20, which shows that the support object's result is passed back.
    NMaterialManager manager(nullptr, &support, nullptr);
    EXPECT_EQ(manager.forwardToSupport({1, "a"}).toInt(), 20);
    EXPECT_EQ(support.seen, (QVariantList{1, "a"}));
}

TEST(MaterialCore, ClonesCopyTheChainAndMetaData) {
    vorn_test::Session session;
    vornScene_api& scene = session.api();
    scene.material_begin("a", false);
    scene.material_end();
    scene.end_scene();
    vornMaterial* a = vorn_material_find(session.scene(), "a");
    a->info = node("k", "v");
    vorn_material_set_meta_data_text(session.scene(), a, R"({"x": 1})");
    vornMaterial* b = vorn_material_clone(session.scene(), a, "b");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->info);
    // Nodes and texts must be separate memory, or changing one material's chain would reach into
    // the other's.
    EXPECT_NE(b->info, a->info);
    EXPECT_STREQ(b->info->key, "k");
    EXPECT_NE(b->info->key, a->info->key);
    EXPECT_EQ(b->get_meta_data().value(), (json{{"x", 1}}));
    EXPECT_EQ(vorn_material_from_id(*session.scene(), static_cast<unsigned>(b->id)), b);
    // This is what -1 becomes as an unsigned number; it must find nothing.
    EXPECT_EQ(vorn_material_from_id(*session.scene(), 0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(vorn_material_find(session.scene(), "none") == nullptr);
}
