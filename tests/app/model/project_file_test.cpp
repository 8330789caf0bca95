#include "project_file.h"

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
#include <functional>
#include <thread>

#include "binary_stream.h"
#include "diagnostics.h"
#include "full_disk.h"
#include "furniture_item.h"
#include "io/sensor_point_set.h"
#include "opening.h"
#include "product_model.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "test_util.h"
#include "wall.h"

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

// The versions read are 9 to 1002; a file of the header alone holds no model and is refused, so a
// cut file never opens as an empty project. Every refusal names the file and the reason.
TEST_F(ProjectFile, AcceptedVersionsAndMagic) {
    const QString file = path("v.vuo");
    const QString name = QDir::toNativeSeparators(file) + ": ";
    struct Case {
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {container_header(8), "its format version 8 is not one this program reads (9 to 1002)"},
        {container_header(9), "it holds no model: the file ends after its header"},
        {container_header(1001), "it holds no model: the file ends after its header"},
        {container_header(1002), "it holds no model: the file ends after its header"},
        {container_header(1003),
         "its format version 1003 is not one this program reads (9 to 1002): a later program wrote it"},
        {container_header(-1), "its format version -1 is not one this program reads (9 to 1002)"},
        {QByteArray("VUO2FILE\x01", 9) + container_header(1001).mid(9),  // ninth byte not zero
         "not a project file: it does not begin with the mark \"VUO2FILE\""},
        {QByteArray("VUO1FILE\0", 9) + container_header(1001).mid(9),
         "not a project file: it does not begin with the mark \"VUO2FILE\""},
        {QByteArray("# Solmere\n\nA daylight design program.\n"),
         "not a project file: it does not begin with the mark \"VUO2FILE\""},
        {container_header(1001).left(11), "truncated: the file ends after 11 bytes, within its header"},
        {container_header(1001).left(5), "truncated: the file ends after 5 bytes, within its header"},
        {QByteArray(), "truncated: the file ends after 0 bytes, within its header"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(put_file(file, c.bytes));
        scene s;
        s.visible_width = 33;
        QString reason;
        EXPECT_FALSE(project_file::read(file, &s, &reason)) << c.bytes.toHex().constData();
        EXPECT_EQ(reason, name + c.reason);
        EXPECT_EQ(s.visible_width, 33.0f);
        EXPECT_EQ(model_checks_enabled, 1);
    }
    for (const std::int32_t version : {1001, 1002}) {
        scene saved;
        obinarystream out;
        ASSERT_TRUE(saved.write(out, version));
        QByteArray bytes = container_header(version);
        append_block(bytes, 0, out.str());
        ASSERT_TRUE(put_file(file, bytes));
        scene s;
        QString reason;
        EXPECT_TRUE(project_file::read(file, &s, &reason)) << version << reason.toStdString();
        EXPECT_EQ(model_checks_enabled, 0);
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

// A damaged scene block says what is damaged: records that run past it, an offset beyond any
// site, and a header whose version does not fit the content (which once read a float as the
// creator's version and asked for version 1065353216.3 of the program).
TEST_F(ProjectFile, ADamagedModelSaysWhatIsDamaged) {
    const QString file = path("bad.vuo");
    const QString name = QDir::toNativeSeparators(file) + ": ";
    const auto reason_of = [&](const QByteArray& bytes) {
        EXPECT_TRUE(put_file(file, bytes));
        scene s;
        QString reason;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(project_file::read(file, &s, &reason));
        testing::internal::GetCapturedStderr();
        return reason;
    };
    QByteArray short_block = container_header(1001);
    append_block(short_block, 0, "xyz");
    EXPECT_EQ(reason_of(short_block),
              name + "block 1 (the model) is damaged: its records need more than its 3 bytes");

    QByteArray example = file_bytes(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"));
    ASSERT_GT(example.size(), 13);
    const std::int32_t older = 1000;
    std::memcpy(example.data() + 9, &older, 4);
    std::vector<QString> shown;
    set_message_hook(
        [&shown](message_kind, const QString&, const QString& text, void*) { shown.push_back(text); });
    EXPECT_EQ(reason_of(example),
              name +
                  "block 1 (the model) is damaged: it names the creator version 1065353216.3.1, which no "
                  "program had (does the format version 1000 of its header fit what it holds?)");
    set_message_hook({});
    EXPECT_TRUE(shown.empty()) << "asked for a program version no program had";

    const QString obj = path("far.obj");
    ASSERT_TRUE(put_file(
        obj, "v 458000.25 5439000.5 0\nv 458010.25 5439000.5 0\nv 458000.25 5439020.5 3\nf 1 2 3\n"));
    scene far;
    ASSERT_TRUE(far.imported.import_obj(obj));
    far.imported_flag = 1;
    ASSERT_TRUE(project_file::write(path("far.vuo"), &far));
    QByteArray bytes = file_bytes(path("far.vuo"));
    const double stored = 458000.0, absurd = 1e308;
    const qsizetype at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&stored), 8));
    ASSERT_GT(at, 0);
    std::memcpy(bytes.data() + at, &absurd, 8);
    EXPECT_EQ(reason_of(bytes), name +
                                    "block 1 (the model) is damaged: the imported model's offset (1e+308, "
                                    "5.439e+06, 0) or scale (1) lies beyond any surveyed site");

    // Values the light depends on, beyond where the program's controls keep them: a pane that
    // would make light, a wall that would swallow it, a site off the globe.
    const struct {
        void (*damage)(scene&);
        const char* reason;
    } values[] = {
        {[](scene& d) {
             d.building.surface_materials.glass[surface_material_set::facade_pane].set_name("Pane");
             std::fill_n(d.building.surface_materials.glass[surface_material_set::facade_pane].transmittance,
                         3, 5.0f);
         },
         "the transmittance of \"Pane\" is 5, not between 0 and 1"},
        {[](scene& d) {
             d.building.surface_materials.surfaces[surface_material_set::wall].set_name("Wall");
             d.building.surface_materials.surfaces[surface_material_set::wall].colour[1] = -0.5f;
         },
         "the reflectance of \"Wall\" is -0.5, not between 0 and 1"},
        {[](scene& d) { d.location.latitude = 1000.0f; }, "the site's latitude 1000 lies beyond the poles"},
        {[](scene& d) { d.location.longitude = -200.0f; },
         "the site's longitude -200 lies beyond 180 degrees"},
        // A roof that falls from its raise wall into the ground, or from its eaves to its ridge.
        {[](scene& d) {
             d.building.the_roof.type = 1;
             d.building.the_roof.pitch = -30.0f;
         },
         "the roof's pitch is -30 degrees, below 0"},
        {[](scene& d) {
             d.building.the_roof.type = 2;
             d.building.the_roof.pitch = -0.5f;
         },
         "the roof's pitch is -0.5 degrees, below 0"},
        // A wall of negative thickness turned the rooms found beside it askew.
        {[](scene& d) {
             for (float thickness : {0.2f, -1.0f}) {
                 auto* w = new wall(5, 0, 2.5f);
                 w->end_y = 8;
                 w->thickness = thickness;
                 d.building.append_inner_wall(w);
             }
         },
         "inner wall 2 is -1 m thick"},
    };
    for (const auto& v : values) {
        scene damaged;
        v.damage(damaged);
        ASSERT_TRUE(project_file::write(file, &damaged));
        EXPECT_EQ(reason_of(file_bytes(file)), name + "block 1 (the model) is damaged: " + v.reason);
    }
}

// Command modes that never use the weather keep its path without reading the file (a year of
// weather costs more than the rest of a small project's load).
TEST_F(ProjectFile, TheWeatherFileIsReadOnlyWhenAsked) {
    scene a;
    ASSERT_TRUE(
        a.weather_record.import_epw(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"), nullptr));
    ASSERT_TRUE(project_file::write(path("w.vuo"), &a));
    scene read, kept;
    ASSERT_TRUE(project_file::read(path("w.vuo"), &read));
    EXPECT_EQ(read.weather_record.data().time_stamps.size(), 8760u);
    ASSERT_TRUE(project_file::read(path("w.vuo"), &kept, nullptr, project_file::weather_file::keep_path));
    EXPECT_EQ(kept.weather_record.path(), a.weather_record.path());
    EXPECT_TRUE(kept.weather_record.data().time_stamps.empty());
    ASSERT_TRUE(project_file::write(path("again.vuo"), &kept));
    EXPECT_EQ(file_bytes(path("again.vuo")), file_bytes(path("w.vuo")));
}

// A weather file that cannot be used when the project opens (a month's radiation missing, cut,
// gone) leaves the project without weather, says why, and keeps its path: saved and opened again,
// the project names it as before (it once lost the path at the next save), and uses it once it
// reads again.
TEST_F(ProjectFile, ARefusedWeatherFileKeepsItsPlaceInTheProject) {
    QFile clean(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_TRUE(clean.open(QIODevice::ReadOnly));
    const QByteArray year = clean.readAll();
    QList<QByteArray> lines = year.split('\n');
    for (QByteArray& line : lines) {  // July's radiation missing
        QList<QByteArray> fields = line.split(',');
        if (fields.size() >= 35 && fields[1] == "7") {
            fields[14] = fields[15] = "9999";
            line = fields.join(',');
        }
    }
    const QByteArray no_july = lines.join('\n');
    const QString epw = path("site.epw");
    ASSERT_TRUE(put_file(epw, year));
    scene a;
    ASSERT_TRUE(a.weather_record.import_epw(epw, nullptr));
    a.set_step_flags(9);
    ASSERT_TRUE(project_file::write(path("w.vuo"), &a));
    const QByteArray saved = file_bytes(path("w.vuo"));
    const std::string stored = a.weather_record.path();

    const struct {
        const char* name;
        QByteArray bytes;  // empty: the file is gone
        const char* says;
    } cases[] = {
        {"a month missing", no_july, "The radiation is missing for 466 of the 466 daylight hours of 2005-07"},
        {"cut", year.left(300), "File is not a valid EPW file."},
        {"gone", QByteArray(), "File not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(epw);
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(put_file(epw, c.bytes));
        }
        scene b;
        ASSERT_TRUE(project_file::read(path("w.vuo"), &b));
        EXPECT_FALSE(b.weather_record.has_weather_file());
        EXPECT_TRUE(b.weather_record.data().time_stamps.empty());
        EXPECT_EQ(b.weather_record.refused_path(), stored);
        EXPECT_TRUE(b.weather_record.refusal().contains(c.says)) << b.weather_record.refusal().toStdString();
        ASSERT_TRUE(project_file::write(path("again.vuo"), &b));
        EXPECT_EQ(file_bytes(path("again.vuo")), saved);
        scene kept;
        ASSERT_TRUE(
            project_file::read(path("again.vuo"), &kept, nullptr, project_file::weather_file::keep_path));
        EXPECT_EQ(kept.weather_record.path(), stored);
    }
    // Mended, the file is used again; chosen anew or cleared, the refused one goes.
    ASSERT_TRUE(put_file(epw, year));
    scene c;
    ASSERT_TRUE(project_file::read(path("again.vuo"), &c));
    EXPECT_EQ(c.weather_record.data().time_stamps.size(), 8760u);
    EXPECT_TRUE(c.weather_record.refusal().isEmpty());
    QFile::remove(epw);
    scene d;
    ASSERT_TRUE(project_file::read(path("again.vuo"), &d));
    d.weather_record.reset();
    EXPECT_TRUE(d.weather_record.refused_path().empty());
    ASSERT_TRUE(project_file::write(path("cleared.vuo"), &d));
    scene e;
    ASSERT_TRUE(project_file::read(path("cleared.vuo"), &e, nullptr, project_file::weather_file::keep_path));
    EXPECT_TRUE(e.weather_record.path().empty());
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

// A piece whose model has no vertices (its bounds give it a size of -2e8) is written like any
// other; the project must read back, while a size beyond the stored-number limit on a model that
// has vertices still marks a damaged file.
TEST_F(ProjectFile, APieceWithAnEmptyModelReadsBack) {
    scene a;
    auto piece = std::make_unique<furniture_item>();
    piece->model = std::make_shared<product_model>();
    std::istringstream nothing("# no vertices\n");
    piece->model->read_obj(nothing, QString());
    ASSERT_TRUE(piece->model->vertices.empty());
    a.building.furniture.push_back(std::move(piece));
    ASSERT_TRUE(project_file::write(path("empty_piece.vuo"), &a));
    scene b;
    QString error;
    ASSERT_TRUE(project_file::read(path("empty_piece.vuo"), &b, &error)) << error.toStdString();
    ASSERT_EQ(b.building.furniture.size(), 1u);
    EXPECT_TRUE(b.building.furniture[0]->model->vertices.empty());
    EXPECT_EQ(b.building.furniture[0]->model->size, a.building.furniture[0]->model->size);

    // The same record with one vertex (and the empty size) is damaged.
    a.building.furniture[0]->model->vertices.push_back(vornVectorf(0, 0, 0));
    ASSERT_TRUE(project_file::write(path("sized_piece.vuo"), &a));
    scene c;
    EXPECT_FALSE(project_file::read(path("sized_piece.vuo"), &c, &error));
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

    // Loading and saving gives back the file itself (a wall's openings keep their order).
    ASSERT_TRUE(project_file::write(path("copy.vuo"), &s));
    EXPECT_EQ(file_bytes(path("copy.vuo")), file_bytes(example));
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
    // The file's points held by the scene, as loading them in the window does.
    static void hold(scene& s, const QString& file) {
        s.sensor_point_file_path = file;
        s.keep_sensor_points(file, sensor_point_set(file).points());
    }
    QTemporaryDir dir;
};

// A file of these bytes is refused with "<file>: <reason>".
void expect_refused(const QString& file, const QByteArray& bytes, const QString& reason) {
    ASSERT_TRUE(put_file(file, bytes));
    scene s;
    QString error;
    EXPECT_FALSE(project_file::read(file, &s, &error));
    EXPECT_EQ(error, QDir::toNativeSeparators(file) + ": " + reason);
}

// Where the scene block begins in a file whose first block is the sensor points (or the shown
// colours).
qsizetype scene_block_at(const QByteArray& file) {
    std::uint32_t length = 0;
    std::memcpy(&length, file.constData() + 13 + 4, 4);
    return 13 + 8 + static_cast<qsizetype>(length);
}

}  // namespace

// A project keeps its sensor-point file: the name, the points it held and the two "Sensor Points"
// output choices, in a block before the scene's; a reader that knows only the scene block skips it.
TEST_F(ProjectSensorPoints, SaveAndReopenRestoresThem) {
    const QString points = path("points.csv");
    ASSERT_TRUE(put_file(points, "1 2 0.85 0 0 1\n3,4,0.85,0,0,1\n"));
    scene a;
    a.set_step_flags(3);
    hold(a, points);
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

    // The scene block is what a project without sensor points holds, byte for byte, after the
    // sensor points' block; the file stays a container of the known version.
    scene plain;
    plain.set_step_flags(3);
    ASSERT_TRUE(project_file::write(path("plain.vuo"), &plain));
    const QByteArray with = file_bytes(path("a.vuo")), without = file_bytes(path("plain.vuo"));
    ASSERT_GT(with.size(), without.size());
    EXPECT_EQ(with.left(13), without.left(13));
    EXPECT_EQ(with.mid(scene_block_at(with)), without.mid(13));
    std::int32_t type = -1;
    std::memcpy(&type, with.constData() + 13, 4);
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

// A save writes the points the project holds, whatever became of their file: changed, gone, or a
// pipe that would never end (the save once read the file again, and waited for ever on a pipe).
TEST_F(ProjectSensorPoints, ASaveWritesTheHeldPointsWhateverBecameOfTheirFile) {
    const QString points = path("points.csv");
    ASSERT_TRUE(put_file(points, "1 2 0.85 0 0 1\n3 4 0.85 0 0 1\n"));
    scene a;
    hold(a, points);
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));
    scene loaded;
    ASSERT_TRUE(project_file::read(path("a.vuo"), &loaded));
    const std::vector<std::array<double, 6>> held = loaded.kept_sensor_points;
    ASSERT_EQ(held.size(), 2u);

    const auto saved_points = [&](const QString& name) {
        EXPECT_TRUE(project_file::write(path(name), &loaded));
        scene back;
        EXPECT_TRUE(project_file::read(path(name), &back));
        return back.kept_sensor_points;
    };
    ASSERT_TRUE(put_file(points, "9 9 9 0 0 1\n"));  // changed
    EXPECT_EQ(saved_points("changed.vuo"), held);
    ASSERT_TRUE(QFile::remove(points));  // gone
    EXPECT_EQ(saved_points("gone.vuo"), held);
    ASSERT_EQ(mkfifo(QFile::encodeName(points).constData(), 0600), 0);  // a pipe nobody writes
    EXPECT_EQ(saved_points("pipe.vuo"), held);
    ASSERT_TRUE(QFile::remove(points));
    ASSERT_TRUE(QFile::link("/dev/zero", points));  // a file without end
    EXPECT_EQ(saved_points("zero.vuo"), held);

    // A relative name is a note: the held points are saved whatever the current folder holds.
    scene relative;
    relative.sensor_point_file_path = "points.csv";
    relative.keep_sensor_points("points.csv", held);
    ASSERT_TRUE(project_file::write(path("relative.vuo"), &relative));
    scene back;
    ASSERT_TRUE(project_file::read(path("relative.vuo"), &back));
    EXPECT_EQ(back.kept_sensor_points, held);
}

// The points stay with the project when their file goes; a file moved with the project is found
// beside it.
TEST_F(ProjectSensorPoints, PointsOutliveTheirFileAndAMovedFileIsFound) {
    const QString points = path("moved.csv");
    ASSERT_TRUE(put_file(points, "1 2 0.85 0 0 1\n"));
    scene a;
    hold(a, points);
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

// A damaged sensor-point block fails the load and says what is damaged; a later layout of the
// block is refused too (passed over, its points would be lost at the next save).
TEST_F(ProjectSensorPoints, ADamagedBlockFailsTheLoadWithTheReason) {
    ASSERT_TRUE(put_file(path("p.csv"), "1 2 0.85 0 0 1\n"));
    scene a;
    hold(a, path("p.csv"));
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));
    const QByteArray good = file_bytes(path("a.vuo"));
    // The block ends with the one point's six doubles, after its count.
    const qsizetype end = scene_block_at(good);
    QByteArray no_direction = good;
    std::memset(no_direction.data() + end - 24, 0, 24);
    QByteArray huge_count = good;
    const std::int32_t count = 1 << 28;
    std::memcpy(huge_count.data() + end - 48 - 4, &count, 4);
    QByteArray not_finite = good;
    const double nan = std::nan("");
    std::memcpy(not_finite.data() + end - 48, &nan, 8);
    QByteArray later = good;
    const std::int32_t layout = 2;
    std::memcpy(later.data() + 13 + 8, &layout, 4);
    const struct {
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {no_direction, "are damaged: point 1 of 1 faces no direction"},
        {huge_count, "are damaged: their block is cut short or claims more points than it holds"},
        {not_finite, "are damaged: point 1 of 1 holds a number that is not finite or beyond 1e+07"},
        {later, "are stored in layout 2, which this program does not read (a later program wrote them)"},
    };
    for (const auto& c : cases)
        expect_refused(path("bad.vuo"), c.bytes,
                       QStringLiteral("the sensor points kept with the project ") + c.says);
}

// Every cut of a project with sensor points is refused with the reason (none opens without its
// points or its model); blocks in the other order, as earlier programs wrote them, are read whole.
TEST_F(ProjectSensorPoints, EveryCutIsRefusedAndEitherOrderIsRead) {
    ASSERT_TRUE(put_file(path("p.csv"), "1 2 0.85 0 0 1\n3 4 0.85 0 0 1\n"));
    scene a;
    a.set_step_flags(3);
    hold(a, path("p.csv"));
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));
    const QByteArray good = file_bytes(path("a.vuo"));
    const QString cut = path("cut.vuo");
    const QString name = QDir::toNativeSeparators(cut) + ": ";
    testing::internal::CaptureStderr();
    for (qsizetype n = 0; n < good.size(); ++n) {
        ASSERT_TRUE(put_file(cut, good.left(n)));
        scene s;
        QString reason;
        ASSERT_FALSE(project_file::read(cut, &s, &reason)) << n;
        EXPECT_TRUE(reason.startsWith(name + "truncated") ||
                    reason == name +
                                  "it holds no model: the file "
                                  "ends after its header" ||
                    reason.startsWith(name + "it holds no model: none of its 1 blocks"))
            << n << " " << reason.toStdString();
    }
    testing::internal::GetCapturedStderr();

    // The scene block first, then the sensor points: the scene's reset does not drop them.
    const qsizetype scene_at = scene_block_at(good);
    const QByteArray swapped = good.left(13) + good.mid(scene_at) + good.mid(13, scene_at - 13);
    ASSERT_TRUE(put_file(path("swapped.vuo"), swapped));
    scene s;
    ASSERT_TRUE(project_file::read(path("swapped.vuo"), &s));
    EXPECT_EQ(s.kept_sensor_points.size(), 2u);
    EXPECT_EQ(s.step_flags(), 3);
}

