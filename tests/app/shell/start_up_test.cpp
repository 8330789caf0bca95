/*
 * Checks the program's start from two sides: functions such as the command-line parser are called
 * in this process, and the built program is run as a child whose exit code and output are
 * compared. Most child runs go through one helper that takes away the display variables and sets
 * HOME to a temporary folder. The expected exit codes follow one scheme: 0 for success, 1 for work
 * that failed, 2 for a command line or mode that is not taken. The logging and cursor tests change
 * state of the whole process and put it back at their end, since later tests share it.
 */
#include "start_up.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "diagnostics.h"
#include "epw_reader.h"
#include "languages.h"
#include "project_file.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "solmere_version.h"
#include "test_support.h"
#include "usage_pings.h"

namespace {

// The whole command line is read before anything is done: what it asks for, or why it cannot be
// taken, with the usage line of the mode it names.
TEST(CommandLine, EveryArgumentIsTakenOrRefusedByName) {
    using k = command_line::kind;
    // One row: the arguments and what must come of them. The meaning of start_or_problem depends
    // on `what`; `mode` names the mode found, also for a refusal, where it selects the expected
    // usage line; `paths` counts in command mode.
    struct Case {
        QStringList arguments;
        k what;
        QString start_or_problem;  // the window's start file, or the refusal's text
        // The default values let rows that need no mode or paths end early.
        QString mode = {};
        QStringList paths = {};
    };
    const QString window_usage = mode_usage(QString());
    // Rows with two mistakes fix which one is named. {"-bogus", "-testloadsave", "x"} is refused
    // for the unknown option, yet with the usage line of -testloadsave, so the mode has to be
    // known before the refusal is written.
    const Case cases[] = {
        {{}, k::window, {}},
        {{"a.vuo"}, k::window, "a.vuo"},
        {{"-x", "a.vuo"}, k::window, "a.vuo"},
        {{"-V", "3", "a.vuo"}, k::window, "a.vuo"},
        {{"-V", "-4", "-x", "a.vuo"}, k::window, "a.vuo"},
        {{"-x"}, k::window, {}},
        {{"-platform", "offscreen", "-x", "--style", "fusion", "a.vuo", "-reverse"}, k::window, "a.vuo"},
        {{"-x", "--", "-a.vuo"}, k::window, "-a.vuo"},
        {{"--"}, k::window, {}},
        // The file to open comes after the options; nothing else is taken.
        {{"a.vuo", "b.epw"}, k::refused, "unexpected argument \"b.epw\""},
        {{"a.vuo", "-x"},
         k::refused,
         "unexpected argument \"a.vuo\": the file to open comes after the options"},
        {{"a.vuo", "-x", "b.vuo"},
         k::refused,
         "unexpected argument \"a.vuo\": the file to open comes after the options"},
        {{"-x", "a.vuo", "--", "b.vuo"}, k::refused, "unexpected argument \"b.vuo\""},
        {{"-bogus"}, k::refused, "unknown option \"-bogus\""},
        {{"a.vuo", "--bogus"}, k::refused, "unknown option \"--bogus\""},
        {{"-x", "-", "a.vuo"}, k::refused, "unknown option \"-\""},
        {{"-x", "-x", "a.vuo"}, k::refused, "repeated option \"-x\""},
        {{"-V"}, k::refused, "missing value for \"-V\""},
        {{"a.vuo", "-V"}, k::refused, "missing value for \"-V\""},
        {{"-V", "abc"}, k::refused, "\"-V\" needs an integer, not \"abc\""},
        {{"-V", "2.5", "a.vuo"}, k::refused, "\"-V\" needs an integer, not \"2.5\""},
        {{"-V", "1", "-V", "7", "a.vuo"}, k::refused, "repeated option \"-V\""},
        // The command modes take exactly their paths, after the mode.
        {{"-testloadsave", "a.vuo"}, k::command_mode, {}, "-testloadsave", {"a.vuo"}},
        {{"-x", "-testloadsave", "a.vuo"}, k::command_mode, {}, "-testloadsave", {"a.vuo"}},
        {{"-testloadsave", "--", "-a.vuo"}, k::command_mode, {}, "-testloadsave", {"-a.vuo"}},
        {{"-import", "m.ifc", "o.obj"}, k::command_mode, {}, "-import", {"m.ifc", "o.obj"}},
        {{"-dumpjson", "m.obj", "o.json", "-platform", "offscreen"},
         k::command_mode,
         {},
         "-dumpjson",
         {"m.obj", "o.json"}},
        {{"-bogus", "-testloadsave", "x"}, k::refused, "unknown option \"-bogus\"", "-testloadsave"},
        {{"-testloadsave", "a", "b"}, k::refused, "unexpected argument \"b\"", "-testloadsave"},
        {{"a.vuo", "-testloadsave", "b.vuo"}, k::refused, "unexpected argument \"a.vuo\"", "-testloadsave"},
        {{"-testloadsave"},
         k::refused,
         "missing value for \"-testloadsave\": a project file",
         "-testloadsave"},
        {{"-import", "m.ifc"},
         k::refused,
         "missing value for \"-import\": an input and an output path",
         "-import"},
        {{"-testloadsave", "a", "-testloadsave", "b"},
         k::refused,
         "repeated option \"-testloadsave\"",
         "-testloadsave"},
        {{"-testloadsave", "a.vuo", "-import", "x", "y"},
         k::refused,
         "\"-testloadsave\" and \"-import\" cannot be combined",
         "-testloadsave"},
        // The help and the version answer whatever else is there (before "--").
        {{"-bogus", "-h"}, k::help, {}},
        {{"a", "b", "--help"}, k::help, {}},
        {{"-testloadsave", "--version"}, k::version, {}},
        {{"--", "-h"}, k::window, "-h"},
        // Modes this build cannot run take their own arguments.
        {{"-render", "-remove", "-nowait", "job.mzb"}, k::command_mode, {}, "-render"},
    };
    // The rows share these checks, so the joined arguments go into the failure text to tell which
    // row failed.
    for (const Case& c : cases) {
        const std::string shown = c.arguments.join(' ').toStdString();
        const command_line line = parse_command_line(c.arguments);
        EXPECT_EQ(line.what, c.what) << shown;
        if (c.what == k::window) {
            EXPECT_EQ(line.start.start_file, c.start_or_problem) << shown;
            // The expected flags are derived from the arguments themselves. This holds for the
            // window rows above; a row with "-x" after "--" would name a file and need a field of
            // its own.
            EXPECT_EQ(line.start.debug_view, c.arguments.contains("-x")) << shown;
            EXPECT_EQ(line.start.has_verbosity, c.arguments.contains("-V")) << shown;
        }
        if (c.what == k::refused) {
            EXPECT_EQ(line.problem, c.start_or_problem) << shown;
            // A row that names no mode expects the general usage line, the one compared with
            // program_usage() further down.
            EXPECT_EQ(line.usage, mode_usage(c.mode)) << shown;
        }
        if (c.what == k::command_mode) {
            EXPECT_EQ(line.mode, c.mode) << shown;
            // The -render row states no paths, so nothing is claimed about them here.
            if (c.mode != "-render") {
                EXPECT_EQ(line.paths, c.paths) << shown;
            }
        }
    }
    // The value of -V may begin with a dash: -4 is read as a number and not refused as an unknown
    // option.
    EXPECT_EQ(parse_command_line({"-V", "-4", "a.vuo"}).start.verbosity, -4);
    EXPECT_EQ(mode_usage("-import"), "Usage: obrant -import <model> <out.obj>");
    EXPECT_EQ(window_usage, program_usage().first());
    // -platform and -style take the following argument away with them, while -reverse goes alone,
    // so three of the eight arguments remain, in their order.
    EXPECT_EQ(without_qt_options(
                  {"-platform", "offscreen", "-reverse", "a.vuo", "-style", "fusion", "-x", "b.vuo"}),
              (QStringList{"a.vuo", "-x", "b.vuo"}));
    // Qt takes its options with two dashes as well.
    EXPECT_EQ(without_qt_options({"--platform", "offscreen", "--reverse", "a.vuo"}), QStringList{"a.vuo"});
}

// Runs the program without any display.
struct run_result {
    // Stays -1 when the child did not run to its end, which no check here takes for success.
    int exit_code = -1;
    // Standard output comes first and the error output after it, whatever order the child wrote
    // them in; checks on order or channel need `out` and `err`.
    QString output;  // both channels
    QString out, err;
};

// Runs the built program with the given arguments and waits for its end. The child inherits the
// caller's environment apart from the changes made here. `extra` is applied last, so a test can
// put back a display variable that was just removed.
run_result run_obrant(const QStringList& arguments, const QString& home,
                      const QList<QPair<QString, QString>>& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With one of these left in, a developer's desktop would give the child a display, and the
    // tests for a missing one would depend on the machine.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", home);
    for (const auto& [name, value] : extra) env.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), arguments);
    run_result result;
    // False after 60 s and also when the program could not be started; in both cases the caller
    // gets -1 and empty texts.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end, so that it is not still running when the QProcess
        // is destroyed.
        process.waitForFinished();
        return result;
    }
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    result.output = result.out + result.err;
    // exitCode() means something only after a normal exit, so a crash becomes -2 and cannot be
    // mistaken for one of the program's own codes.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return result;
}

