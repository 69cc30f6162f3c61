// The controls of the toolkit-free host that other tests build on.

#include <gtest/gtest.h>

#include "host/Pal.h"
#include "host/test/TestHost.h"

#include <list>
#include <map>

TEST(TestHost, SamplesCountOnlyOnceTheHostIsStarted)
{
    // The host's state is reached through static calls and outlasts a test, so each test here
    // resets it first.
    TestHost::reset();
    palPlaySample(1, 2);
    EXPECT_TRUE(TestHost::samples().empty());
    palStart();
    palPlaySample(-3, 4);
    // The size of 1 shows that the sample played before palStart was dropped, not queued for
    // later.
    ASSERT_EQ(TestHost::samples().size(), 1u);
    EXPECT_EQ(TestHost::samples()[0].left, -3);
    EXPECT_EQ(TestHost::samples()[0].right, 4);
    // A reset undoes the start as well as emptying the samples.
    TestHost::reset();
    EXPECT_FALSE(TestHost::started());
    EXPECT_TRUE(TestHost::samples().empty());
}

TEST(TestHost, LogKeepsAnUnfinishedLineUntilItsLineFeed)
{
    TestHost::reset();
    emuLog << "a\nb";
    EXPECT_EQ(TestHost::logLines(), std::vector<std::string>{"a"});
    // The number joins the pending "b", and the line feed then completes the line as "b12".
    emuLog << 12 << "\n";
    EXPECT_EQ(TestHost::logLines(), (std::vector<std::string>{"a", "b12"}));
    emuLog << "c";
    // Unlike logLines, the full text includes the unfinished "c".
    EXPECT_EQ(TestHost::logText(), "a\nb12\nc");
}

TEST(TestHost, CounterMovesOnlyWhenTheTestMovesIt)
{
    TestHost::reset();
    EXPECT_EQ(palGetCounter(), 0);
    TestHost::setCounter(1000);
    TestHost::advanceCounter(500);
    EXPECT_EQ(palGetCounter(), 1500);
    // A second read gives the same value, so reading does not move the counter.
    EXPECT_EQ(palGetCounter(), 1500);
    EXPECT_EQ(palGetCounterFreq(), 1000000000);
}

TEST(TestHost, PlatformDefinesComeFromThePlatformGroupAndKeepExistingKeys)
{
    TestHost::reset();
    TestHost::setPlatformDefines("orion", {{"RAMDISK", "ON"}, {"SOUND", "OFF"}});
    std::map<std::string, std::string> defines{{"SOUND", "kept"}};
    // "orion.2" picks up the defines set for "orion"; SOUND is already in the map, so its "OFF" is
    // not taken.
    palGetPlatformDefines("orion.2", defines);
    EXPECT_EQ(defines, (std::map<std::string, std::string>{{"RAMDISK", "ON"}, {"SOUND", "kept"}}));
    std::list<std::string> palDefines;
    palGetPalDefines(palDefines);
    EXPECT_EQ(palDefines, std::list<std::string>{"QT"});
}

TEST(TestHost, FileDialogsAnswerFromTheirQueueAndCancelWhenEmpty)
{
    TestHost::reset();
    TestHost::pushFileDialogAnswer("/tmp/a.rk");
    EXPECT_EQ(palOpenFileDialog("Open", "RK files (*.rk)|*.rk", false), "/tmp/a.rk");
    // The first dialog used up the one queued answer, so this one returns the empty string of a
    // cancel.
    EXPECT_EQ(palOpenFileDialog("Save", "", true), "");
    // A cancelled dialog is recorded too.
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 2u);
    EXPECT_TRUE(TestHost::fileDialogRequests()[1].write);
}

TEST(TestHost, IdleIsThereAndChangesNothing)
{
    TestHost::reset();
    palIdle();
    EXPECT_TRUE(TestHost::lifeCycleCalls().empty());
    EXPECT_FALSE(TestHost::started());
}
