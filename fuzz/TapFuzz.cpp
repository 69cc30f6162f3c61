// ZX TAP files read through the tape redirector: block lengths, data, the end of the tape.

#include <cstddef>
#include <cstdint>

#include "fuzz/TapeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::drainTape(fuzz::tapeFor("input.tap", data, size), 200000);
    return 0;
}
