// RK-family ROM-disk images: the input's first 48 bytes are 16 port writes of the machine's
// program (a port byte: 0 port B, 1 port C, 2 the page register; then the value), the rest is
// the image the user chose. Each of the three ROM disks reads it; every byte the program
// addresses must be the image's byte, or 0xFF beyond its end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "machines/rk/RkRomDisk.h"

namespace {

const size_t c_scriptSize = 48;

void check(RkRomDisk& disk, const uint8_t* image, size_t imageSize)
{
    uint32_t addr = disk.getAddress();
    int expected = addr < imageSize ? image[addr] : 0xFF;
    if (disk.getPortA() != expected)
        std::abort();
}

void drive(RkRomDisk& disk, ExtRkRomDisk* ext, const uint8_t* script, const uint8_t* image, size_t imageSize)
{
    for (size_t i = 0; i + 2 < c_scriptSize; i += 3) {
        uint8_t value = script[i + 1];
        switch (script[i] % 3) {
        case 0: disk.setPortB(value); break;
        case 1: disk.setPortC(script[i + 2] & 0x80 ? uint8_t(value | 0x80) : value); break;
        default:
            if (ext)
                ext->setPage(value);
            break;
        }
        check(disk, image, imageSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bareRoot();
    fuzz::beginInput();
    if (size < c_scriptSize)
        return 0;
    size_t imageSize = 0;
    std::string fileName = fuzz::writeImagePart("romdisk.bin", data, size, c_scriptSize, 1 << 20, imageSize);
    const uint8_t* image = data + c_scriptSize;

    RkRomDisk plain(fileName);
    drive(plain, nullptr, data, image, imageSize);
    ExtRkRomDisk paged(fileName);
    drive(paged, &paged, data, image, imageSize);
    ApogeyRomDisk apogey(fileName);
    drive(apogey, nullptr, data, image, imageSize);
    return 0;
}
