// GPU information in a program whose folder holds no tracer plug-in.
#include <gtest/gtest.h>

#include "NGpuInfo.h"
#include "test_support.h"

namespace {

TEST(GpuInfoWithoutPlugin, AnswersNoValidDeviceAndSaysWhyOnce) {
    ensureApp();
    MessageLog log;
    NGpuInfo first;
    NGpuInfo second;
    EXPECT_EQ(first.validDeviceStatus(), NGpuInfo::StatusNoValidDevice);
    EXPECT_FALSE(second.isValidDeviceStatusOk());
    EXPECT_EQ(first.nvDriverVersion(), 0u);
    EXPECT_TRUE(second.validDevices().isEmpty());
    int mentions = 0;
    for (const QString& m : log.messages()) mentions += m.contains("vorngpupt.so") ? 1 : 0;
    EXPECT_EQ(mentions, 1) << log.messages().join("\n").toStdString();
}

}  // namespace
