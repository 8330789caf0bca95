#include <IProgressObserver.h>
#include <NMovieCompressor.h>
#include <NMovieParameters.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "special_targets.h"
#include "test_support.h"

namespace {

using P = NMovieParameters;

void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Frames with a moving bar, so that the movie really changes from frame to frame.
void writeFrames(const QString& folder, const QList<int>& numbers) {
    for (int n : numbers) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(20, 40, 80));
        QPainter p(&img);
        p.fillRect((n * 3) % 64, 0, 8, 48, QColor(250, 200, 40));
        p.end();
        ASSERT_TRUE(img.save(QDir(folder).filePath(QString::asprintf("frame%04d.png", n))));
    }
}

int countFrames(const QString& movie) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames", "-of", "csv=p=0", movie});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return -1;
    bool ok = false;
    const int n = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? n : -1;
}

class Observer : public IProgressObserver {
public:
    QStringList calls;
    int cancelAfter = -1;  // progress reports before asking to stop
    int reports = 0;
    void open(const QString& title) override { calls.append("open " + title); }
    void close() override { calls.append("close"); }
    void setText(const QString&) override {}
    bool progress(int) override {
        ++reports;
        return cancelAfter < 0 || reports <= cancelAfter;
    }
    bool cancelled() override { return false; }
};

}  // namespace

TEST(NMovieParameters, SetMovieNameAppendsTheExtension) {
    const struct {
        const char* name;
        P::MovieFormat format;
        const char* stored;
    } cases[] = {
        {"clip.MP4", P::Mp4H264, "clip.MP4.mp4"},       {"clip", P::AnimatedGif, "clip.gif"},
        {"clip.mp4", P::Mp4H264, "clip.mp4"},           {"a.b/clip.avi", P::AviUncompressed, "a.b/clip.avi"},
        {"clip.mov", P::FlvFlashVideo, "clip.mov.flv"},
    };
    for (const auto& c : cases) {
        P p;
        p.setMovieName(c.name, c.format);
        EXPECT_EQ(p.movieName(), c.stored);
        EXPECT_EQ(p.movieFormat(), c.format);
    }
}

TEST(NMovieParameters, FormatTables) {
    EXPECT_EQ(P::getDescriptiveName(P::AviMpeg4), "AVI (MPEG4)");
    EXPECT_EQ(P::getDescriptiveName(P::FlvFlashVideo), "FLV (Flash Video)");
    EXPECT_EQ(P::getExtension(P::MovH264), "mov");
    EXPECT_EQ(P::getDescriptiveName(P::MovieFormat(6)), "");
    EXPECT_EQ(P::getExtension(P::MovieFormat(-1)), "");
    EXPECT_FALSE(P::isValid(P::MovieFormat(6)));
    EXPECT_TRUE(P::isValid(P::AnimatedGif));
    const std::pair<const char*, P::MovieFormat> exts[] = {
        {"mp4", P::Mp4H264},     {"mov", P::MovH264}, {"avi", P::AviMpeg4}, {"flv", P::FlvFlashVideo},
        {"gif", P::AnimatedGif}, {"MOV", P::Mp4H264}, {"mkv", P::Mp4H264}};
    for (const auto& [ext, format] : exts) EXPECT_EQ(P::getFormatFromExt(ext), format) << ext;
    P defaults;
    EXPECT_EQ(defaults.fps(), 30.0f);
    EXPECT_EQ(defaults.firstFrame(), -1);
    EXPECT_EQ(defaults.lastFrame(), -1);
    EXPECT_EQ(defaults.movieFormat(), P::AviMpeg4);
}

TEST(NMovieParameters, FrameMapHonoursPatternAndRange) {
    ensureApp();
    QTemporaryDir dir;
    for (int i = 1; i <= 10; ++i) touch(dir.filePath(QString::asprintf("frame%04d.png", i)));
    touch(dir.filePath("frame0003.jpg"));
    touch(dir.filePath("other0004.png"));
    QDir(dir.path()).mkdir("frame0099.png");  // a folder, not a frame
    P p;
    p.setInputFrames(dir.path(), "frame%04d.png");
    p.setFrameRange(3, 5);
    const QMap<int, QString> frames = p.frameMap();
    EXPECT_EQ(frames.keys(), QList<int>({3, 4, 5}));
    EXPECT_EQ(frames.value(4), QDir(dir.path()).absoluteFilePath("frame0004.png"));
    p.setFrameRange(8, -1);
    EXPECT_EQ(p.frameMap().keys(), QList<int>({8, 9, 10}));

    MessageLog log;
    p.setInputFrames(dir.path(), "none%d.png");
    EXPECT_TRUE(p.frameMap().isEmpty());
    EXPECT_TRUE(log.messages().join("").contains("No frames matched frames wildcard filter:"));
}

