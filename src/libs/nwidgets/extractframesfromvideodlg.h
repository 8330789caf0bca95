#pragma once
// Turns a video file into a numbered sequence of still images with the outside program ffmpeg:
// reads the video's duration, resolution and frame count, lets the user pick the image format and
// the output folder, has ffmpeg write one image per frame into a private folder, puts the images
// into the chosen folder through the one writer and checks that they arrived.

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "nwidgets_export.h"

struct NWIDGETS_EXPORT VideoInformation {
    QStringList extractedFiles;  // full paths with "/" separators, in frame order
    int frameCount = 0;
    double duration = 0.0;  // seconds
};

struct NWIDGETS_EXPORT PrivateVideoInformation {
    bool failed = true;
    QString durationText;
    QString resolution;
    double durationSeconds = 0.0;
    int frameCount = 0;
};

class NWIDGETS_EXPORT ExtractFramesFromVideoDlg : public QDialog {
    Q_OBJECT
public:
    ~ExtractFramesFromVideoDlg() override;

    // Blocks until the dialog closes; the empty result when the video cannot be read or the
    // user cancels.
    static VideoInformation getExtractedFiles(const QString& videoPath, QWidget* parent);

    // The folder chooser (a directory dialog by default); tests answer it.
    using FolderChooser =
        std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;
    static void setFolderChooser(FolderChooser chooser);

    // Reading ffmpeg's error output.
    static void parseInformationLines(const QStringList& lines, PrivateVideoInformation& info);
    static int frameCountFromLine(const QString& line);
    // Puts the frames ffmpeg wrote into the private folder `from` into `folder` through the one
    // writer: an older image of a name is replaced only by a whole one, and a device, a pipe or a
    // link of the name is written as every save writes it. False at the first frame that cannot
    // be written, `error` naming it and the reason.
    static bool placeFrames(const QString& from, const QString& folder, QString* error);

protected:
    ExtractFramesFromVideoDlg(const QString& videoPath, QWidget* parent);
    void setupUi();
    void accept() override;
    void reject() override;
    bool acceptPossibleOverwrite(const QString& folder, const QString& baseName);
    bool verifySaneExport(const QDateTime& start, const QString& folder, const QString& baseName);
    void setInformation(const PrivateVideoInformation& info);
    QStringList extractedFiles() const;

protected slots:
    void slotBrowse();
    void slotEnableDisableOk();

private:
    struct Private;
    bool extractFrames(const QString& pattern, const QString& folder);
    static void getVideoInformation(const QString& videoPath, PrivateVideoInformation& info);
    static bool isCaseSensitiveFolder(const QString& path, const QStringList& entries);
    void setControlsEnabled(bool enabled);

    std::unique_ptr<Private> d;
};
