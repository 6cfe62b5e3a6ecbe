#include "Support/Logger.h"

#include <gtest/gtest.h>

using namespace Support;

TEST(Logger, WritesCategoryLevelAndMessageToTheInstalledSink)
{
    ScopedMemoryLog log;
    const Logger scan{"scan"};
    scan.info("scan of {} finished after {} reads", "disk4", 12);
    scan.error("read failed");
    scan.debug("below the minimum level");

    const auto records = log.sink().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].category, "scan");
    EXPECT_EQ(records[0].level, LogLevel::info);
    EXPECT_EQ(records[0].message, "scan of disk4 finished after 12 reads");
    EXPECT_EQ(records[1].level, LogLevel::error);
}

TEST(Logger, MinimumLevelCanBeLowered)
{
    ScopedMemoryLog log;
    Log::setMinimumLevel(LogLevel::debug);
    Logger{"usb"}.debug("claimed interface {}", 0);
    Log::setMinimumLevel(LogLevel::info);
    EXPECT_TRUE(log.sink().contains("claimed interface 0"));
}
