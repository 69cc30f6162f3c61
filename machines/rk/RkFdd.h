// The RK family's simple floppy interface: an 8255 and a little logic, no controller
// chip. The program steps the head and selects drive and side through port C, polls the
// status on port B, reads the byte under the head through a memory-mapped data register
// and writes through port A. Tracks are raw: 3125 bytes a turn, no sectors (each drive's
// FdImage is configured with one sector of 3125 bytes a track).
//
// The disk turns with emulated time alone, at 300 rpm, a byte every 64 us: a program that
// polls too slowly loses bytes, as on the machine.
//
//   port B (read) status             port C (write) control
//   bit 7  1: a new byte is under    bit 0  0: write gate on
//          the head                  bit 1  step direction, 1 towards track 0
//   bit 6  0: index hole (the first  bit 2  side
//          47 bytes of a turn)       bit 3  1: drive 0, 0: drive 1
//   bit 5  0: track 0                bit 4  step, on a fall from 1 to 0
//   bit 4  0
//   bit 3  0: write-protected
//   bit 2-0 1

#ifndef OVRIX_RKFDD_H
#define OVRIX_RKFDD_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "devices/io/Ppi8255.h"

class FdImage;
class RkFddRegister;

class RkFddController : public Ppi8255Circuit
{
public:
    static constexpr int TRACK_BYTES = 3125;
    static constexpr int INDEX_BYTES = 47;

    RkFddController();

    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override { return 0xFF; }
    int getPortB() override;
    int getPortC() override { return 0xFF; }
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override { (void)value; }
    void setPortC(uint8_t value) override;

    // The byte under the head, for the data register.
    uint8_t readData();

    void attachFdImage(int drive, FdImage* image);
    int getTrack() const { return m_track; }
    int getPosition() const { return m_position; }

private:
    // Where the disk stands now; a data access takes the byte and clears the new-byte flag.
    void updatePosition(bool isDataAccess);
    FdImage* curImage() const { return m_images[m_drive]; }

    RkFddRegister* m_register = nullptr;
    FdImage* m_images[2] = {nullptr, nullptr};
    int64_t m_ticksPerByte;
    uint64_t m_byteCount = 0;
    int m_position = 0;
    bool m_isNewByte = false;
    bool m_isIndex = false;
    int m_drive = 0;
    int m_track = 0;
    int m_side = 0;
    bool m_isWriteGateOn = false;
    bool m_stepLine = true;
    bool m_isStepTowardsTrack0 = false;
};

class RkFddRegister : public AddressableDevice
{
public:
    void writeByte(int addr, uint8_t value) override
    {
        (void)addr;
        (void)value;
    }
    uint8_t readByte(int addr) override;

    void attachController(RkFddController* controller) { m_controller = controller; }

private:
    RkFddController* m_controller = nullptr;
};

#endif // OVRIX_RKFDD_H
