#include "stop_cleanup.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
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

void cleanUpAndEnd() {
    char number = 0;
    while (::read(wakeUp[1], &number, 1) != 1) {
    }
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
    std::thread(cleanUpAndEnd).detach();
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace zone_modes
