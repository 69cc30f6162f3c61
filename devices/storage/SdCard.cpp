/*
 * Emulates the card as a state machine fed one byte at a time: io() collects six command bytes,
 * runs execute() on the sixth, then hands out the prepared response or gathers a block to write.
 * The adapters turn the machine's port writes, whole bytes or single bits, into io() calls and
 * keep the last byte received for the machine to read. An adapter without a card makes no
 * transfers, and a deselected card answers 0xFF and ignores the byte.
 */
#include "devices/storage/SdCard.h"

#include <cstring>

#include "host/Pal.h"

namespace {

// Bits msb..lsb of a 128-bit register stored most significant byte first.
void setBits(uint8_t* reg, int msb, int lsb, uint32_t value)
{
    // Works from lsb up, taking the lowest bit of value each time, so excess high bits are
    // dropped. Bit 119 lands in reg[15 - 14] = reg[1], bit 7.
    for (int bit = lsb; bit <= msb; bit++, value >>= 1) {
        int byte = 15 - bit / 8;
        uint8_t mask = uint8_t(1 << (bit % 8));
        reg[byte] = (value & 1) ? uint8_t(reg[byte] | mask) : uint8_t(reg[byte] & ~mask);
    }
}

} // namespace

// ---- SdCard ----

SdCard::~SdCard()
{
    m_file.close();
}

void SdCard::reset()
{
    m_state = IDLE;
    m_responseLen = 0;
    m_responsePos = 0;
    m_cmdPos = 0;
}

// Also applies a changed m_readOnly, so it starts from a closed file. If opening fails,
// blockInImage() then refuses each read and write.
bool SdCard::reopen()
{
    m_file.close();
    m_readOnlyFile = false;
    std::string fullName = palMakeFullFileName(m_fileName);
    if (m_readOnly)
        return m_file.open(fullName, "r");
    // Write access is tried first, since "r" would also succeed on a writable file and make it
    // read-only.
    if (m_file.open(fullName, "r+"))
        return true;
    if (m_file.open(fullName, "r")) {
        m_readOnlyFile = true;
        emuLog << "No write access, SD card image mounted read-only: " << fullName << "\n";
        return true;
    }
    emuLog << "Can't open SD card image file: " << fullName << "\n";
    return false;
}

bool SdCard::openImage(const std::string& fileName)
{
    m_fileName = fileName;
    return reopen();
}

const EmuPropertyTable* SdCard::propertyTable() const
{
    using P = EmuProperties<SdCard>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "imageFile",
            [](SdCard& card, const EmuValuesList& values) { return card.openImage(values[0].asString()); },
            [](SdCard& card) { return card.m_fileName; }),
        P::yesNo(
            "readOnly",
            [](SdCard& card, bool readOnly) {
                // Without a file name only the flag is stored and openImage() applies it later, so
                // the two properties can be set in either order.
                if (readOnly != card.m_readOnly) {
                    card.m_readOnly = readOnly;
                    if (!card.m_fileName.empty())
                        card.reopen();
                }
            },
            &SdCard::isReadOnly),
    });
    return &table;
}

void SdCard::respond(std::initializer_list<uint8_t> bytes)
{
    m_responseLen = 0;
    for (uint8_t b : bytes)
        m_response[m_responseLen++] = b;
    m_responsePos = 0;
    m_state = RESPONSE;
}

// Adds filler, R1, filler, token and two check bytes around the data. A 512-byte block makes 518
// bytes, exactly the size of m_response, so len must not exceed 512.
void SdCard::respondWithData(uint8_t r1, const uint8_t* data, int len)
{
    m_response[0] = 0xFF;
    m_response[1] = r1;
    m_response[2] = 0xFF;
    m_response[3] = 0xFE;
    std::memcpy(m_response + 4, data, size_t(len));
    m_response[4 + len] = 0;
    m_response[5 + len] = 0;
    m_responseLen = len + 6;
    m_responsePos = 0;
    m_state = RESPONSE;
}

