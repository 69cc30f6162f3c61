/*
 * Emulates a four-channel DMA controller whose registers are programmed bytewise and whose
 * requests steal time from the CPU. A request runs through dmaCycle, which returns the time to
 * charge, and chargeCpu passes that on and sums it for the percentage. Properties link the
 * controller to its address space and CPU. Attaching a plain address space also registers a page
 * pointer there, which has to be withdrawn on a change or at destruction.
 */
#include "devices/io/Dma8257.h"

#include <cstdio>
#include <typeinfo>

#include "core/Cpu.h"
#include "host/Pal.h"

namespace {

// Masks to 16 bits, so the result is four digits whatever the caller passes.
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

// The address of m_directReadPages was handed out by attachAddrSpace and must be withdrawn before
// the member ceases to exist.
Dma8257::~Dma8257()
{
    AddrSpace::detachDirectPageUser(&m_directReadPages);
}

// Clears what dmaRequest works with but leaves the programmed copies, so getDebugInfo can still
// show them once a channel is enabled again.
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

// Register pairs are addressed as channel times two, plus one for the count: address 5 is the
// count of channel 2. Addresses 9 to 15 are ignored.
void Dma8257::writeByte(int addr, uint8_t value)
{
    addr &= 0x0F;
    if (addr == 8) {
        m_modeReg = value;
        // Software can rely on the next register byte being taken as the low one after a mode
        // write.
        m_lowByteNext = true;
        return;
    }
    if (addr > 8)
        return;

    int channel = addr >> 1;
    bool isCount = addr & 1;
    uint16_t* reg = isCount ? &m_count[channel] : &m_address[channel];
    uint16_t* initReg = isCount ? &m_initCount[channel] : &m_initAddress[channel];
    // The mask picks the half to replace; the other half keeps its old content until its own byte
    // arrives.
    uint16_t byteMask = m_lowByteNext ? 0x00FF : 0xFF00;
    uint16_t byteValue = m_lowByteNext ? value : uint16_t(value << 8);
    *reg = (*reg & ~byteMask) | byteValue;
    *initReg = (*initReg & ~byteMask) | byteValue;
    // The programmed count is kept without its direction bits, so it can be compared with the
    // masked current count.
    if (isCount)
        *initReg &= COUNT_MASK;

    // With autoload, channel 3 keeps a copy of what was programmed into channel 2.
    if (channel == 2 && (m_modeReg & MODE_AUTOLOAD)) {
        uint16_t* reg3 = isCount ? &m_count[3] : &m_address[3];
        // The mode must have autoload set before channel 2 is programmed, or channel 3 receives no
        // copy.
        uint16_t* initReg3 = isCount ? &m_initCount[3] : &m_initAddress[3];
        *reg3 = (*reg3 & ~byteMask) | byteValue;
        *initReg3 = *initReg;
    }
    // One flip-flop is shared by reads and writes of all channels, so a single stray access shifts
    // the meaning of the next byte.
    m_lowByteNext = !m_lowByteNext;
}

uint8_t Dma8257::readByte(int addr)
{
    addr &= 0x0F;
    if (addr == 8) {
        uint8_t status = m_statusReg;
        // Terminal-count flags are reported once: the read that returns them clears them. Use
        // peekByte to look without this effect.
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

uint8_t Dma8257::peekByte(int addr)
{
    // As readByte, but the terminal-count flags stay set and the byte flip-flop stays put.
    addr &= 0x0F;
    if (addr == 8)
        return m_statusReg;
    if (addr > 8)
        return 0xFF;
    int channel = addr >> 1;
    uint16_t value = (addr & 1) ? m_count[channel] : m_address[channel];
    return m_lowByteNext ? uint8_t(value & 0xFF) : uint8_t(value >> 8);
}

// A refused request returns before any charge, so it costs the CPU nothing.
bool Dma8257::dmaRequest(int channel, uint8_t& value, uint64_t time)
{
    uint64_t charge = 0;
    if (!dmaCycle(channel, value, time, charge))
        return false;
    chargeCpu(charge);
    return true;
}

// Only time actually passed to the CPU enters m_stolenTicks; without a CPU link the percentage has
// nothing to count.
void Dma8257::chargeCpu(uint64_t charge)
{
    if (!m_cpu || charge == 0)
        return;
    m_cpu->hrq(int(charge));
    m_stolenTicks += charge;
}

// Relates the ticks stolen since the last call to the clock ticks passed: 500 stolen out of 10000
// give 5. Each call starts a new span, so an extra caller would shorten the one being measured.
void Dma8257::calcDmaPercentage()
{
    uint64_t now = m_cpu ? m_cpu->getClock() : 0;
    // A last time of 0 stands for no earlier measurement, and then only the starting point is set.
    if (m_lastPercentageTime == 0 || m_lastPercentageTime == now || now < m_lastPercentageTime)
        m_percentage = 0;
    else
        m_percentage = float(double(m_stolenTicks) * 100.0 / double(now - m_lastPercentageTime));
    m_lastPercentageTime = now;
    m_stolenTicks = 0;
}

// Use this rather than setting m_addrSpace directly, so that the page registration follows the
// link.
void Dma8257::attachAddrSpace(AddressableDevice* addrSpace)
{
    m_addrSpace = addrSpace;
    // Only an address space that decodes as the plain class does.
    bool plain = AddrSpace::isPlain(addrSpace);
    // The old registration goes first and the pointer is nulled, so no pages of the former address
    // space stay in use if the new one is not plain.
    AddrSpace::detachDirectPageUser(&m_directReadPages);
    m_directReadPages = nullptr;
    // The cast relies on the isPlain test above.
    if (plain)
        static_cast<AddrSpace*>(addrSpace)->attachDirectPageUser(&m_directReadPages, nullptr, false);
}

const EmuPropertyTable* Dma8257::propertyTable() const
{
    using P = EmuProperties<Dma8257>;
    // Built once on the first call and shared by all instances, so the handlers take the object as
    // a parameter. It extends the base class table.
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "addrSpace",
            [](Dma8257& dma, const EmuValuesList& values) {
                AddressableDevice* addrSpace =
                    findObjectOfClass<AddressableDevice>(values[0].asString(), "AddressableDevice");
                // Returning false here leaves the earlier address space attached.
                if (!addrSpace)
                    return false;
                dma.attachAddrSpace(addrSpace);
                return true;
            },
            nullptr),
        P::link("cpu", &Dma8257::m_cpu, "Cpu"),
        // Any other word is taken and changes nothing.
        P::custom(
            "swapRW",
            [](Dma8257& dma, const EmuValuesList& values) {
                if (values[0].asString() == "yes")
                    dma.m_swapRW = true;
                else if (values[0].asString() == "no")
                    dma.m_swapRW = false;
                return true;
            },
            nullptr),
        P::custom("percentage", nullptr,
                  [](Dma8257& dma) -> std::string {
                      // The counter runs 0, 1, 2 and round again, so one read in three measures
                      // and the other two repeat its result.
                      if (dma.m_percentageReads == 0)
                          dma.calcDmaPercentage();
                      dma.m_percentageReads = (dma.m_percentageReads + 1) % 3;
                      if (dma.m_percentage == 0)
                          return "";
                      char buf[16];
                      // Two significant digits suit small shares, such as 0.25, but would show 100
                      // as 1e+02, so large values are printed as whole numbers.
                      if (dma.m_percentage >= 99.5f)
                          std::snprintf(buf, sizeof buf, "%.0f", double(dma.m_percentage));
                      else
                          std::snprintf(buf, sizeof buf, "%.2g", double(dma.m_percentage));
                      return buf;
                  }),
    });
    return &table;
}

std::string Dma8257::getDebugInfo()
{
    std::string res = "DMA i8257:\n";
    for (int i = 0; i < 4; i++) {
        // A channel that is switched off, for instance at its terminal count, drops out of the
        // list.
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
        // The current count is masked because its direction bits are already shown as R or W.
        res += "C:" + hex4(m_count[i] & COUNT_MASK) + "/" + hex4(m_initCount[i]) + "\n";
    }
    return res;
}
