/*
 * Checks how a product model is built from OBJ and MTL text, from Qt resources and from its own
 * binary record. Parsing tests feed short texts through one helper, which catches trace lines and
 * stderr separately, and then compare faces, groups, stretch positions and lining data. Record
 * tests write a loaded model, read it back and compare bytes, then try an older layout and damaged
 * data. The trace sink is shared by the whole program, so one capture at a time can own it.
 */
#include "product_model.h"

#include <gtest/gtest.h>

#include <QResource>
#include <sstream>

#include "binary_stream.h"
#include "diagnostics.h"

namespace {

// Lining problems are developer traces: they reach the model's trace sink, never the terminal.
struct TraceCapture {
    std::string lines;
    // The sink keeps this object's address, so a capture must stay where it was built until its
    // destructor runs.
    TraceCapture() {
        set_model_trace_sink([this](const std::string& line) { lines += line; });
    }
    // Installs an empty sink instead of restoring an earlier one: a capture nested in another, as
    // by calling from_obj under a live one, would leave the outer one deaf.
    ~TraceCapture() { set_model_trace_sink({}); }
};

// Parses the text as a whole OBJ file and fails the calling test if anything reaches stderr. The
// trace lines replace what errors held, so an empty string afterwards means the parse reported
// nothing.
product_model from_obj(const std::string& text, std::string* errors = nullptr) {
    product_model m;
    std::istringstream in(text);
    TraceCapture trace;
    testing::internal::CaptureStderr();
    m.read_obj(in, QString());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (errors) *errors = trace.lines;
    return m;
}

// Flattens the faces in group and part order, losing the borders between them. Each row holds
// three vertex, three normal and three texture indexes, counted from 1 as in the OBJ text; 0
// stands for an index the face line left out.
std::vector<std::array<int, 9>> faces_of(const product_model& m) {
    std::vector<std::array<int, 9>> out;
    for (const auto& g : m.groups)
        for (const auto& p : g.parts)
            for (const auto& f : p.faces)
                out.push_back({f.vertex[0], f.vertex[1], f.vertex[2], f.normal[0], f.normal[1], f.normal[2],
                               f.texture[0], f.texture[1], f.texture[2]});
    return out;
}

// Ends with an open group and material, so a face line appended to it lands in a part of "panel".
const char* square =
    "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvn 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\ng panel\nusemtl a\n";

// A quad is split as a fan from its first corner: 1 2 3 4 gives 1 2 3 and 1 3 4. That case also
// names normals 2 to 4 although the square declares just one, so the indexes are expected as
// written.
TEST(ProductModel, FaceLines) {
    struct Case {
        const char* face;
        std::vector<std::array<int, 9>> faces;
    } cases[] = {
        {"f 1//1 2//2 3//3 4//4", {{1, 2, 3, 1, 2, 3, 0, 0, 0}, {1, 3, 4, 1, 3, 4, 0, 0, 0}}},
        {"f 1/1/1 2/2/1 3/3/1", {{1, 2, 3, 1, 1, 1, 1, 2, 3}}},
        {"f 1/1/1 2/2/2 3//3", {}},  // three vertices but two texture indexes
        {"f 1 2 3", {}},             // plain numbers give no triangles
        {"f 1//1 2//1", {}},
    };
    for (const Case& c : cases) {
        const product_model m = from_obj(std::string(square) + c.face + "\n");
        EXPECT_EQ(faces_of(m), c.faces) << c.face;
    }
}

TEST(ProductModel, GroupsPartsAndSkippedLines) {
    const product_model m = from_obj(
        "# faces before the first group go to the first named group\n"
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv bad\nvn 0 0 1\n"
        "usemtl first\nf 1//1 2//1 3//1\n"
        "g one\nusemtl second\nf 1//1 2//1 3//1\nusemtl third\nf 1//1 3//1 2//1\n"
        "g empty\n"
        "g two\nusemtl fourth\nf 3//1 2//1 1//1\n"
        "unknown keyword line\n"
        "g trailing\n");
    ASSERT_EQ(m.vertices.size(), 3u);  // the bad "v" line is skipped
    // A group closed by the next "g" line is kept even without parts; one left open at the end
    // of the text is dropped when it has none.
    ASSERT_EQ(m.groups.size(), 3u);
    EXPECT_EQ(m.groups[0].name, "one");
    // One part carried over from before "g one", then the two materials named inside the group, in
    // file order.
    ASSERT_EQ(m.groups[0].parts.size(), 3u);
    EXPECT_EQ(m.groups[0].parts[0].material, "first");
    EXPECT_EQ(m.groups[0].parts[2].material, "third");
    EXPECT_EQ(m.groups[1].name, "empty");
    EXPECT_TRUE(m.groups[1].parts.empty());
    EXPECT_EQ(m.groups[2].name, "two");
    EXPECT_EQ(m.groups[2].parts[0].material, "fourth");
}

// Keywords match in either case, while material names and texture paths are stored in lower case,
// so lookups must use "oak" and not "Oak".
TEST(ProductModel, MaterialText) {
    product_model m;
    std::istringstream mtl(
        "newmtl Oak\nKd 0.5 0.4 0.3\nmap_Ka Wood.ZIM\nillum 2\n"
        "NEWMTL Pane\nKD 0.9 0.9 0.9\nTr 0.25\n");
    m.read_mtl(mtl);
    ASSERT_EQ(m.materials.size(), 2u);
    const product_material& oak = m.materials.at("oak");
    EXPECT_FLOAT_EQ(oak.diffuse[0], 0.5f);
    EXPECT_EQ(oak.texture, "wood.zim");
    const product_material& pane = m.materials.at("pane");
    EXPECT_EQ(pane.texture, "wood.zim");  // values carry over to the next material
    EXPECT_EQ(pane.illum, 2);
    // The Tr value is stored as it stands, not as 1 - 0.25.
    EXPECT_FLOAT_EQ(pane.dissolve, 0.25f);
    // Neither material has a Ka line, so this is the starting value.
    EXPECT_FLOAT_EQ(pane.ambient[0], 0.2f);
}

TEST(ProductModel, StretchPartsAndLining) {
    product_model m;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(m.load_resource(":/plain/casement.obj"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m.resource_path, ":/plain/casement.obj");
    ASSERT_EQ(m.stretch_x.size(), 1u);
    EXPECT_FLOAT_EQ(m.stretch_x[0], 0.4f);
    ASSERT_EQ(m.stretch_z.size(), 1u);
    EXPECT_FLOAT_EQ(m.stretch_z[0], 0.7f);
    EXPECT_EQ(m.stretch_parts.size(), 2u);
    // rfind with position 0 matches only at the start of the name: the stretch parts must have
    // left the drawn groups for their own list.
    for (const auto& g : m.groups)
        for (const auto& p : g.parts) EXPECT_NE(p.material.rfind("stretch", 0), 0u) << p.material;

    ASSERT_EQ(m.lining_count, 4);
    // These are positions in lining_vertices, which is sorted by rising z: entries 0 and 1 are the
    // lowest two, 2 and 3 the highest.
    EXPECT_EQ(m.low_pair, 0);
    EXPECT_EQ(m.high_pair, 2);
    EXPECT_EQ(m.mid_pair, 0);
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_LE(m.vertices[m.lining_vertices[i]].z, m.vertices[m.lining_vertices[i + 1]].z);
    for (int i = 0; i < 4; ++i) {
        const vornVectorf& inner = m.vertices[m.lining_vertices[i]];
        // A partner of -1 means none was found, and must stop the test before it is used as an
        // index.
        ASSERT_GE(m.lining_partners[i], 0);
        const vornVectorf& outer = m.vertices[m.lining_partners[i]];
        // The partner is the vertex straight across the lining depth: same x and z, but at y = 0
        // instead of -0.3.
        EXPECT_EQ(outer.x, inner.x);
        EXPECT_EQ(outer.z, inner.z);
        EXPECT_EQ(outer.y, 0.0f);
    }
    EXPECT_FLOAT_EQ(m.size.x, 1.0f);
    EXPECT_FLOAT_EQ(m.size.z, 1.2f);
    EXPECT_FLOAT_EQ(m.lining_size.y, 0.3f);
    EXPECT_FLOAT_EQ(m.lining_min.y, -0.3f);

    // Material names are lowercased; a part named with capitals finds no entry.
    EXPECT_EQ(m.materials.count("frame_wood"), 1u);
    EXPECT_EQ(m.materials.count("Frame_Wood"), 0u);
    EXPECT_EQ(m.materials.at("glass").illum, 4);
}

TEST(ProductModel, CompressedResourcesReadTheSame) {
    // The build's rcc compresses the padded model; the loader must not assume zlib.
    QResource packed(":/packed/casement.obj");
    ASSERT_TRUE(packed.isValid());
    // Without this check an uncompressed fixture would let the comparison pass while proving
    // nothing about decompression.
    EXPECT_NE(packed.compressionAlgorithm(), QResource::NoCompression);
    product_model a, b;
    testing::internal::CaptureStderr();
    a.load_resource(":/packed/casement.obj");
    b.load_resource(":/plain/casement.obj");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(faces_of(a), faces_of(b));
    // Fixed counts are needed because two models that both loaded empty would also compare equal.
    EXPECT_EQ(a.vertices.size(), 14u);
    EXPECT_EQ(a.materials.size(), 3u);

    product_model none;
    TraceCapture trace;
    testing::internal::CaptureStderr();
    // A missing resource still returns true; the empty model and the trace line are the only signs
    // of it.
    EXPECT_TRUE(none.load_resource(":/packed/missing.obj"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(trace.lines, "Error! Got 0 lining vertices\n");
    EXPECT_TRUE(none.vertices.empty());
}

// Puts eight vertices at y = -0.3 and a ninth at y = 0, then names the first inner_vertices of
// them in lining faces. For 5 the faces are 1 2 9, 3 4 9 and, for the odd one left, 5 9 9. The
// argument must not exceed 8, as index 9 is the outer vertex, which the lining count leaves out.
std::string lining_model(int inner_vertices) {
    std::string obj;
    for (int i = 0; i < 8; ++i)
        obj += "v " + std::to_string(i * 0.1) + " -0.3 " + std::to_string(i * 0.2) + "\n";
    obj += "v 0 0 0\nvn 0 0 1\ng lining\nusemtl win_lining\n";
    for (int i = 1; i + 1 <= inner_vertices; i += 2)
        obj += "f " + std::to_string(i) + "//1 " + std::to_string(i + 1) + "//1 9//1\n";
    if (inner_vertices % 2) obj += "f " + std::to_string(inner_vertices) + "//1 9//1 9//1\n";
    return obj;
}

// Four or six inner vertices make a lining. Five are rejected and the count returns to 0, while
// from the seventh on each extra vertex is reported and dropped, leaving six.
TEST(ProductModel, LiningProblemsGoToTheModelTrace) {
    struct Case {
        int inner;
        int count;
        std::string errors;
    } cases[] = {
        {4, 4, ""},
        {5, 0, "Error! Got 5 lining vertices\n"},
        {6, 6, ""},
        {7, 6, "Too many lining vertices (7) found??\n"},
        {8, 6, "Too many lining vertices (7) found??\nToo many lining vertices (8) found??\n"},
    };
    for (const Case& c : cases) {
        std::string errors;
        const product_model m = from_obj(lining_model(c.inner), &errors);
        EXPECT_EQ(m.lining_count, c.count) << c.inner;
        EXPECT_EQ(errors, c.errors) << c.inner;
        if (c.count == 0) {
            for (int i = 0; i < 6; ++i) EXPECT_EQ(m.lining_partners[i], -1);
        }
    }
}

// Of the lining face's corners only vertex 1 exists, hence "Got 1"; the stretch face has no valid
// corner and so adds no position.
TEST(ProductModel, IndexesOutOfRangeAreIgnored) {
    std::string errors;
    const product_model m = from_obj(
        "v 0 -0.3 0\nvn 0 0 1\ng g\nusemtl win_lining\nf 1//1 99//1 -4//1\nusemtl stretch\nf 7//1 8//1 "
        "9//1\n",
        &errors);
    EXPECT_EQ(m.lining_count, 0);
    EXPECT_TRUE(m.stretch_x.empty());
    EXPECT_EQ(errors, "Error! Got 1 lining vertices\n");
}

std::string record_of(const product_model& m) {
    obinarystream out;
    m.write(out);
    EXPECT_TRUE(stream_ok(out));
    return out.str();
}

TEST(ProductModel, ProjectRecord) {
    product_model m;
    testing::internal::CaptureStderr();
    m.load_resource(":/plain/casement.obj");
    testing::internal::GetCapturedStderr();
    const std::string bytes = record_of(m);

    product_model r;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 1001));
    // Reading must use up exactly what write produced, or whatever follows the record in a stream
    // would be read from the wrong place.
    EXPECT_EQ(in.rdbuf()->in_avail(), 0);
    // Comparing the rewritten bytes also covers stored fields that have no check of their own
    // below.
    EXPECT_EQ(record_of(r), bytes);
    EXPECT_EQ(r.resource_path, m.resource_path);
    EXPECT_EQ(r.stretch_x, m.stretch_x);
    EXPECT_EQ(r.lining_count, 4);  // the lining is found again after reading
    EXPECT_EQ(std::vector<int>(r.lining_partners, r.lining_partners + 4),
              std::vector<int>(m.lining_partners, m.lining_partners + 4));

    // An older record ends after the materials: no stretch lists, no resource path.
    product_model plain = m;
    // With these four fields empty, the end of the record is sixteen zero bytes, which can be cut
    // off to leave the older layout. The assertion on the tail catches a change of layout before
    // the cut.
    plain.stretch_parts.clear();
    plain.stretch_x.clear();
    plain.stretch_z.clear();
    plain.resource_path.clear();
    const std::string tail(16, '\0');
    std::string old = record_of(plain);
    ASSERT_EQ(old.substr(old.size() - 16), tail);
    old.resize(old.size() - 16);
    product_model v15;
    ibinarystream old_in(old);
    ASSERT_TRUE(v15.read(old_in, 15));
    EXPECT_EQ(old_in.rdbuf()->in_avail(), 0);
    EXPECT_TRUE(v15.stretch_parts.empty());
    EXPECT_TRUE(v15.stretch_x.empty());
    EXPECT_TRUE(v15.resource_path.isEmpty());
    EXPECT_EQ(v15.groups.size(), m.groups.size());

    // A cut record fails; so does one whose vertex count runs past the data.
    product_model cut;
    ibinarystream cut_in(bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(cut.read(cut_in, 1001));
    std::string huge = bytes;
    const std::int32_t count = 0x3fffffff;
    // The offset depends on what the record stores ahead of the vertex count and must follow any
    // change there. The count written is positive, so a test for negative values alone would let
    // it through.
    std::memcpy(&huge[24], &count, 4);
    product_model damaged;
    ibinarystream huge_in(huge);
    EXPECT_FALSE(damaged.read(huge_in, 1001));
}

TEST(ProductModel, CopiesKeepTheirOwnDisplayLists) {
    product_model m;
    m.display_lists[0] = 7;
    m.vertices.push_back({1, 2, 3});
    const product_model copy(m);
    EXPECT_EQ(copy.display_lists[0], 0);
    EXPECT_EQ(copy.vertices.size(), 1u);
    product_model assigned;
    // The target's handle sits in slot 1 and the source's in slot 0, so the two zero checks below
    // tell a dropped old list from a copied one.
    assigned.display_lists[1] = 3;
    assigned = m;
    // Lists compiled from the old geometry are dropped, the source's are never shared.
    EXPECT_EQ(assigned.display_lists[0], 0);
    EXPECT_EQ(assigned.display_lists[1], 0);
    EXPECT_EQ(assigned.vertices.size(), 1u);
}

}  // namespace