// Puts a line feed after the last line as well, so a list of two lines gives two complete lines,
// the way the program prints its usage.
QString lines_text(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The rules start-up sets hold for the whole session: reading a weather file changes none of them.
TEST(LoggingRules, SetOnceAtStartUpAndKeptAfterAWeatherFileIsRead) {
    set_up_logging({});
    // A category takes its levels from the rules when it is made and again when they change.
    // `before` therefore shows whether reading the file alters an existing category, and `after`
    // whether it alters a new one.
    const QLoggingCategory before("solmere.test.before");
    EXPECT_FALSE(before.isDebugEnabled());
    const epw_read_result weather =
        read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    // A status of 2 or more would mean that the file was not read, and the checks that follow
    // would then prove nothing.
    ASSERT_LT(weather.status, 2) << weather.message.toStdString();
    const QLoggingCategory after("solmere.test.after");
    EXPECT_FALSE(after.isDebugEnabled());
    EXPECT_FALSE(before.isDebugEnabled());
    EXPECT_TRUE(after.isWarningEnabled());

    // The debug view shows developer traces, but not the weather reader's field by field.
    set_up_logging({QStringLiteral("-x")});
    const QLoggingCategory developer("solmere.test.developer");
    // The weather reader's category, which has to stay off even when -x turns the debug level on
    // for others.
    const QLoggingCategory epw("pelk.epw");
    EXPECT_TRUE(developer.isDebugEnabled());
    EXPECT_FALSE(epw.isDebugEnabled());
    // Read once more with traces on: the reader must leave an enabled category enabled, just as it
    // left a disabled one disabled.
    read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    EXPECT_TRUE(developer.isDebugEnabled());
    // The process's rules go back to Qt's own, for the tests that run after this one.
    QLoggingCategory::setFilterRules(QString());
}

TEST(Program, ModelWaitsShowTheWaitCursor) {
    // Installs the hook through which busy_scope reaches the cursor. The test sets it back to null
    // at its end, so later tests run without it.
    show_model_waits();
    {
        // The block ends the scope, whose destructor has to take the cursor back. Qt keeps
        // override cursors on a stack, so one that is not restored would stay for the rest of the
        // process.
        const busy_scope busy;
        // Asserted because the next line follows the pointer, which is null when no override
        // cursor is set.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    set_busy_hook(nullptr);
}

// A command line the program cannot take ends it with 2 before any work, in every mode: one line
// "obrant: <what>" and the usage line of the mode, on the error output.
TEST(Program, ArgumentErrorsEndWithTwoBeforeAnyWork) {
    QTemporaryDir home;
    const QString house = SOLMERE_SOURCE_DIR "/examples/house.vuo";
    // The inputs need not exist, as the refusal comes before any file is opened. The output lies
    // in the temporary folder, where the check at the end looks for it.
    const QStringList zones = {"-w", "w.epw", "-i", "z.zdcm", "-o", home.filePath("out")};
    struct Case {
        QStringList arguments;
        QString problem;
        QString mode;
    };
    // Some rows hold a finer rule. After "-i", the word "-o" is read as the next option and not as
    // a value; with "-q 0 -q abc" the repetition is named and not the bad value; genzonedcm
    // refuses -platform, which the window accepts; one number is too few for -udi_autonomous.
    const Case cases[] = {
        {{"-bogus", "-testloadsave", house}, "unknown option \"-bogus\"", "-testloadsave"},
        {{"-testloadsave", house, "extra.vuo"}, "unexpected argument \"extra.vuo\"", "-testloadsave"},
        {{"-testloadsave", house, "-import", "x", "y"},
         "\"-testloadsave\" and \"-import\" cannot be combined",
         "-testloadsave"},
        {{"-testloadsave", house, "-testloadsave", house},
         "repeated option \"-testloadsave\"",
         "-testloadsave"},
        {{"-dumpjson", "a.obj"},
         "missing value for \"-dumpjson\": an OBJ file and an output path",
         "-dumpjson"},
        {{house, "-x"},
         "unexpected argument \"" + house + "\": the file to open comes after the options",
         ""},
        {{"a.vuo", "b.epw"}, "unexpected argument \"b.epw\"", ""},
        {{"-V"}, "missing value for \"-V\"", ""},
        {{"-V", "abc"}, "\"-V\" needs an integer, not \"abc\"", ""},
        {{"-x", house, "-q"}, "unknown option \"-q\"", ""},
        {{"genzonedcm", "-i", house, "-o"}, "missing value for \"-o\"", "genzonedcm"},
        {{"genzonedcm", "-o", "a.zdcm", "-i"}, "missing value for \"-i\"", "genzonedcm"},
        {{"genzonedcm", "-i", "-o", "a.zdcm"}, "missing value for \"-i\"", "genzonedcm"},
        {{"genzonedcm", "-i", house, "-o", "a.zdcm", "-q", "0", "-q", "abc"},
         "repeated option \"-q\"",
         "genzonedcm"},
        {{"genzonedcm", "-i", house, "-o", "a.zdcm", "stray"}, "unexpected argument \"stray\"", "genzonedcm"},
        {{"genzonedcm", "-i", house, "-o", "a.zdcm", "-platform", "offscreen"},
         "unknown option \"-platform\"",
         "genzonedcm"},
        {QStringList{"zonecbdm"} + zones + QStringList{"-da"}, "missing value for \"-da\"", "zonecbdm"},
        {QStringList{"zonecbdm"} + zones + QStringList{"-da", "300", "-da", "500"}, "repeated option \"-da\"",
         "zonecbdm"},
        {QStringList{"zonecbdm"} + zones + QStringList{"-da", "300", "-tai_mapping_range", "0", "9"},
         "\"-tai_mapping_range\" only goes with \"-tai\"", "zonecbdm"},
        {QStringList{"zonecbdm"} + zones + QStringList{"-tai", "--", "x"}, "unexpected argument \"x\"",
         "zonecbdm"},
        {QStringList{"zonecbdm"} + zones + QStringList{"-udi_autonomous", "100"},
         "missing value for \"-udi_autonomous\"", "zonecbdm"},
        {{"viewzonecbdm", "-w", "w.epw", "-i", "z.zdcm", "-bogus"},
         "unknown option \"-bogus\"",
         "viewzonecbdm"},
    };
    for (const Case& c : cases) {
        const run_result r = run_obrant(c.arguments, home.path());
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.exit_code, 2) << shown;
        EXPECT_EQ(r.out, QString()) << shown;
        // The whole error output is compared, so one additional line of any kind fails the row.
        // For "-V" alone it is the line with the missing value, then the general usage line.
        EXPECT_EQ(r.err, "obrant: " + c.problem + "\n" + mode_usage(c.mode) + "\n") << shown;
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath("out")));
    // The relative name would end up in the working directory, which the child shares with this
    // test, so it is looked for there.
    EXPECT_FALSE(QFileInfo::exists("a.zdcm"));
}

