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
    m_curAddr &= 0xFFFF;
}

EmuObject* RomDiskPageSelector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new RomDiskPageSelector;
}

bool RomDiskPageSelector::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "romDisk") {
        ExtRkRomDisk* romDisk = findObjectOfClass<ExtRkRomDisk>(values[0].asString(), "ExtRkRomDisk");
        if (!romDisk)
            return false;
        m_romDisk = romDisk;
        return true;
    }
    if (propertyName == "bits" && values[0].isInt()) {
        m_mask = lowBitsMask(values[0].asInt());
        return true;
    }
    return false;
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

bool ApogeyRomDisk::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (RkRomDisk::setProperty(propertyName, values))
        return true;
    if (propertyName == "extBits" && values[0].isInt()) {
        m_pageMask = lowBitsMask(values[0].asInt());
        return true;
    }
    if (propertyName == "sizeMB" && values[0].isInt()) {
        int64_t mb = values[0].asInt();
        m_pageMask = mb <= 0 ? 15 : mb == 1 ? 31 : mb == 2 ? 63 : mb <= 4 ? 127 : 255;
        return true;
    }
    return false;
}

void ApogeyRomDisk::setPortC(uint8_t value)
{
    m_curAddr = (m_curAddr & ~0x7F00u) | (uint32_t(value & 0x7F) << 8);
    bool strobe = value & 0x80;
    // The page latch takes port B on the rising edge of bit 7.
    if (strobe && !m_strobe)
        m_curAddr = (m_curAddr & 0x7FFF) | (uint32_t(m_curAddr & m_pageMask) << 15);
    m_strobe = strobe;
}
