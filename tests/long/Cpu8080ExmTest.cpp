// The 8080 instruction exerciser with the CRCs of real silicon: every group must pass.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/CpmStandIn.h"
#include "tests/support/TestSupport.h"

TEST(Cpu8080Exm, EveryGroupPasses)
{
    OVRIX_REQUIRE_TESTDATA(path, "cpu8080/8080EXM.COM");
    CpmSystem cpm;
    ASSERT_TRUE(cpm.build()) << cpm.error;
    ASSERT_TRUE(cpm.load(path));
    EXPECT_TRUE(cpm.run(40000000000ull)) << "the exerciser did not reach its end";

    // One line per group: "<group>....  PASS! crc is:<crc>" or "... ERROR ...".
    std::istringstream lines(cpm.output());
    std::string line;
    int groups = 0;
    while (std::getline(lines, line)) {
        if (line.find("crc is:") == std::string::npos && line.find("ERROR") == std::string::npos)
            continue;
        groups++;
        EXPECT_NE(line.find("PASS!"), std::string::npos) << line;
    }
    EXPECT_EQ(groups, 25) << cpm.output();
    EXPECT_NE(cpm.output().find("Tests complete"), std::string::npos) << cpm.output();
    // The whole run's processor cycles: a timing change on any path of the core moves it.
    EXPECT_EQ(cpm.runCycles(), 23803375899ull);
}
