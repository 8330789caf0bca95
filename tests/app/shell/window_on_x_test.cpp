#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "config.h"
#include "gl_support.h"
#include "project_file.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "x_windows.h"

namespace {

bool have_x_server() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") && x_connection().is_open();
}

TEST(OnX, OpenGLContextCanBeCreated) {
    if (!have_x_server()) GTEST_SKIP() << "no X server";
    EXPECT_TRUE(opengl_available());
}

// A program started with this home folder listens for imports on a port the system picks, so that
// it never meets another copy of the program on the usual one.
void give_own_import_port(const QString& home) {
    config settings(home + "/.vuo_skorbel.cnf");
    settings.load();
    settings.set_int(QStringLiteral("import_server_port"), 0);
}

// Starts the program on the X server and waits for its main window's title.
class ProgramOnX : public ::testing::Test {
protected:
    void SetUp() override { give_own_import_port(home.path()); }

    bool shows_window(const QStringList& arguments, const QString& title) {
        x_connection x;  // held open: the server must not reset while the program connects
        if (!x.is_open()) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), arguments);
        if (!process.waitForStarted(30000)) return false;
        bool found = false;
        for (int i = 0; i < 600 && !found && process.state() == QProcess::Running; ++i) {
            found = x.has_window_titled(title.toStdString());
            if (!found) QTest::qWait(100);
        }
        return found;
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    QTemporaryDir home;
    QProcess process;
};

TEST_F(ProgramOnX, OpensAnUntitledProject) {
    if (!have_x_server()) GTEST_SKIP() << "no X server";
    EXPECT_TRUE(shows_window({}, "Skorbel Solmere 3.1 - untitled.vuo"));
}

TEST_F(ProgramOnX, OpensTheFileAfterX) {
    if (!have_x_server()) GTEST_SKIP() << "no X server";
    scene project;
    const QString path = home.filePath("b.vuo");
    ASSERT_TRUE(project_file::write(path, &project));
    // A relative name is taken from the folder the program started in.
    EXPECT_TRUE(shows_window({"-x", "b.vuo"}, "Skorbel Solmere 3.1 - " + path));
}

// A normal session prints nothing on the terminal: opening the example house, showing its plan,
// section and 3D views, and quitting.
TEST_F(ProgramOnX, ANormalSessionLeavesTheTerminalQuiet) {
    if (!have_x_server()) GTEST_SKIP() << "no X server";
    x_connection x;
    ASSERT_TRUE(x.is_open());
    QDir(home.path()).mkdir("run");
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    env.remove("QT_LOGGING_RULES");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"),
                  {QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo")});
    ASSERT_TRUE(process.waitForStarted(30000));
    const std::string title = "Skorbel Solmere 3.1 - " SOLMERE_SOURCE_DIR "/examples/house.vuo";
    bool found = false;
    for (int i = 0; i < 600 && !found && process.state() == QProcess::Running; ++i) {
        found = x.has_window_titled(title);
        if (!found) QTest::qWait(100);
    }
    ASSERT_TRUE(found);
    QTest::qWait(1500);  // the views paint, the mesh is built
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()).toStdString(), "");
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()).toStdString(), "");
}

// Another copy of the program runs meanwhile, on the usual settings (if anything else holds the
// usual import port, that copy says so on its own terminal, not this one's).
TEST_F(ProgramOnX, ASessionBesideAnotherCopyOfTheProgramLeavesTheTerminalQuiet) {
    if (!have_x_server()) GTEST_SKIP() << "no X server";
    QTemporaryDir other_home;
    QProcess other;
    QProcessEnvironment other_env = QProcessEnvironment::systemEnvironment();
    other_env.insert("QT_QPA_PLATFORM", "xcb");
    other_env.insert("HOME", other_home.path());
    other_env.insert("XDG_CONFIG_HOME", other_home.filePath(".config"));
    other.setProcessEnvironment(other_env);
    other.setWorkingDirectory(other_home.path());
    other.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), {});
    ASSERT_TRUE(other.waitForStarted(30000));
    {
        x_connection x;
        for (int i = 0; i < 600 && !x.has_window_titled("Skorbel Solmere 3.1 - untitled.vuo"); ++i)
            QTest::qWait(100);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.remove("QT_LOGGING_RULES");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    scene project;
    const QString path = home.filePath("beside.vuo");
    ASSERT_TRUE(project_file::write(path, &project));
    process.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), {path});
    ASSERT_TRUE(process.waitForStarted(30000));
    x_connection x;
    bool found = false;
    for (int i = 0; i < 600 && !found && process.state() == QProcess::Running; ++i) {
        found = x.has_window_titled("Skorbel Solmere 3.1 - " + path.toStdString());
        if (!found) QTest::qWait(100);
    }
    EXPECT_TRUE(found);
    QTest::qWait(500);
    process.terminate();
    other.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    other.waitForFinished(30000);
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()).toStdString(), "");
}

}  // namespace
