// SD card in SPI mode on an image file of 512-byte blocks (standard capacity: command
// arguments are byte offsets), and the adapters that bring its SPI bus to a machine.
//
//   command              response (each after one 0xFF byte)
//   0  GO_IDLE_STATE     R1 0x01
//   1  SEND_OP_COND      R1 0x00
//   9  SEND_CSD          R1, data token 0xFE, 16 CSD bytes, 2 check bytes
//   10 SEND_CID          R1, data token 0xFE, 16 CID bytes, 2 check bytes
//   16 SET_BLOCKLEN      R1 (only 512 is taken)
//   17 READ_SINGLE_BLOCK R1 0x00, 0xFF, data token 0xFE, 512 bytes, 2 check bytes
//   24 WRITE_BLOCK       the card takes the data token and 512 + 2 bytes, then answers the
//                        data-response token (0x05 accepted, 0x0D write error)
//   41 SD_SEND_OP_COND   R1 0x00
//   55 APP_CMD           R1
//   58 READ_OCR          R1, OCR 0x80FF8000
//   59 CRC_ON_OFF        R1
//   others               R1 0x04 (illegal command)
// R1 carries the idle bit from CMD0 until CMD1 or ACMD41. A block outside the image
// gives R1 0x20 (address error) and no data. Check bytes are sent as 0 and not checked.
//
// Adapters, by the interface scheme of the configuration ("type"):
//   "tkdzrl"  whole bytes: SdAdapter data port = one transfer, configuration port bit 0 =
//             card select; PpiSdAdapter port B = byte to send, a rising edge of port C bit 4
//             with bit 3 clear makes the transfer, port A = byte received
//   "msx"     SdAdapter data port: one bit a write, in bit 7
//   "r5vox"   bit-banged: SdAdapter data port bit 2 select, bit 1 clock, bit 0 data out,
//             read bit 7 = data in; PpiSdAdapter port C bit 5 clock, bit 0 data out,
//             port A = data in (0xFF / 0)

#ifndef OVRIX_SDCARD_H
#define OVRIX_SDCARD_H

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/EmuObjects.h"
#include "devices/io/Ppi8255.h"
#include "host/PalFile.h"

class SdCard : public EmuObject
{
public:
    SdCard() = default;
    ~SdCard() override;

    void reset() override;
    const EmuPropertyTable* propertyTable() const override;

    bool openImage(const std::string& fileName);
    void setSelected(bool selected) { m_selected = selected; }
    bool isReadOnly() const { return m_readOnly || m_readOnlyFile; }
    uint8_t io(uint8_t value);

private:
    enum State { IDLE = 0, COMMAND = 1, WRITE_DATA = 2, RESPONSE = 3 };

    static constexpr uint8_t R1_IDLE = 0x01;
    static constexpr uint8_t R1_ILLEGAL = 0x04;
    static constexpr uint8_t R1_PARAMETER = 0x40;
    static constexpr uint8_t R1_ADDRESS = 0x20;
    static constexpr uint8_t DATA_ACCEPTED = 0x05;
    static constexpr uint8_t DATA_WRITE_ERROR = 0x0D;

    bool reopen();
    void execute();
    void respond(std::initializer_list<uint8_t> bytes);
    void respondWithData(uint8_t r1, const uint8_t* data, int len);
    bool blockInImage(int64_t offset);
    void makeCsd(uint8_t* csd);
    void writeBlock();

    PalFile m_file;
    std::string m_fileName;
    bool m_readOnly = false;
    bool m_readOnlyFile = false; // the user may not write the file

    int m_state = IDLE;
    bool m_selected = true;
    bool m_idle = true;
    int m_responseLen = 0;
    int m_responsePos = 0;
    bool m_writeTokenSeen = false;

    uint8_t m_cmd[6] = {};
    int m_cmdPos = 0;
    uint8_t m_response[518] = {};
    uint8_t m_writeBuffer[514] = {};
    int m_writePos = 0;
    uint32_t m_writeAddr = 0;
};

// The card's scheme by the word of the "type" property; -1 for another word.
int sdSchemeByName(const std::string& name);

class SdAdapter : public AddressableDevice
{
public:
    void reset() override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    void attachSdCard(SdCard* card) { m_card = card; }
    void setScheme(int scheme) { m_scheme = scheme; }

private:
    int m_scheme = 0;
    SdCard* m_card = nullptr;
    uint8_t m_received = 0xFF;
    uint8_t m_shift = 0;
    int m_bitCount = 0;
    bool m_prevClock = false;
};

class PpiSdAdapter : public Ppi8255Circuit
{
public:
    void reset() override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    int getPortA() override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

    void attachSdCard(SdCard* card);
    void setScheme(int scheme) { m_scheme = scheme; }

private:
    int m_scheme = 0;
    SdCard* m_card = nullptr;
    uint8_t m_portA = 0xFF;
    uint8_t m_portB = 0;
    bool m_prevStrobe = false;
    int m_bitCount = 0;
    bool m_prevClock = false;
};

#endif // OVRIX_SDCARD_H