TEST(NMovieParameters, ArgumentListsAreExact) {
    MessageLog quiet;
    const QMap<int, QString> frames{{7, "/f/frame0007.png"}, {8, "/f/frame0008.png"}};
    P mp4;
    mp4.setInputFrames("/f", "frame%04d.png");
    mp4.setMovieName("out", P::Mp4H264);
    mp4.setFps(5);
    EXPECT_EQ(
        mp4.getFFMPEGArguments(frames, "movie.mp4"),
        (QList<QList<QString>>{
            {"-v",   "16", "-r",   "5",    "-start_number", "7",       "-i", "%d.png", "-f", "mp4",
             "-q:v", "2",  "-c:v", "h264", "-pix_fmt",      "yuv420p", "-r", "10",     "-y", "movie.mp4"}}));

    P avi;
    avi.setInputFrames("/f", "img_%d.jpg");
    avi.setMovieName("out", P::AviMpeg4);
    avi.setFps(0.5f);
    avi.setFrameRange(2, -1);
    EXPECT_EQ(avi.getFFMPEGArguments(frames, "o.avi"),
              (QList<QList<QString>>{{"-v", "16", "-r", "0.5", "-start_number", "2", "-i", "%d.jpg", "-f",
                                      "avi", "-q:v", "2", "-c:v", "mpeg4", "-r", "1", "-y", "o.avi"}}));

    P raw;
    raw.setInputFrames("/f", "frame%04d.png");
    raw.setMovieName("out", P::AviUncompressed);
    raw.setFps(24);
    EXPECT_EQ(
        raw.getFFMPEGArguments(frames, "o.avi"),
        (QList<QList<QString>>{{"-v", "16", "-r", "24", "-start_number", "7", "-i", "%d.png", "-f", "avi",
                                "-q:v", "2", "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-y", "o.avi"}}));

    P gif;
    gif.setInputFrames("/f", "frame%04d.png");
    gif.setMovieName("out", P::AnimatedGif);
    gif.setFps(12.5f);
    EXPECT_EQ(
        gif.getFFMPEGArguments(frames, "o.gif"),
        (QList<QList<QString>>{
            {"-start_number", "7", "-i", "%d.png", "-vf", "palettegen=reserve_transparent=1", "palette.png"},
            {"-v", "16", "-r", "12.5", "-start_number", "7", "-i", "%d.png", "-i", "palette.png", "-lavfi",
             "paletteuse=alpha_threshold=128", "-gifflags", "-offsetting", "-y", "o.gif"}}));
}

TEST(NMovieCompressor, FiftyFramesBecomePlayableMovies) {
    ensureApp();
    if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "ffprobe is missing";
    QTemporaryDir frames, out;
    QList<int> numbers;
    for (int i = 1; i <= 50; ++i) numbers.append(i);
    writeFrames(frames.path(), numbers);

    for (P::MovieFormat format : {P::Mp4H264, P::AnimatedGif, P::AviMpeg4}) {
        SCOPED_TRACE(P::getExtension(format).toStdString());
        P p;
        p.setInputFrames(frames.path(), "frame%04d.png");
        p.setMovieName(out.filePath("walkthrough"), format);
        p.setFps(25);
        Observer observer;
        NMovieCompressor compressor(&observer);
        ASSERT_FALSE(compressor.ffmpegPath().isEmpty());
        ASSERT_TRUE(compressor.performCompression(p)) << compressor.errorString().toStdString();
        EXPECT_TRUE(compressor.errorString().isEmpty());
        EXPECT_EQ(countFrames(p.movieName()), 50);
        EXPECT_EQ(observer.calls.first(), "open Compressing movie");
        EXPECT_EQ(observer.calls.last(), "close");
    }
}

TEST(NMovieCompressor, GapsInTheNumberingDoNotCutTheMovieShort) {
    ensureApp();
    if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "ffprobe is missing";
    QTemporaryDir frames, out;
    writeFrames(frames.path(), {1, 2, 3, 10, 11, 30});
    P p;
    p.setInputFrames(frames.path(), "frame%04d.png");
    p.setMovieName(out.filePath("gaps"), P::Mp4H264);
    p.setFps(10);
    NMovieCompressor compressor;
    ASSERT_TRUE(compressor.performCompression(p)) << compressor.errorString().toStdString();
    EXPECT_EQ(countFrames(p.movieName()), 6);
}

