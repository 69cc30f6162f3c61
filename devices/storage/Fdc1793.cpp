#include "devices/storage/Fdc1793.h"

#include <algorithm>

#include "devices/io/Dma8257.h"
#include "devices/storage/DiskImage.h"

void Fdc1793::initConnections()
{
    registerInput("drive", [this](unsigned value) { setDrive(int(value)); });
    registerInput("head", [this](unsigned value) { setHead(int(value)); });
    registerInput("reset", [this](unsigned value) { setReset(value != 0); });
    m_drqOutput = registerOutput("drq");
    m_intOutput = registerOutput("int");
}

void Fdc1793::reset()
{
    m_track = 0;
    m_sector = 1;
    m_data = 0;
    m_state = State::Idle;
    m_idBytesLeft = 0;
    m_directionIn = true;
}

void Fdc1793::setReset(bool level)
{
    if (level && !m_resetLevel)
        reset();
    m_resetLevel = level;
}

void Fdc1793::attachFdImage(int index, FdImage* image)
{
    if (index >= 0 && index < 4)
        m_images[index] = image;
}

void Fdc1793::attachDMA(Dma8257* dma, int channel)
{
    m_dma = dma;
    m_dmaChannel = channel;
}

FdImage* Fdc1793::image() const
{
    return m_drive >= 0 && m_drive < 4 ? m_images[m_drive] : nullptr;
}

int& Fdc1793::cylinder()
{
    if (m_drive >= 0 && m_drive < 4)
        return m_cylinders[m_drive];
    m_noCylinder = 0;
    return m_noCylinder;
}

namespace {

// CRC-CCITT of an ID field as the chip writes it: from all ones, over the three A1 sync
// bytes, the FE mark and the four ID bytes.
uint16_t idFieldCrc(const uint8_t* id)
{
    uint16_t crc = 0xFFFF;
    auto add = [&crc](uint8_t byte) {
        crc ^= uint16_t(byte << 8);
        for (int bit = 0; bit < 8; bit++)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    };
    for (uint8_t byte : {uint8_t(0xA1), uint8_t(0xA1), uint8_t(0xA1), uint8_t(0xFE)})
        add(byte);
    for (int i = 0; i < 4; i++)
        add(id[i]);
    return crc;
}

} // namespace

void Fdc1793::startSearch()
{
    m_state = State::Searching;
    m_idBytesLeft = 0;
    m_status = ST_BUSY;
    m_searchEnd = (nowMicroseconds() / REVOLUTION_US + SEARCH_INDEX_PULSES) * REVOLUTION_US;
    // Without a clock nothing turns: the search is over at once.
    if (masterFrequency() <= 0)
        endCommand(ST_RNF);
}

bool Fdc1793::findSector(uint8_t commandByte)
{
    FdImage* img = image();
    if (!img)
        return false;
    img->setCurHead(m_head);
    img->setCurTrack(cylinder());
    // The side byte of the ID is compared only when the command asks (C, bit 1; side in bit 3).
    bool compareSide = (commandByte & 0x02) != 0;
    int side = (commandByte >> 3) & 1;
    for (const FdImage::SectorId& id : img->getTrackIds(cylinder(), m_head)) {
        if (id.track != m_track || id.sector != m_sector || (compareSide && id.side != side))
            continue;
        // The image holds sectors of its own size, numbered 1 to N on every track.
        if ((128 << (id.sizeCode & 3)) != img->getSectorSize() || id.sector < 1)
            return false;
        return img->startSectorAccess(id.sector - 1);
    }
    return false;
}

