// TZX and TSX files read through the tape redirector's block walk; odd-sized inputs are
// named .tsx, the others .tzx.

#include <cstddef>
#include <cstdint>

#include "fuzz/TapeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::drainTape(fuzz::tapeFor(size % 2 ? "input.tsx" : "input.tzx", data, size), 200000);
    return 0;
}
