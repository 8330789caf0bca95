/*
 * Plays the renderer by hand against a movie manager and checks what ends up on disk, in the
 * recorded message boxes and in the opened URLs. The fixture builds the manager around a HandJob
 * and keeps that job's emitter, so a test sends numbered frames with sendFrames() and ends the job
 * by emitting renderJobFinished(). Frames are first stored as PNG files in a folder of the
 * manager's own; the end of the job turns them into the movie and removes the folder, whether or
 * not the movie could be made. The manager and emitter must exist before frames are sent or the
 * time row is read, which is what make() is for.
 */
#include "movie_image_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "frame_feed.h"
#include "info_widget.h"
#include "location_settings.h"
#include "tool_containers.h"
#include "vorn/scene.h"

using namespace render_output;
using render_output_test::block;
using render_output_test::HandJob;
using render_output_test::OpenedUrls;
using render_output_test::RecordingPrompts;
using render_output_test::sendFrame;

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

class Movie : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        auto owned = std::make_unique<RecordingPrompts>();
        prompts = owned.get();
        // install() takes ownership, so the raw pointer is fetched before the move. It only
        // borrows the recorder and must not be used once TearDown() has installed null.
        user_prompts::install(std::move(owned));
        // The time rows expected below start with "June" because of this month; it has to be set
        // before a manager is built from the location.
        location.month = 6;
    }
    void TearDown() override {
        // The manager goes first, while the recorder is still installed, so that its destruction
        // does not run without the test's prompts.
        manager.reset();
        user_prompts::install(nullptr);
    }

    // A movie of `seconds` at `fps` from 08:00 to 16:00 into `path`.
    void make(const QString& path, int fps, int seconds) {
        // movie_job_parameters refers to the caller's path instead of copying it, so the string
        // lives in the fixture, where it outlasts the manager.
        moviePath = path;
        const movie_job_parameters movie{moviePath, fps, seconds, 8, 16, 0, 0, 0.5f};
        auto handJob = std::make_unique<HandJob>();
        // Taken before the job is moved into the manager, after which handJob is null.
        emitter = handJob->emitter;
        manager =
            std::make_unique<MovieImageManager>(1, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, location,
                                                kWidth, kHeight, std::move(handJob), QImage(), movie);
        // A copy, because frameFolder() turns empty when the job ends; the tests need the old path
        // to see that the folder is gone.
        folder = manager->frameFolder();
        ASSERT_FALSE(folder.isEmpty());
    }
    void sendFrames(int first, int last) {
        // Frame numbers start at 1 while the files start at 0, so frame 1 becomes 0.png. The value
        // grows with the number (0.02 for frame 1, 1.0 for frame 50), which gives each frame its
        // own brightness.
        for (int k = first; k <= last; ++k) sendFrame(*emitter, k, kWidth, kHeight, 0.02f * float(k));
    }
    // Reads the time as the user would see it: a fresh panel is filled for the manager's active
    // index, and its row 2 holds the month and time.
    QString timeRow() const {
        InfoWidget info;
        manager->updateInfo(info, manager->activeImageIndex());
        return info.rowValue(2);
    }

    QTemporaryDir out;
    location_settings location;
    RecordingPrompts* prompts = nullptr;
    QString moviePath;
    // Shared with the job, so it stays usable after the manager and the job inside it are
    // destroyed.
    std::shared_ptr<RenderJobOutputEmitter> emitter;
    std::unique_ptr<MovieImageManager> manager;
    QString folder;
};

}  // namespace

