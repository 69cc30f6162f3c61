// MSX CAS files as the tape hooks read them: header searches and header-skipping reads.

#include <cstddef>
#include <cstdint>

#include "devices/tape/TapeFileParser.h"
#include "fuzz/TapeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TapeRedirector* tape = fuzz::tapeFor("input.cas", data, size);
    for (int block = 0; block < 64; block++) {
        if (tape->waitForSequence(c_casHeaderSeq, 8))
            break; // no further header
        for (int i = 0; i < 4096 && tape->isOpen(); i++)
            tape->readByteSkipSeq(c_casHeaderSeq, 8);
        if (!tape->isOpen())
            break;
    }
    return 0;
}
