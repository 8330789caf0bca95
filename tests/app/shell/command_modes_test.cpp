#include "command_modes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "../model/message_capture.h"
#include "diagnostics.h"
#include "full_disk.h"
#include "io/imported_model.h"
#include "io/model_import.h"
#include "main_frame.h"
#include "main_tool_bar.h"
#include "scene.h"
#include "small_disk.h"
#include "solmere_test_paths.h"
#include "special_targets.h"
#include "test_support.h"

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A stand-in converter: records its name and its arguments, one a line, and behaves as the file "behaviour"
// beside it says: "0" writes an OBJ (and its MTL) to its third argument, "long" one whose mtllib
// line follows a comment line of a MiB, "remark" an OBJ and a remark on its error output, a number
// exits with that code, "crash" ends by a signal, "silent" exits with 0 and writes nothing.
const QByteArray stand_in =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "basename \"$0\" > \"$here/program\"\n"
    ": > \"$here/arguments\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/arguments\"; done\n"
    "b=$(cat \"$here/behaviour\")\n"
    "case \"$b\" in\n"
    "  crash) kill -KILL $$ ;;\n"
    "  silent) exit 0 ;;\n"
    "  0) printf 'mtllib %s\\nv 0 0 0\\nv 1000 0 0\\nv 0 1000 0\\nusemtl a\\nf 1 2 3\\n' "
    "\"$(basename \"${3%.obj}\").mtl\" > \"$3\"\n"
    "     printf 'newmtl a\\nKd 1 1 1\\n' > \"${3%.obj}.mtl\"\n"
    "     exit 0 ;;\n"
    "  remark) printf 'v 0 0 0\\nv 1 0 0\\nv 0 1 0\\nf 1 2 3\\n' > \"$3\"\n"
    "     echo 'Warning: a remark on the model' >&2\n"
    "     exit 0 ;;\n"
    "  long) { head -c 1048573 /dev/zero | tr '\\000' '#'; printf '\\nmtllib %s\\nmtllibx keep\\n' "
    "\"$(basename \"${3%.obj}\").mtl\"; printf 'v 0 0 0\\nv 1 0 0\\nv 0 1 0\\nusemtl a\\nf 1 2 3'; } > "
    "\"$3\"\n"
    "     printf 'newmtl a\\nKd 1 1 1\\n' > \"${3%.obj}.mtl\"\n"
    "     exit 0 ;;\n"
    "  *) exit \"$b\" ;;\n"
    "esac\n";

// The program folder is a temporary one holding stand-ins under the converters' names.
class Converters : public private_home {
protected:
    void SetUp() override {
        private_home::SetUp();
        ASSERT_TRUE(programs.isValid());
        set_program_folder(programs.path());
        for (const QString& name : {sketchup_converter_name(), dwg_converter_name(), ifc_converter_name()}) {
            const QString path = programs.filePath(name);
            ASSERT_TRUE(write_all(path, stand_in));
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        }
        behave("0");
        set_message_hook([this](message_kind, const QString&, const QString& text, void*) { shown << text; });
    }
    void TearDown() override {
        set_message_hook(nullptr);
        set_program_folder(QString());
        private_home::TearDown();
    }
    void behave(const QByteArray& b) { ASSERT_TRUE(write_all(programs.filePath("behaviour"), b + "\n")); }
    QStringList arguments() const {
        QStringList lines = QString::fromUtf8(read_all(programs.filePath("arguments"))).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // A model file the user picks; the stand-in converters do not read it, but it must exist.
    QString input(const QString& name) const {
        const QString path = home.filePath(name);
        if (!QFileInfo::exists(path)) write_all(path, "model");
        return path;
    }

    QTemporaryDir programs;
    QStringList shown;
};

TEST_F(Converters, SketchUpConversionLivesAsLongAsTheJob) {
    QString obj, mtl;
    {
        model_import job(input("Model.SKP"), true);
        ASSERT_EQ(job.status(), model_import::from_sketchup);
        ASSERT_TRUE(job.succeeded());
        obj = job.path();
        const QFileInfo info(obj);
        EXPECT_TRUE(QRegularExpression("^obrantTmp\\d{17}\\.obj$").match(info.fileName()).hasMatch())
            << obj.toStdString();
        EXPECT_TRUE(info.isAbsolute());
        EXPECT_TRUE(obj.startsWith(QDir::tempPath()));
        EXPECT_EQ(arguments(), (QStringList{"obrant-conv-1", input("Model.SKP"), obj}));
        mtl = info.dir().filePath(info.baseName() + ".mtl");
        EXPECT_TRUE(QFileInfo::exists(obj));
        EXPECT_TRUE(QFileInfo::exists(mtl));
    }
    EXPECT_FALSE(QFileInfo::exists(obj));
    EXPECT_FALSE(QFileInfo::exists(mtl));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Converters, SuffixChoosesTheConverter) {
    struct Case {
        const char* file;
        int status;
        QString program;
    };
    const Case cases[] = {{"plan.dxf", model_import::from_dwg, dwg_converter_name()},
                          {"plan.DWG", model_import::from_dwg, dwg_converter_name()},
                          {"a.b.skp", model_import::from_sketchup, sketchup_converter_name()}};
    for (const Case& c : cases) {
        model_import job(input(c.file), true);
        EXPECT_EQ(job.status(), c.status) << c.file;
        EXPECT_EQ(arguments().value(1), input(c.file));
        EXPECT_EQ(read_all(programs.filePath("program")).trimmed(), c.program.toUtf8());
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Converters, IfcConverterGetsTheEncodedArgumentSet) {
    behave("silent");  // exits 0 without output: the job still succeeds, the OBJ read fails later
    model_import job(input("building.ifc"), true);
    ASSERT_EQ(job.status(), model_import::from_ifc);
    const QStringList args = arguments();
    ASSERT_EQ(args.size(), 4);
    const QStringList expected = {"0 3", "1 1", "11 " + input("building.ifc"), "12 " + job.path()};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(args[i].toLatin1())), expected[i]);
    EXPECT_FALSE(QFileInfo::exists(job.path()));
}

