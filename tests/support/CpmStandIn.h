// A minimal CP/M stand-in for running CP/M test programs on an 8080-compatible processor:
// a BDOS hook at 0x0005 that prints (C=2: the character in E, C=9: the '$'-terminated
// string at DE) and returns, and a stop hook at 0x0000, where a program ends by a jump
// to the warm boot. Shared by the tests and the benchmark program.

#ifndef OVRIX_CPMSTANDIN_H
#define OVRIX_CPMSTANDIN_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Cpu.h"
#include "CpuHook.h"
#include "Emulation.h"

class CpmBdosHook : public CpuHook
{
public:
    CpmBdosHook() : CpuHook(0x0005) {}
    static EmuObject* create(const EmuValuesList&) { return new CpmBdosHook; }

    bool hookProc() override
    {
        auto* cpu = dynamic_cast<Cpu8080Compatible*>(m_cpu);
        if (!cpu)
            return false;
        uint16_t bc = cpu->getBC();
        uint8_t function = uint8_t(bc);
        if (function == 2) {
            put(char(cpu->getDE() & 0xFF));
        } else if (function == 9) {
            AddressableDevice* as = cpu->getAddrSpace();
            // A string without its '$' ends at the top of memory rather than never.
            for (unsigned addr = cpu->getDE(); addr < 0x10000; addr++) {
                char c = char(as->readByte(int(addr)));
                if (c == '$')
                    break;
                put(c);
            }
        }
        cpu->ret();
        return true;
    }

    // Echo the output to standard output as it comes (the benchmark shows it).
    bool echo = false;
    std::string output;

private:
    void put(char c)
    {
        output += c;
        if (echo) {
            std::fputc(c, stdout);
            if (c == '\n')
                std::fflush(stdout);
        }
    }
};

class CpmStopHook : public CpuHook
{
public:
    CpmStopHook() : CpuHook(0x0000) {}
    static EmuObject* create(const EmuValuesList&) { return new CpmStopHook; }

    bool hookProc() override
    {
        finished = true;
        // Stops the running scheduler pass at its next check.
        if (m_cpu)
            g_emulation->debugRequest(m_cpu);
        return true;
    }

    bool finished = false;
};

// Page zero for a program at 0x0100: the BDOS entry jumps below the top of memory,
// which programs read from 0x0006 to place their stack.
inline void prepareCpmPageZero(AddressableDevice* memory)
{
    memory->writeByte(0x0000, 0x76); // HLT at the warm boot, behind the stop hook
    memory->writeByte(0x0005, 0xC3); // JMP 0xFE00
    memory->writeByte(0x0006, 0x00);
    memory->writeByte(0x0007, 0xFE);
    memory->writeByte(0xFE00, 0xC9); // RET, behind the BDOS hook
}

// Loads a .COM file at 0x0100; false when it cannot be read.
inline bool loadCpmProgram(AddressableDevice* memory, const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < data.size() && 0x100 + i < 0xFE00; i++)
        memory->writeByte(int(0x100 + i), uint8_t(data[i]));
    return true;
}

#endif // OVRIX_CPMSTANDIN_H