namespace {

class ProjectShownColours : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // An imported model whose styled materials show colours other than their reflectances.
    void import(scene& s) {
        ASSERT_TRUE(put_file(path("m.mtl"),
                             "newmtl wall\nKd 0.5 0.5 0.5\ncolour 1 1 1\nreflectance design wall\n"
                             "newmtl plain\nKd 0.4 0.4 0.4\n"
                             "newmtl floor\nKd 0.2 0.2 0.2\ncolour 0.9 0.8 0.7\nreflectance design floor\n"));
        ASSERT_TRUE(put_file(path("m.obj"),
                             "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wall\nf 1 2 3\n"
                             "usemtl plain\nf 1 2 3\nusemtl floor\nf 1 2 3\n"));
        ASSERT_TRUE(s.imported.import_obj(path("m.obj")));
        s.imported_flag = 1;
    }
    // The model of the OBJ file `obj` imported into `a`, saved as a project and opened again:
    // empty where all three went, else what failed and why.
    std::string reopened(const QString& obj, scene& a) {
        if (!a.imported.import_obj(path(obj))) return "import: " + a.imported.read_problem().toStdString();
        a.imported_flag = 1;
        QString why;
        if (!project_file::write(path("n.vuo"), &a, &why)) return "save: " + why.toStdString();
        scene b;
        if (!project_file::read(path("n.vuo"), &b, &why)) return "open: " + why.toStdString();
        return {};
    }
    using colours = std::vector<std::array<float, 6>>;  // reflectance, then the colour shown
    static colours of(const scene& s) {
        colours c;
        for (const imported_material& m : s.imported.materials())
            c.push_back({m.color[0], m.color[1], m.color[2], m.view_color()[0], m.view_color()[1],
                         m.view_color()[2]});
        return c;
    }
    QTemporaryDir dir;
};

}  // namespace

