/*
 * Emulates a four-channel DMA controller that moves single bytes between a device and an address
 * space. Register writes fill the address and count of a channel one byte at a time, and the mode
 * register enables channels. Each dmaRequest then moves one byte, steps the channel and charges
 * the CPU for the time taken. The charges are summed to report the share of time lost to DMA.
 */
#include "Dma8257.h"

#include <cstdio>

#include "Cpu.h"
#include "Pal.h"

namespace {

const uint8_t MODE_TC_STOP = 0x40;
const uint8_t MODE_AUTOLOAD = 0x80;
// A count register holds the number of transfers less one in its low 14 bits and the direction in
// its top two.
const uint16_t COUNT_MASK = 0x3FFF;
// Directions are seen from memory: a write stores the device's byte, a read fetches one for it.
const uint16_t TRANSFER_WRITE = 0x4000;
const uint16_t TRANSFER_READ = 0x8000;

std::string hex4(unsigned value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", value & 0xFFFF);
    return buf;
}

} // namespace

Dma8257::Dma8257()
{
    reset();
}

EmuObject* Dma8257::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Dma8257;
}

// The initial address and count copies, the links and swapRW are not touched here.
void Dma8257::reset()
{
    for (int i = 0; i < 4; i++) {
        m_address[i] = 0;
        m_count[i] = 0;
    }
    m_modeReg = 0;
    m_statusReg = 0;
    m_lowByteNext = true;
}

// Even addresses below 8 select a channel's address, odd ones its count. A 16-bit value takes two
// writes, low byte first, and one flip-flop serves all the channels as well as reads.
void Dma8257::writeByte(int addr, uint8_t value)
{
    addr &= 0x0F;
    if (addr == 8) {
        m_modeReg = value;
        // Writing the mode puts the flip-flop back to the low byte, which resynchronizes it after
        // a half-finished pair.
        m_lowByteNext = true;
        return;
    }
    if (addr > 8)
        return;

    int channel = addr >> 1;
    bool isCount = addr & 1;
    uint16_t* reg = isCount ? &m_count[channel] : &m_address[channel];
    uint16_t* initReg = isCount ? &m_initCount[channel] : &m_initAddress[channel];
    // Writing 34 and then 12 (hex) first replaces the low half, then the high half, giving 1234.
    uint16_t byteMask = m_lowByteNext ? 0x00FF : 0xFF00;
    uint16_t byteValue = m_lowByteNext ? value : uint16_t(value << 8);
    *reg = (*reg & ~byteMask) | byteValue;
    *initReg = (*initReg & ~byteMask) | byteValue;
    // The direction bits are dropped from the copy: a count programmed as 801F is kept here as
    // 001F.
    if (isCount)
        *initReg &= COUNT_MASK;

    // With autoload, channel 3 keeps a copy of what was programmed into channel 2.
    if (channel == 2 && (m_modeReg & MODE_AUTOLOAD)) {
        // The copy in channel 3 includes the direction bits, so a reload restores them too. A
        // later write to channel 3 itself replaces the copy and sets up a different next block.
        uint16_t* reg3 = isCount ? &m_count[3] : &m_address[3];
        uint16_t* initReg3 = isCount ? &m_initCount[3] : &m_initAddress[3];
        *reg3 = (*reg3 & ~byteMask) | byteValue;
        *initReg3 = *initReg;
    }
    m_lowByteNext = !m_lowByteNext;
}

uint8_t Dma8257::readByte(int addr)
{
    addr &= 0x0F;
    if (addr == 8) {
        uint8_t status = m_statusReg;
        // Reading the status clears the four terminal-count flags in the low half.
        m_statusReg &= 0xF0;
        return status;
    }
    if (addr > 8)
        return 0xFF;

    int channel = addr >> 1;
    uint16_t value = (addr & 1) ? m_count[channel] : m_address[channel];
    uint8_t res = m_lowByteNext ? uint8_t(value & 0xFF) : uint8_t(value >> 8);
    m_lowByteNext = !m_lowByteNext;
    return res;
}