TEST(NMovieCompressor, StartsFfmpegWithTheArgumentListInAPrivateFolder) {
    ensureApp();
    QTemporaryDir frames, out, tools;
    writeFrames(frames.path(), {4, 5});
    // A stand-in for ffmpeg that records its arguments and folder, and writes the output.
    const QString fake = tools.filePath("ffmpeg");
    touch(fake,
          "#!/bin/sh\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$RECORD\"\n"
          "ls >> \"$RECORD\"\n"
          "for last; do :; done\n"
          "printf movie > \"$last\"\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString record = tools.filePath("record.txt");
    qputenv("RECORD", record.toLocal8Bit());

    P p;
    p.setInputFrames(frames.path(), "frame%04d.png");
    p.setMovieName(out.filePath("name with spaces; $(rm -rf x)"), P::Mp4H264);
    NMovieCompressor compressor;
    compressor.setFfmpegPath(fake);
    MessageLog quiet;
    ASSERT_TRUE(compressor.performCompression(p)) << compressor.errorString().toStdString();
    qunsetenv("RECORD");

    QFile rec(record);
    ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(rec.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList args{"-v", "16",       "-r",   "30", "-start_number", "4",    "-i",       "%d.png",
                           "-f", "mp4",      "-q:v", "2",  "-c:v",          "h264", "-pix_fmt", "yuv420p",
                           "-y", "movie.mp4"};
    EXPECT_EQ(lines.mid(0, args.size()), args);
    EXPECT_EQ(lines.mid(args.size()), QStringList({"4.png", "5.png"}));  // the frames under their numbers
    QFile movie(p.movieName());
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    EXPECT_EQ(movie.readAll(), "movie");
}

TEST(NMovieCompressor, FailuresAreReportedAndLeaveTheOldMovie) {
    ensureApp();
    QTemporaryDir frames, out, tools;
    writeFrames(frames.path(), {1, 2, 3});
    const QString target = out.filePath("old.mp4");
    touch(target, "old movie");
    P p;
    p.setInputFrames(frames.path(), "frame%04d.png");
    p.setMovieName(target, P::Mp4H264);
    MessageLog quiet;

    NMovieCompressor missing;
    missing.setFfmpegPath(tools.filePath("nothing-here"));
    EXPECT_FALSE(missing.performCompression(p));
    EXPECT_TRUE(missing.errorString().contains("ffmpeg"));

    const QString failing = tools.filePath("ffmpeg");
    touch(failing, "#!/bin/sh\necho 'Unknown encoder' >&2\nexit 3\n");
    QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    NMovieCompressor broken;
    broken.setFfmpegPath(failing);
    EXPECT_FALSE(broken.performCompression(p));
    EXPECT_TRUE(broken.errorString().contains("exit code 3")) << broken.errorString().toStdString();
    EXPECT_TRUE(broken.errorString().contains("Unknown encoder"));

    Observer stop;
    stop.cancelAfter = 1;
    NMovieCompressor cancelled(&stop);
    EXPECT_FALSE(cancelled.performCompression(p));
    EXPECT_TRUE(cancelled.errorString().contains("cancelled"));

    P none = p;
    none.setInputFrames(frames.path(), "nothing%04d.png");
    NMovieCompressor empty;
    EXPECT_FALSE(empty.performCompression(none));
    EXPECT_FALSE(empty.errorString().isEmpty());

    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old movie");
}

// The movie is written as every file is: a pipe or a device in place, a link's file through it,
// a link to anything else refused, a full disk failing with the old movie kept; a replaced movie
// keeps its permissions, and a read-only one is refused.
TEST(NMovieCompressor, TheMovieOnDevicesPipesLinksAndAFullDisk) {
    ensureApp();
    QTemporaryDir frames, out, tools;
    writeFrames(frames.path(), {1, 2});
    const QString fake = tools.filePath("ffmpeg");
    touch(fake, "#!/bin/sh\nfor last; do :; done\nprintf 'the movie' > \"$last\"\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    MessageLog quiet;
    QString error;
    const auto make = [&](const QString& target) {
        P p;
        p.setInputFrames(frames.path(), "frame%04d.png");
        p.setMovieName(target, P::Mp4H264);
        NMovieCompressor compressor;
        compressor.setFfmpegPath(fake);
        const bool made = compressor.performCompression(p);
        error = compressor.errorString();
        return made;
    };
    special_targets::expect_kept(out.path().toStdString(), "movie.mp4",
                                 [&](const std::string& path) { return make(QString::fromStdString(path)); });

    const QString kept = out.filePath("private.mp4");
    touch(kept, "old movie");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_TRUE(make(kept)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const QString locked = out.filePath("locked.mp4");
    touch(locked, "old movie");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    EXPECT_FALSE(make(locked));
    EXPECT_TRUE(error.contains("locked.mp4")) << error.toStdString();
    EXPECT_TRUE(error.contains("read-only")) << error.toStdString();
    QFile old(locked);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old movie");
}
