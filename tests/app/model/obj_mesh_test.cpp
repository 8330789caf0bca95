#include "io/obj_mesh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <random>

#include "message_capture.h"
#include "solmere_test_paths.h"
#include "test_util.h"

namespace {

using ints = std::vector<std::int32_t>;
constexpr std::int32_t mark = obj_mesh::no_texture_index;

class ObjMesh : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& text) {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(put_file(p, text));
        return p;
    }
    std::unique_ptr<obj_mesh> read(const QByteArray& text, bool generate = false, bool expect_ok = true) {
        auto mesh = std::make_unique<obj_mesh>();
        EXPECT_EQ(mesh->read(write("m.obj", text), generate), expect_ok) << text.left(200).constData();
        return mesh;
    }
    static double triangle_area(const obj_mesh& m, std::size_t t) {
        const float* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = &m.vertices[static_cast<std::size_t>(m.vertex_indices[t * 3 + k]) * 3];
        const double ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1];
        const double bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1];
        return 0.5 * (ax * by - ay * bx);  // signed, in the xy plane
    }

    QTemporaryDir dir;
    message_capture log;
};

const QByteArray square_head =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 -1\n";

TEST_F(ObjMesh, NegativeIndicesCountBackFromTheLatestVertex) {
    const QByteArray head = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    auto a = read(head + "f 1 2 3\n");
    auto b = read(head + "f -3 -2 -1\n");
    EXPECT_EQ(a->vertex_indices, (ints{0, 1, 2}));
    EXPECT_EQ(b->vertex_indices, a->vertex_indices);
    EXPECT_EQ(b->triangle_count, 1);
    EXPECT_TRUE(log.notes().isEmpty());
}

