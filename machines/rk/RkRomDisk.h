// ROM disks of the RK family: a large ROM behind an 8255. The program writes the byte
// address to ports B (low byte) and C (high byte) and reads the byte from port A.
//
//   class            address of the byte read from port A
//   RkRomDisk        C:B                              (64 KiB)
//   ExtRkRomDisk     page:C:B, page set by a RomDiskPageSelector register
//   ApogeyRomDisk    page:C(bits 0-6):B, 32 KiB pages; the page is latched from port B
//                    on a rising edge of port C bit 7
//
// Bytes at or beyond the end of the image (and every byte of a missing image) read 0xFF.

#ifndef OVRIX_RKROMDISK_H
#define OVRIX_RKROMDISK_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "devices/io/Ppi8255.h"

class RkRomDisk : public Ppi8255Circuit
{
public:
    explicit RkRomDisk(const std::string& romDiskName);
    ~RkRomDisk() override;
    RkRomDisk(const RkRomDisk&) = delete;
    RkRomDisk& operator=(const RkRomDisk&) = delete;
    static EmuObject* create(const EmuValuesList& parameters);

    int getPortA() override;
    int getPortB() override { return 0xFF; }
    int getPortC() override { return 0xFF; }
    void setPortA(uint8_t value) override { (void)value; }
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

    int getImageSize() const { return m_romDiskSize; }
    uint32_t getAddress() const { return m_curAddr; }

protected:
    uint8_t* m_romDisk = nullptr;
    int m_romDiskSize = 0;
    uint32_t m_curAddr = 0;
};

class ExtRkRomDisk : public RkRomDisk
{
public:
    using RkRomDisk::RkRomDisk;
    static EmuObject* create(const EmuValuesList& parameters);

    void reset() override;
    void setPage(int page) { m_curAddr = (m_curAddr & 0xFFFF) | (uint32_t(page & 0xFFFF) << 16); }
};

class RomDiskPageSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    ExtRkRomDisk* m_romDisk = nullptr;
    uint8_t m_mask = 0;
};

class ApogeyRomDisk : public RkRomDisk
{
public:
    using RkRomDisk::RkRomDisk;
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    void setPortC(uint8_t value) override;

    uint8_t getPageMask() const { return m_pageMask; }

private:
    uint8_t m_pageMask = 15;
    bool m_strobe = false;
};

#endif // OVRIX_RKROMDISK_H
