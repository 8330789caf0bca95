// The converter program as the main program starts it, and the main program's import through it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <map>
#include <string>

#include "converter_marker.h"
#include "diagnostics.h"
#include "full_disk.h"
#include "io/imported_model.h"
#include "io/model_import.h"
#include "solmere_test_paths.h"

namespace {

const QString converter = QStringLiteral(SOLMERE_BIN_DIR "/Obrant_geometry_sketchup");
const QString fixture_folder = QStringLiteral(SOLMERE_TEST_DATA_DIR "/sketchup/");

struct run_result {
    // Differs from the 0, 1 and 255 the tests expect, so a run that never ended normally fails
    // their comparison.
    int code = -2;
    QByteArray errors;
};

// Runs a program to its end and collects its exit code and standard error. Home and configuration
// point into the caller's temporary folder, so the user's own settings play no part, and without
// the display variables the program has to work with no screen.
run_result run(const QString& program, const QStringList& arguments, const QString& home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.start(program, arguments);
    run_result out;
    // A program that cannot start, runs longer than 60 seconds or crashes leaves here with code -2
    // and empty errors.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return out;
    out.code = process.exitCode();
    out.errors = process.readAllStandardError();
    return out;
}

// A file with the first bytes SketchUp writes.
QString real_sketchup_file(const QTemporaryDir& dir) {
    const QString path = dir.filePath("real.skp");
    QByteArray bytes("\xFF\xFE\xFF\x0E", 4);
    // Each character is followed by a zero byte, as in little-endian UTF-16: 14 characters become
    // 28 bytes. The zero is built with an explicit length, since appending it as a C string would
    // add nothing.
    for (char c : QByteArray("SketchUp Model")) bytes += QByteArray(1, c) + QByteArray(1, '\0');
    bytes += QByteArray(200, '\x03');
    QFile f(path);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The file
    // is closed when f goes out of scope, so its bytes are written out before a converter reads
    // it.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return path;
}

class ConverterProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Folders are left out, so a configuration folder made under the home does not count as
    // output. The names come sorted, which lets the tests compare whole lists.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    QTemporaryDir dir;
};

TEST_F(ConverterProgram, RunsOnlyWithTheProgramsMarker) {
    const QByteArray marker(converter_marker);
    // The changes below rely on this length: index 6 is the middle byte and 12 the last.
    ASSERT_EQ(marker.size(), 13);
    const QString input = fixture_folder + "house.skp";
    const QString output = dir.filePath("out.obj");
    QByteArray first = marker, middle = marker, last = marker;
    // Flipping one bit yields a different byte whatever the marker starts with.
    first[0] = static_cast<char>(first[0] ^ 0x20);
    middle[6] = static_cast<char>(middle[6] + 1);
    last[12] = '2';
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"no arguments", {}},
        {"marker only", {marker}},
        {"no output", {marker, input}},
        {"12 characters", {marker.left(12), input, output}},
        {"14 characters", {marker + "1", input, output}},
        {"first byte", {first, input, output}},
        {"middle byte", {middle, input, output}},
        {"last byte", {last, input, output}},
        {"empty marker", {QString(), input, output}},
    };
    // The cases share one folder, so a file written by one of them would also fail those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const run_result r = run(converter, c.arguments, dir.path());
        EXPECT_EQ(r.code, 255);  // -1 as the shell sees it
        // One line says who starts it.
        EXPECT_TRUE(
            r.errors.endsWith("use \"obrant -import <model.skp> <out.obj>\" or File > Import project.\n"))
            << r.errors.toStdString();
        // Exactly one line end: no further warning may stand before the sentence.
        EXPECT_EQ(r.errors.count('\n'), 1);
        EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
    }
    // The marker itself, with an argument more, which is ignored.
    const run_result r = run(converter, {marker, input, output, "more"}, dir.path());
    EXPECT_EQ(r.code, 0) << r.errors.toStdString();
    // The material file appears beside the OBJ file although only the latter was named.
    EXPECT_EQ(files(), (QStringList{"out.mtl", "out.obj"}));
}

TEST_F(ConverterProgram, FailuresExitWithOneAndSayWhy) {
    const QString output = dir.filePath("out.obj");
    const QString real = real_sketchup_file(dir);
    run_result r = run(converter, {converter_marker, real, output}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errors, "Could not read " + real.toUtf8() +
                            ": SketchUp files need the SketchUp SDK, which this build does not include\n");
    // The input is all that remains; neither an output nor a partial file was left.
    EXPECT_EQ(files(), QStringList{"real.skp"});

    // A full disk: no half OBJ file for the program to read.
    {
        // The limit lasts to the end of this block. The same model converts with code 0 in the
        // test above, so the failure comes from the limit, and active() is asserted because
        // without it the run would prove nothing.
        full_disk::size_limit limit(1500);
        ASSERT_TRUE(limit.active());
        r = run(converter, {converter_marker, fixture_folder + "house.skp", output}, dir.path());
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errors.startsWith("Could not write " + output.toUtf8() + ": the file cannot be written"))
        << r.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
}

