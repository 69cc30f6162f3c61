/*
 * Checks command-line handling in two layers. The first builds a CmdLine from literal arguments
 * and reads back its parameters and warnings; platform switches such as -orion stay unresolved
 * until processPlatforms compares them with a catalogue. The second runs the whole emuMain and
 * checks its status, message boxes and host calls, which TestHost and TestPlatformHost record in
 * shared state. That state is reset at both ends of a test, since a failing ASSERT returns before
 * the closing reset.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/CmdLine.h"
#include "core/Emulation.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"

namespace {

CmdLine parse(std::vector<const char*> args)
{
    // Index 0 is the program name, as in a real argv. The insertion changes a by-value copy, so
    // args[0] of a case stays its first typed argument and can serve as its label.
    args.insert(args.begin(), "Ovrixqt");
    return CmdLine(int(args.size()), args.data());
}

std::vector<PlatformInfo> catalogue()
{
    return {{"Radio-86RK", "rk86.conf", "rk86", "rk"},
            {"Orion-128", "orion.conf", "orion", "orion"},
            {"Radio-86RK again", "rk86b.conf", "rk86b", "rk"}};
}

} // namespace

TEST(CmdLineTest, OptionsBareNamesAndWarnings)
{
    using Params = std::map<std::string, std::string>;
    // Whatever params leaves out must be absent. A bare name becomes run, or load when -l stands
    // on either side of it; of two bare names the last stays, of two equal options the first.
    struct Case {
        std::vector<const char*> args;
        Params params;
        std::string warnings;
    } cases[] = {
        {{}, {}, ""},
        {{"--run", "a.rk", "b.rk"}, {{"run", "a.rk"}}, "Ignoring -run\n"},
        {{"-l", "b.rk"}, {{"load", "b.rk"}}, ""},
        {{"b.rk", "-l"}, {{"load", "b.rk"}}, ""},
        {{"a.rk", "b.rk"}, {{"run", "b.rk"}}, ""},
        {{"--load"}, {}, "No parameter for option --load\n"},
        {{"--disk-a", "-x"}, {}, "No parameter for option --disk-a\n"},
        {{"--foo", "bar"}, {{"run", "bar"}}, "Unknown option --foo\n"},
        {{"--hdd", "a.img", "--hdd", "b.img"}, {{"hdd", "a.img"}}, "Duplicate option --hdd\n"},
        {{"--help", "--platform", "rk86", "-opengl"}, {{"help", ""}, {"platform", "rk86"}}, ""},
        {{"--edd2", "e.img", "--conf-file", "my.conf", "--post-conf", "p.conf"},
         {{"edd2", "e.img"}, {"conf-file", "my.conf"}, {"post-conf", "p.conf"}}, ""},
        {{"--a", "--b", "--run"}, {}, "Unknown option --a\nUnknown option --b\nNo parameter for option --run\n"},
    };
    // An option missing from this list is never checked, so a new one has to be added here as
    // well.
    const char* allNames[] = {"help", "platform", "conf-file", "post-conf", "load", "run", "disk-a",
                              "disk-b", "disk-c", "disk-d", "hdd", "edd", "edd2"};
    for (const Case& c : cases) {
        CmdLine cmdLine = parse(c.args);
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(cmdLine.getWarnings(), c.warnings) << label;
        for (const char* name : allNames) {
            auto it = c.params.find(name);
            // help has no value, so only checkParam tells it from an absent option: operator[]
            // gives an empty string for both.
            EXPECT_EQ(cmdLine.checkParam(name), it != c.params.end()) << label << " " << name;
            EXPECT_EQ(cmdLine[name], it == c.params.end() ? "" : it->second) << label << " " << name;
        }
    }
}

TEST(CmdLineTest, SwitchesSelectTheLastMatchingPlatform)
{
    struct Case {
        std::vector<const char*> args;
        bool selected;
        std::string platform;
    } cases[] = {
        {{"-orion"}, true, "orion"},
        {{"-rk", "-orion"}, true, "rk86b"},     // the later catalogue entry wins
        {{"-orion", "--platform", "spec"}, true, "spec"},
        {{"-opengl", "-soft", "-dx11"}, false, ""}, // renderer names are ignored
        {{"-zx"}, false, ""},
        {{"-l"}, false, ""},
    };
    for (const Case& c : cases) {
        CmdLine cmdLine = parse(c.args);
        // Catalogue order decides, not argument order: -rk -orion gives rk86b, the third entry,
        // though -orion was typed last. An explicit --platform holds against a switch, and
        // unmatched switches give no warning.
        cmdLine.processPlatforms(catalogue());
        EXPECT_EQ(cmdLine.checkParam("platform"), c.selected) << c.args[0];
        EXPECT_EQ(cmdLine["platform"], c.platform) << c.args[0];
        EXPECT_EQ(cmdLine.getWarnings(), "") << c.args[0];
    }

    // A lone dash is the empty switch, which an entry with an empty option word matches.
    CmdLine dash = parse({"-"});
    dash.processPlatforms({{"Any", "any.conf", "any", ""}});
    EXPECT_EQ(dash["platform"], "any");
}

namespace {

int runMain(std::vector<const char*> args)
{
    args.insert(args.begin(), "Ovrixqt");
    std::vector<char*> argv;
    for (const char* arg : args)
        argv.push_back(const_cast<char*>(arg));
    // A real argv ends with a null pointer that argc does not count, hence the count is taken from
    // args.
    argv.push_back(nullptr);
    return emuMain(int(args.size()), argv.data());
}

} // namespace

TEST(EmuMainTest, HelpShowsUsageAndCreatesNoEmulation)
{
    TestHost::reset();
    TestPlatformHost::reset();
    // Help ends the run with status 0 right after palInit, and the unknown option gets no box of
    // its own.
    EXPECT_EQ(runMain({"--help", "--unknown"}), 0);
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_FALSE(TestPlatformHost::msgBoxes()[0].critical);
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text,
              "Usage: Ovrixqt [options]\n"
              "\n"
              "Options are:\n"
              " --platform <platform_name>\n"
              " --conf-file <conf_file>\n"
              " --post-conf <post_conf_file>\n"
              " --run <file_to_run>\n"
              " --load <file_to_load>\n"
              " --disk-a <image_file>\n"
              " --disk-b <image_file>\n"
              " --disk-c <image_file>\n"
              " --disk-d <image_file>\n"
              " --hdd <image_file>\n"
              " --edd <image_file>\n"
              " --edd2 <image_file>\n"
              "\n"
              "For more help see \"Ovrix v4 Manual.rtf\"\n");
    EXPECT_EQ(TestHost::lifeCycleCalls(), std::vector<std::string>{"palInit"});
    EXPECT_EQ(g_emulation, nullptr);
    TestHost::reset();
    TestPlatformHost::reset();
}

TEST(EmuMainTest, UnknownOptionsAreShownInOneWarningBox)
{
    TestHost::reset();
    TestPlatformHost::reset();
    EXPECT_EQ(runMain({"--foo", "--bar", "x.rk", "--run", "y.rk"}), 0);
    // Later boxes are allowed, as the run goes on to palExecute; only the first is pinned to the
    // warnings, listed in argument order.
    ASSERT_GE(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_FALSE(TestPlatformHost::msgBoxes()[0].critical);
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text,
              "Warnings:\n\nUnknown option --foo\nUnknown option --bar\nIgnoring -run\n"
              "\nFor brief help: Ovrixqt --help");
    EXPECT_EQ(TestHost::lifeCycleCalls(),
              (std::vector<std::string>{"palInit", "palStart", "palExecute", "palQuit"}));
    EXPECT_EQ(g_emulation, nullptr);
    TestHost::reset();
    TestPlatformHost::reset();
}

TEST(EmuMainTest, FailedHostStartEndsWithStatusOne)
{
    TestHost::reset();
    TestPlatformHost::reset();
    // With palInit refused, the warning for --foo is not shown, and palQuit is not called either.
    TestHost::setInitResult(false);
    EXPECT_EQ(runMain({"--foo"}), 1);
    EXPECT_TRUE(TestPlatformHost::msgBoxes().empty());
    EXPECT_EQ(TestHost::lifeCycleCalls(), std::vector<std::string>{"palInit"});
    TestHost::reset();
    TestPlatformHost::reset();
}
