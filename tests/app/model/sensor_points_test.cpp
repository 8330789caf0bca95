#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "io/imported_model.h"
#include "io/model_statistics.h"
#include "io/obj_mesh.h"
#include "io/sensor_point_set.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "test_util.h"

namespace {

class SensorPoints : public ::testing::Test {
protected:
    QString write(const QByteArray& text) {
        const QString p = dir.filePath(QStringLiteral("points%1.csv").arg(++n));
        EXPECT_TRUE(put_file(p, text));
        return p;
    }
    QTemporaryDir dir;
    int n = 0;
};

TEST_F(SensorPoints, SemicolonsAndWhiteSpaceSeparate) {
    const sensor_point_set set(write("1;2;0.85;0;0;1\r\n\n  3 4\t0.85 0 0 1  \n;5;;6; 0.5 0 1 0\n"));
    EXPECT_TRUE(set.valid());
    ASSERT_EQ(set.points().size(), 3u);
    EXPECT_EQ(set.points()[0], (sensor_point_set::point{1, 2, 0.85f, 0, 0, 1}));
    EXPECT_EQ(set.points()[1], (sensor_point_set::point{3, 4, 0.85f, 0, 0, 1}));
    EXPECT_EQ(set.points()[2], (sensor_point_set::point{5, 6, 0.5, 0, 1, 0}));
    EXPECT_EQ(set.path(), dir.filePath(QStringLiteral("points1.csv")));
}

TEST_F(SensorPoints, FirstBadLineEndsReadingAndKeepsThePointsBefore) {
    struct Case {
        QByteArray text;
        bool valid;
        int count;
    };
    const Case cases[] = {
        {"0 0 1 0 0 1\n1 0 1 0 0 1\n2 0 1 0 0 1\n3 0 1 0 0\n4 0 1 0 0 1\n", false, 3},
        {"0 0 1 0 0 1 7\n", false, 0},               // seven numbers
        {"0 0 1 0 0 1\n0,5 0 1 0 0 1\n", false, 1},  // a comma is no separator
        {"x 0 1 0 0 1\n", false, 0},
        {"0 0 1 0 0 1\n0 0 1 0 0 1\0garbage\n", true, 2},  // text ends at a NUL
        {"0 0 1 0 0 1", true, 1},                          // no final line break
        {"", true, 0},
        {"\n \r\n\t\n", true, 0},
    };
    for (const Case& c : cases) {
        const QString path = write(c.text);
        int count = -1;
        EXPECT_EQ(sensor_point_set::check_file(path, &count), c.valid) << c.text.constData();
        EXPECT_EQ(count, c.count) << c.text.constData();
        EXPECT_EQ(sensor_point_set(path).points().size(), static_cast<std::size_t>(c.count));
    }
}

TEST_F(SensorPoints, ALineTheRendererCannotPlaceIsRefusedNamingTheFileAndTheLine) {
    struct Case {
        QByteArray line;
        const char* reason;
    };
    const Case cases[] = {
        {"nan 2 0.85 0 0 1", "\"nan\" is not a finite number"},
        {"inf 2 0.85 0 0 1", "\"inf\" is not a finite number"},
        {"2 -inf 0.85 0 0 1", "\"-inf\" is not a finite number"},
        {"2 2 0.85 0 0 nan", "\"nan\" is not a finite number"},
        {"2 2 1e39 0 0 1", "\"1e39\" is not a finite number"},  // beyond a float
        {"2 2 0.85 0 0 0", "the direction has no length"},
        {"2 2 0.85 0 -0 0", "the direction has no length"},
        {"1.1e7 2 0.85 0 0 1", "1.1e7 lies beyond 1e+07"},
        {"2 -2e7 0.85 0 0 1", "-2e7 lies beyond 1e+07"},
        {"2 2 0.85 0 0 1e8", "1e8 lies beyond 1e+07"},
        {"2 2 0.85 0 0", "5 numbers instead of six"},
        // A spreadsheet's decimal commas, its columns split by semicolons or tabs.
        {"2,5;2;0,85;0;0;1",
         "8 numbers instead of six (six with decimal commas: the numbers take a decimal "
         "point here)"},
        {"2,5\t-2,25\t0,85\t0\t0\t1",
         "9 numbers instead of six (six with decimal commas: the numbers take a decimal point here)"},
        {"2,5;2;0,85;0;0", "7 numbers instead of six"},
    };
    for (const Case& c : cases) {
        const QString path = write("0 0 1 0 0 1\n\n" + c.line + "\n1 1 1 0 0 1\n");
        const sensor_point_set set(path);
        EXPECT_FALSE(set.valid()) << c.line.constData();
        EXPECT_EQ(set.points().size(), 1u) << c.line.constData();
        EXPECT_EQ(set.error(), QStringLiteral("Sensor-point file \"%1\", line 3: %2").arg(path, c.reason))
            << c.line.constData();
    }
    // The largest coordinates and the smallest direction a float holds still read.
    const sensor_point_set edge(write("1e7 -1e7 0.85 1e-30 0 0\n"));
    EXPECT_TRUE(edge.valid());
    EXPECT_TRUE(edge.error().isEmpty());
    ASSERT_EQ(edge.points().size(), 1u);
}

// A model imported from surveyed coordinates is kept near the origin; a sensor-point file in
// those coordinates moves with it, so that its point lies where it lay on the model before, and
// a file already in the model's coordinates stays as it is.
TEST_F(SensorPoints, AFileInTheModelsSurveyedCoordinatesMovesWithTheModel) {
    const QString obj = dir.filePath(QStringLiteral("far.obj"));
    ASSERT_TRUE(put_file(obj, "v 458000 5439000 0\nv 458010 5439000 0\nv 458000 5439020 3\nf 1 2 3\n"));
    scene project;
    project.imported_flag = 1;
    ASSERT_TRUE(project.imported.import_obj(obj));
    ASSERT_EQ(project.imported.offset()[0], 458000.0);
    // The point over the model's first corner, a metre up, in the file's coordinates ...
    const QString surveyed = write("458001.5 5439002.5 1 0 0 1\n");
    const sensor_point_set moved(surveyed, project);
    ASSERT_TRUE(moved.valid());
    ASSERT_EQ(moved.points().size(), 1u);
    EXPECT_EQ(moved.points()[0], (sensor_point_set::point{1.5, 2.5, 1, 0, 0, 1}));
    EXPECT_TRUE(moved.note().contains(QStringLiteral("moved with the model"))) << moved.note().toStdString();
    // ... reads where the same point given in the model's coordinates does.
    const sensor_point_set near(write("1.5 2.5 1 0 0 1\n"), project);
    EXPECT_EQ(near.points()[0], moved.points()[0]);
    EXPECT_TRUE(near.note().isEmpty());
    // Without an imported model nothing moves.
    scene drawn;
    EXPECT_EQ(sensor_point_set(surveyed, drawn).points()[0][0], 458001.5);
}

TEST_F(SensorPoints, MissingFileIsInvalidAndEmpty) {
    int count = -1;
    EXPECT_FALSE(sensor_point_set::check_file(dir.filePath(QStringLiteral("none.csv")), &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(sensor_point_set::check_file(dir.path()));  // a folder does not read as a file
}

// Why a set cannot be used names the file and the reason, whatever stopped it.
TEST_F(SensorPoints, AProblemNamesTheFileAndWhy) {
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    const QString bad = write("0 0 1 0 0 1\n0 0 1\n");
    const struct {
        QString path;
        QString problem;
    } cases[] = {
        {missing, QStringLiteral("Sensor-point file \"%1\": No such file or directory").arg(missing)},
        {bad, QStringLiteral("Sensor-point file \"%1\", line 2: 3 numbers instead of six").arg(bad)},
        {QString(), QStringLiteral("Sensor-point file \"\": no file is chosen")},
        {write("0 0 1 0 0 1\n"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sensor_point_set(c.path).problem(), c.problem) << c.path.toStdString();
}

QJsonObject statistics(const QString& path) {
    obj_mesh mesh;
    EXPECT_TRUE(mesh.read(path, false));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(model_statistics_json(mesh), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    return doc.object();
}

TEST(ModelStatistics, TwoTrianglesInOneGroup) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quad.obj"));
    ASSERT_TRUE(put_file(path,
                         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n"
                         "g plate\nusemtl grey\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\n"));
    obj_mesh mesh;
    ASSERT_TRUE(mesh.read(path, false));
    const QByteArray text = model_statistics_json(mesh);
    // Keys sorted, four-blank indentation, a blank after each colon; a part is named after its
    // material, and the counts are counts (one material, one object).
    EXPECT_EQ(text.toStdString(),
              "{\n    \"mats\": [\n        \"grey\"\n    ],\n    \"nmat\": 1,\n    \"nobj\": 1,\n"
              "    \"ntri\": 2,\n    \"nv\": 4,\n    \"objs\": [\n        {\n"
              "            \"name\": \"grey\",\n            \"norms\": true,\n"
              "            \"ntri\": 2,\n            \"uv\": false\n        }\n    ]\n}\n");
}

TEST(ModelStatistics, BuildingFixtureCounts) {
    const QJsonObject o = statistics(QStringLiteral(SOLMERE_TEST_DATA_DIR "/obj/building.obj"));
    EXPECT_EQ(o.value(QStringLiteral("nv")).toInt(), 8);
    // Five objects (the panes' group holds two materials, so two parts) and five materials: the
    // counts of the two lists.
    EXPECT_EQ(o.value(QStringLiteral("nobj")).toInt(), 5);
    EXPECT_EQ(o.value(QStringLiteral("nobj")).toInt(), o.value(QStringLiteral("objs")).toArray().size());
    EXPECT_EQ(o.value(QStringLiteral("nmat")).toInt(), 5);
    EXPECT_EQ(o.value(QStringLiteral("nmat")).toInt(), o.value(QStringLiteral("mats")).toArray().size());
    // Four walls and the roof as quads, the floor quad and two pane triangles.
    EXPECT_EQ(o.value(QStringLiteral("ntri")).toInt(), 14);
    QStringList mats;
    for (const QJsonValue& v : o.value(QStringLiteral("mats")).toArray()) mats << v.toString();
    mats.sort();
    EXPECT_EQ(mats, (QStringList{"roof", "tinted", "w_floor", "wall", "window_glass"}));
    int triangles = 0;
    for (const QJsonValue& v : o.value(QStringLiteral("objs")).toArray())
        triangles += v.toObject().value(QStringLiteral("ntri")).toInt();
    EXPECT_EQ(triangles, 14);
}

}  // namespace
