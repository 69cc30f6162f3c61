// Tape redirector: the host file behind a machine's tape, byte by byte, for the tape hooks
// and program loaders. It opens its file on demand (asking the user when no name is fixed),
// closes it at its end, on a machine reset, through a close hook or after an idle time.
//
// Containers, from the last four characters of the name (case-sensitive: ".tap" or
// ".TAP", never ".Tap"):
//   raw         the bytes as the machine's routine sends them (RK family, RFS, MSX CAS)
//   .lv?        Lvov LVT sets: name.lvt, name.lv0, name.lv1, ... read one after the other
//   .tap        ZX blocks: u16 length, then the bytes; readByte delivers the block data
//   .tzx .tsx   TZX blocks walked for the data of the standard, turbo, pure data and TSX
//               blocks, following loops and jumps and passing over the others by their
//               length (TzxBlocks.h); a block cut short ends the tape
// A ".wav" or ".csw" name is not opened as bytes: reading hands it to the "wavReader",
// writing records the machine's tape output with a WavWriter. The idle time ("timeout")
// closes a byte file after its last byte and a recording after the last change of the
// signal, so that each saved program becomes a file of its own.
// A file that cannot be opened or created is reported to the user. "recording" reads
// "yes" while an output redirector records the signal, "no" otherwise.

#ifndef OVRIX_TAPEREDIRECTOR_H
#define OVRIX_TAPEREDIRECTOR_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "devices/tape/TzxBlocks.h"
#include "host/PalFile.h"

class CloseFileTimer;
class WavWriter;

class TapeRedirector : public EmuObject
{
public:
    TapeRedirector() = default;
    ~TapeRedirector() override;

    const EmuPropertyTable* propertyTable() const override;
    void reset() override { closeFile(); }

    // Loaders assign a file, open it, then assign "" so that later opens ask again.
    void assignFile(const std::string& fileName, const std::string& mode);
    void openFile();
    void closeFile();
    // Records the machine's tape output into a WAV (or, by its name, CSW) file from the
    // first change of the signal on; ".wav" is added to a name without either extension.
    // False when the file cannot be created (the user has been told).
    bool startRecording(const std::string& fileName);
    // Restarts the idle timer: the WavWriter at each change of the signal, a hook at each
    // byte it takes without writing it (a leader).
    void tapeActivity();
    // The idle time has passed: the file closes, and so does a recording that holds a save;
    // a recording of a few stray changes starts again instead.
    void idleTimeElapsed();

    // The next data byte; 0 when no file can be had.
    int readByte();
    void writeByte(uint8_t value);
    uint8_t peekByte();
    // TAP and TZX: moves to the next data block and returns its length (0 at the end).
    uint32_t advanceToNextBlock();
    void switchToNextLvt();
    // readByte, except that a whole sequence of count bytes starting with the byte read is
    // skipped: the byte after it is returned.
    int readByteSkipSeq(const uint8_t* seq, int count);
    // Reads len bytes; closes the file at the first that differs from seq.
    void skipSeq(const uint8_t* seq, int len);
    // Reads until the sequence has gone by. NOTE the sense: true when the sequence was NOT
    // found (the end of the file came first, or no file could be had); false when it was,
    // the position then just after it.
    bool waitForSequence(const uint8_t* seq, int len);

    uint32_t getPos();
    void setFilePos(uint32_t pos);
    bool isEof();
    bool isOpen() const { return m_isOpen; }
    bool isCancelled() const { return m_isCancelled; }
    // The last open named a file that could not be opened or created (not a cancelled
    // dialog, not a recording): a hook that can tell the ROM of the failure does.
    bool openFailed() const { return m_openFailed; }
    bool isLvt() const { return m_isLvt; }
    bool isTzx() const { return m_isTzx; }
    bool isTap() const { return m_isTap; }
    const std::string& getCurrentFileName() const { return m_curFileName; }
    WavWriter* getWavWriter() const { return m_wavWriter; }

    // Plain reads without block or end handling.
    bool bytesAvailable(int n);
    void skipBytes(int n);
    void readBuffer(uint8_t* buf, int n);

private:
    void updateTimer();
    void setKindFromName();
    bool openForRead();
    uint8_t readRaw();
    // TZX: reads the identifiers up to the next data block; 0 when the tape ends there.
    uint32_t advanceTzx();

    std::string m_curFileName;
    std::string m_fixedFileName;
    std::string m_filter = "All Files (*.*)|*";
    std::string m_mode;
    PalFile m_file;
    bool m_isOpen = false;
    bool m_isCancelled = false;
    bool m_openFailed = false;
    bool m_isLvt = false;
    bool m_isTzx = false;
    bool m_isTap = false;
    const char* m_formatName = ""; // "format": TAP, TZX, TSX, LVT, or "" for raw bytes
    WavWriter* m_wavWriter = nullptr;
    int m_timeout = 0;
    int m_sampleRate = 44100; // the recordings' rate (Hz), WavWriter's default
    CloseFileTimer* m_timer = nullptr;
    uint64_t m_remaining = 0;
    TzxWalk m_tzxWalk;
    int64_t m_fileSize = 0;
    int64_t m_pos = 0;
};

#endif // OVRIX_TAPEREDIRECTOR_H