TEST_F(ObjMesh, FaceCornerForms) {
    struct Case {
        const char* face;
        ints vertex, texture, normal;
        int warnings;
    } cases[] = {
        {"f 1 2 3", {0, 1, 2}, {}, {}, 0},
        {"f -4 -3 -2", {0, 1, 2}, {}, {}, 0},
        {"p 1 2 3", {0, 1, 2}, {}, {}, 0},
        {"f 1/1/1 2/2/1 3/3/2", {0, 1, 2}, {0, 1, 2}, {0, 0, 1}, 0},
        {"f 1//2 2//2 3//2", {0, 1, 2}, {}, {1, 1, 1}, 0},
        {"f 1/3 2/2 3/1", {0, 1, 2}, {2, 1, 0}, {}, 0},
        {"f 1/-1/-1 2/-2/-2 3/-3/-1", {0, 1, 2}, {2, 1, 0}, {1, 0, 1}, 0},
        {"f 1/1/1 2/9/1 3/3/1", {0, 1, 2}, {}, {0, 0, 0}, 1},  // bad texture index drops all three
        {"f 1/1/1 2/2/7 3/3/1", {0, 1, 2}, {0, 1, 2}, {}, 1},  // bad normal index
        {"f 1 2 3///1", {0, 1, 2}, {}, {}, 1},                 // a fourth element is not used
        {"f 1 2 0 3", {}, {}, {}, 0},                          // 0 ends the face
        {"f 1 - 2 3", {}, {}, {}, 0},                          // so does a lone minus
        {"f 1 2", {}, {}, {}, 0},
        {"fo 1 2 3", {}, {}, {}, 0},
        {" f 1 2 3", {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        auto m = read(square_head + c.face + "\n");
        EXPECT_EQ(m->vertex_indices, c.vertex) << c.face;
        EXPECT_EQ(m->texture_indices, c.texture) << c.face;
        EXPECT_EQ(m->normal_indices, c.normal) << c.face;
        EXPECT_EQ(m->triangle_count, static_cast<int>(c.vertex.size() / 3)) << c.face;
        EXPECT_EQ(log.notes().size(), c.warnings) << c.face << ": " << log.notes().join('|').toStdString();
    }
}

TEST_F(ObjMesh, WarningTexts) {
    struct Case {
        const char* face;
        const char* warning;
    } cases[] = {
        {"f 1 2 5", "Bad vertex index ( 4  >  4 ) at line  10  ( 5 )"},
        {"f 1 2 -5", "Bad vertex index ( -1  >  4 ) at line  10  ( -5 )"},
        {"f 1/9 2/1 3/1", "Bad texture index at line  10"},
        {"f 1//9 2//1 3//1", "Bad normal index at line  10"},
        {"f 1 2 3////1", "Unknown vertex element ( 4 )"},
    };
    for (const Case& c : cases) {
        log.clear();
        auto m = read(square_head + c.face + "\n");
        EXPECT_EQ(log.notes().join('|').toStdString(), c.warning) << c.face;
        // Notes of the developer trace, never warnings on the terminal.
        EXPECT_TRUE(log.warnings().isEmpty()) << c.face;
    }
    // A bad vertex index drops its face; the faces around it stay.
    auto m = read(square_head + "f 1 2 3\nf 2 5 3\nf 2 4 3\n");
    EXPECT_EQ(m->vertex_indices, (ints{0, 1, 2, 1, 3, 2}));
    m = read("f 1 2 3\nv 0 0 0\n");
    EXPECT_EQ(m->triangle_count, 0);
}

TEST_F(ObjMesh, FacesWithCornersThatAreNotFiniteAreDroppedAndCounted) {
    auto m = read(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv inf 0 0\nv 0 nan 0\nv 1e999 1 0\n"
        "f 1 2 3\nf 1 2 4\nf 1 5 3\nf 6 2 3 1\nf 1 3 2\n");
    EXPECT_EQ(m->vertex_indices, (ints{0, 1, 2, 0, 2, 1}));
    ASSERT_EQ(log.notes().size(), 1);
    EXPECT_TRUE(log.notes()[0].startsWith("Dropped 3 faces with vertices that are not finite numbers in "))
        << log.notes()[0].toStdString();
    EXPECT_TRUE(log.notes()[0].endsWith("m.obj"));
}

// A large outline is triangulated whole; one that crosses itself gives no triangles, however
// many corners it has, and takes no longer for that.
TEST_F(ObjMesh, LargeFacesAndTangledOutlines) {
    const int corners = 2000;
    QByteArray round, tangled, face = "f";
    std::mt19937 random(24);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * i / corners;
        round += "v " + QByteArray::number(std::cos(a), 'g', 9) + " " +
                 QByteArray::number(std::sin(a), 'g', 9) + " 0\n";
        tangled += "v " + QByteArray::number(unit(random)) + " " + QByteArray::number(unit(random)) + " 0\n";
        face += " " + QByteArray::number(i + 1);
    }
    face += "\n";
    EXPECT_EQ(read(round + face)->triangle_count, corners - 2);
    EXPECT_EQ(read(tangled + face)->triangle_count, 0);
    // Small self-crossing faces still go to the tessellator, with the same result.
    EXPECT_EQ(read("v 0 0 0\nv 1 1 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 4\n")->triangle_count, 0);
}

// A face with normals that gives no triangle (a bow tie), then faces without: the lists stay in
// step (the coordinate generator read past the normal indices here).
TEST_F(ObjMesh, NormalIndicesNeverRunShortOfTheTriangles) {
    for (const bool generate : {false, true}) {
        auto m = read(
            "v 0 0 0\nv 1 1 0\nv 0 1 0\nv 1 0 0\nvt 0 0\nvn 0 0 1\n"
            "f 1 2 3\nf 1/1/1 2/1/1 3/1/1 4/1/1\nf -1 -2 -3\n",
            generate);
        EXPECT_EQ(m->triangle_count, 2);
        EXPECT_TRUE(m->normal_indices.empty() || m->normal_indices.size() == m->vertex_indices.size());
        EXPECT_TRUE(m->texture_indices.empty() || m->texture_indices.size() == m->vertex_indices.size());
    }
}

TEST_F(ObjMesh, AnAbsoluteMtllibIsUsedAsItStands) {
    QTemporaryDir elsewhere;
    const QString mtl = elsewhere.filePath("far.mtl");
    ASSERT_TRUE(put_file(mtl, "newmtl far\nKd 0.25 0.5 0.75\n"));
    auto m = read("mtllib " + mtl.toUtf8() + "\nusemtl far\n");
    ASSERT_EQ(m->mtl_materials.size(), 1u);
    EXPECT_TRUE(m->mtl_materials[0].defined_in_mtl);
    EXPECT_FLOAT_EQ(m->mtl_materials[0].diffuse[2], 0.75f);
}

TEST_F(ObjMesh, AFifoIsRefusedAtOnce) {
    const QString fifo = dir.filePath("pipe.obj");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    obj_mesh m;
    EXPECT_FALSE(m.read(fifo, false));  // would block without the check
    EXPECT_TRUE(log.criticals().join('|').contains("is a FIFO")) << log.criticals().join('|').toStdString();
}

TEST_F(ObjMesh, PolygonsAreTriangulatedFromTheirOwnCorners) {
    // A square, a concave L of area 3 and a five-corner face with texture indices.
    const QByteArray text =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
        "v 0 0 1\nv 2 0 1\nv 2 1 1\nv 1 1 1\nv 1 2 1\nv 0 2 1\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 1.5\n"
        "f 1 2 3 4\n"
        "f 5 6 7 8 9 10\n"
        "f 1/1 2/2 3/3 8/5 4/4\n";
    auto m = read(text);
    ASSERT_EQ(m->triangle_count, 2 + 4 + 3);
    double square = 0, ell = 0;
    for (std::size_t t = 0; t < 2; ++t) {
        square += triangle_area(*m, t);
        for (int k = 0; k < 3; ++k) EXPECT_LT(m->vertex_indices[t * 3 + k], 4);
        EXPECT_GT(triangle_area(*m, t), 0.0);  // the outline's orientation is kept
    }
    for (std::size_t t = 2; t < 6; ++t) {
        ell += triangle_area(*m, t);
        for (int k = 0; k < 3; ++k) EXPECT_GE(m->vertex_indices[t * 3 + k], 4);
    }
    EXPECT_NEAR(square, 1.0, 1e-9);
    EXPECT_NEAR(ell, 3.0, 1e-9);
    // Texture indices travel with their corners: vertex v of the last face has texture v's.
    ASSERT_EQ(m->texture_indices.size(), m->vertex_indices.size());
    const std::map<int, int> tex_of_vertex = {{0, 0}, {1, 1}, {2, 2}, {7, 4}, {3, 3}};
    for (std::size_t i = 6 * 3; i < m->vertex_indices.size(); ++i)
        EXPECT_EQ(m->texture_indices[i], tex_of_vertex.at(m->vertex_indices[i]));
    // The earlier faces had none.
    for (std::size_t i = 0; i < 6 * 3; ++i) EXPECT_GE(m->texture_indices[i], 5);  // generated
}

TEST_F(ObjMesh, NonPlanarFacesAreTriangulatedAcrossTheirMeanPlane) {
    // A hexagon whose corners go up and down by two units around a unit circle: seen from above
    // it is a regular hexagon, and its triangles cover that hexagon once, turning the outline's way.
    const QByteArray saddle =
        "v 1 0 1\nv 0.5 0.8660254 -1\nv -0.5 0.8660254 1\nv -1 0 -1\nv -0.5 -0.8660254 1\n"
        "v 0.5 -0.8660254 -1\nf 1 2 3 4 5 6\n";
    auto m = read(saddle);
    ASSERT_EQ(m->triangle_count, 4);
    double seen_from_above = 0;
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_GT(triangle_area(*m, t), 0.0);
        seen_from_above += triangle_area(*m, t);
    }
    EXPECT_NEAR(seen_from_above, 3 * std::sqrt(3.0) / 2, 1e-5);
}

