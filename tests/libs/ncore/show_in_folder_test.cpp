#include <NCoreUtils.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "test_support.h"

namespace {

// Records what showInFolder asks of the desktop.
class RecordingLauncher : public vorn::FileBrowserLauncher {
public:
    explicit RecordingLauncher(bool fileManagerAnswers) : answers(fileManagerAnswers) {}
    bool showItems(const QStringList& urls) override {
        shown.append(urls);
        return answers;
    }
    bool openFolder(const QString& path) override {
        opened.append(path);
        return true;
    }
    bool answers;
    QList<QStringList> shown;
    QStringList opened;
};

class ShowInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { vorn::setFileBrowserLauncher(nullptr); }
    std::shared_ptr<RecordingLauncher> install(bool answers) {
        auto launcher = std::make_shared<RecordingLauncher>(answers);
        vorn::setFileBrowserLauncher(launcher);
        return launcher;
    }
    QTemporaryDir dir;
};

TEST_F(ShowInFolder, FolderIsOpenedItself) {
    auto launcher = install(true);
    vorn::showInFolder(dir.path());
    EXPECT_TRUE(launcher->shown.isEmpty());
    EXPECT_EQ(launcher->opened, QStringList{QDir::toNativeSeparators(dir.path())});
}

TEST_F(ShowInFolder, FileOrMissingPathIsShownSelected) {
    // Characters a shell would act on reach the file manager as they are.
    const QString file = dir.filePath("a b;$(touch x)'\".txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const QString& path : {file, dir.filePath("missing.txt")}) {
        auto launcher = install(true);
        vorn::showInFolder(path);
        ASSERT_EQ(launcher->shown.size(), 1);
        EXPECT_EQ(launcher->shown[0], QStringList{QUrl::fromLocalFile(path).toString()});
        EXPECT_EQ(QUrl(launcher->shown[0][0]).toLocalFile(), path);
        EXPECT_TRUE(launcher->opened.isEmpty());
    }
}

TEST_F(ShowInFolder, WithoutFileManagerTheFolderIsOpened) {
    auto launcher = install(false);
    const QString path = dir.filePath("missing.txt");
    vorn::showInFolder(path);
    EXPECT_EQ(launcher->shown.size(), 1);
    EXPECT_EQ(launcher->opened, QStringList{QDir::toNativeSeparators(dir.path())});
}

}  // namespace
