// TZX (and TSX) tape images block by block: where the data bytes of the next block are
// that carries bytes, following the blocks that frame them (loops, jumps) and stepping
// over the others by their length. One walk for files read through the tape redirector
// and for images held in memory.
//
//   id    block                  after the id                      taken as
//   10    standard speed data    pause, u16 length, data           data
//   11    turbo speed data       15 timing bytes, u24 length, data data
//   12    pure tone              4 bytes                           signal, passed over
//   13    pulse sequence         u8 count, count x u16             signal, passed over
//   14    pure data              7 bytes, u24 length, data         data
//   15    direct recording       5 bytes, u24 length, samples      signal, passed over
//   18    CSW recording          u32 length                        signal, passed over
//   19    generalized data       u32 length                        signal, passed over
//   20    pause / stop the tape  u16                               passed over
//   21    group start            u8 length, name                   passed over
//   22    group end              -                                 passed over
//   23    jump                   s16 blocks, relative              followed
//   24    loop start             u16 repetitions                   followed
//   25    loop end               -                                 followed
//   26    call sequence          u16 count, count x s16            passed over
//   27    return from sequence   -                                 passed over
//   28    select block           u16 length                        passed over
//   2A    stop if 48K            u32 length (0)                    passed over
//   2B    set signal level       u32 length (1)                    passed over
//   30    text description       u8 length                         passed over
//   31    message                u8 time, u8 length                passed over
//   32    archive info           u16 length                        passed over
//   33    hardware type          u8 count, count x 3 bytes         passed over
//   34    emulation info         8 bytes                           passed over
//   35    custom info            16-byte name, u32 length          passed over
//   40    snapshot               u8 type, u24 length               passed over
//   4B    TSX (MSX) data         u32 length: 12 parameters, data   data
//   5A    glue ("XTape!" ...)    9 bytes; also the file's header   passed over
//   other an extension block     u32 length                        passed over
// All numbers little-endian. A stop-if-48K or a pause of 0 stops a real tape until the user
// starts it again; the hooks read a block when the ROM asks for one, so both are passed over.
// Not taken byte by byte: signal blocks (their bits would need the ROM's own decoding), the
// call sequences of 26 (rare; passed over, so the blocks they call play in their order).

#ifndef OVRIX_TZXBLOCKS_H
#define OVRIX_TZXBLOCKS_H

#include <cstddef>
#include <cstdint>

// The fixed part of a block after its identifier, as far as the image holds it: enough for
// every length field above.
constexpr size_t c_tzxHeadSize = 20;

struct TzxBlock {
    enum class Kind { Data, Skip, LoopStart, LoopEnd, Jump, Damaged };
    Kind kind = Kind::Damaged;
    uint64_t size = 0;       // bytes after the identifier
    uint64_t dataOffset = 0; // Data: where the bytes start, after the identifier
    uint64_t dataLength = 0;
    int value = 0;           // LoopStart: repetitions; Jump: blocks to move by
};

// The block of this identifier whose following bytes (headLength of them, at most
// c_tzxHeadSize) are head. Damaged when the fixed part is cut short or is not what the
// block must hold; the caller checks that size bytes are present.
TzxBlock describeTzxBlock(uint8_t id, const uint8_t* head, size_t headLength);

// The place of the walk in one image; a fresh one starts at the image's first byte.
struct TzxWalk {
    int64_t pos = 0;
    int blockIndex = 0; // of the block at pos; the file's header is not a block
    int64_t loopPos = -1; // of the first block inside the loop being played
    int loopIndex = 0;
    int loopRemaining = 0;
    bool loopHadData = false;
    int jumps = 0;       // followed in this walk
    int loopRepeats = 0; // returns to a loop's start in this walk
};

// Bounds of one walk: a tape could jump back, or loop, for ever. Past them a jump ends the
// walk as damaged and a loop plays on without repeating. Legitimate tapes jump a few times
// and repeat data in a loop rarely (pilot tones, which carry no data, are not counted).
constexpr int c_tzxMaxJumps = 256;
constexpr int c_tzxMaxLoopRepeats = 65535;

struct TzxData {
    int64_t pos = 0; // of the first data byte in the image
    uint64_t length = 0;
};

enum class TzxStep { Data, End, Damaged };

// Walks from walk.pos to the next block with data (of a length above 0) and leaves
// walk.pos after it. read(pos, buffer, n) copies up to n bytes of the image at pos and
// returns how many it copied; size is the image's length. End: no data block is left (a
// jump just past the last block ends the tape too); Damaged: a block is cut short, or a
// jump leads nowhere (0 blocks, before the first block or past the end) or is one too many.
template <class Read> TzxStep walkTzx(TzxWalk& walk, int64_t size, Read&& read, TzxData& data)
{
    uint8_t head[1 + c_tzxHeadSize];
    auto describeAt = [&](int64_t pos, TzxBlock& block) {
        size_t got = read(pos, head, sizeof head);
        if (got == 0)
            return false;
        block = describeTzxBlock(head[0], head + 1, got - 1);
        return block.kind != TzxBlock::Kind::Damaged && block.size < uint64_t(size - pos);
    };
    auto isHeader = [&](int64_t pos) { return pos == 0 && head[0] == 0x5A; };

    // Every pass moves forward, except the bounded returns to a loop's start and jumps.
    for (;;) {
        if (walk.pos >= size)
            return TzxStep::End;
        TzxBlock block;
        if (!describeAt(walk.pos, block))
            return TzxStep::Damaged;
        int64_t here = walk.pos;
        int hereIndex = walk.blockIndex;
        walk.pos += 1 + int64_t(block.size);
        if (!isHeader(here))
            walk.blockIndex++;
        switch (block.kind) {
        case TzxBlock::Kind::Data:
            if (block.dataLength == 0)
                break;
            data.pos = here + 1 + int64_t(block.dataOffset);
            data.length = block.dataLength;
            walk.loopHadData = true;
            return TzxStep::Data;
        case TzxBlock::Kind::LoopStart:
            walk.loopPos = walk.pos;
            walk.loopIndex = walk.blockIndex;
            walk.loopRemaining = block.value;
            walk.loopHadData = false;
            break;
        case TzxBlock::Kind::LoopEnd:
            // A loop of signal blocks only gives the hooks nothing however often it plays.
            if (walk.loopPos >= 0 && walk.loopHadData && --walk.loopRemaining > 0 &&
                walk.loopRepeats < c_tzxMaxLoopRepeats) {
                walk.loopRepeats++;
                walk.pos = walk.loopPos;
                walk.blockIndex = walk.loopIndex;
                walk.loopHadData = false;
            } else
                walk.loopPos = -1;
            break;
        case TzxBlock::Kind::Jump: {
            int target = hereIndex + block.value;
            if (block.value == 0 || target < 0 || ++walk.jumps > c_tzxMaxJumps)
                return TzxStep::Damaged;
            // Count the blocks from the first one up to the target.
            int64_t pos = 0;
            int index = 0;
            while (pos < size) {
                TzxBlock skipped;
                if (!describeAt(pos, skipped))
                    return TzxStep::Damaged;
                if (!isHeader(pos)) {
                    if (index == target)
                        break;
                    index++;
                }
                pos += 1 + int64_t(skipped.size);
            }
            if (index < target)
                return TzxStep::Damaged;
            walk.pos = pos;
            walk.blockIndex = index;
            break;
        }
        default:
            break;
        }
    }
}

#endif // OVRIX_TZXBLOCKS_H
