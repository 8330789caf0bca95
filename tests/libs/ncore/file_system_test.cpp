// The file-system interface on the disk and in memory, and the whole-file handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "NDiskFileSystem.h"
#include "NFileHandler.h"
#include "NInMemoryFileSystem.h"
#include "special_targets.h"
#include "test_support.h"

namespace {

using FS = NFileSystemInterface;

QStringList leaf_names(const std::list<FS::FileInfo>& entries) {
    QStringList names;
    for (const FS::FileInfo& e : entries) names.append(FS::leafNameOf(e.path));
    return names;
}

void put(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(PathText, Table) {
    struct Case {
        QString got, want;
    };
    const Case cases[] = {
        {FS::leafNameOf("a/b/"), "b"},
        {FS::leafNameOf("C:/"), "C:"},
        {FS::leafNameOf("/"), ""},
        {FS::baseNameOf(".hidden"), ""},
        {FS::baseNameOf("/"), ""},
        {FS::suffixOf("x.TAR.GZ"), "gz"},
        {FS::completeSuffixOf("x.TAR.GZ"), "TAR.GZ"},
        {FS::suffixOf("a.b/c"), ""},
        {FS::completeSuffixOf("a.b/c"), ""},
        {FS::parentFolderOf("/a"), ""},
        {FS::parentFolderOf("/"), ""},
        {FS::pathJoin(QList<QString>{}), ""},
        {FS::pathJoin("", "x"), "x"},
        {FS::pathJoin("a", ""), "a/"},
        {FS::relativePath("/data", "/data/sub/f"), "sub/f"},
        {FS::relativePath("/data", "/data"), ""},
        {FS::relativePath("/data", "/other/x"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.want.toStdString();
    EXPECT_TRUE(FS::isPathUnder("/data2/x", "/data"));  // a text prefix, as documented
    EXPECT_FALSE(FS::isPathUnder("/Data/x", "/data"));
}

TEST(DiskFileSystem, ListsCopiesAndMakesFolders) {
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    for (const char* name : {"b.txt", "A.txt", "c.TXT", ".h.txt", "README.TXT"}) put(root + "/" + name);
    ASSERT_TRUE(QDir(root).mkdir("sub"));
    NDiskFileSystem fs;

    const auto files = fs.listFileEntries(root, {"*.txt"});
    EXPECT_EQ(leaf_names(files), QStringList({".h.txt", "A.txt", "b.txt", "c.TXT", "README.TXT"}));
    for (const FS::FileInfo& e : files) EXPECT_EQ(e.path, root + "/" + FS::leafNameOf(e.path));

    const auto all = fs.listFileAndDirectoryEntries(root, {"*.none"});
    ASSERT_EQ(all.size(), 1u) << "a filter excluding every file still leaves the folders";
    EXPECT_TRUE(all.front().isDir);
    EXPECT_EQ(leaf_names(fs.listFileAndDirectoryEntries(root, {"b.txt"})), QStringList({"b.txt", "sub"}));

    put(root + "/target.txt", "old");
    EXPECT_FALSE(fs.copyFile(root + "/b.txt", root + "/target.txt"));
    QFile target(root + "/target.txt");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "old");
    EXPECT_FALSE(fs.mkdir(root + "/a/b"));
    EXPECT_TRUE(fs.fileExists(root, "readme.txt", FS::No));
    EXPECT_FALSE(fs.fileExists(root, "readme.txt", FS::Yes));

    const QString zip = root + "/empty.zip";
    EXPECT_TRUE(fs.createZip({}, zip, std::nullopt));
    EXPECT_EQ(QFileInfo(zip).size(), 0);
}

TEST(DiskFileHandler, ReadsWritesAndSaysWhatFailed) {
    QTemporaryDir dir;
    NDiskFileHandler handler;
    MessageLog log;
    EXPECT_FALSE(handler.readFile(dir.filePath("missing.bin")).has_value());
    ASSERT_FALSE(log.messages().isEmpty());
    EXPECT_TRUE(log.messages().last().contains("Cannot read file, it does not exist:"))
        << log.messages().last().toStdString();

    const QString deep = dir.filePath("a/b/c/file.bin");
    EXPECT_TRUE(handler.writeFile(deep, "bytes"));
    EXPECT_EQ(handler.readFile(deep).value_or(""), "bytes");

    // A write that cannot happen keeps the old file.
    const QString blocked = dir.filePath("blocked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("blocked"));
    EXPECT_FALSE(handler.writeFile(blocked, "x")) << "a folder stands where the file would go";
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(InMemoryFileSystem, FoldersFollowFilesAndFiltersIgnoreCase) {
    NInMemoryFileSystem fs;
    fs.createFile("data/sub/a.txt", QByteArray("alpha"));
    fs.createFile("data/sub/b.Txt", QByteArray("beta"));
    fs.createFile("data/sub/noext", QByteArray());
    fs.createFile("data/sub/x.tar.gz", QByteArray());
    fs.createFile("/x", QByteArray());
    EXPECT_TRUE(fs.isDirectory("data"));
    EXPECT_TRUE(fs.isDirectory("data/sub"));
    EXPECT_FALSE(fs.isDirectory("/"));
    EXPECT_EQ(fs.temporaryFolderPath(), "Temp");

    struct Case {
        QString filter;
        QStringList want;
    };
    const Case cases[] = {
        {"*.TXT", {"a.txt", "b.Txt"}},
        {"*.*", {"a.txt", "b.Txt", "x.tar.gz"}},
        {"*.", {"noext"}},
        {"A.TXT", {"a.txt"}},
        {"a*", {}},
        {"*.tar.gz", {}},
    };
    for (const Case& c : cases) {
        QStringList got = leaf_names(fs.listFileEntries("data/sub", {c.filter}));
        got.sort();
        EXPECT_EQ(got, c.want) << c.filter.toStdString();
    }
}

TEST(InMemoryFileSystem, RemovingAndRenamingFolders) {
    NInMemoryFileSystem fs;
    fs.createFile("data/sub/a.txt", QByteArray("a"));
    fs.createFile("data2/keep.txt", QByteArray("k"));
    EXPECT_FALSE(fs.rmdir("data")) << "a folder below";
    fs.createFolder("data3/sub");
    EXPECT_FALSE(fs.rmdir("data3"));

    NInMemoryFileSystem copy = fs;
    EXPECT_TRUE(copy.rename("data", "d"));
    EXPECT_TRUE(copy.exists("d/sub/a.txt"));
    EXPECT_TRUE(copy.isDirectory("d/sub"));
    EXPECT_FALSE(copy.exists("data/sub/a.txt"));
    EXPECT_TRUE(fs.exists("data/sub/a.txt")) << "a rename in a copy stays in the copy";

    EXPECT_TRUE(fs.rmdirRecursively("data"));
    EXPECT_FALSE(fs.exists("data/sub/a.txt"));
    EXPECT_TRUE(fs.exists("data2/keep.txt"));
    fs.createFolder("empty");
    EXPECT_TRUE(fs.rmdir("empty")) << "a sibling with a longer name does not count";
}

TEST(InMemoryFileSystem, WrittenBytesAreSharedWithCopies) {
    NInMemoryFileSystem fs;
    fs.createFile("f.bin", QByteArray("old"));
    NInMemoryFileSystem copy = fs;
    {
        auto out = fs.openFileForWriting("f.bin");
        ASSERT_TRUE(out && out->isOpen());
        out->write("new bytes");
    }
    auto in = fs.openFile("f.bin");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->readAll(), "new bytes");
    auto shared = copy.openFile("f.bin");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->readAll(), "new bytes");
}

}  // namespace

// Files opened for writing on the disk are written as every file is: onto a pipe or a device in
// place, through a link to a file, not through a link to anything else, and a full disk keeps the
// older file.
TEST(DiskFileSystem, FilesOpenedForWritingOnDevicesPipesLinksAndAFullDisk) {
    QTemporaryDir root;
    NDiskFileSystem fs;
    special_targets::expect_kept(root.path().toStdString(), "f.bin", [&](const std::string& target) {
        auto out = fs.openFileForWriting(QString::fromStdString(target));
        if (!out) return false;
        const bool written = out->write("new bytes") == 9;
        // A failed commit at the close leaves its reason.
        const QString before = out->errorString();
        out->close();
        return written && out->errorString() == before;
    });

    // A copy never goes over an existing name, and a full disk leaves nothing behind.
    put(root.filePath("source.bin"), QByteArray(5000, 's'));
    const QString copy = root.filePath("copy.bin");
    {
        small_disk::file_size_limit full(0);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(fs.copyFile(root.filePath("source.bin"), copy));
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
    ASSERT_TRUE(fs.copyFile(root.filePath("source.bin"), copy));
    QFile made(copy);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray(5000, 's'));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root.filePath("link.bin")).constData()), 0);
    EXPECT_FALSE(fs.copyFile(root.filePath("source.bin"), root.filePath("link.bin")));
    EXPECT_TRUE(QFileInfo(root.filePath("link.bin")).isSymLink());
}
