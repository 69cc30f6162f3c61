// Program files offered to the ZX Spectrum loader: only TAP and TZX containers are taken,
// everything else is refused before the machine is touched.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "TapeFuzzSupport.h"
#include "Zx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZxFileLoader* loader = [] {
        fuzz::tapeRoot();
        return new ZxFileLoader;
    }();
    fuzz::beginInput();
    // No platform: a file the loader accepts goes no further than the container check.
    loader->loadFile(fuzz::writeInput("input.bin", data, size), true);
    return 0;
}
