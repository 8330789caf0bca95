#include "NFileCheck.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace NFileCheck {

bool isRegularFile(const QString& path, QString* reason) {
    struct stat st {};
    const QString shown = QDir::toNativeSeparators(path);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    if (reason) {
        const char* what = S_ISDIR(st.st_mode)                          ? "a folder"
                           : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                           : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                        : "something else";
        *reason = QStringLiteral("%1 is %2, not a file").arg(shown, QString::fromLatin1(what));
    }
    return false;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace NFileCheck
