// The little-endian words of PalFile, made of the bytes each host reads and writes.

#include "host/PalFile.h"

uint16_t PalFile::read16()
{
    uint16_t lo = read8();
    return uint16_t(lo | (read8() << 8));
}

uint32_t PalFile::read32()
{
    uint32_t lo = read16();
    return lo | (uint32_t(read16()) << 16);
}

void PalFile::write16(uint16_t value)
{
    write8(uint8_t(value));
    write8(uint8_t(value >> 8));
}

void PalFile::write32(uint32_t value)
{
    write16(uint16_t(value));
    write16(uint16_t(value >> 16));
}
