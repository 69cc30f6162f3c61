// Lvov LVT sets: the input's first half is name.lvt, the rest name.lv0; both are read through
// the tape redirector from the header check to the end of the set.

#include <cstddef>
#include <cstdint>

#include "devices/tape/TapeFileParser.h"
#include "fuzz/TapeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t first = size / 2;
    TapeRedirector* tape = fuzz::tapeFor("input.lvt", data, first);
    fuzz::writeInput("input.lv0", data + first, size - first);
    tape->skipSeq(c_lvtHeaderSeq, 9);
    for (int i = 0; i < 200000 && tape->isOpen(); i++)
        tape->readByte();
    return 0;
}
