/*
 * Reads one program block by moving an offset past the optional parts and checking the remaining
 * size before each read. Errors return early, with the fields found so far filled in.
 */
#include "devices/tape/RkTapeBlock.h"

const RkTapeFormat c_rkTapeFormat = {true, false, true};
const RkTapeFormat c_specTapeFormat = {false, true, false};

namespace {
const uint8_t c_sync = 0xE6;
const uint8_t c_nameMark = 0xD9;

uint16_t word(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[0] | p[1] << 8);
}
} // namespace

int64_t findRkTapeSync(const uint8_t* data, int64_t size, int64_t pos)
{
    while (pos < size && data[pos] != c_sync)
        pos++;
    return pos < size ? pos : size;
}

RkTapeBlock readRkTapeBlock(const uint8_t* data, int64_t size, const RkTapeFormat& format)
{
    RkTapeBlock block;
    if (!data || size <= 0)
        return block;
    int64_t pos = data[0] == c_sync ? 1 : 0;
    if (format.nameBlock && size - pos >= 3 && data[pos] == c_nameMark && data[pos + 1] == c_nameMark &&
        data[pos + 2] == c_nameMark) {
        pos = findRkTapeSync(data, size, pos + 3);
        if (pos >= size) {
            block.error = RkTapeBlock::Error::NameNotEnded;
            return block;
        }
        pos++;
    }
    // The error is still the initial HeaderCutShort here, as it is for empty input.
    if (size - pos < 4)
        return block;
    if ((data[pos] == 0xE6 && data[pos + 1] == 0xE6) || (data[pos] == 0xD3 && data[pos + 1] == 0xD3)) {
        block.error = RkTapeBlock::Error::ForeignHeader;
        return block;
    }
    block.start = word(data + pos, format.bigEndian);
    block.end = word(data + pos + 2, format.bigEndian);
    block.dataPos = pos + 4;
    // The 16-bit cast makes the difference wrap: start FFF0 and end 000F give 001F + 1 = 32 bytes.
    // The 1 is added in 64 bits, so 0000 to FFFF gives 65536.
    block.length = int64_t(uint16_t(block.end - block.start)) + 1;
    if (size - block.dataPos < block.length) {
        block.error = RkTapeBlock::Error::DataCutShort;
        return block;
    }
    block.error = RkTapeBlock::Error::None;
    pos = block.dataPos + block.length;
    block.endPos = pos;
    // Without a sync byte pos becomes size + 1, the test below fails, and endPos stays after the
    // data.
    if (format.syncBeforeChecksum)
        pos = findRkTapeSync(data, size, pos) + 1;
    if (size - pos >= 2) {
        block.hasChecksum = true;
        block.checksum = word(data + pos, format.bigEndian);
        block.endPos = pos + 2;
    }
    return block;
}
