// The headless runner as a user runs it: its options, named keys held long enough for the
// slowest monitor's keyboard scan, and the emulator's log on standard error.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct BenchRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs ovrix-bench with the arguments (none holds a single quote), standard output and
// standard error apart.
BenchRun runBench(const fs::path& dir, const std::vector<std::string>& args)
{
    std::string command = "'" OVRIX_BENCH "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    BenchRun run;
    int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readAll(dir / "out.txt");
    run.err = readAll(dir / "err.txt");
    return run;
}

struct BenchProgram : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("ovrix-bench-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "program");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The program folder: the configurations, with the named ROM files of the test data
    // beside them (linked).
    void layOut(const std::vector<std::string>& romFiles)
    {
        for (const auto& entry : fs::recursive_directory_iterator(OVRIX_DATA_DIR)) {
            fs::path target = dir / "program" / fs::relative(entry.path(), OVRIX_DATA_DIR);
            if (entry.is_directory())
                fs::create_directories(target);
            else
                fs::create_symlink(entry.path(), target);
        }
        for (const std::string& rom : romFiles)
            fs::create_symlink(fs::path(OVRIX_TESTDATA_DIR) / rom, dir / "program" / rom);
    }
    std::string programDir() const { return (dir / "program").string() + "/"; }
};

bool haveTestData(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        if (!fs::exists(fs::path(OVRIX_TESTDATA_DIR) / file))
            return false;
    return true;
}

} // namespace

TEST_F(BenchProgram, HelpListsEveryOption)
{
    BenchRun run = runBench(dir, {"machine", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--data", "--platform", "--seconds", "--file", "--keys", "--define", "--text", "--png",
                               "--help", "{ENTER}", "{SHIFT+A}", "{WAIT 500}", "{F1}..{F12}", "{UP}"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option << " in\n" << run.out;
}

// The UT-88's monitor reads a key only after several quiet scans: it missed keys held for
// 60 ms. Every key of the command arrives, Enter named in braces, after a pause.
TEST_F(BenchProgram, NamedKeysReachTheUt88Monitor)
{
    if (!haveTestData({"ut88/monitorF.bin", "ut88/font.bin"}))
        GTEST_SKIP() << "ut88/monitorF.bin or ut88/font.bin is not in the test data";
    layOut({"ut88/monitorF.bin", "ut88/font.bin"});
    BenchRun run = runBench(dir, {"machine", "--data", programDir(), "--platform", "ut88", "--seconds", "7", "--keys",
                             "{WAIT 300}D0000,0010{ENTER}", "--text"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("=>D0000,0010\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    0010 00\n"), std::string::npos) << run.out;
}

// Refused key scripts name what they could not read, and nothing runs.
TEST_F(BenchProgram, KeyScriptErrorsNameTheKey)
{
    struct Case {
        const char* keys;
        const char* named;
    } cases[] = {{"AB{NOPE}", "{NOPE}"}, {"{WAIT x}", "{WAIT x}"}, {"{ENTER", "{ENTER"}, {"{SHIFT+}", "{SHIFT+}"}};
    for (const Case& c : cases) {
        BenchRun run = runBench(dir, {"machine", "--data", "/nonexistent/", "--platform", "rk86", "--seconds", "1",
                                 "--keys", c.keys});
        EXPECT_EQ(run.status, 2) << c.keys;
        EXPECT_NE(run.err.find(std::string("\"") + c.named + "\" is no key"), std::string::npos) << run.err;
    }
}

// A missing ROM is logged on standard error, though the run goes on and ends well.
TEST_F(BenchProgram, LogLinesGoToStandardError)
{
    layOut({});
    BenchRun run = runBench(dir, {"machine", "--data", programDir(), "--platform", "rk86", "--seconds", "0.2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("mon32.bin"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("speed="), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("mon32.bin"), std::string::npos) << run.out;
}

// The batching scheduler (a pass over the running devices only, rows of one device's
// events without a scan) serves real machines in the order of the plain scan: the same
// events of every device but the processor, each at the same present and with the
// processor's clock where the plain run had it. Typing and full-throttle phases both.
TEST_F(BenchProgram, BatchedSchedulerServesRealMachinesInThePlainOrder)
{
    BenchRun listing = runBench(dir, {"workloads", "--data", OVRIX_DATA_DIR, "--testdata", OVRIX_TESTDATA_DIR,
                                      "--seconds", "6", "--list"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const char* const workloads[] = {"rk86 BASIC printing", "partner BASIC printing", "spec Klad.rks",
                                     "spec.m1 BASIC printing", "korvet MicroDOS from drive A",
                                     "zx128 BASIC, AY playing  "};
    std::istringstream lines(listing.out);
    std::string programFolder;
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
        size_t folder = line.find("'--data' '");
        if (folder != std::string::npos)
            programFolder = line.substr(folder + 10, line.find('\'', folder + 10) - folder - 10);
        bool isChosen = false;
        for (const char* name : workloads)
            isChosen = isChosen || line.compare(0, std::strlen(name), name) == 0;
        if (!isChosen || line.size() < 34)
            continue;
        std::string command = line.substr(33) + " --as-if-speed 150 --serve-trace";
        std::string traces[2];
        for (int plain = 0; plain < 2; plain++) {
            std::string out = (dir / "trace.txt").string();
            int status = std::system((command + (plain ? " --plain-scan" : "") + " >'" + out + "' 2>/dev/null").c_str());
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << line;
            std::string text = readAll(out);
            traces[plain] = text.substr(0, text.find('\n'));
        }
        EXPECT_EQ(traces[0].rfind("serve-trace events=", 0), 0u) << traces[0];
        EXPECT_EQ(traces[0], traces[1]) << line.substr(0, 32);
        ++compared;
    }
    if (!programFolder.empty())
        fs::remove_all(programFolder);
    if (compared == 0)
        GTEST_SKIP() << "none of the workloads' files is in the test data";
    EXPECT_EQ(compared, int(sizeof workloads / sizeof workloads[0]));
}
