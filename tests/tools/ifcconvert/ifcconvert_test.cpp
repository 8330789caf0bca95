// The converter's classes in-process: argument decoding, the collector, the sink, the progress
// meter, the context selection and the OBJ text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert_ifc.h"
#include "geometry_collector.h"
#include "ifc_output.h"
#include "import_args.h"
#include "io/model_import.h"
#include "process.h"
#include "services.h"
#include "small_disk.h"
#include "solmere_test_paths.h"
#include "vectorization.h"

namespace {

using ifc_convert::ImportArgs;

std::string data(const std::string& name) {
    return std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/" + name;
}

// The byte count goes in explicitly, so the text is encoded to its full length whatever bytes it
// holds. The result uses the standard alphabet with "=" padding.
std::string b64(const std::string& text) {
    const QByteArray b = QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The items come by value because argv needs writable char pointers into them. They are gone once
// the call returns, while the tests query the result afterwards, so ImportArgs has to hold its own
// copies. The program name takes slot 0 as in a real command line. No null pointer ends the array;
// the count alone bounds it.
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
    // The cases written as literal text share their first eight characters, which alone give key
    // 11 and "abc". Any longer value would mean that the decoder read on past the character that
    // should have stopped it, or took a byte from too few leftover bits: one character carries 6
    // bits and yields nothing, two carry 12 and yield one byte.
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
        // Checked before the value, since getString falls back to its default for a missing key
        // and would blur a lost key with a wrong value.
        ASSERT_TRUE(args.hasKey(c.key)) << c.what;
        EXPECT_EQ(args.getString(c.key, "default"), c.value) << c.what;
    }
    // Without items nothing is stored, not even under key 0. That differs from the lone quote
    // above, which does store an empty text there.
    EXPECT_FALSE(decode({}).hasKey(0));
    EXPECT_EQ(decode({}).getString(11, "-"), "-");
    // The expected text is built with a count because a plain literal of zero bytes would be taken
    // as ending at the first one.
    EXPECT_EQ(ifc_convert::base64_decode("AAAA"), std::string(3, '\0'));
    // Covers the two alphabet characters that are neither letters nor digits. The values 63, 62
    // and 60 make the bits 111111 111110 111100; the first sixteen are FF EF and the two left over
    // are dropped.
    EXPECT_EQ(ifc_convert::base64_decode("/+8="), "\xFF\xEF");
}

// Ties the two ends of the protocol together: the list built by ifc_converter_arguments must come
// back unchanged through ImportArgs, with the input under key 11 and the output under key 12. A
// change to the encoding on either side has to be made on both. The paths hold what is easily lost
// on the way: double blanks, quotes and letters beyond ASCII.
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
            // Compared as UTF-8 bytes, the form in which toStdString handed the arguments over.
            EXPECT_EQ(args.getString(11, "-"), in.toUtf8().toStdString());
            EXPECT_EQ(args.getString(12, "-"), out.toUtf8().toStdString());
            // Keys 0 and 1 carry the same fixed values whatever the paths are.
            EXPECT_EQ(args.getString(0, ""), "3");
            EXPECT_EQ(args.getString(1, ""), "1");
        }
}

ifc_sdk::Point3d pt(double x, double y, double z) {
    return {x, y, z};
}