// A failure is told with a title and a sentence naming the model; the converter's exit code and
// status follow only with the developer details of the debug view ("-x").
TEST_F(Converters, FailuresAreToldOnlyWithMessages) {
    struct Case {
        QByteArray behaviour;
        QString sentence;
        QString developer;
    };
    const Case cases[] = {
        {"2", "could not convert it.", "Code: 2, Exit status: 0"},
        {"crash", "stopped unexpectedly.", "Exit status: 1"},
    };
    QStringList titles;
    set_message_hook([&](message_kind, const QString& title, const QString& text, void*) {
        titles << title;
        shown << text;
    });
    for (const Case& c : cases) {
        behave(c.behaviour);
        for (const bool details : {false, true}) {
            set_developer_details(details);
            shown.clear();
            titles.clear();
            model_import job(input("m.skp"), true);
            EXPECT_EQ(job.status(), model_import::failed);
            EXPECT_TRUE(job.path().isEmpty());
            ASSERT_EQ(shown.size(), 1) << c.behaviour.constData();
            EXPECT_EQ(titles, QStringList{"Import failed"});
            const QStringList lines = shown[0].split('\n');
            EXPECT_EQ(lines.value(0), QStringLiteral("Could not import \"%1\": its converter %2 %3")
                                          .arg(input("m.skp"), sketchup_converter_name(), c.sentence));
            EXPECT_EQ(lines.value(1), "The converter gave no reason.");
            EXPECT_EQ(lines.size(), details ? 3 : 2) << shown[0].toStdString();
            if (details) {
                EXPECT_TRUE(lines.last().endsWith(c.developer)) << shown[0].toStdString();
            }
        }
        set_developer_details(false);
        shown.clear();
        model_import quiet(input("m.ifc"), false);
        EXPECT_FALSE(quiet.succeeded());
        EXPECT_TRUE(shown.isEmpty());
    }
    // A converter that cannot be started is a failure, not an exit with code 0.
    behave("0");
    QFile::setPermissions(programs.filePath(sketchup_converter_name()), QFileDevice::ReadOwner);
    model_import job(input("m.skp"), true);
    EXPECT_FALSE(job.succeeded());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("Could not import \"%1\": its converter %2 could not be started.")
                            .arg(input("m.skp"), sketchup_converter_name()));
}

TEST_F(Converters, ImportModePutsTheObjInPlace) {
    const QString output = home.filePath("out.obj");
    ASSERT_TRUE(write_all(output, "old"));
    EXPECT_EQ(import_mode(input("house.skp"), output), 0);
    EXPECT_TRUE(read_all(output).contains("f 1 2 3"));
    // The converter's materials come along under the output's name, and the OBJ names them.
    EXPECT_TRUE(read_all(output).startsWith("mtllib out.mtl\n")) << read_all(output).constData();
    EXPECT_EQ(read_all(home.filePath("out.mtl")), "newmtl a\nKd 1 1 1\n");
    const QString blanks = home.filePath("my house.obj");
    EXPECT_EQ(import_mode(input("house.skp"), blanks), 0);
    EXPECT_TRUE(read_all(blanks).startsWith("mtllib my_house.mtl\n"));
    imported_model model;
    ASSERT_TRUE(model.import_obj(blanks));
    EXPECT_EQ(read_all(home.filePath("my_house.mtl")), "newmtl a\nKd 1 1 1\n");

    // Copied in blocks: an mtllib line across the first block's end is found and renamed, a line
    // that only begins like one is not, and a last line without a line end stays whole.
    behave("long");
    const QString big = home.filePath("big.obj");
    EXPECT_EQ(import_mode(input("house.skp"), big), 0);
    const QByteArray placed = read_all(big);
    EXPECT_EQ(placed.size(), 1048573 + 69);
    EXPECT_EQ(placed.left(1048573), QByteArray(1048573, '#'));
    EXPECT_EQ(placed.mid(1048573),
              "\nmtllib big.mtl\nmtllibx keep\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3");
    EXPECT_EQ(read_all(home.filePath("big.mtl")), "newmtl a\nKd 1 1 1\n");
    behave("0");

    // A failed conversion leaves the old output alone.
    behave("3");
    EXPECT_EQ(import_mode(input("house.skp"), output), 1);
    EXPECT_TRUE(read_all(output).contains("f 1 2 3"));
    EXPECT_EQ(import_mode(input("house.txt"), output), 1);

    // An OBJ input is copied; the user's file stays where it is.
    const QString own = input("own.obj");
    const QByteArray triangle("v 1 2 3\nv 2 3 4\nv 3 4 6\nf 1 2 3\n");
    ASSERT_TRUE(write_all(own, triangle));
    EXPECT_EQ(import_mode(own, output), 0);
    EXPECT_EQ(read_all(output), triangle);
    EXPECT_EQ(read_all(own), triangle);

    // An output that cannot be written fails.
    EXPECT_EQ(import_mode(own, home.filePath("no/such/folder/out.obj")), 1);

    // A FIFO is no model: refused at once instead of waiting for a writer.
    const QString fifo = home.filePath("pipe.obj");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(import_mode(fifo, output), 1);
    EXPECT_EQ(testloadsave_mode(fifo), 1);
    EXPECT_EQ(read_all(output), triangle);
}

