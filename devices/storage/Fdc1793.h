// Western Digital WD1793 floppy disk controller, on up to four FdImage drives.
//
//   addr  read      write
//   0     status    command
//   1     track     track
//   2     sector    sector
//   3     data      data
//
// Each drive keeps its own head position (cylinder); the track register is the chip's
// idea of it, compared with the ID fields. Data moves at once in emulated time: sector data
// passes through the data register (or, with a DMA channel, all at once on the next status
// read), read address gives the six ID bytes of the next ID under the head. Where the chip
// waits for the disk, emulated time counts: the disk turns at 300 rpm (the index pulse is
// 3 ms in every 200 ms), read address takes the ID that passes next, a sector that is not
// on the track keeps the command busy until the fifth index pulse and then ends with record
// not found, and so does the search past the last sector of a multiple-sector command (the
// firmware ends those with a force interrupt). Write track records the ID fields it writes,
// for read address and the sector search; the image file holds the sector data only.
// Drive and head come from the machine through setDrive/setHead or the inputs "drive" and
// "head"; outputs "drq" and "int" follow every register access.
//
// Not emulated: read track, the verify and settling delays, CRC errors, the head-load
// timing, step rates, the byte timing of data transfers.

#ifndef OVRIX_FDC1793_H
#define OVRIX_FDC1793_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"

class Dma8257;
class FdImage;

class Fdc1793 : public AddressableDevice
{
public:
    Fdc1793() = default;

    void initConnections() override;
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    // A drive number outside 0-3 selects no drive (not ready).
    void setDrive(int drive) { m_drive = drive; }
    void setHead(int head) { m_head = head; }
    void setReset(bool level);
    bool getDrq() const { return m_state == State::Reading || m_state == State::Writing; }
    // Brings the search of a missing sector up to the present first.
    bool getIntrq()
    {
        updateState();
        return m_intrq;
    }
    // Brings time-outs up to the present: a write track that got no data byte within a
    // revolution of the disk ends with lost data, as on the chip. Every register access
    // does it; a machine that reads INTRQ or DRQ through a register of its own calls it.
    void updateState();
    void attachFdImage(int index, FdImage* image);
    void attachDMA(Dma8257* dma, int channel);

private:
    // Searching: busy without a data request, until a record is found or five index pulses passed.
    enum class State { Idle, Reading, Writing, Searching };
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
    static constexpr uint64_t REVOLUTION_US = 200000;
    static constexpr uint64_t WRITE_TRACK_TIMEOUT_US = REVOLUTION_US + 96;
    // A type II or III command that finds no ID gives up at this index pulse.
    static constexpr uint64_t SEARCH_INDEX_PULSES = 5;

    FdImage* image() const;
    // Head position of the selected drive (0 when none is selected).
    int& cylinder();
    uint64_t nowMicroseconds() const;
    // No record under the head: busy until the fifth index pulse from now, then RNF.
    void startSearch();
    // The sector of the sector register on the track under the head, by its ID; the image
    // is set to it. False when the track holds no such ID.
    bool findSector(uint8_t commandByte);
    void readAddress();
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

    int m_cylinders[4] = {};
    int m_noCylinder = 0;
    uint8_t m_track = 0;
    uint8_t m_sector = 1;
    uint8_t m_data = 0;
    uint8_t m_status = 0;
    bool m_directionIn = true;
    State m_state = State::Idle;
    int m_lastCommand = 0; // bits 7-4 of the last command byte
    bool m_multiple = false;
    uint8_t m_commandByte = 0;
    uint64_t m_searchEnd = 0;  // microseconds
    uint64_t m_lastIdTime = 0; // microseconds: the ID that read address gave last passed then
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
    bool m_trackErased = false;
    int m_dataFieldBytes = 0;

    bool m_resetLevel = false;

    EmuOutput* m_drqOutput = nullptr;
    EmuOutput* m_intOutput = nullptr;
};

#endif // OVRIX_FDC1793_H
