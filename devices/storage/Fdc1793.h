// Western Digital WD1793 floppy disk controller, on up to four FdImage drives.
//
//   addr  read      write
//   0     status    command
//   1     track     track
//   2     sector    sector
//   3     data      data
//
// Commands complete at once in emulated time: type I commands move the track register
// immediately, sector data passes through the data register (or, with a DMA channel, all
// at once on the next status read), read address gives the six ID bytes. Timing shows only
// in the status: the index pulse (3 ms in every 200 ms of emulated time) and the busy bit
// of read address. Drive and head come from the machine through setDrive/setHead or the
// inputs "drive" and "head"; outputs "drq" and "int" follow every register access.
//
// Not emulated: read track, the verify and settling delays, CRC errors, the head-load
// timing, step rates.

#ifndef OVRIX_FDC1793_H
#define OVRIX_FDC1793_H

#include <cstdint>
#include <string>

#include "EmuObjects.h"

class Dma8257;
class FdImage;

class Fdc1793 : public AddressableDevice
{
public:
    Fdc1793() = default;
    static EmuObject* create(const EmuValuesList& parameters);

    void initConnections() override;
    void reset() override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    std::string getDebugInfo() override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    // A drive number outside 0-3 selects no drive (not ready).
    void setDrive(int drive) { m_drive = drive; }
    void setHead(int head) { m_head = head; }
    void setReset(bool level);
    bool getDrq() const { return m_state != State::Idle; }
    bool getIntrq() const { return m_intrq; }
    // Brings time-outs up to the present: a write track that got no data byte within a
    // revolution of the disk ends with lost data, as on the chip. Every register access
    // does it; a machine that reads INTRQ or DRQ through a register of its own calls it.
    void updateState();
    void attachFdImage(int index, FdImage* image);
    void attachDMA(Dma8257* dma, int channel);

private:
    enum class State { Idle, Reading, Writing };
    enum class Mark { None, Id, Data };

    static constexpr int MAX_TRACK = 79;
    static constexpr int TRACK_BYTES = 6124; // a track ends once more bytes were written

    static constexpr uint8_t ST_NOT_READY = 0x80;
    static constexpr uint8_t ST_WRITE_PROTECT = 0x40;
    static constexpr uint8_t ST_HEAD_LOADED = 0x20;
    static constexpr uint8_t ST_RNF = 0x10;
    static constexpr uint8_t ST_TRACK0 = 0x04;
    static constexpr uint8_t ST_LOST_DATA = 0x04;
    static constexpr uint8_t ST_DRQ = 0x02;
    static constexpr uint8_t ST_INDEX = 0x02;
    static constexpr uint8_t ST_BUSY = 0x01;

    // One revolution at 300 rpm and the three byte times the chip waits for data.
    static constexpr uint64_t WRITE_TRACK_TIMEOUT_US = 200000 + 96;

    FdImage* image() const;
    uint64_t nowMicroseconds() const;
    void command(uint8_t value);
    void typeOneDone();
    void startSectorCommand(bool write);
    void endCommand(uint8_t status);
    // After the last byte of a sector: the next one for a multiple-sector command, else the end.
    void sectorDone();
    uint8_t readData();
    void writeData(uint8_t value);
    uint8_t readStatus();
    uint8_t peekStatus();
    // One byte of write track; true at the end of the track.
    bool formatByte(uint8_t value);
    void dmaTransfer();
    void updateOutputs();

    FdImage* m_images[4] = {};
    Dma8257* m_dma = nullptr;
    int m_dmaChannel = 0;
    int m_drive = 0;
    int m_head = 0;

    uint8_t m_track = 0;
    uint8_t m_sector = 1;
    uint8_t m_data = 0;
    uint8_t m_status = 0;
    bool m_directionIn = true;
    State m_state = State::Idle;
    int m_lastCommand = 0; // bits 7-4 of the last command byte
    bool m_multiple = false;
    bool m_intrq = false;

    uint8_t m_idBuffer[6] = {};
    int m_idBytesLeft = 0;
    uint64_t m_readAddressStart = 0; // microseconds
    uint64_t m_writeTrackStart = 0;  // microseconds

    int m_trackBytes = 0;
    Mark m_mark = Mark::None;
    uint8_t m_idField[4] = {};
    int m_idFieldPos = 0;
    bool m_sectorMatched = false;
    int m_dataFieldBytes = 0;

    bool m_resetLevel = false;

    EmuOutput* m_drqOutput = nullptr;
    EmuOutput* m_intOutput = nullptr;
};

#endif // OVRIX_FDC1793_H
