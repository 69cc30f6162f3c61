// The tape-image parser (raw, MSX CAS, TSX/TZX and ZX TAP blocks): every block it gives
// must lie inside the image, and the walk must end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FileLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x1000000)
        return 0;
    int imageSize = int(size);
    TapeFileParser parser(data, imageSize);
    int start = 0;
    int length = 0;
    // Each block takes at least one byte of header or data, so a walk has fewer blocks than
    // the image has bytes, plus the one empty block of a raw image.
    for (int blocks = 0; parser.getNextBlock(start, length); blocks++) {
        if (start < 0 || length < 0 || int64_t(start) + length > imageSize) {
            std::fprintf(stderr, "block %d at %d, %d bytes, outside an image of %d bytes\n", blocks, start, length,
                         imageSize);
            std::abort();
        }
        if (blocks > imageSize + 1) {
            std::fprintf(stderr, "more blocks than bytes in an image of %d bytes\n", imageSize);
            std::abort();
        }
    }
    return 0;
}
