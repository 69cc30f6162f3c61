// A minimal CP/M stand-in for running CP/M test programs on an 8080-compatible processor:
// a BDOS hook at 0x0005 that prints (C=2: the character in E, C=9: the '$'-terminated
// string at DE) and returns, and a stop hook at 0x0000, where a program ends by a jump
// to the warm boot. Shared by the tests and the benchmark program.

#ifndef OVRIX_CPMSTANDIN_H
#define OVRIX_CPMSTANDIN_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ConfigReader.h"
#include "core/Emulation.h"
#include "core/ObjectFactory.h"
#include "core/Cpu.h"
#include "core/CpuHook.h"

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

// The stand-in as a machine's configuration file describes it, with an 8080 or a Z80
// ("CpuZ80"). The processor runs at the master frequency, so master ticks are processor
// cycles.
constexpr int64_t cpmFrequency = 2000000;
inline std::string cpmConfiguration(const std::string& cpuClass = "Cpu8080")
{
    return "# CP/M stand-in: 64 KiB of RAM, a processor starting at the program, two hooks\n"
           "Ram ram = 0x10000\n"
           "AddrSpace mem\n"
           "mem.range = ram, 0, 0xFFFF\n" +
           cpuClass + " cpu\n" +
           "cpu.addrSpace = mem\n"
           "cpu.startAddr = 0x100\n"
           "CpmBdosHook bdos\n"
           "CpmStopHook stop\n"
           "cpu.addHook = bdos\n"
           "cpu.addHook = stop\n";
}

// Builds the stand-in from its configuration file under the running Emulation (or one of
// its own), loads a program and runs it through the scheduler. It must go before a
// running Emulation that it did not make.
class CpmSystem
{
public:
    CpmSystem()
    {
        if (!g_emulation) {
            m_ownEmulation = new Emulation;
            m_ownEmulation->setFrequency(cpmFrequency);
        }
        m_parent = new Holder;
    }
    ~CpmSystem()
    {
        for (auto it = m_parent->children.rbegin(); it != m_parent->children.rend(); ++it)
            delete *it;
        delete m_parent;
        delete m_ownEmulation;
        if (!m_configFile.empty())
            std::remove(m_configFile.c_str());
    }
    CpmSystem(const CpmSystem&) = delete;
    CpmSystem& operator=(const CpmSystem&) = delete;

    // False (and the reason in error) when the configuration does not give the stand-in.
    bool build(const std::string& configText = cpmConfiguration())
    {
        ObjectFactory::get()->reg("CpmBdosHook", CpmBdosHook::create);
        ObjectFactory::get()->reg("CpmStopHook", CpmStopHook::create);
        char pattern[] = "/tmp/ovrix-cpm-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0) {
            error = "no temporary file for the configuration";
            return false;
        }
        close(fd);
        m_configFile = pattern;
        std::ofstream(m_configFile, std::ios::binary) << configText;
        ConfigReader reader(m_configFile);
        if (!reader.processConfigFile(m_parent)) {
            error = m_configFile + ": no statements read";
            return false;
        }
        cpu = dynamic_cast<Cpu8080Compatible*>(EmuObject::findObj("cpu"));
        memory = dynamic_cast<AddressableDevice*>(EmuObject::findObj("mem"));
        bdos = dynamic_cast<CpmBdosHook*>(EmuObject::findObj("bdos"));
        stop = dynamic_cast<CpmStopHook*>(EmuObject::findObj("stop"));
        if (!cpu || !memory || !bdos || !stop) {
            error = "the configuration lacks cpu, mem, bdos or stop";
            return false;
        }
        for (EmuObject* obj : m_parent->children)
            obj->init();
        for (EmuObject* obj : m_parent->children)
            obj->reset();
        return true;
    }

    // Loads a .COM file at 0x0100 and sets up page zero; false when it cannot be read.
    bool load(const std::string& fileName)
    {
        std::ifstream file(fileName, std::ios::binary);
        if (!file)
            return false;
        std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        memory->writeByte(0x0000, 0x76); // HLT at the warm boot, behind the stop hook
        memory->writeByte(0x0005, 0xC3); // JMP 0xFE00: programs read 0x0006 to place their stack
        memory->writeByte(0x0006, 0x00);
        memory->writeByte(0x0007, 0xFE);
        memory->writeByte(0xFE00, 0xC9); // RET, behind the BDOS hook
        for (size_t i = 0; i < data.size() && 0x100 + i < 0xFE00; i++)
            memory->writeByte(int(0x100 + i), uint8_t(data[i]));
        cpu->reset();
        return true;
    }

    // Runs until the program jumps to 0x0000 (true) or after about maxCycles (false).
    bool run(uint64_t maxCycles)
    {
        uint64_t startClock = cpu->getClock();
        const uint64_t chunk = uint64_t(cpmFrequency) / 10 * uint64_t(cpu->getKDiv());
        while (!stop->finished && cycles(startClock) < maxCycles)
            g_emulation->exec(chunk);
        m_cycles = cycles(startClock);
        return stop->finished;
    }

    uint64_t runCycles() const { return m_cycles; }
    const std::string& output() const { return bdos->output; }

    Cpu8080Compatible* cpu = nullptr;
    AddressableDevice* memory = nullptr;
    CpmBdosHook* bdos = nullptr;
    CpmStopHook* stop = nullptr;
    std::string error;

private:
    struct Holder : ParentObject {
        void addChild(EmuObject* child) override { children.push_back(child); }
        std::vector<EmuObject*> children;
    };

    uint64_t cycles(uint64_t startClock) const { return (cpu->getClock() - startClock) / uint64_t(cpu->getKDiv()); }

    Emulation* m_ownEmulation = nullptr;
    Holder* m_parent = nullptr;
    std::string m_configFile;
    uint64_t m_cycles = 0;
};

#endif // OVRIX_CPMSTANDIN_H
