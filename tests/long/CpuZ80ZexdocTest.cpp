// The Z80 documented-flags exerciser: every group must print "OK".

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/CpmStandIn.h"
#include "tests/support/TestSupport.h"

TEST(CpuZ80Zexdoc, EveryGroupPasses)
{
    OVRIX_REQUIRE_TESTDATA(path, "z80/zexdoc.com");
    CpmSystem cpm;
    ASSERT_TRUE(cpm.build(cpmConfiguration("CpuZ80"))) << cpm.error;
    ASSERT_TRUE(cpm.load(path));
    EXPECT_TRUE(cpm.run(60000000000ull)) << "the exerciser did not reach its end";

    // One line per group: "<group>..  OK" or "<group>.. ERROR **** crc expected...".
    std::istringstream lines(cpm.output());
    std::string line;
    int groups = 0;
    while (std::getline(lines, line)) {
        if (line.find("  OK") == std::string::npos && line.find("ERROR") == std::string::npos)
            continue;
        groups++;
        EXPECT_NE(line.find("OK"), std::string::npos) << line;
    }
    EXPECT_EQ(groups, 67) << cpm.output();
    EXPECT_NE(cpm.output().find("Tests complete"), std::string::npos) << cpm.output();
}
