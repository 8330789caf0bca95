#include "model/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstring>
#include <thread>

#include "full_disk.h"
#include "model/binary_stream.h"
#include "model/diagnostics.h"
#include "model/io/sensor_point_set.h"
#include "model/scene.h"
#include "model/wall.h"
#include "solmere_test_paths.h"
#include "test_util.h"

namespace {

class ProjectFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    std::string block_of(const scene& s) {
        obinarystream out;
        EXPECT_TRUE(s.write(out, project_file::current_version));
        return out.str();
    }
    QTemporaryDir dir;
};

TEST_F(ProjectFile, EmptyContainerIsThirteenBytes) {
    ASSERT_TRUE(project_file::write(path("empty.vuo"), nullptr));
    const QByteArray expected = QByteArray::fromHex("56554F3246494C4500E9030000");
    EXPECT_EQ(file_bytes(path("empty.vuo")), expected);
}

TEST_F(ProjectFile, AcceptedVersionsAndMagic) {
    struct Case {
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {container_header(8), false},
        {container_header(9), true},
        {container_header(1001), true},
        {container_header(1002), true},
        {container_header(1003), false},
        {container_header(-1), false},
        {QByteArray("VUO2FILE\x01", 9) + container_header(1001).mid(9), false},  // ninth byte not zero
        {QByteArray("VUO1FILE\0", 9) + container_header(1001).mid(9), false},
        {container_header(1001).left(11), false},  // version cut short
        {QByteArray(), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(put_file(path("v.vuo"), c.bytes));
        scene s;
        s.visible_width = 33;  // a file without blocks leaves the scene as it was
        EXPECT_EQ(project_file::read(path("v.vuo"), &s), c.ok) << c.bytes.toHex().constData();
        EXPECT_EQ(s.visible_width, 33.0f);
        EXPECT_EQ(model_checks_enabled, c.ok ? 0 : 1);
    }
    EXPECT_FALSE(project_file::read(path("missing.vuo"), nullptr));
    EXPECT_EQ(model_checks_enabled, 1);
}

TEST_F(ProjectFile, UnknownBlocksAreSkipped) {
    scene saved;
    saved.set_step_flags(7);
    saved.visible_width = 12.5f;
    QByteArray bytes = container_header(1001);
    append_block(bytes, 5, "anything at all");
    append_block(bytes, 0, block_of(saved));
    append_block(bytes, 77, "");
    ASSERT_TRUE(put_file(path("blocks.vuo"), bytes));

    scene s;
    ASSERT_TRUE(project_file::read(path("blocks.vuo"), &s));
    EXPECT_EQ(s.step_flags(), 7);
    EXPECT_EQ(s.visible_width, 12.5f);
    EXPECT_TRUE(project_file::read(path("blocks.vuo"), nullptr));  // only the container is checked
}

TEST_F(ProjectFile, DamagedFilesFail) {
    scene saved;
    saved.set_step_flags(3);
    QByteArray good = container_header(1001);
    append_block(good, 0, block_of(saved));

    QByteArray long_length = good;
    const std::uint32_t too_long = 0x7fffffff;
    std::memcpy(long_length.data() + 17, &too_long, 4);

    QByteArray bad_payload = container_header(1001);
    append_block(bad_payload, 0, "xyz");

    const QByteArray cases[] = {
        good.left(good.size() - 1),  // payload cut short
        good.left(16),               // block header cut short
        good + QByteArray("\0\0", 2),
        long_length,
        bad_payload,
    };
    for (const QByteArray& bytes : cases) {
        ASSERT_TRUE(put_file(path("bad.vuo"), bytes));
        scene s;
        EXPECT_FALSE(project_file::read(path("bad.vuo"), &s)) << bytes.size();
        EXPECT_EQ(model_checks_enabled, 1);
    }
    ASSERT_TRUE(put_file(path("good.vuo"), good));
    scene s;
    EXPECT_TRUE(project_file::read(path("good.vuo"), &s));
    EXPECT_EQ(s.step_flags(), 3);
}

TEST_F(ProjectFile, SaveLoadRoundTrip) {
    scene a;
    a.set_step_flags(9);
    a.visible_width = 24;
    a.visible_height = 13;
    a.render.width = 1920;
    a.building.the_roof.type = 0;
    ASSERT_TRUE(project_file::write(path("round.vuo"), &a));
    scene b;
    ASSERT_TRUE(project_file::read(path("round.vuo"), &b));
    EXPECT_EQ(b.step_flags(), 9);
    EXPECT_EQ(b.render.width, 1920);
    EXPECT_EQ(b.building.the_roof.type, 0);
    ASSERT_TRUE(project_file::write(path("again.vuo"), &b));
    EXPECT_EQ(file_bytes(path("again.vuo")), file_bytes(path("round.vuo")));
}

// Only a project whose imported model was moved off its surveyed coordinates needs the newer
// version; every other project stays readable by programs that know only the version before.
TEST_F(ProjectFile, OnlyAMovedModelTakesTheNewerVersion) {
    const auto version_of = [this](const QString& name) {
        const QByteArray bytes = file_bytes(path(name));
        std::int32_t v = 0;
        if (bytes.size() >= 13) std::memcpy(&v, bytes.constData() + 9, sizeof v);
        return v;
    };
    scene plain;
    ASSERT_TRUE(project_file::write(path("plain.vuo"), &plain));
    EXPECT_EQ(version_of("plain.vuo"), project_file::current_version - 1);

    const QString obj = path("far.obj");
    QFile f(obj);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("v 458000.25 5439000.5 0\nv 458010.25 5439000.5 0\nv 458000.25 5439020.5 3\nf 1 2 3\n");
    f.close();
    scene far;
    ASSERT_TRUE(far.imported.import_obj(obj));
    far.imported_flag = 1;
    ASSERT_TRUE(project_file::write(path("far.vuo"), &far));
    EXPECT_EQ(version_of("far.vuo"), project_file::current_version);
    scene back;
    ASSERT_TRUE(project_file::read(path("far.vuo"), &back));
    EXPECT_EQ(back.imported.offset()[0], 458000.0);
    EXPECT_EQ(back.imported.offset()[1], 5439000.0);
}

TEST_F(ProjectFile, ExampleProjectRoundTripsByteForByte) {
    const QString example = QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo");
    scene s;
    testing::internal::CaptureStderr();  // its products have no lining: the model says so
    ASSERT_TRUE(project_file::read(example, &s));
    testing::internal::GetCapturedStderr();
    int outer = 0, openings = 0;
    for (const wall* w = s.building.outer_walls; w; w = w->next) {
        ++outer;
        openings += w->opening_count();
    }
    EXPECT_EQ(outer, 4);
    EXPECT_EQ(openings, 2);
    ASSERT_NE(s.building.inner_walls, nullptr);
    EXPECT_EQ(s.building.inner_walls->holes.size(), 1u);
    ASSERT_NE(s.saved_views, nullptr);
    EXPECT_TRUE(s.saved_views->contains("Entrance"));
    EXPECT_FLOAT_EQ(s.location.latitude, 55.7f);
    const house& h = s.building;
    EXPECT_EQ(h.the_roof.type, 1);
    ASSERT_NE(h.the_roof.raise_wall, nullptr);  // found again by its position
    EXPECT_FLOAT_EQ(h.the_roof.raise_wall->start_y, 1.0f);
    ASSERT_NE(h.the_roof.openings, nullptr);
    EXPECT_EQ(h.furniture.size(), 1u);
    EXPECT_EQ(h.custom_objects.size(), 1u);
    EXPECT_TRUE(h.surface_materials.surfaces[surface_material_set::custom_object].user_defined);

    // Every load puts a wall's openings in the reverse of their stored order, so two rounds of
    // loading and saving give back the file itself.
    ASSERT_TRUE(project_file::write(path("copy.vuo"), &s));
    const QByteArray once = file_bytes(path("copy.vuo"));
    EXPECT_EQ(once.size(), file_bytes(example).size());
    EXPECT_NE(once, file_bytes(example));
    scene again;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(project_file::read(path("copy.vuo"), &again));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(project_file::write(path("twice.vuo"), &again));
    EXPECT_EQ(file_bytes(path("twice.vuo")), file_bytes(example));
}

TEST_F(ProjectFile, DamagedExampleNeverCrashes) {
    // Every byte of the example in turn set to a value that makes large or negative counts and
    // lengths (the three values take turns, so the work grows only with the file): each load
    // either succeeds or fails, and never reads or allocates past the data.
    const QByteArray original = file_bytes(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"));
    ASSERT_FALSE(original.isEmpty());
    int failed = 0;
    const char values[] = {'\xff', '\x7f', '\x40'};
    testing::internal::CaptureStderr();
    for (qsizetype i = 13; i < original.size(); ++i) {
        QByteArray damaged = original;
        damaged[i] = values[i % 3];
        ASSERT_TRUE(put_file(path("damaged.vuo"), damaged));
        scene s;
        if (!project_file::read(path("damaged.vuo"), &s)) ++failed;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(failed, 0);
}

TEST_F(ProjectFile, FailedSaveKeepsTheOldFile) {
    scene good;
    ASSERT_TRUE(project_file::write(path("keep.vuo"), &good));
    const QByteArray before = file_bytes(path("keep.vuo"));

    // A scene whose block cannot be written (an imported triangle without its vertices) fails the save.
    scene unwritable;
    unwritable.imported_flag = 1;
    unwritable.imported.vertex_indices.push_back({0, 1, 2});
    EXPECT_FALSE(project_file::write(path("keep.vuo"), &unwritable));
    EXPECT_EQ(file_bytes(path("keep.vuo")), before);

    EXPECT_FALSE(project_file::write(path("no/such/folder/x.vuo"), &good));
    // Nothing else was left behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.vuo"});
}

TEST_F(ProjectFile, AFifoOrAFolderFailsAtOnceWithTheReason) {
    const QString fifo = path("pipe.vuo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString reason;
    scene s;
    EXPECT_FALSE(project_file::read(fifo, &s, &reason));  // would block without the check
    EXPECT_TRUE(reason.contains("is a FIFO")) << reason.toStdString();
    EXPECT_FALSE(project_file::read(dir.path(), &s, &reason));
    EXPECT_TRUE(reason.contains("is a folder")) << reason.toStdString();
}

// A save onto a device or a pipe writes in place and leaves it what it is; through a link it
// writes the project the link names; a link to anything but a file is refused.
TEST_F(ProjectFile, ASaveLeavesDevicesPipesAndLinksWhatTheyAre) {
    scene s;
    s.set_step_flags(5);
    ASSERT_TRUE(project_file::write(path("plain.vuo"), &s));
    const QByteArray project = file_bytes(path("plain.vuo"));

    const QString pipe = path("pipe.vuo");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile in(pipe);
        if (in.open(QIODevice::ReadOnly)) received = in.readAll();
    });
    EXPECT_TRUE(project_file::write(pipe, &s));
    reader.join();
    EXPECT_EQ(received, project);
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());

    const QString null = path("null");
    const bool device = mknod(QFile::encodeName(null).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (device) {
        EXPECT_TRUE(project_file::write(null, &s));
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(null).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    }

    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    ASSERT_TRUE(put_file(path("elsewhere/real.vuo"), "old"));
    ASSERT_TRUE(QFile::link(path("elsewhere/real.vuo"), path("link.vuo")));
    EXPECT_TRUE(project_file::write(path("link.vuo"), &s));
    EXPECT_TRUE(QFileInfo(path("link.vuo")).isSymLink());
    EXPECT_EQ(file_bytes(path("elsewhere/real.vuo")), project);

    for (const QString& to : {pipe, device ? null : dir.path()}) {
        const QString link = path("to-" + QFileInfo(to).fileName() + ".vuo");
        ASSERT_TRUE(QFile::link(to, link));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(project_file::write(link, &s)) << to.toStdString();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("it is a symbolic link to "), std::string::npos) << said;
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"real.vuo"});
}