// The colours the views paint for an imported model's materials come back with the project (the
// views once painted the reflectances after a reopen), in a block before the scene's that older
// programs pass over; a file without it opens as before.
TEST_F(ProjectShownColours, SaveAndReopenRestoresThem) {
    scene a;
    import(a);
    const colours before = of(a);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_NE(before[0][3], before[0][0]);  // shown white, reflectance 0.5
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));
    scene b;
    ASSERT_TRUE(project_file::read(path("a.vuo"), &b));
    EXPECT_EQ(of(b), before);
    ASSERT_TRUE(project_file::write(path("again.vuo"), &b));
    EXPECT_EQ(file_bytes(path("again.vuo")), file_bytes(path("a.vuo")));

    // The first block is the colours'; what follows is what the project holds without them.
    const QByteArray with = file_bytes(path("a.vuo"));
    std::int32_t type = -1;
    std::memcpy(&type, with.constData() + 13, 4);
    EXPECT_EQ(type, 3);
    for (imported_material& m : a.imported.materials()) m.has_shown_color = 0;
    ASSERT_TRUE(project_file::write(path("plain.vuo"), &a));
    const QByteArray without = file_bytes(path("plain.vuo"));
    EXPECT_EQ(with.mid(scene_block_at(with)), without.mid(13));

    // An older file, without the block, opens as it did: the views paint the reflectances.
    scene older;
    ASSERT_TRUE(project_file::read(path("plain.vuo"), &older));
    for (const auto& c : of(older))
        EXPECT_EQ((std::array<float, 3>{c[0], c[1], c[2]}), (std::array<float, 3>{c[3], c[4], c[5]}));

    // The scene block first, then the colours: the scene's reset does not drop them.
    const qsizetype scene_at = scene_block_at(with);
    ASSERT_TRUE(
        put_file(path("swapped.vuo"), with.left(13) + with.mid(scene_at) + with.mid(13, scene_at - 13)));
    scene swapped;
    ASSERT_TRUE(project_file::read(path("swapped.vuo"), &swapped));
    EXPECT_EQ(of(swapped), before);
}

