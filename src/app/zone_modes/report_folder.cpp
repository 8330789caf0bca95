#include "report_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "NSaveFile.h"
#include "stop_cleanup.h"

namespace zone_modes {

namespace {

// The run folders of an output folder are hidden siblings with this prefix; a run folder whose
// output folder stepped aside into it (where the file system cannot exchange) ends in "-earlier".
// A name so long that a run folder's would pass the file system's limit for one name is cut (at a
// character's start), so that a legal output name stays usable.
QString runPrefix(const QFileInfo& output) {
    QByteArray name = QFile::encodeName(output.fileName());
    constexpr qsizetype room = NAME_MAX - 1 - 10 - 6 - 8;  // ".", ".zonecbdm-", XXXXXX, "-earlier"
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name.at(cut)) & 0xC0) == 0x80) --cut;
        name.truncate(cut);
    }
    return QLatin1Char('.') + QFile::decodeName(name) + QStringLiteral(".zonecbdm-");
}
const QString earlierSuffix = QStringLiteral("-earlier");

bool hasMarker(const QString& folder) {
    return QFileInfo(folder + QLatin1Char('/') + QLatin1String(outputFolderMarker)).isFile();
}

// What killed runs left: their folders go; earlier reports that had stepped aside while the output
// folder was missing come back.
void clearLeftovers(const QFileInfo& output) {
    const QDir parent = output.absoluteDir();
    const QFileInfoList found = parent.entryInfoList({runPrefix(output) + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : found) {
        if (entry.isSymLink() || !hasMarker(entry.filePath())) continue;
        if (entry.fileName().endsWith(earlierSuffix) && !QFileInfo::exists(output.absoluteFilePath()) &&
            QDir().rename(entry.filePath(), output.absoluteFilePath()))
            continue;
        QDir(entry.filePath()).removeRecursively();
    }
}

// Makes a rename in the folder last.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool renameFolder(const QString& from, const QString& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), flags) == 0;
}

}  // namespace

ReportFolder::~ReportFolder() {
    if (run_) unregisterStopCleanup(run_->path());
}