// Every mode answers -h, --help and --version with 0 and nothing on the error output; "--" ends
// the options.
TEST(Program, EveryModeAnswersItsHelpAndTheVersion) {
    QTemporaryDir home;
    for (const char* mode : {"genzonedcm", "zonecbdm", "viewzonecbdm"}) {
        for (const char* help : {"-h", "--help"}) {
            const run_result r = run_obrant({mode, help}, home.path());
            EXPECT_EQ(r.exit_code, 0) << mode << help;
            // The help of a mode has to name that mode in its first line, so the general help in
            // its place would fail.
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Skorbel Solmere - ") + mode)) << r.out.toStdString();
            EXPECT_EQ(r.err, QString()) << mode;
        }
        // The test makes no file called x; the version is answered without opening it.
        const run_result version = run_obrant({mode, "-i", "x", "--version"}, home.path());
        EXPECT_EQ(version.exit_code, 0) << mode;
        EXPECT_EQ(version.out, QStringLiteral("Skorbel Solmere " SOLMERE_VERSION "\n")) << mode;
    }
    // -dumpjson without its two paths would be refused with 2, so the request for the version has
    // to be seen before the paths are counted.
    for (const QStringList& arguments :
         {QStringList{"-testloadsave", "a.vuo", "--version"}, QStringList{"-dumpjson", "--version"}}) {
        const run_result r = run_obrant(arguments, home.path());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, QStringLiteral("Skorbel Solmere " SOLMERE_VERSION "\n"));
    }
    // A project whose name begins with a dash, after "--".
    ASSERT_TRUE(QFile::copy(SOLMERE_SOURCE_DIR "/examples/house.vuo", home.filePath("-house.vuo")));
    QProcess process;
    // The bare name is found only from this folder. A full path would begin with a slash and not
    // with a dash, and "--" would go untested.
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), {"-testloadsave", "--", "-house.vuo"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// What an ordinary run prints, with nothing of the caller's environment (env -i): the results on
// the standard output and nothing at all on the error output. A name of 255 bytes is a legal one.
TEST(Program, OrdinaryRunsUnderAnEmptyEnvironmentWriteNoErrorLine) {
    QTemporaryDir dir;
    // 251 letters and ".obj" make 255 bytes, the usual limit for a file name on Linux, as do 250
    // and ".json". Nothing can be added to such a name, so any helper file beside the output needs
    // a shortened one.
    const QString obj = dir.filePath(QString(251, QLatin1Char('m')) + ".obj");
    const QString json = dir.filePath(QString(250, QLatin1Char('j')) + ".json");
    struct Case {
        QStringList arguments;
        QString out;
    };
    const Case cases[] = {
        {{"-testloadsave", SOLMERE_SOURCE_DIR "/examples/house.vuo"}, ""},
        {{"-import", SOLMERE_TEST_DATA_DIR "/obj/building.obj", obj}, "Out OBJ: " + obj + "\n"},
        {{"-dumpjson", SOLMERE_TEST_DATA_DIR "/obj/building.obj", json}, ""},
        {{"--version"}, "Skorbel Solmere " SOLMERE_VERSION "\n"},
        {{"-h"}, lines_text(program_usage())},
    };
    for (const Case& c : cases) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // run_obrant would pass on the caller's environment; env -i starts the program without a
        // single variable, not even HOME or a locale.
        process.start(QStringLiteral("/usr/bin/env"),
                      QStringList{"-i", SOLMERE_BIN_DIR "/obrant"} + c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 0) << shown;
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()), c.out) << shown;
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()), QString()) << shown;
    }
    EXPECT_TRUE(QFileInfo(obj).isFile());
    EXPECT_TRUE(
        QFileInfo(dir.filePath(QString(251, QLatin1Char('m')) + ".mtl")).isFile());  // the model's materials
    EXPECT_TRUE(QFileInfo(json).isFile());
    // The OBJ, its materials, the picture they name (under a cut of the output's name) and the JSON.
    EXPECT_TRUE(QFileInfo(dir.filePath(QString(241, QLatin1Char('m')) + "_brick.png")).isFile());
    // Hidden entries are listed too, so a temporary file left behind would make it five. The
    // picture's name is 241 letters and "_brick.png", 251 bytes in all, and so stays within the
    // limit.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

