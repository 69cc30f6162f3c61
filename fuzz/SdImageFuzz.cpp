// SD-card images under the SPI protocol: the input is a stream of 256 bytes sent to the
// card (through the "tkdzrl" adapter, with its select line toggled by a flag byte) and then
// the image file. Whatever the image and the bytes, the file keeps its size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/storage/SdCard.h"
#include "fuzz/FuzzSupport.h"
#include "host/PalFile.h"
#include "host/test/TestHost.h"

namespace {

constexpr size_t c_streamBytes = 256;
constexpr size_t c_maxImageBytes = 256 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bareRoot();
    fuzz::beginInput();
    if (size < c_streamBytes)
        return 0;
    size_t imageSize = 0;
    std::string fileName = fuzz::writeImagePart("sd.img", data, size, c_streamBytes, c_maxImageBytes, imageSize);
    auto* card = new SdCard;
    card->setProperty("imageFile", EmuValuesList(fileName));
    SdAdapter adapter;
    adapter.attachSdCard(card);
    adapter.setScheme(0);
    adapter.writeByte(1, 1);
    for (size_t i = 0; i < c_streamBytes; i++) {
        uint8_t value = data[i];
        if (value == 0xA5 && i + 1 < c_streamBytes) // the select line
            adapter.writeByte(1, data[++i] & 1);
        else if (value == 0x5A) // a whole block of all ones, as a driver's read loop sends
            for (int n = 0; n < 520; n++)
                adapter.writeByte(0, 0xFF);
        else
            adapter.writeByte(0, value);
        adapter.readByte(0);
    }
    delete card;
    PalFile file;
    int64_t after = file.open(fileName, "r") ? file.getSize() : -1;
    file.close();
    fuzz::requireImageSize(after, imageSize);
    return 0;
}