// A damaged block fails the load and says what is damaged; a later layout is refused too (passed
// over, its colours would be lost at the next save).
TEST_F(ProjectShownColours, ADamagedBlockFailsTheLoadWithTheReason) {
    scene a;
    import(a);
    ASSERT_TRUE(project_file::write(path("a.vuo"), &a));
    const QByteArray good = file_bytes(path("a.vuo"));
    // The block: layout, materials, entries, then per entry an index and three floats.
    const qsizetype at = 13 + 8;
    const auto with = [&](qsizetype offset, const auto value) {
        QByteArray bytes = good;
        std::memcpy(bytes.data() + at + offset, &value, sizeof value);
        return bytes;
    };
    const struct {
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {with(0, std::int32_t{2}),
         "are stored in layout 2, which this program does not read (a later program wrote them)"},
        {with(4, std::int32_t{4}), "are damaged: they are for 4 materials, but the model holds 3"},
        {with(8, std::int32_t{1 << 28}),
         "are damaged: their block is cut short or claims more entries than it holds"},
        {with(12, std::int32_t{3}), "are damaged: entry 1 of 2 names material 3 of 3"},
        {with(16 + 4, std::nanf("")),
         "are damaged: entry 1 of 2 holds a number that is not finite or beyond 1e+07"},
    };
    for (const auto& c : cases)
        expect_refused(path("bad.vuo"), c.bytes,
                       QStringLiteral("the shown colours of the imported model's materials ") + c.says);
}

// Every block beside the scene's at once: each comes back as its own (they once shared the
// reader's slots), whatever their order, and a file cut anywhere is refused.
TEST_F(ProjectShownColours, SensorPointsRangesAndColoursComeBackTogether) {
    using fc = false_color_settings;
    scene a;
    import(a);
    ASSERT_TRUE(put_file(path("p.csv"), "1 2 0.85 0 0 1\n"));
    a.sensor_point_file_path = path("p.csv");
    a.keep_sensor_points(path("p.csv"), sensor_point_set(path("p.csv")).points());
    a.render.result_type = 2;  // daylight factor
    ASSERT_TRUE(a.colour_scale.set_range(fc::illuminance, 0.0, 900.0));
    ASSERT_TRUE(a.colour_scale.set_range(fc::daylight_factor, 0.0, 6.0));
    const colours shown = of(a);
    ASSERT_TRUE(project_file::write(path("all.vuo"), &a));
    const QByteArray good = file_bytes(path("all.vuo"));

    // The blocks in the order written, and with the scene's moved to the front.
    std::vector<QByteArray> blocks;
    for (qsizetype at = 13; at < good.size();) {
        std::uint32_t length = 0;
        std::memcpy(&length, good.constData() + at + 4, 4);
        blocks.push_back(good.mid(at, 8 + static_cast<qsizetype>(length)));
        at += 8 + static_cast<qsizetype>(length);
    }
    ASSERT_EQ(blocks.size(), 4u);
    QByteArray scene_first = good.left(13) + blocks.back();
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) scene_first += blocks[i];
    for (const QByteArray& bytes : {good, scene_first}) {
        ASSERT_TRUE(put_file(path("b.vuo"), bytes));
        scene b;
        ASSERT_TRUE(project_file::read(path("b.vuo"), &b));
        EXPECT_EQ(of(b), shown);
        ASSERT_EQ(b.kept_sensor_points.size(), 1u);
        EXPECT_EQ(b.colour_scale.maximum(fc::illuminance), 900.0);
        EXPECT_EQ(b.colour_scale.maximum(fc::daylight_factor), 6.0);
    }
    testing::internal::CaptureStderr();
    for (qsizetype n = 13; n < good.size(); ++n) {
        ASSERT_TRUE(put_file(path("cut.vuo"), good.left(n)));
        scene s;
        EXPECT_FALSE(project_file::read(path("cut.vuo"), &s)) << n;
    }
    testing::internal::GetCapturedStderr();
}

