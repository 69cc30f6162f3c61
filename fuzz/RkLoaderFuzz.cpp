// The RK-86 program-file loader: the input is a program file, loaded and started in a
// small 8080 machine with 64 KiB of RAM and a tape redirector for the blocks that follow
// the first one. The machine is built once; each input resets it.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"

namespace {

const char c_machine[] =
    "Ram ram = 0x10000\n"
    "AddrSpace addrSpace\n"
    "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
    "Cpu8080 cpu\n"
    "cpu.frequency = 2000000\n"
    "cpu.addrSpace = &addrSpace\n"
    "EmuWindow window\n"
    "TapeRedirector tapeRedirector\n"
    "RkFileLoader loader\n"
    "loader.addrSpace = &addrSpace\n"
    "loader.tapeRedirector = &tapeRedirector\n"
    "loader.allowMultiblock = yes\n"
    "loader.skipTicks = 200\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Platform* platform = fuzz::loaderMachine(c_machine, "rk");
    // Odd-sized inputs are only loaded, the others loaded and run.
    return fuzz::loadProgram(platform, "program.rk", data, size);
}