// The converter's remarks follow a model that was written; a failure to write comes alone.
TEST_F(Converters, ImportModeTellsRemarksOnlyAfterTheModelIsWritten) {
    behave("remark");
    EXPECT_EQ(import_mode(input("house.skp"), home.filePath("no/such/folder/out.obj")), 1);
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("remarks"))) << text.toStdString();
    shown.clear();
    EXPECT_EQ(import_mode(input("house.skp"), home.filePath("out.obj")), 0);
    EXPECT_EQ(
        shown,
        QStringList{QStringLiteral("The model was imported with these remarks:\na remark on the model")});
}

// An OBJ imported into another folder takes its material file and the pictures that names along:
// each picture statement (its options kept) names a copy beside the output, whatever folders the
// reference went through; one picture named twice is copied once; a picture that is not there
// keeps its statement and is named in a remark.
TEST_F(Converters, AnObjImportedElsewhereTakesItsPicturesAlong) {
    QDir src(home.filePath("src"));
    ASSERT_TRUE(src.mkpath("mat/more") && src.mkpath("tex"));
    const QByteArray obj =
        "mtllib mat/model.mtl\r\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n";
    ASSERT_TRUE(write_all(src.filePath("model.obj"), obj));
    const QByteArray mtl =
        "newmtl a\n"
        "Kd 0.5 0.5 0.5\n"
        "map_Kd -s 1 1 1 ../tex/wood.png\n"
        "map_bump -bm 0.5 ..\\tex\\wood.png\r\n"
        "newmtl b\n"
        "  MAP_KA -s 1 1 1 -o 0.5 -clamp on C:\\textures\\stone one.jpg  \n"
        "disp ../../../../../../rough.png\n"
        "refl -type sphere more/wood.png\n"
        "map_aat on\n"
        "bump ..\n"
        "map_Ks gone.png\n";
    ASSERT_TRUE(write_all(src.filePath("mat/model.mtl"), mtl));
    const std::pair<const char*, QByteArray> pictures[] = {{"tex/wood.png", "wood"},
                                                           {"stone one.jpg", "stone"},  // beside the OBJ
                                                           {"mat/rough.png", "rough"},  // beside the MTL
                                                           {"mat/more/wood.png", "other wood"}};
    for (const auto& [path, bytes] : pictures) ASSERT_TRUE(write_all(src.filePath(path), bytes));

    QDir elsewhere(home.filePath("elsewhere"));
    ASSERT_TRUE(elsewhere.mkpath("."));
    const QString output = elsewhere.filePath("out.obj");
    message_capture log;
    ASSERT_EQ(import_mode(src.filePath("model.obj"), output), 0) << log.criticals().join('|').toStdString();
    EXPECT_EQ(read_all(output),
              "mtllib out.mtl\r\n" + obj.mid(obj.indexOf('\n') + 1));  // its line end kept
    const QByteArray placed = read_all(elsewhere.filePath("out.mtl"));
    EXPECT_EQ(placed,
              "newmtl a\n"
              "Kd 0.5 0.5 0.5\n"
              "map_Kd -s 1 1 1 out_wood.png\n"
              "map_bump -bm 0.5 out_wood.png\r\n"
              "newmtl b\n"
              "  MAP_KA -s 1 1 1 -o 0.5 -clamp on out_stone_one.jpg  \n"
              "disp out_rough.png\n"
              "refl -type sphere out_wood_2.png\n"
              "map_aat on\n"
              "bump ..\n"
              "map_Ks gone.png\n");
    // Nothing is written outside the output's folder, and nothing but these.
    QStringList written = elsewhere.entryList(QDir::Files | QDir::Hidden);
    written.sort();
    EXPECT_EQ(written, (QStringList{"out.mtl", "out.obj", "out_rough.png", "out_stone_one.jpg",
                                    "out_wood.png", "out_wood_2.png"}));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(read_all(elsewhere.filePath("out_wood.png")), "wood");
    EXPECT_EQ(read_all(elsewhere.filePath("out_stone_one.jpg")), "stone");
    EXPECT_EQ(read_all(elsewhere.filePath("out_rough.png")), "rough");
    EXPECT_EQ(read_all(elsewhere.filePath("out_wood_2.png")), "other wood");
    // Every picture statement names a file beside the output but the two that were not found,
    // which are named in remarks.
    const auto names_its_copies = [&](const QByteArray& text) {
        int named = 0;
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            const QByteArray key = words.value(0).toLower();
            if (!key.startsWith("map_") && key != "bump" && key != "disp" && key != "refl") continue;
            if (key == "map_aat" || line.endsWith("..") || line.endsWith("gone.png")) continue;
            const QByteArray name = words.last().trimmed();
            EXPECT_TRUE(QFileInfo(elsewhere.filePath(QString::fromUtf8(name))).isFile()) << line.constData();
            EXPECT_LE(name.size(), 255) << line.constData();
            ++named;
        }
        return named;
    };
    EXPECT_EQ(names_its_copies(placed), 5);
    const QString remarks = log.warnings().join('|');
    EXPECT_TRUE(remarks.contains("Could not find the picture 'gone.png'")) << remarks.toStdString();
    EXPECT_TRUE(remarks.contains("Could not find the picture '..'")) << remarks.toStdString();
    EXPECT_TRUE(remarks.contains(src.filePath("mat/model.mtl"))) << remarks.toStdString();

    // An output name as long as a file name can be: the pictures' copies take a cut of it, their
    // own names whole.
    const QString longest = QString(251, QLatin1Char('l'));
    ASSERT_EQ(import_mode(src.filePath("model.obj"), elsewhere.filePath(longest + ".obj")), 0)
        << log.criticals().join('|').toStdString();
    EXPECT_EQ(names_its_copies(read_all(elsewhere.filePath(longest + ".mtl"))), 5);
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QString(242, QLatin1Char('l')) + "_wood.png")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QString(242, QLatin1Char('l')) + "_wood_2.png")));

    // The copy reads as the original did, with its picture found beside it (after the statement's
    // options), the source gone.
    ASSERT_TRUE(QDir(src.path()).removeRecursively());
    imported_model model;
    ASSERT_TRUE(model.import_obj(output));
    const auto& materials = model.materials();
    EXPECT_TRUE(std::any_of(materials.begin(), materials.end(), [&](const imported_material& m) {
        return QString::fromStdString(m.texture_path) == elsewhere.filePath("out_wood.png");
    }));
}

