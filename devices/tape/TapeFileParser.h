// Tape images held in memory: TapeFileParser finds the data blocks of raw, MSX CAS, TSX/TZX
// and ZX TAP images. The markers of the tape formats are defined here once, for the parser,
// the loaders, the tape hooks and the fuzz targets alike.
//
//   format   recognised by (first bytes)        blocks
//   MSX CAS  casHeaderSeq                       from each casHeaderSeq at a multiple of 8
//   TSX/TZX  "ZXTape!" 1A                       the data blocks of the TZX walk (TzxBlocks.h)
//   ZX TAP   u16 length 19 (a standard header)  u16 length, then that many bytes
//   raw      anything else                      the whole image, once
//   LVT      lvtHeaderSeq (by file name only)   read as a byte stream by the tape redirector

#ifndef OVRIX_TAPEFILEPARSER_H
#define OVRIX_TAPEFILEPARSER_H

#include <cstdint>
#include <string>

#include "devices/tape/TzxBlocks.h"

// The MSX CAS block marker: every block opens with it, at a file position that is a multiple
// of 8 (zero bytes pad the file up to it). Lvov and PK8000 tape images use the same marker.
extern const uint8_t c_casHeaderSeq[8];
// The start of every file of an LVT set.
extern const uint8_t c_lvtHeaderSeq[9];

// A file of an LVT set, by its name: the set is name.lvt, name.lv0, name.lv1, ..., the
// extension all lower or all upper case (a mixed ".Lvt" is a raw tape file).
bool isLvtFileName(const std::string& name);
// The name of the set's next file: a last character t or T becomes 0, any other the next
// character; a name that is not an LVT file's comes back unchanged.
std::string nextLvtFileName(const std::string& name);

// True when the whole CAS marker lies at pos inside the size bytes at data.
bool isCasHeaderAt(const uint8_t* data, int64_t size, int64_t pos);

class TapeFileParser
{
public:
    enum Format { Raw = 0, MsxCas = 1, Tsx = 2, ZxTap = 3 };

    TapeFileParser(const uint8_t* data, int size);

    // The next data block as an offset into the image and a length; false when none is left.
    bool getNextBlock(int& start, int& length);
    int getFormat() const { return m_format; }

private:
    bool nextRawBlock(int& start, int& length);
    bool nextCasBlock(int& start, int& length);
    bool nextTsxBlock(int& start, int& length);
    bool nextTapBlock(int& start, int& length);
    uint32_t read16(int64_t pos) const { return m_data[pos] | (m_data[pos + 1] << 8); }

    const uint8_t* m_data;
    int m_size;
    int m_blockPos = 0;
    int m_format = Raw;
    int m_walkPos = 0;
    TzxWalk m_tzxWalk;
};

#endif // OVRIX_TAPEFILEPARSER_H