// The outputs are checked before any work, and refused with the reason: here the inputs do not
// even exist, and the output is what is named.
TEST(Program, OutputsAreCheckedBeforeAnyWork) {
    QTemporaryDir home;
    // The folder `no` does not exist, so nothing can be created below it. Together with the absent
    // inputs this makes two possible errors, and the message shows which was looked for first.
    const QString none = home.filePath("no/such");
    const QString missing = home.filePath("missing");
    struct Case {
        QStringList arguments;
        QString error;
    };
    // The outputs fail in different ways: a folder that is missing, a folder where a file should
    // go, and a device where a folder should go. The command modes and the zone tools word their
    // errors differently, and the texts are compared whole.
    const Case cases[] = {
        {{"-dumpjson", missing + ".obj", none + "/x.json"},
         "Could not write '" + none + "/x.json': No such file or directory\n"},
        {{"-import", missing + ".ifc", none + "/x.obj"},
         "Could not write '" + none + "/x.obj': No such file or directory\n"},
        {{"-import", missing + ".ifc", home.path()},
         "Could not write '" + home.path() + "': it is a folder\n"},
        {{"genzonedcm", "-i", missing + ".vuo", "-o", none + "/x.zdcm"},
         "Error: Could not write zone dcm file " + none + "/x.zdcm: No such file or directory\n"},
        {{"zonecbdm", "-w", missing + ".epw", "-i", missing + ".zdcm", "-o", "/dev/null", "-tai"},
         "Error: Output folder exists and was not made by zonecbdm: /dev/null (it is a character device)\n"},
        {{"zonecbdm", "-w", missing + ".epw", "-i", missing + ".zdcm", "-o", none + "/out", "-tai"},
         "Error: Could not create output folder " + none + "/out: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const run_result r = run_obrant(c.arguments, home.path());
        // The code is 1 and not 2, because the command line is in order and it is the work that
        // cannot be done.
        EXPECT_EQ(r.exit_code, 1) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.err, c.error) << c.arguments.join(' ').toStdString();
    }
}

