// The Z80 preliminary exerciser under the CP/M stand-in (zexdoc is a long test).

#include <gtest/gtest.h>

#include "tests/support/CpmStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(CpuZ80Exerciser, PrelimCompletes)
{
    OVRIX_REQUIRE_TESTDATA(path, "z80/prelim.com");
    CpmSystem cpm;
    ASSERT_TRUE(cpm.build(cpmConfiguration("CpuZ80"))) << cpm.error;
    ASSERT_TRUE(cpm.load(path));
    EXPECT_TRUE(cpm.run(100000000)) << "the program did not reach its end";
    EXPECT_NE(cpm.output().find("Preliminary tests complete"), std::string::npos) << cpm.output();
}

} // namespace