namespace {

struct stored_block {
    std::int32_t type;
    std::string payload;
};

std::vector<stored_block> blocks_of(const QByteArray& file) {
    std::vector<stored_block> out;
    for (qsizetype at = 13; at + 8 <= file.size();) {
        std::int32_t type = 0;
        std::uint32_t length = 0;
        std::memcpy(&type, file.constData() + at, 4);
        std::memcpy(&length, file.constData() + at + 4, 4);
        out.push_back({type, file.mid(at + 8, static_cast<qsizetype>(length)).toStdString()});
        at += 8 + static_cast<qsizetype>(length);
    }
    return out;
}

QByteArray file_of(const QByteArray& header, const std::vector<stored_block>& blocks) {
    QByteArray out = header;
    for (const stored_block& b : blocks) append_block(out, b.type, b.payload);
    return out;
}

// Where block i's payload begins in the file.
qint64 payload_at(const std::vector<stored_block>& blocks, std::size_t i) {
    qint64 at = 13;
    for (std::size_t k = 0; k < i; ++k) at += 8 + static_cast<qint64>(blocks[k].payload.size());
    return at + 8;
}

template <typename T>
void put_value(std::string& payload, std::size_t at, T value) {
    std::memcpy(payload.data() + at, &value, sizeof(value));
}

}  // namespace

// Damage that leaves every block whole in length is refused all the same, naming the block, the
// byte and the reason: nothing of a damaged file is dropped or guessed without a word.
TEST_F(ProjectFile, DamageInsideWholeBlocksIsRefusedWithTheBlockAndTheByte) {
    using fc = false_color_settings;
    ASSERT_TRUE(put_file(path("p.csv"), "1 2 0.85 0 0 1\n3 4 0.85 0 0 1\n"));
    scene a;
    a.set_step_flags(3);
    a.sensor_point_file_path = path("p.csv");
    a.keep_sensor_points(path("p.csv"), sensor_point_set(path("p.csv")).points());
    a.render.result_type = 2;  // daylight factor: the illuminance's range goes to the ranges' block
    ASSERT_TRUE(a.colour_scale.set_range(fc::illuminance, 0.0, 900.0));
    ASSERT_TRUE(project_file::write(path("good.vuo"), &a));
    const QByteArray good = file_bytes(path("good.vuo"));
    const QByteArray header = good.left(13);
    const std::vector<stored_block> blocks = blocks_of(good);
    // The ranges, the sensor points, the model.
    ASSERT_EQ(blocks.size(), 3u);
    ASSERT_EQ(blocks[0].type, 2);
    ASSERT_EQ(blocks[1].type, 1);
    ASSERT_EQ(blocks[2].type, 0);
    const std::size_t sensor_size = blocks[1].payload.size(), range_size = blocks[0].payload.size();
    const qint64 ranges = payload_at(blocks, 0), sensors = payload_at(blocks, 1),
                 model = payload_at(blocks, 2);

    // The sensor block ends with its count and two points of six doubles; its output marks stand
    // before the count. A range entry is 21 bytes from byte 8: kind, "set" mark, minimum, maximum.
    const std::size_t count_at = sensor_size - 96 - 4;
    const std::size_t entry2 = 8 + 21;

    struct damage {
        const char* what;
        std::function<void(std::vector<stored_block>&)> change;
        QString says;
    };
    const damage cases[] = {
        {"sensor count lowered", [&](auto& b) { put_value(b[1].payload, count_at, std::int32_t{1}); },
         QStringLiteral("block 2 (the sensor points) is damaged: 48 of its %1 bytes follow its last record, "
                        "from byte %2 (a count lowered, or bytes added)")
             .arg(sensor_size)
             .arg(sensors + qint64(sensor_size) - 48)},
        {"sensor output mark 7", [&](auto& b) { put_value(b[1].payload, count_at - 1, std::uint8_t{7}); },
         QStringLiteral(
             "the sensor points kept with the project are damaged: their output marks are 1 and 7, "
             "not 0 or 1")},
        {"bytes after the model", [](auto& b) { b[2].payload += "xyz"; },
         QStringLiteral("block 3 (the model) is damaged: 3 of its %1 bytes follow its last record, from byte "
                        "%2 (a count lowered, or bytes added)")
             .arg(blocks[2].payload.size() + 3)
             .arg(model + qint64(blocks[2].payload.size()))},
        {"bytes after the ranges", [](auto& b) { b[0].payload += std::string(4, '\0'); },
         QStringLiteral("block 1 (the colour ranges) is damaged: 4 of its %1 bytes follow its last record, "
                        "from byte %2 (a count lowered, or bytes added)")
             .arg(range_size + 4)
             .arg(ranges + qint64(range_size))},
        {"a second model", [](auto& b) { b.push_back(b[2]); },
         QStringLiteral("block 4 (the model) (byte %1) is damaged: it is a second block of its type, after "
                        "block 3; a project holds one of each")
             .arg(good.size())},
        {"a second range block", [](auto& b) { b.insert(b.begin() + 2, b[0]); },
         QStringLiteral("block 3 (the colour ranges) (byte %1) is damaged: it is a second block of its type, "
                        "after block 1; a project holds one of each")
             .arg(model - 8)},
        {"ranges of a later layout", [](auto& b) { put_value(b[0].payload, 0, std::int32_t{2}); },
         QStringLiteral(
             "the colour ranges kept with the project (block 1 (the colour ranges)) are damaged at "
             "byte %1: it is stored in layout 2, which this program does not read (a later program "
             "wrote it)")
             .arg(ranges)},
        {"a range of unknown kind", [&](auto& b) { put_value(b[0].payload, entry2, std::int32_t{6}); },
         QStringLiteral(
             "the colour ranges kept with the project (block 1 (the colour ranges)) are damaged at "
             "byte %1: entry 2 of 6 is of kind 6, which this program does not know (0 to 5)")
             .arg(ranges + qint64(entry2))},
        {"a range backwards", [&](auto& b) { put_value(b[0].payload, entry2 + 5, 1000.0); },
         QStringLiteral(
             "the colour ranges kept with the project (block 1 (the colour ranges)) are damaged at "
             "byte %1: entry 2 of 6 runs backwards, from 1000 down to 900")
             .arg(ranges + qint64(entry2) + 5)},
        {"a set mark of 7", [&](auto& b) { put_value(b[0].payload, entry2 + 4, std::uint8_t{7}); },
         QStringLiteral(
             "the colour ranges kept with the project (block 1 (the colour ranges)) are damaged at "
             "byte %1: entry 2 of 6 marks its range with 7, neither 0 (not set) nor 1 (set)")
             .arg(ranges + qint64(entry2) + 4)},
    };
    const QString bad = path("bad.vuo");
    for (const damage& d : cases) {
        std::vector<stored_block> changed = blocks;
        d.change(changed);
        ASSERT_TRUE(put_file(bad, file_of(header, changed)));
        scene s;
        QString error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(project_file::read(bad, &s, &error)) << d.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(error.toStdString(), (QDir::toNativeSeparators(bad) + ": " + d.says).toStdString())
            << d.what;
    }

    // Undamaged, the file reads whole and is written again byte for byte.
    scene back;
    ASSERT_TRUE(project_file::read(path("good.vuo"), &back));
    EXPECT_EQ(back.kept_sensor_points.size(), 2u);
    EXPECT_EQ(back.colour_scale.maximum(fc::illuminance), 900.0);
    ASSERT_TRUE(project_file::write(path("again.vuo"), &back));
    EXPECT_EQ(file_bytes(path("again.vuo")), good);
}