TEST_F(ObjMesh, FacesThatCannotBeTriangulatedWithoutNewPointsAddNothing) {
    // A bow tie crosses itself: GLU would need a new vertex at the crossing.
    auto m = read(square_head + "f 1 2 3 4\nf 1 2 4\n");
    EXPECT_EQ(m->vertex_indices, (ints{0, 1, 3}));
    // Corners that all lie on one line give no triangle either.
    m = read("v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3 4\n");
    EXPECT_EQ(m->triangle_count, 0);
}

TEST_F(ObjMesh, LateTextureCoordinatesMarkEarlierTriangles) {
    // The first face's bad texture index drops its coordinates; the later face has them.
    const QByteArray text = square_head + "f 1/1 2/7 3/3\nf 2/1 4/2 3/3\n";
    auto m = read(text, false);
    EXPECT_TRUE(m->texture_coordinates_incomplete);
    ASSERT_EQ(m->texture_indices.size(), 6u);
    EXPECT_EQ((ints(m->texture_indices.begin() + 3, m->texture_indices.end())), (ints{0, 1, 2}));
    // Generation runs even with the flag off: the marks became generated coordinates.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NE(m->texture_indices[k], mark);
        EXPECT_GE(m->texture_indices[k], 3);
    }
    EXPECT_EQ(m->texture_coordinates.size(), (3u + 3u) * 2u);
    EXPECT_EQ(m->texture_coordinate_count, 3);
}

