// RAM-disk files: the input's first two bytes choose the disk (1-8 pages of 256 bytes to
// 16 KiB, one page a smaller Ram, one a missing entry), the rest is the file. A file the
// disk takes must come back byte for byte from a save; one it refuses must leave the pages
// alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "devices/storage/RamDisk.h"
#include "fuzz/FuzzSupport.h"
#include "host/test/TestHost.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bareRoot();
    fuzz::beginInput();
    if (size < 2)
        return 0;
    unsigned pages = 1 + data[0] % 8;
    unsigned pageSize = 256u << (data[1] % 7);
    std::vector<uint8_t> file(data + 2, data + size);
    std::string fileName = TestHost::writeFile("edd.bin", file);

    RamDisk disk(pages, pageSize);
    std::vector<Ram*> rams;
    for (unsigned i = 0; i < pages; i++) {
        if (i == 1)
            continue; // an empty entry
        auto* ram = new Ram(i == 2 ? pageSize / 2 : pageSize);
        std::memset(ram->getDataPtr(), 0xA5, ram->getSize());
        rams.push_back(ram);
        disk.attachPage(i, ram);
    }
    bool taken = disk.setProperty("fileName", EmuValuesList(fileName));
    if (taken) {
        std::string copy = TestHost::writeFile("copy.bin", std::vector<uint8_t>());
        disk.setProperty("permanentFileName", EmuValuesList(copy));
        disk.saveToFile();
        // Round trip: what the pages hold of the file comes back where it was.
        std::string saved = TestHost::readFile(copy);
        if (saved.size() != size_t(pages) * pageSize)
            std::abort();
        for (unsigned i = 0, r = 0; i < pages; i++) {
            if (i == 1)
                continue;
            Ram* ram = rams[r++];
            if (std::memcmp(saved.data() + size_t(i) * pageSize, ram->getDataPtr(), ram->getSize()) != 0 ||
                std::memcmp(file.data() + size_t(i) * pageSize, ram->getDataPtr(), ram->getSize()) != 0)
                std::abort();
        }
    } else {
        for (Ram* ram : rams)
            for (unsigned i = 0; i < ram->getSize(); i++)
                if (ram->getDataPtr()[i] != 0xA5)
                    std::abort(); // a refused file changed the pages
    }
    for (Ram* ram : rams)
        delete ram;
    return 0;
}