// Two programs saving one project: a save that names the file as it was opened or last saved is
// refused once another program has saved it since, with the reason, and the other's file stays.
TEST_F(ProjectFile, ASaveOverAFileChangedSinceItWasOpenedIsRefused) {
    const QString file = path("shared.vuo");
    scene mine;
    ASSERT_TRUE(project_file::write(file, &mine));
    const project_file::disk_stamp opened = project_file::stamp_of(file);
    EXPECT_TRUE(opened.exists);
    EXPECT_EQ(project_file::stamp_of(file), opened) << "the stamp is the file's, not the moment's";
    QString error;
    ASSERT_TRUE(project_file::write(file, &mine, &error, &opened)) << error.toStdString();
    const project_file::disk_stamp saved = project_file::stamp_of(file);
    EXPECT_NE(saved, opened) << "every save makes a new file";

    scene theirs;
    theirs.set_step_flags(0x3f);
    ASSERT_TRUE(project_file::write(file, &theirs));  // the other program
    const QByteArray their_bytes = file_bytes(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(project_file::write(file, &mine, &error, &saved));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, project_file::changed_on_disk());
    EXPECT_NE(log.find("changed on disk"), std::string::npos) << log;
    EXPECT_EQ(file_bytes(file), their_bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"shared.vuo"});

    // A file removed since counts as changed too.
    ASSERT_TRUE(QFile::remove(file));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(project_file::write(file, &mine, &error, &saved));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(QFileInfo::exists(file));
}

namespace {

// The example project with every field a user sets through the model moved off its default:
// texts with non-ASCII characters, an empty one and a long one among them.
void set_every_field(scene& s, const QString& long_text) {
    s.edit_mode_number = 4;
    s.drawing_view = 1;
    s.visible_width = 13.25f;
    s.visible_height = 8.5f;
    s.x_offset = -1.75f;
    s.y_offset = 2.5f;
    plan_settings& p = s.plan;
    float v = 0.125f;
    for (float* f : {&p.grid_step, &p.value_2, &p.inner_wall_thickness, &p.value_4, &p.marker_factor_x,
                     &p.marker_factor_y, &p.value_7, &p.value_8, &p.value_9, &p.value_10, &p.value_11})
        *f = (v += 0.0625f);
    for (int i = 0; i < plan_settings::stored_colours; ++i) p.colours[i] = {0.1f * i, 0.5f, 1.0f - 0.1f * i};

    house& h = s.building;
    h.overhang_height = 0.35f;
    h.overhang = 0.45f;
    h.has_overhang = 1;
    h.wall_thickness = 0.33f;
    h.the_roof.thickness = 0.27f;
    h.the_roof.ceiling_height = 3.3f;
    h.the_roof.flat_ceiling = 0;
    for (wall* w = h.outer_walls; w; w = w->next) {
        w->overhang = 0.4f;
        for (opening* o = w->openings; o; o = o->next) {
            o->setback = 0.07f;
            o->lining_depth = 0.31f;
            o->name = QStringLiteral("Fenêtre « Süd » 窓");
            o->option = 2;
            o->extra_height = 0.05f;
            o->auto_shaft = 0;
            o->shaft_x = 1.5f;
            o->shaft_y = 2.5f;
            o->shaft_width = 0.9f;
            o->shaft_depth = 1.1f;
            o->footprint_length = 1.25f;
            o->footprint_width = 0.75f;
            o->footprint_offset = 0.125f;
            o->rotation = 5.0f;
        }
    }
    wall_hole* hole = h.inner_walls->holes.front().get();
    hole->x = 2.25;
    hole->width = 0.875;
    h.the_roof.openings->name = QString();
    h.the_roof.openings->pitch = 21.0f;
    h.the_roof.openings->along_y = 0;
    furniture_item& table = *h.furniture.front();
    table.z = 0.5f;
    table.colour_name = long_text;
    table.r = 1;
    table.g = 2;
    table.b = 3;
    custom_object& box = h.custom_objects.front();
    box.z = 0.25f;
    for (std::size_t i = 0; i < h.surface_materials.surfaces.size(); ++i) {
        surface_material& m = h.surface_materials.surfaces[i];
        m.user_defined = true;
        m.set_name(QStringLiteral("Béton brut %1 – ÄÖÜ").arg(i));
        m.colour[1] = 0.25f + 0.01f * static_cast<float>(i);
        m.specular[2] = 0.03f;
        m.roughness = 0.15f;
        m.texture_mode = 1;
        m.texture_path = "textures/Ziegel ß.png";
        m.texture_scale = 2.5f;
        m.bump_path = "bump/Ziegel.png";
        m.extra_map_path = "extra/Ziegel.png";
        m.element_mask = 3;
    }
    for (glass_material& g : h.surface_materials.glass) {
        g.user_defined = true;
        g.set_name(QStringLiteral("Verre clair"));
        g.transmittance[0] = 0.61f;
    }

    location_settings& l = s.location;
    l.longitude = -13.5f;
    l.latitude = 47.25f;
    l.north_angle = 12.5f;
    l.day = 3;
    l.month = 11;
    l.hour = 9;
    l.minute = 45;
    l.sky_type = 12;
    l.site_flag = 7;

    camera& c = s.current_camera;
    c.type = 2;
    c.rotation = 33.0f;
    c.tilt = -4.0f;
    c.set_height(1.7f);
    c.set_focal_length(0.035f);
    c.set_position_x(4.5f);
    c.set_position_y(-2.25f);
    c.section_x = 3.25f;
    c.section_y = 2.75f;
    c.section_direction = 3;
    c.plan_view_height = 0.9f;
    c.third_height = 1.1f;
    c.section_height = 1.3f;
    c.plan_area = {1, 0.5f, 0.75f, 7.5f, 5.25f};
    c.section_area = {1, -1.0f, 0.0f, 6.0f, 3.5f};

    render_settings& r = s.render;
    r.simulation_kind = 2;
    r.result_type = 2;
    r.width = 1600;
    r.height = 900;
    r.range_from_hour = 7;
    r.range_from_minute = 15;
    r.range_to_hour = 18;
    r.range_to_minute = 30;
    r.quality = 3.0f;
    r.movie_file = QStringLiteral("/tmp/Sonnengang über dem Hof.mp4");
    r.frame_rate = 25;
    r.duration = 12;
    r.exposure = 0.03f;
    r.include_sunlight = 0;
    r.cbdm_sun_pos_approximation = 1;
    r.reserved_text = QStringLiteral("note");
    r.reserved_value = 5;
    for (std::int32_t& t : r.sky_types) t = 1;

    false_color_settings& f = s.colour_scale;
    for (int k = 0; k < false_color_settings::scale_count; ++k)
        f.set_range(false_color_settings::scale(k), 1.0 + k, 50.0 + 10.0 * k);
    f.set_map_name(QStringLiteral("Spektrum"));

    camera view = c;
    view.rotation = 91.0f;
    s.saved_views->insert(QStringLiteral("Eingang – Süd"), view);
    s.saved_views->insert(QString(), view);
    s.saved_views->insert(long_text, view);
}

}  // namespace

