// The log: whole lines go out as they are ended, and the last unended one is not lost.

#include <gtest/gtest.h>

#include "host/Pal.h"
#include "host/qt/PalQt.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Captures what the log sends through Qt's message handler and checks how text is cut into
// messages: a newline ends one, and an unended rest waits for more text, a flush or the program's
// exit.
std::vector<std::string> messages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    messages.push_back(message.toStdString());
}

struct QtLog : ::testing::Test {
    QtMessageHandler previousHandler = nullptr;
    void SetUp() override
    {
        // Flushed before the capture is installed, so a tail left by earlier code can't join this
        // test's first line.
        palQtFlushLog();
        messages.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override
    {
        palQtFlushLog();
        qInstallMessageHandler(previousHandler);
    }
};

} // namespace

TEST_F(QtLog, LinesGoOutWhenEndedAndTheRestWaits)
{
    palLog("a\nb");
    EXPECT_EQ(messages, std::vector<std::string>{"a"});
    // The waiting "b" joins "c" into "bc", and the second newline in a row gives an empty message.
    palLog("c\n\nd \"quoted\"\n");
    EXPECT_EQ(messages, (std::vector<std::string>{"a", "bc", "", "d \"quoted\""}));
}

TEST_F(QtLog, TheStreamWritesPiecesIntoOneLine)
{
    emuLog << "File " << std::string("ovrix.conf") << ", line " << 12 << " : " << "unknown object\n";
    EXPECT_EQ(messages, std::vector<std::string>{"File ovrix.conf, line 12 : unknown object"});
}

TEST_F(QtLog, AFlushWritesTheUnendedLineOnce)
{
    palLog("first\nrk86/mon32.bin: file not found");
    palQtFlushLog();
    palQtFlushLog();
    EXPECT_EQ(messages, (std::vector<std::string>{"first", "rk86/mon32.bin: file not found"}));
    palLog("next\n");
    EXPECT_EQ(messages.back(), "next");
}

TEST(QtLogDeathTest, TheLastLineIsWrittenWhenTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, whose stderr must contain the tail although nothing
    // here flushes it.
    EXPECT_EXIT(
        {
            palLog("done\nunended tail");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "unended tail");
}
