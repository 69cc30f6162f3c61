// Small stand-ins shared by the chip tests: a flat memory and a processor that only
// keeps time and counts what bus masters take from it.

#ifndef OVRIX_DEVICETESTSUPPORT_H
#define OVRIX_DEVICETESTSUPPORT_H

#include <cstdint>
#include <vector>

#include "Cpu.h"
#include "EmuObjects.h"

struct FlatMemory : AddressableDevice {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(65536, 0);
    int reads = 0;
    int writes = 0;
    void writeByte(int addr, uint8_t value) override
    {
        ++writes;
        bytes[size_t(addr & 0xFFFF)] = value;
    }
    uint8_t readByte(int addr) override
    {
        ++reads;
        return bytes[size_t(addr & 0xFFFF)];
    }
};

struct ClockOnlyCpu : Cpu {
    int64_t charged = 0;
    int hrqCalls = 0;
    int getType() override { return 0; }
    void operate() override { m_curClock += uint64_t(m_kDiv) * 4; }
    void hrq(int ticks) override
    {
        ++hrqCalls;
        charged += ticks;
        m_curClock += uint64_t(ticks);
    }
};

#endif // OVRIX_DEVICETESTSUPPORT_H