TEST(Program, WithoutADisplaySaysSoInsteadOfCrashing) {
    QTemporaryDir home;
    // The project exists, so the check of the start file passes and the missing display is what
    // ends the program.
    const run_result r = run_obrant({"-x", SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path());
    EXPECT_EQ(r.exit_code, 1);  // a normal exit, not a signal
    EXPECT_TRUE(r.output.contains("no display")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("obrant -h lists them")) << r.output.toStdString();
}

// A Wayland display name without a compositor (or without Qt's Wayland platform) is no display
// either: the program says so and ends normally instead of aborting in the platform.
TEST(Program, AWaylandNameWithoutACompositorIsNoDisplay) {
    QTemporaryDir home;
    // A Wayland client looks for the named socket in XDG_RUNTIME_DIR. Pointing it to the temporary
    // folder keeps a compositor that runs on this machine from being found.
    const run_result r = run_obrant({SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path(),
                                    {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", home.path()}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.output.contains("no display")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("wayland-0")) << r.output.toStdString();
}

// The help and the version need no display, and none is touched for them (a display name that
// cannot be reached is not tried): each mode and option has its line, and the exit code is 0.
TEST(Program, HelpAndVersionWithOrWithoutADisplay) {
    QTemporaryDir home;
    const QStringList usage = program_usage();
    // The pattern wants the name at the start of an indented line with a blank after it, so "-x"
    // or "-V" inside another line's text does not count. Exactly one match means neither a missing
    // nor a doubled entry.
    for (const char* mode : {"-testloadsave", "-import", "-dumpjson", "genzonedcm", "zonecbdm",
                             "viewzonecbdm", "-x", "-V", "--version"})
        EXPECT_EQ(usage
                      .filter(QRegularExpression(QStringLiteral("^ +") + QRegularExpression::escape(mode) +
                                                 QStringLiteral(" ")))
                      .size(),
                  1)
            << mode;
    // The second round names a display that should not answer. If the program tried it, an error
    // line or another exit code would come out instead of the same usage text.
    for (const QList<QPair<QString, QString>>& display :
         {QList<QPair<QString, QString>>{}, QList<QPair<QString, QString>>{{"DISPLAY", ":97"}}}) {
        for (const QStringList& arguments :
             {QStringList{"-h"}, QStringList{"--help"}, QStringList{"-x", "house.vuo", "-h"}}) {
            const run_result r = run_obrant(arguments, home.path(), display);
            EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, lines_text(usage));
            EXPECT_EQ(r.err, QString());
        }
        const run_result version = run_obrant({"--version"}, home.path(), display);
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.out, QStringLiteral("Skorbel Solmere " SOLMERE_VERSION "\n"));
    }
    // The title has the short version number, while the output of --version carries the full
    // SOLMERE_VERSION.
    EXPECT_EQ(program_title(), QStringLiteral("Skorbel Solmere 3.1"));
}

// A start file named on the command line that cannot be opened is refused before any window
// (and before the display is asked for), naming the file and the reason.
TEST(Program, AStartFileThatCannotBeOpenedIsRefusedBeforeTheWindow) {
    QTemporaryDir home;
    struct Case {
        QString file;
        QString reason;
    };
    const Case cases[] = {{home.filePath("missing.vuo"), "the file does not exist"},
                          {home.path(), "it is a folder, not a file"}};
    for (const Case& c : cases) {
        // Both rounds must give the same line. Were the display looked for first, the round
        // without one would complain about the display instead of the file.
        for (const QList<QPair<QString, QString>>& display :
             {QList<QPair<QString, QString>>{},
              QList<QPair<QString, QString>>{{"QT_QPA_PLATFORM", "offscreen"}}}) {
            const run_result r = run_obrant({"-x", c.file}, home.path(), display);
            EXPECT_EQ(r.exit_code, 1);
            // Both values go into one arg call, which fills the places in a single pass, so a
            // percent sign in a path cannot be taken for a placeholder.
            EXPECT_EQ(r.err, QStringLiteral("obrant: Could not open \"%1\": %2.\n").arg(c.file, c.reason));
        }
    }
}

// Loading the example project writes no developer trace (they come with "-x").
TEST(Program, LoadingTheExampleWritesNoTraces) {
    QTemporaryDir home;
    const run_result r = run_obrant({"-testloadsave", SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path());
    EXPECT_EQ(r.exit_code, 0);
    // `output` joins both channels, so a trace is found on whichever one it was written.
    EXPECT_FALSE(r.output.contains("Created by")) << r.output.toStdString();
}

TEST(Program, CommandModesNeedNoDisplay) {
    QTemporaryDir home;
    EXPECT_EQ(run_obrant({"-testloadsave", SOLMERE_SOURCE_DIR "/examples/house.vuo"}, home.path()).exit_code,
              0);
    EXPECT_EQ(run_obrant({"-testloadsave", home.filePath("missing.vuo")}, home.path()).exit_code, 1);

    // The round trip also holds for a project whose building is an imported model.
    scene imported;
    // The flag marks the building as an imported model, so it is set together with the model that
    // the next line loads.
    imported.imported_flag = 1;
    // Asserted, since a project written without the model would pass the round trip without
    // testing it.
    ASSERT_TRUE(imported.imported.import_obj(SOLMERE_TEST_DATA_DIR "/obj/building.obj"));
    const QString imported_path = home.filePath("imported.vuo");
    ASSERT_TRUE(project_file::write(imported_path, &imported));
    EXPECT_EQ(run_obrant({"-testloadsave", imported_path}, home.path()).exit_code, 0);
    const run_result later = run_obrant({"-sanitycheck", "x.vuo"}, home.path());
    // The mode is recognised but cannot be run, which gives 2 and a text of its own instead of the
    // one for an unknown option.
    EXPECT_EQ(later.exit_code, 2);
    EXPECT_TRUE(later.output.contains("not available")) << later.output.toStdString();
    // A scene handed over by the real-time renderer is not taken for a project file.
    const run_result render =
        run_obrant({"-render", "-remove", "-nowait", home.filePath("job scene.mzb")}, home.path());
    // A project file that cannot be opened ends with 1, as above, so 2 shows that the path was not
    // tried as one.
    EXPECT_EQ(render.exit_code, 2);
    EXPECT_TRUE(render.output.contains("not available")) << render.output.toStdString();
}

// These tests write to the configuration and to QSettings, and the first check of the current
// language needs both to start out empty, so they run on the private_home fixture.
class Languages : public private_home {};

TEST_F(Languages, ChoiceIsStoredInBothStores) {
    register_languages();
    EXPECT_EQ(language_map.size(), language_table().size());
    EXPECT_EQ(current_language().id, language_table().front().id);  // nothing stored yet
    EXPECT_FALSE(find_language(-42).has_value());

    // find_language returns an empty optional for an unknown id, as the line above shows with -42;
    // dereferencing it here relies on 1 being in the table.
    const language_record german = *find_language(1);
    EXPECT_EQ(german.code, "de");
    EXPECT_TRUE(set_interface_language(german.id, false));
    // The two stores hold different forms of one choice: for German the configuration has the code
    // "de" and QSettings the number 1. They have to be written together, as either can decide
    // later.
    EXPECT_EQ(config::instance()->get_string("language", QString()), german.code);
    EXPECT_EQ(QSettings().value("language").toInt(), german.id);
    EXPECT_EQ(current_language().id, german.id);
    EXPECT_FALSE(set_interface_language(german.id, false));  // unchanged
    // With true the call succeeds although the language is already chosen; the next line shows
    // that this does not make an unknown id valid.
    EXPECT_TRUE(set_interface_language(german.id, true));
    EXPECT_FALSE(set_interface_language(-42, true));

    // Without the configuration's entry the platform settings decide.
    config::instance()->set_string("language", "xx");
    // "xx" matches no language, so the configuration's entry counts as missing and the 2 stored
    // here decides, which gives French.
    QSettings().setValue("language", 2);
    EXPECT_EQ(current_language().code, "fr");
}

class UsagePings : public private_home {};

TEST_F(UsagePings, OffWhileTheAddressIsEmpty) {
    // Nothing has been stored in this test, so these are the defaults, and without an address
    // make_usage_ping returns an empty optional instead of a request.
    const usage_ping_settings settings = usage_ping_settings::from_config();
    EXPECT_TRUE(settings.collector_url.isEmpty());
    EXPECT_EQ(settings.property_id, "XB-0000000-0");
    EXPECT_FALSE(make_usage_ping(QString(), settings).has_value());
    usage_ping_settings bad = settings;
    // This text has no scheme and so cannot be the encrypted address that is required.
    bad.collector_url = "not a url";
    EXPECT_FALSE(make_usage_ping(QString(), bad).has_value());
    // Only an encrypted address: a plain one would send the hits in clear text.
    for (const char* plain : {"http://collector.example/collect", "ftp://collector.example/collect",
                              "HTTP://127.0.0.1:8080/collect"}) {
        bad.collector_url = plain;
        EXPECT_FALSE(make_usage_ping(QString(), bad).has_value()) << plain;
    }
    // Schemes do not depend on case: HTTPS has to be accepted just as HTTP in capitals was
    // refused, so a comparison of the raw text with "https" would not do.
    bad.collector_url = "HTTPS://collector.example/collect";
    EXPECT_TRUE(make_usage_ping(QString(), bad).has_value());
}

// A collector of our own on the loopback address, with a certificate made for the test and
// trusted by this process only.
class TlsCollector {
public:
    // Makes the certificate, sets up both sides and listens. Each failed step returns early and
    // leaves ready_ false, so a machine without the openssl program skips the test instead of
    // failing it.
    TlsCollector() {
        const QString key = folder_.filePath("key.pem"), certificate = folder_.filePath("certificate.pem");
        QProcess openssl;
        // The client compares the certificate with the address it connects to, so the address has
        // to stand in subjectAltName. -nodes leaves the key without a passphrase, as nobody is
        // there to type one when it is read back.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                       "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return;
        QFile key_file(key), certificate_file(certificate);
        if (!key_file.open(QIODevice::ReadOnly) || !certificate_file.open(QIODevice::ReadOnly)) return;
        const QSslCertificate cert(certificate_file.readAll());
        QSslConfiguration server_side = QSslConfiguration::defaultConfiguration();
        server_side.setLocalCertificate(cert);
        // The algorithm has to match the -newkey argument above, or the key would not be read.
        server_side.setPrivateKey(QSslKey(key_file.readAll(), QSsl::Rsa));
        server_.setSslConfiguration(server_side);
        // The certificate is its own issuer, so no authority the system knows vouches for it.
        // Added to the process's default configuration, it is accepted by connections made with
        // that default, which must be set before the ping is sent.
        QSslConfiguration client_side = QSslConfiguration::defaultConfiguration();
        client_side.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(client_side);
        // Given no port, the server takes a free one; the test builds the collector's address from
        // serverPort().
        ready_ = server_.listen(QHostAddress::LocalHost);
    }
    // Needs both a server that listens and a TLS library that Qt can load at run time.
    bool ready() const { return ready_ && QSslSocket::supportsSsl(); }
    QSslServer& server() { return server_; }

private:
    QTemporaryDir folder_;
    QSslServer server_;
    bool ready_ = false;
};

TEST_F(UsagePings, PostsAFormEncodedPageView) {
    TlsCollector collector;
    if (!collector.ready()) GTEST_SKIP() << "no TLS on this machine";
    QSslServer& server = collector.server();
    config::instance()->set_string("usage_ping_collector_url",
                                   QStringLiteral("https://127.0.0.1:%1/collect").arg(server.serverPort()));
    // This value and the next are stored percent-encoded. The ping has to decode them, append the
    // action and encode the whole once: "%2Fsolmere%2F3" becomes "/solmere/3/update-project", and
    // encoding it twice would leave "%252F" in the body.
    config::instance()->set_string("usage_ping_page_location", "https%3A%2F%2Fexample.org%2Fsolmere%2F3");
    config::instance()->set_string("usage_ping_page_path", "%2Fsolmere%2F3");

    send_interaction_ping("update-project");
    // The request leaves through the event loop, which QTRY_ runs.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 30000);
    // The socket belongs to the server, which deletes it, so the test does not.
    QTcpSocket* socket = server.nextPendingConnection();
    QByteArray request;
    // The request may come in pieces. It is whole when the blank line has arrived and the body is
    // as long as the header says: with the head ending at 300 and a length of 180, 300 + 4 + 180 =
    // 484 bytes are needed. The head is lowered because header names ignore case; 15 is the length
    // of "content-length:".
    const auto complete = [&] {
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0) return false;
        const QByteArray head = request.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        return at >= 0 && request.size() - end - 4 >= head.mid(at + 15).split('\r').first().trimmed().toInt();
    };
    // The macro evaluates this again and again while it runs the event loop: each turn adds what
    // has arrived and then tests whether it is enough.
    QTRY_VERIFY_WITH_TIMEOUT((request += socket->readAll(), complete()), 30000);

    EXPECT_TRUE(request.startsWith("POST /collect ")) << request.toStdString();
    EXPECT_TRUE(request.toLower().contains("content-type: application/x-www-form-urlencoded"));
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    const QUrlQuery query(QString::fromUtf8(body));
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto& item : items) keys.append(item.first);
    // The lists are compared as a whole, so an additional field or another order fails too.
    EXPECT_EQ(keys, (QStringList{"v", "t", "tid", "cid", "dt", "dl", "dp"}));
    EXPECT_EQ(query.queryItemValue("v"), "1");
    EXPECT_EQ(query.queryItemValue("t"), "pageview");
    EXPECT_EQ(query.queryItemValue("tid"), "XB-0000000-0");
    // fromString gives a null id for text that is not a UUID, so the form is checked here and not
    // the value.
    EXPECT_FALSE(QUuid::fromString(query.queryItemValue("cid")).isNull());
    // QUrlQuery does not turn a plus sign into a blank, so the blanks of the title have to be sent
    // as %20 for the texts to be equal.
    EXPECT_EQ(query.queryItemValue("dt", QUrl::FullyDecoded), "Solmere - update-project");
    EXPECT_EQ(query.queryItemValue("dl", QUrl::FullyDecoded), "https://example.org/solmere/3/update-project");
    EXPECT_EQ(query.queryItemValue("dp", QUrl::FullyDecoded), "/solmere/3/update-project");
    EXPECT_FALSE(body.contains(' '));
    EXPECT_FALSE(body.contains("://"));  // fully encoded
    // The connection ends here, not in the client's teardown after the application's.
    socket->disconnectFromHost();
    // disconnectFromHost only begins the closing; this lets the event loop finish it while the
    // collector still exists.
    QTest::qWait(100);
}

}  // namespace
