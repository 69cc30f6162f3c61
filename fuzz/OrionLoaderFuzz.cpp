// The Orion-128 program-file loader: the input is an Orion file (bare, signed or behind a
// prefix), copied into a RAM disk or loaded and started in a small 8080 machine. The
// machine is built once; each input resets it.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"

namespace {

const char c_machine[] =
    "Ram ram = 0x10000\n"
    "Ram ramDisk = 0xF000\n"
    "AddrSpace addrSpace\n"
    "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
    "Cpu8080 cpu\n"
    "cpu.frequency = 2500000\n"
    "cpu.addrSpace = &addrSpace\n"
    "EmuWindow window\n"
    "OrionFileLoader loader\n"
    "loader.addrSpace = &addrSpace\n"
    "loader.ramDiskAddrSpace = &ramDisk\n"
    "loader.skipTicks = 200\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Platform* platform = fuzz::loaderMachine(c_machine, "orion", 10000000);
    // Odd-sized inputs are copied to the RAM disk, the others loaded and run.
    return fuzz::loadProgram(platform, "program.bru", data, size);
}
