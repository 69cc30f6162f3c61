/*
 * Emulates a hard disk on a 16-bit bus, driven by signal levels. PpiAtaAdapter turns writes to its
 * three ports into control lines and a data word; AtaDrive::writeControl latches the address,
 * finds the rising edges of read, write and reset, and from them moves data words or writes
 * registers. A command written to register 7 fixes the start position and the number of words;
 * each data access then counts the words down, and whole sectors pass between the buffer and the
 * DiskImage. An answer stays on the bus until another step replaces it.
 */
#include "devices/storage/AtaDrive.h"

#include <cstring>

#include "devices/storage/DiskImage.h"
#include "host/Pal.h"

namespace {

// The largest image the drive takes: 2^50 - 1 bytes.
constexpr int64_t c_maxImageSize = (int64_t(1) << 50) - 1;

// Two characters a word, the first in the high byte, padded with zero bytes.
void putText(uint8_t* buffer, int firstWord, int words, const char* text)
{
    size_t len = std::strlen(text);
    for (int i = 0; i < words * 2; i++) {
        uint8_t c = size_t(i) < len ? uint8_t(text[i]) : 0;
        int word = firstWord + i / 2;
        // The buffer holds each word low byte first, so the first character of a pair lands at the
        // odd offset: at word 23 the "v" of "v.1.00" goes to byte 47 and the "." to byte 46. Text
        // longer than words * 2 characters is cut.
        buffer[word * 2 + ((i & 1) ? 0 : 1)] = c;
    }
}

void putWord(uint8_t* buffer, int word, uint16_t value)
{
    buffer[word * 2] = uint8_t(value);
    buffer[word * 2 + 1] = uint8_t(value >> 8);
}

} // namespace

bool AtaDrive::imageOpen() const
{
    return m_image && m_image->isOpen();
}

void AtaDrive::attachDiskImage(DiskImage* image)
{
    m_image = image;
    if (m_image)
        m_image->setDrive(this);
    m_busWord = floatingWord();
}

// Zero cylinders are accepted: startPosition then sets no upper limit on the cylinder. After a
// refusal the former numbers stay in place, but startPosition and identify pass over them while
// m_lbaOnly is set.
bool AtaDrive::setGeometry(int cylinders, int heads, int sectors)
{
    // A blank or foreign image, or "0,0,0", gives no geometry to divide by: such a drive is
    // addressed by LBA only.
    if (cylinders < 0 || heads <= 0 || sectors <= 0 || heads > 16 || sectors > 255 || cylinders > 65535) {
        emuLog << "ATA drive: no usable geometry (cylinders, heads, sectors " << cylinders << ", " << heads << ", "
               << sectors << "), LBA addressing only: " << (m_image ? m_image->getFileName() : std::string()) << "\n";
        m_lbaOnly = true;
        return false;
    }
    m_cylinders = cylinders;
    m_heads = heads;
    m_sectorsPerTrack = sectors;
    m_lbaOnly = false;
    return true;
}

void AtaDrive::readVectorGeometry()
{
    if (!imageOpen()) {
        m_lbaOnly = true;
        return;
    }
    // Zeroed first, so a read that stores nothing gives 0 heads and setGeometry falls back to LBA.
    // The image holds sectors, heads, then cylinders low and high: 63, 16, 0x0A, 0x02 mean 522
    // cylinders.
    uint8_t bytes[4] = {};
    m_image->setCurOffset(128);
    m_image->read(bytes, 4);
    m_image->setCurOffset(0);
    setGeometry(bytes[2] | (bytes[3] << 8), bytes[1], bytes[0]);
}

void AtaDrive::notify(EmuObject* sender, int data)
{
    // An image attached earlier may still report here; only the current one counts.
    if (sender != m_image || !m_image)
        return;
    if (data == DiskImage::NOTIFY_OPENED) {
        // The size is checked before the geometry, so an image about to be closed is not read.
        if (m_image->getSize() > c_maxImageSize) {
            emuLog << "Hard disk image too large: " << m_image->getFileName() << "\n";
            m_image->close();
        } else if (m_vectorGeometry) {
            readVectorGeometry();
        }
    }
    m_busWord = floatingWord();
}

void AtaDrive::reset()
{
    m_cs = 0;
    m_addr = 0;
    m_hostWord = 0;
    m_prevRead = m_prevWrite = m_prevReset = false;
    m_driveSelect = 0;
    m_lbaAddressing = false;
    m_cylinder = 0;
    m_head = 0;
    m_lba = 0;
    m_count = 0;
    m_command = 0;
    m_sector = 1;
    m_error = 0;
    m_bufferLoaded = false;
    m_busWord = floatingWord();
}