TEST(IfcGeometryCollector, KeepsTrianglesInTheFirstRecordOfTheEntityBeingDrawn) {
    // Nothing is read into this file; the collector tests need only ids that differ in their
    // handle.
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
             // Product 1 gets one triangle here and two when it is opened again below, three in
             // one record. That record keeps its place ahead of product 2, so the order is that of
             // first opening.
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
             // The outer entity gets one triangle before the inner one opens and one after it
             // closes, the inner one two. Ending an entity must therefore return to the one below
             // it on the stack, not leave none open.
             g.beginEntity(a), tri(g);
             g.beginEntity(c), tri(g), tri(g), g.endEntity();
             tri(g), g.endEntity();
         },
         {{1, 2}, {3, 2}}},
        {"ids of another file are other entities",
         [&](auto& g) {
             // This file is destroyed when the lambda returns, so the checks after it read just
             // the handle stored in the record's id.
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
    // At 5.4 million a float can only step by 0.5, so a detour through single precision would
    // change the first coordinate visibly. The minus zero is checked by its sign bit below,
    // because -0.0 compares equal to 0.0; the sign also shows in the OBJ text.
    g.addTriangle(pt(5439123.4567, -0.0, 1e20), pt(1, 2, 3), pt(4, 5, 6), {0.5, 0, 0});
    ASSERT_EQ(g.records().size(), 1u);
    // Kept in double precision: surveyed coordinates keep their millimetres.
    EXPECT_EQ(g.records()[0].triangles[0].v[0][0], 5439123.4567);
    EXPECT_TRUE(std::signbit(g.records()[0].triangles[0].v[0][1]));
    // Entity 1 is still open here. Clearing has to drop the stack of open entities with the
    // records, or the next triangle would be put under an entity of the earlier pass.
    g.clear();
    EXPECT_TRUE(g.records().empty());
    tri(g);  // the stack went with the clear
    EXPECT_TRUE(g.records().empty());
}

TEST(IfcGeometryCollector, GivesEachTriangleTheStyleOfItsItem) {
    ifc_sdk::File file;
    ifc_convert::IfcGeometryCollector g;
    ifc_sdk::SurfaceStyle frame, pane;
    frame.present = pane.present = true;
    frame.name = "Frame";
    pane.name = "Pane";
    pane.transparency = 0.7;
    const auto tri = [&] { g.addTriangle(pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0), {0, 0, 1}); };
    g.beginEntity(file.id(1));
    tri();  // before any style: style 0, none
    g.setStyle(frame), tri();
    g.setStyle(pane), tri();
    g.setStyle(frame), tri();  // the same style again is the same entry
    g.endEntity();
    g.beginEntity(file.id(2));
    tri();  // a new entity starts without a style
    g.endEntity();
    // Entry 0 is the empty style and is there from the start; the frame becomes 1 and the pane 2.
    // Setting the frame again finds entry 1 instead of adding a fourth.
    ASSERT_EQ(g.styles().size(), 3u);
    EXPECT_FALSE(g.styles()[0].present);
    std::vector<std::uint32_t> styles;
    for (const auto& r : g.records())
        for (const auto& t : r.triangles) styles.push_back(t.style);
    // The first four indices belong to entity 1, the last to entity 2. That last 0 shows that the
    // frame, still set when entity 1 ended, does not carry over.
    EXPECT_EQ(styles, (std::vector<std::uint32_t>{0, 1, 2, 1, 0}));
    g.addNote({ifc_sdk::DrawNote::cut_failed, file.id(1), file.id(9), "why"});
    EXPECT_EQ(g.notes().size(), 1u);
    g.clear();
    EXPECT_TRUE(g.notes().empty());
    // Clearing keeps the empty entry 0, so a triangle's default style index stays valid in the
    // next pass.
    EXPECT_EQ(g.styles().size(), 1u);
}