TEST_F(ObjMesh, GeneratedCoordinatesProjectAlongTheNormal) {
    // A triangle facing +x: u = -qz, v = -qy about the mean corner position (0, 1/3, 1/3).
    auto m = read("v 0 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n", true);
    ASSERT_EQ(m->texture_indices, (ints{0, 1, 2}));
    const float third = 1.0f / 3.0f;
    const float expected[] = {third, third, third, -2 * third, -2 * third, third};
    ASSERT_EQ(m->texture_coordinates.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m->texture_coordinates[i], expected[i], 1e-6) << i;

    // Facing +z: u = qx, v = -qy; a vertex shared by two triangles gets one coordinate.
    m = read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n", true);
    EXPECT_EQ(m->texture_coordinates.size(), 4u * 2u);
    EXPECT_EQ(m->texture_indices[0], m->texture_indices[3]);
    EXPECT_EQ(m->texture_indices[2], m->texture_indices[4]);
    // Mean corner position (0.5, 0.5): vertex 2 at (1, 0) projects to (0.5, 0.5).
    const std::int32_t t = m->texture_indices[1];
    EXPECT_NEAR(m->texture_coordinates[t * 2], 0.5, 1e-6);
    EXPECT_NEAR(m->texture_coordinates[t * 2 + 1], 0.5, 1e-6);

    // A file without texture coordinates read with the flag off keeps none.
    m = read("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n", false);
    EXPECT_TRUE(m->texture_indices.empty());
    EXPECT_TRUE(m->texture_coordinates.empty());
}