void Fdc1793::readAddress()
{
    FdImage* img = image();
    std::vector<FdImage::SectorId> ids;
    if (img && img->isOpen())
        ids = img->getTrackIds(cylinder(), m_head);
    // No ID passes under a head off the disk, over an unformatted track or over no disk.
    if (ids.empty()) {
        startSearch();
        return;
    }
    // The IDs pass evenly spaced, the first at the index pulse. The one given is the next
    // to come after now, or after the one given last when that still lies ahead: two read
    // addresses in a row see two IDs in a row.
    uint64_t k = ids.size();
    uint64_t from = nowMicroseconds();
    if (m_lastIdTime + 1 > from)
        from = m_lastIdTime + 1;
    uint64_t revolution = from / REVOLUTION_US;
    uint64_t index = (from % REVOLUTION_US * k + REVOLUTION_US - 1) / REVOLUTION_US;
    if (index >= k) {
        index = 0;
        revolution++;
    }
    m_lastIdTime = revolution * REVOLUTION_US + index * REVOLUTION_US / k;
    const FdImage::SectorId& id = ids[size_t(index)];
    m_idBuffer[0] = id.track;
    m_idBuffer[1] = id.side;
    m_idBuffer[2] = id.sector;
    m_idBuffer[3] = id.sizeCode;
    uint16_t crc = idFieldCrc(m_idBuffer);
    m_idBuffer[4] = uint8_t(crc >> 8);
    m_idBuffer[5] = uint8_t(crc);
    // The chip leaves the track of the ID in the sector register.
    m_sector = id.track;
    m_idBytesLeft = 6;
    m_status = ST_DRQ | ST_BUSY;
    m_state = State::Reading;
    m_readAddressStart = nowMicroseconds();
}

uint64_t Fdc1793::nowMicroseconds() const
{
    if (masterFrequency() <= 0)
        return 0;
    uint64_t clock = masterClock();
    uint64_t freq = uint64_t(masterFrequency());
    return clock / freq * 1000000 + clock % freq * 1000000 / freq;
}

void Fdc1793::updateOutputs()
{
    if (m_drqOutput)
        m_drqOutput->setValue(getDrq() ? 1 : 0);
    if (m_intOutput)
        m_intOutput->setValue(m_intrq ? 1 : 0);
}

void Fdc1793::endCommand(uint8_t status)
{
    m_state = State::Idle;
    m_idBytesLeft = 0;
    m_status = status;
    m_intrq = true;
}

void Fdc1793::typeOneDone()
{
    m_state = State::Idle;
    m_idBytesLeft = 0;
    m_status = ST_BUSY;
    m_intrq = true;
}

