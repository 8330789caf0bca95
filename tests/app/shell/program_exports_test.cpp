// The program exports none of its own functions to what it loads: every library and plug-in of
// the program's folder loads with every symbol bound at once in a process (this test) that offers
// none of the program's own symbols, and the program's dynamic symbols hold none of its functions.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "solmere_test_paths.h"

namespace {

TEST(ProgramExports, EveryLibraryAndPlugInLoadsWithoutTheProgram) {
    // This process holds the session code as the program does, and exports it no more than it.
    for (const char* program_symbol : {"vorn_rt_api_init", "vorn_rt_api_exit"})
        ASSERT_EQ(dlsym(RTLD_DEFAULT, program_symbol), nullptr) << program_symbol;
    const QDir folder(QStringLiteral(SOLMERE_BIN_DIR));
    // The program links the renderer core; the core's own image module resolves names in it.
    void* core = dlopen(folder.filePath(QStringLiteral("libvornrender.so")).toLocal8Bit().constData(),
                        RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(core, nullptr) << dlerror();
    const QStringList modules = folder.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    EXPECT_GE(modules.size(), 20) << "the program's folder holds its plug-ins";
    for (const QString& name : modules) {
        // Never closed: some plug-ins leave threads or handlers behind until the process ends.
        void* module = dlopen(folder.filePath(name).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(module, nullptr) << name.toStdString() << ": " << dlerror();
    }
}

TEST(ProgramExports, NoneOfTheProgramsOwnFunctions) {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral("-C"), QStringLiteral(SOLMERE_BIN_DIR "/obrant")});
    ASSERT_TRUE(nm.waitForFinished(60000)) << "nm did not finish";
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    // What is left are the weak copies of inline and template code (W, V, u) that the program
    // shares with the libraries it links, and the linker's own section marks.
    for (const QString& line : symbols.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(fields.size(), 3) << line.toStdString();
        const QString& name = fields[2];
        const bool marker = name == QLatin1String("_edata") || name == QLatin1String("_end") ||
                            name == QLatin1String("__bss_start");
        EXPECT_TRUE(marker || fields[1] == QLatin1String("W") || fields[1] == QLatin1String("V") ||
                    fields[1] == QLatin1String("u"))
            << line.toStdString();
    }
    for (const char* own : {" vorn_rt_api_init", " vorn_rt_api_exit",
                            " rt_session::", " vornRT_utility::", " vornVector::intersect_at_"})
        EXPECT_FALSE(symbols.contains(QLatin1String(own))) << own;
}

}  // namespace
