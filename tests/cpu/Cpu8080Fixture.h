// A bare 8080 for the processor tests: 64 KiB of test memory that can log every access
// with the status word of its machine cycle and tag its upper half, and a machine core
// that records the interrupt-enable output.

#ifndef OVRIX_CPU8080FIXTURE_H
#define OVRIX_CPU8080FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/Emulation.h"
#include "core/PlatformCore.h"
#include "cpu/Cpu8080.h"

struct BusAccess {
    bool write;
    int addr;
    uint8_t value;
    uint8_t status;
    bool operator==(const BusAccess& other) const
    {
        return write == other.write && addr == other.addr && value == other.value && status == other.status;
    }
};

inline std::ostream& operator<<(std::ostream& os, const BusAccess& a)
{
    return os << (a.write ? "W " : "R ") << std::hex << a.addr << "=" << int(a.value) << " status " << int(a.status);
}

class TestMemory : public AddressableDevice
{
public:
    uint8_t readByte(int addr) override
    {
        uint8_t value = data[addr & 0xFFFF];
        note(false, addr, value);
        return value;
    }
    void writeByte(int addr, uint8_t value) override
    {
        data[addr & 0xFFFF] = value;
        note(true, addr, value);
    }

    uint8_t data[0x10000] = {};
    Cpu8080* cpu = nullptr;      // whose status word the log records
    bool logging = false;
    std::vector<BusAccess> log;
    int upperHalfTag = 0;        // tag reported for 0x8000-0xFFFF, 0 below

private:
    void note(bool write, int addr, uint8_t value)
    {
        m_lastTag = (addr & 0x8000) ? upperHalfTag : 0;
        if (logging)
            log.push_back({write, addr, value, cpu ? cpu->getStatusWord() : uint8_t(0)});
    }
};

class CoreSpy : public PlatformCore
{
public:
    void inte(bool isActive) override { changes.push_back(isActive); }
    std::vector<bool> changes;
};

struct Cpu8080Fixture : ::testing::Test {
    Emulation* emulation = nullptr;
    TestMemory* mem = nullptr;
    Cpu8080* cpu = nullptr;
    CoreSpy* core = nullptr;

    void SetUp() override
    {
        emulation = new Emulation;
        emulation->setFrequency(2000000);
        mem = new TestMemory;
        cpu = new Cpu8080;
        mem->cpu = cpu;
        core = new CoreSpy;
        cpu->attachAddrSpace(mem);
        cpu->attachCore(core);
        resetAt(0);
    }
    void TearDown() override { delete emulation; }

    void resetAt(uint16_t startAddr)
    {
        cpu->setProperty("startAddr", EmuValuesList(std::to_string(startAddr)));
        cpu->reset();
        core->changes.clear();
    }
    void load(uint16_t addr, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            mem->data[addr++] = b;
    }
    // One scheduler step of the processor; its cost in processor states.
    int step()
    {
        uint64_t before = cpu->getClock();
        cpu->operate();
        return int((cpu->getClock() - before) / uint64_t(cpu->getKDiv()));
    }
    std::vector<BusAccess> logged(std::initializer_list<uint8_t> code, uint16_t at = 0x1000)
    {
        resetAt(at);
        load(at, code);
        mem->log.clear();
        mem->logging = true;
        step();
        mem->logging = false;
        return mem->log;
    }
};

#endif // OVRIX_CPU8080FIXTURE_H
