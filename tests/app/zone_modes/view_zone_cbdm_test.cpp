// viewzonecbdm: the results window on the zones of a zone file, driven on the X server, and the
// program itself started on it.

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "content_manager.h"
#include "ground_zone.h"
#include "solmere_test_paths.h"
#include "window.h"
#include "zone_cbdm.h"

namespace {

// Owns the strings behind an argc/argv pair. The pointers refer into storage, so the object must
// outlive the call that reads them, and storage must not change once they are taken.
struct Arguments {
    explicit Arguments(std::vector<std::string> tokens) : storage(std::move(tokens)) {
        // The program and mode names go in front, so two tokens give an argc of 4. Inserting moves
        // the strings, which is why the pointers are collected afterwards.
        storage.insert(storage.begin(), {"obrant", "viewzonecbdm"});
        for (std::string& s : storage) pointers.push_back(s.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

// Text ending in a newline splits into one empty string too many, which is dropped: "a\nb\n" gives
// a and b, and empty text gives an empty list. Callers can therefore use last() for the last line
// printed, after checking that there is one.
QStringList linesOf(const QString& text) {
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Gives each test a temporary folder of its own with a weather file and a one-zone file, and runs
// the mode inside the test process through view().
class ViewZoneCbdm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        weather = dir.filePath("mannheim.epw");
        zdcm = dir.filePath("ground.zdcm");
        ASSERT_TRUE(QFile::copy(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", weather));
        writeGroundZone(zdcm, "Room");
    }
    // Runs the mode; `whileOpen` is called once with its window when the zones are done.
    bool view(std::vector<std::string> tokens, QStringList& lines,
              const std::function<void(render_output::Window&)>& whileOpen = {}) {
        Arguments a(std::move(tokens));
        QString text;
        QTextStream out(&text);
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        bool seen = false;
        // The callback runs from the event loop inside viewZoneCbdm, so it has to be connected and
        // started before that call. It captures locals by reference, which holds because poll is
        // destroyed when view() returns.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<render_output::Window*>(w);
                // Other top-level widgets give a null cast. A results window counts once it is
                // visible and its zone manager exists and has generated the zones; until then the
                // next tick looks again.
                if (seen || !window || !window->isVisible() || !window->zoneManager() ||
                    !window->zoneManager()->isGenerated())
                    continue;
                // Set, and the timer stopped, before whileOpen runs: that function may process
                // events itself, as waiting for exposure does, and a further tick would otherwise
                // enter it a second time.
                seen = true;
                poll.stop();
                if (whileOpen) whileOpen(*window);
                window->close();
                // Closing may delete the window, so the loop does not go on over the widget
                // pointers.
                return;
            }
            // A window that never finishes fails the test instead of hanging it.
            if (waited.elapsed() > 120000) {
                poll.stop();
                QApplication::closeAllWindows();
                QApplication::exit(3);
            }
        });
        poll.start(50);
        const bool ok = viewZoneCbdm(*qApp, a.argc(), a.argv(), out);
        // The stream buffers its output; text is complete only after the flush.
        out.flush();
        lines = linesOf(text);
        return ok;
    }

    QTemporaryDir dir;
    QString weather;
    QString zdcm;
};

TEST_F(ViewZoneCbdm, OpensTheResultsWindowOnTheZones) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server";
    QString title, name;
    QStringList zones;
    // A QPointer turns null when its object is deleted, so it can be checked after view() returns,
    // where a plain pointer would dangle.
    QPointer<render_output::Window> shown;
    QStringList lines;
    const bool ok = view({"-w", weather.toStdString(), "-i", zdcm.toStdString(), "-image_width", "300",
                          "-image_height", "200"},
                         lines, [&](render_output::Window& window) {
                             // A failed assertion here leaves only the lambda; view() still closes
                             // the window, and the checks on title, name and zones then fail on
                             // empty values.
                             ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                             shown = &window;
                             title = window.windowTitle();
                             name = window.projectName();
                             const render_output::ZoneManager& manager = *window.zoneManager();
                             for (std::size_t i = 0; i < manager.zoneCount(); ++i)
                                 zones.append(manager.zoneInfo(i).name);
                             EXPECT_FALSE(window.imageLabel()->pixmap().isNull());
                         });
    EXPECT_TRUE(ok) << lines.join('\n').toStdString();
    EXPECT_EQ(title, "Render");
    // The project name is the zone file's name without its folder and suffix: ground.zdcm gives
    // ground.
    EXPECT_EQ(name, "ground");
    EXPECT_EQ(zones, QStringList{"Room"});
    EXPECT_TRUE(shown.isNull()) << "the closed window is gone";
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "Skorbel Solmere - viewzonecbdm");
    EXPECT_TRUE(lines.contains("Info: No orientation set, using 0. See -r option."));
    EXPECT_EQ(lines.last(), "Preparing report generation...");
}

