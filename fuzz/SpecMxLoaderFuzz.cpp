// The Specialist MX program loader: the input is split into a text descriptor (its first
// byte gives the descriptor's length) and the .i80 data file after it; both are loaded,
// and even-sized inputs run, in a small machine with RAM, a ROM page and a RAM disk, with
// a monitor file beside its configuration. The machine is built once; each input resets it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Emulation.h"
#include "core/FileLoader.h"
#include "core/Platform.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char c_machine[] =
    "Ram ram = 0x10000\n"
    "Ram ramDisk0 = 0x10000\n"
    "AddrSpaceMapper pageMapper = 3\n"
    "pageMapper.page = 0, &ram\n"
    "pageMapper.page = 1, &ram\n"
    "pageMapper.page = 2, &ramDisk0\n"
    "Cpu8080 cpu\n"
    "cpu.frequency = 2000000\n"
    "cpu.addrSpace = &pageMapper\n"
    "EmuWindow window\n"
    "SpecMxFileLoader loader\n"
    "loader.addrSpace = &pageMapper\n"
    "loader.ramDiskAddrSpace = &ramDisk0\n"
    "loader.pageMapper = &pageMapper\n"
    "loader.skipTicks = 200\n";

Platform* machine()
{
    static Platform* platform = [] {
        Platform* p = fuzz::loaderMachine(c_machine, "mx");
        TestHost::writeFile("m2_e000.mon", std::string(64, char(0xC9)));
        return p;
    }();
    return platform;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform* platform = machine();
    fuzz::beginInput();
    TestHost::writeFile("m2_e000.mon", std::string(64, char(0xC9)));
    size_t descSize = size ? std::min<size_t>(data[0], size - 1) : 0;
    std::string fileName = fuzz::writeInput("program.cpu", size ? data + 1 : data, descSize);
    fuzz::writeInput("program.i80", size ? data + 1 + descSize : data, size ? size - 1 - descSize : 0);
    platform->loadFile(fileName, size % 2 == 0);
    fuzz::endInput();
    return 0;
}
