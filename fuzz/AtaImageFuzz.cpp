// Hard-disk images under the ATA drive: the input is a script of 48 register accesses
// (2 bytes each: access, value) and then the image file itself, whose bytes 128-131 may
// claim a geometry. Whatever the image and the commands, the file keeps its size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/storage/AtaDrive.h"
#include "devices/storage/DiskImage.h"
#include "fuzz/FuzzSupport.h"
#include "host/test/TestHost.h"

namespace {

constexpr size_t c_scriptBytes = 96;
constexpr size_t c_maxImageBytes = 256 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bareRoot();
    fuzz::beginInput();
    if (size < c_scriptBytes)
        return 0;
    const uint8_t* script = data;
    size_t imageSize = 0;
    std::string fileName = fuzz::writeImagePart("hdd.img", data, size, c_scriptBytes, c_maxImageBytes, imageSize);

    auto* disk = new DiskImage;
    auto* drive = new AtaDrive;
    drive->attachDiskImage(disk);
    switch (script[0] & 3) {
    case 0: drive->setProperty("geometry", EmuValuesList("vector")); break;
    case 1: drive->setProperty("geometry", EmuValuesList("lba")); break;
    case 2:
        drive->setProperty("geometry", EmuValuesList(std::to_string(script[1]), std::to_string(script[2] & 31),
                                                     std::to_string(script[3])));
        break;
    default: break;
    }
    disk->assignFileName(fileName);
    PpiAtaAdapter ppi;
    ppi.attachAtaDrive(drive);
    for (size_t i = 4; i + 1 < c_scriptBytes; i += 2) {
        uint8_t access = script[i], value = script[i + 1];
        switch (access >> 5) {
        case 0: drive->writeReg(access & 7, uint16_t(value | value << 8)); break;
        case 1: drive->readReg(access & 7); break;
        case 2: ppi.setPortA(value); break;
        case 3: ppi.setPortB(value); break;
        case 4: ppi.setPortC(value); ppi.getPortB(); ppi.getPortC(); break;
        default: // a transfer loop of data-register accesses, up to four sectors of words
            for (int n = 0; n < value * 4; n++) {
                if (access & 1)
                    drive->writeReg(0, uint16_t(n * 0x0101));
                else
                    drive->readReg(0);
            }
            break;
        }
    }
    int64_t after = disk->getSize();
    delete drive;
    delete disk;
    fuzz::requireImageSize(after, imageSize);
    return 0;
}