// Help and failures end the mode before any window; no display is needed for them.
TEST_F(ViewZoneCbdm, HelpAndFailuresOpenNoWindow) {
    QStringList lines;
    EXPECT_TRUE(view({}, lines));  // the help is a success
    QStringList expected = zone_modes::viewZoneCbdmHelp();
    EXPECT_EQ(expected.size(), 11);
    // The mode prints its title line before the help, so 11 lines of help make 12 lines of output.
    expected.prepend("Skorbel Solmere - viewzonecbdm");
    EXPECT_EQ(lines, expected);

    struct Case {
        std::vector<std::string> tokens;
        QString message;
    };
    const std::string missing = dir.filePath("missing.zdcm").toStdString();
    const std::vector<Case> cases = {
        {{"-i", zdcm.toStdString()}, "Error: No weather file provided. See -w option."},
        {{"-w", weather.toStdString()}, "Error: No zdcm file provided. See -i option."},
        {{"-w", weather.toStdString(), "-r", "north"}, "Error: Could not parse orientation. See -r option."},
        {{"-w", weather.toStdString(), "-image_width", "0", "-i", zdcm.toStdString()},
         "Error: Image width must lie in [1, 8192] pixels. See -image_width option."},
        {{"-w", weather.toStdString(), "-i", missing},
         "Error: Could not read zdcm file " + QString::fromStdString(missing) +
             ": No such file or directory"},
        // The reader's reason that begins with the file's name follows a colon.
        {{"-w", weather.toStdString(), "-i", dir.path().toStdString()},
         "Error: Could not read zdcm file: " + QDir::toNativeSeparators(dir.path()) +
             " is a folder, not a file"},
        {{"-w", weather.toStdString(), "-i", zdcm.toStdString(), "-tai"},
         "Error: Unknown option \"-tai\". obrant viewzonecbdm -h lists the options."}};
    // Each run replaces lines, and only the last line is compared, so the title and other messages
    // may come before the error.
    for (const Case& c : cases) {
        EXPECT_FALSE(view(c.tokens, lines));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last().toStdString(), c.message.toStdString());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<render_output::Window*>(w), nullptr);
}

// The program on the display, started in the files' folder: it reads them by their relative
// names and gets as far as the window.
TEST_F(ViewZoneCbdm, ProgramOpensItsWindowOnTheDisplay) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server";
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This test process sets the variable in its own main, and the child would inherit it; without
    // it the program chooses its platform itself.
    env.remove("QT_QPA_PLATFORM");
    // Home and configuration folders inside the temporary folder keep the user's own settings out
    // of the run.
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"),
                  {"viewzonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-image_width", "300",
                   "-image_height", "200"});
    QString text;
    QElapsedTimer waited;
    waited.start();
    // Ends on the expected line, on the program's exit or after 120 s. The output is collected in
    // text because the line may arrive in pieces over several reads.
    while (!text.contains("Preparing report generation...") && program.state() != QProcess::NotRunning &&
           waited.elapsed() < 120000) {
        program.waitForReadyRead(500);
        text += QString::fromUtf8(program.readAllStandardOutput());
    }
    // Must be read before the kill, after which the program would count as ended in either case.
    const bool running = program.state() != QProcess::NotRunning;
    program.kill();
    program.waitForFinished(10000);
    EXPECT_TRUE(running) << text.toStdString();
    EXPECT_TRUE(text.contains("Preparing report generation...")) << text.toStdString();
    EXPECT_FALSE(text.contains("Error")) << text.toStdString();
}

// Whether the process runs (is there and has not ended awaiting its parent).
bool runs(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The line reads like "4711 (sleep) S 1 ...". The name may itself contain brackets, so the
    // last ')' is sought; the state letter stands two places on, here at index 13 after the
    // bracket at 11. Z is a zombie and X a dead process.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// SIGTERM or SIGINT while the sky matrix is made: the program's temporary files (the weather it
// hands to gendaymtx) go, and gendaymtx ends, before it ends by the signal. A gendaymtx of its own tells when
// it runs and then waits.
TEST_F(ViewZoneCbdm, AStopSignalWhileTheMatrixIsMadeLeavesNoTemporaryFiles) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server";
    const QString folder = dir.filePath("bin");
    ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("tmp"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("run"));
    // Qt expects a runtime folder that only its owner can access.
    ASSERT_TRUE(QFile::setPermissions(
        dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), folder + "/obrant"));
    const QString started = dir.filePath("started");
    {
        QFile script(folder + "/gendaymtx");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its process id to a .part file and then renames it, so the started
        // file never appears half written. With exec, sleep takes over the shell's process, and
        // the recorded id is the one that goes on running.
        script.write("#!/bin/sh\necho $$ > '" + started.toUtf8() + ".part'\nmv '" + started.toUtf8() +
                     ".part' '" + started.toUtf8() + "'\nexec sleep 60\n");
    }
    // A newly written file is not executable, and the script has to be started as a program.
    ASSERT_TRUE(QFile::setPermissions(
        folder + "/gendaymtx", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The second round would otherwise find the first round's file at once and read the id of
        // a process that has already ended.
        QFile::remove(started);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("TMPDIR", dir.filePath("tmp"));
        // A runtime folder of its own: without one Qt makes one in the temporary folder.
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(folder + "/obrant", {"viewzonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm"});
        ASSERT_TRUE(program.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(started) && program.state() != QProcess::NotRunning &&
               waited.elapsed() < 120000)
            program.waitForFinished(50);
        QFile pidFile(started);
        // The file is missing when the loop ended by the program's exit or the time limit; the
        // message then shows what the program printed.
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << program.readAll().toStdString();
        const pid_t sleeper = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
        ::kill(static_cast<pid_t>(program.processId()), signal);
        EXPECT_TRUE(program.waitForFinished(60000));
        // The program's gendaymtx ended with it, where it ran on alone for its minute.
        EXPECT_FALSE(runs(sleeper));
        // Ends a sleeper that outlived the program, so that a failed check leaves no process
        // behind for the rest of its minute.
        if (sleeper > 0) ::kill(sleeper, SIGKILL);
        // QProcess reports death by a signal as CrashExit; a program that caught the signal and
        // then returned an exit code would give NormalExit.
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        // Joining the names makes a failure list what was left behind, hidden entries included.
        // Both rounds share the folder, so files left by SIGTERM also fail the SIGINT round.
        EXPECT_EQ(QDir(dir.filePath("tmp"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(' ')
                      .toStdString(),
                  "");
    }
}

}  // namespace
