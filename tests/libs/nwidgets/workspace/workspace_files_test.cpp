#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include "workspacefiles.h"

namespace {

QString writeText(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

TEST(WorkSpaceFiles, ExportIsByteExactAndReadsBack) {
    const WorkSpaceFileContent zonen{{"wsid7"}, {"Zonen"}, {QByteArray("ABC")}};
    EXPECT_EQ(workSpaceFileText(zonen),
              QByteArray("AAAAAQAAAAEAAAAQAEUAeABwAHcAcwBpAGQANwAAAAEAAAAKAFoAbwBuAGUAbgAAAAEAAAADQUJD"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zonen.nsw"));
    ASSERT_TRUE(writeWorkSpaceFile(path, zonen));
    WorkSpaceFileContent read;
    ASSERT_TRUE(readWorkSpaceFile(path, read));
    EXPECT_EQ(read.ids, QStringList{QStringLiteral("Expwsid7")});
    EXPECT_EQ(read.names, QStringList{QStringLiteral("Zonen")});
    EXPECT_EQ(read.blobs, QList<QByteArray>{QByteArray("ABC")});
    // An id that already carries "Exp" is written unchanged.
    ASSERT_TRUE(writeWorkSpaceFile(path, {{"Expwsid7"}, {"Zonen"}, {QByteArray("ABC")}}));
    ASSERT_TRUE(readWorkSpaceFile(path, read));
    EXPECT_EQ(read.ids, QStringList{QStringLiteral("Expwsid7")});
    // A folder that cannot take the file: false, nothing left behind.
    EXPECT_FALSE(writeWorkSpaceFile(dir.filePath(QStringLiteral("missing/zonen.nsw")), zonen));
}

TEST(WorkSpaceFiles, DamagedAndOversizedFilesAreRefused) {
    QTemporaryDir dir;
    WorkSpaceFileContent read;
    bool unreadable = false;
    EXPECT_FALSE(readWorkSpaceFile(dir.filePath(QStringLiteral("none.nsw")), read, &unreadable));
    EXPECT_TRUE(unreadable);
    EXPECT_FALSE(readWorkSpaceFile(writeText(dir, "bad.nsw", "AAAA!!notbase64"), read, &unreadable));
    EXPECT_FALSE(unreadable);
    EXPECT_FALSE(readWorkSpaceFile(writeText(dir, "cut.nsw", "AAAAAQAAAAEAAAAQAEUAeABw"), read));
    QByteArray uneven;
    {
        QDataStream s(&uneven, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_6);
        s << qint32(1) << QStringList{"a", "b"} << QStringList{"A"} << QList<QByteArray>{"x", "y"};
    }
    EXPECT_FALSE(readWorkSpaceFile(writeText(dir, "uneven.nsw", uneven.toBase64()), read));
    const QString big = dir.filePath(QStringLiteral("big.nsw"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(65ll * 1024 * 1024));
    }
    EXPECT_FALSE(readWorkSpaceFile(big, read, &unreadable));
    EXPECT_FALSE(unreadable);
}

TEST(WorkSpaceFiles, ImportedIdsAndNames) {
    QStringList taken{"wsid0", "wsid1"};
    const QString first = importedWorkSpaceId(taken);
    taken << first;
    EXPECT_EQ(first, QStringLiteral("wsid2"));
    EXPECT_EQ(importedWorkSpaceId(taken), QStringLiteral("wsid3"));
    const QStringList names{"Living", "Plan9", "Imported"};
    EXPECT_EQ(importedWorkSpaceName(QStringLiteral("Living"), names), QStringLiteral("Living1"));
    EXPECT_EQ(importedWorkSpaceName(QStringLiteral("Plan9"), names), QStringLiteral("Plan10"));
    EXPECT_EQ(importedWorkSpaceName(QString(), {}), QStringLiteral("Imported"));
    EXPECT_EQ(importedWorkSpaceName(QString(), names), QStringLiteral("Imported1"));
    EXPECT_EQ(importedWorkSpaceName(QStringLiteral("Roof"), names), QStringLiteral("Roof"));
}

}  // namespace
