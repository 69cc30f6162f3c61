// Program files offered to the ZX Spectrum loader, in a small Z80 machine built once: a TAP
// or TZX container is taken, the machine is reset, LOAD "" typed and the tape opened; the
// machine then runs a stand-in ROM that calls LD-BYTES over and over, so that the tape hook
// reads the file's blocks as the real ROM would. Anything else is refused unread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Cpu.h"
#include "devices/tape/TapeRedirector.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char c_machine[] =
    "Ram ram = 0x10000\n"
    "AddrSpace addrSpace\n"
    "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
    "CpuZ80 cpu\n"
    "cpu.frequency = 3500000\n"
    "cpu.addrSpace = &addrSpace\n"
    "EmuWindow window\n"
    "ZxKeyboard keyboard\n"
    "TapeRedirector tapeInFile\n"
    "ZxTapeInHook tapeInHook = 0x0559\n"
    "tapeInHook.tapeRedirector = &tapeInFile\n"
    "cpu.addHook = &tapeInHook\n"
    "ZxFileLoader loader\n"
    "loader.addrSpace = &addrSpace\n"
    "loader.tapeRedirector = &tapeInFile\n"
    "loader.skipTicks = 200\n";

// 0000: LD SP,FF00; LD IX,8000; LD DE,0100; LD A,FF; SCF; EX AF,AF'; CALL 0559; JR 0000,
// and a RET at 0559 for when the tape has ended.
const uint8_t c_rom[] = {0x31, 0x00, 0xFF, 0xDD, 0x21, 0x00, 0x80, 0x11, 0x00, 0x01,
                         0x3E, 0xFF, 0x37, 0x08, 0xCD, 0x59, 0x05, 0x18, 0xED};

Platform* machine()
{
    static Platform* platform = fuzz::loaderMachine(c_machine, "zx", 14000000);
    return platform;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform* platform = machine();
    AddressableDevice* memory = platform->getCpu()->getAddrSpace();
    fuzz::beginInput();
    // Odd sizes are offered as TZX, even ones as TAP: the loader goes by the contents.
    std::string fileName = fuzz::writeInput(size & 1 ? "input.tzx" : "input.tap", data, size);
    if (!platform->loadFile(fileName, true))
        return 0;
    for (size_t i = 0; i < sizeof c_rom; i++)
        memory->writeByte(int(i), c_rom[i]);
    memory->writeByte(0x0559, 0xC9);
    static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0);
    // Some 20000 T-states: the hook reads a block at each call until the tape ends.
    g_emulation->exec(80000, true);
    if (auto* tape = dynamic_cast<TapeRedirector*>(EmuObject::findObj("zx.tapeInFile")))
        tape->closeFile();
    fuzz::endInput();
    return 0;
}