// The main program's import of a SketchUp model through the real converter in its folder.
class SketchUpImport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The folder and the hook outlive a single test unless they are reset, hence TearDown. The
        // hook holds this fixture's address and must not be called once the fixture is gone.
        set_program_folder(QStringLiteral(SOLMERE_BIN_DIR));
        set_message_hook([this](message_kind, const QString&, const QString& text, void*) { shown << text; });
    }
    void TearDown() override {
        set_message_hook(nullptr);
        set_program_folder(QString());
    }
    QTemporaryDir dir;
    // The texts of the messages in order; GoogleTest builds a new fixture for each test, so the
    // list starts empty.
    QStringList shown;
};

// The program runs as a process of its own here, so the fixture's hook sees none of its messages;
// they are read from standard error instead.
TEST_F(SketchUpImport, CommandModeImportsTheBoxInMetres) {
    const QString input = dir.filePath("house.skp");
    ASSERT_TRUE(QFile::copy(fixture_folder + "house.skp", input));
    const QString output = dir.filePath("out.obj");
    const run_result r =
        run(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), {"-import", input, output}, dir.path());
    // Stops the test here, since the rest reads the file this run should have written.
    ASSERT_EQ(r.code, 0) << r.errors.toStdString();
    imported_model model;
    ASSERT_TRUE(model.import_obj(output));
    float centre[3], size[3];
    model.get_bounds(centre, size);
    EXPECT_NEAR(size[0], 4.0f, 1e-5f);
    EXPECT_NEAR(size[1], 3.0f, 1e-5f);
    EXPECT_NEAR(size[2], 2.5f, 1e-5f);
    // Half the width of 4, so the box starts at x = 2 - 4 / 2 = 0: the model has not been centred
    // on the origin.
    EXPECT_NEAR(centre[0], 2.0f, 1e-5f);
}

TEST_F(SketchUpImport, WindowImportReadsTheMaterialColours) {
    // The main window's path: the job's files are read while the job lives.
    model_import job(fixture_folder + "house.skp", true);
    ASSERT_TRUE(job.succeeded());
    EXPECT_EQ(job.status(), model_import::from_sketchup);
    imported_model model;
    ASSERT_TRUE(model.import_obj(job.path()));
    EXPECT_FLOAT_EQ(model.scale(), 1.0f);
    float centre[3], size[3];
    model.get_bounds(centre, size);
    EXPECT_NEAR(size[0], 4.0f, 1e-5f);
    EXPECT_NEAR(size[1], 3.0f, 1e-5f);
    // Keyed by name, so the order of the materials does not matter; the count of 2 below is one of
    // distinct names.
    std::map<std::string, std::array<float, 3>> colours;
    for (const imported_material& m : model.materials())
        colours[m.name] = {m.color[0], m.color[1], m.color[2]};
    ASSERT_EQ(colours.size(), 2u);
    // Compared without a tolerance: the colours must arrive as the very floats of these literals.
    EXPECT_EQ(colours.at("Wall"), (std::array<float, 3>{0.8f, 0.6f, 0.4f}));
    EXPECT_EQ(colours.at("Floor"), (std::array<float, 3>{0.2f, 0.2f, 0.2f}));
    // A successful import shows the user no message at all.
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

// Two kinds of bad input, one with SketchUp's first bytes and one with JSON text that breaks off,
// each go through both routes: the command mode in its own process, then an import job in this
// one.
TEST_F(SketchUpImport, UnreadableModelsEndTheImportWithTheProgramsMessage) {
    const QString real = real_sketchup_file(dir);
    const QString broken = dir.filePath("broken.skp");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("{\"format\": ") > 0);
    }
    for (const QString& input : {real, broken}) {
        SCOPED_TRACE(input.toStdString());
        const QString output = dir.filePath("out.obj");
        const run_result r =
            run(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), {"-import", input, output}, dir.path());
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.errors.contains("Could not import model:")) << r.errors.toStdString();
        // Both rounds name the same output, so a file left by the first would fail the second as
        // well.
        EXPECT_FALSE(QFileInfo::exists(output));

        // Drops the message of the previous input; otherwise the second round would count two.
        shown.clear();
        model_import job(input, true);
        EXPECT_FALSE(job.succeeded());
        // The sentence, then the converter's reason; its exit code only for developers.
        ASSERT_EQ(shown.size(), 1);
        // Two parts mean one line break between sentence and reason. The converter ends its reason
        // with a line end, which would show up here as a third, empty part if it were kept.
        const QStringList lines = shown[0].split('\n');
        ASSERT_EQ(lines.size(), 2) << shown[0].toStdString();
        EXPECT_EQ(lines[0], "Could not import \"" + input +
                                "\": its converter Obrant_geometry_sketchup could not convert it.");
        // Only the start is compared, because what follows the path depends on the input: for the
        // first file it is the sentence about the SDK.
        EXPECT_TRUE(lines[1].startsWith("Could not read " + input)) << lines[1].toStdString();
    }
}

}  // namespace