// An OBJ naming a material file that is not there is copied as it is, with a remark.
TEST_F(Converters, AnObjWhoseMaterialFileIsGoneIsCopiedWithARemark) {
    const QString own = input("own.obj");
    const QByteArray text = "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    ASSERT_TRUE(write_all(own, text));
    QDir elsewhere(home.filePath("elsewhere"));
    ASSERT_TRUE(elsewhere.mkpath("."));
    message_capture log;
    ASSERT_EQ(import_mode(own, elsewhere.filePath("out.obj")), 0);
    EXPECT_EQ(read_all(elsewhere.filePath("out.obj")), text);
    EXPECT_EQ(elsewhere.entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(log.warnings().join('|').contains(
        QStringLiteral("Could not find the material file 'gone.mtl' that '%1' names").arg(own)))
        << log.warnings().join('|').toStdString();
}

TEST_F(Converters, ImportAndDumpJsonOnAFullDiskFailAndKeepTheOldFile) {
    const QString own = input("own.obj");
    ASSERT_TRUE(write_all(own, "v 1 2 3\nv 2 3 4\nv 3 4 6\nf 1 2 3\n"));
    const auto import = [&](const QString& out) { return import_mode(own, out) == 0; };
    const auto dump = [&](const QString& out) {
        return dumpjson_mode(SOLMERE_TEST_DATA_DIR "/obj/building.obj", out) == 0;
    };
    QTemporaryDir dir;
    full_disk::expect_fails_with_size_limit(dir.path(), "out.obj", import);
    full_disk::expect_fails_with_size_limit(dir.path(), "stats.json", dump);
    full_disk::small_tmpfs disk;
    SOLMERE_NEED_TMPFS(disk);
    full_disk::expect_fails_on_full_tmpfs(disk, "out.obj", import);
    full_disk::expect_fails_on_full_tmpfs(disk, "stats.json", dump);
}

// The converted OBJ and its materials are placed as every save is: a pipe or a device in place,
// through a link the file it names, a link to anything else refused, a full disk failing.
TEST_F(Converters, ImportModeWritesDevicesPipesAndLinksWhereTheyLead) {
    message_capture log;
    QTemporaryDir dir;
    special_targets::expect_kept(dir.path().toStdString(), "out.obj", [&](const std::string& path) {
        return import_mode(input("house.skp"), QString::fromStdString(path)) == 0;
    });
    EXPECT_EQ(read_all(dir.filePath("pipe/out.mtl")), "newmtl a\nKd 1 1 1\n");
    EXPECT_TRUE(log.criticals().join('|').contains(
        QStringLiteral("Could not write '%1': it is a symbolic link to a pipe, not to a regular file")
            .arg(dir.filePath("to-pipe/out.obj"))))
        << log.criticals().join('|').toStdString();
}

// Both files are whole before either replaces its older one: a run whose OBJ cannot be written
// leaves the earlier OBJ and MTL files as they were (the MTL file was once replaced first, and the
// old OBJ then named new materials).
TEST_F(Converters, AFailedPlacementKeepsTheEarlierPair) {
    // An output whose long name makes the placed OBJ longer than the converter's own: under a
    // file-size limit between the two, the converter and the materials succeed and the OBJ fails.
    const QString output = home.filePath(QString(200, 'n') + ".obj");
    const QString mtl = home.filePath(QString(200, 'n') + ".mtl");
    ASSERT_EQ(import_mode(input("house.skp"), output), 0);
    const qint64 placed = QFileInfo(output).size();
    ASSERT_GT(placed, 200);
    ASSERT_TRUE(write_all(output, "old obj") && write_all(mtl, "old mtl"));
    message_capture log;
    int code = 0;
    {
        const small_disk::file_size_limit limit(placed - 100);
        ASSERT_TRUE(limit.active());
        code = import_mode(input("house.skp"), output);
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read_all(output), "old obj");
    EXPECT_EQ(read_all(mtl), "old mtl");
    EXPECT_TRUE(log.criticals().join('|').contains(
        QStringLiteral("Could not write '%1': File too large").arg(output)))
        << log.criticals().join('|').toStdString();
    EXPECT_EQ(QDir(home.path()).entryList({"nnnn*"}, QDir::Files | QDir::Hidden).size(), 2);
}

// The command modes refuse what the window refuses, with the window's reason, and exit 1.
TEST_F(Converters, ModesRefuseAModelTheWindowRefuses) {
    struct Case {
        const char* name;
        QByteArray text;
        const char* reason;
    } const cases[] = {
        {"points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", "The file holds no faces."},
        {"empty.obj", "# nothing\n", "The file holds no vertices."},
        {"comma.obj", "v 0 0 0\nv 1,5 0 0\nv 0 1,5 0\nf 1 2 3\n",
         "The file cannot be read as an OBJ model: line 2 (\"v 1,5 0 0\") has commas inside its numbers"},
        // -import only: -dumpjson reads any file as OBJ.
        {"model.txt", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         "Only OBJ, SketchUp, DWG, DXF and IFC files can be imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString obj = input(c.name);
        ASSERT_TRUE(write_all(obj, c.text));
        const QString output = home.filePath("out.obj");
        const QString json = home.filePath("stats.json");
        ASSERT_TRUE(write_all(output, "old"));
        const bool import_only = QFileInfo(obj).suffix() == QLatin1String("txt");
        for (int mode = 0; mode < (import_only ? 1 : 2); ++mode) {
            message_capture log;
            EXPECT_EQ(mode == 0 ? import_mode(obj, output) : dumpjson_mode(obj, json), 1);
            const QString all = log.criticals().join('|');
            EXPECT_TRUE(all.contains(c.reason) && all.contains(obj)) << all.toStdString();
        }
        EXPECT_EQ(read_all(output), QByteArray("old"));
        EXPECT_FALSE(QFileInfo::exists(json));
    }
}

// The model given as input, named again (or through a link) as the output, is refused before
// anything is written: an IFC model was replaced by its OBJ, an OBJ by its counts.
TEST_F(Converters, ModesNeverWriteOverTheirInput) {
    const QString obj = input("own.obj");
    const QByteArray model = "v 1 2 3\nv 2 3 4\nv 3 4 6\nf 1 2 3\n";
    ASSERT_TRUE(write_all(obj, model));
    const QString ifc = home.filePath("own.ifc");
    ASSERT_TRUE(QFile::copy(SOLMERE_TEST_DATA_DIR "/ifc/wall_openings.ifc", ifc));
    const QByteArray ifcText = read_all(ifc);
    const QString link = home.filePath("link.obj");
    ASSERT_TRUE(QFile::link(obj, link));
    const struct {
        const char* mode;
        QString in, out;
    } cases[] = {
        {"-dumpjson", obj, obj}, {"-dumpjson", obj, link}, {"-import", ifc, ifc}, {"-import", obj, link}};
    for (const auto& c : cases) {
        message_capture log;
        EXPECT_EQ(run_command_mode(c.mode, {c.in, c.out}), 1) << c.mode;
        EXPECT_TRUE(log.criticals().join('|').contains(
            QStringLiteral("Could not write '%1': it is the model given as input").arg(c.out)))
            << log.criticals().join('|').toStdString();
        EXPECT_EQ(read_all(obj), model);
        EXPECT_EQ(read_all(ifc), ifcText);
    }
}

TEST_F(Converters, ImportModeNamesAMissingInput) {
    const QString output = home.filePath("out.obj");
    ASSERT_TRUE(write_all(output, "old"));
    for (const QString& missing : {home.filePath("gone.obj"), home.filePath("gone.skp")}) {
        message_capture log;
        EXPECT_EQ(import_mode(missing, output), 1);
        const QString all = log.criticals().join('|');
        EXPECT_TRUE(all.contains("Input file does not exist:") && all.contains(missing)) << all.toStdString();
        EXPECT_FALSE(all.contains("Could not write all data to")) << all.toStdString();
        EXPECT_EQ(read_all(output), QByteArray("old"));
    }
}

// An input that is there but no file says what it is instead: the import would otherwise name only
// the path.
TEST_F(Converters, ImportModeSaysWhyItCannotReadTheInput) {
    const QString output = home.filePath("out.obj");
    const QString folder = home.filePath("model.obj"), pipe = home.filePath("pipe.ifc");
    ASSERT_TRUE(QDir(home.path()).mkdir("model.obj"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString input;
        QString message;
    } cases[] = {{folder, "Could not read input file: " + folder + " is a folder, not a file"},
                 {pipe, "Could not read input file: " + pipe + " is a FIFO, not a file"}};
    for (const auto& c : cases) {
        message_capture log;
        EXPECT_EQ(import_mode(c.input, output), 1);
        EXPECT_EQ(log.criticals().join('|').toStdString(), c.message.toStdString());
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

// The modes as the command line hands them over; the output is checked before the work.
TEST_F(Converters, CommandLineArguments) {
    EXPECT_EQ(run_command_mode("-import", {input("a.skp"), home.filePath("b.obj")}), 0);
    EXPECT_TRUE(QFileInfo::exists(home.filePath("b.obj")));
    EXPECT_EQ(run_command_mode("-sanitycheck", {}), 2);
    behave("crash");  // the converter is not even started for an output that cannot be written
    EXPECT_EQ(run_command_mode("-import", {input("c.skp"), home.filePath("none/c.obj")}), 1);
    EXPECT_TRUE(arguments().value(1) != input("c.skp"));
}

TEST_F(Converters, MainWindowImportsAndScales) {
    main_frame window(QStringLiteral("t"), QString());
    // No imported model yet: nothing to update.
    EXPECT_FALSE(window.import_model_file(input("m.dwg"), true));

    ASSERT_TRUE(window.import_model_file(input("m.dwg"), false));
    scene& s = window.document();
    EXPECT_EQ(s.imported_flag, 1);
    EXPECT_FLOAT_EQ(s.imported.scale(), 0.001f);
    float centre[3], size[3];
    s.imported.get_bounds(centre, size);
    EXPECT_NEAR(size[0], 1.0f, 1e-4f);  // the stand-in writes millimetres
    EXPECT_TRUE(window.update_project_action()->isEnabled());
    EXPECT_TRUE(window.centralWidget()->isEnabled());

    ASSERT_TRUE(window.import_model_file(input("m.skp"), true));
    EXPECT_TRUE(shown.isEmpty());

    // A converter that writes nothing: the OBJ read fails and the window says why in the log.
    behave("silent");
    EXPECT_FALSE(window.import_model_file(input("m.ifc"), true));
    EXPECT_EQ(s.imported_flag, 1);
    EXPECT_TRUE(window.centralWidget()->isEnabled());

    // Failures of the converter come to the user as boxes over the window.
    set_message_hook(nullptr);
    main_frame second(QStringLiteral("t"), QString());  // installs the window's own message boxes
    behave("5");
    EXPECT_FALSE(second.import_model_file(input("m.skp"), false));
    EXPECT_TRUE(
        prompts->texts().contains(QStringLiteral("Could not import \"%1\": its converter %2 could not "
                                                 "convert it.\nThe converter gave no reason.")
                                      .arg(input("m.skp"), sketchup_converter_name())))
        << prompts->texts().join('|').toStdString();
}

// A file the window cannot use as a model is named in a box with the reason, and the project in
// the window stays as it was, for a fresh import and an update alike.
TEST_F(Converters, FailedImportsSayWhyAndKeepTheProject) {
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char* file;
        QByteArray content;  // empty with missing: the file is not there at all
        bool missing;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.obj", "", false, "holds no vertices"},
        {"comments.obj", "# only words\ng part\n", false, "holds no vertices"},
        {"points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", false, "holds no faces"},
        {"noise.obj", noise, false, "is not an OBJ model"},
        {"gone.obj", "", true, "does not exist"},
        {"notes.txt", "v 0 0 0\n", false, "Only OBJ, SketchUp"},
    };
    const QString good = home.filePath("good.obj");
    ASSERT_TRUE(write_all(good, "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n"));

    for (const Case& c : cases) {
        const QString path = home.filePath(c.file);
        if (!c.missing) {
            ASSERT_TRUE(write_all(path, c.content));
        }
        for (const bool update : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (update ? " update" : " import"));
            main_frame window(QStringLiteral("t"), QString());
            scene& s = window.document();
            if (update) {
                ASSERT_TRUE(window.import_model_file(good, false));
            } else {
                s.set_step_flags(3);
                s.project_path = home.filePath("mine.vuo");
            }
            const std::size_t vertices = s.imported.vertices.size();
            prompts->asked.clear();

            EXPECT_FALSE(window.import_model_file(path, update));
            ASSERT_EQ(prompts->asked.size(), 1);
            const QString text = prompts->asked[0].text;
            EXPECT_EQ(prompts->asked[0].icon, QMessageBox::Critical);
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
            EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
            EXPECT_TRUE(window.centralWidget()->isEnabled());
            EXPECT_EQ(s.imported.vertices.size(), vertices);
            if (update) {
                EXPECT_EQ(s.imported_flag, 1);
            } else {
                EXPECT_EQ(s.imported_flag, 0);
                EXPECT_EQ(s.step_flags(), 3);
                EXPECT_EQ(s.project_path, home.filePath("mine.vuo"));
            }
        }
    }
}

// An imported model is fitted into the plan with square cells, shown in the "Scale/Units" mode,
// with the camera at its centre and the plan at the work plane above its lowest floor (here,
// with nothing horizontal, above its bottom).
TEST_F(Converters, ImportFramesTheModel) {
    const QString good = home.filePath("far.obj");
    ASSERT_TRUE(write_all(good, "v 100 50 -1\nv 140 50 -1\nv 100 60 5\nf 1 2 3\n"));
    main_frame window(QStringLiteral("t"), QString());
    scene& s = window.document();
    s.canvas_width = 800.0f;
    s.canvas_height = 600.0f;
    ASSERT_TRUE(window.import_model_file(good, false));
    EXPECT_EQ(s.edit_mode_number, 9);
    EXPECT_EQ(window.tool_bar()->current_tab(), MainToolBar::ScaleUnits);
    EXPECT_FLOAT_EQ(s.visible_width / s.canvas_width, s.visible_height / s.canvas_height);
    EXPECT_LE(s.x_offset, 100.0f);
    EXPECT_GE(s.x_offset + s.visible_width, 140.0f);
    EXPECT_LE(s.y_offset, 50.0f);
    EXPECT_GE(s.y_offset + s.visible_height, 60.0f);
    EXPECT_FLOAT_EQ(s.current_camera.position_x(), 120.0f);
    EXPECT_FLOAT_EQ(s.current_camera.position_y(), 55.0f);
    EXPECT_FLOAT_EQ(s.current_camera.section_height, -1.0f + 0.85f);
    EXPECT_FLOAT_EQ(s.current_camera.plan_view_height, -1.0f + 0.85f);
    EXPECT_FALSE(window.grid_spacing_action()->isEnabled());
}

TEST(DumpJson, StatisticsOfAnObjFile) {
    QTemporaryDir dir;
    const QString out = dir.filePath("stats.json");
    ASSERT_TRUE(write_all(out, "an old, longer file that is replaced as a whole"));
    ASSERT_EQ(dumpjson_mode(SOLMERE_TEST_DATA_DIR "/obj/building.obj", out), 0);
    const QJsonObject o = QJsonDocument::fromJson(read_all(out)).object();
    EXPECT_EQ(o.keys(), (QStringList{"mats", "nmat", "nobj", "ntri", "nv", "objs"}));
    EXPECT_EQ(o["nv"].toInt(), 8);
    EXPECT_EQ(o["ntri"].toInt(), 14);
    EXPECT_EQ(o["mats"].toArray().size(), 5);
    EXPECT_EQ(o["nmat"].toInt(), 5);
    EXPECT_EQ(o["nobj"].toInt(), 5);

    EXPECT_EQ(dumpjson_mode(dir.filePath("missing.obj"), out), 1);
    EXPECT_EQ(o, QJsonDocument::fromJson(read_all(out)).object());  // untouched
    EXPECT_EQ(dumpjson_mode(SOLMERE_TEST_DATA_DIR "/obj/building.obj", dir.filePath("none/x.json")), 1);
}

// The model is read once: what its reading says (a missing material library) is said once.
TEST(DumpJson, ReadsTheModelOnce) {
    QTemporaryDir dir;
    const QString obj = dir.filePath("model.obj");
    ASSERT_TRUE(write_all(obj, "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"));
    message_capture log;
    ASSERT_EQ(dumpjson_mode(obj, dir.filePath("stats.json")), 0);
    EXPECT_EQ(log.count_starting_with("Could not open mtl file for reading:"), 1)
        << log.criticals().join('|').toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(read_all(dir.filePath("stats.json"))).object()["ntri"].toInt(), 1);
}

TEST(DumpJson, TheProgramRunsItWithoutADisplay) {
    QTemporaryDir dir;
    const QString out = dir.filePath("stats.json");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", dir.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"),
                  {"-dumpjson", SOLMERE_TEST_DATA_DIR "/obj/building.obj", out});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().constData();
    EXPECT_EQ(QJsonDocument::fromJson(read_all(out)).object()["nv"].toInt(), 8);
}

