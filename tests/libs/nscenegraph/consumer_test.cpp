#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "solmere_test_paths.h"

// The consumer program is built against the installed headers and the shared library alone; its
// hashes must not depend on the process (no per-process seeds, no addresses).
namespace {
QString runConsumer() {
    QProcess p;
    p.start(QString::fromUtf8(SOLMERE_TEST_BIN_DIR "/nscenegraph_consumer"), {});
    if (!p.waitForFinished(20000)) return {};
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

TEST(Consumer, HashesAreTheSameInEveryRun) {
    const QString first = runConsumer();
    const QString second = runConsumer();
    const QStringList lines = first.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 20) << first.toStdString();
    for (int i = 0; i < 20; ++i) {
        const QStringList fields = lines[i].split(' ');
        ASSERT_EQ(fields.size(), 4) << lines[i].toStdString();
        EXPECT_EQ(fields[0].toInt(), i + 1);
        EXPECT_EQ(fields[2], "1") << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[3].startsWith("4 Float 1 "));
    EXPECT_EQ(first, second);
}
