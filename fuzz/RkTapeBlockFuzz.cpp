// The RK and Specialist tape-block reader that the RK, UT-88 and Specialist loaders and the SD
// controller's EXEC share: the input is read in both formats and walked block by block as a
// multiblock file is; every block it gives must lie inside the input, and the walk must end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "devices/tape/RkTapeBlock.h"

namespace {

void check(bool holds, const char* what, int64_t pos, int64_t size)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s (block at %lld of %lld bytes)\n", what, (long long)pos, (long long)size);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int64_t inputSize = int64_t(size);
    const RkTapeFormat* const formats[] = {&c_rkTapeFormat, &c_specTapeFormat};
    for (const RkTapeFormat* format : formats) {
        int64_t pos = 0;
        while (pos < inputSize) {
            RkTapeBlock block = readRkTapeBlock(data + pos, inputSize - pos, *format);
            if (!block.ok())
                break;
            int64_t left = inputSize - pos;
            check(block.length >= 1 && block.length <= 0x10000, "a block length outside 1..65536", pos, inputSize);
            check(block.dataPos >= 4 && block.dataPos + block.length <= left, "data outside the input", pos,
                  inputSize);
            check(block.endPos >= block.dataPos + block.length && block.endPos <= left, "an end outside the input",
                  pos, inputSize);
            check(block.length == int64_t(uint16_t(block.end - block.start)) + 1, "a length not from the addresses",
                  pos, inputSize);
            if (!block.hasChecksum)
                break;
            // The next block of a multiblock file starts at the next sync byte; each one takes
            // at least five bytes, so the walk ends.
            int64_t next = findRkTapeSync(data, inputSize, pos + block.endPos);
            check(next > pos && next <= inputSize, "the next block not after this one", pos, inputSize);
            pos = next;
        }
    }
    return 0;
}
