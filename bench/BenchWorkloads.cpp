// ovrix-bench workloads: the speed of every machine while it works. Each workload runs one
// machine busy (a game or demo running, BASIC printing and scrolling, the AY playing, memory
// pages switching) through `ovrix-bench machine` in a process of its own, for 30 emulated seconds
// with every frame drawn, and prints one line with its speed; the last line is the lowest.
//
//   ovrix-bench workloads [--data DIR] [--testdata DIR] [--seconds N] [--only TEXT] [--list]
//       DIR (--data) holds the configurations (the data folder of the build, beside the
//       program, by default); --testdata the ROM files and programs under the names the
//       configurations give (the test data folder the build was configured with by default).
//       Both are laid out as one program folder under the system's temporary folder. --only
//       runs the workloads whose name contains TEXT. A workload whose files are missing is
//       reported as skipped. --list prints each workload's own command line instead, and
//       keeps the program folder for those lines (for profiling one workload by hand).

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

int runWorkloads(const std::vector<std::string>& args);

namespace {

namespace fs = std::filesystem;

struct Workload {
    const char* name;
    const char* platform;
    const char* program;       // under the program folder, "" for none
    const char* keys;          // --keys script, "" for none
    const char* define;        // --define NAME=VALUE, "" for none
    const char* firmware;      // a file that must exist for the workload to run
    const char* diskA = "";    // --disk-a image under the program folder, "" for none
};

// Loops of the Specialist MX that switch memory pages as its RAM-disk transfers do: the
// code sits in FFC0-FFDF, which every page shares, and copies bytes from the RAM-disk
// pages into the RAM page, one page switch per byte read and one per byte written.
//   FFC0 F3        DI
//   FFC1 32 FD FF  STA FFFD     RAM-disk page A AND 7
//   FFC4 46        MOV B,M
//   FFC5 32 FC FF  STA FFFC     RAM page
//   FFC8 70        MOV M,B
//   FFC9 23        INX H
//   FFCA 7C        MOV A,H
//   FFCB E6 3F     ANI 3F       HL stays in 0000-3FFF
//   FFCD 67        MOV H,A
//   FFCE C3 C1 FF  JMP FFC1
const unsigned char mxPageLoop[] = {0xF3, 0x32, 0xFD, 0xFF, 0x46, 0x32, 0xFC, 0xFF, 0x70, 0x23,
                                    0x7C, 0xE6, 0x3F, 0x67, 0xC3, 0xC1, 0xFF};
const char* const mxPageLoopName = "bench/mxpages.cpu";

// A ZX Spectrum 48K BASIC line typed in its keyword mode (o POKE, p PRINT, g GOTO, r RUN)
// that prints without end; the POKE keeps "scroll?" from stopping it.
#define ZX48_SCROLL "{WAIT 1500}10o23692,255:p\"hello \";:g10\\nr\\n"
// The 128's menu: 128 BASIC is the second line. Its editor takes the words as typed.
#define ZX128_PLAY \
    "{WAIT 1500}{DOWN}\\n{WAIT 500}1 POKE 23692,9:PLAY\"cdefgab\":PRINT\"hi \";:GOTO 1\\n{WAIT 1000}run\\n"

// The RK-86 family's BASIC (BASIC.RK, started by the loader, or a machine's own): a line that
// prints without end. The image was saved after a run, so NEW comes first.
#define RK_BASIC_PRINT "NEW\\n10 PRINT \"HELLO \";\\n20 GOTO 10\\nRUN\\n"
// The Apogey's ROM disk: the monitor reads the menu program from it and runs it; its DEMO
// section's second entry scrolls a text in large letters.
#define APOGEY_DEMO2 "{WAIT 500}R0,BFF,0\\n{WAIT 1500}G0\\n{WAIT 1000}{DOWN}\\n{WAIT 1500}{DOWN}{DOWN}\\n"
// The first Specialist monitor's BASIC: F1 and Enter copy it from the ROM with a small
// monitor, whose J runs it. That monitor wants each key let go for a while before the next.
#define SPEC_M1_SLOW(c) c "{WAIT 150}"
#define SPEC_M1_BASIC_PRINT                                                                                        \
    "{WAIT 500}{F1}\\n{WAIT 500}J\\n{WAIT 1000}" SPEC_M1_SLOW("N") SPEC_M1_SLOW("E") SPEC_M1_SLOW("W")           \
        SPEC_M1_SLOW("\\n") SPEC_M1_SLOW("1") SPEC_M1_SLOW("0") SPEC_M1_SLOW(" ") SPEC_M1_SLOW("P")                  \
            SPEC_M1_SLOW("R") SPEC_M1_SLOW("I") SPEC_M1_SLOW("N") SPEC_M1_SLOW("T") SPEC_M1_SLOW(" ")                \
                SPEC_M1_SLOW("\"") SPEC_M1_SLOW("H") SPEC_M1_SLOW("E") SPEC_M1_SLOW("L") SPEC_M1_SLOW("L")           \
                    SPEC_M1_SLOW("O") SPEC_M1_SLOW(" ") SPEC_M1_SLOW("\"") SPEC_M1_SLOW(";") SPEC_M1_SLOW("\\n")    \
                        SPEC_M1_SLOW("2") SPEC_M1_SLOW("0") SPEC_M1_SLOW(" ") SPEC_M1_SLOW("G") SPEC_M1_SLOW("O")     \
                            SPEC_M1_SLOW("T") SPEC_M1_SLOW("O") SPEC_M1_SLOW(" ") SPEC_M1_SLOW("1")                   \
                                SPEC_M1_SLOW("0") SPEC_M1_SLOW("\\n") SPEC_M1_SLOW("R") SPEC_M1_SLOW("U")            \
                                    SPEC_M1_SLOW("N") SPEC_M1_SLOW("\\n")

const Workload workloads[] = {
    {"vector bazis.rom", "vector", "vector06c/bazis.rom", "", "", "vector06c/boot32k.bin"},
    {"vector lenna.rom", "vector", "vector06c/lenna.rom", "", "", "vector06c/boot32k.bin"},
    {"vector bas261.rom", "vector", "vector06c/bas261.rom", "", "", "vector06c/boot32k.bin"},
    {"zx48 BASIC scrolling", "zx48", "", ZX48_SCROLL, "", "zx/48.rom"},
    {"zx128 BASIC, AY playing", "zx128", "", ZX128_PLAY, "", "zx/128-0.rom"},
    {"zx128 BASIC, AY playing, GS on", "zx128", "", ZX128_PLAY, "CFG_GS=ON", "zx/gs105a.rom"},
    {"pentagon menu", "pentagon", "", "", "", "zx/pentagon-0.rom"},
    {"specmx page switching", "specmx", mxPageLoopName, "", "", "specimx/specimx.rom"},
    {"rk86 TETRIS1.RKR", "rk86", "rk86/TETRIS1.RKR", "", "", "rk86/mon32.bin"},
    {"ut88 tetris.rku", "ut88", "ut88/tetris.rku", "", "", "ut88/monitorF.bin"},
    {"spec Klad.rks", "spec", "special/Klad.rks", "", "", "special/monitor2_1.rom"},
    {"pk8000 GOMOKU.cas", "pk8000", "pk8000/GOMOKU.cas", "", "", "pk8000/hobby.rom"},
    {"lvov bstect.lvt", "lvov", "lviv/bstect.lvt", "", "", "lviv/lviv.bin"},
    {"rk86 BASIC printing", "rk86", "rk86/BASIC.RK", "{WAIT 1500}" RK_BASIC_PRINT, "", "rk86/mon32.bin"},
    {"mikro80 BASIC printing", "mikro80", "rk86/BASIC.RK", "{WAIT 1500}" RK_BASIC_PRINT, "", "mikro80/mikro80.rom"},
    {"mikrosha BASIC printing", "mikrosha", "rk86/BASIC.RK", "{WAIT 1500}" RK_BASIC_PRINT, "",
     "mikrosha/mikrosha.rom"},
    {"apogey ROM disk, DEMO2", "apogey", "", APOGEY_DEMO2, "", "apogey/romdisk.rom"},
    {"partner BASIC printing", "partner", "", "{WAIT 1000}B\\n{WAIT 1000}" RK_BASIC_PRINT, "", "partner/basic.rom"},
    {"spec.m1 BASIC printing", "spec_m1", "", SPEC_M1_BASIC_PRINT, "", "special/root.rom"},
    {"sp580 Klad.rks", "sp580", "special/Klad.rks", "", "", "special/sp580.rom"},
    // The ORDOS shell the ROM disk starts lists the disk; its second file, ATLAS, is read and run.
    {"orion ROM disk, ATLAS", "orion", "", "{WAIT 2500}{DOWN}{DOWN}\\n", "", "orion128/romdisk1.rom"},
    // The memory test, a ROM of its own in the monitor's place: it writes and reads all the
    // RAM pages, the screen among them, without end.
    {"orion RAM_TEST.BIN", "orion", "", "", "CFG_ORION_MONITOR=orion128/RAM_TEST.BIN", "orion128/RAM_TEST.BIN"},
    // After its memory tests (some 20 s) the ROM BASIC takes the line.
    {"korvet BASIC printing", "korvet", "", "{WAIT 20000}10 PRINT \"HELLO \";\\n20 GOTO 10\\nRUN\\n", "",
     "korvet/korvet20.rom"},
    // The ROM finds the system disk in drive A and reads MicroDOS from it.
    {"korvet MicroDOS from drive A", "korvet", "", "", "", "korvet/microdos.kdi", "korvet/microdos.kdi"},
};

// Files the configurations name otherwise than the test data does.
const struct {
    const char* name;
    const char* testDataName;
} c_aliases[] = {
    {"rk86/font.bin", "rk86/rk_font.bin"},
    // No Mikrosha character ROM image is known: the RK-86's has the same first set.
    {"mikrosha/font.bin", "rk86/rk_font.bin"},
};
// No Partner character ROM image is known either: the RK-86's first set in all eight fonts.
const char* const partnerFontName = "partner/font.bin";
const int partnerFontCount = 8;
const size_t partnerFontSize = 1024;

int workloadsUsage()
{
    std::fprintf(stderr, "usage: ovrix-bench workloads [--data DIR] [--testdata DIR] [--seconds N] [--only TEXT] "
                         "[--list]\n");
    return 2;
}

std::string ownDirectory()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

// Links every file of `from` into `to`, folder by folder, without replacing what is there.
bool linkTree(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        fs::path target = to / fs::relative(it->path(), from, error);
        if (it->is_directory(error)) {
            fs::create_directories(target, error);
        } else if (!fs::exists(target, error)) {
            fs::create_directories(target.parent_path(), error);
            fs::create_symlink(fs::absolute(it->path(), error), target, error);
        }
        if (error) {
            std::fprintf(stderr, "ovrix-bench: %s: %s\n", target.string().c_str(), error.message().c_str());
            return false;
        }
    }
    return !error;
}