// Returns false, with nothing changed, when the channel is disabled. Otherwise value is stored to
// memory or filled from it, depending on the direction.
bool Dma8257::dmaRequest(int channel, uint8_t& value, uint64_t time)
{
    channel &= 3;
    if (!(m_modeReg & (1 << channel)))
        return false;

    bool autoload = m_modeReg & MODE_AUTOLOAD;
    // A count of 3FFF in the low bits means the block has run out. The reload waits for the next
    // request, so until then the registers show the finished block.
    if (channel == 2 && autoload && (m_count[2] & COUNT_MASK) == COUNT_MASK) {
        m_address[2] = m_address[3];
        m_count[2] = m_count[3];
    }

    uint16_t count = m_count[channel];
    // Only the low 14 bits count down, so the direction survives the wrap. From 8001 the first
    // request leaves 8000 and the second BFFF, which is the terminal count after two transfers.
    m_count[channel] = (count & ~COUNT_MASK) | ((count - 1) & COUNT_MASK);

    uint16_t transfer = count & (TRANSFER_READ | TRANSFER_WRITE);
    // The exclusive or exchanges the two directions. With neither or both bits set no memory is
    // accessed, yet address and count still advance.
    if (m_swapRW && (transfer == TRANSFER_READ || transfer == TRANSFER_WRITE))
        transfer ^= TRANSFER_READ | TRANSFER_WRITE;
    if (m_addrSpace) {
        if (transfer == TRANSFER_WRITE)
            m_addrSpace->writeByte(m_address[channel], value);
        else if (transfer == TRANSFER_READ)
            value = m_addrSpace->readByte(m_address[channel]);
    }
    m_address[channel]++;

    if ((m_count[channel] & COUNT_MASK) == COUNT_MASK) {
        m_statusReg |= uint8_t(1 << channel);
        // Channel 2 with autoload stays enabled, since a disabled channel would be refused before
        // it could reload.
        if ((m_modeReg & MODE_TC_STOP) && !(channel == 2 && autoload))
            m_modeReg &= uint8_t(~(1 << channel));
    }

    if (m_cpu) {
        uint64_t charge = 4 * uint64_t(m_kDiv);
        uint64_t cpuKDiv = uint64_t(m_cpu->getKDiv());
        // Rounds the start up to a CPU clock boundary: with a divider of 4 and time 10 the
        // remainder is 2, so 2 ticks are added. A time of 0 skips this.
        if (time != 0 && cpuKDiv > 0 && time % cpuKDiv != 0)
            charge += cpuKDiv - time % cpuKDiv;
        m_cpu->hrq(int(charge));
        m_stolenTicks += charge;
    }
    return true;
}

void Dma8257::calcDmaPercentage()
{
    uint64_t now = m_cpu ? m_cpu->getClock() : 0;
    // Covers the first measurement, a span of zero, which would divide by zero, and a clock that
    // went back, where the unsigned difference would wrap.
    if (m_lastPercentageTime == 0 || m_lastPercentageTime == now || now < m_lastPercentageTime)
        m_percentage = 0;
    else
        m_percentage = float(double(m_stolenTicks) * 100.0 / double(now - m_lastPercentageTime));
    m_lastPercentageTime = now;
    m_stolenTicks = 0;
}

bool Dma8257::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // The base class goes first, so a name it accepts is not seen below.
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "addrSpace") {
        AddressableDevice* addrSpace = findObjectOfClass<AddressableDevice>(values[0].asString(), "AddressableDevice");
        // A failed lookup keeps the previous link.
        if (!addrSpace)
            return false;
        m_addrSpace = addrSpace;
        return true;
    }
    if (propertyName == "cpu") {
        Cpu* cpu = findObjectOfClass<Cpu>(values[0].asString(), "Cpu");
        if (!cpu)
            return false;
        m_cpu = cpu;
        return true;
    }
    if (propertyName == "swapRW") {
        if (values[0].asString() == "yes")
            m_swapRW = true;
        else if (values[0].asString() == "no")
            m_swapRW = false;
        return true;
    }
    return false;
}

std::string Dma8257::getPropertyStringValue(const std::string& propertyName)
{
    std::string res = AddressableDevice::getPropertyStringValue(propertyName);
    if (!res.empty())
        return res;
    if (propertyName == "percentage") {
        // Measures on every third read and repeats the stored figure in between, so each figure
        // covers a longer span.
        if (m_percentageReads == 0)
            calcDmaPercentage();
        m_percentageReads = (m_percentageReads + 1) % 3;
        if (m_percentage == 0)
            return "";
        char buf[16];
        // From here "%.2g" would turn to exponent form, showing 99.7 as 1e+02.
        if (m_percentage >= 99.5f)
            std::snprintf(buf, sizeof buf, "%.0f", double(m_percentage));
        else
            std::snprintf(buf, sizeof buf, "%.2g", double(m_percentage));
        return buf;
    }
    return "";
}

// Lists enabled channels only, with current values before the slash and programmed ones after it.
// The R or W is the programmed direction, before any swapRW exchange.
std::string Dma8257::getDebugInfo()
{
    std::string res = "DMA i8257:\n";
    for (int i = 0; i < 4; i++) {
        if (!(m_modeReg & (1 << i)))
            continue;
        res += "Ch " + std::to_string(i) + ": ";
        uint16_t transfer = m_count[i] & (TRANSFER_READ | TRANSFER_WRITE);
        if (transfer == TRANSFER_READ)
            res += "R";
        else if (transfer == TRANSFER_WRITE)
            res += "W";
        if (i == 2 && (m_modeReg & MODE_AUTOLOAD))
            res += " AL";
        if (m_modeReg & MODE_TC_STOP)
            res += " S";
        res += "\n";
        res += "A:" + hex4(m_address[i]) + "/" + hex4(m_initAddress[i]) + "\n";
        res += "C:" + hex4(m_count[i] & COUNT_MASK) + "/" + hex4(m_initCount[i]) + "\n";
    }
    return res;
}
