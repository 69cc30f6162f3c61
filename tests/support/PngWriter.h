// Writes a frame as a PNG file with stored (uncompressed) deflate blocks: no library
// needed, and enough for a person to look at what a machine drew.

#ifndef OVRIX_PNGWRITER_H
#define OVRIX_PNGWRITER_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EmuPixelData.h"

// False when the file cannot be written or the frame has no picture.
inline bool writePng(const std::string& path, const EmuPixelData& frame)
{
    if (!frame.pixelData || frame.width <= 0 || frame.height <= 0)
        return false;
    // Bitwise CRC-32 with the reflected polynomial, as PNG requires. 0u - (crc & 1) is all ones
    // when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
    auto crc32 = [](const std::vector<uint8_t>& data, size_t from) {
        uint32_t crc = 0xFFFFFFFF;
        for (size_t i = from; i < data.size(); i++) {
            crc ^= data[i];
            for (int k = 0; k < 8; k++)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        return ~crc;
    };
    // PNG integers and the zlib checksum go most significant byte first.
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
    };
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length counts the data alone, while the CRC covers the type and the data, hence the
    // joined body.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(png, uint32_t(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        be32(png, crc32(body, 0));
    };
    std::vector<uint8_t> header;
    be32(header, uint32_t(frame.width));
    be32(header, uint32_t(frame.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    chunk("IHDR", header);

    std::vector<uint8_t> raw;
    for (int y = 0; y < frame.height; y++) {
        // Each row starts with filter type 0, so its bytes are stored unchanged.
        raw.push_back(0);
        for (int x = 0; x < frame.width; x++) {
            uint32_t p = frame.pixelData[y * frame.width + x];
            // Takes red from bits 16-23, green from 8-15 and blue from 0-7; the top byte is
            // dropped.
            raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // Adler-32 of the uncompressed bytes, filter bytes included; a must start at 1.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so 65536 bytes become blocks of 65535 and 1, the last
    // one flagged final.
    for (size_t pos = 0; pos < raw.size() || pos == 0; pos += 65535) {
        size_t len = std::min(raw.size() - pos, size_t(65535));
        z.push_back(pos + len >= raw.size() ? 1 : 0);
        // Length, then its complement, low byte first: 14 gives 0E 00 F1 FF.
        z.insert(z.end(), {uint8_t(len), uint8_t(len >> 8), uint8_t(~len), uint8_t(~len >> 8)});
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + len));
        if (len == 0)
            break;
    }
    be32(z, (b << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first so that the file is closed even after a short write, and a failed final
    // flush also returns false.
    return std::fclose(f) == 0 && ok;
}


#endif // OVRIX_PNGWRITER_H