TEST_F(ProjectFile, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    scene s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &s));
    const auto save = [&](const QString& file) { return project_file::write(file, &s); };
    full_disk::expect_fails_with_size_limit(dir.path(), "house.vuo", save);
    full_disk::small_tmpfs disk;
    if (disk.mounted()) full_disk::expect_fails_on_full_tmpfs(disk, "house.vuo", save);
    testing::internal::GetCapturedStderr();
    SOLMERE_NEED_TMPFS(disk);
}

TEST_F(ProjectFile, LocateMovedFiles) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("project/model"));
    ASSERT_TRUE(put_file(path("project/model/brick.jpg"), "jpg"));
    ASSERT_TRUE(put_file(path("project/beside.png"), "png"));
    const QString reference = path("project/house.vuo");
    struct Case {
        QString stored;
        bool found;
        QString result;
    } cases[] = {
        {"/gone/textures/brick.jpg", true, QDir::cleanPath(path("project/model/brick.jpg"))},
        {"C:\\Users\\anna\\beside.png", true, QDir::cleanPath(path("project/beside.png"))},
        {path("project/beside.png"), true, path("project/beside.png")},
        {"/gone/missing.jpg", false, "/gone/missing.jpg"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        QString p = c.stored;
        EXPECT_EQ(project_file::locate_file(reference, p), c.found) << c.stored.toStdString();
        EXPECT_EQ(p, c.result);
    }

    set_program_folder(path("program"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("program/tex"));
    ASSERT_TRUE(put_file(path("program/tex/brick.jpg"), "jpg"));
    QString p = "/gone/brick.jpg";
    ASSERT_TRUE(project_file::locate_file(reference, p));
    EXPECT_EQ(p, QDir::cleanPath(path("program/tex/brick.jpg")));  // the program's folders come first
    set_program_folder({});

    scene s;
    imported_material m;
    m.texture_path = "/gone/textures/brick.jpg";
    m.bump_path = "/gone/bump.jpg";
    s.imported.materials().push_back(m);
    project_file::resolve_material_paths(reference, &s);
    EXPECT_EQ(QString::fromStdString(s.imported.materials()[0].texture_path),
              QDir::cleanPath(path("project/model/brick.jpg")));
    EXPECT_EQ(s.imported.materials()[0].bump_path, "/gone/bump.jpg");
}

TEST(Diagnostics, TraceLinesReachAnInstalledSink) {
    std::vector<std::string> lines;
    set_model_trace_sink([&lines](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(project_file::read("/nonexistent/x.vuo", nullptr));
    set_model_trace_sink({});
    EXPECT_EQ(lines, std::vector<std::string>{"Could not open vuo file.\n"});
}

TEST(ApproxEqual, RelativeToleranceAfterShift) {
    struct Case {
        float a, b;
        bool equal;
    } cases[] = {{1.0f, 1.0f, true},
                 {0.0f, 0.000005f, true},
                 {0.0f, 0.00002f, false},
                 {1000.0f, 1000.005f, true},
                 {1000.0f, 1000.1f, false}};
    for (const Case& c : cases) EXPECT_EQ(approx_equal(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(approx_greater_equal(2.0f, 1.0f));
    EXPECT_TRUE(approx_greater_equal(1.0f, 1.000001f));
    EXPECT_FALSE(approx_greater_equal(1.0f, 1.1f));
}

}  // namespace

namespace {

class ProjectSensorPoints : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

// A project keeps its sensor-point file: the name, the points it held and the two "Sensor Points"
// output choices, in a block after the scene's; a reader that knows only the scene block skips it.
TEST_F(ProjectSensorPoints, SaveAndReopenRestoresThem) {
    const QString points = path("points.csv");
    ASSERT_TRUE(put_file(points, "1 2 0.85 0 0 1\n3,4,0.85,0,0,1\n"));
    scene a;
    a.set_step_flags(3);
    a.sensor_point_file_path = points;
    a.sensor_point_simulation_output = false;
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));

    scene b;
    ASSERT_TRUE(project_file::read(path("a.vuo"), &b));
    EXPECT_EQ(b.sensor_point_file_path, points);
    ASSERT_EQ(b.kept_sensor_points.size(), 2u);
    EXPECT_EQ(b.kept_sensor_points[1], (std::array<double, 6>{3, 4, 0.85f, 0, 0, 1}));
    EXPECT_TRUE(b.sensor_point_render_output);
    EXPECT_FALSE(b.sensor_point_simulation_output);
    EXPECT_EQ(b.step_flags(), 3);

    // The scene block is what a project without sensor points holds, byte for byte, and the
    // file stays a container of the known version that the container check accepts.
    scene plain;
    plain.set_step_flags(3);
    ASSERT_TRUE(project_file::write(path("plain.vuo"), &plain));
    const QByteArray with = file_bytes(path("a.vuo")), without = file_bytes(path("plain.vuo"));
    ASSERT_GT(with.size(), without.size());
    EXPECT_EQ(with.left(without.size()), without);
    std::int32_t type = -1;
    std::memcpy(&type, with.constData() + without.size(), 4);
    EXPECT_EQ(type, 1);
    EXPECT_TRUE(project_file::read(path("a.vuo"), nullptr));

    // Written again, the same bytes; a new project has none.
    ASSERT_TRUE(project_file::write(path("again.vuo"), &b));
    EXPECT_EQ(file_bytes(path("again.vuo")), with);
    scene fresh;
    fresh.sensor_point_file_path = points;
    fresh.reset();
    EXPECT_TRUE(fresh.sensor_point_file_path.isEmpty());
    EXPECT_TRUE(fresh.kept_sensor_points.empty());
}

// The points stay with the project when their file goes; a file moved with the project is found
// beside it.
TEST_F(ProjectSensorPoints, PointsOutliveTheirFileAndAMovedFileIsFound) {
    const QString points = path("moved.csv");
    ASSERT_TRUE(put_file(points, "1 2 0.85 0 0 1\n"));
    scene a;
    a.sensor_point_file_path = points;
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));
    ASSERT_TRUE(QFile::remove(points));

    scene b;
    ASSERT_TRUE(project_file::read(path("a.vuo"), &b));
    ASSERT_EQ(b.kept_sensor_points.size(), 1u);
    const sensor_point_set gone(b.sensor_point_file_path, b.kept_sensor_points_of(b.sensor_point_file_path));
    EXPECT_TRUE(gone.valid());
    EXPECT_EQ(gone.points().size(), 1u);
    EXPECT_TRUE(gone.note().contains("is gone")) << gone.note().toStdString();
    // They stand in for their own file only.
    const QString other = path("other.csv");
    EXPECT_EQ(b.kept_sensor_points_of(other), nullptr);
    EXPECT_FALSE(sensor_point_set(other, b.kept_sensor_points_of(other)).valid());
    ASSERT_TRUE(project_file::write(path("b.vuo"), &b));  // the kept points are saved again
    scene c;
    ASSERT_TRUE(project_file::read(path("b.vuo"), &c));
    EXPECT_EQ(c.kept_sensor_points.size(), 1u);

    // Project and points moved together into another folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    ASSERT_TRUE(put_file(path("elsewhere/moved.csv"), "1 2 0.85 0 0 1\n5 5 0.85 0 0 1\n"));
    ASSERT_TRUE(QFile::copy(path("a.vuo"), path("elsewhere/a.vuo")));
    scene d;
    ASSERT_TRUE(project_file::read(path("elsewhere/a.vuo"), &d));
    EXPECT_EQ(d.sensor_point_file_path, QDir::cleanPath(path("elsewhere/moved.csv")));
}

// A damaged sensor-point block fails the load and says what is damaged.
TEST_F(ProjectSensorPoints, ADamagedBlockFailsTheLoadWithTheReason) {
    ASSERT_TRUE(put_file(path("p.csv"), "1 2 0.85 0 0 1\n"));
    scene a;
    a.sensor_point_file_path = path("p.csv");
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));
    const QByteArray good = file_bytes(path("a.vuo"));
    // The block ends with the one point's six doubles, after its count.
    QByteArray no_direction = good;
    std::memset(no_direction.data() + good.size() - 24, 0, 24);
    QByteArray huge_count = good;
    const std::int32_t count = 1 << 28;
    std::memcpy(huge_count.data() + good.size() - 48 - 4, &count, 4);
    QByteArray not_finite = good;
    const double nan = std::nan("");
    std::memcpy(not_finite.data() + good.size() - 48, &nan, 8);
    for (const QByteArray& bytes : {no_direction, huge_count, not_finite}) {
        ASSERT_TRUE(put_file(path("bad.vuo"), bytes));
        scene s;
        QString error;
        EXPECT_FALSE(project_file::read(path("bad.vuo"), &s, &error));
        EXPECT_TRUE(error.contains("sensor points kept with the project are damaged")) << error.toStdString();
    }
    // A later layout of the block is passed over, as an unknown block is.
    QByteArray later = good;
    const scene plain;
    ASSERT_TRUE(project_file::write(path("plain.vuo"), &plain));
    const qsizetype block = file_bytes(path("plain.vuo")).size();  // where the sensor-point block begins
    ASSERT_LT(block + 12, good.size());
    const std::int32_t layout = 2;
    std::memcpy(later.data() + block + 8, &layout, 4);
    ASSERT_TRUE(put_file(path("later.vuo"), later));
    scene s;
    EXPECT_TRUE(project_file::read(path("later.vuo"), &s));
    EXPECT_TRUE(s.sensor_point_file_path.isEmpty());
}