void Fdc1793::command(uint8_t value)
{
    if (value >> 4 == 13) { // force interrupt
        if (m_state != State::Idle) {
            // A command running stops; its status stays, but for busy and the data request.
            m_state = State::Idle;
            m_idBytesLeft = 0;
            m_status &= uint8_t(~(ST_BUSY | ST_DRQ));
        } else {
            // None running: the status is that of a type I command, not busy.
            m_lastCommand = 13;
            m_status = m_track == 0 ? ST_HEAD_LOADED | ST_TRACK0 : ST_HEAD_LOADED;
        }
        m_intrq = false;
        // I3: an immediate interrupt; the other conditions (index pulse, ready changes)
        // never come here, so only the plain termination remains.
        if (value & 0x08)
            m_intrq = true;
        return;
    }
    m_intrq = false;
    m_lastCommand = value >> 4;
    m_commandByte = value;
    m_multiple = false;
    int& cyl = cylinder();
    auto stepHead = [&cyl](int steps) { cyl = std::max(0, std::min(MAX_TRACK, cyl + steps)); };
    switch (m_lastCommand) {
    case 0: // restore
        m_track = 0;
        cyl = 0;
        m_directionIn = false;
        typeOneDone();
        break;
    case 1: { // seek: the head moves by the difference of the data and the track register
        uint8_t target = uint8_t(m_data > MAX_TRACK ? MAX_TRACK : m_data);
        stepHead(int(target) - int(m_track));
        m_track = target;
        typeOneDone();
        break;
    }
    case 2:
    case 3: // step
        if (m_directionIn) {
            m_track = uint8_t(m_track < MAX_TRACK ? m_track + 1 : MAX_TRACK);
            stepHead(1);
        } else {
            if (m_track > 0)
                m_track--;
            stepHead(-1);
        }
        typeOneDone();
        break;
    case 4:
    case 5: // step in
        m_directionIn = true;
        m_track = uint8_t(m_track < MAX_TRACK ? m_track + 1 : MAX_TRACK);
        stepHead(1);
        typeOneDone();
        break;
    case 6:
    case 7: // step out
        m_directionIn = false;
        if (m_track > 0)
            m_track--;
        stepHead(-1);
        typeOneDone();
        break;
    case 8:
    case 9: // read sector
        m_multiple = m_lastCommand == 9;
        startSectorCommand(false);
        break;
    case 10:
    case 11: // write sector
        m_multiple = m_lastCommand == 11;
        startSectorCommand(true);
        break;
    case 12: // read address
        if (!image())
            break;
        // Without a disk the chip waits for ready and never starts.
        if (!image()->isOpen()) {
            endCommand(0);
            break;
        }
        readAddress();
        break;
    case 14: // read track: not supported
        break;
    case 15: { // write track
        FdImage* img = image();
        if (img && img->getWriteProtectStatus()) {
            endCommand(ST_WRITE_PROTECT);
            break;
        }
        m_state = State::Writing;
        m_trackBytes = 0;
        m_trackErased = false;
        m_writeTrackStart = nowMicroseconds();
        m_mark = Mark::None;
        m_idFieldPos = 0;
        m_sectorMatched = false;
        m_dataFieldBytes = 0;
        // INTRQ comes at the end of the track: the format loops of the firmware wait for it.
        m_status = ST_DRQ | ST_BUSY;
        break;
    }
    }
}

void Fdc1793::startSectorCommand(bool write)
{
    FdImage* img = image();
    if (!img)
        return;
    if (write && img->getWriteProtectStatus()) {
        endCommand(ST_WRITE_PROTECT);
        return;
    }
    // Without a disk the chip waits for ready and never starts.
    if (!img->isOpen()) {
        endCommand(0);
        return;
    }
    // No ID of this track and sector under the head (sector 0, one past the last, a track
    // register that does not match the head's track, a head the disk does not have), or a
    // sector the image file does not hold: the chip searches on, and finds no record.
    if (!findSector(m_commandByte)) {
        startSearch();
        return;
    }
    m_status = ST_DRQ | ST_BUSY;
    m_state = write ? State::Writing : State::Reading;
}

void Fdc1793::sectorDone()
{
    FdImage* img = image();
    if (m_multiple && img) {
        // The chip counts the sector register up and looks for that sector; past the last
        // one of the track it searches until the firmware stops it or five index pulses pass.
        m_sector++;
        if (!findSector(m_commandByte)) {
            startSearch();
            return;
        }
        m_status = ST_DRQ | ST_BUSY;
        return;
    }
    endCommand(0);
}

uint8_t Fdc1793::readData()
{
    if (m_state == State::Reading) {
        if (m_idBytesLeft > 0) {
            m_data = m_idBuffer[6 - m_idBytesLeft];
            if (--m_idBytesLeft == 0)
                endCommand(0);
        } else if (FdImage* img = image()) {
            m_data = img->readNextByte();
            if (!img->getReadyStatus())
                sectorDone();
        } else {
            endCommand(ST_RNF); // the drive was deselected during the transfer
        }
    } else if (m_state == State::Idle) {
        m_status &= uint8_t(~ST_DRQ);
    }
    return m_data;
}

void Fdc1793::writeData(uint8_t value)
{
    m_data = value;
    if (m_state != State::Writing)
        return;
    if (m_lastCommand == 15) {
        if (formatByte(value))
            endCommand(0);
        else
            m_status = ST_DRQ | ST_BUSY;
        return;
    }
    FdImage* img = image();
    if (!img) {
        endCommand(ST_RNF);
        return;
    }
    img->writeNextByte(value);
    if (!img->getReadyStatus())
        sectorDone();
}