// What a user sets comes back from the file as it was set, and a file written from an opened
// project is the file it was opened from.
TEST_F(ProjectFile, EverySettableFieldComesBackFromTheFile) {
    const QString long_text = QString(5000, QChar(0x00e9));  // 10,000 bytes of UTF-8
    scene a;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &a));
    set_every_field(a, long_text);
    a.weather_record.reset();
    ASSERT_TRUE(project_file::write(path("w.vuo"), &a));
    ASSERT_TRUE(project_file::read(path("w.vuo"), &a, nullptr, project_file::weather_file::keep_path));
    a.sensor_point_file_path = path("Messpunkte ä.pts");
    a.keep_sensor_points(a.sensor_point_file_path, {{1.5, 2.5, 0.85, 0, 0, 1}});
    a.sensor_point_render_output = false;
    const QString epw = path("Wetter Zürich.epw");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"), epw));
    ASSERT_TRUE(a.weather_record.import_epw(epw, nullptr));

    ASSERT_TRUE(project_file::write(path("once.vuo"), &a));
    scene b;
    QString error;
    ASSERT_TRUE(project_file::read(path("once.vuo"), &b, &error, project_file::weather_file::keep_path))
        << error.toStdString();
    ASSERT_TRUE(project_file::write(path("twice.vuo"), &b));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(file_bytes(path("twice.vuo")), file_bytes(path("once.vuo")));

    EXPECT_EQ(b.edit_mode_number, 4);
    EXPECT_EQ(b.drawing_view, 1);
    EXPECT_EQ(b.x_offset, -1.75f);
    EXPECT_EQ(b.plan.value_11, a.plan.value_11);
    EXPECT_EQ(b.plan.colours[9].b, a.plan.colours[9].b);
    EXPECT_EQ(b.building.overhang, 0.45f);
    EXPECT_EQ(b.building.the_roof.openings->name, QString());
    EXPECT_EQ(b.building.the_roof.openings->pitch, 21.0f);
    for (const wall* w = b.building.outer_walls; w; w = w->next)
        for (const opening* o = w->openings; o; o = o->next) {
            EXPECT_EQ(o->name, QStringLiteral("Fenêtre « Süd » 窓"));
            EXPECT_EQ(o->shaft_depth, 1.1f);
            EXPECT_EQ(o->rotation, 5.0f);
        }
    EXPECT_EQ(b.building.inner_walls->holes.front()->width, 0.875);
    EXPECT_EQ(b.building.furniture.front()->colour_name, long_text);
    EXPECT_EQ(b.building.custom_objects.front().z, 0.25f);
    for (std::size_t i = 0; i < b.building.surface_materials.surfaces.size(); ++i)
        EXPECT_TRUE(b.building.surface_materials.surfaces[i] == a.building.surface_materials.surfaces[i])
            << i;
    for (std::size_t i = 0; i < b.building.surface_materials.glass.size(); ++i)
        EXPECT_TRUE(b.building.surface_materials.glass[i] == a.building.surface_materials.glass[i]) << i;
    EXPECT_EQ(b.location.site_flag, 7);
    EXPECT_EQ(b.location.sky_type, 12);
    EXPECT_EQ(b.current_camera.focal_length(), 0.035f);
    EXPECT_EQ(b.current_camera.section_area.x2, 6.0f);
    EXPECT_EQ(b.render.movie_file, a.render.movie_file);
    EXPECT_EQ(b.render.cbdm_sun_pos_approximation, 1);
    EXPECT_EQ(b.render.include_sunlight, 0);
    for (int k = 0; k < false_color_settings::scale_count; ++k) {
        const auto kind = false_color_settings::scale(k);
        EXPECT_EQ(b.colour_scale.minimum(kind), a.colour_scale.minimum(kind)) << k;
        EXPECT_EQ(b.colour_scale.maximum(kind), a.colour_scale.maximum(kind)) << k;
        EXPECT_EQ(b.colour_scale.range_of(kind).set, a.colour_scale.range_of(kind).set) << k;
    }
    EXPECT_EQ(b.colour_scale.map_name(), QStringLiteral("Spektrum"));
    ASSERT_NE(b.saved_views, nullptr);
    EXPECT_EQ(b.saved_views->keys(), a.saved_views->keys());
    EXPECT_EQ(b.saved_views->value(long_text).rotation, 91.0f);
    EXPECT_EQ(b.sensor_point_file_path, a.sensor_point_file_path);
    EXPECT_FALSE(b.sensor_point_render_output);
    EXPECT_EQ(b.kept_sensor_points, a.kept_sensor_points);
    EXPECT_EQ(b.weather_record.path(), epw.toStdString());
}

// The range of the project's render type is the one the scene block holds; every range a user
// sets on it comes back, the daylight factor's 0 to 100 % as well (the scene block alone cannot
// tell it from the reset older programs stored there).
TEST_F(ProjectFile, TheRenderTypesRangeComesBackAsSet) {
    using fc = false_color_settings;
    const struct {
        std::int32_t result_type;
        fc::scale kind;
        double minimum, maximum;
    } cases[] = {
        {0, fc::luminance, 0.0, 100.0},       {1, fc::illuminance, 0.0, 100.0},
        {2, fc::daylight_factor, 0.0, 100.0}, {2, fc::daylight_factor, 0.0, 20.0},
        {2, fc::daylight_factor, 1.0, 100.0},
    };
    for (const auto& c : cases) {
        scene a;
        a.render.result_type = c.result_type;
        a.colour_scale.set_range(c.kind, c.minimum, c.maximum);
        ASSERT_TRUE(project_file::write(path("range.vuo"), &a));
        scene b;
        QString error;
        ASSERT_TRUE(project_file::read(path("range.vuo"), &b, &error)) << error.toStdString();
        EXPECT_EQ(b.colour_scale.minimum(c.kind), c.minimum) << c.result_type << " " << c.maximum;
        EXPECT_EQ(b.colour_scale.maximum(c.kind), c.maximum) << c.result_type << " " << c.maximum;
    }
}

