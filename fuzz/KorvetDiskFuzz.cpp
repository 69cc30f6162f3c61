// The Korvet's floppy path: the system PPI's drive, head and motor bits in front of the
// WD1793, on a disk image of the machine's geometry (80 tracks, 2 sides, 5 sectors of 1024
// bytes). The input is a script of 48 accesses (2 bytes each: access, value) and then the
// image file itself. Whatever the script and the image, the file keeps its size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/storage/DiskImage.h"
#include "devices/storage/Fdc1793.h"
#include "fuzz/FuzzSupport.h"
#include "host/test/TestHost.h"
#include "machines/korvet/Korvet.h"

namespace {

constexpr size_t c_scriptBytes = 96;
// A dozen cylinders (2 sides of 5 x 1024 bytes each); the rest of a whole disk adds time,
// not paths. The drive mounts only images of whole cylinders.
constexpr size_t c_cylinderBytes = 2 * 5 * 1024;
constexpr size_t c_maxImageBytes = 12 * c_cylinderBytes;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bareRoot();
    fuzz::beginInput();
    if (size < c_scriptBytes)
        return 0;
    const uint8_t* script = data;
    const uint8_t* image = script + c_scriptBytes;
    size_t imageSize = std::min(size - c_scriptBytes, c_maxImageBytes) / c_cylinderBytes * c_cylinderBytes;
    std::string fileName = fuzz::writeInput("disk.kdi", image, imageSize);

    FdImage* disks[2];
    EmuValuesList geometry("80", "2", "5");
    geometry.addValue("1024");
    for (FdImage*& disk : disks) {
        disk = dynamic_cast<FdImage*>(FdImage::create(geometry));
        if (!disk)
            std::abort();
    }
    disks[0]->assignFileName(fileName);
    auto* fdc = new Fdc1793;
    fdc->setName("fdc");
    fdc->attachFdImage(0, disks[0]);
    fdc->attachFdImage(1, disks[1]);
    auto* ppi = new KorvetPpi8255Circuit;
    if (!ppi->setProperty("fdc", EmuValuesList("fdc")))
        std::abort();
    for (size_t i = 0; i + 1 < c_scriptBytes; i += 2) {
        uint8_t access = script[i], value = script[i + 1];
        switch (access >> 6) {
        case 0: ppi->setPortB(value); break; // drive, head, motor
        case 1: fdc->writeByte(access & 3, value); break;
        case 2: fdc->readByte(access & 3); break;
        default: // a run of data-register accesses, as a transfer loop makes them
            // Up to 1020, as in DiskImageFuzz: a sector of 1024 bytes takes two runs.
            for (int n = 0; n < value * 4; n++) {
                if (access & 1)
                    fdc->writeByte(3, uint8_t(n));
                else
                    fdc->readByte(3);
            }
            break;
        }
    }
    delete ppi;
    delete fdc;
    delete disks[0];
    delete disks[1];
    // The file itself: an image that grew had a write outside it.
    fuzz::requireImageSize(int64_t(TestHost::readFile(fileName).size()), imageSize);
    return 0;
}
