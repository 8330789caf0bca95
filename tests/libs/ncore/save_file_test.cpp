#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "full_disk.h"

namespace {

TEST(SaveFile, WritesTheWholeFileAndReplacesTheOldOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(full_disk::put(path, "old and longer than the new one"));
    NSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Text));
    {
        QTextStream out(file.device());
        out << "new\n";
    }
    EXPECT_TRUE(file.write(QByteArray("more\n")));
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(full_disk::bytes_of(path), QByteArray("new\nmore\n"));

    QString error;
    EXPECT_TRUE(NSaveFile::save(path, "whole", &error));
    EXPECT_EQ(full_disk::bytes_of(path), QByteArray("whole"));
    EXPECT_FALSE(NSaveFile::save(dir.filePath("no/such/folder/x"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SaveFile, AFailedOrCancelledSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(full_disk::put(path, "old"));
    {
        NSaveFile file(path);
        ASSERT_TRUE(file.open());
        file.write(QByteArray("new"));
        file.fail("the caller found a fault");
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.errorString(), QString("the caller found a fault"));
    }
    {
        NSaveFile file(path);
        ASSERT_TRUE(file.open());
        file.write(QByteArray("new"));
        file.cancel();
    }
    {
        NSaveFile file(path);  // dropped without commit
        ASSERT_TRUE(file.open());
        file.write(QByteArray("new"));
    }
    EXPECT_EQ(full_disk::bytes_of(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// Small writes stay in the buffer until the last flush: that flush failing must fail the save.
TEST(SaveFile, AFullDiskFailsTheSave) {
    QTemporaryDir dir;
    for (const int size : {10, 100000}) {
        const QByteArray data(size, 'n');
        full_disk::expect_fails_with_size_limit(dir.path(), QString("f%1").arg(size),
                                                [&](const QString& path) {
                                                    QString error;
                                                    const bool ok = NSaveFile::save(path, data, &error);
                                                    EXPECT_TRUE(ok || !error.isEmpty());
                                                    return ok;
                                                });
    }
}

TEST(SaveFile, AFullTmpfsFailsTheSave) {
    full_disk::small_tmpfs disk;
    SOLMERE_NEED_TMPFS(disk);
    full_disk::expect_fails_on_full_tmpfs(
        disk, "f", [](const QString& path) { return NSaveFile::save(path, QByteArray(100, 'n')); });
}

}  // namespace

namespace {

TEST(FileCheck, OnlyRegularFilesPass) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    const QString fifo = dir.filePath("pipe");
    ASSERT_TRUE(full_disk::put(file, "x"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString reason;
    EXPECT_TRUE(NFileCheck::isRegularFile(file, &reason));
    const struct {
        QString path;
        const char* says;
    } refused[] = {{fifo, "is a FIFO"},
                   {dir.path(), "is a folder"},
                   {"/dev/null", "is a device"},
                   {dir.filePath("none"), "No such file"}};
    for (const auto& r : refused) {
        EXPECT_FALSE(NFileCheck::isRegularFile(r.path, &reason)) << r.path.toStdString();
        EXPECT_TRUE(reason.contains(r.says)) << reason.toStdString();
        EXPECT_TRUE(reason.startsWith(r.path)) << reason.toStdString();
    }
}

}  // namespace
