// The Lvov program-file loader: the input is an LVOV/2.0 program, an LVOV/DUMP snapshot or a
// tape image, loaded (or loaded and started) in a small 8080 machine with its video RAM, ports
// and a tape redirector for the rest of a multi-block set. The
// machine is built once; each input resets it.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"

namespace {

const char c_machine[] =
    "Ram ram = 0x10000\n"
    "Ram videoRam = 0x4000\n"
    "AddrSpace ioAddrSpace\n"
    "AddrSpace addrSpace\n"
    "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
    "Cpu8080 cpu\n"
    "cpu.frequency = 2222222\n"
    "cpu.ioAddrSpace = &ioAddrSpace\n"
    "TapeRedirector tapeRedirector\n"
    "cpu.addrSpace = &addrSpace\n"
    "EmuWindow window\n"
    "LvovFileLoader loader\n"
    "loader.addrSpace = &addrSpace\n"
    "loader.videoAddrSpace = &videoRam\n"
    "loader.ioAddrSpace = &ioAddrSpace\n"
    "loader.tapeRedirector = &tapeRedirector\n"
    "loader.allowMultiblock = yes\n"
    "loader.skipTicks = 200\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Platform* platform = fuzz::loaderMachine(c_machine, "lvov", 10000000);
    // Odd-sized inputs are only loaded, the others loaded and run.
    return fuzz::loadProgram(platform, "program.lvt", data, size);
}
