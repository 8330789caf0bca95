// The program exports to what it loads only what the core's headers say it defines: every library
// and plug-in of the program's folder loads with every symbol bound at once in a process (this
// test) that offers none of the program's own symbols, and the program's dynamic symbols hold the
// functions a plug-in built elsewhere may call, not its session entry points.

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

TEST(ProgramExports, ThePlugInInterfaceTheHeadersPromiseAndNoMore) {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral("-C"), QStringLiteral(SOLMERE_BIN_DIR "/obrant")});
    ASSERT_TRUE(nm.waitForFinished(60000)) << "nm did not finish";
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    for (const char* promised : {" vornRT_utility::begin_surface_sampling(vornRT_api&)",
                                 " vornRT_utility::end_surface_sampling(vornRT_api&)",
                                 " vornVector::intersect_at_x(vornVector const&, float, vornVector&) const",
                                 " vornVector::intersect_at_y(vornVector const&, float, vornVector&) const",
                                 " vornVector::intersect_at_z(vornVector const&, float, vornVector&) const"})
        EXPECT_TRUE(symbols.contains(QLatin1String(promised))) << promised;
    for (const char* own : {" vorn_rt_api_init", " vorn_rt_api_exit", " rt_session::"})
        EXPECT_FALSE(symbols.contains(QLatin1String(own))) << own;
}

}  // namespace