QString ReportFolder::check(const QString& outputPath) {
    const QFileInfo info(QFileInfo(QDir::cleanPath(outputPath)).absoluteFilePath());
    const auto notOurs = [&outputPath](const QString& why) {
        return QStringLiteral("Output folder exists and was not made by zonecbdm: %1 (%2)")
            .arg(outputPath, why);
    };
    const auto cannotCreate = [&outputPath](const QString& why) {
        return QStringLiteral("Could not create output folder %1: %2").arg(outputPath, why);
    };
    if (QFile::encodeName(info.fileName()).size() > NAME_MAX)
        return cannotCreate(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    struct stat named {};
    const QByteArray encoded = QFile::encodeName(info.absoluteFilePath());
    if (::lstat(encoded.constData(), &named) == 0) {
        if (S_ISLNK(named.st_mode)) return notOurs(QStringLiteral("it is a symbolic link"));
        if (!S_ISDIR(named.st_mode)) {
            const mode_t type = named.st_mode & S_IFMT;
            return notOurs(type == S_IFREG    ? QStringLiteral("it is a file")
                           : type == S_IFCHR  ? QStringLiteral("it is a character device")
                           : type == S_IFBLK  ? QStringLiteral("it is a block device")
                           : type == S_IFIFO  ? QStringLiteral("it is a pipe")
                           : type == S_IFSOCK ? QStringLiteral("it is a socket")
                                              : QStringLiteral("it is not a folder"));
        }
        const QString canonical = info.canonicalFilePath();
        if (canonical == QDir::rootPath()) return notOurs(QStringLiteral("it is the root folder"));
        if (canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
            return notOurs(QStringLiteral("it is the home folder"));
        if (canonical == QFileInfo(QDir::currentPath()).canonicalFilePath())
            return notOurs(QStringLiteral("it is the current folder"));
        const QStringList entries =
            QDir(info.filePath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!entries.isEmpty() && !entries.contains(QLatin1String(outputFolderMarker)))
            return notOurs(
                QStringLiteral("it holds files and no %1 mark").arg(QLatin1String(outputFolderMarker)));
    } else if (errno != ENOENT) {
        return cannotCreate(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The run's folder is made beside the output folder and takes its place by a rename.
    const QByteArray parent = QFile::encodeName(info.absolutePath());
    struct stat folder {};
    if (::stat(parent.constData(), &folder) != 0)
        return cannotCreate(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(folder.st_mode)) return cannotCreate(QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    if (::access(parent.constData(), W_OK | X_OK) != 0)
        return cannotCreate(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

bool ReportFolder::prepare(const QString& outputPath, QTextStream& out) {
    given_ = outputPath;
    const QFileInfo info(QFileInfo(QDir::cleanPath(outputPath)).absoluteFilePath());
    clearLeftovers(info);
    if (const QString problem = check(outputPath); !problem.isEmpty()) {
        out << "Error: " << problem << Qt::endl;
        return false;
    }
    output_ = info.absoluteFilePath();
    run_ = std::make_unique<QTemporaryDir>(info.absolutePath() + QLatin1Char('/') + runPrefix(info) +
                                           QStringLiteral("XXXXXX"));
    QString why;
    const bool made =
        run_->isValid() ? NSaveFile::save(run_->path() + QLatin1Char('/') + QLatin1String(outputFolderMarker),
                                          QByteArrayLiteral("Reports written by zonecbdm.\n"), &why)
                        : (why = run_->errorString(), false);
    if (!made) {
        out << "Error: Could not create output folder " << outputPath << ": " << why << Qt::endl;
        run_.reset();
        return false;
    }
    // A run ended by a stop signal leaves no half-written reports beside the output.
    registerStopCleanup(run_->path());
    // The folder becomes the output folder: it gets the mode a new folder gets, not a private one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(run_->path()).constData(), 0777 & ~mask);
    return true;
}

QString ReportFolder::path() const {
    return run_ ? run_->path() : QString();
}

QString ReportFolder::finalPath(const QString& written) const {
    if (!run_ || !written.startsWith(run_->path() + QLatin1Char('/'))) return written;
    return output_ + written.mid(run_->path().size());
}

QString ReportFolder::shown(QString message) const {
    if (run_) message.replace(run_->path() + QLatin1Char('/'), output_ + QLatin1Char('/'));
    return message;
}

bool ReportFolder::commit(QTextStream& out) {
    if (!run_) return false;
    const QString run = run_->path();
    const QString parent = QFileInfo(output_).absolutePath();
    bool done = false;
    if (!QFileInfo::exists(output_)) {
        done = renameFolder(run, output_, RENAME_NOREPLACE) ||
               ((errno == EINVAL || errno == ENOSYS) && !QFileInfo::exists(output_) &&
                std::rename(QFile::encodeName(run).constData(), QFile::encodeName(output_).constData()) == 0);
    } else if (renameFolder(run, output_, RENAME_EXCHANGE)) {
        // The run's folder now holds the earlier reports, which go with it.
        done = true;
    } else if (errno == EINVAL || errno == ENOSYS) {
        // No exchange on this file system: the earlier reports step aside for a moment.
        const QString aside = run + earlierSuffix;
        if (QDir().rename(output_, aside)) {
            if (QDir().rename(run, output_)) {
                done = true;
                QDir(aside).removeRecursively();
            } else {
                QDir().rename(aside, output_);
            }
        }
    }
    if (!done) {
        const int error = errno;
        out << "Error: Could not replace the earlier reports in " << given_ << ": "
            << QString::fromLocal8Bit(std::strerror(error)) << Qt::endl;
        return false;
    }
    syncFolder(parent);
    return true;
}

}  // namespace zone_modes
