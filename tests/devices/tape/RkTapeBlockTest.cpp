// The program block of RK and Specialist tape files: the edge cases of the layout and the real
// programs of both families.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/tape/RkTapeBlock.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Error = RkTapeBlock::Error;

// The monitors' checksum: each byte but the last adds to the low byte and, with the carry,
// to the high byte; the last adds to the low byte only.
uint16_t monitorChecksum(const uint8_t* data, int64_t length)
{
    // For FF 02 03 the low byte goes FF, 01, 04 and the high byte FF, then FF + 02 + 1 = 02 with
    // the carry, and stays there for the last byte: the sum is 0x0204.
    unsigned low = 0, high = 0;
    for (int64_t i = 0; i < length; i++) {
        low += data[i];
        // Because the last byte leaves the high byte alone, a block of one byte sums to that byte:
        // AA gives 0x00AA.
        if (i + 1 < length)
            high += data[i] + (low >> 8);
        low &= 0xFF;
        high &= 0xFF;
    }
    return uint16_t(high << 8 | low);
}

} // namespace

TEST(RkTapeBlock, EdgeCasesOfTheLayout)
{
    // Expected result for one file. The end address is inclusive, and dataPos and endPos are
    // positions in the file: endPos is just past the checksum, or just past the data when there is
    // none.
    struct Case {
        const char* what;
        bool specialist;
        Bytes file;
        Error error;
        int start, end;
        int64_t dataPos, length;
        bool hasChecksum;
        int checksum;
        int64_t endPos;
    };
    // In the first row the RK header, high byte first, gives 0100-0100, hence one data byte at
    // position 4. One filler byte, the sync byte and two checksum bytes follow, so the block ends
    // at 4 + 1 + 1 + 1 + 2 = 9. The length is ((end - start) & 0xFFFF) + 1, which makes FFFF-0000
    // two bytes and 1000-0FFF 65536. The stored sums need not fit the data, as the reader reports
    // them without comparing. Specialist rows have both addresses and checksum low byte first.
    const Case cases[] = {
        {"RK: start = end, filler, sync, checksum", false, {0x01, 0x00, 0x01, 0x00, 0x55, 0x00, 0xE6, 0x12, 0x34},
         Error::None, 0x100, 0x100, 4, 1, true, 0x1234, 9},
        {"RK: a leading sync byte is skipped", false, {0xE6, 0x00, 0x10, 0x00, 0x11, 0xAA, 0xBB, 0xE6, 0x00, 0x02},
         Error::None, 0x10, 0x11, 5, 2, true, 0x0002, 10},
        {"RK: the data right after the sync of the checksum", false, {0x00, 0x10, 0x00, 0x10, 0xE6, 0xE6, 1, 2},
         Error::None, 0x10, 0x10, 4, 1, true, 0x0102, 8},
        {"RK: cut after the data: no checksum", false, {0x20, 0x00, 0x20, 0x01, 0x11, 0x22}, Error::None, 0x2000,
         0x2001, 4, 2, false, 0, 6},
        {"RK: a sync byte with one byte after it is no checksum", false, {0x20, 0x00, 0x20, 0x00, 0x11, 0xE6, 0x01},
         Error::None, 0x2000, 0x2000, 4, 1, false, 0, 5},
        {"RK: filler without a sync byte is no checksum", false, {0x20, 0x00, 0x20, 0x00, 0x11, 0, 0, 0, 0},
         Error::None, 0x2000, 0x2000, 4, 1, false, 0, 5},
        {"RK: 0000-FFFF announces 64 KiB", false, {0x00, 0x00, 0xFF, 0xFF, 1, 2, 3}, Error::DataCutShort, 0, 0xFFFF,
         4, 65536, false, 0, 0},
        {"RK: an end just below the start wraps to 64 KiB", false, {0x10, 0x00, 0x0F, 0xFF, 1, 2, 3},
         Error::DataCutShort, 0x1000, 0x0FFF, 4, 65536, false, 0, 0},
        {"RK: a wrapped block, present", false, {0xFF, 0xFF, 0x00, 0x00, 0xAA, 0xBB, 0xE6, 0, 0}, Error::None,
         0xFFFF, 0x0000, 4, 2, true, 0, 9},
        {"RK: data runs past the end", false, {0x00, 0x00, 0x00, 0xFF, 1, 2, 3, 4, 5, 6}, Error::DataCutShort, 0,
         0xFF, 4, 256, false, 0, 0},
        {"RK: the header cut short", false, {0xE6, 0x00, 0x10, 0x00}, Error::HeaderCutShort, 0, 0, 0, 0, false, 0, 0},
        {"RK: an empty file", false, {}, Error::HeaderCutShort, 0, 0, 0, 0, false, 0, 0},
        {"RK: E6 E6 after the sync byte is another format", false, {0xE6, 0xE6, 0xE6, 0, 0, 0, 0, 0},
         Error::ForeignHeader, 0, 0, 0, 0, false, 0, 0},
        {"RK: D3 D3 is another format", false, {0xD3, 0xD3, 0, 0, 0, 0, 0, 0}, Error::ForeignHeader, 0, 0, 0, 0,
         false, 0, 0},
        {"RK: D9 D9 D9 is an address here, not a name", false, {0xD9, 0xD9, 0xD9, 0xD9, 0x77, 0xE6, 0, 0},
         Error::None, 0xD9D9, 0xD9D9, 4, 1, true, 0, 8},
        {"Specialist: low byte first, checksum right after the data", true, {0x00, 0x10, 0x02, 0x10, 1, 2, 3, 0x34,
         0x12}, Error::None, 0x1000, 0x1002, 4, 3, true, 0x1234, 9},
        {"Specialist: sync and name block", true, {0xE6, 0xD9, 0xD9, 0xD9, 'K', 'L', 0xE6, 0x00, 0x10, 0x00, 0x10,
         0xAA, 0x01, 0x00}, Error::None, 0x1000, 0x1000, 11, 1, true, 0x0001, 14},
        {"Specialist: a name without its closing sync byte", true, {0xD9, 0xD9, 0xD9, 'K', 0x00, 0x10, 0x00, 0x10,
         0xAA}, Error::NameNotEnded, 0, 0, 0, 0, false, 0, 0},
        {"Specialist: a name and nothing after it", true, {0xD9, 0xD9, 0xD9, 'K', 0xE6, 0x00}, Error::HeaderCutShort,
         0, 0, 0, 0, false, 0, 0},
        {"Specialist: cut after the data", true, {0x00, 0x10, 0x00, 0x10, 0xAA, 0x01}, Error::None, 0x1000, 0x1000,
         4, 1, false, 0, 5},
        {"Specialist: D3 D3 after the name", true, {0xD9, 0xD9, 0xD9, 0xE6, 0xD3, 0xD3, 0, 0, 0}, Error::ForeignHeader,
         0, 0, 0, 0, false, 0, 0},
        {"Specialist: E6 before the checksum is a checksum byte", true, {0x00, 0x10, 0x00, 0x10, 0xAA, 0xE6, 0x01},
         Error::None, 0x1000, 0x1000, 4, 1, true, 0x01E6, 7},
    };
    for (const Case& c : cases) {
        RkTapeBlock block = readRkTapeBlock(c.file.data(), int64_t(c.file.size()),
                                            c.specialist ? c_specTapeFormat : c_rkTapeFormat);
        EXPECT_EQ(block.error, c.error) << c.what;
        // After the other errors no block was found, so the zeros in those rows are placeholders
        // and are not compared.
        if (c.error != Error::None && c.error != Error::DataCutShort)
            continue;
        EXPECT_EQ(block.start, c.start) << c.what;
        EXPECT_EQ(block.end, c.end) << c.what;
        EXPECT_EQ(block.dataPos, c.dataPos) << c.what;
        EXPECT_EQ(block.length, c.length) << c.what;
        // A block cut short still has to report its addresses, position and full announced length;
        // its checksum and end are left unchecked.
        if (c.error != Error::None)
            continue;
        EXPECT_EQ(block.hasChecksum, c.hasChecksum) << c.what;
        EXPECT_EQ(block.checksum, c.checksum) << c.what;
        EXPECT_EQ(block.endPos, c.endPos) << c.what;
    }
}

