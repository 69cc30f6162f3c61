// The tape-image parser (raw, MSX CAS, TSX/TZX and ZX TAP blocks): every block it gives
// must lie inside the image, and the walk must end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "devices/tape/TapeFileParser.h"
#include "devices/tape/TzxBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x1000000)
        return 0;
    int imageSize = int(size);
    TapeFileParser parser(data, imageSize);
    int start = 0;
    int length = 0;
    // Each block takes at least one byte of header or data, so a pass over the image has
    // fewer blocks than it has bytes, plus the one empty block of a raw image; a TZX walk
    // passes again only after a jump or a return to a loop's start, both bounded.
    const int64_t passes = 1 + c_tzxMaxJumps + c_tzxMaxLoopRepeats;
    for (int64_t blocks = 0; parser.getNextBlock(start, length); blocks++) {
        if (start < 0 || length < 0 || int64_t(start) + length > imageSize) {
            std::fprintf(stderr, "block %lld at %d, %d bytes, outside an image of %d bytes\n", (long long)blocks, start,
                         length, imageSize);
            std::abort();
        }
        if (blocks > (int64_t(imageSize) + 1) * passes) {
            std::fprintf(stderr, "more blocks than the passes over an image of %d bytes allow\n", imageSize);
            std::abort();
        }
    }
    return 0;
}
