// The file services of the toolkit-free host, with a fresh base folder per test.

#include <gtest/gtest.h>

#include "host/test/TestHost.h"

struct TestHostFiles : ::testing::Test {
    std::string dir;
    std::string rel;
    void SetUp() override
    {
        TestHost::reset();
        dir = TestHost::useTempBasePath();
        ASSERT_FALSE(dir.empty());
    }
};

// The included cases take their fixture from this macro, so it must be defined before the include.
#define HOST_FILES_FIXTURE TestHostFiles
#include "tests/support/HostFilesCases.inc"

TEST_F(TestHostFiles, HelpersWriteAndReadUnderTheBasePath)
{
    std::string written = TestHost::writeFile("roms/a.bin", std::vector<uint8_t>{1, 2, 3});
    // A relative name is resolved against the base folder, whose path already ends in a separator.
    EXPECT_EQ(written, dir + "roms/a.bin");
    EXPECT_EQ(TestHost::readFile("roms/a.bin"), std::string("\x01\x02\x03"));
    EXPECT_EQ(TestHost::readFile(written), std::string("\x01\x02\x03"));
    // A missing file reads as empty text, so this helper cannot tell it from an empty file.
    EXPECT_EQ(TestHost::readFile("missing.bin"), "");
    EXPECT_NE(TestHost::makeTempDir(), dir) << "every temporary folder is new";
}