// The programs of both families as their monitors wrote them: the reader finds the block and
// the checksum the monitor stored after it, which is the sum of the data (but for klad.rku,
// whose stored sum is not its data's: it loads all the same, the sum being unchecked).
TEST(RkTapeBlock, RealProgramsOfBothFamilies)
{
    // The addresses are those in each file's own header, the end inclusive. sumMatches tells
    // whether the stored checksum is that of the data.
    struct Case {
        const char* file;
        bool specialist;
        int start, end;
        bool sumMatches;
    } cases[] = {
        {"rk86/BASIC.RK", false, 0x0000, 0x1FFF, true},
        {"rk86/PITON.RK", false, 0x1100, 0x1289, true},
        {"rk86/TETRIS1.RKR", false, 0x0000, 0x04FF, true},
        {"rk86/CHESS.GAM", false, 0x0000, 0x7100, true}, // with a leading sync byte
        {"ut88/tetris.rku", false, 0x3000, 0x365F, true},
        {"ut88/klad.rku", false, 0x0000, 0x334F, false},
        {"special/Klad.rks", true, 0x0000, 0x4430, true},
        {"special/Chess.rks", true, 0x0000, 0x42D7, true},
    };
    int found = 0;
    for (const Case& c : cases) {
        std::string path = testDataFile(c.file);
        // A missing program is passed over, so the test runs with whatever part of the set is
        // there.
        if (path.empty())
            continue;
        found++;
        int size = 0;
        // The buffer belongs to the test, which frees it with delete[] at the end of each round.
        uint8_t* image = palReadFile(path, size, false);
        ASSERT_NE(image, nullptr) << c.file;
        RkTapeBlock block = readRkTapeBlock(image, size, c.specialist ? c_specTapeFormat : c_rkTapeFormat);
        ASSERT_TRUE(block.ok()) << c.file;
        EXPECT_EQ(block.start, c.start) << c.file;
        EXPECT_EQ(block.end, c.end) << c.file;
        // The four address bytes come first, or a sync byte and then the addresses, which moves
        // the data from 4 to 5.
        EXPECT_EQ(block.dataPos, image[0] == 0xE6 ? 5 : 4) << c.file;
        // Both addresses count: 1100-1289 is 0x18A, or 394 bytes.
        EXPECT_EQ(block.length, c.end - c.start + 1) << c.file;
        ASSERT_TRUE(block.hasChecksum) << c.file;
        EXPECT_EQ(block.endPos, size) << c.file << ": the checksum ends the file";
        // This compares two truth values, so the file marked false has to differ from its sum: a
        // reader that put the calculated sum in place of the stored one would fail here.
        EXPECT_EQ(block.checksum == monitorChecksum(image + block.dataPos, block.length), c.sumMatches) << c.file;
        delete[] image;
    }
    // The test is skipped only if none of the files was found; a single one is enough for it to
    // count as run.
    if (found == 0)
        GTEST_SKIP() << "no RK or Specialist programs under " << OVRIX_TESTDATA_DIR;
}