TEST(OdGiConveyorGeometryDumper, TurnsThreePointPolygonsIntoTriangles) {
    ifc_sdk::File file;
    auto collector = std::make_shared<ifc_convert::IfcGeometryCollector>();
    auto sink = ifc_convert::createSink(collector);
    // The sink only passes triangles on; without an open entity the collector would drop them.
    collector->beginEntity(file.id(5));
    const ifc_sdk::Point3d tri[3] = {pt(0, 0, 0), pt(2, 0, 0), pt(0, 2, 0)};
    const ifc_sdk::Point3d line[3] = {pt(0, 0, 0), pt(1, 1, 1), pt(3, 3, 3)};
    const ifc_sdk::Point3d quad[4] = {pt(0, 0, 0), pt(1, 0, 0), pt(1, 1, 0), pt(0, 1, 0)};
    const ifc_sdk::Vector3d given{0, 3, 0};
    // Without a normal the sink works one out from the corners: the edges (2,0,0) and (0,2,0) have
    // the cross product (0,0,4), which becomes the unit vector (0,0,1).
    sink->polygonOut(3, tri, nullptr);
    // The three corners lie on one line, so the cross product is zero. The triangle is kept with a
    // zero normal, where dividing by the length would give numbers that are none.
    sink->polygonOut(3, line, nullptr);
    // A normal that is handed in is stored as it is, length 3 included.
    sink->polygonOut(3, tri, &given);
    // Polygons of four and of two points add nothing, which leaves three triangles from five
    // calls.
    sink->polygonOut(4, quad, nullptr);
    sink->polygonOut(2, quad, nullptr);
    const auto& t = collector->records().at(0).triangles;
    ASSERT_EQ(t.size(), 3u);
    using normal = std::array<double, 3>;
    EXPECT_EQ((normal{t[0].n[0], t[0].n[1], t[0].n[2]}), (normal{0, 0, 1}));
    EXPECT_EQ((normal{t[1].n[0], t[1].n[1], t[1].n[2]}), (normal{0, 0, 0}));
    EXPECT_EQ((normal{t[2].n[0], t[2].n[1], t[2].n[2]}), (normal{0, 3, 0}));
    EXPECT_EQ(t[0].v[1][0], 2.0);  // corners keep their order
}

// On the error output: the standard output carries nothing of a conversion.
TEST(OdExIfcHostAppProgressMeter, PrintsWhenTheStepPassesSevenTenthsOfAPercent) {
    ifc_convert::OdExIfcHostAppProgressMeter meter;
    testing::internal::CaptureStderr();
    meter.start(L"Loading");
    meter.setLimit(1000);
    // With a limit of 1000 a step is 0.1 percent. The lines come at steps 7, 14, 22, 29 and 37, so
    // the gaps are 7 or 8 steps. Multiples of 0.7 have no exact binary form, and rearranging the
    // percent arithmetic or its comparison can move a line by one step.
    for (int i = 0; i < 40; ++i) meter.step();
    meter.stop();
    // A limit of zero gives no percentage to work out; the ten steps must pass without a progress
    // line.
    meter.setLimit(0);
    for (int i = 0; i < 10; ++i) meter.step();
    // From here on nothing is printed, not even the line for the new limit, which is why the
    // expected text ends with the limit of 0.
    meter.setDisabled(true);
    meter.setLimit(10);
    for (int i = 0; i < 10; ++i) meter.step();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        out,
        "------- Started Loading\nMeter Limit: 1000\nProgress: 0.70%\nProgress: 1.40%\nProgress: 2.20%\n"
        "Progress: 2.90%\nProgress: 3.70%\n------- Stopped\nMeter Limit: 0\n");
    // The count covers the last ten steps, not the sixty made in the whole test.
    EXPECT_EQ(meter.count(), 10);  // a disabled meter still counts
}

// Runs each test between starting and shutting down the kit, with the progress meter silenced. The
// services are a member, so they outlive the shutdown in TearDown. The files a test loads are
// locals of its body and are gone before that.
class IfcKitFile : public ::testing::Test {
protected:
    void SetUp() override {
        services.meter().setDisabled(true);
        ifc_sdk::initialize(services);
    }
    void TearDown() override { ifc_sdk::uninitialize(); }
    // Reading comes before composing, and both return 0 on success. The checks here do not stop
    // the test, so a file that failed to load is still returned and later checks fail as well.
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
        {"contexts_two_models.ifc", {20, 24, 30, 31}},
        {"wall_ifc2x3.ifc", {20}},
        // Without a context of type "Model" (here "model" and one without a type; older exports
        // say "Design") every three-dimensional context is drawn with its Body sub-contexts.
        {"contexts_lowercase.ifc", {20, 23, 24, 30, 31}},
        {"contexts_design.ifc", {20}},
    };
    for (const Case& c : cases) {
        const auto f = load(c.file);
        const auto extent = f->extent("IfcGeometricRepresentationContext");
        // The extent is dereferenced in the next line, so a missing one must end the test here.
        ASSERT_TRUE(extent) << c.file;
        // The lists are compared element by element, so the order of the selected contexts counts
        // as well as their handles.
        EXPECT_EQ(handles(ifc_convert::select_contexts(*f, *extent)), c.selection) << c.file;
    }
}

