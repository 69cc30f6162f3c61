// The program block of the RK-86 family's tape files and of the Specialist's, one reader for
// the loaders and the SD controller's EXEC and BOOT. The layout is the one the machines'
// monitors write to tape (the files are that stream from the sync byte on):
//
//   part          RK (.rk, .rkr, .gam, .rku)       Specialist (.rks)
//   sync          E6, optional                     E6, optional
//   name          -                                D9 D9 D9, the name, E6 (optional)
//   start, end    2 + 2, high byte first           2 + 2, low byte first
//   data          ((end - start) mod 64K) + 1      ((end - start) mod 64K) + 1
//   checksum      filler up to E6, E6, 2 bytes     2 bytes
//   rest          further blocks from an E6        -
//
// A block from 0000 to FFFF holds 64 KiB; one whose end is below its start holds the bytes
// from start up through FFFF and on from 0000 to end, as the monitor counts them. A block must
// be present up to its last data byte; the checksum may be missing (a file cut after the data),
// and it is not verified. A first word E6 E6 or D3 D3 is the header of another tape format.

#ifndef OVRIX_RKTAPEBLOCK_H
#define OVRIX_RKTAPEBLOCK_H

#include <cstdint>

struct RkTapeFormat {
    bool bigEndian;               // start, end and checksum high byte first
    bool nameBlock;               // a D9 D9 D9 name block may come before the start address
    bool syncBeforeChecksum;      // the checksum follows filler and a sync byte E6
};

extern const RkTapeFormat c_rkTapeFormat;
extern const RkTapeFormat c_specTapeFormat;

struct RkTapeBlock {
    enum class Error {
        None,
        HeaderCutShort,   // no room for the start and end addresses
        ForeignHeader,    // E6 E6 or D3 D3: another format's tape header
        NameNotEnded,     // a name block without its closing E6
        DataCutShort,     // fewer data bytes than the addresses announce
    };

    Error error = Error::HeaderCutShort;
    uint16_t start = 0;
    uint16_t end = 0;
    int64_t dataPos = 0;        // offset of the first data byte
    int64_t length = 0;         // data bytes: 1 to 65536
    bool hasChecksum = false;
    uint16_t checksum = 0;
    int64_t endPos = 0;         // offset after the checksum (after the data without one)

    bool ok() const { return error == Error::None; }
    // The addresses wrap past FFFF.
    bool wraps() const { return end < start; }
};

// The block at the start of the size bytes at data.
RkTapeBlock readRkTapeBlock(const uint8_t* data, int64_t size, const RkTapeFormat& format);

// The offset of the next sync byte E6 at or after pos (size when there is none): where the
// next block of a multiblock file starts.
int64_t findRkTapeSync(const uint8_t* data, int64_t size, int64_t pos);

#endif // OVRIX_RKTAPEBLOCK_H