// The 64-bit offset keeps offset + 512 from wrapping for a large command argument. In a 1024-byte
// image offset 512 passes and 513 fails.
bool SdCard::blockInImage(int64_t offset)
{
    return m_file.isOpen() && offset + 512 <= m_file.getSize();
}

void SdCard::makeCsd(uint8_t* csd)
{
    std::memset(csd, 0, 16);
    // Version 1.0 layout: capacity = (C_SIZE + 1) x 2^(C_SIZE_MULT + 2) x 2^READ_BL_LEN,
    // here with 512-byte blocks and a multiplier of 512: up to 1 GiB.
    int64_t blocks = m_file.isOpen() ? m_file.getSize() / 512 : 0;
    // One C_SIZE step is 512 blocks, 256 KiB, and a partial step is rounded off. A 64 MiB image
    // has 131072 blocks, so C_SIZE = 256 - 1 = 255. Under one step the result is -1, held at 0;
    // 4095 is the most the 12-bit field takes.
    int64_t cSize = blocks / 512 - 1;
    if (cSize < 0)
        cSize = 0;
    if (cSize > 4095)
        cSize = 4095;
    setBits(csd, 119, 112, 0x0E);  // TAAC
    setBits(csd, 103, 96, 0x32);   // TRAN_SPEED: 25 MHz
    setBits(csd, 95, 84, 0x5B5);   // card command classes
    setBits(csd, 83, 80, 9);       // READ_BL_LEN: 512
    setBits(csd, 79, 79, 1);       // READ_BL_PARTIAL
    setBits(csd, 73, 62, uint32_t(cSize));
    setBits(csd, 61, 50, 0xFFF);   // supply currents at their maximum
    setBits(csd, 49, 47, 7);       // C_SIZE_MULT: 512
    setBits(csd, 46, 46, 1);       // ERASE_BLK_EN
    setBits(csd, 45, 39, 0x7F);    // SECTOR_SIZE
    setBits(csd, 28, 26, 2);       // R2W_FACTOR
    setBits(csd, 25, 22, 9);       // WRITE_BL_LEN: 512
    setBits(csd, 13, 13, isReadOnly() ? 1 : 0); // PERM_WRITE_PROTECT
    setBits(csd, 0, 0, 1);
}

void SdCard::execute()
{
    int index = m_cmd[0] & 0x3F;
    uint32_t arg = uint32_t(m_cmd[1]) << 24 | uint32_t(m_cmd[2]) << 16 | uint32_t(m_cmd[3]) << 8 | m_cmd[4];
    // Holds the idle state from before this command; commands 0, 1 and 41, which set that state,
    // answer with fixed values instead.
    uint8_t r1 = m_idle ? R1_IDLE : 0;
    switch (index) {
    case 0:
        m_idle = true;
        respond({0xFF, R1_IDLE});
        break;
    case 1:
    case 41:
        m_idle = false;
        respond({0xFF, 0x00});
        break;
    case 9: {
        uint8_t csd[16];
        makeCsd(csd);
        respondWithData(r1, csd, 16);
        break;
    }
    case 10: {
        static const uint8_t cid[16] = {0x00, 'O', 'V', 'O', 'V', 'R', 'I', 'X', 0x10, 0, 0, 0, 1, 0x01, 0x5A, 0x01};
        respondWithData(r1, cid, 16);
        break;
    }
    case 16:
        respond({0xFF, uint8_t(arg == 512 ? r1 : r1 | R1_PARAMETER)});
        break;
    case 17: {
        uint8_t block[512];
        // A block the image does not hold whole is an address error, never the bytes of
        // the block read before.
        if (!blockInImage(arg) || !m_file.seek(arg) || m_file.read(block, 512) != 512) {
            respond({0xFF, uint8_t(r1 | R1_ADDRESS)});
            break;
        }
        respondWithData(r1, block, 512);
        break;
    }
    case 24:
        if (!blockInImage(arg)) {
            respond({0xFF, uint8_t(r1 | R1_ADDRESS)});
            break;
        }
        // No response is queued here: io() returns 0x00 throughout WRITE_DATA, which the host
        // reads as this command's R1. The data-response token comes only after the whole block.
        m_writeAddr = arg;
        m_writeTokenSeen = false;
        m_writePos = 0;
        m_responseLen = 0;
        m_state = WRITE_DATA;
        break;
    case 55:
    case 59:
        respond({0xFF, r1});
        break;
    case 58:
        respond({0xFF, r1, 0x80, 0xFF, 0x80, 0x00});
        break;
    default:
        respond({0xFF, R1_ILLEGAL});
        break;
    }
}

