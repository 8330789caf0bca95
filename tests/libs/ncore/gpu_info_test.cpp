// GPU information through a stand-in of the tracer's plug-in in the test program's folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include "NGpuInfo.h"
#include "test_support.h"

namespace {

TEST(GpuInfo, AnswersThroughThePluginLoadedOnce) {
    ensureApp();
    qputenv("SOLMERE_TEST_GPU_STATUS", "0");
    NGpuInfo first;
    NGpuInfo second;
    EXPECT_TRUE(first.isValidDeviceStatusOk());
    EXPECT_EQ(first.validDeviceStatus(), NGpuInfo::StatusOk);
    EXPECT_EQ(first.nvDriverVersion(), 45182u);
    EXPECT_EQ(second.validDevices(), QList<QString>({"Test GPU 1", QStringLiteral("Test GPU é")}));

    struct Case {
        const char* reported;
        NGpuInfo::Status status;
    };
    for (const Case c : {Case{"7", NGpuInfo::StatusNoValidDevice}, Case{"2", NGpuInfo::StatusDriverTooOld},
                         Case{"3", NGpuInfo::StatusDriverVersionUnreadable}}) {
        qputenv("SOLMERE_TEST_GPU_STATUS", c.reported);
        EXPECT_EQ(first.validDeviceStatus(), c.status) << c.reported;
        EXPECT_FALSE(first.isValidDeviceStatusOk());
    }
    qunsetenv("SOLMERE_TEST_GPU_STATUS");

    QLibrary plugin(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("vorngpupt.so"));
    auto count = reinterpret_cast<int (*)()>(plugin.resolve("test_gpu_load_count"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
}

}  // namespace
