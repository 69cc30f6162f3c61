// The Vector-06C program-file loader: the input is a memory image (.rom at 0100, .r0m at
// 0000) or a BASIC program (.bas, .cas, with or without its tape header) put into a small
// Vector machine whose boot ROM only loops. The machine is built once; each input resets
// it. Floppy images (.fdd) are mounted through FdImage, which DiskImageFuzz covers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"

namespace {

const char c_machine[] =
    "Ram ram = 0x10000\n"
    "Rom bootRom = boot.bin, 0x800\n"
    "Ram ramDiskMemory = 0x10000\n"
    "VectorAddrSpace addrSpace\n"
    "addrSpace.ram = &ram\n"
    "addrSpace.rom = &bootRom\n"
    "addrSpace.ramDisk = &ramDiskMemory, 0\n"
    "VectorRenderer crtRenderer\n"
    "crtRenderer.memory = &ram\n"
    "addrSpace.crtRenderer = &crtRenderer\n"
    "Cpu8080 cpu\n"
    "cpu.frequency = 3000000\n"
    "cpu.addrSpace = &addrSpace\n"
    "VectorCpuWaits cpuWaits\n"
    "cpu.cpuWaits = &cpuWaits\n"
    "addrSpace.cpu = &cpu\n"
    "EmuWindow window\n"
    "VectorCore core\n"
    "core.window = &window\n"
    "core.crtRenderer = &crtRenderer\n"
    "cpu.core = &core\n"
    "VectorFileLoader loader\n"
    "loader.addrSpace = &addrSpace\n"
    "loader.skipTicks = 200\n";

Platform* machine()
{
    static Platform* platform = [] {
        fuzz::beginInput();
        // The boot ROM: JMP 0000 over and over.
        std::string rom;
        for (int i = 0; i < 0x800 / 4; i++)
            rom += std::string("\xC3\x00\x00\x00", 4);
        TestHost::writeFile("boot.bin", rom);
        return fuzz::machineFromConf(c_machine, "vector", 12000000);
    }();
    return platform;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform* platform = machine();
    fuzz::beginInput();
    static const char* const names[] = {"program.rom", "program.r0m", "program.bas", "program.CAS"};
    // The last byte chooses the kind and whether the program is started.
    unsigned choice = size ? data[size - 1] : 0;
    std::string fileName = fuzz::writeInput(names[choice & 3], data, size);
    platform->loadFile(fileName, (choice & 4) != 0);
    fuzz::endInput();
    return 0;
}