void SdCard::writeBlock()
{
    // The chain stops at the first failure, so a read-only card is never written. The range is
    // checked again because the image can be reopened after command 24. A failed flush also counts
    // as a write error.
    bool written = !isReadOnly() && blockInImage(m_writeAddr) && m_file.seek(m_writeAddr) &&
                   m_file.write(m_writeBuffer, 512) == 512 && m_file.flush();
    // The data-response token, then the card is ready (never busy: the write is done).
    respond({written ? DATA_ACCEPTED : DATA_WRITE_ERROR});
}

uint8_t SdCard::io(uint8_t value)
{
    if (!m_selected)
        return 0xFF;
    switch (m_state) {
    case IDLE:
        // Bit 7 is clear in a command's first byte, so 0xFF filler doesn't start one.
        if (!(value & 0x80)) {
            m_cmd[0] = value;
            m_cmdPos = 1;
            m_state = COMMAND;
        }
        return 0xFF;
    case COMMAND:
        m_cmd[m_cmdPos++] = value;
        if (m_cmdPos == 6) {
            // Must come before execute(): command 24 moves on to WRITE_DATA, which an assignment
            // after the call would undo.
            m_state = RESPONSE;
            m_responsePos = 0;
            m_responseLen = 0;
            execute();
        }
        return 0xFF;
    case RESPONSE: {
        if (m_responsePos >= m_responseLen) {
            m_state = IDLE;
            m_responseLen = m_responsePos = 0;
            return 0xFF;
        }
        uint8_t out = m_response[m_responsePos++];
        // Going idle together with the last byte lets the very next transfer start a new command.
        if (m_responsePos >= m_responseLen) {
            m_state = IDLE;
            m_responseLen = m_responsePos = 0;
        }
        return out;
    }
    case WRITE_DATA:
        if (!m_writeTokenSeen) {
            if (value == 0xFE) {
                m_writeTokenSeen = true;
                m_writePos = 0;
            }
            return 0x00;
        }
        m_writeBuffer[m_writePos++] = value;
        // 512 data and 2 check bytes fill m_writeBuffer; writeBlock() leaves this state, so
        // m_writePos can't run past the end.
        if (m_writePos == 514)
            writeBlock();
        return 0x00;
    }
    return 0xFF;
}

// Both adapters compare these numbers as literals, so a change here must be made there too.
int sdSchemeByName(const std::string& name)
{
    if (name == "tkdzrl")
        return 0;
    if (name == "msx")
        return 1;
    if (name == "r5vox")
        return 2;
    return -1;
}

// ---- SdAdapter ----

namespace {

// "type" (the wiring scheme) and "sdCard", which both adapters take alike.
template <class Adapter>
bool setAdapterProperty(Adapter& adapter, const std::string& propertyName, const EmuValuesList& values)
{
    if (propertyName == "type") {
        int scheme = sdSchemeByName(values[0].asString());
        if (scheme < 0)
            return false;
        adapter.setScheme(scheme);
        return true;
    }
    if (propertyName == "sdCard") {
        SdCard* card = findObjectOfClass<SdCard>(values[0].asString(), "SdCard");
        if (!card)
            return false;
        adapter.attachSdCard(card);
        return true;
    }
    return false;
}

} // namespace

