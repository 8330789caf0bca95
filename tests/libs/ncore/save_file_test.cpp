#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <thread>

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

// A pair replaced together: both finished before either is committed, so that the second's failure
// leaves the first's older file as it was; a finished file replaces nothing until its commit.
TEST(SaveFile, FinishedFilesReplaceNothingUntilCommitted) {
    QTemporaryDir dir;
    const QString first = dir.filePath("a.mtl"), second = dir.filePath("a.obj");
    ASSERT_TRUE(full_disk::put(first, "old a") && full_disk::put(second, "old b"));
    {
        NSaveFile a(first), b(second);
        ASSERT_TRUE(a.open() && a.write(QByteArray("new a")) && a.finish());
        EXPECT_EQ(full_disk::bytes_of(first), QByteArray("old a"));
        ASSERT_TRUE(b.open() && b.write(QByteArray("new b")));
        b.fail("the second went wrong");
        EXPECT_FALSE(b.finish());
        EXPECT_FALSE(b.commit());
    }  // the finished first goes uncommitted
    EXPECT_EQ(full_disk::bytes_of(first), QByteArray("old a"));
    EXPECT_EQ(full_disk::bytes_of(second), QByteArray("old b"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.mtl", "a.obj"}));

    NSaveFile a(first);
    ASSERT_TRUE(a.open() && a.write(QByteArray("new a")) && a.finish());
    EXPECT_TRUE(a.commit()) << a.errorString().toStdString();
    EXPECT_EQ(full_disk::bytes_of(first), QByteArray("new a"));
    // On a full disk the finish fails, and so does the commit.
    full_disk::expect_fails_with_size_limit(dir.path(), "full", [](const QString& path) {
        NSaveFile file(path);
        const bool finished = file.open() && file.write(QByteArray("x")) && file.finish();
        EXPECT_FALSE(file.errorString().isEmpty() && !finished);
        return file.commit() || finished;
    });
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

// Devices and pipes are written in place, never replaced; a link writes the file it names and
// only that; a pipe nobody reads fails after the wait with the reason.
TEST(SaveFile, DevicesPipesAndLinksAreWrittenWhereTheyLead) {
    QTemporaryDir dir;
    const QString null = dir.filePath("null");
    const bool device = ::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (device) {
        QString error;
        EXPECT_TRUE(NSaveFile::save(null, QByteArray(1 << 20, 'x'), &error)) << error.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(null).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    }

    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile in(pipe);
        if (in.open(QIODevice::ReadOnly)) received = in.readAll();
    });
    {
        NSaveFile file(pipe);
        ASSERT_TRUE(file.open(QIODevice::Text)) << file.errorString().toStdString();
        QTextStream out(file.device());
        out << "through the pipe\n";
        out.flush();
        EXPECT_TRUE(file.commit()) << file.errorString().toStdString();
    }
    reader.join();
    EXPECT_EQ(received, QByteArray("through the pipe\n"));

    NSaveFile::setPipeWait(std::chrono::milliseconds(200));
    QString error;
    EXPECT_FALSE(NSaveFile::save(pipe, "nobody reads", &error));
    NSaveFile::setPipeWait(std::chrono::seconds(10));
    EXPECT_EQ(error, QString("no reader opened the pipe within 0.2 s"));

    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    const QString real = dir.filePath("elsewhere/real.txt");
    ASSERT_TRUE(full_disk::put(real, "old"));
    ASSERT_TRUE(QFile::link(real, dir.filePath("link.txt")));
    EXPECT_TRUE(NSaveFile::save(dir.filePath("link.txt"), "new", &error)) << error.toStdString();
    EXPECT_EQ(full_disk::bytes_of(real), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.txt")).isSymLink());

    for (const QString& to : {pipe, device ? null : dir.path()}) {
        const QString link = dir.filePath("to-" + QFileInfo(to).fileName());
        ASSERT_TRUE(QFile::link(to, link));
        EXPECT_FALSE(NSaveFile::save(link, "x", &error)) << to.toStdString();
        EXPECT_TRUE(error.startsWith("it is a symbolic link to ")) << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    const QStringList expected = device ? QStringList{"link.txt", "null", "pipe", "to-null", "to-pipe"}
                                        : QStringList{"link.txt", "pipe", "to-pipe"};
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
    EXPECT_EQ(QDir(dir.filePath("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"real.txt"});
}

TEST(SaveFile, ChosenPermissionsReplaceTheOldFilesOwn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("private.txt");
    ASSERT_TRUE(full_disk::put(path, "old"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    NSaveFile keep(path);
    ASSERT_TRUE(keep.open());
    ASSERT_TRUE(keep.write(QByteArray("kept")) && keep.commit());
    const auto mode = [&path] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
    };
    EXPECT_EQ(mode(), 0644u);
    NSaveFile chosen(path);
    ASSERT_TRUE(chosen.open());
    ASSERT_TRUE(chosen.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(chosen.write(QByteArray("private")) && chosen.commit());
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(full_disk::bytes_of(path), QByteArray("private"));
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