TEST_F(IfcKitFile, ShapeRepresentationsDrawIntoTheirProduct) {
    const auto f = load("wall_ifc4_metre.ifc");
    auto collector = std::make_shared<ifc_convert::IfcGeometryCollector>();
    auto device = ifc_convert::GsSimpleDevice::createObject(collector);
    ifc_convert::SimpleView& view = device->view();
    const ifc_sdk::Point3d tri[3] = {pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0)};
    // Opens and closes the drawable around the given drawing, so nested calls keep the begin and
    // end calls paired.
    const auto draw = [&](std::int64_t handle, const std::function<void()>& inside) {
        view.beginDrawable(f->id(handle));
        inside();
        view.endDrawable(f->id(handle));
    };
    const auto polygon = [&] { view.polygon(3, tri, nullptr); };
    // If beginUpdate did not clear this open entity, the polygon of the stray representation below
    // would land in a record for #1 and the single expected record would become two.
    collector->beginEntity(f->id(1));  // left over from an earlier pass
    view.beginUpdate();
    draw(60, polygon);  // a representation with no product open: dropped
    // One polygon from the first representation and two from the second make the three triangles
    // counted below, all under #40 rather than under #60 or #70.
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
    // The selection belongs to the file and must be set before the update that draws it; the pass
    // just made without one came out empty.
    ASSERT_EQ(f->setContextSelection(
                  ifc_convert::select_contexts(*f, *f->extent("IfcGeometricRepresentationContext"))),
              0);
    device->update(*f);
    collector->removeEmptyRecords();
    ASSERT_EQ(collector->records().size(), 1u);
    // Twelve is what a plain box takes: six faces of two triangles each.
    EXPECT_EQ(collector->records()[0].triangles.size(), 12u);
}

// A right triangle in a level plane with its right angle at (a, b, c) and its legs one unit along
// x and y, so (0, 0, 1) fits wherever it lies. Style 0 stands for no style.
ifc_convert::IfcTriangle triangle(double a, double b, double c, std::uint32_t style = 0) {
    return {{{a, b, c}, {a + 1, b, c}, {a, b + 1, c}}, {0, 0, 1}, style};
}

// Empty lines are kept, a newline at the very end adds none, and a last line without a newline
// still counts: "\na\n" gives an empty line and "a".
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
        "\n#########\n## Generated with Vantor IFC to Obj Converter - Tarvell\n#########\n## Units: "
        "metres\no "
        "IFC.obj\ng default\n";
    EXPECT_EQ(ifc_convert::obj_text({}), head);

    const auto f = load("wall_ifc4_metre.ifc");
    std::vector<ifc_convert::IfcEntityRecord> records = {{f->id(40), {triangle(0.1, -0.0, 2)}},
                                                         {f->id(1), {triangle(3, 4, 5), triangle(-6, 7, 8)}}};
    const std::vector<std::string> l = lines(ifc_convert::obj_text(records));
    // Seven header lines, nine corners, three normals, then four lines for the wall (group,
    // material, smoothing, one face) and five for the project with its two faces: 7 + 9 + 3 + 4 +
    // 5 = 28.
    ASSERT_EQ(l.size(), 28u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[4], "## Units: metres");
    EXPECT_EQ(l[5], "o IFC.obj");
    EXPECT_EQ(l[6], "g default");
    EXPECT_EQ(l[7], "v 0.1000000000 -0.0000000000 2.0000000000");
    EXPECT_EQ(l[8], "v 1.1000000000 -0.0000000000 2.0000000000");
    // The ninth corner is the third one of the last triangle: (-6, 7, 8) with one added to y.
    EXPECT_EQ(l[15], "v -6.0000000000 8.0000000000 8.0000000000");
    for (int i = 7; i < 16; ++i) EXPECT_EQ(l[i].rfind("v ", 0), 0u) << i;
    for (int i = 16; i < 19; ++i) EXPECT_EQ(l[i], "vn 0.0000000000 0.0000000000 1.0000000000") << i;
    EXPECT_EQ(l[19], "g Wall A:2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(l[20], "usemtl Wall A:2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(l[21], "s off");
    EXPECT_EQ(l[22], "f 1//1 2//1 3//1");
    EXPECT_EQ(l[23], "g Project:0YvctVUKr0kugbFTf53O9L");
    // Corners are not shared, and the numbering starts at 1 and runs on across records. Triangle k
    // uses corners 3k - 2 to 3k and normal k, so the project's first triangle, the second overall,
    // names 4 to 6 and normal 2.
    EXPECT_EQ(l[26], "f 4//2 5//2 6//2");
    EXPECT_EQ(l[27], "f 7//3 8//3 9//3");
    EXPECT_EQ(ifc_convert::obj_text(records).find('\r'), std::string::npos);

    EXPECT_EQ(ifc_convert::obj_number(-0.0), "-0.0000000000");
    EXPECT_EQ(ifc_convert::obj_number(12000.0), "12000.0000000000");
    // A point at surveyed coordinates, in metres, keeps its tenth of a millimetre.
    EXPECT_EQ(ifc_convert::obj_number(5439123.4567), "5439123.4567000000");
}

