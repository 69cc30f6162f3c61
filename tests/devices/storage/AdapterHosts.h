// What a machine's driver does on the 8255 adapters, written out as the port accesses the
// home-made interfaces take: sectors read and written through the PpiAtaAdapter (LBA
// addressing) and through the PpiSdAdapter ("tkdzrl" scheme: byte-wide SPI).

#ifndef OVRIX_ADAPTERHOSTS_H
#define OVRIX_ADAPTERHOSTS_H

#include <cstdint>
#include <vector>

#include "devices/storage/AtaDrive.h"
#include "devices/storage/SdCard.h"

namespace storagetest {

// The two hosts turn sector requests into the 8255 port accesses a driver would make and hand back
// the bytes or a status. The ATA host builds each transfer on writeRegister and readRegister:
// address first, then the command, then one word per status poll. The SD host builds everything on
// transfer, which moves one byte each way. Both hold only a reference, so the adapter must outlive
// them.
struct AtaPortHost {
    PpiAtaAdapter& ppi;
    static constexpr uint8_t CS_TASK = 0x08, WRITE = 0x20, READ = 0x40;

    // The word stands on ports B and C before WRITE rises, and WRITE falls again so that the next
    // call makes a new strobe. Register 7 puts 0x0F, 0x2F, 0x0F on port A.
    void writeRegister(int reg, uint16_t value)
    {
        ppi.setPortB(uint8_t(value >> 8));
        ppi.setPortC(uint8_t(value));
        ppi.setPortA(uint8_t(CS_TASK | reg));
        ppi.setPortA(uint8_t(CS_TASK | WRITE | reg));
        ppi.setPortA(uint8_t(CS_TASK | reg));
    }
    // READ stays up while both halves are taken, so one strobe yields one whole word.
    uint16_t readRegister(int reg)
    {
        ppi.setPortA(uint8_t(CS_TASK | READ | reg));
        uint16_t value = uint16_t(ppi.getPortB() << 8 | ppi.getPortC());
        ppi.setPortA(uint8_t(CS_TASK | reg));
        return value;
    }
    void selectLba(uint32_t lba, int count)
    {
        writeRegister(2, uint16_t(count));
        writeRegister(3, uint16_t(lba & 0xFF));
        writeRegister(4, uint16_t((lba >> 8) & 0xFF));
        writeRegister(5, uint16_t((lba >> 16) & 0xFF));
        writeRegister(6, uint16_t(0xE0 | ((lba >> 24) & 0x0F)));
    }
    std::vector<uint8_t> readSectors(uint32_t lba, int count)
    {
        selectLba(lba, count);
        writeRegister(7, 0x20);
        std::vector<uint8_t> bytes;
        // Polling DRQ (0x08) before each word ends the loop early on an error: a failed read
        // returns fewer bytes, possibly none, never padding.
        for (int i = 0; i < count * 256 && (readRegister(7) & 0x08); i++) {
            uint16_t word = readRegister(0);
            bytes.push_back(uint8_t(word));
            bytes.push_back(uint8_t(word >> 8));
        }
        return bytes;
    }
    bool writeSectors(uint32_t lba, const std::vector<uint8_t>& bytes)
    {
        selectLba(lba, int(bytes.size() / 512));
        writeRegister(7, 0x30);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // DRQ gone with words still left means the drive ended the transfer early.
            if (!(readRegister(7) & 0x08))
                return false;
            writeRegister(0, uint16_t(bytes[i] | bytes[i + 1] << 8));
        }
        return !(readRegister(7) & 0x01);
    }
};

// Blocks are addressed in bytes: block 3 goes out as 1536, and block numbers must stay below
// 8388608 to fit the 32-bit argument.
struct SdPortHost {
    PpiSdAdapter& ppi;

    uint8_t transfer(uint8_t out)
    {
        ppi.setPortB(out);
        ppi.setPortC(0x00);
        ppi.setPortC(0x10);
        return uint8_t(ppi.getPortA());
    }
    // Sends the command and returns the first byte that is not 0xFF (0xFF after 16 tries).
    uint8_t command(uint8_t index, uint32_t arg)
    {
        transfer(uint8_t(0x40 | index));
        transfer(uint8_t(arg >> 24));
        transfer(uint8_t(arg >> 16));
        transfer(uint8_t(arg >> 8));
        transfer(uint8_t(arg));
        transfer(0x95);
        for (int i = 0; i < 16; i++) {
            uint8_t r = transfer(0xFF);
            if (r != 0xFF)
                return r;
        }
        return 0xFF;
    }
    std::vector<uint8_t> readBlock(uint32_t block)
    {
        std::vector<uint8_t> bytes;
        if (command(17, block * 512) != 0x00)
            return bytes;
        // The start token has to be consumed here, or the data would be shifted by a byte.
        for (int i = 0; i < 16 && transfer(0xFF) != 0xFE; i++) {
        }
        for (int i = 0; i < 512; i++)
            bytes.push_back(transfer(0xFF));
        // The two CRC bytes are clocked out and dropped, so that they are not taken for the next
        // answer.
        transfer(0xFF);
        transfer(0xFF);
        return bytes;
    }
    // The data-response token of the write (0x05: accepted).
    uint8_t writeBlock(uint32_t block, const std::vector<uint8_t>& bytes)
    {
        // 0xFF marks a refused command; a masked token is at most 0x1F, so the two cannot be
        // confused.
        if (command(24, block * 512) != 0x00)
            return 0xFF;
        transfer(0xFF);
        transfer(0xFE);
        for (uint8_t b : bytes)
            transfer(b);
        transfer(0x00);
        transfer(0x00);
        return transfer(0xFF) & 0x1F;
    }
};

} // namespace storagetest

#endif // OVRIX_ADAPTERHOSTS_H