// A byte cut off halfway must not leave its bit count behind, or later bytes would be split at the
// wrong bit.
void SdAdapter::reset()
{
    m_prevClock = false;
    m_received = 0xFF;
    m_shift = 0;
    m_bitCount = 0;
}

bool SdAdapter::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    return setAdapterProperty(*this, propertyName, values);
}

void SdAdapter::writeByte(int addr, uint8_t value)
{
    if (!m_card)
        return;
    bool dataPort = addr == 0;
    switch (m_scheme) {
    case 0: // tkdzrl
        if (dataPort)
            m_received = m_card->io(value);
        else
            m_card->setSelected(value & 1);
        break;
    case 1: // msx
        if (!dataPort)
            break;
        m_shift = uint8_t(m_shift << 1 | (value >> 7));
        if (++m_bitCount == 8) {
            m_received = m_card->io(m_shift);
            m_bitCount = 0;
        }
        break;
    case 2: { // r5vox
        if (!dataPort)
            break;
        m_card->setSelected(value & 4);
        bool clock = value & 2;
        if (clock && !m_prevClock) {
            m_shift = uint8_t(m_shift << 1 | (value & 1));
            if (++m_bitCount == 8) {
                m_received = m_card->io(m_shift);
                m_bitCount = 0;
            }
        }
        m_prevClock = clock;
        break;
    }
    }
}

uint8_t SdAdapter::readByte(int addr)
{
    if (!m_card)
        return 0xFF;
    bool dataPort = addr == 0;
    switch (m_scheme) {
    case 0:
        return dataPort ? m_received : 0;
    case 1:
        return dataPort ? m_received : 0xFF;
    case 2:
        if (!dataPort)
            return 0xFF;
        // m_bitCount bits of the next byte have been clocked, so the received byte appears highest
        // bit first. With 0x05 received and 5 bits clocked, bit 7 - 5 = 2 is set and 0x80 is
        // returned. Reading doesn't advance.
        return (m_received >> (7 - m_bitCount)) & 1 ? 0x80 : 0;
    }
    return 0xFF;
}

// ---- PpiSdAdapter ----

void PpiSdAdapter::reset()
{
    m_prevStrobe = false;
    m_portA = 0xFF;
    m_portB = 0;
    m_bitCount = 0;
    m_prevClock = false;
}

// No port bit drives card select in this adapter, so attaching selects the card.
void PpiSdAdapter::attachSdCard(SdCard* card)
{
    m_card = card;
    if (m_card)
        m_card->setSelected(true);
}

bool PpiSdAdapter::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (Ppi8255Circuit::setProperty(propertyName, values))
        return true;
    return setAdapterProperty(*this, propertyName, values);
}

int PpiSdAdapter::getPortA()
{
    switch (m_scheme) {
    case 0:
        return m_portA;
    case 2:
        return (m_portA >> (7 - m_bitCount)) & 1 ? 0xFF : 0;
    default:
        return 0xFF;
    }
}

// In scheme 2 m_portB is the shift register of setPortC(), which a port B write must not disturb.
void PpiSdAdapter::setPortB(uint8_t value)
{
    if (m_scheme == 0)
        m_portB = value;
}

void PpiSdAdapter::setPortC(uint8_t value)
{
    if (!m_card)
        return;
    if (m_scheme == 0) {
        bool strobe = value & 0x10;
        if (strobe && !m_prevStrobe && !(value & 0x08))
            m_portA = m_card->io(m_portB);
        // Stored even when bit 3 blocked the transfer, so that edge is spent: 0x08, 0x18, 0x10
        // sends nothing, while 0x00, 0x10 sends one byte.
        m_prevStrobe = strobe;
    } else if (m_scheme == 2) {
        bool clock = value & 0x20;
        if (clock && !m_prevClock) {
            m_portB = uint8_t(m_portB << 1 | (value & 1));
            if (++m_bitCount == 8) {
                m_portA = m_card->io(m_portB);
                m_bitCount = 0;
            }
        }
        m_prevClock = clock;
    }
}
