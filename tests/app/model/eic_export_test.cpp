/*
 * Exports small houses as EIC text and checks the lines, then writes the same export to disk and
 * checks how failures are reported. The plan comes from plan_test_rectangle, and mesh triangles
 * are filled in by hand where a test needs them, so no mesh has to be built first. The text is
 * split with lines_of, and count_prefix counts the lines of one kind.
 */
#include "io/eic_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/model_mesh.h"
#include "plan_test_util.h"
#include "scene.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Searching backwards from position 0 can match only at the start of a line. The blank in "v "
// matters: a bare "f" also counts face lines without any corner numbers.
int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

class Eic : public ::testing::Test {
protected:
    // With no flat ceiling as the starting point, a "ceil" line can come only from a test that
    // asks for one.
    void SetUp() override {
        s.building.the_roof.type = 0;
        s.building.the_roof.flat_ceiling = 0;
    }
    scene s;
};

TEST_F(Eic, RectangleWithFlatRoofHasSixFacesOfTwentyFourVertices) {
    plan_test_rectangle(s.building, false);
    // The date stamp is passed in by the caller, which lets the header line be compared exactly.
    const auto lines = lines_of(eic_export::text(s, "Wed Dec 16 12:46:12 2026"));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "#");
    EXPECT_EQ(lines[1], "# Export to EIC Obrant on the Wed Dec 16 12:46:12 2026");
    EXPECT_EQ(lines[2], "#");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "#");
    EXPECT_EQ(lines[5], "# Inner shell");
    EXPECT_EQ(lines[7], "g inner_shell");
    // Six faces with four corners each. Corners are not shared between faces, so the sixth face
    // uses vertices 21 to 24, counted from 1.
    EXPECT_EQ(count_prefix(lines, "v "), 24);
    EXPECT_EQ(count_prefix(lines, "f"), 6);
    EXPECT_EQ(lines[8], "v 0.000000 0.000000 0.000000");
    std::string last_face;
    for (const std::string& l : lines)
        if (l.rfind("f", 0) == 0) last_face = l;
    EXPECT_EQ(last_face, "f 21 22 23 24");
    EXPECT_EQ(count_prefix(lines, "intarea 0.000000"), 1);
    EXPECT_EQ(count_prefix(lines, "ceil"), 0);
    EXPECT_EQ(count_prefix(lines, "g other"), 0);
}

TEST_F(Eic, WindowOfTheSecondWallIsOnFaceThree) {
    plan_test_rectangle(s.building, false);
    wall* second = s.building.outer_walls->next;
    auto* o = new opening();
    o->width = 1.5f;
    o->height = 1.2f;
    o->x = 2.0f;
    o->y = 0.9f;
    second->add_opening(o);
    const auto lines = lines_of(eic_export::text(s, "stamp"));
    // After the face number come width, height, x and y of the opening, in that order.
    EXPECT_EQ(count_prefix(lines, "win 3 1.500000 1.200000 2.000000 0.900000"), 1);
}

TEST_F(Eic, InnerWallAreaCeilingAndOverhangFromTheMesh) {
    plan_test_rectangle(s.building, false);
    s.building.the_roof.flat_ceiling = 1;
    s.building.the_roof.ceiling_height = 2.4f;
    // A 3-4-5 triangle (area 6) and a degenerate one (area 0).
    s.building.mesh().inner_walls = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    s.building.mesh().overhang = {{0, 0, 2.5}, {1, 0, 2.5}, {0, 1, 2.5},
                                  {1, 1, 2.5}, {2, 1, 2.5}, {1, 2, 2.5}};
    const auto lines = lines_of(eic_export::text(s, "stamp"));
    EXPECT_EQ(count_prefix(lines, "intarea 6.000000"), 1);
    EXPECT_EQ(count_prefix(lines, "ceil 2.400000"), 1);
    EXPECT_EQ(count_prefix(lines, "g other"), 1);
    // Vertex numbers run on from the 24 of the inner shell, so the two overhang triangles take 25
    // to 27 and 28 to 30.
    EXPECT_EQ(count_prefix(lines, "f 25 26 27"), 1);
    EXPECT_EQ(count_prefix(lines, "f 28 29 30"), 1);
    EXPECT_EQ(count_prefix(lines, "v "), 30);
}

TEST_F(Eic, EmptyHouseStillWritesItsFrame) {
    const auto lines = lines_of(eic_export::text(s, "stamp"));
    EXPECT_EQ(count_prefix(lines, "v "), 0);
    int bare = 0;
    // An exact comparison, to count only faces that have no corners at all.
    for (const std::string& l : lines) bare += l == "f" ? 1 : 0;
    EXPECT_EQ(bare, 2);  // floor and roof
    EXPECT_EQ(count_prefix(lines, "# Windows"), 1);
    EXPECT_EQ(count_prefix(lines, "intarea 0.000000"), 1);
}

TEST_F(Eic, FaceFrameOfASlopedFace) {
    eic_face face;
    // Eave along x at z = 2, rising towards +y to z = 4.
    face.points = {{0, 0, 2}, {6, 0, 2}, {6, 3, 4}, {0, 3, 4}};
    // The slope edge is (0, 3, 2), rising 2 over 3, with length sqrt(13). The upward unit normal
    // therefore has z = 3 / sqrt(13), about 0.832.
    const eic_face_frame f = eic_export::face_extent(face);
    EXPECT_TRUE(f.eave_along_x);
    EXPECT_EQ(f.origin, vornVector(0, 0, 2));
    EXPECT_EQ(f.eave_end, vornVector(6, 0, 2));
    EXPECT_NEAR(f.normal.z, 3.0 / std::sqrt(13.0), 1e-9);
}

TEST_F(Eic, WritesAtomicallyAndReportsAFailedWrite) {
    plan_test_rectangle(s.building, false);
    QTemporaryDir dir;
    const QString path = dir.filePath("house.exp");
    // The temporary from toUtf8 lives until the end of this full expression, so the pointer is
    // valid for the call but must not be kept.
    ASSERT_TRUE(eic_export::write_file(path.toUtf8().constData(), s));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("g inner_shell\n"));
    const QString missing = dir.filePath("no/such/folder/house.exp");
    // Missing folders are not created, and a null path is an ordinary failure too.
    EXPECT_FALSE(eic_export::write_file(missing.toUtf8().constData(), s));
    EXPECT_FALSE(eic_export::write_file(nullptr, s));
}

// A write that fails says why: the system's reason, where the export could only say that the file
// was not written in full.
TEST_F(Eic, AFailedWriteGivesTheReason) {
    plan_test_rectangle(s.building, false);
    QTemporaryDir dir;
    // The two cases fail at different stages: /dev/full can be opened but refuses the data, while
    // the missing folder already prevents opening.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {QStringLiteral("/dev/full"), "No space left on device"},
        {dir.filePath("no/such/folder/house.exp"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(eic_export::write_file(c.path.toUtf8().constData(), s, &why));
        // Only the system's wording is looked for, so the message may hold more around it. The
        // wording is that of untranslated system messages.
        EXPECT_TRUE(why.contains(QLatin1String(c.reason)))
            << c.path.toStdString() << ": " << why.toStdString();
    }
}

}  // namespace