bool writeBytes(const fs::path& path, const void* data, size_t size)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(file);
}

// The program folder: the configurations, the test data and the benchmark's own programs.
bool layOutProgramFolder(const fs::path& folder, const std::string& dataDir, const std::string& testDataDir)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !linkTree(dataDir, folder) || (fs::is_directory(testDataDir) && !linkTree(testDataDir, folder)))
        return false;
    for (const auto& alias : c_aliases) {
        fs::path source = fs::path(testDataDir) / alias.testDataName;
        if (fs::exists(source, error) && !fs::exists(folder / alias.name, error))
            fs::create_symlink(fs::absolute(source, error), folder / alias.name, error);
    }
#ifdef OVRIX_BENCH_PARTNER_PROM
    if (fs::exists(OVRIX_BENCH_PARTNER_PROM, error) && !fs::exists(folder / "partner/partner_prom.bin", error))
        fs::create_symlink(OVRIX_BENCH_PARTNER_PROM, folder / "partner/partner_prom.bin", error);
#endif
    std::ifstream rkFont(fs::path(testDataDir) / "rk86/rk_font.bin", std::ios::binary);
    std::string firstSet(partnerFontSize, '\0');
    if (rkFont.read(&firstSet[0], std::streamsize(firstSet.size())) && !fs::exists(folder / partnerFontName, error)) {
        std::string fonts;
        for (int i = 0; i < partnerFontCount; i++)
            fonts += firstSet;
        if (!writeBytes(folder / partnerFontName, fonts.data(), fonts.size()))
            return false;
    }
    const char descriptor[] = "FFC0\nFFC0\n";
    fs::path cpuFile = folder / mxPageLoopName;
    return writeBytes(cpuFile, descriptor, sizeof(descriptor) - 1) &&
           writeBytes(fs::path(cpuFile).replace_extension(".i80"), mxPageLoop, sizeof(mxPageLoop));
}

