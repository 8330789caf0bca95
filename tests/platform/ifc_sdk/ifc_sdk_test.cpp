/*
 * Runs the IFC reader on small model files and checks its answers against numbers known from the
 * input. The fixture starts the run-time and makes a temporary folder; a file then has to pass
 * readFile and composeEntities before it can be queried. Drawing tests select contexts, then let
 * vectorize push drawables and polygons into a recorder, whose flat list is compared by handle,
 * depth and extent. Other tests use refused, freshly written and randomly damaged files, and the
 * last runs the part search on plain integer graphs without the fixture.
 */
#include "ifc_sdk/ifc_sdk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "part_search.h"
#include "solmere_test_paths.h"

namespace {

std::string data(const std::string& name) {
    return std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/" + name;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Minimal host: a name is handed back unchanged as its own path, and the null meter means that
// there is nothing to report progress to.
class Services : public ifc_sdk::HostServices {
public:
    std::string findFile(const std::string& name) override { return name; }
    ifc_sdk::ProgressMeter* progressMeter() override { return nullptr; }
    std::string product() override { return {}; }
    std::string company() override { return {}; }
    std::string version() override { return {}; }
};

// What a drawing pass hands its sink: the nesting of drawables and the polygons' sizes.
class Recorder : public ifc_sdk::DrawSink {
public:
    struct Drawable {
        std::int64_t handle;
        // 1 for a drawable begun at the top, 2 for one begun inside it.
        int depth;
        std::vector<std::array<ifc_sdk::Point3d, 3>> triangles;
        // Polygons with other than three corners are only counted, so that a test can demand that
        // there were none.
        int other_polygons = 0;
    };
    void beginUpdate() override { ++passes; }
    void beginDrawable(const ifc_sdk::ObjectId& id) override {
        // drawn.size() is the slot that the next line fills. Pushing it first also makes
        // open.size() count this drawable itself, which gives the outermost one depth 1.
        open.push_back(drawn.size());
        drawn.push_back({id.handle, static_cast<int>(open.size()), {}, 0});
    }
    void polygon(int count, const ifc_sdk::Point3d* p, const ifc_sdk::Vector3d*) override {
        // A failed ASSERT leaves only this callback, not the test, so it also keeps open.back()
        // from being called on an empty vector.
        ASSERT_FALSE(open.empty());
        Drawable& d = drawn[open.back()];
        if (count == 3)
            d.triangles.push_back({p[0], p[1], p[2]});
        else
            ++d.other_polygons;
    }
    void endDrawable(const ifc_sdk::ObjectId& id) override {
        ASSERT_FALSE(open.empty());
        // Drawables have to end innermost first, with the id they began with.
        EXPECT_EQ(drawn[open.back()].handle, id.handle);
        open.pop_back();
    }
    void note(const ifc_sdk::DrawNote&) override { ++notes; }
    std::vector<Drawable> drawn;
    int notes = 0;
    // Indices into drawn of the drawables begun but not yet ended, innermost last. Indices stay
    // good when drawn reallocates, where pointers to its elements would dangle.
    std::vector<std::size_t> open;
    int passes = 0;
};

class IfcKit : public ::testing::Test {
protected:
    void SetUp() override {
        ifc_sdk::initialize(services);
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/ifc_sdk_test.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override {
        // This is a second call after RefusesWhatItCannotRead, which shuts the run-time down
        // itself, so repeated calls have to be tolerated.
        ifc_sdk::uninitialize();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the path is returned. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Reads and composes in the order the kit needs. The checks are EXPECT because ASSERT needs a
    // void function; after a failed step the file is still returned and the test goes on with it.
    std::unique_ptr<ifc_sdk::File> load(const std::string& path) {
        auto f = std::make_unique<ifc_sdk::File>();
        EXPECT_EQ(f->readFile(path), ifc_sdk::eOk);
        EXPECT_EQ(f->composeEntities(), ifc_sdk::eOk);
        return f;
    }
    // As a fixture member it lives from before initialize until after uninitialize.
    Services services;
    std::string folder;
};

TEST_F(IfcKit, AnswersAttributesByNameAsTextAndIdList) {
    const auto f = load(data("wall_ifc4_metre.ifc"));
    EXPECT_EQ(f->schema(), "IFC4");
    const auto contexts = f->extent("IfcGeometricRepresentationContext");
    ASSERT_TRUE(contexts);
    // Exactly the type: the sub-contexts (#23 to #25) are not members.
    ASSERT_EQ(contexts->size(), 2u);
    EXPECT_EQ((*contexts)[0].handle, 20);
    EXPECT_EQ((*contexts)[1].handle, 30);

    // text gives the same false for an unset attribute, a value that is not text and an unknown
    // instance, so a caller cannot tell these apart by the result.
    std::string text;
    EXPECT_TRUE(f->text(f->id(20), "ContextType", text));
    EXPECT_EQ(text, "Model");
    EXPECT_FALSE(f->text(f->id(20), "ContextIdentifier", text));         // unset
    EXPECT_FALSE(f->text(f->id(20), "CoordinateSpaceDimension", text));  // no text
    EXPECT_TRUE(f->text(f->id(40), "name", text));                       // the lookup ignores case
    EXPECT_EQ(text, "Wall A");
    EXPECT_TRUE(f->text(f->id(40), "GlobalId", text));
    EXPECT_EQ(text, "2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_FALSE(f->text(f->id(999), "Name", text));

    std::vector<ifc_sdk::ObjectId> subs;
    // HasSubContexts is an inverse attribute: the ids come from the sub-contexts that name #20 as
    // their parent, not from a value stored in #20.
    ASSERT_TRUE(f->idList(f->id(20), "HasSubContexts", subs));
    std::vector<std::int64_t> handles;
    for (const auto& s : subs) handles.push_back(s.handle);
    // Sorted so that the check does not depend on the order in which idList gives the ids.
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(handles, (std::vector<std::int64_t>{23, 24, 25}));
    EXPECT_FALSE(f->idList(f->id(20), "ContextType", subs));

    EXPECT_EQ(f->typeName(f->id(24)), "IfcGeometricRepresentationSubContext");
    EXPECT_EQ(f->typeName(f->id(999)), "");
    EXPECT_FALSE(f->exists(f->id(999)));
    // An id of another file is no instance of this one.
    ifc_sdk::File other;
    EXPECT_FALSE(f->exists(other.id(40)));
}

TEST_F(IfcKit, DrawsProductsWithTheirShapeRepresentationsNestedInMetres) {
    const auto f = load(data("wall_ifc4_metre.ifc"));
    // 0 means that the selection was accepted. It has to be set before vectorize, which draws only
    // from the selected contexts.
    ASSERT_EQ(f->setContextSelection({f->id(20), f->id(24)}), 0);
    Recorder r;
    f->vectorize(r);
    EXPECT_EQ(r.passes, 1);
    // Drawables are listed in the order they were begun, so a product comes directly before its
    // representation: #40 at depth 1, then #60 at depth 2.
    ASSERT_EQ(r.drawn.size(), 2u);
    EXPECT_EQ(r.drawn[0].handle, 40);
    EXPECT_EQ(r.drawn[0].depth, 1);
    EXPECT_EQ(r.drawn[1].handle, 60);  // the Body representation inside its product
    EXPECT_EQ(r.drawn[1].depth, 2);
    EXPECT_TRUE(r.drawn[0].triangles.empty());
    // A box has six rectangular faces of two triangles each, which makes 12.
    ASSERT_EQ(r.drawn[1].triangles.size(), 12u);
    for (const auto& t : r.drawn[1].triangles)
        for (const auto& p : t) {
            // The wall runs from 8 to 12 m in x, is 0.2 m thick about y = 0 and 3 m high. Each
            // corner of a box lies on one of the two long faces, so |y| has to equal 0.1 and not
            // merely stay below it.
            EXPECT_GE(p.x, 8 - 1e-12);
            EXPECT_LE(p.x, 12 + 1e-12);
            EXPECT_NEAR(std::abs(p.y), 0.1, 1e-12);
            EXPECT_GE(p.z, -1e-12);
            EXPECT_LE(p.z, 3 + 1e-12);
        }
    // The box (a taller solid here) is no body: not drawn even where its context is selected.
    ASSERT_EQ(f->setContextSelection({f->id(24), f->id(25)}), 0);
    // A fresh recorder for each pass, since drawn is never cleared and would add up the passes.
    Recorder boxed;
    f->vectorize(boxed);
    ASSERT_EQ(boxed.drawn.size(), 2u);
    EXPECT_EQ(boxed.drawn[1].handle, 60);
    // Nothing selected, nothing drawn; an id that is no context is refused.
    ASSERT_EQ(f->setContextSelection({}), 0);
    Recorder none;
    f->vectorize(none);
    EXPECT_TRUE(none.drawn.empty());
    EXPECT_NE(f->setContextSelection({f->id(40)}), 0);
}

TEST_F(IfcKit, LoadsIfc2x3IntoTheSameGeometry) {
    const auto f = load(data("wall_ifc2x3.ifc"));
    EXPECT_EQ(f->schema(), "IFC2X3");
    EXPECT_EQ(f->typeName(f->id(40)), "IfcWallStandardCase");
    std::string name;
    EXPECT_FALSE(f->text(f->id(40), "Name", name));
    ASSERT_EQ(f->setContextSelection({f->id(20)}), 0);
    Recorder r;
    f->vectorize(r);
    ASSERT_EQ(r.drawn.size(), 2u);
    ASSERT_EQ(r.drawn[1].triangles.size(), 12u);
    // Both start far outside the model, so the first corner replaces them.
    double lo = 1e30, hi = -1e30;
    for (const auto& t : r.drawn[1].triangles)
        for (const auto& p : t) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    // The same bounds as in the IFC4 wall: 8000 mm has to come out as 8, so unit conversion
    // belongs to drawing and not to the caller.
    EXPECT_NEAR(lo, 8, 1e-12);  // millimetres in the file
    EXPECT_NEAR(hi, 12, 1e-12);
}

TEST_F(IfcKit, LeavesSpacesOpeningsAndVirtualElementsUndrawnAndCutsOpenings) {
    const auto f = load(data("space_opening.ifc"));
    ASSERT_EQ(f->setContextSelection({f->id(20), f->id(23)}), 0);
    Recorder r;
    f->vectorize(r);
    // One product and its body make two entries, so the file's spaces, openings and virtual
    // elements contributed none.
    ASSERT_EQ(r.drawn.size(), 2u);
    EXPECT_EQ(r.drawn[0].handle, 40);
    // The opening through the wall leaves more faces than a box has, all of them triangles.
    EXPECT_GT(r.drawn[1].triangles.size(), 12u);
    EXPECT_EQ(r.drawn[1].other_polygons, 0);
    bool opening_edge = false;
    // Looks for a corner on a side of the opening, at x = -0.5 or x = 0.5, above z = 0.4. The
    // inner abs folds both sides together: x = -0.5 becomes 0.5, and its distance from 0.5 is 0.
    // The |= applies to the whole condition, so one such corner is enough.
    for (const auto& t : r.drawn[1].triangles)
        for (const auto& p : t) opening_edge |= std::abs(std::abs(p.x) - 0.5) < 1e-9 && p.z > 0.4;
    EXPECT_TRUE(opening_edge);
}

// Half the length of the cross product of two edges. The corners (0,0,0), (1,0,0), (0,1,0) give
// the vector (0,0,1) and so 0.5. The winding does not matter, and a triangle without extent counts
// as 0.
double area(const std::array<ifc_sdk::Point3d, 3>& t) {
    const double ax = t[1].x - t[0].x, ay = t[1].y - t[0].y, az = t[1].z - t[0].z;
    const double bx = t[2].x - t[0].x, by = t[2].y - t[0].y, bz = t[2].z - t[0].z;
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / 2;
}

// Faces of more than three corners reach the sink as triangles covering the same surface: the
// caps of an L-shaped slab (not convex) and the squares of a faceted box.
TEST_F(IfcKit, TriangulatesFacesOfManyCorners) {
    const auto f = load(data("slab_and_brep.ifc"));
    ASSERT_EQ(f->setContextSelection({f->id(20), f->id(23)}), 0);
    Recorder r;
    f->vectorize(r);
    ASSERT_EQ(r.drawn.size(), 4u);
    struct Expect {
        std::int64_t product;
        double surface;
    };
    // The slab has two caps of area 6 and a rim of perimeter 14 and height 0.2, together 14.8. The
    // faceted box has six squares of area 1.
    const Expect expected[] = {{40, 2 * 6 + 14 * 0.2}, {60, 6}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.drawn[2 * i].handle, expected[i].product);
        // Products stand at even places and their bodies right after them: 0 and 1 for the slab, 2
        // and 3 for the box.
        const auto& d = r.drawn[2 * i + 1];
        EXPECT_EQ(d.other_polygons, 0);
        double sum = 0;
        for (const auto& t : d.triangles) sum += area(t);
        // Areas are unsigned, so a missing triangle makes the sum too small, while one that
        // overlaps another or spills over the notch of the L makes it too large.
        EXPECT_NEAR(sum, expected[i].surface, 1e-9) << expected[i].product;
    }
}

TEST_F(IfcKit, RefusesWhatItCannotRead) {
    ifc_sdk::File f;
    EXPECT_EQ(f.readFile(folder + "/missing.ifc"), ifc_sdk::eCantOpenFile);
    EXPECT_EQ(f.readFile(folder), ifc_sdk::eCantOpenFile);  // a folder
    // After a failed read there is no model to compose, and the extent below is empty for the same
    // reason.
    EXPECT_EQ(f.composeEntities(), ifc_sdk::eNullPtr);
    EXPECT_FALSE(f.extent("IfcGeometricRepresentationContext"));

    // readFile can return a code or throw an Error that carries one. Both end up as one code here,
    // and each call uses a fresh File so that no earlier read has an influence.
    const auto code_of = [&](const std::string& path) {
        try {
            ifc_sdk::File g;
            return g.readFile(path);
        } catch (const ifc_sdk::Error& e) {
            return e.code();
        }
    };
    EXPECT_EQ(code_of(data("schema_ifc4x3.ifc")), ifc_sdk::eInvalidFileVersion);
    const std::string wall = read_all(data("wall_ifc4_metre.ifc"));
    // The first half of a good file begins correctly but lacks its ending.
    EXPECT_EQ(code_of(write("cut.ifc", wall.substr(0, wall.size() / 2))), ifc_sdk::eFileInternalError);
    // The fixed seed gives the same 4096 bytes on every run.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    EXPECT_EQ(code_of(write("noise.ifc", noise)), ifc_sdk::eFileInternalError);
    EXPECT_EQ(code_of(write("empty.ifc", "")), ifc_sdk::eFileInternalError);

    // Nothing is read before the run-time starts.
    ifc_sdk::uninitialize();
    EXPECT_EQ(code_of(data("wall_ifc4_metre.ifc")), ifc_sdk::eNullPtr);
}

TEST_F(IfcKit, ReadsBackWhatItsWriterWrote) {
    ifc_sdk::ModelWriter writer;
    const std::string a = writer.addWall({"North", 0, 0, 4000, 200, 3000});
    const std::string b = writer.addWall({"", 0, 5000, 2000, 300, 2500});
    // An IFC GlobalId is a 128-bit number written as 22 characters of a 64-character alphabet.
    EXPECT_EQ(a.size(), 22u);
    EXPECT_NE(a, b);
    const auto f = load(write("written.ifc", writer.text()));
    const auto walls = f->extent("IfcWall");
    ASSERT_TRUE(walls);
    ASSERT_EQ(walls->size(), 2u);
    std::string text;
    // The extent lists the walls in the order they were added, so the first one carries the id
    // returned for a.
    ASSERT_TRUE(f->text((*walls)[0], "GlobalId", text));
    EXPECT_EQ(text, a);
    EXPECT_TRUE(f->text((*walls)[0], "Name", text));
    EXPECT_EQ(text, "North");
    // The second wall was added with an empty name, which reads back as no text at all and not as
    // an empty one.
    EXPECT_FALSE(f->text((*walls)[1], "Name", text));

    const auto contexts = f->extent("IfcGeometricRepresentationContext");
    ASSERT_TRUE(contexts && contexts->size() == 1u);
    std::vector<ifc_sdk::ObjectId> subs;
    ASSERT_TRUE(f->idList(contexts->front(), "HasSubContexts", subs));
    ASSERT_EQ(subs.size(), 1u);
    ASSERT_EQ(f->setContextSelection({contexts->front(), subs[0]}), 0);
    Recorder r;
    f->vectorize(r);
    // Two walls with one body each, so the second wall's body is at index 3.
    ASSERT_EQ(r.drawn.size(), 4u);
    EXPECT_EQ(r.drawn[1].triangles.size(), 12u);
    EXPECT_EQ(r.drawn[3].triangles.size(), 12u);
    double ymax = -1e30;
    for (const auto& t : r.drawn[3].triangles)
        for (const auto& p : t) ymax = std::max(ymax, p.y);
    // The second wall lies at y = 5000 mm and is 300 mm thick about that line: 5000 + 150 = 5150
    // mm, or 5.15 m.
    EXPECT_NEAR(ymax, 5.15, 1e-12);
}

}  // namespace

namespace {

// Damaged files: bytes of the data section changed, cut out or put in. The kit raises only its
// own errors and never crashes.
TEST_F(IfcKit, SurvivesDamagedFiles) {
    const std::vector<std::string> sources = {read_all(data("wall_ifc4_metre.ifc")),
                                              read_all(data("space_opening.ifc")),
                                              read_all(data("wall_ifc2x3.ifc"))};
    // Inserted whole, so damage can also be a proper token in the wrong place, or a number such as
    // 1.E400 that no double can hold.
    static const std::string tokens[] = {"#9999", ",",  "(",  ")", "$",  "1.E400",
                                         "-0.",   "#1", "''", "*", ".X."};
    static const char bytes[] = "#,()$*.0123456789-E'=;ABC ";
    // With a fixed seed the same damage comes back on every run, so a failing round can be
    // repeated.
    std::mt19937 random(2026);
    // Counts rounds that drew or noted something, not drawables.
    int drawn = 0;
    for (int round = 0; round < 300; ++round) {
        std::string s = sources[random() % sources.size()];
        // The 5 steps over "DATA;" itself, so edits begin after the header. The end is searched
        // from the back because the header section closes with an ENDSEC; too.
        const std::size_t head = s.find("DATA;") + 5, tail = s.rfind("ENDSEC;");
        for (int k = 1 + static_cast<int>(random() % 6); k > 0; --k) {
            const std::size_t at = head + random() % (tail - head);
            switch (random() % 3) {
                case 0:
                    // The - 1 leaves out the literal's terminating zero.
                    s[at] = bytes[random() % (sizeof bytes - 1)];
                    break;
                case 1:
                    s.erase(at, std::min<std::size_t>(1 + random() % 20, tail - at));
                    break;
                default:
                    s.insert(at, tokens[random() % std::size(tokens)]);
                    break;
            }
        }
        const std::string path = write("damaged.ifc", s);
        try {
            ifc_sdk::File f;
            // A returned error code is as good an outcome as a thrown Error: the round ends
            // without being counted.
            if (f.readFile(path) != ifc_sdk::eOk || f.composeEntities() != ifc_sdk::eOk) continue;
            std::vector<ifc_sdk::ObjectId> all;
            // extent matches the exact type only, so contexts and sub-contexts have to be asked
            // for separately.
            for (const char* type :
                 {"IfcGeometricRepresentationContext", "IfcGeometricRepresentationSubContext"})
                if (const auto e = f.extent(type)) all.insert(all.end(), e->begin(), e->end());
            ASSERT_EQ(f.setContextSelection(all), 0);
            Recorder r;
            f.vectorize(r);
            // Each begin has to be matched by an end, even for a damaged file, as long as
            // vectorize returns normally.
            EXPECT_TRUE(r.open.empty());
            // What the kit does not draw of a file it read, it names.
            drawn += !r.drawn.empty() || r.notes > 0;
        } catch (const ifc_sdk::Error&) {
        }
    }
    EXPECT_GT(drawn, 100);  // most damage leaves something to draw or to name
}

// The parts an element is made up of, through parts of parts, as graphs of numbered nodes: each
// part is looked at once however many paths lead to it, and as far as four steps from the whole.
TEST(IfcKitParts, LooksAtEachPartOnceAsFarAsFourSteps) {
    using Graph = std::vector<std::vector<int>>;
    // Searches from node 0 with a limit of four steps. The counters restart on each call: expanded
    // counts how often a node's parts were asked for, looked how often a node was tested for
    // drawing.
    const auto search = [](const Graph& g, const std::vector<int>& drawing, int& expanded, int& looked) {
        expanded = looked = 0;
        return ifc_sdk::detail::some_part_draws(
            0, 4, [](int n) { return n; },
            [&](int n) {
                ++expanded;
                return g[static_cast<std::size_t>(n)];
            },
            [&](int n) {
                ++looked;
                return std::find(drawing.begin(), drawing.end(), n) != drawing.end();
            });
    };
    // 30 assemblies of no body, each made up of the same 30 (and so of itself), the whole of them.
    const int n = 30;
    Graph shared(n + 1);
    for (int k = 0; k <= n; ++k)
        for (int p = 1; p <= n; ++p) shared[static_cast<std::size_t>(k)].push_back(p);
    int expanded = 0, looked = 0;
    EXPECT_FALSE(search(shared, {}, expanded, looked));
    // The whole and its 30 parts are expanded once each, 31 in all. Following every path instead
    // would mean 30 * 30 * 30 * 30 = 810000 of them at the fourth step.
    EXPECT_EQ(expanded, n + 1);
    // One less than expanded, because the whole is not itself tested.
    EXPECT_EQ(looked, n);

    // A chain 0-1-2-3-4-5; and a part (5) four steps away along one path and one step along
    // another, the first path listed first, whose own part three steps further draws.
    const Graph chain = {{1}, {2}, {3}, {4}, {5}, {}};
    const Graph two_paths = {{1, 5}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {}};
    // In the chain, node 4 is four steps away and found, node 5 is one step too far, and node 0 is
    // the whole and no part. In two_paths, node 8 is found because 0-5-6-7-8 takes four steps,
    // although the path through node 1 takes eight.
    const struct {
        const Graph* graph;
        int drawing;
        bool found;
    } cases[] = {{&chain, 4, true}, {&chain, 5, false}, {&chain, 0, false}, {&two_paths, 8, true}};
    for (const auto& c : cases)
        EXPECT_EQ(search(*c.graph, {c.drawing}, expanded, looked), c.found)
            << (c.graph == &chain ? "chain " : "two paths ") << c.drawing;
}

}  // namespace