uint8_t AtaDrive::getStatus() const
{
    // Only drive 0 exists. With drive 1 selected the status is 0 and command starts nothing.
    if (m_driveSelect == 1)
        return 0;
    uint8_t status = ST_SEEK_DONE | (imageOpen() ? ST_READY : ST_WRITE_FAULT);
    // The data request follows from the words left, so for a read it is up as soon as the command
    // is accepted, before the first sector has been fetched.
    if (m_transfer != Transfer::None && m_wordsLeft > 0)
        status |= ST_DRQ;
    if (m_error)
        status |= ST_ERROR;
    return status;
}

// Ends the transfer as well as recording the error: with no words left the data request drops.
// Both words are set to floating because readReg returns m_lastDataWord for register 0 and would
// otherwise repeat old data.
void AtaDrive::fail(uint8_t error)
{
    m_error = error;
    m_transfer = Transfer::None;
    m_wordsLeft = 0;
    m_busWord = m_lastDataWord = floatingWord();
}

bool AtaDrive::startPosition(int64_t& position) const
{
    if (m_lbaOnly || m_lbaAddressing) {
        position = int64_t(m_lba) * 512;
        return true;
    }
    if (m_head >= m_heads || m_sector < 1 || m_sector > m_sectorsPerTrack ||
        (m_cylinders > 0 && m_cylinder >= m_cylinders))
        return false;
    // Sectors count from 1, cylinders and heads from 0. With 16 heads and 63 sectors, cylinder 2,
    // head 3, sector 4 is sector (2 * 16 + 3) * 63 + 3 = 2208 of the image, byte 1130496.
    position = ((int64_t(m_cylinder) * m_heads + m_head) * m_sectorsPerTrack + m_sector - 1) * 512;
    return true;
}

void AtaDrive::command(uint8_t cmd)
{
    m_command = cmd;
    if (m_driveSelect == 1)
        return;
    switch (cmd) {
    case 0x20:
    case 0x21:
    case 0x30:
    case 0x31: {
        if (!imageOpen())
            return;
        m_error = 0;
        int64_t position = 0;
        if (!startPosition(position)) {
            fail(ERR_ID_NOT_FOUND);
            return;
        }
        m_position = position;
        m_transfer = cmd < 0x30 ? Transfer::Read : Transfer::Write;
        m_bufferLoaded = false;
        m_bufferPos = 0;
        // Two sectors make 512 words. Multiples of 256 in m_wordsLeft are the sector boundaries at
        // which readDataWord loads the buffer and writeDataWord stores it; nothing is read from
        // the image here.
        m_wordsLeft = m_count * 256;
        if (m_wordsLeft == 0)
            m_transfer = Transfer::None;
        break;
    }
    case 0xEC:
        m_error = 0;
        identify();
        break;
    default:
        break;
    }
}

void AtaDrive::identify()
{
    // Clears what the last sector transfer left, so the words not filled in below read as zero.
    std::memset(m_buffer, 0, sizeof(m_buffer));
    if (!m_lbaOnly) {
        putWord(m_buffer, 1, uint16_t(m_cylinders));
        putWord(m_buffer, 3, uint16_t(m_heads));
        putWord(m_buffer, 6, uint16_t(m_sectorsPerTrack));
    }
    putText(m_buffer, 10, 10, "0000000000");
    putText(m_buffer, 23, 4, "v.1.00");
    putText(m_buffer, 27, 20, "Ovrix Virtual ATA Controller");
    putWord(m_buffer, 49, m_lbaOnly ? 0x0202 : 0);
    int64_t sectors = imageOpen() ? m_image->getSize() / 512 : 0;
    // The largest image allowed has more sectors than 32 bits can count: 2^41 bytes are already
    // 2^32 sectors, which would be cut to 0 without the cap.
    uint32_t size = sectors > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(sectors);
    putWord(m_buffer, 57, uint16_t(size));
    putWord(m_buffer, 58, uint16_t(size >> 16));
    if (m_lbaOnly) {
        putWord(m_buffer, 60, uint16_t(size));
        putWord(m_buffer, 61, uint16_t(size >> 16));
    }
    m_transfer = Transfer::Identify;
    m_bufferPos = 0;
    m_wordsLeft = 256;
    m_bufferLoaded = true;
    m_lastDataWord = uint16_t(m_buffer[0] | (m_buffer[1] << 8));
}