// A project that does not load is named once, with the reason (its name was once printed twice).
TEST(CommandModes, TestLoadSaveNamesTheFileOnceWithItsReason) {
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.md"), gone = dir.filePath("gone.vuo");
    ASSERT_TRUE(write_all(text, "# Notes\n"));
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {text, "not a project file: it does not begin with the mark \"VUO2FILE\""},
        {gone, "No such file or directory"},
    };
    for (const auto& c : cases) {
        message_capture log;
        EXPECT_EQ(testloadsave_mode(c.path), 1);
        EXPECT_EQ(log.criticals(),
                  QStringList{"Could not load file: " + QDir::toNativeSeparators(c.path) + ": " + c.says});
    }
}

// With TMPDIR naming a folder that does not exist the copy has nowhere to go: the run says so,
// naming TMPDIR, and makes no folder at the file system's root or in the current folder instead.
TEST(CommandModes, TestLoadSaveWithoutATemporaryFolderSaysSo) {
    QTemporaryDir current;
    ASSERT_TRUE(current.isValid());
    const QString missing = current.filePath("gone/tmp");
    const QStringList rootBefore = QDir::root().entryList({"obrant*"}, QDir::AllEntries);
    const QString caller = QDir::currentPath();
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(missing));
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    message_capture log;
    const int result = testloadsave_mode(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"));
    QDir::setCurrent(caller);
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(log.criticals().size(), 1);
    EXPECT_EQ(log.criticals().front().toStdString(),
              ("Could not save file: the temporary folder " + QDir::toNativeSeparators(missing) +
               " (TMPDIR) does not exist")
                  .toStdString());
    EXPECT_TRUE(QDir(current.path()).isEmpty());
    EXPECT_EQ(QDir::root().entryList({"obrant*"}, QDir::AllEntries), rootBefore);
}