TEST_F(ObjMesh, MissingNormalsAreComputedPerTriangle) {
    auto m = read(square_head + "f 1//1 2//1 4//1\nf 1 2 4\nf 2 3 4\nf 1 1 2\n");
    EXPECT_EQ(log.count_starting_with("Bad number of indices in file"), 1);
    EXPECT_EQ(log.count_starting_with("Cannot compute normal for triangle"), 1);
    ASSERT_EQ(m->normal_indices, (ints{0, 0, 0, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
    ASSERT_EQ(m->normals.size(), 5u * 3u);
    // Triangle 1 runs counter-clockwise in the xy plane, triangle 2 clockwise.
    EXPECT_EQ((std::vector<float>(m->normals.begin() + 6, m->normals.begin() + 9)),
              (std::vector<float>{0, 0, 1}));
    EXPECT_EQ((std::vector<float>(m->normals.begin() + 9, m->normals.begin() + 12)),
              (std::vector<float>{0, 0, -1}));
    for (int i = 12; i < 15; ++i) EXPECT_TRUE(std::isfinite(m->normals[i]));  // degenerate, still a number
}

TEST_F(ObjMesh, VertexLines) {
    auto m = read("v 1 2 3 255 0 0\nv 4 5 6\nv 7\nvn 0 0\nvt 0.5 0.25 9\nv\t1 1 1\nvp 1 2 3\n");
    EXPECT_EQ(m->vertices, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0, 0}));
    ASSERT_EQ(m->vertex_colors.size(), 3u);
    EXPECT_FLOAT_EQ(m->vertex_colors[0], 1.0f);
    EXPECT_EQ(m->vertex_colors[1], 0.0f);
    EXPECT_EQ(m->normals, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(m->texture_coordinates, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(m->vertex_count, 3);
    EXPECT_EQ(m->normal_count, 1);
    EXPECT_EQ(m->texture_coordinate_count, 1);
}

// An exporter's decimal commas would leave every coordinate at its whole part: the file is refused,
// naming its first such line. Commas elsewhere, and short lines without one, read as before.
TEST_F(ObjMesh, NumbersWithDecimalCommasAreRefused) {
    for (const QByteArray& text : {QByteArray("v 0 0 0\nv 1,5 0 0\nv 0 1,5 0\nf 1 2 3\n"),
                                   QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0,5 0,5\nf 1//1 2//1 3//1\n"),
                                   QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0,25 0\nf 1/1 2/1 3/1\n"),
                                   QByteArray("v 0 0 0\nv 4 0 0\nv 0 3 2,5\nf 1 2 3\n")}) {
        const auto m = read(text, false, false);
        EXPECT_TRUE(m->problem.startsWith(QStringLiteral("line ")) &&
                    m->problem.contains(QStringLiteral("commas")))
            << m->problem.toStdString();
    }
    EXPECT_EQ(
        read("v 0 0 0\nv 1,5 0 0\n", false, false)->problem,
        QStringLiteral("line 2 (\"v 1,5 0 0\") has commas inside its numbers; OBJ numbers take a decimal "
                       "point and stand apart by blanks"));
    const auto fine =
        read("# made 1,5 times\ng wall,1\nusemtl white,2\nv 0 0 0 # a,1\nv 1 0 0\nv 0 1\nf 1 2 3\n");
    EXPECT_TRUE(fine->problem.isEmpty());
    EXPECT_EQ(fine->triangle_count, 1);
    EXPECT_EQ(fine->vertices[7], 1.0f);
}

// A model at surveyed coordinates (here millimetres, 5,439 km north) keeps its detail: the file's
// numbers are read in double precision and kept relative to a whole-unit point near its box.
TEST_F(ObjMesh, FarModelsAreKeptRelativeToAPointNearThem) {
    auto far = read(
        "v 458123456.25 5439123456.75 1000.5\nv 458133456.25 5439123456.75 1000.5\n"
        "v 458123456.25 5439133456.75 4000.5\nf 1 2 3\n");
    EXPECT_EQ(far->origin[0], 458123456.0);
    EXPECT_EQ(far->origin[1], 5439123456.0);
    EXPECT_EQ(far->origin[2], 0.0);  // heights of a building stay as they are
    EXPECT_EQ(far->vertices, (std::vector<float>{0.25f, 0.75f, 1000.5f, 10000.25f, 0.75f, 1000.5f, 0.25f,
                                                 10000.75f, 4000.5f}));
    // Near the origin for its size, a model stays where the file puts it.
    for (const char* text :
         {"v 1 2 3\nv 4 5 6\n", "v 100 0 0\nv 101 0 0\nv 100 2 0\n", "v -500 0 0\nv 500 0 0\n"}) {
        auto near = read(text);
        EXPECT_EQ(near->origin[0], 0.0) << text;
        EXPECT_EQ(near->origin[1], 0.0) << text;
    }
    auto small_far = read("v 1000 0 0\nv 1001 1 1\n");  // a metre-sized thing a kilometre away
    EXPECT_EQ(small_far->origin[0], 1000.0);
    EXPECT_EQ(small_far->vertices[3], 1.0f);
}

TEST_F(ObjMesh, MaterialNumbersAndOrder) {
    const QByteArray body =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl a\nf 1 2 3\n";
    // Without an MTL file the names get stand-ins of their own colours.
    auto m = read(body);
    EXPECT_EQ(m->triangle_materials, (std::vector<std::uint16_t>{0, 1, 0}));
    EXPECT_EQ(m->material_count, 2);
    EXPECT_EQ(m->max_material_number, 1);
    ASSERT_EQ(m->material_names.size(), 2u);
    EXPECT_EQ(m->material_names[0].name, "b");  // newest first
    EXPECT_EQ(m->material_names[0].number, 1);
    EXPECT_EQ(m->names_by_number, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(m->mtl_materials.size(), 2u);
    EXPECT_EQ(m->mtl_materials[0].name, "a");
    EXPECT_FLOAT_EQ(m->mtl_materials[0].diffuse[2], 0.3f);
    EXPECT_FLOAT_EQ(m->mtl_materials[1].diffuse[2], 0.4f);
    EXPECT_FLOAT_EQ(m->mtl_materials[1].diffuse[0], 0.1f);
    EXPECT_FLOAT_EQ(m->mtl_materials[1].diffuse[1], 0.2f);
    EXPECT_FALSE(m->mtl_materials[0].defined_in_mtl);

    // With one: its materials in number order; those that no usemtl names are dropped.
    write("m.mtl", "newmtl unused\nKd 1 1 1\nnewmtl b\nKd 0 0 1\nnewmtl a\nKd 1 0 0\n");
    m = read("mtllib m.mtl\n" + body);
    ASSERT_EQ(m->mtl_materials.size(), 2u);
    EXPECT_EQ(m->mtl_materials[0].name, "a");
    EXPECT_EQ(m->mtl_materials[0].diffuse[0], 1.0f);
    EXPECT_EQ(m->mtl_materials[1].name, "b");
    EXPECT_TRUE(m->mtl_materials[1].defined_in_mtl);

    // A line that merely begins with u switches to the next number without a name.
    m = read("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\nuse_other\nf 1 2 3\n");
    EXPECT_EQ(m->triangle_materials, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(m->material_count, 1);
    EXPECT_EQ(m->max_material_number, 1);
}

TEST_F(ObjMesh, PartsAreRunsOfTriangles) {
    auto m = read(square_head + "f 1//1 2//1 3//1\nf 2 4 3\n");
    ASSERT_EQ(m->parts.size(), 1u);
    EXPECT_EQ(m->parts[0].name, "default");
    EXPECT_EQ(m->parts[0].first_triangle, 0);
    EXPECT_EQ(m->parts[0].end_triangle, 2);
    EXPECT_EQ(m->parts[0].has_normals, 1);
    EXPECT_EQ(m->parts[0].has_texture_coordinates, 0);

    m = read(square_head + "g front\nf 1/1 2/2 3/3\ng back \nf 2 4 3\nf 2 3 4\ng\ng empty\n");
    EXPECT_EQ(m->group_count, 3);  // "g" without a blank is not a group line
    ASSERT_EQ(m->parts.size(), 2u);
    EXPECT_EQ(m->parts[0].name, "back ");  // newest first; names are not trimmed
    EXPECT_EQ(m->parts[0].first_triangle, 1);
    EXPECT_EQ(m->parts[0].end_triangle, 3);
    EXPECT_EQ(m->parts[1].name, "front");
    EXPECT_EQ(m->parts[1].has_texture_coordinates, 1);
    EXPECT_EQ(m->parts[0].has_texture_coordinates, 0);
}

TEST_F(ObjMesh, MtlKeys) {
    struct Case {
        const char* line;
        std::function<bool(const mtl_material&)> check;
    } cases[] = {
        {"Kd 0.5", [](const mtl_material& m) { return m.diffuse[0] == 0.5f && m.diffuse[2] == 0.5f; }},
        {"Kd 0.1 0.2", [](const mtl_material& m) { return m.diffuse[1] == 0.1f && m.diffuse[2] == 0.1f; }},
        {"KD 0.1 0.2 0.3",
         [](const mtl_material& m) { return m.diffuse[0] == 0.1f && m.diffuse[2] == 0.3f; }},
        {"Ka 1 2 3", [](const mtl_material& m) { return m.ambient[1] == 2.0f; }},
        {"  Ks\t0.5 0.5 0.5", [](const mtl_material& m) { return m.specular[0] == 0.5f; }},
        {"d 0.25",
         [](const mtl_material& m) { return m.transparency[0] == 0.75f && m.transparency[2] == 0.75f; }},
        {"d 1.5", [](const mtl_material& m) { return m.transparency[1] == 0.0f; }},
        {"d", [](const mtl_material& m) { return m.transparency[0] == 0.0f; }},
        {"Tr 0.25", [](const mtl_material& m) { return m.transparency[0] == 0.25f; }},
        {"Tr 1.5", [](const mtl_material& m) { return m.transparency[0] == 1.5f; }},
        {"Tf 0.5 0.6 0.7",
         [](const mtl_material& m) {
             return m.has_transmission_filter && m.transmission_filter[1] == 0.6f &&
                    m.transparency[0] == 0.0f;
         }},
        {"Tf spectral glass.rfl", [](const mtl_material& m) { return !m.has_transmission_filter; }},
        {"Ns 96.5", [](const mtl_material& m) { return m.shininess == 96.5f; }},
        {"Ni 1.33", [](const mtl_material& m) { return m.ior == 1.33f; }},
        {"illum 4", [](const mtl_material& m) { return m.illum == 4.0f; }},
        {"illum x", [](const mtl_material& m) { return m.illum == 10.0f && m.ior == 1.5f; }},
        {"map_Kd maps/brick wall.png",
         [](const mtl_material& m) { return m.diffuse_map == "maps/brick wall.png"; }},
        {"map_Ka a.png", [](const mtl_material& m) { return m.ambient_map == "a.png"; }},
        {"MAP_BUMP b.png", [](const mtl_material& m) { return m.bump_map == "b.png"; }},
        // The format's options come before the file name: their values are not part of it.
        {"map_Kd -s 1 1 1 -o 0.5 -clamp on maps/brick wall.png \t",
         [](const mtl_material& m) { return m.diffuse_map == "maps/brick wall.png"; }},
        {"map_bump -bm 0.5 b.png", [](const mtl_material& m) { return m.bump_map == "b.png"; }},
        {"map_Ka -o 1 -s 2 -mm 0 1 a.png", [](const mtl_material& m) { return m.ambient_map == "a.png"; }},
        {"map_Kd -x.png", [](const mtl_material& m) { return m.diffuse_map == "-x.png"; }},
        {"map_Kd -boost", [](const mtl_material& m) { return m.diffuse_map.empty(); }},
        {"# Kd 1 1 1", [](const mtl_material& m) { return m.diffuse[0] == 0.0f; }},
    };
    for (const Case& c : cases) {
        log.clear();
        write("k.mtl", QByteArray("Kd 9 9 9\nnewmtl  spaced\n") + c.line + "\n");
        auto m = read("mtllib k.mtl\nv 0 0 0\n");
        ASSERT_EQ(m->mtl_materials.size(), 1u) << c.line;
        EXPECT_EQ(m->mtl_materials[0].name, " spaced");  // one separator, the rest is the name
        EXPECT_TRUE(c.check(m->mtl_materials[0])) << c.line;
        EXPECT_TRUE(log.notes().isEmpty()) << c.line;
    }

    write("k.mtl", "newmtl x\nPr 0.5\n#comment 1\nmap_Kd\n");
    auto m = read("mltlib k.mtl\n");
    ASSERT_EQ(m->mtl_materials.size(), 1u);  // "mltlib" is read like "mtllib"
    EXPECT_TRUE(m->mtl_materials[0].diffuse_map.empty());
    ASSERT_EQ(log.notes().size(), 2);
    EXPECT_EQ(log.notes()[0], R"(Ignoring unknown element  " pr "  in the mtl file)");
    EXPECT_TRUE(log.notes()[1].contains("#comment"));
}

TEST_F(ObjMesh, LineNumbersFollowTheTextLines) {
    // The bad face is on the fifth text line whatever the line ends.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        log.clear();
        QByteArray text = "v 0 0 0\nv 1 0 0\n# note\n\nf 1 2 9\nf 1 2 8\n";
        text.replace("\n", eol);
        read(text);
        const QStringList w = log.notes();
        ASSERT_EQ(w.size(), 2) << eol;
        EXPECT_TRUE(w[0].contains("at line  5 ")) << w[0].toStdString();
        EXPECT_TRUE(w[1].contains("at line  6 ")) << w[1].toStdString();
    }
    // A continued line keeps the number of the line it starts on, and the text after it counts on.
    log.clear();
    auto m = read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 \\\r\n3\nf 1 2 9\n");
    EXPECT_EQ(m->vertex_indices, (ints{0, 1, 2}));  // the face with the bad index is dropped
    ASSERT_EQ(log.notes().size(), 1);
    EXPECT_TRUE(log.notes()[0].contains("at line  6 ")) << log.notes()[0].toStdString();
}

TEST_F(ObjMesh, BackslashesInNames) {
    // One of several backslashes stays; a backslash before other text stays in the line.
    write("m.mtl", "newmtl a\\\\\\b\nnewmtl c\\\nd\n");
    auto m = read("mtllib m.mtl\nusemtl a\\b\nusemtl c d\n");
    ASSERT_EQ(m->mtl_materials.size(), 2u);
    EXPECT_EQ(m->mtl_materials[0].name, "a\\b");
    EXPECT_TRUE(m->mtl_materials[0].defined_in_mtl);
    EXPECT_EQ(m->mtl_materials[1].name, "c d");  // the line end became a blank
    EXPECT_TRUE(m->mtl_materials[1].defined_in_mtl);
}

TEST_F(ObjMesh, InputThatIsNotObjTextIsRejected) {
    std::mt19937 random(7);
    QByteArray junk(64 * 1024, '\0');
    for (char& c : junk) c = static_cast<char>(random() & 0xff);
    read(junk, true, false);
    EXPECT_TRUE(log.messages().empty());

    // After a few good lines only more than 1024 bad lines end the reading.
    QByteArray good = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    QByteArray bad;
    for (int i = 0; i < 1024; ++i) bad += "1 2 3\n";
    auto m = read(good + bad + "f 1 2 3\n");
    EXPECT_EQ(m->triangle_count, 1);
    m = read(good + bad + "\t\nf 1 2 3\n", false, false);
    EXPECT_EQ(m->vertex_count, 3);  // what was read so far stays
    EXPECT_EQ(m->triangle_count, 0);
    // Before them, a handful is enough.
    read("\x01\n\x02\n\x03\n\x04\nv 0 0 0\n", false, false);
    read("\xef\xbb\xbf# bom\nv 0 0 0\n");  // one odd line is fine
}

TEST_F(ObjMesh, MissingFiles) {
    obj_mesh m;
    EXPECT_FALSE(m.read(dir.filePath("none.obj"), true));
    ASSERT_EQ(log.criticals().size(), 1);
    EXPECT_TRUE(log.criticals()[0].startsWith("Could not open obj file for reading:"));

    // A missing MTL file is reported (for the path and the bare name) and reading goes on.
    log.clear();
    auto mesh = read("mtllib gone/none.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    EXPECT_EQ(mesh->triangle_count, 1);
    EXPECT_EQ(log.count_starting_with("Could not open mtl file for reading:"), 2);
    ASSERT_EQ(mesh->mtl_materials.size(), 1u);
    EXPECT_FALSE(mesh->mtl_materials[0].defined_in_mtl);
}

// An mtllib whose folder is gone is looked for beside the OBJ, never in the process's current
// folder (the program's own, which has nothing to do with the model).
TEST_F(ObjMesh, MtlWhoseFolderIsGoneIsFoundBesideTheObj) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir(dir.path()).mkpath("cwd"));
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("cwd")));
    write("cwd/lib.mtl", "newmtl a\nKd 0.5 0.5 0.5\n");
    auto stray = read("mtllib gone/lib.mtl\nusemtl a\n");
    write("lib.mtl", "newmtl a\nKd 0.25 0.25 0.25\n");
    auto beside = read("mtllib gone/lib.mtl\nusemtl a\n");
    QDir::setCurrent(before);
    ASSERT_EQ(stray->mtl_materials.size(), 1u);
    EXPECT_FALSE(stray->mtl_materials[0].defined_in_mtl);
    ASSERT_EQ(beside->mtl_materials.size(), 1u);
    EXPECT_TRUE(beside->mtl_materials[0].defined_in_mtl);
    EXPECT_EQ(beside->mtl_materials[0].diffuse[0], 0.25f);
}

// Runs the read with the given file as standard input.
bool read_with_stdin(obj_mesh& m, const QString& stdin_file, const QString& path) {
    const int saved = dup(0);
    const int fd = open(stdin_file.toLocal8Bit().constData(), O_RDONLY);
    if (saved < 0 || fd < 0) return false;
    dup2(fd, 0);
    close(fd);
    const bool ok = m.read(path, false);
    dup2(saved, 0);
    close(saved);
    return ok;
}

TEST_F(ObjMesh, OnlyTheExactDashReadsStandardInput) {
    const QString input = write("in.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    obj_mesh from_stdin;
    ASSERT_TRUE(read_with_stdin(from_stdin, input, "-"));
    EXPECT_EQ(from_stdin.triangle_count, 1);
    EXPECT_EQ(from_stdin.path, "-");

    // A file whose name begins with a minus is a file, never standard input.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    write("-box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 4 3\n");
    obj_mesh dash_file, missing;
    const bool dash_ok = read_with_stdin(dash_file, input, "-box.obj");
    const bool missing_ok = read_with_stdin(missing, input, "-missing.obj");
    QDir::setCurrent(before);
    EXPECT_TRUE(dash_ok);
    EXPECT_EQ(dash_file.triangle_count, 2);
    EXPECT_FALSE(missing_ok);
    EXPECT_EQ(missing.triangle_count, 0);
}

TEST_F(ObjMesh, ExportedBuilding) {
    obj_mesh m;
    ASSERT_TRUE(m.read(SOLMERE_TEST_DATA_DIR "/obj/building.obj", true));
    EXPECT_EQ(m.vertex_count, 8);
    EXPECT_EQ(m.triangle_count, 4 * 2 + 2 + 2 + 1 + 1);
    EXPECT_EQ(m.group_count, 4);
    EXPECT_EQ(m.names_by_number,
              (std::vector<std::string>{"wall", "roof", "w_floor", "window_glass", "tinted"}));
    ASSERT_EQ(m.mtl_materials.size(), 5u);
    const mtl_material& wall = m.mtl_materials[0];
    EXPECT_TRUE(wall.defined_in_mtl);
    EXPECT_EQ(wall.diffuse_map, "brick.png");
    EXPECT_EQ(wall.illum, 2.0f);
    EXPECT_FLOAT_EQ(m.mtl_materials[4].transparency[0], 0.75f);
    EXPECT_FLOAT_EQ(m.mtl_materials[4].ior, 1.52f);
    EXPECT_FALSE(m.mtl_materials[1].defined_in_mtl);
    // Every triangle has texture coordinates now and, from the walls on, normals.
    EXPECT_EQ(m.texture_indices.size(), m.vertex_indices.size());
    EXPECT_EQ(m.normal_indices.size(), m.vertex_indices.size());
    for (std::int32_t t : m.texture_indices) EXPECT_GE(t, 0);
    EXPECT_EQ(m.parts.size(), 5u);
    EXPECT_EQ(m.parts.back().name, "wall");
    EXPECT_EQ(m.parts.back().end_triangle, 8);
}

}  // namespace