TEST_F(Movie, FramesBecomeFilesAndAMovie) {
    OpenedUrls opened;
    make(out.filePath("daylight.avi"), 25, 2);
    // 25 frames a second for 2 seconds.
    EXPECT_EQ(manager->frameCount(), 50);
    // A name that does not end in .mp4 gets the ending appended, not swapped; "m.mp4" in the next
    // test stays as it is.
    EXPECT_EQ(manager->movieFile(), out.filePath("daylight.avi.mp4"));
    // A private folder of its own.
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("pelk_movie_")));
    for (const QFile::Permission p :
         {QFile::ReadGroup, QFile::WriteGroup, QFile::ReadOther, QFile::WriteOther})
        EXPECT_FALSE(QFileInfo(folder).permissions().testFlag(p));

    QSignalSpy begun(manager.get(), &CameraImageManager::beginRenderingImage);
    QSignalSpy done(manager.get(), &CameraImageManager::doneRenderingImage);
    QSignalSpy all(manager.get(), &CameraImageManager::doneRenderingAllImages);
    QSignalSpy active(manager.get(), &CameraImageManager::newActiveImage);
    sendFrames(1, 1);
    EXPECT_EQ(timeRow(), QStringLiteral("June at 08:09"));  // 8 hours / 50 = 576 s a frame
    sendFrames(2, 50);
    // The time follows the number of frames received: index 50 times 576 s is 28800 s, the full 8
    // hours after 08:00. The first frame's 9 min 36 s is cut to 08:09, not rounded.
    EXPECT_EQ(timeRow(), QStringLiteral("June at 16:00"));
    EXPECT_EQ(begun.count(), 50);
    EXPECT_EQ(done.count(), 50);
    EXPECT_EQ(manager->activeImageIndex(), 50u);
    // While the job runs no picture can be chosen or counts as ready, although its frame file has
    // been written.
    EXPECT_FALSE(manager->isImageReady(0));
    EXPECT_FALSE(manager->setActiveImage(3));

    QStringList expected;
    for (int i = 0; i < 50; ++i) expected << QStringLiteral("%1.png").arg(i);
    QStringList files = QDir(folder).entryList(QDir::Files);
    // Both lists go through the same plain string sort, which puts 10.png before 2.png. The
    // comparison is then about which files exist, not about the order QDir lists them in.
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    // The file of the fiftieth and last frame.
    const QImage frame(QDir(folder).filePath(QStringLiteral("49.png")));
    EXPECT_EQ(frame.size(), QSize(kWidth, kHeight));

    emit emitter->renderJobFinished();
    EXPECT_EQ(all.count(), 1);
    EXPECT_TRUE(manager->isFinished());
    EXPECT_TRUE(manager->isImageReady(7));
    EXPECT_GT(QFileInfo(out.filePath("daylight.avi.mp4")).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(manager->frameFolder().isEmpty());
    // The folder that holds the movie is opened, not the movie itself.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(out.path())});
    EXPECT_TRUE(prompts->boxes.isEmpty());

    EXPECT_TRUE(manager->setActiveImage(3));
    // The spy has watched since before the first frame, so a count of 1 also shows that the 50
    // arriving frames did not announce a new active picture.
    EXPECT_EQ(active.count(), 1);
    // The window keeps one picture, the last frame: Save writes it once, not as 51 numbered
    // copies of it.
    EXPECT_EQ(manager->imageCount(), 1u);
}

TEST_F(Movie, OffersNeitherMeasurementsNorOverviewNorLegend) {
    make(out.filePath("m.mp4"), 1, 1);
    EXPECT_EQ(manager->movieFile(), out.filePath("m.mp4"));
    EXPECT_FALSE(manager->isMeasurable());
    EXPECT_FALSE(manager->hasOverview());
    EXPECT_TRUE(manager->overviewPicture().cells.empty());
    const LegendDescription legend = manager->legendDescription();
    EXPECT_EQ(legend.mode, int(NoMapping));
    EXPECT_TRUE(legend.title.isEmpty());
    ToolboxWidget box;
    manager->setupTools(box);
    EXPECT_TRUE(box.tools().isEmpty());
    EXPECT_EQ(manager->imageCount(), 0u);
    EXPECT_EQ(manager->activeImageIndex(), 0u);
    // No frame has arrived, so index 0 stands for the start of the time range.
    EXPECT_EQ(timeRow(), QStringLiteral("June at 08:00"));
}