std::vector<std::string> machineArgs(const Workload& workload, const std::string& folder, double seconds)
{
    std::vector<std::string> args = {"machine", "--data", folder + "/", "--platform", workload.platform,
                                     "--seconds", std::to_string(seconds)};
    if (*workload.program) {
        args.push_back("--file");
        args.push_back(folder + "/" + workload.program);
    }
    if (*workload.keys) {
        args.push_back("--keys");
        args.push_back(workload.keys);
    }
    if (*workload.define) {
        args.push_back("--define");
        args.push_back(workload.define);
    }
    if (*workload.diskA) {
        args.push_back("--disk-a");
        args.push_back(folder + "/" + workload.diskA);
    }
    return args;
}

// Runs `program args` with its standard output captured; its standard error passes through.
// The exit status, or -1 when the process could not be started.
int runCaptured(const std::string& program, const std::vector<std::string>& args, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The shell form of a workload's command line, for --list and for profiling one by hand.
std::string shellLine(const std::string& program, const std::vector<std::string>& args)
{
    std::string line = program;
    for (const std::string& arg : args) {
        std::string quoted = "'";
        for (char c : arg)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " " + quoted + "'";
    }
    return line;
}

} // namespace

int runWorkloads(const std::vector<std::string>& args)
{
    std::string dataDir = ownDirectory();
#ifdef OVRIX_TESTDATA_DIR
    std::string testDataDir = OVRIX_TESTDATA_DIR;
#else
    std::string testDataDir;
#endif
    std::string only;
    double seconds = 30;
    bool list = false;
    for (size_t i = 0; i < args.size(); i++) {
        bool hasValue = i + 1 < args.size();
        if (args[i] == "--data" && hasValue)
            dataDir = args[++i];
        else if (args[i] == "--testdata" && hasValue)
            testDataDir = args[++i];
        else if (args[i] == "--seconds" && hasValue)
            seconds = std::atof(args[++i].c_str());
        else if (args[i] == "--only" && hasValue)
            only = args[++i];
        else if (args[i] == "--list")
            list = true;
        else
            return workloadsUsage();
    }
    if (seconds <= 0 || !fs::exists(fs::path(dataDir) / "ovrix.conf")) {
        std::fprintf(stderr, "ovrix-bench: %s/ovrix.conf: no configuration folder\n", dataDir.c_str());
        return workloadsUsage();
    }

    std::error_code error;
    fs::path folder = fs::temp_directory_path(error) / ("ovrix-workloads-" + std::to_string(getpid()));
    if (!layOutProgramFolder(folder, dataDir, testDataDir)) {
        std::fprintf(stderr, "ovrix-bench: cannot lay out the program folder %s\n", folder.string().c_str());
        fs::remove_all(folder, error);
        return 1;
    }
    std::string self = fs::read_symlink("/proc/self/exe", error).string();

    int result = 0;
    double lowest = -1;
    std::string lowestName;
    for (const Workload& workload : workloads) {
        if (!only.empty() && std::string(workload.name).find(only) == std::string::npos)
            continue;
        std::vector<std::string> machine = machineArgs(workload, folder.string(), seconds);
        if (list) {
            std::printf("%-32s %s\n", workload.name, shellLine(self, machine).c_str());
            continue;
        }
        if (!fs::exists(folder / workload.firmware, error)) {
            std::printf("%-32s skipped: %s is not in the test data\n", workload.name, workload.firmware);
            std::fflush(stdout);
            continue;
        }
        std::string output;
        int status = runCaptured(self, machine, output);
        const char* speed = std::strstr(output.c_str(), "speed=");
        if (status != 0 || !speed) {
            std::printf("%-32s failed (exit %d)\n", workload.name, status);
            result = 1;
        } else {
            double value = std::atof(speed + 6);
            std::printf("%-32s %7.1fx real time\n", workload.name, value);
            if (lowest < 0 || value < lowest) {
                lowest = value;
                lowestName = workload.name;
            }
        }
        std::fflush(stdout);
    }
    if (!list && lowest >= 0)
        std::printf("lowest: %.1fx real time (%s)\n", lowest, lowestName.c_str());
    if (!list)
        fs::remove_all(folder, error);
    return result;
}
