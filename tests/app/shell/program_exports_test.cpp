// The program exports nothing to what it loads: every library and plug-in of the program's folder
// loads with every symbol bound at once in a process (this test) that offers none of the
// program's own symbols, so none of them resolves a name (vorn_rt_api_init, vorn_rt_api_exit, ...)
// in the program.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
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

}  // namespace