// A window's items of two styles: the frame in the window's own group, the pane in a group of its
// own whose material is glass; the material file has the frame's design reflectance beside its
// colour, and the pane's opacity.
TEST_F(IfcKitFile, WritesGlazingAsAGroupAndMaterialOfItsOwn) {
    const auto f = load("wall_openings.ifc");
    ifc_sdk::SurfaceStyle frame, pane, plain, faint;
    frame.present = pane.present = plain.present = faint.present = true;
    frame.has_colour = true;
    frame.colour[0] = 0.25, frame.colour[1] = 0.5, frame.colour[2] = 1;
    pane.transparency = 0.7;
    plain.transparency = 0.999;  // clamped to what real glass lets through
    faint.transparency = 0.1;    // a viewer's look of an opaque wall
    // The triangles below refer to styles by their place in this list: 0 none, 1 frame, 2 pane, 3
    // plain, 4 faint.
    const std::vector<ifc_sdk::SurfaceStyle> styles = {{}, frame, pane, plain, faint};
    const std::vector<ifc_convert::IfcEntityRecord> records = {
        {f->id(145), {triangle(0, 0, 0, 1), triangle(1, 0, 0, 2), triangle(2, 0, 0, 1)}},
        {f->id(189), {triangle(3, 0, 0, 0)}},  // the plate: glass by its material's name
        {f->id(50), {triangle(4, 0, 0, 4)}},   // a wall only slightly see-through is no glazing
    };
    const std::string obj = ifc_convert::obj_text(records, styles, "w.mtl");
    EXPECT_NE(obj.find("\nmtllib w.mtl\n"), std::string::npos);
    const std::string window = "Window B:3Wind00000000000000B01";
    // The window's first and third triangles are frame, its second is pane. Splitting them into
    // groups must not renumber them: the frame's faces name corners 1 to 3 and 7 to 9, and the
    // pane's group below names 4 to 6.
    EXPECT_NE(
        obj.find("g " + window + "\nusemtl " + window + "\ns off\nf 1//1 2//1 3//1\nf 7//3 8//3 9//3\n"),
        std::string::npos)
        << obj;
    EXPECT_NE(obj.find("g " + window + " glass\nusemtl " + window + " glass\ns off\nf 4//2 5//2 6//2\n"),
              std::string::npos);
    EXPECT_NE(obj.find("g Glass plate:3Plat00000000000000C01 glass\n"), std::string::npos);
    EXPECT_NE(obj.find("g Wall B:3Wall00000000000000B01\n"), std::string::npos);
    // The pane's opacity d is 1 - 0.7 = 0.3. The frame's own colour stands on a separate line
    // while Kd stays at 0.5, and the wall's slight transparency of 0.1 yields no d line at all.
    EXPECT_EQ(
        ifc_convert::mtl_text(records, styles),
        "# Materials of the IFC model's surface styles\n"
        "newmtl " +
            window +
            "\nKd 0.500000 0.500000 0.500000\ncolour 0.250000 0.500000 1.000000\nreflectance design frame\n"
            "newmtl " +
            window +
            " glass\nKd 0.800000 0.800000 0.800000\nd 0.300000\n"
            "newmtl Wall B:3Wall00000000000000B01\nKd 0.500000 0.500000 0.500000\nreflectance design wall\n");
    // The plate's glass has no values of its own: the import takes its default glass for it.

    const ifc_convert::ObjMaterial clear = ifc_convert::material_for(f->id(145), plain);
    EXPECT_TRUE(clear.glazing);
    EXPECT_DOUBLE_EQ(clear.transmittance, 0.95);
    // A wall of a clear style is glass (a glass partition); what is not building matter is not.
    const ifc_convert::ObjMaterial glass_wall = ifc_convert::material_for(f->id(50), plain);
    EXPECT_TRUE(glass_wall.glazing);
    EXPECT_DOUBLE_EQ(glass_wall.transmittance, 0.95);
    // The style is the same clear one as above, but #1 is the project, so the entity decides as
    // well as the style.
    EXPECT_FALSE(ifc_convert::material_for(f->id(1), plain).glazing);
    EXPECT_FALSE(ifc_convert::material_for(f->id(145), {}).glazing);  // a window's unstyled item
}

