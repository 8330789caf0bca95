#pragma once
// The output folder of zonecbdm and the folder a run writes its reports into. The run writes
// beside the output folder, into a hidden folder of its own, and only when every report is
// written does that folder take the output folder's place (the two are exchanged in one step
// where the file system can); so a full disk, a failed report or a killed run leaves the earlier
// reports whole. What a killed run leaves beside the folder is cleared by the next run.

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QTextStream;

namespace zone_modes {

class ReportFolder {
public:
    ReportFolder() = default;
    ~ReportFolder();  // an uncommitted run's reports go
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

    // Why the output folder cannot take a run's reports (the error line without "Error: ", with
    // the reason): what prepare refuses, found without touching anything; empty when it can.
    static QString check(const QString& outputPath);

    // Checks the output folder: it may be missing (its parent must exist), empty, or marked as made
    // by zonecbdm, but never the file-system root, the home folder or the current folder. Then makes
    // the run's folder beside it. False after printing the reason; nothing is touched then.
    bool prepare(const QString& outputPath, QTextStream& out);

    // The folder to write this run's reports into (absolute), empty before prepare.
    QString path() const;
    // Where a file written at `written` (inside path()) is found after the commit.
    QString finalPath(const QString& written) const;
    // A message with the files of path() named where they go: the run's folder is gone after a
    // failure.
    QString shown(QString message) const;

    // The run's reports take the output folder's place; the earlier ones go. False after printing
    // the reason; the earlier reports are still in place then.
    bool commit(QTextStream& out);

private:
    QString output_;  // the output folder, absolute and clean
    QString given_;   // as the user gave it, for the messages
    std::unique_ptr<QTemporaryDir> run_;
};

// The file that marks a folder as made by zonecbdm.
inline constexpr const char* outputFolderMarker = ".zonecbdm";

}  // namespace zone_modes
