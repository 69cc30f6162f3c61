/*
 * Turns a block's identifier and the first bytes after it into the block's size, its kind and, for
 * data blocks, the place of the bytes. describeTzxBlock starts from a block marked Damaged, and
 * its two helpers overwrite that only when the whole fixed part is in head, so a block cut short
 * there stays Damaged. The image itself is not read here: walkTzx fetches head, compares the size
 * with what the image holds and acts on the kind.
 */
#include "devices/tape/TzxBlocks.h"

#include <cstring>

namespace {
// Starts at the highest byte, so that each shift makes room for the next lower one: 34 12 gives
// 0x12, then 0x1234.
uint32_t le(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = (value << 8) | p[i];
    return value;
}
} // namespace

TzxBlock describeTzxBlock(uint8_t id, const uint8_t* head, size_t headLength)
{
    TzxBlock block;
    // A block whose fixed part is `fixed` bytes, the last lengthBytes of which (at
    // lengthAt) count the bytes that follow it, times unit.
    auto counted = [&](size_t fixed, size_t lengthAt, int lengthBytes, uint64_t unit, TzxBlock::Kind kind) {
        if (headLength < fixed)
            return;
        // Widened before the product and the sum: a u32 length near its maximum plus the fixed
        // part would wrap in 32 bits and make the block look tiny.
        uint64_t length = uint64_t(le(head + lengthAt, lengthBytes)) * unit;
        block.kind = kind;
        block.size = fixed + length;
        if (kind == TzxBlock::Kind::Data) {
            block.dataOffset = fixed;
            block.dataLength = length;
        }
    };
    auto fixedOnly = [&](size_t fixed, TzxBlock::Kind kind) {
        if (headLength < fixed)
            return;
        block.kind = kind;
        block.size = fixed;
        if (fixed >= 2)
            block.value = int(le(head, 2));
    };
    using Kind = TzxBlock::Kind;
    switch (id) {
    case 0x10: counted(4, 2, 2, 1, Kind::Data); break;
    case 0x11: counted(18, 15, 3, 1, Kind::Data); break;
    case 0x12: fixedOnly(4, Kind::Skip); break;
    case 0x13: counted(1, 0, 1, 2, Kind::Skip); break;
    case 0x14: counted(10, 7, 3, 1, Kind::Data); break;
    case 0x15: counted(8, 5, 3, 1, Kind::Skip); break;
    case 0x20: fixedOnly(2, Kind::Skip); break;
    case 0x21: counted(1, 0, 1, 1, Kind::Skip); break;
    case 0x22: fixedOnly(0, Kind::Skip); break;
    case 0x23:
        // The offset is signed: FE FF arrives as 65534 and becomes -2, two blocks back.
        fixedOnly(2, Kind::Jump);
        block.value = int(int16_t(uint16_t(block.value)));
        break;
    case 0x24: fixedOnly(2, Kind::LoopStart); break;
    case 0x25: fixedOnly(0, Kind::LoopEnd); break;
    case 0x26: counted(2, 0, 2, 2, Kind::Skip); break;
    case 0x27: fixedOnly(0, Kind::Skip); break;
    case 0x28: counted(2, 0, 2, 1, Kind::Skip); break;
    case 0x30: counted(1, 0, 1, 1, Kind::Skip); break;
    case 0x31: counted(2, 1, 1, 1, Kind::Skip); break;
    case 0x32: counted(2, 0, 2, 1, Kind::Skip); break;
    case 0x33: counted(1, 0, 1, 3, Kind::Skip); break;
    case 0x34: fixedOnly(8, Kind::Skip); break;
    case 0x35: counted(20, 16, 4, 1, Kind::Skip); break;
    case 0x40: counted(4, 1, 3, 1, Kind::Skip); break;
    case 0x4B:
        counted(4, 0, 4, 1, Kind::Data);
        // The length counts twelve bytes of parameters before the data.
        if (block.kind == Kind::Data && block.dataLength < 12)
            block.kind = Kind::Damaged;
        else if (block.kind == Kind::Data) {
            // Four length bytes and twelve of parameters put the data at 16. A length of 20 leaves
            // 8 data bytes, while size stays 24 so that the walk still steps over the whole block.
            block.dataOffset = 16;
            block.dataLength -= 12;
        }
        break;
    case 0x5A:
        if (headLength >= 9 && std::memcmp(head, "XTape!", 6) == 0)
            fixedOnly(9, Kind::Skip);
        break;
    default:
        // 18, 19, 2A, 2B and the blocks of later versions: a u32 length first.
        counted(4, 0, 4, 1, Kind::Skip);
        break;
    }
    return block;
}