// Both files are written whole before either replaces its older one: a rerun that fails on the
// OBJ leaves the earlier OBJ and the MTL it names as they were, and nothing beside them.
TEST_F(IfcKitFile, AFailedRerunLeavesTheEarlierObjAndMtlAsTheyWere) {
    const auto f = load("wall_openings.ifc");
    ifc_sdk::SurfaceStyle frame;
    frame.present = frame.has_colour = true;
    const std::vector<ifc_sdk::SurfaceStyle> styles = {{}, frame};
    const std::vector<ifc_convert::IfcEntityRecord> records = {
        {f->id(145), {triangle(0, 0, 0, 1), triangle(1, 0, 0, 1), triangle(2, 0, 0, 1)}}};
    const std::size_t mtl_bytes = ifc_convert::mtl_text(records, styles).size();
    const std::size_t obj_bytes = ifc_convert::obj_text(records, styles, "a.mtl").size();
    // The file size limit below is the mean of the two sizes and separates them only if the MTL is
    // the smaller. Even sizes of 100 and 101 work: the mean rounds down to 100, where the MTL just
    // fits and the OBJ does not.
    ASSERT_LT(mtl_bytes, obj_bytes);

    TempFolder dir;
    write_file(dir.file("a.obj"), "mtllib a.mtl\n");
    write_file(dir.file("a.mtl"), "newmtl earlier\n");
    ifc_convert::IfcObjOutput output(dir.file("a.obj"));
    // Declared outside the block so that the limit is lifted before the folder is examined. If
    // nothing is thrown it stays empty and the comparison with the message fails.
    std::string failure;
    {
        small_disk::file_size_limit limit((mtl_bytes + obj_bytes) / 2);  // the MTL fits, the OBJ not
        ASSERT_TRUE(limit.active());
        try {
            output.write(records, styles);
        } catch (const ifc_convert::OutputError& e) {
            failure = e.what();
        }
    }
    EXPECT_EQ(failure, "Could not write " + dir.file("a.obj") + ": File too large");
    EXPECT_EQ(read_file(dir.file("a.obj")), "mtllib a.mtl\n");
    EXPECT_EQ(read_file(dir.file("a.mtl")), "newmtl earlier\n");
    std::vector<std::string> left = dir.entries();
    std::sort(left.begin(), left.end());
    // Just the two earlier files may be there, so a partly written file left behind would show up
    // as a third name.
    EXPECT_EQ(left, (std::vector<std::string>{"a.mtl", "a.obj"}));

    // The same output object must work again after its failure. The OBJ names its material file by
    // the bare file name, without the folder.
    output.write(records, styles);
    EXPECT_EQ(read_file(dir.file("a.mtl")), ifc_convert::mtl_text(records, styles));
    EXPECT_EQ(read_file(dir.file("a.obj")), ifc_convert::obj_text(records, styles, "a.mtl"));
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
    // This folder takes outputs alone. The inputs made by the test go into a second one, so any
    // entry found here after a failed conversion was left by the converter.
    TempFolder dir;
    struct Case {
        std::string input, output;
        QString message;
    };
    const Case cases[] = {
        {dir.file("missing.ifc"), dir.file("a.obj"), "Error loading file: Can't open file"},
        {"-", dir.file("a.obj"), "Error loading file: Can't open file"},
        {data("schema_ifc4x3.ifc"), dir.file("a.obj"),
         "Error loading file: Unsupported file version (IFC4X3); IFC2X3 and IFC4 files can be read"},
        // The material file is written first.
        {data("wall_ifc4_metre.ifc"), dir.file("no/such/folder/a.obj"),
         QString::fromStdString("Could not write " + dir.file("no/such/folder/a.mtl") +
                                ": No such file or directory")},
        // The target is a folder: the written file cannot take its place.
        {data("wall_ifc4_metre.ifc"), dir.path(),
         QString::fromStdString("Could not write " + dir.path() + ": it is a folder")},
    };
    // Larger than the kit reads: refused before it is read (a sparse file costs no space).
    TempFolder big;
    {
        std::FILE* f = std::fopen(big.file("huge.ifc").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // One byte more than 2 GiB, 2147483649 bytes. The cast comes before the shift because 2 <<
        // 30 does not fit a 32-bit int.
        ASSERT_EQ(ftruncate(fileno(f), (off_t(2) << 30) + 1), 0);
        std::fclose(f);
    }
    const Case too_large = {big.file("huge.ifc"), dir.file("a.obj"), "Error loading file: File too large"};
    // A damaged file is named with the line where it breaks.
    const std::string wall = read_file(data("wall_ifc4_metre.ifc"));
    const std::string cut = wall.substr(0, wall.size() * 2 / 3);
    write_file(big.file("cut.ifc"), cut);
    // A text with n newlines breaks off on line n + 1.
    const int last_line = 1 + static_cast<int>(std::count(cut.begin(), cut.end(), '\n'));
    const Case damaged = {
        big.file("cut.ifc"), dir.file("a.obj"),
        QStringLiteral("Error loading file: File internal error (line %1: the file breaks off "
                       "before its closing END-ISO-10303-21;)")
            .arg(last_line)};
    write_file(
        big.file("empty.ifc"),
        "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n");
    const Case empty = {big.file("empty.ifc"), dir.file("a.obj"),
                        "Error loading file: File internal error (the file holds no instances)"};
    // convert_ifc starts the kit and shuts it down itself, so the fixture's own session has to end
    // first. It is opened again at the end of the test, since TearDown closes it once more.
    ifc_sdk::uninitialize();
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(too_large);
    all.push_back(damaged);
    all.push_back(empty);
    for (const Case& c : all) {
        ifc_convert::IfcObjOutput output(c.output);
        // Keeps the converter's standard output out of the test log; the checks rely on the
        // returned status and message.
        testing::internal::CaptureStdout();
        const ifc_convert::ConversionResult r = ifc_convert::convert_ifc(c.input, output);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.message.toStdString(), c.message.toStdString()) << c.input;
        EXPECT_TRUE(dir.entries().empty()) << c.input;  // no OBJ and no partial file
    }
    EXPECT_FALSE(ifc_sdk::isInitialized());  // the kit was shut down after each failure

    // Converting a good file after the run of failures shows that the kit can be started again in
    // the same process.
    ifc_convert::IfcObjOutput output(dir.file("wall.obj"));
    testing::internal::CaptureStdout();
    const ifc_convert::ConversionResult r = ifc_convert::convert_ifc(data("wall_ifc4_metre.ifc"), output);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"wall.mtl", "wall.obj"}));
    ifc_sdk::initialize(services);
}

}  // namespace
