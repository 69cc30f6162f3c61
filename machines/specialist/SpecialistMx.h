// The Specialist MX additions: paged memory with a RAM disk, a colour register for the
// following video writes, floppy drive and head selection for a WD1793, and the 8253
// sound cascade. SpecRomDisk: a 64 KiB ROM disk behind an 8255 (port A the address low
// byte, port C the high byte, port B the data), which the Eureka carries inside.

#ifndef OVRIX_SPECIALISTMX_H
#define OVRIX_SPECIALISTMX_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/FileLoader.h"
#include "devices/io/Pit8253.h"
#include "devices/io/Ppi8255.h"

class AddrSpaceMapper;
class Fdc1793;
class SpecVideoRam;

// offset 0: page 1 (the ROM); 1: RAM-disk page 2 + (value & 7), or page 2 in the one-bank
// model; anything else: page 0 (RAM).
class SpecMxMemPageSelector : public AddressableDevice
{
public:
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return 0xFF;
    }

private:
    AddrSpaceMapper* m_mapper = nullptr;
    bool m_oneBank = false;
};

class SpecMxColorRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return 0xFF;
    }

private:
    SpecVideoRam* m_videoRam = nullptr;
};

// offset 2: head (bit 0), offset 3: drive (bit 0); mirrored every four bytes.
class SpecMxFddControlRegisters : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return 0xFF;
    }

private:
    Fdc1793* m_fdc = nullptr;
};

// Counter 0 sounds directly; counter 1 divides and counter 2 counts counter 1's cycles;
// the line is high while counter 0's or counter 2's output is. PPI port C bit 5 (the
// gate) silences it.
class SpecMxPit8253SoundSource : public Pit8253SoundSource
{
public:
    int calcValue() override;
    void tuneupPit() override;

    void updateStats();
    void setGate(bool gate);

private:
    bool m_gate = false;
    uint64_t m_totalTicks = 0;
    uint64_t m_highTicks = 0;
};

class SpecRomDisk : public Ppi8255Circuit
{
public:
    explicit SpecRomDisk(const std::string& fileName = "");

    int getPortA() override { return 0xFF; }
    int getPortB() override { return m_image[m_addr]; }
    int getPortC() override { return 0xFF; }
    void setPortA(uint8_t value) override { m_addr = uint16_t((m_addr & 0xFF00) | value); }
    void setPortB(uint8_t value) override { (void)value; }
    void setPortC(uint8_t value) override { m_addr = uint16_t((m_addr & 0x00FF) | (value << 8)); }

private:
    std::vector<uint8_t> m_image;
    uint16_t m_addr = 0;
};

// The Specialist MX pair: a text descriptor ("load run [monitor]", hexadecimal) and the
// program bytes in the file of the same name with the extension .i80.
class SpecMxFileLoader : public FileLoader
{
public:
    const EmuPropertyTable* propertyTable() const override;
    bool loadFile(const std::string& fileName, bool run = false) override;

private:
    AddressableDevice* m_ramDiskAs = nullptr;
    AddrSpaceMapper* m_pageMapper = nullptr;
};

#endif // OVRIX_SPECIALISTMX_H
