/*
 * Emulates a floppy drive by deriving the disk's position from the master clock whenever the
 * program touches it. Status reads, control writes and data accesses first call updatePosition,
 * then work with the position it leaves behind. Control writes select the image, head and track
 * that later data accesses use. Data reads come in through the separate register object, which
 * forwards them to readData.
 */
#include "machines/rk/RkFdd.h"

#include "devices/storage/DiskImage.h"

RkFddController::RkFddController()
{
    // 15625 bytes a second when the master clock is a multiple of 125 kHz.
    int64_t freq = masterFrequency();
    // At 16 MHz this is 128 * 8 = 1024 ticks a byte. A clock below 125 kHz divides to 0, so the
    // value is raised to 1 to keep updatePosition from dividing by zero.
    m_ticksPerByte = freq / 125000 * 8;
    if (m_ticksPerByte <= 0)
        m_ticksPerByte = 1;
}

const EmuPropertyTable* RkFddController::propertyTable() const
{
    using P = EmuProperties<RkFddController>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::custom(
            "fddRegister",
            [](RkFddController& controller, const EmuValuesList& values) {
                if (!setLinkProperty(values, controller.m_register, "RkFddRegister"))
                    return false;
                // The link runs both ways: the register needs the controller to fetch its bytes.
                controller.m_register->attachController(&controller);
                return true;
            },
            nullptr),
        // A drive other than 0 or 1 is taken and attaches nothing.
        P::custom(
            "fdImage",
            [](RkFddController& controller, const EmuValuesList& values) {
                if (!values[0].isInt())
                    return false;
                FdImage* image = findObjectOfClass<FdImage>(values[1].asString(), "FdImage");
                if (!image)
                    return false;
                int64_t drive = values[0].asInt();
                if (drive == 0 || drive == 1)
                    controller.attachFdImage(int(drive), image);
                return true;
            },
            nullptr),
    });
    return &table;
}

void RkFddController::attachFdImage(int drive, FdImage* image)
{
    if (drive == 0 || drive == 1)
        m_images[drive] = image;
}

void RkFddController::updatePosition(bool isDataAccess)
{
    uint64_t now = masterClock();
    uint64_t byteCount = now / uint64_t(m_ticksPerByte);
    // True only when the byte count has moved since the last call of any kind, so a second status
    // read within the same byte sees the flag clear.
    m_isNewByte = !isDataAccess && byteCount != m_byteCount;
    m_byteCount = byteCount;
    m_position = int(byteCount % TRACK_BYTES);
    m_isIndex = m_position < INDEX_BYTES;
}

int RkFddController::getPortB()
{
    updatePosition(false);
    uint8_t status = 0x07;
    if (m_isNewByte)
        status |= 0x80;
    if (!m_isIndex)
        status |= 0x40;
    if (m_track != 0)
        status |= 0x20;
    // An empty drive reads as not write-protected.
    if (!curImage() || !curImage()->getWriteProtectStatus())
        status |= 0x08;
    return status;
}

void RkFddController::setPortC(uint8_t value)
{
    updatePosition(false);
    m_isWriteGateOn = !(value & 0x01);
    m_isStepTowardsTrack0 = value & 0x02;
    m_side = (value & 0x04) ? 1 : 0;
    m_drive = (value & 0x08) ? 0 : 1;
    bool stepLine = value & 0x10;
    // Direction is taken from the same write, before the edge is tested: 0x12 followed by 0x02
    // moves one track towards 0. The head stops at tracks 0 and 79.
    if (m_stepLine && !stepLine) {
        if (m_isStepTowardsTrack0 && m_track > 0)
            --m_track;
        else if (!m_isStepTowardsTrack0 && m_track < 79)
            ++m_track;
    }
    m_stepLine = stepLine;
    // Done even without a step, since the write may have changed the side or switched to the other
    // image.
    if (FdImage* image = curImage()) {
        image->setCurHead(m_side);
        image->setCurTrack(m_track);
        image->startSectorAccess(0);
    }
}

void RkFddController::setPortA(uint8_t value)
{
    if (!m_isWriteGateOn) {
        updatePosition(false);
        return;
    }
    updatePosition(true);
    // Without a disk in the drive the byte goes nowhere.
    if (FdImage* image = curImage())
        image->writeByte(m_position, value);
}

uint8_t RkFddController::readData()
{
    updatePosition(true);
    FdImage* image = curImage();
    // No disk: the data lines float high.
    if (!image || !image->isOpen())
        return 0xFF;
    return image->readByte(m_position);
}

uint8_t RkFddRegister::readByte(int addr)
{
    (void)addr;
    return m_controller ? m_controller->readData() : 0xFF;
}
