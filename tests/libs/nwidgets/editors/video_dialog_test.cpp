// The extract-frames dialog against a stand-in ffmpeg: what it is asked and how its output is
// read, the overwrite question, the check of the written images and the extraction run itself.

#include <extractframesfromvideodlg.h>
#include <gtest/gtest.h>
#include <nmessagebox.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "solmere_test_paths.h"
#include "special_targets.h"

namespace {

// The protected steps, for the tests.
class Dialog : public ExtractFramesFromVideoDlg {
public:
    Dialog(const QString& video, int frames) : ExtractFramesFromVideoDlg(video, nullptr) {
        PrivateVideoInformation info;
        info.failed = false;
        info.frameCount = frames;
        info.resolution = QStringLiteral("80x60");
        info.durationText = QStringLiteral("00:02.00");
        setInformation(info);
        setupUi();
    }
    using ExtractFramesFromVideoDlg::acceptPossibleOverwrite;
    using ExtractFramesFromVideoDlg::extractedFiles;
    using ExtractFramesFromVideoDlg::verifySaneExport;
    void run() { accept(); }
    void setFolder(const QString& folder) { findChild<QLineEdit*>()->setText(folder); }
};

// The stand-in ffmpeg first on the PATH, its log and its canned output, while it lives.
class FakeFfmpeg {
public:
    FakeFfmpeg() : oldPath_(qgetenv("PATH")) {
        const QString bin = dir_.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile::copy(QStringLiteral(SOLMERE_SOURCE_DIR "/tests/libs/nwidgets/editors/fake_ffmpeg.sh"),
                    bin + QStringLiteral("/ffmpeg"));
        QFile(bin + QStringLiteral("/ffmpeg")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", (bin + QLatin1Char(':')).toUtf8() + oldPath_);
        qputenv("FAKE_FFMPEG_LOG", log().toUtf8());
        qputenv("FAKE_FFMPEG_INFO", dir_.filePath(QStringLiteral("info.txt")).toUtf8());
        qputenv("FAKE_FFMPEG_MAKE", "0");
    }
    ~FakeFfmpeg() {
        qputenv("PATH", oldPath_);
        qunsetenv("FAKE_FFMPEG_MAKE");
    }
    void answer(const QByteArray& errorOutput) {
        QFile f(dir_.filePath(QStringLiteral("info.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(errorOutput);
    }
    void makeImages(int count) { qputenv("FAKE_FFMPEG_MAKE", QByteArray::number(count)); }
    QString log() const { return dir_.filePath(QStringLiteral("log.txt")); }
    QStringList logLines() const {
        QFile f(log());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

void touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

}  // namespace

TEST(VideoDialog, ReadsFfmpegsInformationLines) {
    struct Case {
        QStringList lines;
        QString durationText, resolution;
        double seconds;
        int frames;
    };
    const Case cases[] = {
        {{"  Duration: 00:00:07.04, start: 0.000000, bitrate: 1205 kb/s"}, "00:07.04", "", 7.04, 0},
        {{"Duration: 01:02:03.5, start: 0"}, "01:02:03.5", "", 3723.5, 0},
        {{"    Stream #0:0(und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 1920x1080 [SAR 1:1 DAR "
          "16:9], 25 fps"},
         "",
         "1920x1080",
         0.0,
         0},
        {{"Stream #0:0: Video: h264", "frame=   12 fps=0.0 q=-0.0 size=N/A\rframe=   25 fps=0.0", "frame="},
         "",
         "",
         0.0,
         25},
    };
    for (const Case& c : cases) {
        PrivateVideoInformation info;
        ExtractFramesFromVideoDlg::parseInformationLines(c.lines, info);
        EXPECT_FALSE(info.failed) << c.lines.first().toStdString();
        EXPECT_EQ(info.durationText, c.durationText);
        EXPECT_EQ(info.resolution, c.resolution);
        EXPECT_DOUBLE_EQ(info.durationSeconds, c.seconds);
        EXPECT_EQ(info.frameCount, c.frames);
    }
    EXPECT_EQ(ExtractFramesFromVideoDlg::frameCountFromLine(QStringLiteral("frame=")), 0);
    EXPECT_EQ(ExtractFramesFromVideoDlg::frameCountFromLine(QStringLiteral("frame= 3 x frame=  9 fps")), 9);
    PrivateVideoInformation nothing;
    ExtractFramesFromVideoDlg::parseInformationLines({QStringLiteral("ffmpeg version 5.1")}, nothing);
    EXPECT_TRUE(nothing.failed);
}

TEST(VideoDialog, InformationRunAndItsFailure) {
    NScopedMessageBoxMode quiet(NMessageBox::NoGui);
    NMessageBox::getMessages(NMessageBox::Critical | NMessageBox::Warning | NMessageBox::Information);
    FakeFfmpeg ffmpeg;
    ffmpeg.answer("  Duration: 00:00:02.00, start: 0.000000\n    Stream #0:0: Video: h264, yuv420p, 80x60\n");
    const QString before = QDir::currentPath();
    const VideoInformation result =
        ExtractFramesFromVideoDlg::getExtractedFiles(QStringLiteral("/data/walk.mp4"), nullptr);
    EXPECT_TRUE(result.extractedFiles.isEmpty());
    EXPECT_EQ(result.frameCount, 0);
    EXPECT_EQ(NMessageBox::getMessages(NMessageBox::Critical),
              QStringList{"Failed to extract video information."});
    const QStringList log = ffmpeg.logLines();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[1], QStringLiteral("stdin=empty"));
    EXPECT_EQ(log[2], QStringLiteral("[-i][/data/walk.mp4][-f][null][/dev/null]"));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(VideoDialog, OverwriteQuestionListsTheFramesOfThisVideo) {
    NScopedMessageBoxMode quiet(NMessageBox::NoGui);
    NMessageBox::getMessages(NMessageBox::Critical | NMessageBox::Warning | NMessageBox::Information);
    QTemporaryDir out;
    Dialog dialog(QStringLiteral("/data/clip.mp4"), 10);
    const QString folder = out.path() + QLatin1Char('/');
    touch(folder + "clip12.png");
    touch(folder + "clip3.PNG");
    touch(folder + "other1.png");
    // This folder tells letter case apart: nothing of this video's ten frames is there.
    EXPECT_TRUE(dialog.acceptPossibleOverwrite(folder, QStringLiteral("clip")));
    for (int i = 1; i <= 10; ++i) touch(folder + QString("clip%1.png").arg(i));
    touch(folder + "clip0.png");
    EXPECT_FALSE(dialog.acceptPossibleOverwrite(folder, QStringLiteral("clip")));
    const QStringList asked =
        NMessageBox::getMessages(NMessageBox::Critical | NMessageBox::Warning | NMessageBox::Information);
    ASSERT_EQ(asked.size(), 1);
    const QStringList lines = asked.first().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("The following image files will be overwritten:"));
    ASSERT_EQ(lines.size(), 1 + 8 + 2);
    EXPECT_EQ(lines[9], QStringLiteral("(and more ...)"));
    EXPECT_EQ(lines[10], QStringLiteral("Continue?"));
    EXPECT_FALSE(asked.first().contains(QStringLiteral("clip12")));
    EXPECT_FALSE(asked.first().contains(QStringLiteral("clip0")));
}

TEST(VideoDialog, VerificationCountsOnlyImagesOfThisRun) {
    NScopedMessageBoxMode quiet(NMessageBox::NoGui);
    NMessageBox::getMessages(NMessageBox::Critical | NMessageBox::Warning | NMessageBox::Information);
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    // An image of an earlier run the same day does not count.
    touch(folder + "clip8.png");
    QFile old(folder + "clip8.png");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    old.close();
    const QDateTime start = QDateTime::currentDateTime().addMSecs(-200);
    Dialog dialog(QStringLiteral("/data/clip.mp4"), 10);
    EXPECT_FALSE(dialog.verifySaneExport(start, folder, QStringLiteral("clip")));
    EXPECT_EQ(NMessageBox::getMessages(NMessageBox::Critical),
              QStringList{"Could not extract images to the folder"});
    for (int i = 1; i <= 7; ++i) touch(folder + QString("clip%1.png").arg(i));
    EXPECT_FALSE(dialog.verifySaneExport(start, folder, QStringLiteral("clip")));
    const QStringList asked = NMessageBox::getMessages(NMessageBox::Information | NMessageBox::Warning);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("7 of 10 frames were exported.\nContinue?"));
}

// ffmpeg writes into a private folder of its own (never over whatever bears a frame's name); the
// frames reach the chosen folder through the one writer.
TEST(VideoDialog, ExtractionRunsInAPrivateFolderWithEscapedPattern) {
    NScopedMessageBoxMode quiet(NMessageBox::NoGui);
    FakeFfmpeg ffmpeg;
    ffmpeg.makeImages(3);
    struct Case {
        QString video, folderName, base;
    };
    const auto escape = [](QString text) { return text.replace(QLatin1String("%"), QLatin1String("%%")); };
    for (const Case& c : {Case{"/data/walk.mp4", "shots", "walk"}, Case{"/data/.mp4", "shots", "frame"},
                          Case{"/data/50%.mp4", "100% shots", "50%"}}) {
        QFile::remove(ffmpeg.log());
        const QString folder = ffmpeg.folder() + QLatin1Char('/') + c.folderName + QLatin1Char('/') +
                               QString::number(qHash(c.video));
        QDir().mkpath(folder);
        Dialog dialog(c.video, 3);
        dialog.setFolder(folder);
        const QString before = QDir::currentPath();
        dialog.run();
        EXPECT_EQ(QDir::currentPath(), before);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.video.toStdString();
        ASSERT_EQ(dialog.extractedFiles().size(), 3) << c.video.toStdString();
        EXPECT_EQ(dialog.extractedFiles().first(),
                  folder + QLatin1Char('/') + c.base + QStringLiteral("1.png"));
        const QStringList log = ffmpeg.logLines();
        ASSERT_EQ(log.size(), 3);
        ASSERT_TRUE(log[0].startsWith(QStringLiteral("cwd=")));
        const QString work = log[0].mid(4);
        EXPECT_FALSE(work.startsWith(folder)) << work.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work)) << "the private folder is left behind";
        EXPECT_EQ(log[1], QStringLiteral("stdin=empty"));
        const QString args = QString("[-y][-i][%1][").arg(c.video);
        ASSERT_TRUE(log[2].startsWith(args)) << log[2].toStdString();
        EXPECT_TRUE(log[2].endsWith(QLatin1Char('/') + escape(c.base) + QStringLiteral("%01d.png]")))
            << log[2].toStdString();
        EXPECT_FALSE(log[2].contains(escape(folder))) << log[2].toStdString();
        for (const QString& file : dialog.extractedFiles()) {
            QFile image(file);
            ASSERT_TRUE(image.open(QIODevice::ReadOnly)) << file.toStdString();
            EXPECT_EQ(image.readAll(), "image");
        }
    }
}

// The frames are put in place as every file is saved: a pipe or a device in place, a link's file
// through it, a link to anything else refused, a full disk failing with the older image kept.
TEST(VideoDialog, FramesReachDevicesPipesLinksAndAFullDiskAsEverySave) {
    QTemporaryDir work, root;
    {
        QFile frame(work.filePath(QStringLiteral("walk1.png")));
        ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
        frame.write("a frame of the video");
    }
    QString error;
    special_targets::expect_kept(root.path().toStdString(), "walk1.png", [&](const std::string& path) {
        const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
        return ExtractFramesFromVideoDlg::placeFrames(work.path(), folder, &error);
    });
    // The last failure (the full disk) names the frame and the reason.
    EXPECT_TRUE(error.contains(QStringLiteral("walk1.png"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
}
