// The installed tree: `cmake --install` of this build into a temporary prefix, moved to another
// folder, must run from there with a clean environment (no LD_LIBRARY_PATH, no build folder in
// sight): the program, its libraries, plug-ins and converters find each other beside themselves.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "solmere_test_paths.h"

namespace {

struct Ran {
    int code = -1;
    QString out, err;
};

// The program with nothing of the caller's environment but a private home folder.
Ran run(const QString& program, const QStringList& arguments, const QString& home,
        const QString& folder = {}) {
    QProcess process;
    QProcessEnvironment env;  // empty, as env -i gives it
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    process.setProcessEnvironment(env);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Ran r;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

bool is_elf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray(
                                                           "\x7f"
                                                           "ELF",
                                                           4);
}

// The programs, libraries and plug-ins of the build's program folder that are delivered: all but
// the benchmarks and the tools the build itself runs (other files there, a test's pictures, are
// none of them).
QStringList delivered_in_build() {
    QStringList names;
    for (const QFileInfo& f : QDir(QStringLiteral(SOLMERE_BIN_DIR)).entryInfoList(QDir::Files)) {
        const QString name = f.fileName();
        if (!is_elf(f.filePath()) || name.endsWith(QLatin1String("_bench")) ||
            name == QLatin1String("make_product_models") || name == QLatin1String("ptx_pack"))
            continue;
        names << name;
    }
    names.sort();
    return names;
}

TEST(InstalledTree, RunsWhereverItIsMovedWithACleanEnvironment) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir dir(scratch.path());
    const QString first = dir.filePath("prefix");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"),
                  {"--install", QStringLiteral(SOLMERE_BUILD_DIR), "--prefix", first});
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    // Moved as a whole, to a folder of another depth.
    ASSERT_TRUE(dir.mkpath("elsewhere/deeper"));
    const QString root = dir.filePath("elsewhere/deeper/solmere");
    ASSERT_TRUE(QDir().rename(first, root));
    const QDir tree(root);
    const QString program_folder = tree.filePath("lib/solmere");

    // The program's folder holds what the build's holds (its gendaymtx.exe is a link there).
    QStringList installed;
    for (const QFileInfo& f : QDir(program_folder).entryInfoList(QDir::Files)) installed << f.fileName();
    installed.sort();
    EXPECT_EQ(installed.join(' ').toStdString(), delivered_in_build().join(' ').toStdString());
    EXPECT_EQ(QFileInfo(tree.filePath("bin/obrant")).symLinkTarget(),
              QFileInfo(program_folder + "/obrant").absoluteFilePath());

    // Every file finds its libraries in the tree or on the system, never in the build folder, and
    // its search path names no folder of this machine but IFC++'s library folder.
    int elf_files = 0;
    for (const QFileInfo& f : QDir(program_folder).entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        if (!is_elf(f.filePath())) continue;
        ++elf_files;
        const Ran dynamic =
            run(QStringLiteral("/lib64/ld-linux-x86-64.so.2"), {"--list", f.filePath()}, root);
        EXPECT_EQ(dynamic.code, 0) << f.fileName().toStdString() << dynamic.err.toStdString();
        EXPECT_FALSE(dynamic.out.contains("not found"))
            << f.fileName().toStdString() << dynamic.out.toStdString();
        EXPECT_FALSE(dynamic.out.contains(QStringLiteral(SOLMERE_BUILD_DIR)))
            << f.fileName().toStdString() << dynamic.out.toStdString();
        const Ran elf = run(QStringLiteral("/usr/bin/readelf"), {"-d", f.filePath()}, root);
        const QRegularExpression path(QStringLiteral("R(UN)?PATH\\).*\\[(.*)\\]"));
        const QRegularExpressionMatch m = path.match(elf.out);
        ASSERT_TRUE(m.hasMatch()) << f.fileName().toStdString();
        for (const QString& entry : m.captured(2).split(':'))
            EXPECT_TRUE(entry == "$ORIGIN" || entry == "/usr/lib/ifcplusplus")
                << f.fileName().toStdString() << ": " << entry.toStdString();
    }
    EXPECT_GE(elf_files, 30);

    QTemporaryDir home;
    const QString obrant = tree.filePath("bin/obrant");
    Ran r = run(obrant, {"-testloadsave", tree.filePath("share/solmere/examples/house.vuo")}, home.path());
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    r = run(obrant, {"genzonedcm", "-h"}, home.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Skorbel Solmere - genzonedcm\n")) << r.out.toStdString();
    r = run(obrant, {"--version"}, home.path());
    EXPECT_EQ(r.out, "Skorbel Solmere 3.1\n");

    // The converters are started from beside the program, IFC++ found on its own path.
    for (const QString& model : {QStringLiteral(SOLMERE_TEST_DATA_DIR "/sketchup/house.skp"),
                                 QStringLiteral(SOLMERE_TEST_DATA_DIR "/ifc/wall_ifc4_metre.ifc")}) {
        const QString obj = home.filePath(QFileInfo(model).completeBaseName() + ".obj");
        r = run(obrant, {"-import", model, obj}, home.path());
        EXPECT_EQ(r.code, 0) << model.toStdString() << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(obj).size() > 0) << model.toStdString();
    }

    // The documents and the example weather come along.
    for (const char* file : {"share/doc/solmere/LICENSE", "share/doc/solmere/THIRD_PARTY_NOTICES.md",
                             "share/doc/solmere/docs/command-line.md", "share/solmere/examples/weather.epw"})
        EXPECT_TRUE(QFileInfo(tree.filePath(file)).isFile()) << file;
}

}  // namespace