// A project that reads back otherwise than it was saved is named, with what changed.
TEST(CommandModes, TestLoadSaveNamesTheProjectThatChangedAndWhat) {
    const QString path = QStringLiteral("/projects/house.vuo");
    scene loaded, reloaded;
    loaded.visible_width = reloaded.visible_width = 20.0f;
    loaded.visible_height = reloaded.visible_height = 12.5f;
    EXPECT_EQ(round_trip_change(path, loaded, reloaded), QString());
    const QString head = "State changed on save/load: " + QDir::toNativeSeparators(path) + ": ";
    reloaded.visible_width = 21.0f;
    EXPECT_EQ(round_trip_change(path, loaded, reloaded).toStdString(),
              (head + "the plan's visible width was 20 m and read back as 21 m.").toStdString());
    reloaded.visible_width = 20.0f;
    reloaded.visible_height = 0.0f;
    EXPECT_EQ(round_trip_change(path, loaded, reloaded).toStdString(),
              (head + "the plan's visible height was 12.5 m and read back as 0 m.").toStdString());
    reloaded.visible_height = 12.5f;
    loaded.set_step_flags(0x5);
    reloaded.set_step_flags(0x1);
    EXPECT_EQ(round_trip_change(path, loaded, reloaded).toStdString(),
              (head + "its design steps were 0x5 and read back as 0x1.").toStdString());
}

