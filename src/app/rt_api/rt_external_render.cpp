#include "rt_external_render.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "vorn/messages.h"

namespace rt_external {

namespace {
QString running_program() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
}  // namespace

bool external_render_start(const char* scene_path, bool wait, const std::string& program) {
    if (!scene_path) return false;
    const QString path = QString::fromUtf8(scene_path);
    const QString exe = program.empty() ? running_program() : QString::fromStdString(program);
    // The same limits the scene path and program name always had.
    if (path.size() >= 3000 || exe.isEmpty() || exe.size() >= 8192) {
        vorn_critical("Cannot start the render process for \"%s\"\n", scene_path);
        return false;
    }
    // An argument list, never a command text: no blank or quote in the path can add arguments.
    QStringList arguments{QStringLiteral("-render"), QStringLiteral("-remove")};
    if (wait) arguments << QStringLiteral("-nowait");
    arguments << path;
    if (!wait) return QProcess::startDetached(exe, arguments);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(exe, arguments);
    if (!process.waitForStarted(-1)) return false;
    process.waitForFinished(-1);
    return true;
}

}  // namespace rt_external