uint16_t AtaDrive::readDataWord()
{
    // Data come out only of a transfer towards the host.
    if (m_wordsLeft == 0 || (m_transfer != Transfer::Read && m_transfer != Transfer::Identify))
        return floatingWord();
    // True before the first word of each sector: for two sectors, at 512 and at 256 words left.
    // The offset is set anew each time, so the transfer does not rely on where the image was last
    // left.
    if (m_transfer == Transfer::Read && !m_bufferLoaded && m_wordsLeft % 256 == 0) {
        // A sector the image does not hold whole is not there: the error, never the
        // bytes of the sector before.
        if (!imageOpen() || !m_image->setCurOffset(m_position) || !m_image->read(m_buffer, 512)) {
            fail(ERR_ID_NOT_FOUND);
            return m_busWord;
        }
        m_position += 512;
        m_bufferPos = 0;
    }
    uint16_t word = uint16_t(m_buffer[m_bufferPos] | (m_buffer[m_bufferPos + 1] << 8));
    m_bufferPos = (m_bufferPos + 2) % 512;
    if (--m_wordsLeft == 0)
        m_transfer = Transfer::None;
    return word;
}

void AtaDrive::writeDataWord(uint16_t value)
{
    // Data go in only in a transfer from the host.
    if (m_transfer != Transfer::Write || m_wordsLeft == 0)
        return;
    m_buffer[m_bufferPos] = uint8_t(value);
    m_buffer[m_bufferPos + 1] = uint8_t(value >> 8);
    m_bufferPos += 2;
    // The sector is complete when the count reaches a multiple of 256, and m_bufferPos is then
    // 512; it must return to 0 before another word comes in.
    if (--m_wordsLeft % 256 != 0)
        return;
    m_bufferPos = 0;
    // A write-protected image takes the sector and drops it; one that would have to grow
    // to take it reports the error.
    if (imageOpen() && !m_image->getWriteProtectStatus()) {
        if (!m_image->setCurOffset(m_position) || !m_image->write(m_buffer, 512)) {
            fail(ERR_ID_NOT_FOUND);
            return;
        }
    }
    // Moves on even when a protected image dropped the sector, so the host's transfer runs through
    // to its end.
    m_position += 512;
    if (m_wordsLeft == 0)
        m_transfer = Transfer::None;
}

// Registers 3 to 6 feed the cylinder, head and sector fields and the 28-bit LBA together, so the
// addressing bit in register 6 may be written before or after the others. LBA 0x1234567 arrives as
// 0x67, 0x45, 0x23 and a low nibble of 1.
void AtaDrive::writeReg(int reg, uint16_t value)
{
    reg &= 7;
    uint8_t byte = uint8_t(value);
    switch (reg) {
    case 0:
        writeDataWord(value);
        break;
    case 1: // features
        break;
    case 2:
        m_count = byte;
        break;
    case 3:
        m_sector = byte;
        m_lba = (m_lba & 0x0FFFFF00) | byte;
        break;
    case 4:
        m_cylinder = (m_cylinder & 0xFF00) | byte;
        m_lba = (m_lba & 0x0FFF00FF) | (uint32_t(byte) << 8);
        break;
    case 5:
        m_cylinder = (m_cylinder & 0x00FF) | (byte << 8);
        m_lba = (m_lba & 0x0F00FFFF) | (uint32_t(byte) << 16);
        break;
    case 6:
        m_head = byte & 0x0F;
        m_lbaAddressing = byte & 0x40;
        m_driveSelect = (byte >> 4) & 1;
        m_lba = (m_lba & 0x00FFFFFF) | (uint32_t(byte & 0x0F) << 24);
        break;
    case 7:
        command(byte);
        break;
    }
}

// Raises and drops the read line once, so each call is a fresh edge and a read of register 0 takes
// exactly one step through the data.
uint16_t AtaDrive::readReg(int reg)
{
    reg &= 7;
    writeControl(1, reg, true, false, false);
    writeControl(1, reg, false, false, false);
    return reg == 0 ? m_lastDataWord : m_busWord;
}

