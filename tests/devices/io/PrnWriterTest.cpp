// Printer capture: exactly the bytes printed while capturing, in a file of the user's
// folder, and never an earlier capture emptied.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "devices/io/PrnWriter.h"
#include "host/test/TestHost.h"
#include "tests/support/EmulationFixture.h"

namespace {

// Points HOME at a fresh temporary folder so that captures with a relative name land there, not in
// the real home. HOME is changed before the writer is built and restored only after it is
// destroyed.
struct PrnWriterFixture : EmulationFixture {
    std::string home;
    std::string savedHome;
    // Tells an unset HOME from an empty one, since savedHome is empty in both cases and TearDown
    // must unset the variable in the first.
    bool hadHome = false;
    std::unique_ptr<PrnWriter> writer;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        const char* h = std::getenv("HOME");
        hadHome = h != nullptr;
        savedHome = h ? h : "";
        // Tests append file names directly to this path, so they rely on it ending with a
        // separator.
        home = TestHost::makeTempDir();
        setenv("HOME", home.c_str(), 1);
        writer = std::make_unique<PrnWriter>();
    }
    void TearDown() override
    {
        writer.reset();
        if (hadHome)
            setenv("HOME", savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        EmulationFixture::TearDown();
    }
    void print(const std::string& bytes)
    {
        // Plain char may be signed; the cast brings bytes such as 0xFF to the writer as 255.
        for (char c : bytes)
            writer->printByte(uint8_t(c));
    }
};

} // namespace

TEST_F(PrnWriterFixture, CapturesExactlyTheBytesPrintedWhileOn)
{
    ASSERT_TRUE(writer->setProperty("fileName", EmuValuesList("print.prn")));
    print("lost");
    // The property reports the file being captured to, so it stays empty until a capture starts,
    // even with a name set.
    EXPECT_EQ(writer->getPropertyStringValue("fileName"), "");
    writer->startPrinting();
    ASSERT_TRUE(writer->isCapturing());
    EXPECT_EQ(writer->getPropertyStringValue("fileName"), home + "print.prn") << "in the user's folder";
    // The explicit lengths, 10 and 4, keep the zero byte, which would otherwise end the second
    // string at once.
    const std::string all(std::string("\x1B@Line 1\r\n", 10) + std::string("\0\xFF\x80\x0C", 4));
    print(all);
    // Read before stopPrinting, so bytes held back until the file is closed would fail here.
    EXPECT_EQ(TestHost::readFile(home + "print.prn"), all) << "on the disk at once";
    writer->stopPrinting();
    print("also lost");
    writer->stopPrinting(); // when not capturing: nothing
    EXPECT_EQ(TestHost::readFile(home + "print.prn"), all);
    EXPECT_EQ(writer->getPropertyStringValue("fileName"), "");
}

TEST_F(PrnWriterFixture, StartingAgainNeverEmptiesAnEarlierCapture)
{
    writer->setProperty("fileName", EmuValuesList("again.txt"));
    writer->startPrinting();
    print("first ");
    // A second start leaves the running capture alone, and a start after a stop appends to the
    // same file, so all three pieces survive in order.
    writer->startPrinting(); // while capturing
    print("second ");
    writer->stopPrinting();
    writer->startPrinting();
    print("third");
    writer->stopPrinting();
    EXPECT_EQ(TestHost::readFile(home + "again.txt"), "first second third");

    const std::string absolute = TestHost::makeTempDir() + "abs.txt";
    writer->setProperty("fileName", EmuValuesList(absolute));
    writer->startPrinting();
    print("x");
    writer->stopPrinting();
    EXPECT_EQ(TestHost::readFile(absolute), "x") << "an absolute name stays";
}

TEST_F(PrnWriterFixture, WithoutAFixedNameTheUserChoosesTheFile)
{
    // No fixed name is set and no dialog answer is queued, so the writer asks once and gets a
    // cancellation.
    writer->startPrinting(); // cancelled
    EXPECT_FALSE(writer->isCapturing());
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_EQ(TestHost::fileDialogRequests()[0].title, "Save printer file");
    EXPECT_EQ(TestHost::fileDialogRequests()[0].filter, "TXT files (*.txt)|*.txt;*.TXT|PRN files (*.prn)|*.prn;*.PRN");
    EXPECT_TRUE(TestHost::fileDialogRequests()[0].write);
    EXPECT_TRUE(TestHost::logLines().empty()) << "a cancelled dialog is no error";

    const std::string chosen = home + "chosen.txt";
    // The queued answer serves the next startPrinting.
    TestHost::pushFileDialogAnswer(chosen);
    writer->startPrinting();
    print("abc");
    writer->stopPrinting();
    EXPECT_EQ(TestHost::readFile(chosen), "abc");

    // The parent folders don't exist, so opening fails: the writer logs one line, stays off and
    // reports no file name.
    const std::string nowhere = home + "no/such/folder/p.txt";
    TestHost::pushFileDialogAnswer(nowhere);
    writer->startPrinting();
    EXPECT_FALSE(writer->isCapturing());
    EXPECT_EQ(TestHost::logText(), "Can't open file " + nowhere + " for writing!\n");
    EXPECT_EQ(writer->getPropertyStringValue("fileName"), "");
}