TEST(RkTapeBlock, MultiblockFilesContinueAtTheNextSyncByte)
{
    // The first block has its header at 0, two data bytes at 4, a filler byte, the sync byte at 7
    // and the checksum 0003 at 8, so it ends at 10. Two filler bytes separate it from the second
    // block, whose leading sync byte is at 12.
    const Bytes file = {0x00, 0x10, 0x00, 0x11, 1, 2, 0x00, 0xE6, 0x00, 0x03, 0x00, 0x00,
                        0xE6, 0x20, 0x00, 0x20, 0x00, 9, 0xE6, 0x00, 0x09};
    RkTapeBlock first = readRkTapeBlock(file.data(), int64_t(file.size()), c_rkTapeFormat);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.endPos, 10);
    // The search starts at the end of the first block rather than inside it, since the sync byte
    // before the checksum at 7 would otherwise be taken for the start of a block.
    int64_t next = findRkTapeSync(file.data(), int64_t(file.size()), first.endPos);
    EXPECT_EQ(next, 12);
    // The reader is given the file from the sync byte on, so the positions in second count from
    // there and not from the start of the file.
    RkTapeBlock second = readRkTapeBlock(file.data() + next, int64_t(file.size()) - next, c_rkTapeFormat);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.start, 0x2000);
    EXPECT_EQ(second.checksum, 0x0009);
    // The second block ends at 9 in its own count, which is 12 + 9 = 21 in the file. That is the
    // file's size, the value the search returns when it finds no sync byte.
    EXPECT_EQ(findRkTapeSync(file.data(), int64_t(file.size()), next + second.endPos), int64_t(file.size()))
        << "no third block";
}