bool Fdc1793::formatByte(uint8_t value)
{
    FdImage* img = image();
    // The old IDs of the track go with the first byte written over them.
    if (!m_trackErased && img) {
        img->eraseTrackIds(cylinder(), m_head);
        m_trackErased = true;
    }
    switch (m_mark) {
    case Mark::Data:
        // A data field is a sector's worth of bytes whatever they hold; only that of a
        // sector that belongs here reaches the image.
        if (m_sectorMatched && img)
            img->writeNextByte(value);
        m_trackBytes++;
        if (++m_dataFieldBytes >= (img ? img->getSectorSize() : 0))
            m_mark = Mark::None;
        break;
    case Mark::Id:
        m_idField[m_idFieldPos++] = value;
        m_trackBytes++;
        if (m_idFieldPos == 4) {
            m_mark = Mark::None;
            int track = m_idField[0], side = m_idField[1], sector = m_idField[2], sizeCode = m_idField[3];
            if (img)
                img->addTrackId(cylinder(), m_head,
                                {uint8_t(track), uint8_t(side), uint8_t(sector), uint8_t(sizeCode)});
            // The file keeps the data of the sectors that the image's own IDs name.
            m_sectorMatched = img && track == cylinder() && side == m_head &&
                              (128 << (sizeCode & 3)) == img->getSectorSize() && sector >= 1 &&
                              sector <= img->getSectors();
            if (m_sectorMatched) {
                img->setCurHead(m_head);
                img->setCurTrack(cylinder());
                m_sectorMatched = img->startSectorAccess(sector - 1);
            }
        }
        break;
    case Mark::None:
        if (value == 0xFE) {
            m_mark = Mark::Id;
            m_idFieldPos = 0;
            m_sectorMatched = false;
        } else if (value == 0xFB) {
            m_mark = img ? Mark::Data : Mark::None;
            m_dataFieldBytes = 0;
        }
        m_trackBytes += value == 0xF7 ? 2 : 1; // F7 writes the two CRC bytes
        break;
    }
    return m_trackBytes > TRACK_BYTES;
}

void Fdc1793::dmaTransfer()
{
    uint8_t status = 0;
    FdImage* img = image();
    uint64_t time = masterClock();
    bool first = true;
    auto request = [&](uint8_t& value) {
        bool ok = m_dma->dmaRequest(m_dmaChannel, value, first ? time : 0);
        first = false;
        if (!ok)
            status = ST_LOST_DATA | ST_DRQ;
        return ok;
    };

    if (m_lastCommand == 12) {
        while (m_idBytesLeft > 0) {
            uint8_t value = m_idBuffer[6 - m_idBytesLeft--];
            request(value);
        }
    } else if (m_lastCommand == 8 || m_lastCommand == 9) {
        while (img && img->getReadyStatus()) {
            uint8_t value = img->readNextByte();
            request(value);
        }
    } else if (m_lastCommand == 10 || m_lastCommand == 11) {
        while (img && img->getReadyStatus()) {
            uint8_t value = 0;
            request(value);
            img->writeNextByte(value);
        }
    } else if (m_lastCommand == 15) {
        // The whole track; a request the controller does not answer ends it, since the
        // format stream would otherwise go on without its bytes.
        for (;;) {
            uint8_t value = 0;
            if (!request(value))
                break;
            if (formatByte(value))
                break;
        }
    }
    endCommand(status);
}

uint8_t Fdc1793::peekStatus()
{
    FdImage* img = image();
    uint8_t value = m_status;
    if (!img || !img->isOpen())
        value |= ST_NOT_READY;
    else
        value &= uint8_t(~ST_NOT_READY);
    switch (m_lastCommand) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 13:
        if (nowMicroseconds() % 200000 < 3000)
            value |= ST_INDEX;
        else
            value &= uint8_t(~ST_INDEX);
        break;
    case 12:
        if (nowMicroseconds() - m_readAddressStart > 300000)
            value &= uint8_t(~ST_BUSY);
        break;
    default:
        break;
    }
    return value;
}

