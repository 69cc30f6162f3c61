// CSW recordings: the input is played as a .csw file (header, run-length pulses).

#include <cstddef>
#include <cstdint>

#include "fuzz/TapeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::playRecording("input.csw", data, size, 400000);
    return 0;
}
