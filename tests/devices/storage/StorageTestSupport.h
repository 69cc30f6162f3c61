// Shared by the storage tests: image files written and read back byte for byte, a drive
// stand-in that counts the notifications of its image, and a patterned floppy image.

#ifndef OVRIX_STORAGETESTSUPPORT_H
#define OVRIX_STORAGETESTSUPPORT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EmuObjects.h"

namespace storagetest {

inline void putBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> getBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

inline std::vector<uint8_t> copyOf(const std::string& from, const std::string& to)
{
    std::vector<uint8_t> bytes = getBytes(from);
    putBytes(to, bytes);
    return bytes;
}

// The byte at position p of sector s (0-based) of head h on track t: tells all four apart.
inline uint8_t patternByte(int t, int h, int s, int p)
{
    return uint8_t(t * 7 + h * 101 + s * 31 + p * 3 + (p >> 8));
}

inline std::vector<uint8_t> patternedImage(int tracks, int heads, int sectors, int sectorSize)
{
    std::vector<uint8_t> bytes;
    for (int t = 0; t < tracks; t++)
        for (int h = 0; h < heads; h++)
            for (int s = 0; s < sectors; s++)
                for (int p = 0; p < sectorSize; p++)
                    bytes.push_back(patternByte(t, h, s, p));
    return bytes;
}

inline uint16_t le16(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

struct NotifiedDrive : EmuObject {
    std::vector<int> events;
    void notify(EmuObject*, int data) override { events.push_back(data); }
};

} // namespace storagetest

#endif // OVRIX_STORAGETESTSUPPORT_H
