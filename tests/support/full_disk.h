#pragma once
// Saves onto a full disk. Two ways: a file size limit of the process (always possible: every
// write to a regular file then fails as on a full disk), and, when the test runs as root, a small
// tmpfs that is really full.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "small_disk.h"

namespace full_disk {

using size_limit = small_disk::file_size_limit;

// A 64 KiB tmpfs over a private folder, unmounted at the end.
class small_tmpfs {
public:
    small_tmpfs() {
        if (geteuid() != 0) {
            reason_ = "needs root to mount a tmpfs";
            return;
        }
        if (!dir_.isValid() ||
            mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=64k") != 0) {
            reason_ = "could not mount a tmpfs";
            return;
        }
        mounted_ = true;
    }
    ~small_tmpfs() {
        if (mounted_) umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const char* reason() const { return reason_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Takes up every free byte.
    bool fill() const {
        QFile filler(dir_.filePath(".filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    const char* reason_ = "";
};

inline QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// `save` writes the file at the given path and reports success. On a disk that takes no more
// bytes it must report failure and leave the old file as it was, with nothing left beside it.
using save_function = std::function<bool(const QString& path)>;

inline void expect_fails_with_size_limit(const QString& folder, const QString& name,
                                         const save_function& save) {
    const QString path = QDir(folder).filePath(name);
    const QByteArray old = QByteArray("an old file that must survive\n").repeated(64);
    ASSERT_TRUE(put(path, old));
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    bool saved = true;
    {
        size_limit limit(0);
        ASSERT_TRUE(limit.active());
        saved = save(path);
    }
    EXPECT_FALSE(saved) << "a save onto a full disk reported success: " << name.toStdString();
    EXPECT_EQ(bytes_of(path), old) << name.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before) << name.toStdString();
}

// The same on a real, full tmpfs (see SOLMERE_NEED_TMPFS).
inline void expect_fails_on_full_tmpfs(const small_tmpfs& disk, const QString& name,
                                       const save_function& save) {
    const QString path = disk.filePath(name);
    const QByteArray old = QByteArray("an old file that must survive\n").repeated(64);
    ASSERT_TRUE(put(path, old));
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(save(path)) << "a save onto a full disk reported success: " << name.toStdString();
    EXPECT_EQ(bytes_of(path), old) << name.toStdString();
    QFile::remove(disk.filePath(".filler"));
}

}  // namespace full_disk

// Skips the test with the reason when no full tmpfs can be had.
#define SOLMERE_NEED_TMPFS(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << "full-disk test on a real tmpfs skipped: " << (disk).reason()