// A copy that cannot be written (here beyond a file size limit, as on a full disk) is named with
// the writer's reason.
TEST(CommandModes, TestLoadSaveNamesWhyItsCopyCouldNotBeWritten) {
    message_capture log;
    int result = 0;
    {
        small_disk::file_size_limit limit(1000);
        ASSERT_TRUE(limit.active());
        result = testloadsave_mode(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"));
    }
    EXPECT_EQ(result, 1);
    ASSERT_EQ(log.criticals().size(), 1);
    const QString said = log.criticals().front();
    EXPECT_TRUE(said.startsWith("Could not save file: ")) << said.toStdString();
    EXPECT_TRUE(said.contains("tmp.vuo")) << said.toStdString();
    EXPECT_TRUE(said.contains("File too large")) << said.toStdString();
}

// A command mode on a good input writes its files and prints nothing.
TEST(CommandModes, AGoodInputLeavesTheTerminalQuiet) {
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), dir.filePath("house.vuo"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"})
        env.remove(name);
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    const QStringList runs[] = {
        {"-testloadsave", dir.filePath("house.vuo")},
        {"-dumpjson", SOLMERE_TEST_DATA_DIR "/obj/building.obj", dir.filePath("stats.json")},
    };
    for (const QStringList& arguments : runs) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << arguments.first().toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()).toStdString(), "")
            << arguments.first().toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()).toStdString(), "")
            << arguments.first().toStdString();
    }
}

}  // namespace
