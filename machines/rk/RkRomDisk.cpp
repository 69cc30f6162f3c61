/*
 * Serves bytes of a ROM image at an address the machine builds up through port writes. Each port
 * write replaces its own bits of m_curAddr and keeps the others, and a read of port A leaves the
 * address where it is. The paged variants put a page number above those bits: one takes it from a
 * separate register, the other latches it from port B.
 */
#include "machines/rk/RkRomDisk.h"

#include "core/Memory.h"
#include "host/Pal.h"

namespace {

// (1 << n) - 1 kept to 8 bits; n out of 0..8 saturates.
uint8_t lowBitsMask(int64_t n)
{
    if (n <= 0)
        return 0;
    if (n >= 8)
        return 0xFF;
    return uint8_t((1u << n) - 1);
}

} // namespace

RkRomDisk::RkRomDisk(const std::string& romDiskName)
{
    int size = 0;
    // The largest disk these controllers address: 256 pages of 64 KiB.
    m_romDisk = readImageFile(romDiskName, 16 * 1024 * 1024, size);
    m_romDiskSize = m_romDisk ? size : 0;
}

RkRomDisk::~RkRomDisk()
{
    delete[] m_romDisk;
}

EmuObject* RkRomDisk::create(const EmuValuesList& parameters)
{
    return new RkRomDisk(parameters[0].asString());
}

int RkRomDisk::getPortA()
{
    return m_curAddr < uint32_t(m_romDiskSize) ? m_romDisk[m_curAddr] : 0xFF;
}

void RkRomDisk::setPortB(uint8_t value)
{
    m_curAddr = (m_curAddr & ~0xFFu) | value;
}

void RkRomDisk::setPortC(uint8_t value)
{
    m_curAddr = (m_curAddr & ~0xFF00u) | (uint32_t(value) << 8);
}

EmuObject* ExtRkRomDisk::create(const EmuValuesList& parameters)
{
    return new ExtRkRomDisk(parameters[0].asString());
}

void ExtRkRomDisk::reset()
{
    // Only the page goes back to 0; the bytes last written to ports B and C stay in the address.
    m_curAddr &= 0xFFFF;
}

const EmuPropertyTable* RomDiskPageSelector::propertyTable() const
{
    using P = EmuProperties<RomDiskPageSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("romDisk", &RomDiskPageSelector::m_romDisk, "ExtRkRomDisk"),
        P::integer(
            "bits", [](RomDiskPageSelector& selector, int64_t bits) { selector.m_mask = lowBitsMask(bits); }, nullptr),
    });
    return &table;
}

void RomDiskPageSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (m_romDisk)
        m_romDisk->setPage(value & m_mask);
}

EmuObject* ApogeyRomDisk::create(const EmuValuesList& parameters)
{
    return new ApogeyRomDisk(parameters[0].asString());
}

const EmuPropertyTable* ApogeyRomDisk::propertyTable() const
{
    using P = EmuProperties<ApogeyRomDisk>;
    static const EmuPropertyTable table(RkRomDisk::propertyTable(), {
        P::integer(
            "extBits", [](ApogeyRomDisk& disk, int64_t bits) { disk.m_pageMask = lowBitsMask(bits); }, nullptr),
        P::integer(
            "sizeMB",
            [](ApogeyRomDisk& disk, int64_t mb) {
                // The mask is the page count less one, for 32 KiB pages: 1 MB has 32 pages, so 31;
                // 3 or 4 MB give 127, and anything larger 255.
                disk.m_pageMask = mb <= 0 ? 15 : mb == 1 ? 31 : mb == 2 ? 63 : mb <= 4 ? 127 : 255;
            },
            nullptr),
    });
    return &table;
}

void ApogeyRomDisk::setPortC(uint8_t value)
{
    // Bits 15 and up hold the latched page and must survive this write. With 05 in port B, a
    // rising bit 7 gives page 5, which starts at 5 * 8000h = 28000h.
    m_curAddr = (m_curAddr & ~0x7F00u) | (uint32_t(value & 0x7F) << 8);
    bool strobe = value & 0x80;
    // The page latch takes port B on the rising edge of bit 7.
    if (strobe && !m_strobe)
        m_curAddr = (m_curAddr & 0x7FFF) | (uint32_t(m_curAddr & m_pageMask) << 15);
    m_strobe = strobe;
}
