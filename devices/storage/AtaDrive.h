// IDE (ATA) hard disk on a DiskImage of 512-byte sectors, and the 8255 interface of the
// home-made IDE adapters.
//
//   task file (chip select 1)          read                write
//   0     data (16 bits)               data                data
//   1     error / features             error               ignored
//   2     sector count                 (bus)               count
//   3     sector / LBA 0-7             (bus)               sector
//   4     cylinder low / LBA 8-15      (bus)               cylinder low
//   5     cylinder high / LBA 16-23    (bus)               cylinder high
//   6     drive/head / LBA 24-27       (bus)               bit 6 LBA, bit 4 drive, bits 3-0
//   7     status / command             status              command
//   control block (chip select 2): register 6 device control (bit 2 software reset)
//
// Commands: read sectors (0x20, 0x21), write sectors (0x30, 0x31), identify (0xEC). Every
// command completes at once: never busy. An address outside the disk or the image ends
// the command with the error bit (ID not found) and transfers nothing; a write-protected
// image takes writes and drops them. Only drive 0 exists: drive 1 reads status 0.
//
// PpiAtaAdapter: port A the control lines (bits 0-2 address, 3 CS0, 4 CS1, 5 write, 6
// read, 7 reset), port B the data bus high byte, port C its low byte.

#ifndef OVRIX_ATADRIVE_H
#define OVRIX_ATADRIVE_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "devices/io/Ppi8255.h"

class DiskImage;

class AtaDrive : public EmuObject
{
public:
    AtaDrive() = default;

    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void notify(EmuObject* sender, int data) override;

    void attachDiskImage(DiskImage* image);
    // False (and LBA addressing only) for a geometry without heads or sectors.
    bool setGeometry(int cylinders, int heads, int sectors);

    void writeReg(int reg, uint16_t value);
    uint16_t readReg(int reg);
    void writeControl(int cs, int reg, bool read, bool write, bool reset);
    void writeData(uint16_t value) { m_hostWord = value; }
    uint16_t readData() const { return m_cs == 1 && m_addr == 0 ? m_lastDataWord : m_busWord; }

    bool isLbaOnly() const { return m_lbaOnly; }
    uint8_t getStatus() const;

private:
    enum class Transfer { None, Read, Write, Identify };

    static constexpr uint8_t ST_ERROR = 0x01;
    static constexpr uint8_t ST_DRQ = 0x08;
    static constexpr uint8_t ST_SEEK_DONE = 0x10;
    static constexpr uint8_t ST_WRITE_FAULT = 0x20;
    static constexpr uint8_t ST_READY = 0x40;
    static constexpr uint8_t ERR_ID_NOT_FOUND = 0x10;
    static constexpr uint8_t ERR_ABORTED = 0x04;

    bool imageOpen() const;
    uint16_t floatingWord() const { return imageOpen() ? 0xFFFF : 0; }
    void readVectorGeometry();
    void command(uint8_t cmd);
    // The byte position of the addressed sector; false for a CHS address outside the disk.
    bool startPosition(int64_t& position) const;
    void fail(uint8_t error);
    uint16_t readDataWord();
    void writeDataWord(uint16_t value);
    void identify();

    DiskImage* m_image = nullptr;

    int m_cs = 0;
    int m_addr = 0;
    uint16_t m_busWord = 0;
    uint16_t m_hostWord = 0;
    uint16_t m_lastDataWord = 0;
    bool m_prevRead = false;
    bool m_prevWrite = false;
    bool m_prevReset = false;

    int m_driveSelect = 0;
    bool m_lbaAddressing = false;

    bool m_lbaOnly = true;
    int m_cylinders = 0;
    int m_heads = 0;
    int m_sectorsPerTrack = 0;

    int m_cylinder = 0;
    int m_head = 0;
    int m_sector = 1;
    uint32_t m_lba = 0;
    int m_count = 0;
    uint8_t m_command = 0;
    uint8_t m_error = 0;

    Transfer m_transfer = Transfer::None;
    int m_wordsLeft = 0;
    int m_bufferPos = 0;
    int64_t m_position = 0; // image offset of the next sector of the transfer
    uint8_t m_buffer[512] = {};
    bool m_bufferLoaded = false; // the buffer holds identify data

    bool m_vectorGeometry = false;
};

class PpiAtaAdapter : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;

    void attachAtaDrive(AtaDrive* drive) { m_drive = drive; }

    int getPortA() override { return 0xFF; }
    int getPortB() override;
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    AtaDrive* m_drive = nullptr;
    uint8_t m_portB = 0;
    uint8_t m_portC = 0;
};

#endif // OVRIX_ATADRIVE_H
