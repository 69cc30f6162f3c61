// Small stand-ins shared by the chip tests: a flat memory and a processor that only
// keeps time and counts what bus masters take from it.

#ifndef OVRIX_DEVICETESTSUPPORT_H
#define OVRIX_DEVICETESTSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/Emulation.h"
#include "core/Cpu.h"
#include "devices/io/Dma8257.h"
#include "devices/video/Crt8275.h"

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

// An 8275 fed by channel 2 of an 8257 from a flat memory, as in the RK-86. The screen
// starts at 0x76D0 and is filled with spaces.
struct CrtRig {
    static const uint16_t SCREEN = 0x76D0;
    FlatMemory memory;
    ClockOnlyCpu cpu;
    Dma8257 dma;
    Crt8275 crt;
    int chars = 0, rows = 0, vrRows = 0, lines = 0, hrChars = 0;

    CrtRig(int64_t crtFrequency, int64_t cpuFrequency)
    {
        cpu.setFrequency(cpuFrequency);
        dma.setFrequency(cpuFrequency);
        dma.attachAddrSpace(&memory);
        dma.attachCpu(&cpu);
        crt.setFrequency(crtFrequency);
        crt.attachDMA(&dma, 2);
        crt.init();
        for (int i = 0; i < 64 * 80; i++)
            memory.bytes[size_t(SCREEN + i)] = 0x20;
    }

    // flags: bits 7-4 of the fourth Reset parameter (offset line counter, non-transparent
    // attributes, non-blinking cursor, underline cursor). extraDmaBytes: bytes that take
    // a DMA cycle but no position (field attributes in transparent mode).
    void program(int nChars, int nRows, int nVrRows, int nLines, int underline, uint8_t flags, int nHrChars,
                 int extraDmaBytes = 0, uint8_t start = 0x27)
    {
        chars = nChars;
        rows = nRows;
        vrRows = nVrRows;
        lines = nLines;
        hrChars = nHrChars;
        dma.writeByte(8, 0x80);
        dma.writeByte(4, SCREEN & 0xFF);
        dma.writeByte(4, SCREEN >> 8);
        uint16_t count = uint16_t(0x8000 | (nChars * nRows + extraDmaBytes - 1));
        dma.writeByte(5, count & 0xFF);
        dma.writeByte(5, count >> 8);
        dma.writeByte(8, 0xA4);
        crt.writeByte(1, 0x00);
        crt.writeByte(0, uint8_t(nChars - 1));
        crt.writeByte(0, uint8_t(((nVrRows - 1) << 6) | (nRows - 1)));
        crt.writeByte(0, uint8_t((underline << 4) | (nLines - 1)));
        crt.writeByte(0, uint8_t((flags & 0xF0) | ((nHrChars - 2) / 2)));
        crt.writeByte(1, 0x80); // cursor out of sight
        crt.writeByte(0, 0x7F);
        crt.writeByte(0, 0x3F);
        crt.writeByte(1, 0xE0);
        crt.writeByte(1, start);
    }
    uint64_t frameTicks() const
    {
        return uint64_t((rows + vrRows) * lines * (chars + hrChars)) * uint64_t(crt.getKDiv());
    }
    void runFrames(double frames) { g_emulation->exec(uint64_t(double(frameTicks()) * frames)); }
    void put(int row, int col, const std::string& bytes)
    {
        for (size_t i = 0; i < bytes.size(); i++)
            memory.bytes[size_t(SCREEN + row * chars + col) + i] = uint8_t(bytes[i]);
    }
};

#endif // OVRIX_DEVICETESTSUPPORT_H
