// Floppy images under the WD1793: the input is a geometry (4 bytes), a script of 48
// register accesses (2 bytes each: access, value) and then the image file itself. The
// script runs against the controller, by programmed I/O; whatever the image and the
// commands, the file keeps its size (nothing is written outside it). The image is cut to
// whole tracks of the geometry, which the drive mounts, unless bit 7 of the sector byte
// asks for the bytes as they come (mostly refused: they fit no disk of the drive).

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

namespace {

constexpr size_t c_geometryBytes = 4;
constexpr size_t c_scriptBytes = 96;
// Enough for a dozen tracks; the rest of a whole disk adds time, not paths.
constexpr size_t c_maxImageBytes = 128 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bareRoot();
    fuzz::beginInput();
    if (size < c_geometryBytes + c_scriptBytes)
        return 0;
    // Any geometry the factory would take, 0 included (refused: nothing to run then).
    int tracks = data[0] % 90, heads = data[1] % 3, sectors = data[2] % 20, sizeCode = data[3] % 5;
    const uint8_t* script = data + c_geometryBytes;
    size_t imageSize = 0;
    size_t cylinderBytes = size_t(heads) * size_t(sectors) * size_t(sizeCode == 4 ? 0 : 128 << sizeCode);
    size_t imageEnd = size;
    if (!(data[2] & 0x80) && cylinderBytes > 0) {
        size_t available = std::min(size - (c_geometryBytes + c_scriptBytes), c_maxImageBytes);
        imageEnd = c_geometryBytes + c_scriptBytes + available / cylinderBytes * cylinderBytes;
    }
    std::string fileName = fuzz::writeImagePart("image.img", data, imageEnd, c_geometryBytes + c_scriptBytes,
                                                c_maxImageBytes, imageSize);

    EmuValuesList geometry(std::to_string(tracks), std::to_string(heads), std::to_string(sectors));
    geometry.addValue(std::to_string(sizeCode == 4 ? 0 : 128 << sizeCode));
    FdImage* img = dynamic_cast<FdImage*>(FdImage::create(geometry));
    if (!img)
        return 0;
    img->assignFileName(fileName);
    Fdc1793 fdc;
    fdc.attachFdImage(0, img);
    for (size_t i = 0; i + 1 < c_scriptBytes; i += 2) {
        uint8_t access = script[i], value = script[i + 1];
        switch (access >> 5) {
        case 0: fdc.writeByte(access & 3, value); break;
        case 1: fdc.readByte(access & 3); break;
        case 2: fdc.setDrive(value % 5); break;
        case 3: fdc.setHead(value % 4); break;
        default: // a run of data-register accesses, as a transfer loop makes them
            // Up to 1020: a sector of 1024 bytes takes two runs. Runs twice as long cost a
            // quarter of the executions for no more paths (side by side over 60 s: 428
            // against 561 a second, the shorter runs' corpus covering 1228 edges against 1209).
            for (int n = 0; n < value * 4; n++) {
                if (access & 1)
                    fdc.writeByte(3, uint8_t(n));
                else
                    fdc.readByte(3);
            }
            break;
        }
    }
    delete img;
    // The file itself: an image that was not mounted has no size to ask of it.
    fuzz::requireImageSize(int64_t(TestHost::readFile(fileName).size()), imageSize);
    return 0;
}