// A save that cannot be made says why and leaves what bears the name as it was: a read-only
// project, a folder of the project's name, a folder that is missing.
TEST_F(ProjectFile, ASaveThatCannotBeMadeSaysWhyAndKeepsTheOldFile) {
    scene old_project;
    old_project.visible_width = 17.0f;
    ASSERT_TRUE(project_file::write(path("locked.vuo"), &old_project));
    const QByteArray before = file_bytes(path("locked.vuo"));
    ASSERT_TRUE(QFile::setPermissions(path("locked.vuo"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.vuo"));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"locked.vuo", "read-only"},
        {"folder.vuo", "folder"},
        {"missing/x.vuo", "No such file or directory"},
    };
    scene s;
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(project_file::write(path(c.name), &s, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << c.name << ": " << error.toStdString();
    }
    EXPECT_EQ(file_bytes(path("locked.vuo")), before);
    EXPECT_TRUE(QFileInfo(path("folder.vuo")).isDir());
    EXPECT_EQ(QDir(path("folder.vuo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"locked.vuo"});
}
// An OBJ file's normal or texture coordinate that is not finite or beyond any direction or repeat
// is damage: the triangles that name it take their own, and the project that holds the model opens
// again (such a number was saved with it, and the project was then refused as damaged).
TEST_F(ProjectShownColours, AModelOfNormalsOrTextureCoordinatesThatAreNoNumbersReopens) {
    const std::string corners = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    struct Case {
        std::string text;
        bool normals;  // else texture coordinates
    };
    const Case cases[] = {
        {corners + "vn nan 0 1\nvn 0 0 1\nf 1//1 2//1 3//1\nf 2//2 4//2 3//2\n", true},
        {corners + "vn 0 0 1\nvn 1e30 0 1\nf 1//1 2//1 3//1\nf 2//2 4//2 3//2\n", true},
        {corners + "vn 0 -inf 1\nvn 0 0 1\nf 1//2 2//2 3//2\nf 2//1 4//1 3//1\n", true},
        {corners + "vt inf 0\nvt 0 1\nf 1/1 2/1 3/1\nf 2/2 4/2 3/2\n", false},
        {corners + "vt 0 1\nvt 0 -1e20\nf 1/1 2/1 3/1\nf 2/2 4/2 3/2\n", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(put_file(path("n.obj"), c.text.c_str()));
        scene a;
        EXPECT_EQ(reopened("n.obj", a), "") << c.text;
        // Both triangles keep their normals and coordinates, each a number.
        for (const material_mesh& m : a.imported.meshes()) {
            EXPECT_EQ(m.triangles.size(), 6u);
            EXPECT_EQ((c.normals ? m.triangle_normals.size() : m.uvs.size() / 2), 6u) << c.text;
            for (const vornVector& n : m.triangle_normals) {
                EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << c.text;
                EXPECT_NEAR(n.z, 1.0, 1e-6) << c.text;
            }
            for (float uv : m.uvs) EXPECT_TRUE(std::isfinite(uv) && std::fabs(uv) < 1e6f) << c.text;
        }
    }
}
// An MTL file's refractive index or shown colour that is not finite or beyond any such value
// leaves the material's own; the project that holds it opens again (it was refused as damaged).
TEST_F(ProjectShownColours, AMaterialOfAnIndexOrColourThatIsNoNumberReopens) {
    for (const char* mtl : {"newmtl a\nNi nan\n", "newmtl a\nNi -inf\n", "newmtl a\nNi 1e30\n",
                            "newmtl a\ncolour nan 1 1\n", "newmtl a\ncolour 0.5 1e30 -2\n"}) {
        ASSERT_TRUE(put_file(path("n.mtl"), mtl));
        ASSERT_TRUE(put_file(path("n.obj"), "mtllib n.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"));
        scene a;
        EXPECT_EQ(reopened("n.obj", a), "") << mtl;
        ASSERT_EQ(a.imported.materials().size(), 1u);
        const imported_material& m = a.imported.materials()[0];
        EXPECT_FLOAT_EQ(m.ior, 1.5f) << mtl;
        for (float c : m.shown_color) EXPECT_TRUE(c >= 0.0f && c <= 1.0f) << mtl;
    }
}
// A model with a number the project cannot hold (an OBJ in millimetres of a site 20 km wide,
// left unscaled, or scaled up too far) is not saved: the save says which number and what to do,
// and the file on disk stays as it was. Once scaled down it saves and opens again.
TEST_F(ProjectShownColours, AModelTooLargeForAProjectIsNotSavedAndSaysWhy) {
    struct Case {
        const char* obj;
        float scale;  // applied after the import (1: none)
        bool storable;
    };
    const Case cases[] = {
        {"v -1e7 0 0\nv 1e7 0 0\nv 0 1 0\nf 1 2 3\n", 1.0f, false},   // its size is 2e7
        {"v 0 0 0\nv 1.5e7 0 0\nv 0 1 0\nf 1 2 3\n", 1.0f, false},    // a vertex
        {"v 0 0 0\nv 1e4 0 0\nv 0 1 0\nf 1 2 3\n", 2000.0f, false},   // scaled up too far
        {"v -1e7 0 0\nv 1e7 0 0\nv 0 1 0\nf 1 2 3\n", 0.001f, true},  // millimetres made metres
        {"v 0 0 0\nv 9e6 0 0\nv 0 1 0\nf 1 2 3\n", 1.0f, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(put_file(path("w.obj"), c.obj));
        ASSERT_TRUE(put_file(path("w.vuo"), "older"));
        scene a;
        ASSERT_TRUE(a.imported.import_obj(path("w.obj")));
        a.imported_flag = 1;
        if (c.scale != 1.0f) a.imported.set_scale(c.scale, true);
        QString error;
        const bool wrote = project_file::write(path("w.vuo"), &a, &error);
        EXPECT_EQ(wrote, c.storable) << c.obj << c.scale;
        if (!wrote) {
            EXPECT_EQ(file_bytes(path("w.vuo")), QByteArray("older")) << c.obj;
            EXPECT_TRUE(error.contains(QLatin1String("beyond the 1e+07")) &&
                        error.contains(QLatin1String("Scale/Units")))
                << c.obj << error.toStdString();
            continue;
        }
        scene b;
        QString why;
        EXPECT_TRUE(project_file::read(path("w.vuo"), &b, &why)) << c.obj << why.toStdString();
    }
}
// The texture coordinates an import makes lie in the units of the model's file and no scaling
// changes them: a model whose coordinates a project cannot hold (a DWG of a site 30 km across,
// in millimetres) is refused at its import, naming the coordinate and the limit, and an update
// from such a file leaves the model as it was (it imported, and was then saved and never opened
// again, or refused at every save).
TEST_F(ProjectShownColours, AModelWhoseTextureCoordinatesAProjectCannotHoldIsRefusedAtImport) {
    ASSERT_TRUE(put_file(path("small.obj"), "v 0 0 0\nv 10 0 0\nv 0 10 0\nf 1 2 3\n"));
    ASSERT_TRUE(put_file(path("wide.obj"), "v 0 0 0\nv 3e7 0 0\nv 0 1 0\nf 1 2 3\n"));
    imported_model fresh;
    EXPECT_FALSE(fresh.import_obj(path("wide.obj")));
    EXPECT_TRUE(fresh.read_problem().contains(QLatin1String("texture coordinate")) &&
                fresh.read_problem().contains(QLatin1String("beyond the 1e+07")))
        << fresh.read_problem().toStdString();
    EXPECT_TRUE(fresh.vertices.empty());
    imported_model updated;
    ASSERT_TRUE(updated.import_obj(path("small.obj")));
    EXPECT_FALSE(updated.update_from_obj(path("wide.obj")));
    EXPECT_FALSE(updated.read_problem().isEmpty());
    EXPECT_EQ(updated.vertices.size(), 3u);
    EXPECT_EQ(updated.vertices[1].x, 10.0f);
}
