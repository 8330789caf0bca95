// The converter's classes in-process: argument decoding, the collector, the sink, the progress
// meter, the context selection and the OBJ text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdio>

#include "convert_ifc.h"
#include "geometry_collector.h"
#include "ifc_output.h"
#include "import_args.h"
#include "model/io/model_import.h"
#include "process.h"
#include "services.h"
#include "solmere_test_paths.h"
#include "vectorization.h"

namespace {

using ifc_convert::ImportArgs;

std::string data(const std::string& name) {
    return std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/" + name;
}

std::string b64(const std::string& text) {
    const QByteArray b = QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

ImportArgs decode(std::vector<std::string> items) {
    std::vector<char*> argv = {const_cast<char*>("ifcconvert")};
    for (std::string& i : items) argv.push_back(i.data());
    return ImportArgs(static_cast<int>(argv.size()), argv.data());
}

TEST(ImportArgs, DecodesItemsAsTheProtocolSays) {
    struct Case {
        const char* what;
        std::vector<std::string> items;
        int key;
        std::string value;
    };
    const Case cases[] = {
        {"no blank: the digits are key and value", {"MTE="}, 11, "11"},
        {"a lone double quote is an empty item", {"\""}, 0, ""},
        {"quotes lose the first and the last byte", {"\"" + b64("11 /a.ifc") + "\""}, 11, "/a.ifc"},
        {"the last byte goes whatever it is", {"\"" + b64("12 /b.obj") + "x"}, 12, "/b.obj"},
        {"blanks after the first belong to the value",
         {b64("11 /my models/a  b.ifc ")},
         11,
         "/my models/a  b.ifc "},
        {"the later of two items wins", {b64("11 /first.ifc"), b64("11 /second.ifc")}, 11, "/second.ifc"},
        {"\"=\" ends the decoding", {"MTEgYWJj=ZGVm"}, 11, "abc"},
        {"\"-\" ends the decoding", {"MTEgYWJj-ZGVm"}, 11, "abc"},
        {"\"_\" ends the decoding", {"MTEgYWJj_ZGVm"}, 11, "abc"},
        {"a blank ends the decoding", {"MTEgYWJj ZGVm"}, 11, "abc"},
        {"a lone leftover character adds no byte", {"MTEgYWJjZ"}, 11, "abc"},
        {"two leftover characters add one byte", {"MTEgYWJjZA"}, 11, "abcd"},
        {"a leading blank stores under key 0", {b64(" x y")}, 0, "x y"},
        {"a word key stores under key 0", {b64("path /c.ifc")}, 0, "/c.ifc"},
        {"atoi reads a sign and stops at the first non-digit", {b64("+12x /d.obj")}, 12, "/d.obj"},
    };
    for (const Case& c : cases) {
        const ImportArgs args = decode(c.items);
        ASSERT_TRUE(args.hasKey(c.key)) << c.what;
        EXPECT_EQ(args.getString(c.key, "default"), c.value) << c.what;
    }
    EXPECT_FALSE(decode({}).hasKey(0));
    EXPECT_EQ(decode({}).getString(11, "-"), "-");
    EXPECT_EQ(ifc_convert::base64_decode("AAAA"), std::string(3, '\0'));
    EXPECT_EQ(ifc_convert::base64_decode("/+8="), "\xFF\xEF");
}

TEST(ImportArgs, DecodesEveryListTheMainProgramEncodes) {
    const QString inputs[] = {QStringLiteral("/tmp/a.ifc"),
                              QStringLiteral("/home/ö ü/Bäu mit Leerzeichen.ifc"),
                              QStringLiteral("/d/ 中文 /x  y.ifc"), QStringLiteral("/e/\"quoted\".ifc")};
    const QString outputs[] = {QStringLiteral("/tmp/o.obj"), QStringLiteral("/tmp/obrantImport-x y/é.obj"),
                               QStringLiteral("/tmp/ab")};
    for (const QString& in : inputs)
        for (const QString& out : outputs) {
            std::vector<std::string> items;
            for (const QString& a : ifc_converter_arguments(in, out)) items.push_back(a.toStdString());
            const ImportArgs args = decode(items);
            EXPECT_EQ(args.getString(11, "-"), in.toUtf8().toStdString());
            EXPECT_EQ(args.getString(12, "-"), out.toUtf8().toStdString());
            EXPECT_EQ(args.getString(0, ""), "3");
            EXPECT_EQ(args.getString(1, ""), "1");
        }
}

ifc_sdk::Point3d pt(double x, double y, double z) {
    return {x, y, z};
}

TEST(IfcGeometryCollector, KeepsTrianglesInTheFirstRecordOfTheEntityBeingDrawn) {
    ifc_sdk::File file;
    const ifc_sdk::ObjectId a = file.id(1), b = file.id(2), c = file.id(3);
    const ifc_sdk::Vector3d n{0, 0, 1};
    struct Case {
        const char* what;
        std::function<void(ifc_convert::IfcGeometryCollector&)> draw;
        std::vector<std::pair<std::int64_t, std::size_t>> records;  // after removing empty ones
    };
    const auto tri = [&](ifc_convert::IfcGeometryCollector& g) {
        g.addTriangle(pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0), n);
    };
    const Case cases[] = {
        {"a product drawn twice is one record with all its triangles",
         [&](auto& g) {
             g.beginEntity(a), tri(g), g.endEntity();
             g.beginEntity(b), tri(g), g.endEntity();
             g.beginEntity(a), tri(g), tri(g), g.endEntity();
         },
         {{1, 3}, {2, 1}}},
        {"a triangle with no open entity is dropped",
         [&](auto& g) {
             tri(g);
             g.beginEntity(a), g.endEntity();
             tri(g);
         },
         {}},
        {"nested entities collect into the inner one, then the outer again",
         [&](auto& g) {
             g.beginEntity(a), tri(g);
             g.beginEntity(c), tri(g), tri(g), g.endEntity();
             tri(g), g.endEntity();
         },
         {{1, 2}, {3, 2}}},
        {"ids of another file are other entities",
         [&](auto& g) {
             ifc_sdk::File other;
             g.beginEntity(other.id(1)), tri(g), g.endEntity();
             g.beginEntity(a), g.endEntity();
         },
         {{1, 1}}},
    };
    for (const Case& cs : cases) {
        ifc_convert::IfcGeometryCollector g;
        cs.draw(g);
        g.removeEmptyRecords();
        ASSERT_EQ(g.records().size(), cs.records.size()) << cs.what;
        for (std::size_t i = 0; i < cs.records.size(); ++i) {
            EXPECT_EQ(g.records()[i].id.handle, cs.records[i].first) << cs.what;
            EXPECT_EQ(g.records()[i].triangles.size(), cs.records[i].second) << cs.what;
        }
    }
    ifc_convert::IfcGeometryCollector g;
    g.beginEntity(a);
    g.addTriangle(pt(0.1, -0.0, 1e20), pt(1, 2, 3), pt(4, 5, 6), {0.5, 0, 0});
    ASSERT_EQ(g.records().size(), 1u);
    EXPECT_EQ(g.records()[0].triangles[0].v[0][0], 0.1f);  // stored as the nearest float
    EXPECT_TRUE(std::signbit(g.records()[0].triangles[0].v[0][1]));
    g.clear();
    EXPECT_TRUE(g.records().empty());
    tri(g);  // the stack went with the clear
    EXPECT_TRUE(g.records().empty());
}

TEST(OdGiConveyorGeometryDumper, TurnsThreePointPolygonsIntoTriangles) {
    ifc_sdk::File file;
    auto collector = std::make_shared<ifc_convert::IfcGeometryCollector>();
    auto sink = ifc_convert::createSink(collector);
    collector->beginEntity(file.id(5));
    const ifc_sdk::Point3d tri[3] = {pt(0, 0, 0), pt(2, 0, 0), pt(0, 2, 0)};
    const ifc_sdk::Point3d line[3] = {pt(0, 0, 0), pt(1, 1, 1), pt(3, 3, 3)};
    const ifc_sdk::Point3d quad[4] = {pt(0, 0, 0), pt(1, 0, 0), pt(1, 1, 0), pt(0, 1, 0)};
    const ifc_sdk::Vector3d given{0, 3, 0};
    sink->polygonOut(3, tri, nullptr);
    sink->polygonOut(3, line, nullptr);
    sink->polygonOut(3, tri, &given);
    sink->polygonOut(4, quad, nullptr);
    sink->polygonOut(2, quad, nullptr);
    const auto& t = collector->records().at(0).triangles;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ((std::array<float, 3>{t[0].n[0], t[0].n[1], t[0].n[2]}), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ((std::array<float, 3>{t[1].n[0], t[1].n[1], t[1].n[2]}), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ((std::array<float, 3>{t[2].n[0], t[2].n[1], t[2].n[2]}), (std::array<float, 3>{0, 3, 0}));
    EXPECT_EQ(t[0].v[1][0], 2.0f);  // corners keep their order
}

TEST(OdExIfcHostAppProgressMeter, PrintsWhenTheStepPassesSevenTenthsOfAPercent) {
    ifc_convert::OdExIfcHostAppProgressMeter meter;
    testing::internal::CaptureStdout();
    meter.start(L"Loading");
    meter.setLimit(1000);
    for (int i = 0; i < 40; ++i) meter.step();
    meter.stop();
    meter.setLimit(0);
    for (int i = 0; i < 10; ++i) meter.step();
    meter.setDisabled(true);
    meter.setLimit(10);
    for (int i = 0; i < 10; ++i) meter.step();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        out,
        "------- Started Loading\nMeter Limit: 1000\nProgress: 0.70%\nProgress: 1.40%\nProgress: 2.20%\n"
        "Progress: 2.90%\nProgress: 3.70%\n------- Stopped\nMeter Limit: 0\n");
    EXPECT_EQ(meter.count(), 10);  // a disabled meter still counts
}

class IfcKitFile : public ::testing::Test {
protected:
    void SetUp() override {
        services.meter().setDisabled(true);
        ifc_sdk::initialize(services);
    }
    void TearDown() override { ifc_sdk::uninitialize(); }
    std::unique_ptr<ifc_sdk::File> load(const std::string& name) {
        auto f = std::make_unique<ifc_sdk::File>();
        EXPECT_EQ(f->readFile(data(name)), 0);
        EXPECT_EQ(f->composeEntities(), 0);
        return f;
    }
    static std::vector<std::int64_t> handles(const std::vector<ifc_sdk::ObjectId>& ids) {
        std::vector<std::int64_t> h;
        for (const auto& id : ids) h.push_back(id.handle);
        return h;
    }
    ifc_convert::MyServices services;
};

TEST_F(IfcKitFile, SelectsModelContextsAndBodySubContexts) {
    struct Case {
        const char* file;
        std::vector<std::int64_t> selection;
    };
    const Case cases[] = {
        // Axis, Body and Box beside a plan context: the model context and its Body.
        {"wall_ifc4_metre.ifc", {20, 24}},
        // "model" in lower case is not selected, its Body is; "body" is not; a context without a
        // readable type is skipped with its sub-contexts.
        {"contexts_lowercase.ifc", {23}},
        {"contexts_two_models.ifc", {20, 24, 30, 31}},
        {"wall_ifc2x3.ifc", {20}},
    };
    for (const Case& c : cases) {
        const auto f = load(c.file);
        const auto extent = f->extent("IfcGeometricRepresentationContext");
        ASSERT_TRUE(extent) << c.file;
        EXPECT_EQ(handles(ifc_convert::select_contexts(*f, *extent)), c.selection) << c.file;
    }
}

TEST_F(IfcKitFile, ShapeRepresentationsDrawIntoTheirProduct) {
    const auto f = load("wall_ifc4_metre.ifc");
    auto collector = std::make_shared<ifc_convert::IfcGeometryCollector>();
    auto device = ifc_convert::GsSimpleDevice::createObject(collector);
    ifc_convert::SimpleView& view = device->view();
    const ifc_sdk::Point3d tri[3] = {pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0)};
    const auto draw = [&](std::int64_t handle, const std::function<void()>& inside) {
        view.beginDrawable(f->id(handle));
        inside();
        view.endDrawable(f->id(handle));
    };
    const auto polygon = [&] { view.polygon(3, tri, nullptr); };
    collector->beginEntity(f->id(1));  // left over from an earlier pass
    view.beginUpdate();
    draw(60, polygon);  // a representation with no product open: dropped
    draw(40, [&] {      // a product with two representations: one record
        draw(60, polygon);
        draw(70, [&] { polygon(), polygon(); });
    });
    view.beginDrawable(ifc_sdk::ObjectId{});  // no instance behind it: no record of its own
    polygon();
    view.endDrawable(ifc_sdk::ObjectId{});
    collector->removeEmptyRecords();
    ASSERT_EQ(collector->records().size(), 1u);
    EXPECT_EQ(collector->records()[0].id, f->id(40));
    EXPECT_EQ(collector->records()[0].triangles.size(), 3u);

    // A whole pass through the kit: one record for the wall, its Body only.
    device->update(*f);
    EXPECT_TRUE(collector->records().empty());  // a pass starts afresh; nothing selected, nothing drawn
    ASSERT_EQ(f->setContextSelection(
                  ifc_convert::select_contexts(*f, *f->extent("IfcGeometricRepresentationContext"))),
              0);
    device->update(*f);
    collector->removeEmptyRecords();
    ASSERT_EQ(collector->records().size(), 1u);
    EXPECT_EQ(collector->records()[0].triangles.size(), 12u);
}

ifc_convert::IfcTriangle triangle(float a, float b, float c) {
    return {{{a, b, c}, {a + 1, b, c}, {a, b + 1, c}}, {0, 0, 1}};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

TEST_F(IfcKitFile, WritesTheObjLayout) {
    const std::string head =
        "\n#########\n## Generated with Vantor IFC to Obj Converter - Tarvell\n#########\no IFC.obj\ng "
        "default\n";
    EXPECT_EQ(ifc_convert::obj_text({}), head);

    const auto f = load("wall_ifc4_metre.ifc");
    std::vector<ifc_convert::IfcEntityRecord> records = {{f->id(40), {triangle(0.1f, -0.0f, 2)}},
                                                         {f->id(1), {triangle(3, 4, 5), triangle(-6, 7, 8)}}};
    const std::vector<std::string> l = lines(ifc_convert::obj_text(records));
    ASSERT_EQ(l.size(), 27u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[4], "o IFC.obj");
    EXPECT_EQ(l[5], "g default");
    EXPECT_EQ(l[6], "v 0.1000000015 -0.0000000000 2.0000000000");
    EXPECT_EQ(l[7], "v 1.1000000238 -0.0000000000 2.0000000000");
    EXPECT_EQ(l[14], "v -6.0000000000 8.0000000000 8.0000000000");
    for (int i = 6; i < 15; ++i) EXPECT_EQ(l[i].rfind("v ", 0), 0u) << i;
    for (int i = 15; i < 18; ++i) EXPECT_EQ(l[i], "vn 0.0000000000 0.0000000000 1.0000000000") << i;
    EXPECT_EQ(l[18], "g Wall A:2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(l[19], "usemtl Wall A:2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(l[20], "s off");
    EXPECT_EQ(l[21], "f 1//1 2//1 3//1");
    EXPECT_EQ(l[22], "g Project:0YvctVUKr0kugbFTf53O9L");
    EXPECT_EQ(l[25], "f 4//2 5//2 6//2");
    EXPECT_EQ(l[26], "f 7//3 8//3 9//3");
    EXPECT_EQ(ifc_convert::obj_text(records).find('\r'), std::string::npos);

    EXPECT_EQ(ifc_convert::obj_number(-0.0f), "-0.0000000000");
    EXPECT_EQ(ifc_convert::obj_number(12000.0f), "12000.0000000000");
    EXPECT_EQ(ifc_convert::obj_number(1e20f), "100000002004087734272.0000000000");
}

TEST_F(IfcKitFile, LabelsEntitiesByNameOrTypeAndGlobalId) {
    const auto wall4 = load("wall_ifc4_metre.ifc");
    const auto wall2 = load("wall_ifc2x3.ifc");
    EXPECT_EQ(ifc_convert::entityLabel(wall4->id(40)), "Wall A:2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(ifc_convert::entityLabel(wall2->id(40)), "IfcWallStandardCase:3vB2YO$MX4xv5uCqZZG05x");
    // An instance without a GlobalId gets the unset marker; no instance, empty texts.
    EXPECT_EQ(ifc_convert::entityLabel(wall4->id(22)), "IfcCartesianPoint:\xFF");
    EXPECT_EQ(ifc_convert::entityLabel(wall4->id(12345)), ":\xFF");
}

TEST_F(IfcKitFile, ReportsFailuresWithTheirMessages) {
    TempFolder dir;
    struct Case {
        std::string input, output;
        QString message;
    };
    const Case cases[] = {
        {dir.file("missing.ifc"), dir.file("a.obj"), "Error loading file: Can't open file"},
        {"-", dir.file("a.obj"), "Error loading file: Can't open file"},
        {data("schema_ifc4x3.ifc"), dir.file("a.obj"), "Error loading file: Unsupported file version"},
        {data("wall_ifc4_metre.ifc"), dir.file("no/such/folder/a.obj"),
         QString::fromStdString("Error loading file: Could not write " + dir.file("no/such/folder/a.obj"))},
        // The target is a folder: the written file cannot take its place.
        {data("wall_ifc4_metre.ifc"), dir.path(),
         QString::fromStdString("Error loading file: Could not write " + dir.path())},
    };
    // Larger than the kit reads: refused before it is read (a sparse file costs no space).
    TempFolder big;
    {
        std::FILE* f = std::fopen(big.file("huge.ifc").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), (off_t(2) << 30) + 1), 0);
        std::fclose(f);
    }
    const Case too_large = {big.file("huge.ifc"), dir.file("a.obj"), "Error loading file: File too large"};
    ifc_sdk::uninitialize();
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(too_large);
    for (const Case& c : all) {
        ifc_convert::IfcObjOutput output(c.output);
        testing::internal::CaptureStdout();
        const ifc_convert::ConversionResult r = ifc_convert::convert_ifc(c.input, output);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.message, c.message) << c.input;
        EXPECT_TRUE(dir.entries().empty()) << c.input;  // no OBJ and no partial file
    }
    EXPECT_FALSE(ifc_sdk::isInitialized());  // the kit was shut down after each failure

    ifc_convert::IfcObjOutput output(dir.file("wall.obj"));
    testing::internal::CaptureStdout();
    const ifc_convert::ConversionResult r = ifc_convert::convert_ifc(data("wall_ifc4_metre.ifc"), output);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"wall.obj"});
    ifc_sdk::initialize(services);
}

}  // namespace
