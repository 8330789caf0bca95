#include "stop_cleanup.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/temporary_folder.h"

namespace zone_modes {

namespace {

std::mutex& folderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<QString>& folders() {
    static std::vector<QString> list;
    return list;
}

int wakeUp[2] = {-1, -1};

extern "C" void onStopSignal(int number) {
    const char byte = static_cast<char>(number);
    // Nothing else is safe in a handler.
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[0], &byte, 1);
}

// The process's own children (gendaymtx while the sky matrix is made), from /proc.
std::vector<pid_t> children() {
    std::vector<pid_t> list;
    const pid_t self = ::getpid();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toLong(&number));
        if (!number || pid == self) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "<pid> (<name>) <state> <parent> ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() > 1 && fields[1].toLong() == self) list.push_back(pid);
    }
    return list;
}

// True once the child has ended (reaped here, or already by Qt's own watch of it).
bool ended(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) != 0;
}

// The programs the run started end with it: asked to, then, after a moment, made to.
void endChildren(int number) {
    std::vector<pid_t> running = children();
    for (const pid_t pid : running) ::kill(pid, number);
    for (int wait = 0; wait < 40 && !running.empty(); ++wait) {
        running.erase(std::remove_if(running.begin(), running.end(), ended), running.end());
        if (!running.empty()) ::usleep(50000);
    }
    for (const pid_t pid : running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Held from the stop on: a mode that ends meanwhile (its gendaymtx gone) waits at the process's
// exit, so that the process still ends by the signal, not as a failed run.
std::mutex& stopping() {
    static std::mutex mutex;
    return mutex;
}

void cleanUpAndEnd() {
    char number = 0;
    while (::read(wakeUp[1], &number, 1) != 1) {
    }
    stopping().lock();
    // First the programs that may still write into the folders.
    endChildren(number);
    {
        const std::lock_guard<std::mutex> lock(folderMutex());
        for (const QString& folder : folders()) {
            // The mode's thread may still be writing into the folder: moved aside first, it gets no
            // new files, which would keep it from being removed.
            const QString aside = folder + QStringLiteral("-stopped");
            const QString gone = QDir().rename(folder, aside) ? aside : folder;
            for (int attempt = 0; attempt < 3 && QFileInfo::exists(gone); ++attempt)
                QDir(gone).removeRecursively();
        }
    }
    // Ended as the signal asked: the default action ends the whole process.
    std::signal(number, SIG_DFL);
    std::raise(number);
}

}  // namespace

void registerStopCleanup(const QString& folder) {
    const std::lock_guard<std::mutex> lock(folderMutex());
    folders().push_back(folder);
}

void unregisterStopCleanup(const QString& folder) {
    const std::lock_guard<std::mutex> lock(folderMutex());
    auto& list = folders();
    list.erase(std::remove(list.begin(), list.end(), folder), list.end());
}

void removeOnStopSignal() {
    if (wakeUp[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0) return;
    // The process's temporary files (the sky matrix's among them) go into a folder of its own;
    // with TMPDIR naming a folder that does not exist there is none, and nothing is made at the
    // root or in the current folder instead.
    const QString name = temporary_template(QStringLiteral("obrant-run-XXXXXX"));
    static std::unique_ptr<QTemporaryDir> temporary;
    if (!name.isEmpty()) temporary = std::make_unique<QTemporaryDir>(name);
    if (temporary && temporary->isValid()) {
        qputenv("TMPDIR", QFile::encodeName(temporary->path()));
        registerStopCleanup(temporary->path());
    }
    std::atexit([] { const std::lock_guard<std::mutex> wait(stopping()); });
    std::thread(cleanUpAndEnd).detach();
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace zone_modes