TEST_F(Movie, AFailedCompressionLeavesNoFramesAndSaysWhy) {
    OpenedUrls opened;
    // Its folder is a file, so the movie cannot be written.
    QFile blocker(out.filePath("taken"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = out.filePath("taken/clip.mp4");
    make(path, 2, 1);
    QSignalSpy all(manager.get(), &CameraImageManager::doneRenderingAllImages);
    sendFrames(1, 2);
    // Makes sure both frames were on disk, so that the missing folder below shows a removal.
    ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    emit emitter->renderJobFinished();
    // The end of the job is announced on failure too; a listener cannot take this signal as a sign
    // that the movie exists.
    EXPECT_EQ(all.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(opened.urls.isEmpty());
    ASSERT_EQ(prompts->boxes.size(), 1);
    EXPECT_TRUE(prompts->boxes[0].text.contains(QStringLiteral("clip.mp4")))
        << prompts->boxes[0].text.toStdString();
}

TEST_F(Movie, AFrameThatCannotBeWrittenFailsTheMovieNamingTheFrame) {
    OpenedUrls opened;
    const QString path = out.filePath("gap.mp4");
    make(path, 3, 1);
    // The second frame's file is taken by a folder.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("1.png")));
    QSignalSpy all(manager.get(), &CameraImageManager::doneRenderingAllImages);
    sendFrames(1, 3);
    emit emitter->renderJobFinished();
    EXPECT_EQ(all.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a movie with a gap was made";
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(opened.urls.isEmpty());
    ASSERT_EQ(prompts->boxes.size(), 1);
    const std::string text = prompts->boxes[0].text.toStdString();
    EXPECT_NE(text.find("gap.mp4"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 2 could not be written"), std::string::npos) << text;
}

// Without a folder for its frames (the temporary folder cannot take one, or TMPDIR names a folder
// that does not exist) the rendered movie is not made, and the box says so and why, where the job
// ended as if it were; no folder is made in the current folder instead.
TEST_F(Movie, NoFolderForTheFramesFailsTheMovieAndSaysWhy) {
    const QString file = out.filePath("not a folder");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString missing = out.filePath("gone/tmp");
    QTemporaryDir current;
    ASSERT_TRUE(current.isValid());
    const QString caller = QDir::currentPath();
    // A null result means the variable was unset, which differs from set but empty; the two are
    // restored differently below.
    const QByteArray saved = qgetenv("TMPDIR");
    for (const QString& tmpdir : {file, missing}) {
        OpenedUrls opened;
        // The recorder serves both rounds, so the box of the first must go before the second is
        // counted.
        prompts->boxes.clear();
        qputenv("TMPDIR", QFile::encodeName(tmpdir));
        // An empty folder as the current one: a frame folder made there by a relative path would
        // show up in it.
        ASSERT_TRUE(QDir::setCurrent(current.path()));
        moviePath = out.filePath("lost.mp4");
        const movie_job_parameters movie{moviePath, 2, 1, 8, 16, 0, 0, 0.5f};
        auto handJob = std::make_unique<HandJob>();
        emitter = handJob->emitter;
        manager =
            std::make_unique<MovieImageManager>(1, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, location,
                                                kWidth, kHeight, std::move(handJob), QImage(), movie);
        // The environment matters only while the manager is constructed. It is put back before the
        // checks, so a failing one cannot leave a changed current folder or TMPDIR to later tests.
        QDir::setCurrent(caller);
        if (saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
        EXPECT_TRUE(manager->frameFolder().isEmpty()) << tmpdir.toStdString();
        EXPECT_TRUE(QDir(current.path()).isEmpty()) << tmpdir.toStdString();
        QSignalSpy all(manager.get(), &CameraImageManager::doneRenderingAllImages);
        sendFrames(1, 2);
        emit emitter->renderJobFinished();
        EXPECT_EQ(all.count(), 1);
        EXPECT_FALSE(QFileInfo::exists(moviePath));
        EXPECT_TRUE(opened.urls.isEmpty());
        ASSERT_EQ(prompts->boxes.size(), 1) << tmpdir.toStdString();
        const std::string text = prompts->boxes[0].text.toStdString();
        EXPECT_NE(text.find("lost.mp4"), std::string::npos) << text;
        EXPECT_NE(text.find(QDir::toNativeSeparators(tmpdir).toStdString()), std::string::npos) << text;
        // Destroyed before the next round assigns moviePath, which this manager's parameters refer
        // to.
        manager.reset();
    }
}

TEST_F(Movie, AJobWithoutFramesMakesNoMovie) {
    OpenedUrls opened;
    make(out.filePath("none.mp4"), 4, 1);
    QSignalSpy all(manager.get(), &CameraImageManager::doneRenderingAllImages);
    emit emitter->renderJobFinished();
    EXPECT_EQ(all.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(out.filePath("none.mp4")));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(opened.urls.isEmpty());
    // A job that ends without a single frame is not reported as a failure: no box, no movie, and
    // the frame folder is still removed.
    EXPECT_TRUE(prompts->boxes.isEmpty());
}

TEST_F(Movie, AStoppedJobsFramesGoWithTheManager) {
    make(out.filePath("stopped.mp4"), 4, 1);
    sendFrames(1, 2);
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("1.png"))));
    // Destroyed without renderJobFinished(), as when a job is stopped; the destructor alone has to
    // remove the folder and its files.
    manager.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The task may still send to the emitter it shares.
    sendFrames(3, 3);
    emit emitter->renderJobFinished();
}

TEST_F(Movie, StrayBlocksAreDroppedOrClipped) {
    make(out.filePath("blocks.mp4"), 1, 1);
    // No frame has begun yet, so this block has nowhere to go and the buffer stays black.
    emit emitter->putBlock(block(0, 0, kWidth, kHeight, 5.0f), 0.5f);
    // The reference is kept across the later blocks, so the checks rely on the manager writing
    // into this same vector.
    const std::vector<Rgb>& f = *manager->measureData(0).pixels;
    EXPECT_EQ(f.front()[0], 0.0f);
    emit emitter->renderingFrame(1);
    // Starts at column 14 of row 11, so of its 4 by 4 pixels only columns 14 and 15 of that last
    // row lie inside the picture.
    emit emitter->putBlock(block(kWidth - 2, kHeight - 1, 4, 4, 2.0f), 0.5f);
    RenderOutputImageBlock shortBlock = block(0, 0, kWidth, 2, 3.0f);
    // Claims 16 by 2 pixels but carries two; only those two may be copied, so index 2 stays black.
    shortBlock.pixels.resize(2);
    emit emitter->putBlock(shortBlock, 0.6f);
    // Index 191 is column 15 of row 11, inside the clipped block; index 189 is column 13, just
    // left of it.
    EXPECT_EQ(f[std::size_t(kHeight * kWidth - 1)][0], 2.0f);
    EXPECT_EQ(f[std::size_t(kHeight * kWidth - 3)][0], 0.0f);
    EXPECT_EQ(f[1][0], 3.0f);
    EXPECT_EQ(f[2][0], 0.0f);
    // A new frame starts black.
    emit emitter->renderingFrame(2);
    EXPECT_EQ(f[1][0], 0.0f);
}

TEST_F(Movie, FollowsTheRenderersGamma) {
    make(out.filePath("gamma.mp4"), 1, 1);
    sendFrames(1, 1);
    const QImage before = manager->image(0).image;
    vornOptions options;
    options.gamma = 1.0f;
    emit emitter->newRenderOptions(&options);
    // The stored pixels are mapped again with the new gamma, without another frame. Frame 1 has
    // the value 0.02; pure black would look the same under either gamma.
    EXPECT_NE(manager->image(0).image, before);
}