void AtaDrive::writeControl(int cs, int reg, bool read, bool write, bool reset)
{
    // 1. The address is latched, except while a data read is held on the task file's
    //    data register; a read held over from another register starts a data read anew.
    bool readEdge = read && !m_prevRead;
    // While this holds, a changed address is ignored until the read line drops, and no further
    // word is taken.
    bool heldData = read && m_prevRead && m_cs == 1 && m_addr == 0;
    if (!heldData) {
        // The line never fell, so there is no edge of its own; without this the first data word
        // would not be fetched.
        if (read && m_prevRead && cs == 1 && reg == 0)
            readEdge = true;
        m_cs = cs;
        m_addr = reg & 7;
    }

    // 2. Reset line.
    if (reset && !m_prevReset)
        this->reset();

    // Also the case just after a rising reset line, since reset clears the latched m_cs: that call
    // neither answers a read nor writes a register.
    if (m_cs == 0 || m_cs == 3) {
        // 3. No chip (or both): the bus floats.
        m_busWord = floatingWord();
    } else if (read) {
        if (m_cs == 1 && m_addr == 0) {
            // 4. A data word on each rising edge of the read line.
            if (readEdge)
                m_busWord = m_lastDataWord = readDataWord();
        } else if (m_addr == 7 || (m_cs == 2 && m_addr == 6)) {
            // 5. Status, and the control block's alternate status.
            m_busWord = getStatus();
        } else if (m_cs == 1 && m_addr == 1) {
            m_busWord = m_driveSelect == 1 ? 0 : m_error;
        } else {
            m_busWord = floatingWord();
        }
    }

    // 6. A rising edge of the write line writes the register.
    if (write && !m_prevWrite) {
        if (m_cs == 1)
            writeReg(m_addr, m_hostWord);
        else if (m_cs == 2 && m_addr == 6 && (m_hostWord & 0x04))
            this->reset(); // device control: software reset; the task file is not touched
    }

    // 7.
    m_prevRead = read;
    // Stored last because a reset above clears these flags; a line still held high would otherwise
    // count as a new edge at the next call.
    m_prevWrite = write;
    m_prevReset = reset;
}

const EmuPropertyTable* AtaDrive::propertyTable() const
{
    using P = EmuProperties<AtaDrive>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "diskImage",
            [](AtaDrive& drive, const EmuValuesList& values) {
                DiskImage* image = findObjectOfClass<DiskImage>(values[0].asString(), "DiskImage");
                if (!image)
                    return false;
                drive.attachDiskImage(image);
                return true;
            },
            nullptr),
        P::custom(
            "geometry",
            [](AtaDrive& drive, const EmuValuesList& values) {
                if (values.size() == 1 && values[0].asString() == "lba") {
                    drive.m_vectorGeometry = false;
                    drive.m_lbaOnly = true;
                    return true;
                }
                if (values.size() == 1 && values[0].asString() == "vector") {
                    // The flag makes notify read the geometry again at each later opening; the
                    // call below serves an image that is already open.
                    drive.m_vectorGeometry = true;
                    drive.readVectorGeometry();
                    return true;
                }
                if (values.size() == 3 && values[0].isInt() && values[1].isInt() && values[2].isInt()) {
                    drive.m_vectorGeometry = false;
                    return drive.setGeometry(int(values[0].asInt()), int(values[1].asInt()), int(values[2].asInt()));
                }
                return false;
            },
            nullptr),
    });
    return &table;
}

// ---- PpiAtaAdapter ----

const EmuPropertyTable* PpiAtaAdapter::propertyTable() const
{
    using P = EmuProperties<PpiAtaAdapter>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::custom(
            "ataDrive",
            [](PpiAtaAdapter& adapter, const EmuValuesList& values) {
                AtaDrive* drive = findObjectOfClass<AtaDrive>(values[0].asString(), "AtaDrive");
                if (!drive)
                    return false;
                adapter.attachAtaDrive(drive);
                return true;
            },
            nullptr),
    });
    return &table;
}

// Bits 0-2 are the register, 3-4 the chip select, 5 write, 6 read, 7 reset. 0x48 reads the data
// register; 0x2F writes the command register.
void PpiAtaAdapter::setPortA(uint8_t value)
{
    if (m_drive)
        m_drive->writeControl((value >> 3) & 3, value & 7, value & 0x40, value & 0x20, value & 0x80);
}

// Port B is the high byte and port C the low one. Either write passes on the whole word with the
// other port's last value, so the two may come in any order before port A raises the write line.
void PpiAtaAdapter::setPortB(uint8_t value)
{
    m_portB = value;
    if (m_drive)
        m_drive->writeData(uint16_t(m_portB << 8 | m_portC));
}

void PpiAtaAdapter::setPortC(uint8_t value)
{
    m_portC = value;
    if (m_drive)
        m_drive->writeData(uint16_t(m_portB << 8 | m_portC));
}

int PpiAtaAdapter::getPortB()
{
    // Without a drive both data ports read 0xFF.
    return m_drive ? m_drive->readData() >> 8 : 0xFF;
}

int PpiAtaAdapter::getPortC()
{
    return m_drive ? m_drive->readData() & 0xFF : 0xFF;
}
