// The public 8080 exercisers under the CP/M stand-in; their expected results come from
// real silicon.

#include <gtest/gtest.h>

#include "tests/support/CpmStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

struct ExerciserCase {
    const char* file;
    std::string expectedOutput;
    // Processor cycles from the first instruction to the jump to 0000: a timing change on
    // any path of the core (the common step or the full one) moves it.
    uint64_t expectedCycles;
};

void PrintTo(const ExerciserCase& c, std::ostream* os)
{
    *os << c.file;
}

class Cpu8080Exerciser : public ::testing::TestWithParam<ExerciserCase> {
};

TEST_P(Cpu8080Exerciser, PrintsTheExpectedText)
{
    OVRIX_REQUIRE_TESTDATA(path, std::string("cpu8080/") + GetParam().file);
    CpmSystem cpm;
    ASSERT_TRUE(cpm.build()) << cpm.error;
    ASSERT_TRUE(cpm.load(path));
    EXPECT_TRUE(cpm.run(2000000000)) << "the program did not reach its end";
    EXPECT_EQ(cpm.output(), GetParam().expectedOutput);
    EXPECT_EQ(cpm.runCycles(), GetParam().expectedCycles);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Cpu8080Exerciser,
    ::testing::Values(
        ExerciserCase{"TST8080.COM",
                      "MICROCOSM ASSOCIATES 8080/8085 CPU DIAGNOSTIC\r\n VERSION 1.0  (C) 1980\r\n\r\n"
                      " CPU IS OPERATIONAL",
                      4877},
        ExerciserCase{"8080PRE.COM", "8080 Preliminary tests complete", 7789},
        // The six NULs are the program's own terminal padding.
        ExerciserCase{"CPUTEST.COM",
                      std::string(6, '\0') +
                          "\r\nDIAGNOSTICS II V1.2 - CPU TEST\r\nCOPYRIGHT (C) 1981 - SUPERSOFT ASSOCIATES\r\n\n"
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nCPU IS 8080/8085\r\nBEGIN TIMING TEST\r\n\a\a"
                          "END TIMING TEST\r\nCPU TESTS OK\r\n",
                      255649916}),
    [](const ::testing::TestParamInfo<ExerciserCase>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
