#include <gtest/gtest.h>

#include <QTextStream>
#include <stdexcept>

#include "NsgCMF.h"
#include "scene_graph_support.h"

using namespace nsg;

namespace {

NCMFSchema::LoadInfo loadText(const QString& text) {
    QString copy = text;
    QTextStream in(&copy);
    return NCMFSchema::load(in);
}

// A file with the given attribute objects (JSON text, comma separated).
QString file(const QString& attributes, const QString& version = "1") {
    return QString(R"({"version": %1, "schemaName": "S", "attributes": [%2]})").arg(version, attributes);
}

}  // namespace

TEST(CMFSchema, DefaultRoundTripsThroughItsFile) {
    const NCMFSchema def = NCMFSchema::defaultSchema();
    QString text;
    QTextStream out(&text);
    def.save(out);
    out.flush();
    EXPECT_TRUE(text.contains("\n    \"attributes\": [")) << text.toStdString();  // indented, sorted keys
    EXPECT_LT(text.indexOf("\"attributes\""), text.indexOf("\"schemaName\""));
    EXPECT_LT(text.indexOf("\"schemaName\""), text.indexOf("\"version\""));

    const auto info = loadText("// my schema\n" + text);  // text before the first brace is ignored
    ASSERT_EQ(info.status, 0) << info.error.toStdString();
    ASSERT_TRUE(info.schema);
    EXPECT_TRUE(info.error.isEmpty());
    EXPECT_TRUE(info.warnings.isEmpty());
    EXPECT_EQ(info.schema->name(), "default");
    EXPECT_EQ(info.schema->attributes(), def.attributes());
    ASSERT_EQ(def.attributes().size(), 7u);
    EXPECT_EQ(def.attributes()[5].name, "Reference Image");
    EXPECT_EQ(def.attributes()[5].kind, 1);
}

TEST(CMFSchema, FailuresNameTheirReason) {
    const struct {
        QString text;
        QString errorStart;
    } cases[] = {
        {"no json here", "File does not contain a valid json. Error: "},
        {"[1, 2]", "File does not contain a valid json. Error: "},  // nothing from a brace on
        {"x {\"version\": 1,", "File does not contain a valid json. Error: "},
        {file(R"({"name": "A", "kind": 0, "visible": true})", "2"),
         "File format version is too old or unknown"},
        {file(R"({"name": "A", "kind": 0, "visible": true})", "\"1\""),
         "File format version is too old or unknown"},
        {file(R"({"name": "A", "kind": 0, "visible": true})", "1.5"),
         "File format version is too old or unknown"},
        {R"({"schemaName": "S", "attributes": [{"name": "A", "kind": 0, "visible": true}]})",
         "File format version is too old or unknown"},
        {file(""), "Schema attributes are incorrectly formatted"},
        {file("3"), "Schema attributes are incorrectly formatted"},
        {R"({"version": 1, "attributes": [{"name": "A", "kind": 0, "visible": true}]})",
         "Schema has no saved name"},
        {file(R"({"kind": 0, "visible": true})"),
         "The display name of an attribute is absent or is not a string."},
        {file(R"({"name": "A", "kind": "0", "visible": true})"),
         "The kind of an attribute is absent or is not encoded as a number."},
        {file(R"({"name": "A", "kind": 2})"),
         "The visibility of an attribute is absent or is not a boolean."},
        {file(R"({"name": "A|B", "kind": 0, "visible": true}, {"name": "AB", "kind": 0, "visible": true})"),
         "Two attributes have identical names: AB."},
    };
    for (const auto& c : cases) {
        const auto info = loadText(c.text);
        EXPECT_EQ(info.status, 2) << c.text.toStdString();
        EXPECT_FALSE(info.schema) << c.text.toStdString();
        EXPECT_TRUE(info.error.startsWith(c.errorStart))
            << c.text.toStdString() << " -> " << info.error.toStdString();
    }
}

TEST(CMFSchema, AttributesAreReadAsTheKindsAllow) {
    const auto info = loadText(file(R"({"name": "No|tes", "kind": 0, "visible": false},
                                        {"name": "notes", "kind": -1, "visible": true, "extra": 1},
                                        {"name": "Odd", "kind": 9},
                                        {"name": "Swatch", "kind": 4, "visible": true})"));
    ASSERT_EQ(info.status, 0) << info.error.toStdString();
    ASSERT_EQ(info.warnings.size(), 1);
    EXPECT_EQ(info.warnings[0],
              "Material Information Schema \"S\" includes properties with invalid types, properties will be "
              "hidden.");
    const auto& a = info.schema->attributes();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], NCMFAttribute("Notes", false, 0));
    EXPECT_EQ(a[1], NCMFAttribute("notes", true, -1));
    EXPECT_TRUE(NCMFAttribute::isExportable(a[1].kind));
    EXPECT_TRUE(NCMFAttribute::isColorValue(a[2].kind));
    EXPECT_FALSE(NCMFAttribute::isExportable(a[2].kind));

    // Warnings collected before a failure stay with the failed result.
    const auto failed = loadText(file(R"({"name": "Odd", "kind": 9}, {"name": "X", "kind": 1})"));
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.warnings.size(), 1);
}

TEST(CMFSchema, KindPredicates) {
    for (int kind = -2; kind <= 9; ++kind) {
        EXPECT_EQ(NCMFAttribute::isColorValue(kind), kind >= 3 && kind <= 6) << kind;
        EXPECT_EQ(NCMFAttribute::isExportable(kind), kind < 1 || kind > 7) << kind;
    }
}

TEST(CMFSchema, NameLookupSkipsTheGivenPosition) {
    const NCMFSchema def = NCMFSchema::defaultSchema();
    EXPECT_FALSE(def.hasAttributeWithName("Color", 1));
    EXPECT_TRUE(def.hasAttributeWithName("Color", -1));
    EXPECT_FALSE(def.hasAttributeWithName("color", -1));
}

TEST(CMFManager, SetSchemaPostsOneEventEachTime) {
    nsg_test::TestSceneGraph graph;
    NCMFManager manager(&graph);
    nsg_test::RecordingListener listener;
    graph.queue().addListener(&listener, EventType::CMFSchemaChanged);
    EXPECT_EQ(manager.schema().name(), "default");

    manager.setSchema(manager.schema());
    EXPECT_EQ(listener.count(), 1u);
    EXPECT_EQ(manager.schema().attributes().size(), 7u);

    manager.setSchema(NCMFSchema("mine", {{"A", true, 0}, {"A", false, 3}}));  // not checked
    EXPECT_EQ(listener.count(), 2u);
    EXPECT_EQ(manager.schema().name(), "mine");
    EXPECT_EQ(manager.schema().attributes().size(), 2u);
    EXPECT_EQ(manager.builtInSchema().name(), "default");
}

TEST(CMFKeys, TableAndUnknownIds) {
    EXPECT_EQ(cmfKeyNames.size(), 7u);
    EXPECT_EQ(cmfKeyNames.at(0), "CMF::TEXT::NAME");
    EXPECT_EQ(cmfKeyNames.at(3), "CMF::TEXT::FINISH");
    EXPECT_EQ(cmfKeyNames.at(6), "CMF::IMAGE::THUMBNAIL");
    for (int id : {7, -1}) {
        try {
            cmfKeyNames.at(id);
            ADD_FAILURE() << id;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid map<K, T> key");
        }
    }
}
