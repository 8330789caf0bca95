#include "report_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstdio>

#include "NSaveFile.h"

namespace zone_modes {

namespace {

// The run folders of an output folder are hidden siblings with this prefix; a run folder whose
// output folder stepped aside into it (where the file system cannot exchange) ends in "-earlier".
QString runPrefix(const QFileInfo& output) {
    return QLatin1Char('.') + output.fileName() + QStringLiteral(".zonecbdm-");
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

ReportFolder::~ReportFolder() = default;

bool ReportFolder::prepare(const QString& outputPath, QTextStream& out) {
    given_ = outputPath;
    const QFileInfo info(QFileInfo(QDir::cleanPath(outputPath)).absoluteFilePath());
    clearLeftovers(info);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        const bool protectedFolder = canonical == QDir::rootPath() ||
                                     canonical == QFileInfo(QDir::homePath()).canonicalFilePath() ||
                                     canonical == QFileInfo(QDir::currentPath()).canonicalFilePath();
        const QStringList entries =
            QDir(info.filePath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool ours = entries.isEmpty() || entries.contains(QLatin1String(outputFolderMarker));
        if (!info.isDir() || info.isSymLink() || protectedFolder || !ours) {
            out << "Error: Output folder exists and was not made by zonecbdm: " << outputPath << Qt::endl;
            return false;
        }
    } else if (!info.absoluteDir().exists()) {
        out << "Error: Could not create output folder " << outputPath << Qt::endl;
        return false;
    }
    output_ = info.absoluteFilePath();
    run_ = std::make_unique<QTemporaryDir>(info.absolutePath() + QLatin1Char('/') + runPrefix(info) +
                                           QStringLiteral("XXXXXX"));
    if (!run_->isValid() ||
        !NSaveFile::save(run_->path() + QLatin1Char('/') + QLatin1String(outputFolderMarker),
                         QByteArrayLiteral("Reports written by zonecbdm.\n"))) {
        out << "Error: Could not create output folder " << outputPath << Qt::endl;
        run_.reset();
        return false;
    }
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
        out << "Error: Could not replace the earlier reports in " << given_ << Qt::endl;
        return false;
    }
    syncFolder(parent);
    return true;
}

}  // namespace zone_modes