uint8_t Fdc1793::readStatus()
{
    uint8_t value = peekStatus();
    m_intrq = false;
    switch (m_lastCommand) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 13:
        m_status = m_track == 0 || m_lastCommand == 0 ? ST_HEAD_LOADED | ST_TRACK0 : ST_HEAD_LOADED;
        break;
    case 8: case 9: case 12:
        if (m_dma && m_state == State::Reading)
            dmaTransfer();
        break;
    case 10: case 11: case 15:
        if (m_dma && m_state == State::Writing)
            dmaTransfer();
        break;
    default:
        break;
    }
    return value;
}

void Fdc1793::updateState()
{
    if (m_state == State::Searching && nowMicroseconds() >= m_searchEnd) {
        endCommand(ST_RNF);
        updateOutputs();
    }
    if (m_lastCommand == 15 && m_state == State::Writing && m_trackBytes == 0 &&
        nowMicroseconds() - m_writeTrackStart > WRITE_TRACK_TIMEOUT_US) {
        endCommand(ST_LOST_DATA);
        updateOutputs();
    }
}

uint8_t Fdc1793::readByte(int addr)
{
    updateState();
    uint8_t value = 0xFF;
    switch (addr & 3) {
    case 0:
        value = readStatus();
        break;
    case 1:
        value = m_track;
        break;
    case 2:
        value = m_sector;
        break;
    case 3:
        value = readData();
        break;
    }
    updateOutputs();
    return value;
}

uint8_t Fdc1793::peekByte(int addr)
{
    // As readByte, but the interrupt request, the data request and a transfer in progress
    // stay as they are.
    switch (addr & 3) {
    case 0:
        return peekStatus();
    case 1:
        return m_track;
    case 2:
        return m_sector;
    default:
        return m_data;
    }
}

void Fdc1793::writeByte(int addr, uint8_t value)
{
    updateState();
    switch (addr & 3) {
    case 0:
        command(value);
        break;
    case 1:
        m_track = value;
        break;
    case 2:
        m_sector = value;
        break;
    case 3:
        writeData(value);
        break;
    }
    updateOutputs();
}

const EmuPropertyTable* Fdc1793::propertyTable() const
{
    using P = EmuProperties<Fdc1793>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "fdImage",
            [](Fdc1793& fdc, const EmuValuesList& values) {
                if (!values[0].isInt())
                    return false;
                int index = int(values[0].asInt());
                if (index < 0 || index > 3)
                    return false;
                FdImage* img = findObjectOfClass<FdImage>(values[1].asString(), "FdImage");
                if (!img)
                    return false;
                fdc.attachFdImage(index, img);
                return true;
            },
            nullptr),
        P::custom(
            "dma",
            [](Fdc1793& fdc, const EmuValuesList& values) {
                if (!values[1].isInt())
                    return false;
                Dma8257* dma = findObjectOfClass<Dma8257>(values[0].asString(), "Dma8257");
                if (!dma)
                    return false;
                fdc.attachDMA(dma, int(values[1].asInt()));
                return true;
            },
            nullptr),
    });
    return &table;
}

std::string Fdc1793::getDebugInfo()
{
    static const char* const names[16] = {"Rest", "Seek", "Step", "Step", "Stp.in", "Stp.in", "Stp.out", "Stp.out",
                                          "Read", "Read", "Write", "Write", "Rd.addr", "Frc.int", "14", "15"};
    std::string res = "FDC:\n";
    res += "D:" + std::to_string(m_drive) + " H:" + std::to_string(m_head) + "\n";
    res += "T:" + std::to_string(m_track) + " S:" + std::to_string(m_sector) + "\n";
    res += "CMD:";
    res += (m_status & ST_BUSY) ? names[m_lastCommand & 15] : "Ready";
    return res;
}
