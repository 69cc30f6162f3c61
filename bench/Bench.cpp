// ovrix-bench: runs programs and machines at full speed through the emulator's own
// scheduler, address spaces and hooks, and reports the emulated speed.
//
//   ovrix-bench cpm --cpu 8080|z80 [--max-cycles N] PROGRAM.COM
//       runs a CP/M program under the CP/M stand-in, prints its output and, as the last
//       line, "cycles=<emulated cycles> seconds=<host seconds> mhz=<emulated MHz>";
//       exits 0 when the program ran to its end. --max-cycles N stops after about N
//       emulated cycles (exit 1: the program did not reach its end).
//
//   ovrix-bench machine ... : a whole machine from its configuration (BenchMachine.cpp).
//
//   ovrix-bench workloads ... : every machine busy, one line a workload (BenchWorkloads.cpp).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ObjectFactory.h"
#include "machines/MachineClasses.h"
#include "tests/support/CpmStandIn.h"

int runMachine(const std::vector<std::string>& args);
int runWorkloads(const std::vector<std::string>& args);

namespace {

int usage()
{
    std::fprintf(stderr, "usage: ovrix-bench cpm --cpu 8080|z80 [--max-cycles N] PROGRAM.COM\n"
                         "       ovrix-bench machine --data DIR --platform NAME --seconds N [options] "
                         "(ovrix-bench machine --help lists them)\n"
                         "       ovrix-bench workloads [--data DIR] [--testdata DIR] [--seconds N] [--only TEXT] "
                         "[--list]\n");
    return 2;
}

int runCpm(const std::vector<std::string>& args)
{
    std::string cpuType = "8080";
    std::string fileName;
    uint64_t maxCycles = 0;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--cpu" && i + 1 < args.size())
            cpuType = args[++i];
        else if (args[i] == "--max-cycles" && i + 1 < args.size())
            maxCycles = std::strtoull(args[++i].c_str(), nullptr, 0);
        else if (!args[i].empty() && args[i][0] != '-' && fileName.empty())
            fileName = args[i];
        else
            return usage();
    }
    if (fileName.empty())
        return usage();
    if (cpuType != "8080" && cpuType != "z80") {
        std::fprintf(stderr, "ovrix-bench: processor \"%s\" is not supported, expected 8080 or z80\n", cpuType.c_str());
        return 2;
    }

    CpmSystem cpm;
    if (!cpm.build(cpmConfiguration(cpuType == "z80" ? "CpuZ80" : "Cpu8080"))) {
        std::fprintf(stderr, "ovrix-bench: %s\n", cpm.error.c_str());
        return 1;
    }
    if (!cpm.load(fileName)) {
        std::fprintf(stderr, "%s: file not found\n", fileName.c_str());
        return 1;
    }
    cpm.bdos->echo = true;

    auto start = std::chrono::steady_clock::now();
    bool finished = cpm.run(maxCycles ? maxCycles : UINT64_MAX);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t cycles = cpm.runCycles();

    if (!cpm.output().empty() && cpm.output().back() != '\n')
        std::printf("\n");
    std::printf("cycles=%llu seconds=%.3f mhz=%.1f\n", (unsigned long long)cycles, seconds,
                seconds > 0 ? double(cycles) / seconds / 1e6 : 0.0);
    std::fflush(stdout);
    return finished ? 0 : 1;
}

struct Mode {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};

const Mode modes[] = {
    {"cpm", runCpm},
    {"machine", runMachine},
    {"workloads", runWorkloads},
};

} // namespace

int main(int argc, char** argv)
{
    registerAllClasses(*ObjectFactory::get());
    if (argc < 2)
        return usage();
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Mode& mode : modes)
        if (std::strcmp(argv[1], mode.name) == 0)
            return mode.run(args);
    return usage();
}
