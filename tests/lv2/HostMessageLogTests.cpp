#include "lv2/HostMessageLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// The LV2 entry's record of what a host sends: the format the fixtures in
// tests/fixtures/hosts are written in, and read back by the replay tests.

namespace
{
using tandrel::lv2::HostMessageLog;

std::string readFile (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST (HostMessageLog, isOffUnlessTheEnvironmentNamesAFile)
{
    unsetenv ("TANDREL_LV2_POSITION_LOG");
    EXPECT_EQ (HostMessageLog::createIfRequested(), nullptr);
}

TEST (HostMessageLog, writesEachMessageAsSentAndRunsOfBlocksAsOneLine)
{
    // The working directory of the tests is inside the build tree.
    const std::string path = "host-message-log-test.txt";
    std::remove (path.c_str());
    setenv ("TANDREL_LV2_POSITION_LOG", path.c_str(), 1);
    std::unique_ptr<HostMessageLog> log (HostMessageLog::createIfRequested());
    unsetenv ("TANDREL_LV2_POSITION_LOG");
    ASSERT_NE (log, nullptr);

    HostMessageLog::Property properties[HostMessageLog::numKeys] {};
    properties[HostMessageLog::frame] = { 'L', 1024.0 };
    properties[HostMessageLog::barBeat] = { 'F', 0.5 };
    properties[HostMessageLog::beatsPerMinute] = { 'F', 120.0 };

    log->addMessage (0, properties);
    log->addBlock (1024);
    log->addBlock (1024);
    log->addBlock (512);
    log->flush();
    log->addBlock (256);   // a second flush appends
    log->flush();

    EXPECT_EQ (readFile (path), "position at 0 frame=L:1024 barBeat=F:0.5 beatsPerMinute=F:120\n"
                                "blocks 2 x 1024\n"
                                "blocks 1 x 512\n"
                                "blocks 1 x 256\n");
    std::remove (path.c_str());
}
} // namespace
